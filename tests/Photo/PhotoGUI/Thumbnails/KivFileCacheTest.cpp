#include <gtest/gtest.h>

#include <algorithm>

#include "FileCacheFixture.h"
#include "Platform/System/SlotFile.h"

using KivTestSupport::FileExists;

// A new cache is the header and its zero slots, marked clean, without an
// index: it is fit for writing but not yet for reopening.
TEST_F(FileCacheTest, FreshFileIsHeaderAndSlotsMarkedCleanWithoutIndex) {
    auto cache = MakeCache(10232, 5000, "Thumbs");
    cache->Open();
    ASSERT_TRUE(cache->IsOpen());
    EXPECT_EQ(cache->ItemCount(), 5000u);
    const std::string bytes = Head(72);
    EXPECT_EQ(FileSize(), 72u + 5000u * 10232u);
    EXPECT_EQ(StateText(), "KivFileCache 0.92");
    EXPECT_EQ(std::string(bytes.c_str() + 32), "Thumbs");
    EXPECT_EQ(Le32(bytes, 64), 5000u);
    EXPECT_EQ(Le32(bytes, 68), 10232u);
    const auto keys = cache->SortedItemList();
    EXPECT_EQ(keys.size(), 5000u);
    EXPECT_TRUE(std::all_of(keys.begin(), keys.end(), [](const std::string& k) { return k.empty(); }));
}

// New keys fill slots 0, 1, ...; once full, the least recently read or
// written key gives up its slot. Keys match without regard to case.
TEST_F(FileCacheTest, NewKeysTakeFreeSlotsThenTheLeastRecentlyUsed) {
    struct TStep {
        const char* Op;  // "w" write, "r" read
        const char* Key;
        int64_t Slot;  // slot written (w), or -1: read must miss, else must hit
    };
    const TStep steps[] = {
        {"w", "a.jpg", 0},  {"w", "b.jpg", 1}, {"w", "c.jpg", 2},
        {"w", "d.jpg", 3},  {"r", "A.JPG", 0},  // read in the other case: a becomes the most recent
        {"w", "e.jpg", 1},                      // b was least recent
        {"r", "b.jpg", -1}, {"w", "C.JPG", 2},  // an existing key keeps its slot
        {"w", "f.jpg", 3},                      // d now least recent
        {"r", "d.jpg", -1}, {"w", "g.jpg", 0},  // a next
    };
    auto cache = MakeCache(16, 4);
    cache->Open();
    ASSERT_TRUE(cache->IsOpen());
    int seed = 0;
    for (const TStep& step : steps) {
        SCOPED_TRACE(std::string(step.Op) + " " + step.Key);
        if (std::string(step.Op) == "w") {
            const auto item = Pattern(16, ++seed);
            ASSERT_TRUE(cache->Write(step.Key, item.data()));
            EXPECT_EQ(Bytes().substr(72 + step.Slot * 16, 16), std::string(item.begin(), item.end()));
        } else {
            std::vector<uint8_t> item(16);
            EXPECT_EQ(cache->Read(step.Key, item.data()), step.Slot >= 0);
        }
    }
    std::vector<uint8_t> item(16);
    ASSERT_TRUE(cache->Read("c.jpg", item.data()));
    EXPECT_EQ(item, Pattern(16, 6));
    EXPECT_FALSE(cache->Write("", item.data()));
}

TEST_F(FileCacheTest, KeysMatchWithoutRegardToCaseBeyondAscii) {
    auto cache = MakeCache(8, 2);
    cache->Open();
    const auto item = Pattern(8, 3);
    ASSERT_TRUE(cache->Write("ÄRGER.JPG", item.data()));
    std::vector<uint8_t> read(8);
    ASSERT_TRUE(cache->Read("ärger.jpg", read.data()));
    EXPECT_EQ(read, item);
}

// The index after a flush, byte for byte: entries of 14 and 16 bytes for keys
// of 5 and 6 characters, in recency order, and the clean mark that leaves
// the tail of the dirty state behind its NUL.
TEST_F(FileCacheTest, FlushWritesIndexEntriesInRecencyOrder) {
    auto cache = MakeCache(8, 2);
    cache->Open();
    ASSERT_TRUE(cache->MarkOpen());
    EXPECT_EQ(StateText(), "KivFileCache 0.92 Open");
    ASSERT_TRUE(cache->Write("abcde", Pattern(8, 1).data()));
    ASSERT_TRUE(cache->Write("abcdef", Pattern(8, 2).data()));
    ASSERT_TRUE(cache->Flush());
    const std::string bytes = Bytes();
    const std::string index = bytes.substr(72 + 2 * 8);
    const std::string golden(
        "\x48\0\0\0\x0e\0abcde\0\0\0"
        "\x50\0\0\0\x10\0abcdef\0\0\0\0",
        30);
    EXPECT_EQ(index, golden);
    EXPECT_EQ(bytes.substr(0, 23), std::string("KivFileCache 0.92\0Open\0", 23));
    EXPECT_EQ(cache->SortedItemList(), (std::vector<std::string>{"abcde", "abcdef"}));
}

