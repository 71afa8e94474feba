// Heaps in named sections: opening, sharing between two handles, sizes,
// relocation into a new section, and the bounded retry.

#include <gtest/gtest.h>

#include <cstring>

#include "KivMediaCommunication/KivSync.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/System/NamedObject.h"
#include "SharedIpc/KivMemory.h"

class KivProcessMemoryTest : public KivTest {};

TEST_F(KivProcessMemoryTest, MappedMemoryKeepsTheSizeWordAndRefusesAnotherSize) {
    TKivMappedMemory first;
    bool existed = true;
    first.Open("KivIpc.MM.Test", 0x100, existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(first.GetSize(), 0x100u);
    std::memset(first.GetView(), 0x5A, 0x100);
    try {
        first.Open("KivIpc.MM.Test", 0x100, existed);
        FAIL();
    } catch (const EKivAlreadyOpen& e) {
        EXPECT_STREQ(e.what(), "Already open");
    }

    TKivMappedMemory second;
    second.Open("KivIpc.MM.Test", 0x100, existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(static_cast<uint8_t*>(second.GetView())[0xFF], 0x5A);
    second.Close();

    try {
        second.Open("KivIpc.MM.Test", 0x200, existed);
        FAIL();
    } catch (const EKivFailed& e) {
        EXPECT_STREQ(e.what(), "Failed to map memory");
    }
    // A failed open leaves the object closed and reusable.
    EXPECT_FALSE(second.GetOpen());
    EXPECT_THROW(second.GetSize(), EKivNotOpen);
    second.Open("", 0x40, existed);  // anonymous
    EXPECT_FALSE(existed);
    EXPECT_EQ(second.GetSize(), 0x40u);
}

TEST_F(KivProcessMemoryTest, TwoHandlesShareOneHeapUnderTheMutex) {
    TKivMutex mutex;
    bool existed;
    mutex.Open("KivIpc.PM.Mutex", existed);
    TKivProcessMemory a, b;
    bool heapExisted = true;
    a.Open("KivIpc.PM.Heap", &mutex, 0x4000, 28, &heapExisted);
    EXPECT_FALSE(heapExisted);
    b.Open("KivIpc.PM.Heap", &mutex, 0x4000, 28, &heapExisted);
    EXPECT_TRUE(heapExisted);
    EXPECT_EQ(a.GetSize(), 0x4048u);
    EXPECT_EQ(a.GetRootSize(), 28u);

    auto* p = static_cast<char*>(a.Alloc(6));
    std::memcpy(p, "hello", 6);
    uint32_t offset = a.PointerToOffset(p);
    EXPECT_STREQ(static_cast<char*>(b.OffsetToPointer(offset)), "hello");
    EXPECT_FALSE(mutex.GetLocked());  // every operation gave the mutex back
    EXPECT_THROW(a.Open("KivIpc.PM.Heap", &mutex, 0x4000, 28), EKivAlreadyOpen);

    // a moves first into a larger section; b then joins the moved heap as it is.
    a.Relocate("KivIpc.PM.Heap.2", 0x8000);
    EXPECT_EQ(a.GetSize(), 0x8048u);
    EXPECT_STREQ(static_cast<char*>(a.OffsetToPointer(offset)), "hello");
    std::memcpy(a.Alloc(3), "ab", 3);
    b.Relocate("KivIpc.PM.Heap.2", 0x8000);
    EXPECT_STREQ(static_cast<char*>(b.OffsetToPointer(offset)), "hello");
    std::string report;
    b.Check(report);
    EXPECT_EQ(report, "");
    EXPECT_EQ(b.GetManager().GetUsed(), a.GetManager().GetUsed());
    a.Close();
    b.Close();
    EXPECT_THROW(a.Alloc(1), EKivNotOpen);
    EXPECT_FALSE(KivTestSupport::FileExists(
        Root() + "/run/" +
        Platform::NamedObjectFileName(Platform::TObjectKind::Section, "KivIpc.PM.Heap.2")));
}

TEST_F(KivProcessMemoryTest, ASectionOfAnotherSizeIsRetriedForABoundedTime) {
    TKivMappedMemory other;
    bool existed;
    other.Open("KivIpc.PM.Odd", 0x100, existed);
    Platform::TScopedFakeClock clock;
    uint64_t start = clock->Ticks();
    TKivProcessMemory heap;
    try {
        heap.Open("KivIpc.PM.Odd", nullptr, 0x4000, 28);
        FAIL();
    } catch (const EKivFailed& e) {
        EXPECT_STREQ(e.what(), "Failed to map memory");
    }
    uint64_t waited = clock->Ticks() - start;
    EXPECT_GE(waited, TKivProcessMemory::RetryLimitMs);
    EXPECT_LE(waited, TKivProcessMemory::RetryLimitMs + TKivProcessMemory::RetryPauseMs);
    EXPECT_FALSE(heap.GetOpen());
}
