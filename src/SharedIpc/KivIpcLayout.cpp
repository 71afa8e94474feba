#include "SharedIpc/KivIpcLayout.h"

#include <cstring>

using namespace KivIpcLayout;

void TKivIpcRecords::Damaged(const char* what) {
    throw EKivDamaged(std::string("Body damaged: ") + what);
}

void TKivIpcRecords::CountStep(uint32_t& steps) const {
    if (++steps > MaxRecords())
        Damaged("a list does not end");
}

uint8_t* TKivIpcRecords::Block(uint32_t offset, uint64_t minSize, uint32_t& size) {
    // Records start 4 bytes into a 16-aligned block, after its size word.
    if (offset < 4 || offset % 16 != 4 || !m_Heap.IsInside(offset - 4, 4))
        Damaged("a record offset");
    size = m_Heap.SizeOf(m_Heap.OffsetToPointer(offset));
    if (size < minSize || !m_Heap.IsInside(offset - 4, TKivMemoryManager::BlockSize(size)))
        Damaged("a record size");
    return static_cast<uint8_t*>(m_Heap.OffsetToPointer(offset));
}

template <class T>
std::span<T> TKivIpcRecords::Tail(uint32_t offset, uint64_t emptySize, uint32_t countOffset,
                                  uint32_t tailOffset, const char* what) {
    uint32_t size;
    uint8_t* block = Block(offset, emptySize, size);
    uint32_t count;
    std::memcpy(&count, block + countOffset, sizeof count);
    if (emptySize + uint64_t(count) * sizeof(T) > size)
        Damaged(what);
    return {reinterpret_cast<T*>(block + tailOffset), count};
}

TBodyRoot* TKivIpcRecords::Root() {
    // The header words first: sound, and room for the root behind them.
    if (!m_Heap.GetOpen() || !m_Heap.IsInside(16 + 32, 0))
        Damaged("the header");
    if (m_Heap.SizeOf(m_Heap.GetRoot()) != sizeof(TBodyRoot))
        Damaged("the root");
    return static_cast<TBodyRoot*>(m_Heap.GetRoot());
}

uint32_t* TKivIpcRecords::CallTableLink() {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(Root()) + BodyCallsOffset);
}

TCallTable* TKivIpcRecords::CallTable(uint32_t offset) {
    CallEntries(offset);
    return reinterpret_cast<TCallTable*>(m_Heap.OffsetToPointer(offset));
}

std::span<TCallEntry> TKivIpcRecords::CallEntries(uint32_t offset) {
    return Tail<TCallEntry>(offset, CallTableSize(0), offsetof(TCallTable, Count), CallEntriesOffset,
                            "the table of calls");
}

std::span<TCallEntry> TKivIpcRecords::CallsInFlight() {
    uint32_t table = *CallTableLink();
    return table != 0 ? CallEntries(table) : std::span<TCallEntry>();
}

uint32_t TKivIpcRecords::CallCapacity(uint32_t offset) {
    uint32_t size;
    Block(offset, CallTableSize(0), size);
    return (size - CallEntriesOffset) / sizeof(TCallEntry);
}

TProcessRecord* TKivIpcRecords::Process(uint32_t offset) {
    uint32_t size;
    return reinterpret_cast<TProcessRecord*>(Block(offset, sizeof(TProcessRecord), size));
}

TClientRecord* TKivIpcRecords::Client(uint32_t offset) {
    uint32_t size;
    return reinterpret_cast<TClientRecord*>(Block(offset, sizeof(TClientRecord), size));
}

TTypeArray* TKivIpcRecords::Types(uint32_t offset) {
    TypeIds(offset);
    return reinterpret_cast<TTypeArray*>(m_Heap.OffsetToPointer(offset));
}

std::span<uint32_t> TKivIpcRecords::TypeIds(uint32_t offset) {
    return Tail<uint32_t>(offset, TypeArraySize(0), offsetof(TTypeArray, Count), TypeIdsOffset,
                          "a type array");
}

TPropertyRecord* TKivIpcRecords::Property(uint32_t offset) {
    PropertyData(offset);
    return reinterpret_cast<TPropertyRecord*>(m_Heap.OffsetToPointer(offset));
}

std::span<uint8_t> TKivIpcRecords::PropertyData(uint32_t offset) {
    return Tail<uint8_t>(offset, PropertyRecordSize(0), offsetof(TPropertyRecord, Size), PropertyDataOffset,
                         "a property");
}

