#pragma once
// TCustomNode: the base component of every bus node of the suite. It owns one
// TKivIpcClient under a generated unique name, answers the commands every node
// understands, announces its own life cycle to all clients and publishes the
// properties "Version" and "Active".
//
// Life cycle: created (client detached) -> attached (DoCreate: "Version"
// published, "OnCreate" to all) -> opened (DoOpen: "Active" = 1, "OnOpen" to
// all) -> closed (DoClose: "Active" = 0, "OnClose" to all) -> detached
// (DoDestroy: closes when open, "OnDestroy" to all; the bus then announces
// "OnDetach"). A node whose process dies is announced as "OnDied" instead.
//
// Standard commands (command name -> handler, bound to the node's actual
// class): "Create", "Destroy", "Open", "Close", "KeyDown", "KeyUp",
// "KeyPress", "KeyDeadPress", "OnCreate", "OnDestroy", "OnDied", "OnOpen",
// "OnClose".
//
// Locking contract: DoCreate and DoDestroy run from the client's OnOpen and
// OnClose, which the bus may fire while it holds the group mutex: during the
// bus's Open (OnOpen of every client) and Close (OnClose), and inside the
// client's rename setters (SetClientName, SetClientTypes). Code reached from
// there cannot make calls (the bus raises "<class>.Call: Locked") and must not
// wait for a program (StartClient) or for another process; a node defers such
// work to a posted callback (a message to its own window or a zero timer),
// which runs after the bus let go of the mutex. Notifications and properties
// are fine there.
//
// Thread: the bus's thread.

#include <cstdint>
#include <string>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/Format.h"
#include "Platform/Classes/Method.h"
#include "SharedIpc/KivIpcClient.h"

// Payload of "KeyDown", "KeyUp", "KeyPress" and "KeyDeadPress": five Int32,
// little-endian, in the order the sender passes them: the key code, then four
// values that describe the key event (the browser passes the key message's
// data word, the Shift state, the Control state and the message time).
struct TKivKeyRecord {
    int32_t Key;
    int32_t V2;
    int32_t V3;
    int32_t V4;
    int32_t V5;
};
static_assert(sizeof(TKivKeyRecord) == 20);

// "Version" property: 12 bytes.
struct TKivNodeVersion {
    int32_t Major;
    int32_t Minor;
    int32_t Build;
};
static_assert(sizeof(TKivNodeVersion) == 12);

using TKivNodeLogEvent = TMethod<void(TObject* Sender, const std::string& Text)>;
// Key: valid for the call only.
using TKivNodeKeyEvent = TMethod<void(TObject* Sender, const TKivKeyRecord* Key, bool& Handled)>;

class TCustomNode : public TComponent {
public:
    explicit TCustomNode(TComponent* owner);
    ~TCustomNode() override;
    void BeforeDestruction() override;

    TKivIpcClient* GetClient() const { return m_Client; }

    void Log(const std::string& text);
    // Formats and logs; a format that does not fit its arguments logs
    // "Illegal Format String: " + fmt instead.
    void LogFmt(std::string_view fmt, const TFormatArgs& args);

    virtual bool GetAttached() const;
    // Whether the node is open; each node class keeps its own state.
    virtual bool GetOpened() const = 0;
    TKivIpc* GetIpc() const { return m_Client->GetIpc(); }
    // Joins the bus; the node attaches at once when the bus is open.
    void SetIpc(TKivIpc* ipc) { m_Client->SetIpc(ipc); }

    const TKivNodeVersion& GetVersion() const { return m_Version; }
    // Stores it; an attached node publishes "Version".
    void SetVersion(int32_t major, int32_t minor, int32_t build);

