#pragma once
// TKivIpc: one process's membership of a bus group. The bus has no server: every
// process that takes part opens the group by name and works on the group's
// shared state directly, under the group's mutex.
//
// Kernel objects of group G (GroupName in upper case):
//   "KivIpc.<G>.Mutex"         group mutex, held around every access to head and body
//   "KivIpc.<G>.Head"          head heap (heap size 0, root THeadRecord)
//   "KivIpc.<G>.Body.<gen>"    body heap of generation gen (root TBodyRoot)
//   "KivIpc.<G>.Mutex.<id>"    held by process id from Open to Close; proves it alive
//   "KivIpc.<G>.Client.<id>"   event signalled when a client of name id attaches
// Records: KivIpcLayout.h. Registered messages "WM_KIVIPC_NOTIFY" (WParam target
// process id, LParam a client's name id, or 0 to ask for a remap of the body) and
// "WM_KIVIPC_CALL" (WParam target process id, LParam a call record's offset) go
// to each process's hidden message window.
//
// Lock protocol: every read or write of head and body happens with the group
// mutex held (recursive, so operations nest); before touching body records the
// holder runs CheckGeneration, because another process may have moved the body
// into a new generation. Addresses into the body are re-derived from offsets
// after every CheckGeneration and every allocation.
//
// Thread: the bus is used from the thread that opened it (the main thread,
// which also runs its message window); it has no lock of its own.
//
// Damage: a head or body that breaks the format (a bad offset, size, list,
// root, magic or generation) closes the bus without touching the group further
// and fires OnDamaged; the operation that met it reports failure.
//
// Crash recovery (KivIPC_Recovery.cpp): a process may die at any point, also
// inside a change of head or body. Every change is ordered so that what the
// lists reach is always whole (a record is linked, in one word, only once it
// is complete; it is unlinked before it is freed), and the head's generation
// and size change in one store. Whoever takes the group mutex from a holder
// that died repairs the body before using it: the heap is rebuilt from what
// the lists and the table of calls in flight reach (half allocated or half
// freed blocks become free), a half-replaced property and a wake-up that was
// never posted are completed. A dead process is purged with every block it
// owned: its clients with their queues and properties, its process record and
// its calls in flight with their replies. The newest body outlives a grower
// that dies before the others remapped: it is joined as it stands.
//
// Continuation files: KivIPC_Body.cpp (generations, records, liveness),
// KivIPC_Messages.cpp (messages, calls, properties, the receive path),
// KivIPC_Programs.cpp (program table and start), KivIPC_Recovery.cpp (locking,
// repair, calls in flight, leftovers).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivSync.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/Method.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/NamedObjectWatch.h"
#include "Platform/System/WaitObjects.h"
#include "SharedIpc/KivIpcLayout.h"
#include "SharedIpc/KivMemory.h"

class TKivMutex;
class TKivMessageWindow;
class TKivIpcClient;

// A message as handlers get it: a private copy of the whole record (head,
// Size bytes of payload, 4 zero bytes) in process memory, valid until the
// handler returns. A call that has been answered shows State 0 in its copy.
using PKivIpcMessage = KivIpcLayout::TMessageRecord*;
using TKivIpcDispatchEvent = TMethod<void(TObject* Sender, PKivIpcMessage Message)>;

// One start parameter of a registered program.
struct TKivIpcClientParameter {
    std::string Name;
    std::string Value;
};
using TKivIpcClientParameters = std::vector<TKivIpcClientParameter>;

// An entry of the per-process name cache.
struct TKivIpcNameItem {
    std::string Name;
    uint32_t Id = 0;
};

// The eight names the bus itself uses, each kept with its resolved id.
enum class TKivIpcSpecialName {
    ClientDied,     // "OnDied"
    ClientAttach,   // "OnAttach"
    ClientDetach,   // "OnDetach"
    DebugClient,    // "Debug"
    DebugNotify,    // "OnNotify"
    DebugCall,      // "OnCall"
    DebugResult,    // "OnResult"
    DebugProperty,  // "OnProperty"
};
constexpr int KivIpcSpecialNameCount = 8;

