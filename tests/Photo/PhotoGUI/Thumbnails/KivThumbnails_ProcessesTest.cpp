// A store in a second process, killed with SIGKILL between the cache's
// MarkOpen and its Flush: the next store starts with an empty, clean cache.

#include "ChildProcess.h"
#include "ImageFixtures.h"
#include "ThumbnailsFixture.h"

namespace {

// Counts the renderings of the real thumbnailer.
class TStartCounter {
public:
    TStartCounter() {
        Platform::Imaging::SetThumbnailerFactory([this] {
            ++m_Made;
            return Platform::Imaging::CreateRealKivThumbnailer();
        });
    }
    ~TStartCounter() { Platform::Imaging::SetThumbnailerFactory({}); }
    // Helpers made: one per burst of renderings.
    int Made() const { return m_Made.load(); }

private:
    std::atomic<int> m_Made{0};
};

std::string State(const std::string& path) {
    return KivTestSupport::ReadFile(path).substr(0, 32).c_str();
}

}  // namespace

TEST_F(ThumbnailsTest, KilledMidReleasePassTheNextStoreStartsWithAnEmptyCleanCache) {
    const std::string kept = Put("kept.jpg", KivImageFixtures::MakeJpeg(200, 150, 3, 5));
    const std::string other = Put("other.jpg", KivImageFixtures::MakeJpeg(150, 200, 3, 6));
    TStartCounter counter;
    auto thumbnailOf = [&](TRecordingContainer& store, const std::string& key) {
        const size_t before = store.Accepted();
        store.GetThumbnail(key);
        return PumpUntil([&] { return store.Accepted() == before + 1; }) && store.Log->back().LParam == 0;
    };
    {
        auto store = MakeStore();
        ASSERT_TRUE(thumbnailOf(*store, kept));
    }
    ASSERT_EQ(counter.Made(), 1);
    ASSERT_EQ(State(CacheNativePath()), "KivFileCache 0.92");

    KivTestSupport::TChildProcess peer({KIV_THUMBNAILS_PEER, Folder, other});
    // The two lines come from two threads of the peer, in either order.
    ASSERT_NE(peer.WaitForLine("written"), "");
    EXPECT_EQ(State(CacheNativePath()), "KivFileCache 0.92 Open");
    peer.Kill();

    {
        auto store = MakeStore();
        ASSERT_TRUE(thumbnailOf(*store, kept));
        EXPECT_EQ(counter.Made(), 2);  // rendered again: the dirty cache was discarded
    }
    EXPECT_EQ(State(CacheNativePath()), "KivFileCache 0.92");
    {
        auto store = MakeStore();
        ASSERT_TRUE(thumbnailOf(*store, kept));
        EXPECT_EQ(counter.Made(), 2);  // and the clean one serves it
    }
}