TNameRecord* TKivIpcRecords::Name(uint32_t offset) {
    NameText(offset);
    return reinterpret_cast<TNameRecord*>(m_Heap.OffsetToPointer(offset));
}

std::string_view TKivIpcRecords::NameText(uint32_t offset) {
    uint32_t size;
    uint8_t* block = Block(offset, NameRecordSize(0), size);
    // The text must end inside the record.
    const char* text = reinterpret_cast<const char*>(block + NameTextOffset);
    const void* end = std::memchr(text, 0, size - NameTextOffset);
    if (!end)
        Damaged("a name");
    return {text, size_t(static_cast<const char*>(end) - text)};
}

TMessageRecord* TKivIpcRecords::Message(uint32_t offset) {
    MessageBytes(offset);
    return reinterpret_cast<TMessageRecord*>(m_Heap.OffsetToPointer(offset));
}

std::span<uint8_t> TKivIpcRecords::MessageBytes(uint32_t offset) {
    std::span<uint8_t> payload = Payload(offset);
    return {payload.data() - MessagePayloadOffset, size_t(MessageRecordSize(payload.size()))};
}

std::span<uint8_t> TKivIpcRecords::Payload(uint32_t offset) {
    return Tail<uint8_t>(offset, MessageRecordSize(0), offsetof(TMessageRecord, Size), MessagePayloadOffset,
                         "a message");
}

std::span<const uint8_t> KivIpcLayout::MessagePayload(const void* record, size_t length) {
    if (length < MessageHeadSize)
        return {};
    const auto* message = static_cast<const TMessageRecord*>(record);
    if (MessageRecordSize(message->Size) > length)
        return {};
    return {static_cast<const uint8_t*>(record) + MessagePayloadOffset, message->Size};
}

void TKivIpcRecords::CheckAll() {
    TBodyRoot* root = Root();
    uint32_t steps = 0;
    for (uint32_t offset = root->Processes; offset != 0; offset = Process(offset)->Next) CountStep(steps);
    steps = 0;
    for (uint32_t offset = root->Clients; offset != 0;) {
        CountStep(steps);
        TClientRecord* client = Client(offset);
        // A client belongs to a process record of this body.
        Process(client->Process);
        if (client->Types != 0)
            Types(client->Types);
        uint32_t inner = 0;
        for (uint32_t m = client->Queue; m != 0; m = Message(m)->Link) CountStep(inner);
        inner = 0;
        for (uint32_t p = client->Properties; p != 0; p = Property(p)->Next) CountStep(inner);
        offset = client->Next;
    }
    if (root->DebugClient != 0)
        Client(root->DebugClient);
    steps = 0;
    for (uint32_t offset = root->Names; offset != 0; offset = Name(offset)->Next) CountStep(steps);
    for (const TCallEntry& entry : CallsInFlight()) Message(entry.Call);
}

std::vector<TKivMemoryManager::TExtent> TKivIpcRecords::ReachableBlocks() {
    std::vector<TKivMemoryManager::TExtent> blocks;
    auto add = [&](uint32_t offset) { blocks.push_back(m_Heap.BlockAt(offset)); };
    TBodyRoot* root = Root();
    uint32_t steps = 0;
    for (uint32_t offset = root->Processes; offset != 0; offset = Process(offset)->Next) {
        CountStep(steps);
        add(offset);
    }
    steps = 0;
    for (uint32_t offset = root->Clients; offset != 0;) {
        CountStep(steps);
        TClientRecord* client = Client(offset);
        add(offset);
        if (client->Types != 0) {
            Types(client->Types);
            add(client->Types);
        }
        uint32_t inner = 0;
        for (uint32_t m = client->Queue; m != 0; m = Message(m)->Link) {
            CountStep(inner);
            add(m);
        }
        inner = 0;
        for (uint32_t p = client->Properties; p != 0; p = Property(p)->Next) {
            CountStep(inner);
            add(p);
        }
        offset = client->Next;
    }
    steps = 0;
    for (uint32_t offset = root->Names; offset != 0; offset = Name(offset)->Next) {
        CountStep(steps);
        add(offset);
    }
    if (uint32_t table = *CallTableLink(); table != 0) {
        add(table);
        for (const TCallEntry& entry : CallsInFlight()) {
            TMessageRecord* call = Message(entry.Call);
            add(entry.Call);
            if (call->Link != entry.Call) {
                // Answered: the reply names the call in turn.
                if (Message(call->Link)->Link != entry.Call)
                    Damaged("a call's reply");
                add(call->Link);
            }
        }
    }
    return blocks;
}
