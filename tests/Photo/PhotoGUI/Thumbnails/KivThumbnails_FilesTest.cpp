// The store on real pictures with the real thumbnailer: answers from
// ThumbnailCache.kiv, renderings after a change, failures, a store destroyed
// with requests queued, and thumbnails that survive a restart byte for byte.

#include <algorithm>
#include <filesystem>

#include "ImageFixtures.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"
#include "Platform/System/Clock.h"
#include "Platform/System/FileEnum.h"
#include "ThumbnailsFixture.h"

using TGate = TThumbnailerSeam::TGate;
using namespace KivImageFixtures;

namespace {

// Counts the renderings of the real thumbnailer.
class TCountingSeam {
public:
    TCountingSeam() {
        Platform::Imaging::SetThumbnailerFactory([this] {
            return std::make_unique<TCounting>(Platform::Imaging::CreateRealKivThumbnailer(), m_Starts);
        });
    }
    ~TCountingSeam() { Platform::Imaging::SetThumbnailerFactory({}); }
    int Starts() const { return m_Starts.load(); }

private:
    class TCounting : public Platform::Imaging::IKivThumbnailer2 {
    public:
        TCounting(std::unique_ptr<Platform::Imaging::IKivThumbnailer2> real, std::atomic<int>& starts)
            : m_Real(std::move(real)), m_Starts(starts) {}
        int32_t SetCallback(Platform::Imaging::IKivThumbnailerCallback* c) override {
            return m_Real->SetCallback(c);
        }
        int32_t Open(const std::string& f) override { return m_Real->Open(f); }
        int32_t Start(int32_t w, int32_t h) override {
            ++m_Starts;
            return m_Real->Start(w, h);
        }
        int32_t Configure(int32_t a, int32_t b, int32_t c) override { return m_Real->Configure(a, b, c); }
        int32_t Draw(Platform::Gdi::TGdiDC* dc, int32_t l, int32_t t, int32_t r, int32_t b,
                     int32_t f) override {
            return m_Real->Draw(dc, l, t, r, b, f);
        }
        int32_t Abort() override { return m_Real->Abort(); }
        int32_t OpenObject(void* s) override { return m_Real->OpenObject(s); }

    private:
        std::unique_ptr<Platform::Imaging::IKivThumbnailer2> m_Real;
        std::atomic<int>& m_Starts;
    };
    std::atomic<int> m_Starts{0};
};

using TImage = std::vector<uint8_t>;

class ThumbnailFilesTest : public ThumbnailsTest {
protected:
    // Requests every key, waits for the answers and answers the images of
    // those made (empty for a failure), unlocking everything afterwards.
    std::vector<TImage> Thumbnails(TRecordingContainer& store, const std::vector<std::string>& keys) {
        std::vector<PKivThumbnail> records;
        const size_t before = store.Accepted();
        for (const auto& key : keys) {
            records.push_back(store.GetThumbnail(key));
            store.Lock(records.back());
        }
        EXPECT_TRUE(PumpUntil([&] { return store.Accepted() == before + keys.size(); }));
        std::vector<TImage> images;
        for (PKivThumbnail record : records) {
            images.push_back(IsThumbnailReady(record)
                                 ? TImage(record->Image(), record->Image() + store.GetImageSize())
                                 : TImage());
            store.UnLock(record);
        }
        return images;
    }

    int64_t LastParam(TRecordingContainer& store) { return store.Log->back().LParam; }
};

}  // namespace

TEST_F(ThumbnailFilesTest, AnUnchangedFileIsAnsweredFromTheCacheAndATouchedOneRenderedAgain) {
    TCountingSeam seam;
    const std::string key = Put("photo.jpg", MakeJpeg(320, 240, 3, 7));
    TImage rendered;
    {
        auto store = MakeStore();
        rendered = Thumbnails(*store, {key}).at(0);
        ASSERT_EQ(rendered.size(), 10208u);
        EXPECT_EQ(seam.Starts(), 1);
    }
    {
        auto store = MakeStore();
        EXPECT_EQ(Thumbnails(*store, {key}).at(0), rendered);
        EXPECT_EQ(seam.Starts(), 1);  // from ThumbnailCache.kiv
        // A newer last-write time makes the cached copy stale.
        const auto native = NativeOf("photo.jpg");
        std::filesystem::last_write_time(native,
                                         std::filesystem::last_write_time(native) + std::chrono::seconds(5));
        EXPECT_EQ(Thumbnails(*store, {key}).at(0), rendered);
        EXPECT_EQ(seam.Starts(), 2);
    }
}

// The item is the record byte for byte: size, time, Unsaved 1, lock 0, image.
TEST_F(ThumbnailFilesTest, TheCacheItemIsTheRecord) {
    TCountingSeam seam;
    const std::string key = Put("item.png", MakePng(40, 30, 2, 8));
    TImage image;
    {
        auto store = MakeStore();
        image = Thumbnails(*store, {key}).at(0);
    }
    TKivFileCache cache(nullptr);
    cache.SetFileName(std::string(Folder) + "\\ThumbnailCache.kiv");
    cache.SetItemSize(10232);
    cache.Open();
    ASSERT_TRUE(cache.IsOpen());
    std::vector<uint8_t> item(10232);
    ASSERT_TRUE(cache.Read(key, item.data()));
    const auto* record = reinterpret_cast<const TKivThumbnail*>(item.data());
    Platform::TFileEnumEntry entry;
    ASSERT_TRUE(Platform::FindFileEntry(NativeOf("item.png"), entry));
    EXPECT_EQ(record->FileSize, uint32_t(entry.Size));
    EXPECT_EQ(record->FileTime(), uint64_t(entry.LastWriteTime));
    EXPECT_EQ(record->Unsaved, 1);
    EXPECT_EQ(record->LockCount, 0);
    EXPECT_EQ(TImage(record->Image(), record->Image() + 10208), image);
}

