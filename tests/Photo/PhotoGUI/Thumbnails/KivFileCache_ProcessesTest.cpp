// The cache held by a real second process: killed with SIGKILL in the middle
// of a write batch or after its flush, and competing for the file.

#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "FileCacheFixture.h"

using KivTestSupport::FileExists;
using KivTestSupport::TChildProcess;

namespace {

constexpr int ItemSize = 64;
constexpr int Slots = 16;

std::unique_ptr<TChildProcess> StartPeer(const std::string& file, int itemSize = ItemSize,
                                         int slots = Slots) {
    return std::make_unique<TChildProcess>(
        std::vector<std::string>{KIV_FILECACHE_PEER, file, std::to_string(itemSize), std::to_string(slots)});
}

}  // namespace

// A fresh file has no index until its first Flush: killed before it, the
// holder leaves a clean header over no index, and the next Open discards it.
TEST_F(FileCacheTest, FreshFileReopenedBeforeAnyFlushIsDiscarded) {
    auto peer = StartPeer(CachePath, 10232, 5000);
    ASSERT_EQ(peer->ReadLine(), "open 5000");
    ASSERT_EQ(peer->Ask("write early 3"), "ok");
    peer->Kill();
    EXPECT_EQ(StateText(), "KivFileCache 0.92");
    EXPECT_EQ(FileSize(), 72u + 5000u * 10232u);

    auto cache = MakeCache(10232, 5000, "Peer");
    cache->Open();
    ASSERT_TRUE(cache->IsOpen());
    std::vector<uint8_t> item(10232);
    EXPECT_FALSE(cache->Read("early", item.data()));
    EXPECT_EQ(cache->SortedItemList(), std::vector<std::string>(5000));
}

// Killed between MarkOpen and Flush: the file says dirty, so the next Open
// throws it away and starts with every slot empty and a clean header.
TEST_F(FileCacheTest, KilledMidBatchLeavesACacheThatRestartsEmpty) {
    auto peer = StartPeer(CachePath);
    ASSERT_EQ(peer->ReadLine(), "open 16");
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(peer->Ask("write before" + std::to_string(i) + " " + std::to_string(i)), "ok");
    ASSERT_EQ(peer->Ask("flush"), "ok");
    ASSERT_EQ(peer->Ask("markopen"), "ok");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(peer->Ask("write batch" + std::to_string(i) + " " + std::to_string(40 + i)), "ok");
    peer->Kill();
    EXPECT_EQ(StateText(), "KivFileCache 0.92 Open");

    auto cache = MakeCache(ItemSize, Slots, "Peer");
    cache->Open();
    ASSERT_TRUE(cache->IsOpen());
    EXPECT_EQ(cache->SortedItemList(), std::vector<std::string>(Slots));
    EXPECT_EQ(StateText(), "KivFileCache 0.92");
    EXPECT_EQ(Bytes().size(), 72u + Slots * ItemSize);  // fresh: no index yet
}

// Killed after its Flush: every key written reads back byte-identical.
TEST_F(FileCacheTest, KilledAfterFlushKeepsEveryItem) {
    auto peer = StartPeer(CachePath);
    ASSERT_EQ(peer->ReadLine(), "open 16");
    ASSERT_EQ(peer->Ask("markopen"), "ok");
    for (int i = 0; i < 20; ++i)  // more keys than slots: 4 are replaced
        ASSERT_EQ(peer->Ask("write key" + std::to_string(i) + " " + std::to_string(i * 7)), "ok");
    ASSERT_EQ(peer->Ask("flush"), "ok");
    peer->Kill();

    auto cache = MakeCache(ItemSize, Slots, "Peer");
    cache->Open();
    ASSERT_TRUE(cache->IsOpen());
    std::vector<uint8_t> item(ItemSize);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(cache->Read("key" + std::to_string(i), item.data()), i >= 4);
        if (i >= 4) {
            EXPECT_EQ(item, Pattern(ItemSize, i * 7));
        }
    }
}

// A second opener, in either direction, stays closed and never takes the
// holder's file away; the holder goes on using it.
TEST_F(FileCacheTest, SecondProcessNeverMakesTheHolderLoseItsFile) {
    {
        auto peer = StartPeer(CachePath);
        ASSERT_EQ(peer->ReadLine(), "open 16");
        ASSERT_EQ(peer->Ask("write held 5"), "ok");
        // A cache of another shape would delete and recreate the file if it
        // could: it must not while the peer holds it.
        auto cache = MakeCache(ItemSize * 2, Slots, "Other");
        cache->Open();
        EXPECT_FALSE(cache->IsOpen());
        cache->Clear();
        EXPECT_TRUE(FileExists(NativePath()));
        EXPECT_EQ(peer->Ask("read held 5"), "same");
        ASSERT_EQ(peer->Ask("write more 6"), "ok");
        ASSERT_EQ(peer->Ask("flush"), "ok");
        peer->Kill();
    }
    auto cache = MakeCache(ItemSize, Slots, "Peer");
    cache->Open();
    ASSERT_TRUE(cache->IsOpen());
    std::vector<uint8_t> item(ItemSize);
    ASSERT_TRUE(cache->Read("held", item.data()));
    EXPECT_EQ(item, Pattern(ItemSize, 5));
    ASSERT_TRUE(cache->Write("mine", Pattern(ItemSize, 9).data()));

    auto peer = StartPeer(CachePath);
    EXPECT_EQ(peer->ReadLine(), "closed");
    EXPECT_EQ(peer->Ask("write theirs 1"), "fail");
    peer->CloseInput();
    EXPECT_TRUE(peer->Wait());
    ASSERT_TRUE(cache->IsOpen());
    ASSERT_TRUE(cache->Read("mine", item.data()));
    EXPECT_EQ(item, Pattern(ItemSize, 9));
    EXPECT_TRUE(cache->Read("more", item.data()));
}