class TKivIpc : public TComponent {
public:
    // Create: registers the two messages and makes the owned objects; nothing is
    // opened.
    explicit TKivIpc(TComponent* owner);
    // Destroy: Close, then frees everything owned.
    ~TKivIpc() override;

    const std::string& GetGroupName() const { return m_GroupName; }
    // A different name closes the bus first.
    void SetGroupName(const std::string& name);

    const std::string& GetSpecialName(TKivIpcSpecialName which) const;
    // Stores the text and, while active, resolves its id again.
    void SetSpecialName(TKivIpcSpecialName which, const std::string& name);
    // The name's id, registered on first use while active (so it may allocate in
    // the body: re-derive addresses afterwards); 0 while closed.
    uint32_t GetSpecialNameId(TKivIpcSpecialName which);
    const std::string& GetClientDiedName() const { return GetSpecialName(TKivIpcSpecialName::ClientDied); }
    void SetClientDiedName(const std::string& v) { SetSpecialName(TKivIpcSpecialName::ClientDied, v); }
    const std::string& GetClientAttachName() const {
        return GetSpecialName(TKivIpcSpecialName::ClientAttach);
    }
    void SetClientAttachName(const std::string& v) { SetSpecialName(TKivIpcSpecialName::ClientAttach, v); }
    const std::string& GetClientDetachName() const {
        return GetSpecialName(TKivIpcSpecialName::ClientDetach);
    }
    void SetClientDetachName(const std::string& v) { SetSpecialName(TKivIpcSpecialName::ClientDetach, v); }
    const std::string& GetDebugClientName() const { return GetSpecialName(TKivIpcSpecialName::DebugClient); }
    void SetDebugClientName(const std::string& v) { SetSpecialName(TKivIpcSpecialName::DebugClient, v); }
    const std::string& GetDebugNotifyName() const { return GetSpecialName(TKivIpcSpecialName::DebugNotify); }
    void SetDebugNotifyName(const std::string& v) { SetSpecialName(TKivIpcSpecialName::DebugNotify, v); }
    const std::string& GetDebugCallName() const { return GetSpecialName(TKivIpcSpecialName::DebugCall); }
    void SetDebugCallName(const std::string& v) { SetSpecialName(TKivIpcSpecialName::DebugCall, v); }
    const std::string& GetDebugResultName() const { return GetSpecialName(TKivIpcSpecialName::DebugResult); }
    void SetDebugResultName(const std::string& v) { SetSpecialName(TKivIpcSpecialName::DebugResult, v); }
    const std::string& GetDebugPropertyName() const {
        return GetSpecialName(TKivIpcSpecialName::DebugProperty);
    }
    void SetDebugPropertyName(const std::string& v) { SetSpecialName(TKivIpcSpecialName::DebugProperty, v); }

    TNotifyEvent OnDamaged;
    TNotifyEvent OnOpen;
    TNotifyEvent OnClose;

    // Joins the group; true when active afterwards. With keepLocked the group
    // mutex stays held on success and the caller releases it (Unlock).
    bool Open(bool keepLocked = false);
    // Leaves the group. Before the last process that maps the newest body leaves,
    // it asks the others to remap, so that the newest body outlives it.
    void Close();
    bool GetActive() const { return m_Active; }

    // The group mutex; both do nothing (Lock answers false) while not active.
    bool Lock(int timeoutMs);
    void Unlock();

    // The name's id, registering it on first use; 0 for "", "*" or an inactive
    // bus. Names are compared without regard to case.
    uint32_t NameToId(const std::string& name);
    // The text of a name id as first registered; "" when unknown or inactive.
    std::string IdToName(uint32_t id);
    bool ClientHasType(uint32_t clientId, uint32_t typeId);

    // ----- Messages, calls and properties (all ids are name ids; senderId is
    // the caller's own client id). Payloads are opaque bytes.

