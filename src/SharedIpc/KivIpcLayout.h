#pragma once
// The shared records of a bus group. Every program of the suite maps them, so
// this is a fixed format: 32-bit little-endian words, records linked by offsets
// inside their heap (KivMemory.h), never by addresses. Lists are singly linked
// through their first word and new records are pushed at the head.
//
// Everything read from these records comes from other processes and is checked
// before it is followed (TKivIpcRecords below); a bad offset, size or list is
// damage of the group (EKivDamaged), never a stray read or write.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SharedIpc/KivMemory.h"

namespace KivIpcLayout {

constexpr uint32_t HeadMagic = 207;
constexpr uint32_t InitialBodySize = 0x4000;
// Bodies grow in steps of this many bytes.
constexpr uint32_t BodyGrowthStep = 0x4000;
constexpr uint32_t GroupNameSize = 256;

// Root of the head heap ("KivIpc.<G>.Head", heap size 0). The head outlives
// every body generation.
struct THeadRecord {
    char GroupName[GroupNameSize];  // G, zero-padded, cut at 256 characters
    uint32_t Magic;                 // HeadMagic once initialised; 0 in a new section
    uint32_t BodyGeneration;        // 1 at creation, + 1 per growth
    uint32_t BodySize;              // heap size of the current body
};
static_assert(sizeof(THeadRecord) == 268);
static_assert(offsetof(THeadRecord, Magic) == 256);
static_assert(offsetof(THeadRecord, BodyGeneration) == 260);
static_assert(offsetof(THeadRecord, BodySize) == 264);
// BodyGeneration and BodySize change together, in one 8-byte store: the head
// root lies 20 bytes into a page-aligned mapping (size word, heap header), so
// the pair sits at mapping offset 280, 8-aligned.
constexpr uint32_t HeadRootInMapping = 4 + 16;
static_assert((HeadRootInMapping + offsetof(THeadRecord, BodyGeneration)) % 8 == 0);

// The heap rounds the head root up to 272 bytes. The 4 bytes behind the
// record, zero at creation and unknown to the record's readers, flag that a
// process took the group mutex from a holder that died and the body has not
// been repaired yet (TKivIpc::Repair): whoever holds the mutex next repairs.
constexpr uint32_t HeadRepairFlagOffset = sizeof(THeadRecord);
static_assert(((sizeof(THeadRecord) + 15) & ~size_t(15)) >= HeadRepairFlagOffset + 4);

// Root of a body heap ("KivIpc.<G>.Body.<gen>").
struct TBodyRoot {
    uint32_t Generation;   // the generation this body was made for; 0 in a new section
    uint32_t IdCounter;    // last id handed out (process and name ids share it)
    uint32_t Sequence;     // last message sequence number
    uint32_t DebugClient;  // offset of the monitor's client record, 0 = none
    uint32_t Processes;    // first process record, 0 = none
    uint32_t Clients;      // first client record
    uint32_t Names;        // first name record
};
static_assert(sizeof(TBodyRoot) == 28);
static_assert(offsetof(TBodyRoot, IdCounter) == 4);
static_assert(offsetof(TBodyRoot, Sequence) == 8);
static_assert(offsetof(TBodyRoot, DebugClient) == 12);
static_assert(offsetof(TBodyRoot, Processes) == 16);
static_assert(offsetof(TBodyRoot, Clients) == 20);
static_assert(offsetof(TBodyRoot, Names) == 24);

// The heap rounds the body root up to 32 bytes. The 4 bytes behind the record,
// zero at creation and unknown to the record's readers, hold the offset of the
// table of calls in flight (0 = none): a call record is in no list, so this
// table is what lets a purge free the calls of a process that died while
// waiting, and a repair keep the calls of the living.
constexpr uint32_t BodyCallsOffset = sizeof(TBodyRoot);
static_assert(((sizeof(TBodyRoot) + 15) & ~size_t(15)) >= BodyCallsOffset + 4);

// The table of calls in flight: Count, then Count entries; a block of n bytes
// has room for (n - 4) / 8 entries. An entry is added once its call record is
// complete and removed before the caller frees the record.
struct TCallTable {
    uint32_t Count;
};
struct TCallEntry {
    uint32_t Call;       // offset of the call record
    uint32_t ProcessId;  // the calling process
};
static_assert(sizeof(TCallTable) == 4);
static_assert(sizeof(TCallEntry) == 8);
constexpr uint32_t CallEntriesOffset = 4;
constexpr uint64_t CallTableSize(uint64_t capacity) {
    return capacity * 8 + 4;
}

struct TProcessRecord {
    uint32_t Next;
    uint32_t ProcessId;
    uint32_t Generation;  // the body generation that process has mapped
    uint32_t Window;      // handle of its message window
    uint32_t Pending;     // WM_KIVIPC_NOTIFY posted to it and not yet handled
};
static_assert(sizeof(TProcessRecord) == 20);
static_assert(offsetof(TProcessRecord, ProcessId) == 4);
static_assert(offsetof(TProcessRecord, Generation) == 8);
static_assert(offsetof(TProcessRecord, Window) == 12);
static_assert(offsetof(TProcessRecord, Pending) == 16);

struct TClientRecord {
    uint32_t Next;
    uint32_t NameId;
    uint32_t Process;     // offset of its process record
    uint32_t Signalled;   // 1 while a wake-up for its queue is outstanding
    uint32_t Types;       // offset of its type array, 0 = none
    uint32_t Queue;       // oldest queued message, 0 = none; appended at the tail
    uint32_t Properties;  // first property record
};
static_assert(sizeof(TClientRecord) == 28);
static_assert(offsetof(TClientRecord, NameId) == 4);
static_assert(offsetof(TClientRecord, Process) == 8);
static_assert(offsetof(TClientRecord, Signalled) == 12);
static_assert(offsetof(TClientRecord, Types) == 16);
static_assert(offsetof(TClientRecord, Queue) == 20);
static_assert(offsetof(TClientRecord, Properties) == 24);

// Records with a variable tail declare only their fixed head; the tail is
// reached through the accessors of TKivIpcRecords (records in the body, checked
// against their block) or MessagePayload (a message held whole in process
// memory), never by indexing past the head.

// Count, then Count name ids; allocated with Count * 4 + 8 bytes (the last 4
// carry no meaning).
struct TTypeArray {
    uint32_t Count;
};
static_assert(sizeof(TTypeArray) == 4);
constexpr uint32_t TypeIdsOffset = 4;
constexpr uint32_t TypeArraySize(uint32_t count) {
    return count * 4 + 8;
}

// Next, PropertyId, Size, Size bytes of data, 4 zero bytes.
struct TPropertyRecord {
    uint32_t Next;
    uint32_t PropertyId;
    uint32_t Size;
};
static_assert(sizeof(TPropertyRecord) == 12);
static_assert(offsetof(TPropertyRecord, PropertyId) == 4);
static_assert(offsetof(TPropertyRecord, Size) == 8);
constexpr uint32_t PropertyDataOffset = 12;
constexpr uint64_t PropertyRecordSize(uint64_t size) {
    return size + 16;
}

// Next, Id, the name as first registered with a terminating zero, 4 zero bytes.
struct TNameRecord {
    uint32_t Next;
    uint32_t Id;
};
static_assert(sizeof(TNameRecord) == 8);
static_assert(offsetof(TNameRecord, Id) == 4);
constexpr uint32_t NameTextOffset = 8;
constexpr uint64_t NameRecordSize(uint64_t length) {
    return length + 13;
}

// A queued notification, a call or a reply; Size bytes of payload, then 4 zero
// bytes. The fields' use by kind belongs to the message layer.
struct TMessageRecord {
    uint32_t Link;
    int32_t State;  // call: -1 waiting, 0 answered; 0 in every other record
    uint32_t Target;
    uint32_t Command;
    uint32_t Sender;
    uint32_t Sequence;
    uint32_t Tick;
    uint32_t Size;
};
static_assert(sizeof(TMessageRecord) == 32);
static_assert(offsetof(TMessageRecord, State) == 4);
static_assert(offsetof(TMessageRecord, Target) == 8);
static_assert(offsetof(TMessageRecord, Command) == 12);
static_assert(offsetof(TMessageRecord, Sender) == 16);
static_assert(offsetof(TMessageRecord, Sequence) == 20);
static_assert(offsetof(TMessageRecord, Tick) == 24);
static_assert(offsetof(TMessageRecord, Size) == 28);
constexpr uint32_t MessagePayloadOffset = 32;
// The head and the 4 zero bytes after the payload.
constexpr uint32_t MessageHeadSize = 36;
constexpr uint64_t MessageRecordSize(uint64_t size) {
    return size + MessageHeadSize;
}

// The payload of a message held whole in process memory: the private copy a
// handler gets (head, Size bytes, 4 zero bytes), whose length the bus made
// from the record's Size.
inline std::span<uint8_t> MessagePayload(TMessageRecord* message) {
    return {reinterpret_cast<uint8_t*>(message) + MessagePayloadOffset, message->Size};
}
inline std::span<const uint8_t> MessagePayload(const TMessageRecord* message) {
    return {reinterpret_cast<const uint8_t*>(message) + MessagePayloadOffset, message->Size};
}
// The same for a record of length bytes whose Size has not been checked yet:
// empty when the record does not hold its payload whole.
std::span<const uint8_t> MessagePayload(const void* record, size_t length);

}  // namespace KivIpcLayout