TEST_F(ThumbnailFilesTest, FilesThatYieldNoThumbnailAreAnsweredOne) {
    std::vector<std::string> lines;
    std::mutex linesLock;
    TDebugSink previous = SetDebugSink([&](const std::string& line) {
        std::lock_guard<std::mutex> guard(linesLock);
        lines.push_back(line);
    });
    TCountingSeam seam;
    const struct {
        std::string Key;
    } cases[] = {
        {Put("corrupt.jpg", std::string("\xFF\xD8\xFF\xDB", 4) + std::string(100, '\x01'))},
        {Put("text.jpg", "no picture at all")},
        {Put("empty.jpg", "")},
        {"C:\\photos\\missing.jpg"},
    };
    auto store = MakeStore();
    for (const auto& c : cases) {
        const std::vector<TImage> images = Thumbnails(*store, {c.Key});
        EXPECT_TRUE(images.at(0).empty()) << c.Key;
        EXPECT_EQ(LastParam(*store), 1) << c.Key;
        EXPECT_EQ(store->FindThumbnail(c.Key), nullptr) << c.Key;
    }
    SetDebugSink(previous);
    std::lock_guard<std::mutex> guard(linesLock);
    const std::string zeroByte =
        "Execute: Thumbnail exception TGenerelThumbnailsThread.Execute: Line no: 1209 --> 0 byte image file.";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), zeroByte), 1);
    // Only the exception is logged: the corrupt and the text file fail quietly.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Execute:", 0) == 0; }),
              1);
    EXPECT_EQ(seam.Starts(), 2);  // the empty and the missing file never reach it
}

// Destroyed with requests queued (one rendering, the rest waiting): every
// request is answered 1 and nothing leaks.
TEST_F(ThumbnailFilesTest, AStoreDestroyedWithRequestsQueuedAnswersEachOne) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    std::shared_ptr<std::vector<TRecordingContainer::TCompletion>> log;
    std::vector<PKivThumbnail> records;
    {
        auto store = MakeStore();
        log = store->Log;
        for (int i = 0; i < 5; ++i)
            records.push_back(store->GetThumbnail(Put(std::to_string(i) + ".jpg", "1")));
        ASSERT_TRUE(PumpUntil([&] { return seam.Held() == 1; }));
    }
    ASSERT_EQ(log->size(), 5u);
    for (const auto& completion : *log) {
        EXPECT_TRUE(completion.Accepted);
        EXPECT_EQ(completion.LParam, 1);
        EXPECT_NE(std::find(records.begin(), records.end(), completion.Thumbnail), records.end());
    }
}

TEST_F(ThumbnailFilesTest, AfterARestartEveryThumbnailReadsBackByteIdentical) {
    TCountingSeam seam;
    const std::vector<std::string> keys = {
        Put("a.jpg", MakeJpeg(300, 200, 3, 1)),  Put("b.jpg", MakeJpeg(120, 400, 1, 2)),
        Put("c.png", MakePng(90, 60, 6, 8)),     Put("d.gif", MakeGif(50, 70, 8)),
        Put("e.tif", MakeTiff(64, 48, 2, 8, 3)), Put("f.bmp", MakeBmp(33, 17, 24)),
        Put("g.jpg", MakeJpeg(1000, 750, 3, 3)),
    };
    std::vector<TImage> first;
    {
        auto store = MakeStore();
        first = Thumbnails(*store, keys);
    }
    ASSERT_EQ(seam.Starts(), int(keys.size()));
    for (const auto& image : first) ASSERT_EQ(image.size(), 10208u);
    {
        auto store = MakeStore();
        EXPECT_EQ(Thumbnails(*store, keys), first);
    }
    EXPECT_EQ(seam.Starts(), int(keys.size()));
    EXPECT_EQ(KivTestSupport::ReadFile(CacheNativePath()).substr(0, 18),
              std::string("KivFileCache 0.92\0", 18));
}

// On product type 1 each cached answer is followed by 25 ms of the clock.
TEST_F(ThumbnailFilesTest, CachedAnswersPauseOnProductTypeOne) {
    TCountingSeam seam;
    const std::vector<std::string> keys = {Put("p1.jpg", MakeJpeg(60, 40, 3, 1)),
                                           Put("p2.jpg", MakeJpeg(60, 40, 3, 2))};
    {
        auto store = MakeStore();
        Thumbnails(*store, keys);
    }
    SetProductType(1);
    Platform::TScopedFakeClock clock;
    const uint64_t start = clock->Ticks();
    {
        auto store = MakeStore();
        Thumbnails(*store, keys);
    }
    EXPECT_EQ(seam.Starts(), 2);
    EXPECT_EQ(clock->Ticks() - start, 50u);
}