    // To one client, or with targetId 0 to every attached client, the sender's
    // own included; all copies carry one Sequence. False for a missing or dead
    // target. Raises EKivFatal "<class>.Notify: Not active" while closed.
    bool Notify(uint32_t senderId, uint32_t targetId, uint32_t commandId, const void* data, uint32_t size);
    // To every client whose types meet typeIds: all clients when the list is
    // empty or holds 0, else those with one of the types. False when none.
    bool NotifyAll(uint32_t senderId, const std::vector<uint32_t>& typeIds, uint32_t commandId,
                   const void* data, uint32_t size);
    // A synchronous request, answered through a reply record. True when the
    // target's process handled it within timeoutMs (-1: no limit); replyData
    // then holds a copy of the reply (nullptr for none; free it with
    // FreeData). Raises EKivFatal "<class>.Call: Locked" when this thread holds
    // the group mutex, since the target needs it to take the call. Mode is how
    // the caller waits (KivSendMessage).
    bool Call(uint32_t senderId, uint32_t targetId, uint32_t commandId, TKivSendMode mode, int timeoutMs,
              const void* data, uint32_t size, void*& replyData, uint32_t& replySize);
    // Answers the call whose private copy message is; nothing for a
    // notification, a second answer, or a caller that gave up already.
    void Reply(uint32_t replierId, PKivIpcMessage message, const void* data, uint32_t size);
    // A client's property blob, replacing the one of that id. False when data is
    // nullptr with size not 0, or the client is missing or dead.
    bool SetProperty(uint32_t clientId, uint32_t propertyId, const void* data, uint32_t size);
    // A copy of a property (nullptr when empty; free it with FreeData). False
    // when the client or the property is missing.
    bool GetProperty(uint32_t clientId, uint32_t propertyId, void*& data, uint32_t& size);
    // Frees a buffer that GetProperty or Call handed out; nullptr is ignored.
    static void FreeData(void* p);
    // A buffer for FreeData; an allocation that fails is retried every 500 ms
    // (bounded by RetryLimitMs, then EKivOutOfMemory).
    static void* AllocData(uint64_t size);

    // The clients of this process on this bus, in the order they joined.
    const std::vector<TKivIpcClient*>& GetClients() const { return m_Clients; }

    // ----- Program table and program start (registry key
    // "\Software\Arvelon\KivIpc\<GroupName>\<client name>").

    // Records the first of programs (";"-list) that resolves as the program of
    // every client of clientNames (";"-list). False when the group has no
    // name, no program resolves, or the registry fails.
    bool RegisterClients(const std::string& clientNames, const std::string& programs,
                         const TKivIpcClientParameters& parameters = {});
    bool ReadClientRegistration(const std::string& clientName, std::string& application,
                                TKivIpcClientParameters& parameters);
    bool ReadClientRegistration(const std::string& clientName, std::string& application);
    // Makes sure the client is attached: starts its registered program with
    // parameters (an argument line, no shell) unless it runs or another
    // process is starting it, then waits up to timeoutMs for the client.
    // Waits for other processes: do not call it while holding the group mutex
    // (from a client's OnOpen during Open, for example).
    virtual bool StartClient(const std::string& clientName, const std::string& parameters, int timeoutMs);
    // The same without waiting for the client.
    virtual bool StartClientAsync(const std::string& clientName, const std::string& parameters);
    // Whether the client is attached within timeoutMs; the end of waitObject
    // (a started program) ends the wait early.
    bool WaitForClient(uint32_t clientId, int timeoutMs, Platform::IWaitable* waitObject);
    bool WaitForClientAttach(uint32_t clientId, int timeoutMs) {
        return WaitForClient(clientId, timeoutMs, nullptr);
    }
    bool IsClientAttached(uint32_t clientId) { return WaitForClientAttach(clientId, 0); }
    // The running program's single-instance mutex "Global\KivIpc.a.<path>":
    // true when this process holds it (taken within timeoutMs, or before).
    static bool LockInstance(int timeoutMs);
    static void UnlockInstance();
    // The path form used in the program mutexes' names: upper case, "/" only.
    static std::string ProgramMutexPath(const std::string& path);
    // A program file of the table as a native path: a bare "Name.exe" resolves
    // beside the running program, an absolute path stands as it is; anything
    // else (a relative path) is refused. Empty when nothing is found.
    static std::string ResolveProgramPath(const std::string& file);

