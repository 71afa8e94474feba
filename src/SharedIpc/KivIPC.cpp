#include "SharedIpc/KivIPC.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivSync.h"
#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"

using namespace KivIpcLayout;

namespace {

const char* const DefaultSpecialNames[KivIpcSpecialNameCount] = {
    "OnDied", "OnAttach", "OnDetach", "Debug", "OnNotify", "OnCall", "OnResult", "OnProperty",
};

constexpr uint32_t HeadRootSize = sizeof(THeadRecord);
constexpr uint32_t BodyRootSize = sizeof(TBodyRoot);

// G cut to the head's 256 bytes, on a character boundary.
std::string CutGroupName(std::string name) {
    if (name.size() <= GroupNameSize)
        return name;
    size_t cut = GroupNameSize;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    return name;
}

}  // namespace

TKivIpc::TKivIpc(TComponent* owner)
    : TComponent(owner),
      m_GroupMutex(std::make_unique<TKivMutex>()),
      m_ProcessMutex(std::make_unique<TKivMutex>()),
      m_Head(std::make_unique<TKivProcessMemory>()),
      m_Body(std::make_unique<TKivProcessMemory>()),
      m_Window(std::make_unique<TKivMessageWindow>(nullptr)) {
    m_NotifyMessage = Platform::RegisterWindowMessage("WM_KIVIPC_NOTIFY");
    m_CallMessage = Platform::RegisterWindowMessage("WM_KIVIPC_CALL");
    m_Window->OnMessage = TKivMessageEvent::Bind(this, &TKivIpc::WindowMessage);
    for (int i = 0; i < KivIpcSpecialNameCount; ++i) m_SpecialNames[i] = DefaultSpecialNames[i];
}

TKivIpc::~TKivIpc() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; the objects below close themselves.
    }
    // The clients outlive their bus detached.
    while (!m_Clients.empty()) ReleaseClient(m_Clients.back());
    m_Window->OnMessage = nullptr;
}

void TKivIpc::Retry(const std::function<void()>& step) {
    uint64_t deadline = Platform::Clock().Ticks() + RetryLimitMs;
    for (;;) {
        try {
            step();
            return;
        } catch (const EKivDamaged&) {
            throw;
        } catch (const EKivFailed&) {
            if (Platform::Clock().Ticks() >= deadline)
                throw;
        }
        Platform::Clock().Sleep(RetryPauseMs);
    }
}

// ---------------------------------------------------------------------------
// Names and properties

void TKivIpc::SetGroupName(const std::string& name) {
    if (name == m_GroupName)
        return;
    Close();
    m_GroupName = name;
}

const std::string& TKivIpc::GetSpecialName(TKivIpcSpecialName which) const {
    return m_SpecialNames[static_cast<int>(which)];
}

uint32_t TKivIpc::GetSpecialNameId(TKivIpcSpecialName which) {
    int i = static_cast<int>(which);
    if (m_SpecialIds[i] == 0 && m_Active)
        m_SpecialIds[i] = NameToId(m_SpecialNames[i]);
    return m_SpecialIds[i];
}

void TKivIpc::SetSpecialName(TKivIpcSpecialName which, const std::string& name) {
    int i = static_cast<int>(which);
    m_SpecialNames[i] = name;
    if (m_Active)
        m_SpecialIds[i] = NameToId(name);
}

void TKivIpc::ResolveSpecialNames() {
    // Resolved on first use (GetSpecialNameId), not here: registering eight names
    // at every open would take ids ahead of the processes that join next, and
    // process ids are expected to run 1, 2, ... as processes join a new group.
    std::fill(std::begin(m_SpecialIds), std::end(m_SpecialIds), 0);
}

std::string TKivIpc::ObjectName(const std::string& suffix) const {
    return "KivIpc." + m_Group + suffix;
}

std::string TKivIpc::BodyName(uint32_t generation) const {
    return ObjectName(".Body." + std::to_string(generation));
}

Platform::TWindowHandle TKivIpc::GetWindowHandle() const {
    return m_Active ? m_Window->GetHandle() : 0;
}

uint32_t TKivIpc::GetMappedGeneration() const {
    if (!m_Active)
        return 0;
    return static_cast<const TBodyRoot*>(m_Body->GetManager().GetRoot())->Generation;
}

bool TKivIpc::GetLocked() const {
    return m_GroupMutex->GetActive() && m_GroupMutex->GetLocked();
}

THeadRecord* TKivIpc::Head() {
    assert(GetLocked());
    return static_cast<THeadRecord*>(m_Head->GetManager().GetRoot());
}