// A flushed cache comes back with its keys and its recency order.
TEST_F(FileCacheTest, ReopenRestoresKeysAndRecency) {
    {
        auto cache = MakeCache(16, 3);
        cache->Open();
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(cache->Write("k" + std::to_string(i), Pattern(16, i).data()));
        std::vector<uint8_t> item(16);
        ASSERT_TRUE(cache->Read("k0", item.data()));
    }  // closed (and flushed) by its destructor
    auto cache = MakeCache(16, 3);
    cache->Open();
    ASSERT_TRUE(cache->IsOpen());
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> item(16);
        ASSERT_TRUE(cache->Read("k" + std::to_string(i), item.data()));
        EXPECT_EQ(item, Pattern(16, i));
    }
    // k0 was the most recent before the restart, then k0, k1, k2 were read:
    // k0 is least recent again and gives up its slot.
    ASSERT_TRUE(cache->Write("new", Pattern(16, 9).data()));
    std::vector<uint8_t> item(16);
    EXPECT_FALSE(cache->Read("k0", item.data()));
    EXPECT_TRUE(cache->Read("k1", item.data()));
}

TEST_F(FileCacheTest, CapacityForSpaceRoundsToFiftiesUpToTenThousand) {
    struct TCase {
        uint64_t Bytes;
        uint32_t Count;
    } cases[] = {
        {72 + 1000ull * 11132, 1000}, {72 + 149ull * 11132, 100},
        {72 + 49ull * 11132, 49},     {1000000000000ull, 10000},
        {72 + 151ull * 11132, 150},   {72 + 150ull * 11132, 100},  // a remainder of exactly 50 is dropped
        {72 + 99ull * 11132, 50},     {71, 0},
    };
    auto cache = MakeCache(10232, 10);
    for (const TCase& c : cases) EXPECT_EQ(cache->CapacityForSpace(c.Bytes), c.Count) << c.Bytes;
    EXPECT_EQ(cache->RequiredFileSize(1000), 72 + 1000ull * 11132);
    EXPECT_EQ(cache->DefaultCapacity(), 5000u);
}

TEST_F(FileCacheTest, SettersRefuseWhileOpenAndMagicOver31Characters) {
    auto cache = MakeCache(8, 2);
    const std::string magic31(31, 'm');
    EXPECT_NO_THROW(cache->SetFileMagic(magic31));
    try {
        cache->SetFileMagic(magic31 + "m");
        ADD_FAILURE() << "32 characters accepted";
    } catch (const EKivFileCache& e) {
        EXPECT_STREQ(e.what(), "TKivFileCache.SetFileMagic: Magic contains more than 31 charactres");
    }
    EXPECT_EQ(cache->FileMagic(), magic31);
    cache->Open();
    ASSERT_TRUE(cache->IsOpen());
    EXPECT_EQ(std::string(Bytes().c_str() + 32), magic31);
    struct TCase {
        std::function<void()> Call;
        const char* Text;
    } cases[] = {
        {[&] { cache->SetFileName("C:\\other.kiv"); }, "TKivFileCache.SetFileName: Cache is open"},
        {[&] { cache->SetItemSize(9); }, "TKivFileCache.SetItemSize: Cache is open"},
        {[&] { cache->SetFileMagic("x"); }, "TKivFileCache.SetFileMagic: Cache is open"},
        {[&] { cache->Clear(); }, "TKivFileCache.Clear: Cache is open"},
    };
    for (const TCase& c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << c.Text << ": nothing raised";
        } catch (const EKivFileCache& e) {
            EXPECT_STREQ(e.what(), c.Text);
        }
    }
    // The same values are no change and raise nothing.
    EXPECT_NO_THROW(cache->SetFileName(CachePath));
    EXPECT_NO_THROW(cache->SetItemSize(8));
    cache->Close();
    cache->Clear();
    EXPECT_FALSE(FileExists(NativePath()));
}