// Checked access to the records of one body heap. Each accessor takes an
// offset read from shared memory and answers the record's address only when the
// offset is the start of an allocated block of the heap that is large enough for
// the record (variable parts included); otherwise it raises EKivDamaged. List
// walks are bounded by the number of blocks the heap can hold, so a cyclic list
// is damage too.
//
// Addresses are valid while the caller holds the group mutex and the heap is
// not moved (allocation may move it: re-derive after every allocation).
class TKivIpcRecords {
public:
    explicit TKivIpcRecords(TKivMemoryManager& heap) : m_Heap(heap) {}

    KivIpcLayout::TBodyRoot* Root();
    // The root's word naming the table of calls in flight.
    uint32_t* CallTableLink();
    KivIpcLayout::TProcessRecord* Process(uint32_t offset);
    KivIpcLayout::TClientRecord* Client(uint32_t offset);
    KivIpcLayout::TTypeArray* Types(uint32_t offset);
    KivIpcLayout::TPropertyRecord* Property(uint32_t offset);
    KivIpcLayout::TNameRecord* Name(uint32_t offset);
    KivIpcLayout::TMessageRecord* Message(uint32_t offset);
    KivIpcLayout::TCallTable* CallTable(uint32_t offset);

    // The variable tails of the records at an offset, checked like the
    // records themselves: a tail that does not fit its block is damage.
    std::span<uint32_t> TypeIds(uint32_t offset);
    std::span<uint8_t> PropertyData(uint32_t offset);
    // The name's text, up to its terminating zero.
    std::string_view NameText(uint32_t offset);
    std::span<uint8_t> Payload(uint32_t offset);
    // A whole message record: head, payload and the 4 zero bytes.
    std::span<uint8_t> MessageBytes(uint32_t offset);
    // The entries of the table at offset, and how many it has room for.
    std::span<KivIpcLayout::TCallEntry> CallEntries(uint32_t offset);
    uint32_t CallCapacity(uint32_t offset);
    // The entries of the body's table of calls in flight; none without a table.
    std::span<KivIpcLayout::TCallEntry> CallsInFlight();