    // This process's id in the group (0 while closed).
    uint32_t GetProcessId() const { return m_ProcessId; }
    uint32_t GetNotifyMessage() const { return m_NotifyMessage; }
    uint32_t GetCallMessage() const { return m_CallMessage; }
    // The handle of this process's message window (0 while closed).
    Platform::TWindowHandle GetWindowHandle() const;
    // The body generation this process has mapped (0 while closed).
    uint32_t GetMappedGeneration() const;
    // The consistency report of the body: the heap's own Check, then every
    // block the heap holds that nothing reaches and every call in flight of a
    // process that is gone (leaks), each on a line; empty when sound. Takes
    // the group mutex; "" while closed.
    std::string CheckBody();

    // How long a kernel object, window or section that does not open is retried
    // (every RetryPauseMs), and how long Close keeps asking silent processes to
    // remap, before giving up.
    static constexpr uint64_t RetryLimitMs = 30000;
    static constexpr uint32_t RetryPauseMs = 1000;
    // The largest body a group may grow to; a head that names a larger one is
    // damaged.
    static constexpr uint32_t MaxBodySize = 0x10000000;

protected:
    // ----- Internal operations; all need the group mutex held (asserted), and
    // those on body records need CheckGeneration to have run. They raise
    // EKivDamaged on a broken record; the public operations turn that into
    // damage of the bus.

    // Remaps the body when another process moved it to a newer generation, and
    // repairs it when a holder of the group mutex died (see Repair).
    void CheckGeneration();
    // Makes the body whole after a holder of the group mutex died inside a
    // change: the heap keeps exactly what the lists and the table of calls in
    // flight reach, a property replaced halfway keeps only its newer record,
    // and every client with queued messages or an outstanding wake-up is woken
    // (again). Raises EKivDamaged when the lists themselves are broken, which
    // no interrupted change can cause.
    void Repair();
    // n zero bytes in the body; grows the body into a new generation when full
    // (and then asks the other processes to remap). Addresses into the body are
    // stale afterwards. Raises EKivOutOfMemory beyond MaxBodySize.
    void* Alloc(uint64_t n);
    void FreeBlock(void* p);
    // Pushes this process's record; answers its offset.
    uint32_t AddProcessRecord();
    void RemoveProcessRecord();
    // Pushes a client record of nameId for this process with its type array;
    // answers its offset.
    uint32_t AddClientRecord(uint32_t nameId, const std::vector<uint32_t>& typeIds);
    // Unlinks a client record and frees it with its queue, properties and types.
    void FreeClientRecord(uint32_t offset);
    // The offset of the client record of nameId, 0 when none.
    uint32_t FindClientRecord(uint32_t nameId);
    // Whether the process of that record lives; a dead one is purged with its
    // clients and its calls in flight, and every remaining client hears
    // "OnDied" for each of its clients.
    bool IsProcessAlive(uint32_t processOffset);
    bool IsClientAlive(uint32_t clientOffset);
    void PurgeDeadProcesses();
    // After a growth: one remap request to every lagging process without one
    // pending.
    void WakeProcesses();

    TKivIpcRecords Records() { return TKivIpcRecords(m_Body->GetManager()); }
    KivIpcLayout::THeadRecord* Head();
    KivIpcLayout::TBodyRoot* BodyRoot() { return Records().Root(); }
    uint32_t ProcessOffset() const { return m_ProcessOffset; }
    // True while this thread holds the group mutex.
    bool GetLocked() const;
    TKivMutex& GroupMutex() { return *m_GroupMutex; }

