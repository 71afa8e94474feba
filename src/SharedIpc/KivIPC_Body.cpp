// The bus core's work on body records: generations and growth, process and
// client records, liveness. Every operation here runs with the group mutex held.

#include <cassert>
#include <cstring>
#include <set>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivSync.h"
#include "Platform/System/Clock.h"
#include "SharedIpc/KivIPC.h"

using namespace KivIpcLayout;

// ---------------------------------------------------------------------------
// Generations and growth

void TKivIpc::CheckGeneration() {
    assert(GetLocked());
    THeadRecord* head = Head();
    uint32_t generation = head->BodyGeneration;
    if (BodyRoot()->Generation != generation) {
        uint32_t size = head->BodySize;
        if (size < InitialBodySize || size > MaxBodySize)
            TKivIpcRecords::Damaged("the body size");
        // The newer body exists (its grower made it), so this attaches to it,
        // also when its grower died before anybody else mapped it; one that
        // cannot be mapped within the retry bound is as good as lost.
        try {
            m_Body->Relocate(BodyName(generation), size, Platform::TUnheldFile::Keep);
        } catch (const EKivDamaged&) {
            throw;
        } catch (const EKivFailed&) {
            TKivIpcRecords::Damaged("the newer body cannot be mapped");
        }
        if (m_Body->GetRootSize() != sizeof(TBodyRoot) || BodyRoot()->Generation != generation)
            TKivIpcRecords::Damaged("the body generation");
        if (m_ProcessOffset != 0)
            Records().Process(m_ProcessOffset)->Generation = generation;
        RefreshLocalClients();
    }
    if (m_RepairPending || *RepairFlag() != 0)
        Repair();
}

void* TKivIpc::Alloc(uint64_t n) {
    assert(GetLocked());
    if (void* p = m_Body->Alloc(n))
        return p;
    // The body is full: move it into a new generation with room for n. The new
    // heap size is (the current section size + n) rounded up to a multiple of
    // 0x4000, so heap sizes stay multiples of 0x4000 as at creation, and the new
    // section always has room for n: it adds at least n + 0x48 bytes of free
    // space behind the old ones.
    THeadRecord* head = Head();
    uint64_t size = (uint64_t(m_Body->GetSize()) + n + BodyGrowthStep - 1) / BodyGrowthStep * BodyGrowthStep;
    if (size > MaxBodySize)
        throw EKivOutOfMemory("Body is full");
    uint32_t generation = head->BodyGeneration + 1;
    m_Body->Relocate(BodyName(generation), static_cast<uint32_t>(size));
    // The new body is whole before the head names it: a grower that dies
    // before the commit leaves the group on the old body, one that dies after
    // it leaves the new body to whoever maps it next.
    BodyRoot()->Generation = generation;
    CommitBody(generation, static_cast<uint32_t>(size));
    if (m_ProcessOffset != 0)
        Records().Process(m_ProcessOffset)->Generation = generation;
    RefreshLocalClients();
    void* p = m_Body->Alloc(n);
    if (!p)
        TKivIpcRecords::Damaged("a growth without room");
    uint32_t offset = m_Body->PointerToOffset(p);
    WakeProcesses();
    // The wake-up may have purged (and freed other blocks), or met damage.
    if (!m_Active)
        TKivIpcRecords::Damaged("the bus closed during a growth");
    return m_Body->OffsetToPointer(offset);
}

void TKivIpc::FreeBlock(void* p) {
    assert(GetLocked());
    m_Body->Free(p);
}

void TKivIpc::WakeProcesses() {
    assert(GetLocked());
    PurgeDeadProcesses();
    if (!m_Active)
        return;
    TKivIpcRecords records = Records();
    uint32_t generation = Head()->BodyGeneration;
    uint32_t steps = 0;
    for (uint32_t offset = BodyRoot()->Processes; offset != 0;) {
        records.CountStep(steps);
        TProcessRecord* process = records.Process(offset);
        CheckProcessGeneration(process, generation);
        if (process->Generation != generation && process->Pending == 0) {
            ++process->Pending;
            Platform::PostMessage(process->Window, m_NotifyMessage, process->ProcessId, 0);
        }
        offset = process->Next;
    }
}