    // The most records any list of this heap can hold; a walk that goes further
    // runs in a circle.
    uint32_t MaxRecords() const { return m_Heap.GetCapacity() / 16 + 1; }
    // Raises EKivDamaged when steps exceeds MaxRecords (call once per record).
    void CountStep(uint32_t& steps) const;

    // Walks every list of the body and checks every record it reaches, so that
    // a body that passes can be used by every operation. Raises EKivDamaged.
    void CheckAll();
    // The blocks the root's lists reach: every process, client and name record,
    // the blocks a client owns (type array, queued messages, properties), the
    // table of calls in flight with every call it names and the reply of an
    // answered call. Checked as CheckAll checks them.
    std::vector<TKivMemoryManager::TExtent> ReachableBlocks();

    [[noreturn]] static void Damaged(const char* what);

    TKivMemoryManager& Heap() { return m_Heap; }

private:
    // The block at offset with at least minSize bytes; answers its size word.
    uint8_t* Block(uint32_t offset, uint64_t minSize, uint32_t& size);
    // The tail of the record at offset: the word at countOffset announces count
    // elements of T at tailOffset; the record then needs emptySize + count *
    // sizeof(T) bytes, which must fit its block (else damage: what).
    template <class T>
    std::span<T> Tail(uint32_t offset, uint64_t emptySize, uint32_t countOffset, uint32_t tailOffset,
                      const char* what);

    TKivMemoryManager& m_Heap;
};