    // A property into a fixed buffer: dest is zeroed when the blob is shorter,
    // then min(blob size, size) bytes are copied. False when not attached or
    // the property is missing.
    bool GetProperty(uint32_t clientId, uint32_t propertyId, void* dest, uint32_t size);
    // The bus's GetProperty; free data with FreeData.
    bool GetPropertyData(uint32_t clientId, uint32_t propertyId, void*& data, uint32_t& size);
    static void FreeData(void* p) { TKivIpc::FreeData(p); }
    bool SetProperty(uint32_t clientId, uint32_t propertyId, const void* data, uint32_t size);
    // SetProperty, then the same bytes to every client with commandId; the
    // result is SetProperty's.
    bool SetPropertyAndNotify(uint32_t clientId, uint32_t propertyId, uint32_t commandId, const void* data,
                              uint32_t size);
    // SetProperty, then the same bytes to every client of type typeId (0: all).
    bool SetPropertyAndNotifyType(uint32_t clientId, uint32_t propertyId, uint32_t commandId, uint32_t typeId,
                                  const void* data, uint32_t size);
    bool SetPropertyAndNotifyByType(uint32_t clientId, uint32_t propertyId, uint32_t commandId,
                                    uint32_t typeId, const void* data, uint32_t size) {
        return SetPropertyAndNotifyType(clientId, propertyId, commandId, typeId, data, size);
    }
    // A call without time limit whose reply goes into a fixed buffer: dest is
    // zeroed, then min(reply size, size) bytes are copied. Whether answered.
    bool CallFixed(uint32_t targetId, uint32_t commandId, const void* data, void* dest, uint32_t size);

    // Open: when attached and not open, DoOpen. Close: when open, DoClose.
    void Open();
    void Close();

    // A 20-byte key record as a call of 1000 ms; true when the target handled
    // it (a reply of at least 4 bytes whose first Int32 is 1).
    virtual bool SendKeyDeadPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                                  int32_t v5);
    virtual bool SendKeyDown(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4, int32_t v5);
    virtual bool SendKeyPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4, int32_t v5);
    virtual bool SendKeyUp(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4, int32_t v5);

    // The message that caused the running DoCreate/DoDestroy/DoOpen/DoClose,
    // nullptr when none.
    PKivIpcMessage GetCreateMessage() const { return m_CreateMessage; }
    PKivIpcMessage GetDestroyMessage() const { return m_DestroyMessage; }
    PKivIpcMessage GetOpenMessage() const { return m_OpenMessage; }
    PKivIpcMessage GetCloseMessage() const { return m_CloseMessage; }

    TKivNodeLogEvent OnLog;
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnOpen;
    TNotifyEvent OnClose;
    TKivNodeKeyEvent OnKeyDown;
    TKivNodeKeyEvent OnKeyUp;
    TKivNodeKeyEvent OnKeyPress;
    TKivNodeKeyEvent OnKeyDeadPress;

protected:
    // The client attached (may run under the group mutex, see above).
    virtual void DoCreate();
    // The client is detaching (may run under the group mutex).
    virtual void DoDestroy();
    // A subclass sets its open state first and then calls this.
    virtual void DoOpen();
    virtual void DoClose();

    virtual void IpcCreate(TObject* sender, PKivIpcMessage message);
    virtual void IpcDestroy(TObject* sender, PKivIpcMessage message);
    virtual void IpcOpen(TObject* sender, PKivIpcMessage message);
    virtual void IpcClose(TObject* sender, PKivIpcMessage message);
    virtual void IpcKeyDown(TObject* sender, PKivIpcMessage message);
    virtual void IpcKeyUp(TObject* sender, PKivIpcMessage message);
    virtual void IpcKeyPress(TObject* sender, PKivIpcMessage message);
    virtual void IpcKeyDeadPress(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnCreate(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnDestroy(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnDied(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnOpen(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnClose(TObject* sender, PKivIpcMessage message);

    // The id of a name on the node's bus (0 without one).
    uint32_t NameId(const std::string& name);
    uint32_t OwnId() const { return m_Client->GetNameId(); }

private:
    void ClientOpened(TObject* sender);
    void ClientClosing(TObject* sender);
    void KeyCommand(PKivIpcMessage message, const TKivNodeKeyEvent& event);
    bool SendKey(const char* command, uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                 int32_t v5);
    void PublishActive(int32_t value);

    TKivIpcClient* m_Client;  // owned as a component of this node
    TKivNodeVersion m_Version{};
    PKivIpcMessage m_CreateMessage = nullptr;
    PKivIpcMessage m_DestroyMessage = nullptr;
    PKivIpcMessage m_OpenMessage = nullptr;
    PKivIpcMessage m_CloseMessage = nullptr;
};
