// The variable tails of body records: each accessor hands out exactly the
// bytes its record announces, and refuses a tail that does not fit its block.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SharedIpc/KivIpcLayout.h"

using namespace KivIpcLayout;

namespace {

class TBody {
public:
    TBody() : m_Block(0x1000 + 8) {
        m_Heap.Open(m_Block.data(), static_cast<uint32_t>(m_Block.size()), true, 28);
    }
    // A block of n bytes; answers its record's offset.
    uint32_t Alloc(uint32_t n) { return m_Heap.PointerToOffset(m_Heap.Alloc(n)); }
    void SetWord(uint32_t offset, uint32_t value) { std::memcpy(m_Heap.OffsetToPointer(offset), &value, 4); }
    TKivIpcRecords Records() { return TKivIpcRecords(m_Heap); }

private:
    std::vector<uint8_t> m_Block;
    TKivMemoryManager m_Heap;
};

}  // namespace

namespace {

enum class TTail { Payload, Property, Types };

// The tail's start and length as the accessor of its kind answers them.
std::pair<const void*, size_t> Tail(TKivIpcRecords& records, TTail kind, uint32_t offset) {
    switch (kind) {
        case TTail::Payload: {
            auto s = records.Payload(offset);
            return {s.data(), s.size()};
        }
        case TTail::Property: {
            auto s = records.PropertyData(offset);
            return {s.data(), s.size()};
        }
        case TTail::Types: {
            auto s = records.TypeIds(offset);
            return {s.data(), s.size()};
        }
    }
    return {};
}

}  // namespace

TEST(KivIpcLayoutTest, TailsCoverWhatTheirRecordAnnouncesWithinTheBlock) {
    constexpr size_t Damage = SIZE_MAX;
    struct Case {
        const char* name;
        TTail kind;
        uint32_t block;        // bytes allocated for the record
        uint32_t countOffset;  // where the record keeps its tail's length
        uint32_t count;
        uint32_t tailOffset;
        size_t expected;
    } cases[] = {
        {"message that fits", TTail::Payload, 36 + 20, 28, 20, MessagePayloadOffset, 20},
        {"message one byte too long", TTail::Payload, 36 + 20, 28, 21, MessagePayloadOffset, Damage},
        {"property that fits", TTail::Property, 16 + 7, 8, 7, PropertyDataOffset, 7},
        {"property past its block", TTail::Property, 16 + 7, 8, 0x7FFFFFFF, PropertyDataOffset, Damage},
        {"type array that fits", TTail::Types, TypeArraySize(3), 0, 3, TypeIdsOffset, 3},
        {"type array past its block", TTail::Types, TypeArraySize(3), 0, 4, TypeIdsOffset, Damage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBody body;
        uint32_t offset = body.Alloc(c.block);
        body.SetWord(offset + c.countOffset, c.count);
        TKivIpcRecords records = body.Records();
        if (c.expected == Damage) {
            EXPECT_THROW(Tail(records, c.kind, offset), EKivDamaged);
            continue;
        }
        auto [data, size] = Tail(records, c.kind, offset);
        EXPECT_EQ(data, static_cast<uint8_t*>(records.Heap().OffsetToPointer(offset)) + c.tailOffset);
        EXPECT_EQ(size, c.expected);
    }
}

TEST(KivIpcLayoutTest, ANameEndsAtItsZeroInsideTheBlock) {
    TBody body;
    uint32_t offset = body.Alloc(static_cast<uint32_t>(NameRecordSize(5)));
    auto* text = static_cast<char*>(body.Records().Heap().OffsetToPointer(offset + NameTextOffset));
    std::memcpy(text, "Alpha", 6);
    TKivIpcRecords records = body.Records();
    EXPECT_EQ(records.NameText(offset), "Alpha");
    // No zero up to the end of the block (18 bytes, padded to 28): damage.
    std::memset(text, 'x', 28 - NameTextOffset);
    EXPECT_THROW(records.NameText(offset), EKivDamaged);
}

TEST(KivIpcLayoutTest, APrivateCopyHoldsItsPayloadWholeOrHandsOutNone) {
    std::vector<uint8_t> copy(MessageRecordSize(5), 0);
    TMessageRecord head{};
    head.Size = 5;
    std::memcpy(copy.data(), &head, sizeof head);
    std::memcpy(copy.data() + MessagePayloadOffset, "hello", 5);
    auto* message = reinterpret_cast<TMessageRecord*>(copy.data());
    EXPECT_EQ(std::string(MessagePayload(message).begin(), MessagePayload(message).end()), "hello");
    EXPECT_EQ(MessagePayload(copy.data(), copy.size()).size(), 5u);
    EXPECT_TRUE(MessagePayload(copy.data(), copy.size() - 1).empty());
    EXPECT_TRUE(MessagePayload(copy.data(), 20).empty());
}