// ---------------------------------------------------------------------------
// Open and Close

void TKivIpc::OpenBody(uint32_t generation, uint32_t heapSize, bool expectNew) {
    if (heapSize < InitialBodySize || heapSize > MaxBodySize)
        TKivIpcRecords::Damaged("the body size");
    // A new group's body starts afresh whatever a dead group left under its
    // name. The body of a running group is joined as it stands even when no
    // process holds it any more: its grower may have died before anybody else
    // mapped it, and it is still the group's state. TKivProcessMemory retries a
    // section that does not open, within its bound.
    m_Body->Open(BodyName(generation), m_GroupMutex.get(), heapSize, BodyRootSize, nullptr,
                 expectNew ? Platform::TUnheldFile::Renew : Platform::TUnheldFile::Keep);
    if (m_Body->GetRootSize() != BodyRootSize)
        TKivIpcRecords::Damaged("the body root");
    TBodyRoot* root = BodyRoot();
    uint32_t expected = expectNew ? 0 : generation;
    if (root->Generation != expected)
        TKivIpcRecords::Damaged("the body generation");
    if (expectNew)
        root->Generation = generation;
}

void TKivIpc::Join(bool& processRecordAdded) {
    m_Group = CutGroupName(AnsiUpperCase(m_GroupName));
    bool existed = false;
    Retry([&] { m_GroupMutex->Open(ObjectName(".Mutex"), existed); });
    LockGroup(-1);

    m_Head->Open(ObjectName(".Head"), m_GroupMutex.get(), 0, HeadRootSize);
    if (m_Head->GetRootSize() != HeadRootSize)
        TKivIpcRecords::Damaged("the head root");
    if (m_RepairPending)
        *RepairFlag() = 1;
    THeadRecord* head = Head();
    char stored[GroupNameSize] = {};
    std::memcpy(stored, m_Group.data(), m_Group.size());
    if (head->Magic == 0) {
        // First process of the group. The magic comes last: a creator that dies
        // before it leaves a head that the next opener starts afresh.
        std::memcpy(head->GroupName, stored, GroupNameSize);
        CommitBody(1, InitialBodySize);
        OpenBody(1, InitialBodySize, true);
        head->Magic = HeadMagic;
    } else if (head->Magic == HeadMagic && std::memcmp(head->GroupName, stored, GroupNameSize) == 0) {
        OpenBody(head->BodyGeneration, head->BodySize, false);
    } else {
        TKivIpcRecords::Damaged("the head");
    }
    if (m_RepairPending || *RepairFlag() != 0)
        Repair();

    TBodyRoot* root = BodyRoot();
    m_ProcessId = ++root->IdCounter;
    Retry([&] { m_ProcessMutex->Open(ObjectName(".Mutex." + std::to_string(m_ProcessId)), existed); });
    // Nobody may hold the mutex of a fresh id: the counter went wrong.
    if (existed)
        TKivIpcRecords::Damaged("a process id in use");
    m_ProcessMutex->Lock(0);

    Retry([&] {
        m_Window->Open();
        if (!m_Window->GetActive())
            throw EKivFailed("Failed to open the message window");
    });
    m_ProcessOffset = AddProcessRecord();
    processRecordAdded = true;
}

bool TKivIpc::Open(bool keepLocked) {
    if (m_Active) {
        if (keepLocked)
            Lock(-1);
        return true;
    }
    m_Damaged = true;
    bool processRecordAdded = false;
    try {
        Join(processRecordAdded);
        m_Active = true;
        m_Damaged = false;
        ResolveSpecialNames();
        PurgeDeadProcesses();
        // Damage met on the way (a purge's notification) has closed the bus and
        // told so already.
        if (!m_Active)
            return false;
        RemoveLeftovers();
        if (OnOpen)
            OnOpen(this);
        if (m_Active && !AttachLocalClients()) {
            DetachLocalClients();
            if (OnClose)
                OnClose(this);
            m_Active = false;
        }
    } catch (const EKivDamaged&) {
        m_Damaged = true;
        m_Active = false;
    } catch (...) {
        // Any other failure, a handler's exception included, fails the open.
        m_Active = false;
    }
    if (m_Active) {
        if (!keepLocked)
            m_GroupMutex->UnLock();
        return true;
    }
    if (processRecordAdded && m_Body->GetOpen()) {
        try {
            // Clients attached before the failure leave with their records, so
            // that no client record is left without its process record.
            if (!m_Damaged) {
                m_Active = true;
                DetachLocalClients();
                m_Active = false;
            }
            RemoveProcessRecord();
        } catch (const EKivException&) {
            m_Active = false;
            m_Damaged = true;
        }
    }
    MarkLocalClientsDetached();
    bool damaged = m_Damaged;
    CloseObjects();
    if (damaged && OnDamaged)
        OnDamaged(this);
    return false;
}

