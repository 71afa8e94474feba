// The bus core's recovery from processes that die at any moment: taking the
// group mutex from a dead holder, repairing the body after a change that was
// cut short, the table of calls in flight that lets a purge free the calls of
// the dead, and the removal of what dead processes left in the runtime folder.
// Every operation here but LockGroup runs with the group mutex held.

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <set>

#include "KivMediaCommunication/KivSync.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/NamedObject.h"
#include "SharedIpc/KivIPC.h"

using namespace KivIpcLayout;

// ---------------------------------------------------------------------------
// The group mutex and the head

bool TKivIpc::LockGroup(int timeoutMs) {
    bool abandoned = false;
    if (!m_GroupMutex->Lock(timeoutMs, abandoned))
        return false;
    if (abandoned) {
        // The holder died, perhaps inside a change. The head keeps the flag, so
        // that whoever holds the mutex next repairs the body should this
        // process leave before it does.
        m_RepairPending = true;
        if (m_Head->GetOpen())
            *RepairFlag() = 1;
    }
    return true;
}

uint32_t* TKivIpc::RepairFlag() {
    assert(GetLocked());
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_Head->GetManager().GetRoot()) +
                                       HeadRepairFlagOffset);
}

void TKivIpc::CommitBody(uint32_t generation, uint32_t size) {
    THeadRecord* head = Head();
    // One aligned 8-byte store: a process killed here leaves either the old
    // pair or the new one, never a generation with the other's size.
    uint64_t pair = uint64_t(generation) | (uint64_t(size) << 32);
    auto* word = reinterpret_cast<uint64_t*>(&head->BodyGeneration);
    assert(reinterpret_cast<uintptr_t>(word) % 8 == 0);
    std::atomic_ref<uint64_t>(*word).store(pair, std::memory_order_release);
}

void TKivIpc::CheckProcessGeneration(const TProcessRecord* process, uint32_t headGeneration) {
    if (process->Generation == 0 || process->Generation > headGeneration)
        TKivIpcRecords::Damaged("a process generation");
}

// ---------------------------------------------------------------------------
// Repair

void TKivIpc::Repair() {
    assert(GetLocked());
    TKivIpcRecords records = Records();
    TBodyRoot* root = records.Root();

    // What the lists reach is whole (records are linked once complete and
    // unlinked before they are freed), and it is all the heap may hold: blocks
    // that an interrupted allocation, free or change left unreached become free.
    std::vector<TKivMemoryManager::TExtent> blocks = records.ReachableBlocks();
    records.Heap().Rebuild(blocks);

    std::set<uint32_t> clients;
    uint32_t steps = 0;
    for (uint32_t offset = root->Clients; offset != 0; offset = records.Client(offset)->Next) {
        records.CountStep(steps);
        clients.insert(offset);
    }
    // A monitor mark whose client went.
    if (root->DebugClient != 0 && clients.count(root->DebugClient) == 0)
        root->DebugClient = 0;

    // A call removed from the table halfway shows twice.
    if (uint32_t table = *records.CallTableLink(); table != 0) {
        std::span<TCallEntry> entries = records.CallEntries(table);
        std::set<uint32_t> seen;
        uint32_t kept = 0;
        for (const TCallEntry& entry : entries)
            if (seen.insert(entry.Call).second)
                entries[kept++] = entry;
        records.CallTable(table)->Count = kept;
        // A reply whose writer died before it marked the call answered.
        for (uint32_t i = 0; i < kept; ++i) {
            TMessageRecord* call = records.Message(entries[i].Call);
            if (call->Link != entries[i].Call && call->State == -1)
                call->State = 0;
        }
    }

    for (uint32_t offset : clients) {
        TClientRecord* client = records.Client(offset);
        // A property replaced halfway: the newer record comes first.
        std::set<uint32_t> ids;
        uint32_t* link = &client->Properties;
        steps = 0;
        while (*link != 0) {
            records.CountStep(steps);
            TPropertyRecord* property = records.Property(*link);
            if (ids.insert(property->PropertyId).second) {
                link = &property->Next;
                continue;
            }
            *link = property->Next;
            FreeBlock(property);
        }
        // A wake-up that may never have been posted: post it (again). A
        // wake-up too many only makes the receiver find its queue empty.
        if (client->Queue != 0 || client->Signalled != 0) {
            TProcessRecord* process = records.Process(client->Process);
            client->Signalled = 1;
            ++process->Pending;
            Platform::PostMessage(process->Window, m_NotifyMessage, process->ProcessId, client->NameId);
        }
    }
    *RepairFlag() = 0;
    m_RepairPending = false;
}