// ---------------------------------------------------------------------------
// Process and client records

uint32_t TKivIpc::AddProcessRecord() {
    assert(GetLocked());
    void* p = Alloc(sizeof(TProcessRecord));
    uint32_t offset = m_Body->PointerToOffset(p);
    TProcessRecord* process = Records().Process(offset);
    TBodyRoot* root = BodyRoot();
    process->ProcessId = m_ProcessId;
    process->Generation = root->Generation;
    process->Window = m_Window->GetHandle();
    process->Pending = 0;
    process->Next = root->Processes;
    root->Processes = offset;
    return offset;
}

void TKivIpc::RemoveProcessRecord() {
    assert(GetLocked());
    if (m_ProcessOffset == 0)
        return;
    TKivIpcRecords records = Records();
    uint32_t* link = &BodyRoot()->Processes;
    uint32_t steps = 0;
    while (*link != 0) {
        records.CountStep(steps);
        TProcessRecord* process = records.Process(*link);
        if (*link == m_ProcessOffset) {
            *link = process->Next;
            FreeBlock(process);
            break;
        }
        link = &process->Next;
    }
    m_ProcessOffset = 0;
}

uint32_t TKivIpc::AddClientRecord(uint32_t nameId, const std::vector<uint32_t>& typeIds) {
    assert(GetLocked());
    uint32_t typesOffset = 0;
    if (!typeIds.empty()) {
        auto* types = static_cast<TTypeArray*>(Alloc(TypeArraySize(static_cast<uint32_t>(typeIds.size()))));
        types->Count = static_cast<uint32_t>(typeIds.size());
        typesOffset = m_Body->PointerToOffset(types);
        std::span<uint32_t> ids = Records().TypeIds(typesOffset);
        std::copy(typeIds.begin(), typeIds.end(), ids.begin());
    }
    uint32_t offset = m_Body->PointerToOffset(Alloc(sizeof(TClientRecord)));
    TKivIpcRecords records = Records();
    TClientRecord* client = records.Client(offset);
    TBodyRoot* root = BodyRoot();
    client->NameId = nameId;
    client->Process = m_ProcessOffset;
    client->Types = typesOffset;
    client->Next = root->Clients;
    root->Clients = offset;
    return offset;
}

void TKivIpc::FreeClientRecord(uint32_t offset) {
    assert(GetLocked());
    TKivIpcRecords records = Records();
    TClientRecord* client = records.Client(offset);
    // The monitor's mark goes first and the record is unlinked before anything
    // is freed, so that no list ever reaches a freed block, also when this
    // process dies halfway.
    if (BodyRoot()->DebugClient == offset)
        BodyRoot()->DebugClient = 0;
    uint32_t* link = &BodyRoot()->Clients;
    uint32_t steps = 0;
    while (*link != 0 && *link != offset) {
        records.CountStep(steps);
        link = &records.Client(*link)->Next;
    }
    if (*link == offset)
        *link = client->Next;

    steps = 0;
    for (uint32_t m = client->Queue; m != 0;) {
        records.CountStep(steps);
        TMessageRecord* message = records.Message(m);
        m = message->Link;
        FreeBlock(message);
    }
    steps = 0;
    for (uint32_t p = client->Properties; p != 0;) {
        records.CountStep(steps);
        TPropertyRecord* property = records.Property(p);
        p = property->Next;
        FreeBlock(property);
    }
    if (client->Types != 0)
        FreeBlock(records.Types(client->Types));
    FreeBlock(client);
}