void TKivIpc::CloseObjects() {
    // Closing the heaps takes the group mutex. Take it here, so that meeting a
    // holder that died on the way is flagged in the head for the next holder.
    if (m_GroupMutex->GetActive())
        LockGroup(-1);
    m_Window->Close();
    m_Body->Close();
    m_Head->Close();
    m_ProcessMutex->Close();
    m_GroupMutex->Close();
    m_NameCache.clear();
    m_ProcessWatches.clear();
    std::fill(std::begin(m_SpecialIds), std::end(m_SpecialIds), 0);
    m_ProcessId = 0;
    m_ProcessOffset = 0;
    m_Active = false;
    m_RepairPending = false;
}

void TKivIpc::Close() {
    if (!m_Active)
        return;
    LockGroup(-1);
    try {
        try {
            FireClientsClose();
            if (OnClose)
                OnClose(this);
        } catch (...) {
            // Leaving goes on; the clients detach whatever a handler did.
        }
        DetachLocalClients();

        // Make sure the newest body outlives this process: while no remaining
        // process maps it, ask them one after the other to remap. A process that
        // never answers is given up on after RetryLimitMs. This waits on other
        // processes, which a test's fake clock cannot speak for, so it runs on
        // the real clock.
        uint64_t deadline = Platform::MonotonicTicks() + RetryLimitMs;
        bool first = true;
        uint32_t lastAsked = 0;
        while (m_Active) {
            CheckGeneration();
            if (first) {
                RemoveProcessRecord();
                first = false;
            }
            PurgeDeadProcesses();
            if (!m_Active)
                break;
            TKivIpcRecords records = Records();
            uint32_t generation = Head()->BodyGeneration;
            uint32_t count = 0;
            bool current = false;
            uint32_t steps = 0;
            for (uint32_t offset = BodyRoot()->Processes; offset != 0;
                 offset = records.Process(offset)->Next) {
                records.CountStep(steps);
                ++count;
                TProcessRecord* process = records.Process(offset);
                // No remap request can make an impossible generation current.
                CheckProcessGeneration(process, generation);
                if (process->Generation == generation)
                    current = true;
            }
            if (count == 0 || current || Platform::MonotonicTicks() >= deadline) {
                RemoveLeftovers();
                break;
            }
            // The next record after the one asked last, in list order, wrapping.
            uint32_t pick = 0;
            bool passed = lastAsked == 0;
            for (uint32_t offset = BodyRoot()->Processes; offset != 0;
                 offset = records.Process(offset)->Next) {
                if (passed) {
                    pick = offset;
                    break;
                }
                if (records.Process(offset)->ProcessId == lastAsked)
                    passed = true;
            }
            if (pick == 0)
                pick = BodyRoot()->Processes;
            TProcessRecord* target = records.Process(pick);
            lastAsked = target->ProcessId;
            uint32_t processId = target->ProcessId;
            Platform::TWindowHandle window = target->Window;
            // Never wait on another process with the mutex held.
            int levels = 0;
            while (m_GroupMutex->GetLocked()) {
                m_GroupMutex->UnLock();
                ++levels;
            }
            Platform::LRESULT result = 0;
            Platform::SendMessageTimeout(window, m_NotifyMessage, processId, 0, Platform::SMTO_BLOCK, 200,
                                         &result);
            for (int i = 0; i < levels; ++i) LockGroup(-1);
        }
    } catch (const EKivDamaged&) {
        Damage();
        return;
    } catch (const EKivException&) {
        // Leaving goes on: what is left in the group is purged by the others.
    }
    if (!m_Active)
        return;  // damage closed it already
    CloseObjects();
}

void TKivIpc::Damage() {
    // Nested operations may meet the same damage; it is reported once.
    bool wasOpen = m_GroupMutex->GetActive();
    m_Damaged = true;
    MarkLocalClientsDetached();
    CloseObjects();
    if (wasOpen && OnDamaged)
        OnDamaged(this);
}