std::string TKivIpc::CheckBody() {
    if (!m_Active)
        return "";
    std::string report;
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        TKivIpcRecords records = Records();
        records.Heap().Check(report);
        if (!report.empty())
            return report;
        std::vector<TKivMemoryManager::TExtent> reached = records.ReachableBlocks();
        std::set<uint32_t> starts;
        for (const auto& block : reached) starts.insert(block.Start);
        for (const auto& block : records.Heap().AllocatedBlocks())
            if (starts.count(block.Start) == 0)
                report += Format("Leak: %d bytes at $%x\r\n", {static_cast<long long>(block.Length),
                                                               static_cast<unsigned long long>(block.Start)});
        // Calls in flight are reached through their table; one of a process
        // that is gone is a leak all the same.
        std::set<uint32_t> processes;
        uint32_t steps = 0;
        for (uint32_t offset = records.Root()->Processes; offset != 0;
             offset = records.Process(offset)->Next) {
            records.CountStep(steps);
            processes.insert(records.Process(offset)->ProcessId);
        }
        for (const TCallEntry& entry : records.CallsInFlight())
            if (processes.count(entry.ProcessId) == 0)
                report += Format(
                    "Leak: a call of process %d at $%x\r\n",
                    {static_cast<long long>(entry.ProcessId), static_cast<unsigned long long>(entry.Call)});
    } catch (const EKivDamaged& error) {
        report += std::string(error.what()) + "\r\n";
    }
    return report;
}

// ---------------------------------------------------------------------------
// Calls in flight

void TKivIpc::AddCall(uint32_t callOffset) {
    assert(GetLocked());
    TKivIpcRecords records = Records();
    uint32_t table = *records.CallTableLink();
    uint32_t count = table != 0 ? static_cast<uint32_t>(records.CallEntries(table).size()) : 0;
    if (table == 0 || count == records.CallCapacity(table)) {
        // A larger table, filled before the root names it; the old one goes
        // after. Allocation may move the body (and purge): look again.
        uint32_t capacity = std::max<uint32_t>(8, count * 2);
        uint32_t grown = m_Body->PointerToOffset(Alloc(CallTableSize(capacity)));
        table = *records.CallTableLink();
        if (table != 0) {
            std::span<TCallEntry> old = records.CallEntries(table);
            std::memcpy(records.Heap().OffsetToPointer(grown + CallEntriesOffset), old.data(),
                        old.size() * sizeof(TCallEntry));
            records.CallTable(grown)->Count = static_cast<uint32_t>(old.size());
        }
        *records.CallTableLink() = grown;
        if (table != 0)
            FreeBlock(records.CallTable(table));
        table = grown;
    }
    // The entry is written before the count takes it in.
    TCallTable* header = records.CallTable(table);
    auto* entry = static_cast<TCallEntry*>(records.Heap().OffsetToPointer(
        table + CallEntriesOffset + header->Count * uint32_t(sizeof(TCallEntry))));
    entry->Call = callOffset;
    entry->ProcessId = m_ProcessId;
    ++header->Count;
}

void TKivIpc::RemoveCall(uint32_t callOffset) {
    assert(GetLocked());
    TKivIpcRecords records = Records();
    std::span<TCallEntry> entries = records.CallsInFlight();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Call != callOffset)
            continue;
        // The last entry moves into the gap before the count lets it go.
        entries[i] = entries.back();
        --records.CallTable(*records.CallTableLink())->Count;
        return;
    }
}

void TKivIpc::FreeCallsOf(uint32_t processId) {
    assert(GetLocked());
    TKivIpcRecords records = Records();
    std::vector<uint32_t> calls;
    for (const TCallEntry& entry : records.CallsInFlight())
        if (entry.ProcessId == processId)
            calls.push_back(entry.Call);
    for (uint32_t callOffset : calls) {
        RemoveCall(callOffset);
        TMessageRecord* call = records.Message(callOffset);
        if (call->Link != callOffset) {
            TMessageRecord* reply = records.Message(call->Link);
            if (reply->Link == callOffset)
                FreeBlock(reply);
        }
        FreeBlock(call);
    }
}

// ---------------------------------------------------------------------------
// Leftovers in the runtime folder

namespace {

// Whether text is prefix followed by decimal digits only.
bool IsNumbered(const std::string& text, const char* prefix) {
    size_t length = std::strlen(prefix);
    if (text.size() <= length || text.compare(0, length, prefix) != 0)
        return false;
    return std::all_of(text.begin() + long(length), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void TKivIpc::RemoveLeftovers() {
    assert(GetLocked());
    // The current body stays even when nobody holds it: its grower may have
    // died before the others mapped it, and it is still the group's state.
    std::string current = "Body." + std::to_string(Head()->BodyGeneration);
    std::string prefix = ObjectName(".");
    Platform::RemoveUnheldNamedObjects([&](Platform::TObjectKind kind, const std::string& name) {
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            return false;
        std::string rest = name.substr(prefix.size());
        switch (kind) {
            case Platform::TObjectKind::Mutex:
                return IsNumbered(rest, "Mutex.");
            case Platform::TObjectKind::Section:
                return IsNumbered(rest, "Body.") && rest != current;
            case Platform::TObjectKind::Event:
                return IsNumbered(rest, "Client.");
        }
        return false;
    });
    Platform::RemoveStaleMessageWindows();
}
