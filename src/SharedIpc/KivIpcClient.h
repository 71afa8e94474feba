#pragma once
// TKivIpcClient: one named endpoint on a bus group. It attaches to a TKivIpc
// under ClientName, declares the client types it belongs to (";"-list), keeps
// a table of commands with a handler each, and sends notifications and calls
// under its own name. The bus attaches its clients when it opens and detaches
// them when it closes.
//
// Every attach is announced to all clients as "OnAttach", every detach as
// "OnDetach" (the client's id as sender, no payload); a client that vanishes
// with its process is announced by the bus as "OnDied".
//
// Thread: the bus's thread. Handlers (OnDispatch of the client or of a command)
// run on it without the group mutex, one message at a time, in queue order.
// OnOpen and OnClose, by contrast, may run while the bus holds the group mutex
// (during the bus's Open and Close, and inside SetClientName/SetClientTypes):
// such handlers must not Call or wait for another process.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Classes/Collection.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/Method.h"
#include "SharedIpc/KivIPC.h"

class TKivIpcClient;

class TKivIpcCommandItem : public TCollectionItem {
public:
    explicit TKivIpcCommandItem(TCollection* collection);

    const std::string& GetCommandName() const { return m_CommandName; }
    // Stores the name; an attached client resolves its id at once.
    void SetCommandName(const std::string& name);
    // The resolved name id; 0 while the client is not attached.
    uint32_t GetId() const { return m_Id; }

    // CommandName, or the inherited text when it is empty.
    std::string GetDisplayName() const override;
    void SetDisplayName(const std::string& name);
    // "<client's name path>.Commands." + CommandName.
    std::string GetNamePath() const;
    void Assign(TPersistent* source) override;

    TKivIpcDispatchEvent OnDispatch;

private:
    friend class TKivIpcClient;
    friend class TKivIpc;
    TKivIpcClient* Client() const;
    void Resolve();

    std::string m_CommandName;
    uint32_t m_Id = 0;
};

class TKivIpcCommands : public TOwnedCollection {
public:
    explicit TKivIpcCommands(TKivIpcClient* owner);
    TKivIpcCommandItem* Items(int index) const { return ItemAs<TKivIpcCommandItem>(index); }
};

class TKivIpcClient : public TComponent {
public:
    explicit TKivIpcClient(TComponent* owner);
    // Leaves its bus (detaching) first.
    ~TKivIpcClient() override;

    const std::string& GetClientName() const { return m_ClientName; }
    // While attached: OnClose, Detach, store, Attach, OnOpen, all under the
    // group mutex; a name held by another live client leaves this one detached.
    void SetClientName(const std::string& name);
    const std::string& GetClientTypes() const { return m_ClientTypes; }
    void SetClientTypes(const std::string& types);
    TKivIpcCommands* GetCommands() const { return m_Commands.get(); }
    // Copies the table; an attached client resolves the ids again.
    void SetCommands(TKivIpcCommands* value);
    TKivIpc* GetIpc() const { return m_Ipc; }
    // Leaves the old bus (OnClose, Detach) and joins the new one (Attach when it
    // is open, OnOpen). nullptr: no bus.
    void SetIpc(TKivIpc* value);

    TKivIpcCommandItem* AddCommand(const std::string& name, TKivIpcDispatchEvent handler);
    // The first item whose resolved id is id.
    TKivIpcCommandItem* FindCommand(uint32_t id) const;

    bool GetAttached() const { return m_Attached; }
    // The name id of ClientName while attached (0 otherwise).
    uint32_t GetNameId() const { return m_Attached ? m_NameId : 0; }

    // Joins the group's client list; false when the bus is closed, the client
    // is attached already, or a live client holds the name.
    bool Attach();
    void Detach();

    // Part of the bus's receive path: handle everything queued for this client.
    // A handler that raises does not stop the drain; the first exception goes
    // on afterwards.
    void DrainQueue();
    void Dispatch(PKivIpcMessage message);

    // Sending under this client's name; without a bus every one answers false
    // (CallEx with no reply), on a closed bus the bus raises "Not active".
    bool Notify(uint32_t targetId, uint32_t commandId, const void* data, uint32_t size);
    // The text's bytes and a terminating zero.
    bool NotifyString(uint32_t targetId, uint32_t commandId, const std::string& text);
    bool NotifyAll(const std::vector<uint32_t>& typeIds, uint32_t commandId, const void* data, uint32_t size);
    bool CallEx(uint32_t targetId, uint32_t commandId, TKivSendMode mode, int timeoutMs, const void* data,
                uint32_t size, void*& replyData, uint32_t& replySize);
    // CallEx without a time limit, in TKivSendMode::Normal.
    bool Call(uint32_t targetId, uint32_t commandId, const void* data, uint32_t size, void*& replyData,
              uint32_t& replySize);
    // Call, dropping the reply; whether it was answered.
    bool CallNoResult(uint32_t targetId, uint32_t commandId, const void* data, uint32_t size);
    void Reply(PKivIpcMessage message, const void* data, uint32_t size);
    static bool IsNotification(PKivIpcMessage message) { return message->State == 0; }
    static void FreeData(void* p) { TKivIpc::FreeData(p); }

    TKivIpcDispatchEvent OnDispatch;
    TNotifyEvent OnOpen;
    TNotifyEvent OnClose;

private:
    friend class TKivIpc;
    void ResolveCommands();
    // Detach, change, Attach with the events around it (the setters).
    template <class Change>
    void Reattach(Change change);

    std::string m_ClientName;
    std::string m_ClientTypes;
    std::unique_ptr<TKivIpcCommands> m_Commands;
    TKivIpc* m_Ipc = nullptr;  // not owned; the bus drops its clients when it goes
    uint32_t m_NameId = 0;
    uint32_t m_RecordOffset = 0;
    bool m_Attached = false;
};