// Shrinking keeps the most recently used slots, packed from offset 72 in
// recency order; the dropped keys are gone.
TEST_F(FileCacheTest, ShrinkKeepsMostRecentPackedInRecencyOrder) {
    auto cache = MakeCache(16, 8);
    cache->Open();
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(cache->Write("k" + std::to_string(i), Pattern(16, i * 10).data()));
    std::vector<uint8_t> item(16);
    ASSERT_TRUE(cache->Read("k2", item.data()));
    ASSERT_TRUE(cache->Read("k0", item.data()));
    // Recency now k1 k3 k4 k5 k6 k7 k2 k0.
    cache->ChangeCapacity(5);
    ASSERT_TRUE(cache->IsOpen());
    EXPECT_EQ(cache->ItemCount(), 5u);
    const int kept[] = {5, 6, 7, 2, 0};
    const std::string bytes = Bytes();
    for (int slot = 0; slot < 5; ++slot) {
        const auto expected = Pattern(16, kept[slot] * 10);
        EXPECT_EQ(bytes.substr(72 + slot * 16, 16), std::string(expected.begin(), expected.end())) << slot;
    }
    EXPECT_EQ(StateText(), "KivFileCache 0.92");
    for (int dropped : {1, 3, 4}) EXPECT_FALSE(cache->Read("k" + std::to_string(dropped), item.data()));
    cache->Close();
    cache->Open();
    for (int k : kept) {
        ASSERT_TRUE(cache->Read("k" + std::to_string(k), item.data())) << k;
        EXPECT_EQ(item, Pattern(16, k * 10));
    }
}

// Blank slots among the kept ones get slots of their own, zero-filled, and
// are the first to be used afterwards.
TEST_F(FileCacheTest, ShrinkGivesKeptBlankSlotsZeroedSlotsOfTheirOwn) {
    auto cache = MakeCache(16, 8);
    cache->Open();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(cache->Write("k" + std::to_string(i), Pattern(16, i + 1).data()));
    // Recency: blank cells 3..7, then k0 k1 k2; the last five are kept.
    cache->ChangeCapacity(5);
    ASSERT_TRUE(cache->IsOpen());
    cache->Close();
    cache->Open();
    ASSERT_TRUE(cache->IsOpen());
    const auto keys = cache->SortedItemList();
    EXPECT_EQ(keys, (std::vector<std::string>{"", "", "k0", "k1", "k2"}));
    const std::string bytes = Bytes();
    EXPECT_EQ(bytes.substr(72, 32), std::string(32, '\0'));
    std::vector<uint8_t> item(16);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cache->Read("k" + std::to_string(i), item.data()));
        EXPECT_EQ(item, Pattern(16, i + 1));
    }
    const auto fresh = Pattern(16, 77);
    ASSERT_TRUE(cache->Write("new", fresh.data()));
    const std::string after = Bytes();
    EXPECT_TRUE(after.substr(72, 16) == std::string(fresh.begin(), fresh.end()) ||
                after.substr(88, 16) == std::string(fresh.begin(), fresh.end()));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(cache->Read("k" + std::to_string(i), item.data()));
}

// Growing keeps every key and uses the new slots before any older one.
TEST_F(FileCacheTest, GrowKeepsKeysAndUsesNewSlotsFirst) {
    auto cache = MakeCache(16, 3);
    cache->Open();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(cache->Write("k" + std::to_string(i), Pattern(16, i).data()));
    cache->ChangeCapacity(6);
    ASSERT_TRUE(cache->IsOpen());
    EXPECT_EQ(cache->ItemCount(), 6u);
    EXPECT_EQ(Le32(Bytes(), 64), 6u);
    EXPECT_EQ(StateText(), "KivFileCache 0.92");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(cache->Write("n" + std::to_string(i), Pattern(16, 50 + i).data()));
    std::vector<uint8_t> item(16);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cache->Read("k" + std::to_string(i), item.data()));
        EXPECT_EQ(item, Pattern(16, i));
    }
    cache->Close();
    // The grown size survives a restart.
    cache->Open();
    EXPECT_EQ(cache->ItemCount(), 6u);
    EXPECT_TRUE(cache->Read("n2", item.data()));
}

// Too little free space for the copy: the cache starts again, empty, at the
// smaller size.
TEST_F(FileCacheTest, ShrinkWithoutFreeSpaceRecreatesSmaller) {
    auto cache = MakeCache(16, 8);
    cache->Open();
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(cache->Write("k" + std::to_string(i), Pattern(16, i).data()));
    ASSERT_TRUE(cache->Flush());
    Platform::SetFreeSpaceOverride('C', static_cast<int64_t>(cache->RequiredFileSize(5)) - 1);
    EXPECT_EQ(cache->FreeDiskSpace(), cache->RequiredFileSize(5) - 1);
    cache->ChangeCapacity(5);
    Platform::SetFreeSpaceOverride('C', -1);
    ASSERT_TRUE(cache->IsOpen());
    EXPECT_EQ(cache->ItemCount(), 5u);
    EXPECT_EQ(Bytes().size(), 72u + 5 * 16);
    std::vector<uint8_t> item(16);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(cache->Read("k" + std::to_string(i), item.data()));
}

