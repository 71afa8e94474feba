// The first-fit heap on a plain memory block: format, numbers, invariants under
// random use, merging, relocation, refusal of bad requests and damage.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "SharedIpc/KivMemory.h"

namespace {

uint32_t WordAt(const std::vector<uint8_t>& block, uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, block.data() + offset, 4);
    return v;
}

void SetWordAt(std::vector<uint8_t>& block, uint32_t offset, uint32_t v) {
    std::memcpy(block.data() + offset, &v, 4);
}

// Walks the free list on its own and checks every invariant of the format.
// Answers the sum of the free node sizes.
::testing::AssertionResult HeapIsSound(const std::vector<uint8_t>& block, TKivMemoryManager& heap) {
    uint32_t size = WordAt(block, 0);
    uint32_t used = WordAt(block, 8);
    uint64_t freeSum = 0;
    uint32_t prevEnd = 0;
    int guard = 0;
    for (uint32_t node = WordAt(block, 4); node != 0; node = WordAt(block, node + 4)) {
        if (++guard > 100000)
            return ::testing::AssertionFailure() << "free list does not end";
        uint32_t nodeSize = WordAt(block, node);
        if (node <= prevEnd && prevEnd != 0)
            return ::testing::AssertionFailure() << "nodes touch or unordered at " << node;
        if (node + nodeSize > size - 8)
            return ::testing::AssertionFailure() << "node past the tail at " << node;
        for (uint32_t i = node + 8; i < node + nodeSize; ++i)
            if (block[i] != 0)
                return ::testing::AssertionFailure() << "non-zero byte in free node at " << i;
        freeSum += nodeSize;
        prevEnd = node + nodeSize;
    }
    if (used + freeSum != size)
        return ::testing::AssertionFailure()
               << "Used " << used << " + free " << freeSum << " != Size " << size;
    std::string report;
    heap.Check(report);
    if (!report.empty())
        return ::testing::AssertionFailure() << "Check: " << report;
    return ::testing::AssertionSuccess();
}

struct Heap {
    explicit Heap(uint32_t size, uint32_t rootSize = 28) : Block(size, 0xAB) {
        Manager.Open(Block.data(), size, true, rootSize);
    }
    uint32_t Offset(void* p) { return Manager.PointerToOffset(p); }
    std::vector<uint8_t> Block;
    TKivMemoryManager Manager;
};

}  // namespace

TEST(KivMemoryManager, FormatsTheBusSizedHeap) {
    // The body of a new group: heap size 0x4000, root size 28.
    uint32_t sectionSize =
        static_cast<uint32_t>(TKivMemoryManager::BlockSize(0x4000) + TKivMemoryManager::HeaderSize() +
                              TKivMemoryManager::BlockSize(28));
    EXPECT_EQ(sectionSize, 0x4048u);
    Heap heap(sectionSize);
    EXPECT_EQ(WordAt(heap.Block, 0), 0x4048u);
    EXPECT_EQ(WordAt(heap.Block, 4), 48u);
    EXPECT_EQ(WordAt(heap.Block, 8), 24u + 32u);
    EXPECT_EQ(WordAt(heap.Block, 12), 28u);
    EXPECT_EQ(WordAt(heap.Block, 48), 0x4010u);
    EXPECT_EQ(WordAt(heap.Block, 52), 0u);
    EXPECT_EQ(heap.Manager.SizeOf(heap.Manager.GetRoot()), 28u);
    EXPECT_EQ(heap.Offset(heap.Manager.GetRoot()), 16u);
    for (int i = 16; i < 48; ++i) ASSERT_EQ(heap.Block[i], 0) << i;
    EXPECT_TRUE(HeapIsSound(heap.Block, heap.Manager));
}