uint32_t TKivIpc::FindClientRecord(uint32_t nameId) {
    assert(GetLocked());
    TKivIpcRecords records = Records();
    uint32_t steps = 0;
    for (uint32_t offset = BodyRoot()->Clients; offset != 0;) {
        records.CountStep(steps);
        TClientRecord* client = records.Client(offset);
        if (client->NameId == nameId)
            return offset;
        offset = client->Next;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Liveness

bool TKivIpc::IsProcessAlive(uint32_t processOffset) {
    assert(GetLocked());
    if (processOffset == m_ProcessOffset)
        return true;
    TKivIpcRecords records = Records();
    uint32_t processId = records.Process(processOffset)->ProcessId;
    // Asked on every message: a watch answers a live process with one system
    // call. Only a process the watch does not see held is probed the full way,
    // which also decides its death.
    std::string mutexName = ObjectName(".Mutex." + std::to_string(processId));
    auto watch = m_ProcessWatches.find(processId);
    if (watch == m_ProcessWatches.end()) {
        auto fresh = std::make_unique<Platform::TNamedObjectWatch>();
        if (fresh->Open(Platform::TObjectKind::Mutex, mutexName))
            watch = m_ProcessWatches.emplace(processId, std::move(fresh)).first;
    }
    if (watch != m_ProcessWatches.end() && watch->second->IsHeld())
        return true;
    {
        TKivMutex probe;
        bool existed = false;
        try {
            Retry([&] { probe.Open(mutexName, existed); });
        } catch (const EKivFailed&) {
            // Cannot tell: count it alive rather than throw away a live peer's state.
            return true;
        }
        if (existed) {
            // Held after all (its file was being replaced): watch it anew.
            m_ProcessWatches.erase(processId);
            return true;
        }
    }
    m_ProcessWatches.erase(processId);

    // Dead: free its calls in flight, its clients in list order, then its
    // record, then tell the rest.
    FreeCallsOf(processId);
    std::vector<uint32_t> died;
    uint32_t steps = 0;
    for (uint32_t offset = BodyRoot()->Clients; offset != 0;) {
        records.CountStep(steps);
        TClientRecord* client = records.Client(offset);
        uint32_t next = client->Next;
        if (client->Process == processOffset) {
            died.push_back(client->NameId);
            FreeClientRecord(offset);
        }
        offset = next;
    }
    uint32_t* link = &BodyRoot()->Processes;
    steps = 0;
    while (*link != 0) {
        records.CountStep(steps);
        TProcessRecord* process = records.Process(*link);
        if (*link == processOffset) {
            *link = process->Next;
            FreeBlock(process);
            break;
        }
        link = &process->Next;
    }
    for (uint32_t nameId : died) {
        if (!m_Active)
            break;
        NotifyClientDied(nameId);
    }
    return false;
}

bool TKivIpc::IsClientAlive(uint32_t clientOffset) {
    assert(GetLocked());
    return IsProcessAlive(Records().Client(clientOffset)->Process);
}

void TKivIpc::PurgeDeadProcesses() {
    assert(GetLocked());
    // A purge frees records (and its notifications may purge in turn), so the
    // walk starts over after every dead process; the list is short.
    bool again = true;
    while (again && m_Active) {
        again = false;
        TKivIpcRecords records = Records();
        uint32_t steps = 0;
        for (uint32_t offset = BodyRoot()->Processes; offset != 0;) {
            records.CountStep(steps);
            uint32_t next = records.Process(offset)->Next;
            if (!IsProcessAlive(offset)) {
                again = true;
                break;
            }
            offset = next;
        }
    }
    if (!m_Active)
        return;
    // Watches of processes that left cleanly go too.
    std::set<uint32_t> listed;
    TKivIpcRecords records = Records();
    uint32_t steps = 0;
    for (uint32_t offset = BodyRoot()->Processes; offset != 0; offset = records.Process(offset)->Next) {
        records.CountStep(steps);
        listed.insert(records.Process(offset)->ProcessId);
    }
    for (auto it = m_ProcessWatches.begin(); it != m_ProcessWatches.end();)
        it = listed.count(it->first) ? std::next(it) : m_ProcessWatches.erase(it);
}