    // ----- Seams of the message and client layers (the rest of the bus). The
    // bus core calls them at the points its protocol names.

    // A client of a purged process died: tell every client ("OnDied", the dead
    // client's id as sender, no payload).
    virtual void NotifyClientDied(uint32_t nameId);
    // Open, step "attach": attach every local client in order, false when one
    // fails (the open then fails too); when all attached, fire their OnOpen.
    // Close: fire the attached clients' OnClose, then (after the bus's own)
    // detach them all. Damage: only mark them detached.
    virtual bool AttachLocalClients();
    virtual void FireClientsClose();
    virtual void DetachLocalClients();
    virtual void MarkLocalClientsDetached();
    // After the body moved: re-derive every local client's record address.
    virtual void RefreshLocalClients();
    // WM_KIVIPC_NOTIFY for a local client (LParam not 0): true when a local
    // client took it; otherwise it is handled as a remap request.
    virtual bool HandleClientNotify(uint32_t nameId);
    // WM_KIVIPC_CALL: answers the message's result.
    virtual Platform::LRESULT HandleCall(uint32_t callOffset);

    // The message window's handler (the OnMessage of the bus's window).
    virtual void WindowMessage(TObject* sender, Platform::TMessage& message, bool& handled);

    // Closes everything after damage and fires OnDamaged.
    void Damage();

private:
    friend class TKivIpcClient;
    // Holds the group mutex for one public operation. After damage closed the
    // mutex there is nothing left to give back.
    class TGroupLock {
    public:
        explicit TGroupLock(TKivIpc& ipc) : m_Mutex(*ipc.m_GroupMutex) { ipc.LockGroup(-1); }
        ~TGroupLock() {
            if (m_Mutex.GetActive() && m_Mutex.GetLocked())
                m_Mutex.UnLock();
        }
        TGroupLock(const TGroupLock&) = delete;
        TGroupLock& operator=(const TGroupLock&) = delete;

    private:
        TKivMutex& m_Mutex;
    };

    // Takes the group mutex; false on time-out. Taking it from a holder that
    // died flags the body for repair, in this process and in the head, so that
    // the next holder repairs it should this process not.
    bool LockGroup(int timeoutMs);
    // The head's repair flag (KivIpcLayout::HeadRepairFlagOffset).
    uint32_t* RepairFlag();
    // Sets the head's generation and size of the body in one store: the other
    // processes follow the new body from that store on.
    void CommitBody(uint32_t generation, uint32_t size);
    // A process record's generation is the body that process has mapped: never
    // 0 and never newer than the head's. Anything else is damage.
    void CheckProcessGeneration(const KivIpcLayout::TProcessRecord* process, uint32_t headGeneration);
    // The table of calls in flight (group mutex held, generation checked):
    // a call is added once its record is complete, and removed before its
    // caller frees it; the purge of a dead process frees its calls.
    void AddCall(uint32_t callOffset);
    void RemoveCall(uint32_t callOffset);
    void FreeCallsOf(uint32_t processId);
    // Removes what processes of this group that died left in the runtime
    // folder and nobody holds: process mutexes, bodies older than the current
    // one, client events, window sockets. Group mutex held.
    void RemoveLeftovers();

