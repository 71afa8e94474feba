#include <string>
#include <vector>

#include "PictureFixture.h"

using namespace Platform::Imaging;

namespace {

class KivPhotoBitmapCacheTest : public PictureFixture {
protected:
    void SetUp() override {
        PictureFixture::SetUp();
        m_Picture->SetReadAhead(TReadAhead::On);
        m_Picture->CacheCapacity = 2;
    }
};

}  // namespace

// A read-ahead photo shows at once, at zoom 1; the next read-ahead waits
// 500 ms after it; the chain decodes one neighbour after the other and never
// the list's first element.
TEST_F(KivPhotoBitmapCacheTest, ReadAheadDecodesNeighboursAndStepsOntoThemAtOnce) {
    EXPECT_FALSE(m_Picture->AsyncPaint) << "invalidations go to the parent";
    const std::string a = PutTranscoded("a.jpg", 1);
    const std::string b = PutTranscoded("b.jpg", 2);
    const std::string c = PutTranscoded("c.jpg", 3);
    const std::string plain = PutPlain("p.jpg", 4);
    m_Picture->SetReadAheadList({a, plain, b, c});
    Show(a);
    EXPECT_EQ(m_Picture->GetFileName(), Cache("a.jpg.PNG"));
    EXPECT_TRUE(m_Picture->ReadAheadTimerRunning());
    Tick(499);
    EXPECT_EQ(m_Recorder.Log, std::vector<std::string>{"loaded"});
    Tick(1);
    EXPECT_EQ(m_Picture->ReadAheadQueue(),
              (std::vector<std::string>{Cache("a.jpg.PNG"), Cache("b.jpg.PNG"), Cache("c.jpg.PNG")}));
    ASSERT_TRUE(Pump([&] { return EntryDecoded(Cache("b.jpg.PNG")) && EntryDecoded(Cache("c.jpg.PNG")); }));
    EXPECT_EQ(EntryOf(plain), -1) << "only transcoded photos are read ahead";

    m_Picture->SetZoomLevel(3.0f);
    m_Recorder.Log.clear();
    m_Picture->ShowPhoto(b);
    EXPECT_EQ(m_Recorder.Log, std::vector<std::string>{"loaded"}) << "no decode: shown within the call";
    EXPECT_EQ(m_Picture->GetFileName(), Cache("b.jpg.PNG"));
    EXPECT_FLOAT_EQ(m_Picture->GetZoomLevel(), 1.0f);
    EXPECT_TRUE(DisplayedFileLocked()) << "the source photo of a shown image is locked";
    EXPECT_TRUE(m_Picture->ReadAheadTimerRunning());
    Tick(499);
    EXPECT_EQ(m_Recorder.Log, std::vector<std::string>{"loaded"});
    Tick(1);
    EXPECT_EQ(m_Recorder.Log, (std::vector<std::string>{"loaded", "step"}));
}

// A photo still decoding when the next is shown gives its entry to the next;
// with no free entry, shown photos take new entries up to CacheCapacity + 6,
// then the last entry is reused; the shown entry is never evicted.
TEST_F(KivPhotoBitmapCacheTest, EntriesAreReplacedGrownAndReused) {
    m_Picture->CacheCapacity = 6;
    std::vector<std::string> photos;
    for (uint32_t i = 0; i < 14; ++i) photos.push_back(PutPlain("p" + std::to_string(i) + ".jpg", i + 1));

    m_Picture->ShowPhoto(photos[0]);
    const int32_t decoding = m_Picture->CurrentEntryIndex();
    m_Picture->ShowPhoto(photos[1]);  // no message handled: the first is still decoding
    EXPECT_EQ(m_Picture->CurrentEntryIndex(), decoding);
    EXPECT_EQ(m_Picture->CacheEntryCount(), 1u);
    EXPECT_EQ(m_Picture->CacheEntry(size_t(decoding)).FileName, photos[1]);
    ASSERT_TRUE(Pump([&] { return !m_Picture->Loading(); }));

    for (size_t i = 2; i < 13; ++i) {
        Show(photos[i]);
        EXPECT_EQ(m_Picture->CacheEntryCount(), std::min<size_t>(i, 12)) << i;
    }
    EXPECT_EQ(m_Picture->CurrentEntryIndex(), 0);
    Show(photos[13]);
    EXPECT_EQ(m_Picture->CacheEntryCount(), 12u);
    EXPECT_EQ(m_Picture->CurrentEntryIndex(), 11) << "the last entry is reused";
    EXPECT_EQ(m_Picture->GetFileName(), photos[13]);

    // The read-ahead list names nothing held: everything but the shown photo goes.
    m_Picture->SetReadAheadList({photos[13]});
    Tick(500);
    for (size_t i = 0; i < m_Picture->CacheEntryCount(); ++i)
        EXPECT_EQ(m_Picture->CacheEntry(i).FileName.empty(), int32_t(i) != m_Picture->CurrentEntryIndex())
            << i;
    EXPECT_TRUE(EntryDecoded(photos[13]));
}

// A stale image is queued for the centre and the source photo is shown in its
// place; a corrupt photo fires OnLoadFailed, stops the read-ahead and keeps
// the last image.
TEST_F(KivPhotoBitmapCacheTest, StaleImagesAndCorruptPhotos) {
    const std::string good = PutPlain("good.jpg", 9);
    Show(good);
    const std::vector<uint32_t> shown = [&] {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 48; y += 8)
            for (int32_t x = 0; x < 64; x += 8) pixels.push_back(m_Picture->GetPixel(x, y));
        return pixels;
    }();

    const std::string stale = PutTranscoded("stale.jpg", 5, "3");  // its image records a turn it lacks
    Show(stale);
    EXPECT_EQ(m_Picture->GetFileName(), stale);
    EXPECT_FALSE(KivTestSupport::FileExists(DriveE() + "/ZQ-Share/Photo/DF_WL.KIV"));
    EXPECT_EQ(WaitingPaths(), std::vector<std::string>{stale});

    Show(good);
    Tick(500);
    EXPECT_FALSE(m_Picture->ReadAheadTimerRunning());
    KivTestSupport::WriteFile(SourceNative("bad.jpg"), "not a photo at all");
    m_Recorder.Log.clear();
    m_Picture->ShowPhoto(Source("bad.jpg"));
    ASSERT_TRUE(Pump([&] { return !m_Recorder.Log.empty(); }));
    EXPECT_EQ(m_Recorder.Log, std::vector<std::string>{"failed"});
    EXPECT_FALSE(m_Picture->ReadAheadTimerRunning());
    std::vector<uint32_t> after;
    for (int32_t y = 0; y < 48; y += 8)
        for (int32_t x = 0; x < 64; x += 8) after.push_back(m_Picture->GetPixel(x, y));
    EXPECT_EQ(after, shown);
}