TEST(KivMemoryManager, AllocTakesBlockSizeBytes) {
    struct Case {
        uint32_t n;
        uint32_t taken;
    } cases[] = {{0, 16}, {12, 16}, {13, 32}, {28, 32}, {29, 48}, {1000, 1008}};
    for (const Case& c : cases) {
        Heap heap(0x4048);
        uint32_t before = heap.Manager.GetUsed();
        uint8_t* p = static_cast<uint8_t*>(heap.Manager.Alloc(c.n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.Manager.GetUsed() - before, c.taken) << c.n;
        EXPECT_EQ(heap.Manager.SizeOf(p), c.n);
        EXPECT_EQ(heap.Offset(p), 52u);  // first fit: the first node, after its size word
        for (uint32_t i = 0; i < c.n; ++i) ASSERT_EQ(p[i], 0);
        EXPECT_TRUE(HeapIsSound(heap.Block, heap.Manager));
    }
}

TEST(KivMemoryManager, KeepsInvariantsThroughRandomUse) {
    Heap heap(0x10048);
    std::mt19937 random(12345);
    std::map<uint8_t*, std::pair<uint32_t, uint8_t>> live;  // address -> size, fill byte
    int refused = 0;
    for (int op = 0; op < 100000; ++op) {
        bool alloc = live.empty() || random() % 100 < 55;
        if (alloc) {
            uint32_t n = random() % 4 == 0 ? random() % 2000 : random() % 64;
            uint8_t* p = static_cast<uint8_t*>(heap.Manager.Alloc(n));
            if (!p) {
                ++refused;
                continue;
            }
            for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(p[i], 0) << "op " << op;
            uint8_t fill = static_cast<uint8_t>(random());
            std::memset(p, fill, n);
            live[p] = {n, fill};
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            auto [n, fill] = it->second;
            for (uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(it->first[i], fill) << "a neighbour wrote into a block";
            heap.Manager.Free(it->first);
            live.erase(it);
        }
        if (op % 97 == 0) {
            ASSERT_TRUE(HeapIsSound(heap.Block, heap.Manager)) << "op " << op;
        }
    }
    EXPECT_GT(refused, 0);  // the heap did run full along the way
    for (auto& [p, info] : live) heap.Manager.Free(p);
    EXPECT_TRUE(HeapIsSound(heap.Block, heap.Manager));
    // Everything returned: one node spans the whole free space again.
    EXPECT_EQ(heap.Manager.GetUsed(), 24u + 32u);
    EXPECT_EQ(WordAt(heap.Block, 4), 48u);
}

TEST(KivMemoryManager, FreeMergesAndAllocSplitsInPlace) {
    Heap heap(0x4048);
    void* a = heap.Manager.Alloc(12);  // 48..64
    void* b = heap.Manager.Alloc(12);  // 64..80
    void* c = heap.Manager.Alloc(12);  // 80..96
    void* d = heap.Manager.Alloc(12);  // 96..112, keeps c's neighbour allocated
    ASSERT_TRUE(a && b && c && d);
    heap.Manager.Free(a);
    heap.Manager.Free(c);
    EXPECT_EQ(WordAt(heap.Block, 4), 48u);
    EXPECT_EQ(WordAt(heap.Block, 52), 80u);
    // b lies between two free nodes: all three become one.
    heap.Manager.Free(b);
    EXPECT_EQ(WordAt(heap.Block, 4), 48u);
    EXPECT_EQ(WordAt(heap.Block, 48), 48u);
    EXPECT_EQ(WordAt(heap.Block, 52), 112u);
    EXPECT_TRUE(HeapIsSound(heap.Block, heap.Manager));
    // An exact fit unlinks the node; a larger one is split and its rest keeps the place.
    void* exact = heap.Manager.Alloc(44);
    EXPECT_EQ(heap.Offset(exact), 52u);
    EXPECT_EQ(WordAt(heap.Block, 4), 112u);
    heap.Manager.Free(exact);
    void* split = heap.Manager.Alloc(0);
    EXPECT_EQ(heap.Offset(split), 52u);
    EXPECT_EQ(WordAt(heap.Block, 4), 64u);
    EXPECT_EQ(WordAt(heap.Block, 64), 32u);
    EXPECT_EQ(WordAt(heap.Block, 68), 112u);
    EXPECT_TRUE(HeapIsSound(heap.Block, heap.Manager));
}

TEST(KivMemoryManager, RelocateCopiesAndGrows) {
    Heap heap(0x4048);
    void* a = heap.Manager.Alloc(100);
    std::memset(a, 7, 100);
    uint32_t offset = heap.Offset(a);

    // Same size: a plain copy.
    std::vector<uint8_t> same(0x4048, 0xCD);
    heap.Manager.Relocate(same.data(), 0x4048);
    EXPECT_EQ(std::memcmp(same.data(), heap.Block.data(), 0x4048), 0);
    EXPECT_TRUE(HeapIsSound(same, heap.Manager));

    // Larger: the new space merges with the free node that ends at the old tail.
    std::vector<uint8_t> larger(0x8048, 0xCD);
    heap.Manager.Relocate(larger.data(), 0x8048);
    EXPECT_EQ(WordAt(larger, 0), 0x8048u);
    EXPECT_EQ(static_cast<uint8_t*>(heap.Manager.OffsetToPointer(offset))[99], 7);
    uint32_t node = WordAt(larger, 4);
    EXPECT_EQ(node + WordAt(larger, node), 0x8040u);
    EXPECT_EQ(WordAt(larger, node + 4), 0u);
    EXPECT_TRUE(HeapIsSound(larger, heap.Manager));

    // With the last node taken, the new space becomes a node of its own at the old tail.
    while (heap.Manager.Alloc(4000)) {
    }
    while (heap.Manager.Alloc(0)) {
    }
    std::vector<uint8_t> full(0xC048, 0xCD);
    heap.Manager.Relocate(full.data(), 0xC048);
    EXPECT_EQ(WordAt(full, 4), 0x8040u);
    EXPECT_EQ(WordAt(full, 0x8040), 0x4000u);
    EXPECT_TRUE(HeapIsSound(full, heap.Manager));

    std::vector<uint8_t> smaller(0x100);
    try {
        heap.Manager.Relocate(smaller.data(), 0x100);
        FAIL();
    } catch (const EKivOutOfMemory& e) {
        EXPECT_STREQ(e.what(), "Relocate can only grow the memory size");
    }
}

TEST(KivMemoryManager, RefusesHugeRequestsAndForeignPointers) {
    Heap heap(0x4048);
    std::vector<uint8_t> before = heap.Block;
    // Requests whose block size would wrap around 32 bits, or exceed the heap.
    for (uint64_t n : {uint64_t(0xFFFFFFFF), uint64_t(0xFFFFFFF0), uint64_t(0xFFFFFFED), uint64_t(0x400D),
                       uint64_t(1) << 40}) {
        EXPECT_EQ(heap.Manager.Alloc(n), nullptr) << n;
    }
    EXPECT_EQ(heap.Block, before);

    uint8_t outside[32] = {};
    uint8_t* p = static_cast<uint8_t*>(heap.Manager.Alloc(20));
    ASSERT_NE(p, nullptr);
    EXPECT_THROW(heap.Manager.Free(outside + 4), EKivFailed);
    EXPECT_THROW(heap.Manager.Free(heap.Manager.GetRoot()), EKivFailed);  // inside, but the root
    EXPECT_THROW(heap.Manager.Free(p + 2), EKivFailed);                   // not a block start
    heap.Manager.Free(nullptr);
    heap.Manager.Free(p);
    EXPECT_THROW(heap.Manager.Free(p), EKivDamaged);  // the second free finds a free node there
    EXPECT_TRUE(HeapIsSound(heap.Block, heap.Manager));
}

TEST(KivMemoryManager, ReportsDamageAndNeverWalksOutOfTheBlock) {
    struct Case {
        const char* name;
        void (*spoil)(std::vector<uint8_t>&);
        const char* reportHas;
    } cases[] = {
        {"word in a free node", [](std::vector<uint8_t>& b) { SetWordAt(b, 48 + 100, 0x55); },
         "value:$55\r\n"},
        {"node past the end", [](std::vector<uint8_t>& b) { SetWordAt(b, 48, 0x9000); },
         "larger than memory!"},
        {"first free past the end", [](std::vector<uint8_t>& b) { SetWordAt(b, 4, 0xFFFFFFF0); },
         "larger than memory!"},
        {"used above size", [](std::vector<uint8_t>& b) { SetWordAt(b, 8, 0x5000); },
         "Damage: Used > Size\n\r"},
        {"backward link",
         [](std::vector<uint8_t>& b) {
             SetWordAt(b, 48, 16);
             SetWordAt(b, 52, 16);
         },
         "Damage: Next < Node\r\n"},
        {"self loop",
         [](std::vector<uint8_t>& b) {
             SetWordAt(b, 48, 16);
             SetWordAt(b, 52, 48);
         },
         "Damage: free list does not end\r\n"},
        {"cycle of two",
         [](std::vector<uint8_t>& b) {
             SetWordAt(b, 48, 16);
             SetWordAt(b, 52, 96);
             SetWordAt(b, 96, 16);
             SetWordAt(b, 100, 48);
         },
         "Damage: free list does not end\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Heap heap(0x4048);
        c.spoil(heap.Block);
        std::string report;
        heap.Manager.Check(report);
        EXPECT_NE(report.find(c.reportHas), std::string::npos) << report;
        // Alloc and Free refuse to follow what Check reports (or find a fit first).
        try {
            void* p = heap.Manager.Alloc(0x3000);
            if (p)
                heap.Manager.Free(p);
        } catch (const EKivDamaged&) {
        }
    }
}

TEST(KivMemoryManager, OpenAndStateErrors) {
    std::vector<uint8_t> block(0x108);
    TKivMemoryManager heap;
    try {
        heap.Open(block.data(), 40, true, 28);
        FAIL();
    } catch (const EKivOutOfMemory& e) {
        EXPECT_STREQ(e.what(), "Size is less than 56");
    }
    EXPECT_FALSE(heap.GetOpen());
    try {
        heap.Alloc(1);
        FAIL();
    } catch (const EKivNotOpen& e) {
        EXPECT_STREQ(e.what(), "Not Open");
    }
    try {
        heap.GetSize();
        FAIL();
    } catch (const EKivNotOpen& e) {
        EXPECT_STREQ(e.what(), "Not open");
    }
    EXPECT_THROW(heap.Free(block.data()), EKivNotOpen);
    EXPECT_THROW(heap.Relocate(block.data(), 0x108), EKivNotOpen);
    heap.Open(block.data(), 0x108, true, 0);
    try {
        heap.Open(block.data(), 0x108, false, 0);
        FAIL();
    } catch (const EKivAlreadyOpen& e) {
        EXPECT_STREQ(e.what(), "Already open");
    }
    // A second manager attaches to the formatted block and sees the same heap.
    TKivMemoryManager other;
    other.Open(block.data(), 0x108, false, 999);
    void* p = other.Alloc(8);
    EXPECT_EQ(heap.GetUsed(), other.GetUsed());
    heap.Free(p);
    EXPECT_EQ(other.GetUsed(), 24u);
}