    // Queues one notification for a client record (after the caller took the
    // Sequence) and wakes its process once; makes the monitor's copy.
    void PostToClient(uint32_t clientId, uint32_t senderId, uint32_t commandId, uint32_t sequence,
                      const void* data, uint32_t size);
    // Appends a record to a client's queue and posts the wake-up unless one is
    // outstanding.
    // The target is looked up by name id after the allocation, since a growth
    // may purge; a target that vanished gets nothing.
    void QueueMessage(uint32_t targetId, const KivIpcLayout::TMessageRecord& head, const void* payload,
                      uint32_t payloadSize);
    // The message record at an offset that came from outside the body's lists
    // (a window message, a private copy), or nullptr when it is none.
    KivIpcLayout::TMessageRecord* FindMessage(uint32_t offset);
    // Takes the oldest queued message of an attached local client into copy;
    // false when the queue is empty or the client left. first: also count the
    // wake-up as handled.
    bool TakeQueued(TKivIpcClient* client, bool first, std::vector<uint8_t>& copy);
    // The monitor's client record and id when a monitor is attached, else 0.
    uint32_t MonitorOffset(uint32_t& monitorId);
    // Queues a copy for the monitor ("Debug") unless it is one of the two ids.
    void MonitorCopy(TKivIpcSpecialName command, uint32_t senderId, uint32_t excludeA, uint32_t excludeB,
                     const std::vector<uint8_t>& payload);
    // The attached local client of that name id, nullptr when none.
    TKivIpcClient* LocalClient(uint32_t nameId);
    void AddClient(TKivIpcClient* client);
    void RemoveClient(TKivIpcClient* client);
    // Drops a client from the list and clears its bus (the bus goes).
    void ReleaseClient(TKivIpcClient* client);
    // The Client event's name of a name id.
    std::string ClientEventName(uint32_t nameId) const {
        return ObjectName(".Client." + std::to_string(nameId));
    }
    // Whether a record with the name id exists and its process lives (group
    // mutex held, generation checked).
    bool ClientAttachedLocked(uint32_t clientId);
    // Starts (or finds started) the client's program: 1 started now (process
    // handed out when keep), 2 runs or is being started, 0 failed. Leaves the
    // "e" mutex held in startMutex.
    int LaunchClient(const std::string& clientName, const std::string& parameters, bool wait,
                     std::unique_ptr<TKivMutex>& startMutex, std::unique_ptr<class TKivProcess>& process);

    // Runs step until it returns without EKivFailed or RetryLimitMs passed,
    // pausing RetryPauseMs between tries; the last failure goes on. Damage is
    // never retried.
    static void Retry(const std::function<void()>& step);

    std::string ObjectName(const std::string& suffix) const;
    std::string BodyName(uint32_t generation) const;
    // The joining part of Open: group mutex (left held), head, body, process id,
    // process mutex, window and process record. Raises on failure.
    void Join(bool& processRecordAdded);
    void OpenBody(uint32_t generation, uint32_t heapSize, bool expectNew);
    // Closes the window, heaps and mutexes and forgets the group.
    void CloseObjects();
    void ResolveSpecialNames();
    void RemapRequest();
    // The id of the record that compares equal to name (0: none) and its text.
    uint32_t FindName(const std::string& name, std::string& registered);

    uint32_t m_NotifyMessage = 0;
    uint32_t m_CallMessage = 0;
    bool m_Damaged = false;
    bool m_Active = false;
    // The group mutex was taken from a holder that died and the body is not
    // repaired yet (also flagged in the head once it is mapped).
    bool m_RepairPending = false;
    std::string m_GroupName;
    std::string m_Group;  // G: the name in upper case, as stored in the head
    std::unique_ptr<TKivMutex> m_GroupMutex;
    std::unique_ptr<TKivMutex> m_ProcessMutex;
    uint32_t m_ProcessId = 0;
    uint32_t m_ProcessOffset = 0;
    std::unique_ptr<TKivProcessMemory> m_Head;
    std::unique_ptr<TKivProcessMemory> m_Body;
    std::unique_ptr<TKivMessageWindow> m_Window;
    // Keyed by the upper-cased name; each item holds the text as registered.
    std::multimap<std::string, TKivIpcNameItem> m_NameCache;
    std::vector<TKivIpcClient*> m_Clients;  // not owned; each leaves on its own
    // Watches of the other processes' mutexes by process id: the fast answer
    // of IsProcessAlive while a process lives.
    std::map<uint32_t, std::unique_ptr<Platform::TNamedObjectWatch>> m_ProcessWatches;
    std::string m_SpecialNames[KivIpcSpecialNameCount];
    uint32_t m_SpecialIds[KivIpcSpecialNameCount] = {};
};
