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

TBodyRoot* TKivIpcRecords::Root() {
    // The header words first: sound, and room for the root behind them.
    if (!m_Heap.GetOpen() || !m_Heap.IsInside(16 + 32, 0))
        Damaged("the header");
    if (m_Heap.SizeOf(m_Heap.GetRoot()) != sizeof(TBodyRoot))
        Damaged("the root");
    return static_cast<TBodyRoot*>(m_Heap.GetRoot());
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
    uint32_t size;
    auto* types = reinterpret_cast<TTypeArray*>(Block(offset, TypeArraySize(0), size));
    if (uint64_t(types->Count) * 4 + 8 > size)
        Damaged("a type array");
    return types;
}

TPropertyRecord* TKivIpcRecords::Property(uint32_t offset) {
    uint32_t size;
    auto* property = reinterpret_cast<TPropertyRecord*>(Block(offset, PropertyRecordSize(0), size));
    if (PropertyRecordSize(property->Size) > size)
        Damaged("a property");
    return property;
}

TNameRecord* TKivIpcRecords::Name(uint32_t offset) {
    uint32_t size;
    auto* name = reinterpret_cast<TNameRecord*>(Block(offset, NameRecordSize(0), size));
    // The text must end inside the record.
    if (!std::memchr(name->Name, 0, size - 8))
        Damaged("a name");
    return name;
}

TMessageRecord* TKivIpcRecords::Message(uint32_t offset) {
    uint32_t size;
    auto* message = reinterpret_cast<TMessageRecord*>(Block(offset, MessageRecordSize(0), size));
    if (MessageRecordSize(message->Size) > size)
        Damaged("a message");
    return message;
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
}