bool TKivIpc::Lock(int timeoutMs) {
    if (!m_Active || !LockGroup(timeoutMs))
        return false;
    if (!m_RepairPending)
        return true;
    // The caller may touch the body next: repair it now.
    try {
        CheckGeneration();
    } catch (const EKivDamaged&) {
        Damage();
        return false;
    }
    return true;
}

void TKivIpc::Unlock() {
    if (m_Active)
        m_GroupMutex->UnLock();
}

// ---------------------------------------------------------------------------
// Name table

uint32_t TKivIpc::FindName(const std::string& name, std::string& registered) {
    TKivIpcRecords records = Records();
    uint32_t steps = 0;
    for (uint32_t offset = BodyRoot()->Names; offset != 0;) {
        records.CountStep(steps);
        TNameRecord* record = records.Name(offset);
        std::string_view text = records.NameText(offset);
        if (AnsiStrIComp(text, name) == 0) {
            registered = text;
            return record->Id;
        }
        offset = record->Next;
    }
    return 0;
}

uint32_t TKivIpc::NameToId(const std::string& fullName) {
    // Names are C strings in the shared table.
    std::string name(fullName.c_str());
    if (name.empty() || name == "*" || !m_Active)
        return 0;
    // Full upper case and the shared table's comparison do not always agree
    // ("GRÖSSE" is the upper case of "Größe", yet the two compare unequal), so a
    // cache entry counts only when its registered text compares equal too;
    // otherwise this process would map a name to another id than the rest of
    // the group.
    std::string key = AnsiUpperCase(name);
    auto [first, last] = m_NameCache.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (AnsiStrIComp(it->second.Name, name) == 0)
            return it->second.Id;
    uint32_t id = 0;
    std::string registered = name;
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        id = FindName(name, registered);
        if (id == 0) {
            void* p = Alloc(NameRecordSize(name.size()));
            uint32_t offset = m_Body->PointerToOffset(p);
            TNameRecord* record = Records().Name(offset);
            TBodyRoot* root = BodyRoot();
            id = ++root->IdCounter;
            record->Id = id;
            std::memcpy(Records().Heap().OffsetToPointer(offset + NameTextOffset), name.c_str(),
                        name.size() + 1);
            record->Next = root->Names;
            root->Names = offset;
        }
    } catch (const EKivDamaged&) {
        Damage();
        return 0;
    }
    m_NameCache.emplace(key, TKivIpcNameItem{registered, id});
    return id;
}

std::string TKivIpc::IdToName(uint32_t id) {
    if (id == 0 || !m_Active)
        return "";
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        TKivIpcRecords records = Records();
        uint32_t steps = 0;
        for (uint32_t offset = BodyRoot()->Names; offset != 0;) {
            records.CountStep(steps);
            TNameRecord* record = records.Name(offset);
            if (record->Id == id)
                return std::string(records.NameText(offset));
            offset = record->Next;
        }
    } catch (const EKivDamaged&) {
        Damage();
    }
    return "";
}

bool TKivIpc::ClientHasType(uint32_t clientId, uint32_t typeId) {
    if (!m_Active)
        return false;
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        uint32_t offset = FindClientRecord(clientId);
        if (offset == 0)
            return false;
        TKivIpcRecords records = Records();
        uint32_t typesOffset = records.Client(offset)->Types;
        if (typesOffset == 0)
            return false;
        std::span<uint32_t> types = records.TypeIds(typesOffset);
        return std::find(types.begin(), types.end(), typeId) != types.end();
    } catch (const EKivDamaged&) {
        Damage();
        return false;
    }
}

// ---------------------------------------------------------------------------
// The message window

void TKivIpc::RemapRequest() {
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        TProcessRecord* own = Records().Process(m_ProcessOffset);
        // Asked because this record does not show the newest body: show what
        // this process maps, which CheckGeneration made the newest.
        own->Generation = BodyRoot()->Generation;
        if (own->Pending > 0)
            --own->Pending;
    } catch (const EKivDamaged&) {
        Damage();
    }
}

void TKivIpc::WindowMessage(TObject* /*sender*/, Platform::TMessage& message, bool& handled) {
    if (!m_Active || message.WParam != m_ProcessId)
        return;
    if (message.Msg == m_NotifyMessage) {
        handled = true;
        message.Result = static_cast<Platform::LRESULT>(message.WParam);
        uint32_t nameId = static_cast<uint32_t>(message.LParam);
        if (nameId != 0 && HandleClientNotify(nameId))
            return;
        RemapRequest();
    } else if (message.Msg == m_CallMessage) {
        handled = true;
        message.Result = HandleCall(static_cast<uint32_t>(message.LParam));
    }
}