// A failing or short transfer discards the cache: closed, file deleted; the
// next Open starts afresh.
TEST_F(FileCacheTest, FailingOrShortTransferDiscardsTheCache) {
    struct TCase {
        const char* Name;
        bool Write;
        Platform::TSlotFileFault Fault;
    } cases[] = {
        {"failing write", true, Platform::TSlotFileFault::Fail},
        {"short write", true, Platform::TSlotFileFault::Short},
        {"failing read", false, Platform::TSlotFileFault::Fail},
        {"short read", false, Platform::TSlotFileFault::Short},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto cache = MakeCache(16, 4);
        cache->Open();
        ASSERT_TRUE(cache->Write("kept", Pattern(16, 1).data()));
        ASSERT_TRUE(cache->Flush());
        std::vector<uint8_t> item(16);
        if (c.Write) {
            Platform::InjectSlotFileWriteFaults(1, c.Fault);
            EXPECT_FALSE(cache->Write("next", Pattern(16, 2).data()));
        } else {
            Platform::InjectSlotFileReadFaults(1, c.Fault);
            EXPECT_FALSE(cache->Read("kept", item.data()));
        }
        EXPECT_FALSE(cache->IsOpen());
        EXPECT_FALSE(FileExists(NativePath()));
        cache->Open();
        ASSERT_TRUE(cache->IsOpen());
        EXPECT_FALSE(cache->Read("kept", item.data()));
        EXPECT_EQ(Bytes().size(), 72u + 4 * 16);
        cache->Close();
        cache->Clear();
    }
}

// Whatever fails validation is deleted and created anew in the same Open.
TEST_F(FileCacheTest, FileFailingValidationIsRecreatedEmpty) {
    struct TCase {
        const char* Name;
        std::function<void(std::string&)> Damage;
    } cases[] = {
        {"dirty state",
         [](std::string& b) { b.replace(0, 23, std::string("KivFileCache 0.92 Open\0", 23)); }},
        {"other magic", [](std::string& b) { b[32] = 'X'; }},
        {"other item size", [](std::string& b) { b[68] = 9; }},
        {"no slots", [](std::string& b) { b.replace(64, 4, std::string(4, '\0')); }},
        {"no index", [](std::string& b) { b.resize(72 + 2 * 8); }},
        {"offset inside a slot", [](std::string& b) { b[72 + 16] = 0x49; }},
        {"offset past the slots", [](std::string& b) { b[72 + 16] = 0x58; }},
        {"wrong entry length", [](std::string& b) { b[72 + 16 + 4] = 0x10; }},
        {"two entries for one slot", [](std::string& b) { b[72 + 16 + 14] = 0x48; }},
        {"index cut short", [](std::string& b) { b.resize(b.size() - 5); }},
        {"header cut short", [](std::string& b) { b.resize(40); }},
    };
    std::string good;
    {
        auto cache = MakeCache(8, 2);
        cache->Open();
        ASSERT_TRUE(cache->Write("abcde", Pattern(8, 1).data()));
        ASSERT_TRUE(cache->Write("abcdef", Pattern(8, 2).data()));
    }
    good = Bytes();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string damaged = good;
        c.Damage(damaged);
        KivTestSupport::WriteFile(NativePath(), damaged);
        auto cache = MakeCache(8, 2);
        cache->Open();
        ASSERT_TRUE(cache->IsOpen());
        std::vector<uint8_t> item(8);
        EXPECT_FALSE(cache->Read("abcde", item.data()));
        EXPECT_EQ(cache->SortedItemList(), (std::vector<std::string>{"", ""}));
        EXPECT_EQ(Bytes().size(), 72u + 2 * 8);
    }
    // The undamaged file still loads.
    KivTestSupport::WriteFile(NativePath(), good);
    auto cache = MakeCache(8, 2);
    cache->Open();
    std::vector<uint8_t> item(8);
    EXPECT_TRUE(cache->Read("abcde", item.data()));
}

// A cache whose slots would lie beyond what a 32-bit offset reaches is held
// to the slots it can address.
TEST_F(FileCacheTest, CapacityIsHeldToAddressableSlots) {
    auto cache = MakeCache(1 << 20, 10000);
    cache->Open();
    ASSERT_TRUE(cache->IsOpen());
    EXPECT_EQ(cache->ItemCount(), 4096u);
}
