#include "Platform/Imaging/PhotoPlayer.h"

#include <atomic>
#include <limits>
#include <random>
#include <thread>
#include <tuple>

#include "ImageFixtures.h"
#include "KivTest.h"
#include "PictureWriters.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Messaging/Messaging.h"
#include "Wait.h"

using namespace Platform::Imaging;
using namespace KivPictureWriters;
namespace Gdi = Platform::Gdi;

namespace {

class TRecordingSink : public IKivPhotoplayerEvents {
public:
    int32_t Notify(int32_t code) override {
        Codes.push_back(code);
        Threads.push_back(std::this_thread::get_id());
        return PhotoOk;
    }
    std::vector<int32_t> Codes;
    std::vector<std::thread::id> Threads;
};

// A 24-bit DIB selected into a memory DC, the target of Render.
class TTarget {
public:
    TTarget(int32_t width, int32_t height, int bits = 24) {
        Gdi::BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = uint16_t(bits);
        void* pixels = nullptr;
        m_Bitmap.reset(Gdi::CreateDIBSection(nullptr, &info, Gdi::DIB_RGB_COLORS, &pixels, nullptr, 0));
        m_DC.reset(Gdi::CreateCompatibleDC(nullptr));
        m_Select = std::make_unique<Gdi::TSelectObject>(m_DC.get(), m_Bitmap.get());
    }
    Gdi::HDC DC() const { return m_DC.get(); }
    Gdi::COLORREF At(int32_t x, int32_t y) const { return Gdi::GetPixel(m_DC.get(), x, y); }

private:
    Gdi::TUniqueBitmap m_Bitmap;
    Gdi::TUniqueDC m_DC;
    std::unique_ptr<Gdi::TSelectObject> m_Select;
};

constexpr Gdi::COLORREF Black = Gdi::RGB(0, 0, 0);
constexpr Gdi::COLORREF Grey = Gdi::RGB(60, 60, 60);
constexpr Gdi::COLORREF Red = Gdi::RGB(250, 0, 0);
constexpr Gdi::COLORREF Green = Gdi::RGB(0, 250, 0);
constexpr Gdi::COLORREF Blue = Gdi::RGB(0, 0, 250);
constexpr Gdi::COLORREF White = Gdi::RGB(255, 255, 255);

// width x height grey pixels with the given pixels set.
TPixels Picture(int width, int height, std::vector<std::tuple<int, int, Gdi::COLORREF>> marks) {
    TPixels pixels;
    pixels.Width = width;
    pixels.Height = height;
    pixels.Channels = 3;
    pixels.Samples.resize(size_t(width) * height * 3, 60);
    for (const auto& [x, y, colour] : marks) {
        uint8_t* p = pixels.Samples.data() + (size_t(y) * width + x) * 3;
        p[0] = Gdi::GetRValue(colour);
        p[1] = Gdi::GetGValue(colour);
        p[2] = Gdi::GetBValue(colour);
    }
    return pixels;
}

class PhotoPlayerTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetPhotoScreenSize(1920, 1080);
    }
    void TearDown() override {
        SetPhotoDecodeSeam({});
        WaitForPool();
        SetPhotoScreenSize(1920, 1080);
        KivTest::TearDown();
    }

    std::string Put(const std::string& name, const std::string& bytes) {
        KivTestSupport::WriteFile(DriveC() + "/" + name, bytes);
        return "C:\\" + name;
    }

    std::unique_ptr<IKivPhotoplayer> NewPlayer(TRecordingSink& sink) {
        auto player = CreateKivPhotoplayer();
        EXPECT_EQ(player->SetEventSink(&sink), PhotoOk);
        EXPECT_EQ(player->SetMode(1), PhotoOk);
        return player;
    }

    static void WaitForPool() {
        EXPECT_TRUE(KivTestSupport::WaitUntil([] { return PhotoPlayerDetail::PhotoDecodesPending() == 0; }));
    }

    // Runs the loop until the sink heard count notices, then lets every
    // decode end and runs it once more, so that a surplus notice would show.
    static void Pump(TRecordingSink& sink, size_t count) {
        EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return sink.Codes.size() >= count;
        }));
        WaitForPool();
        Platform::ProcessMessages();
        EXPECT_EQ(sink.Codes.size(), count);
    }

    // Opens path in a fresh player and waits for its one notice.
    std::unique_ptr<IKivPhotoplayer> OpenDecoded(TRecordingSink& sink, const std::string& path) {
        auto player = NewPlayer(sink);
        EXPECT_EQ(player->Open(path), PhotoOk);
        Pump(sink, sink.Codes.size() + 1);
        EXPECT_EQ(sink.Codes.back(), PhotoNoticeDecoded) << path;
        return player;
    }
};

}  // namespace

// Every format the decoders know opens with exactly one notice 2, delivered
// by the creating thread's loop, never from the decode pool.
TEST_F(PhotoPlayerTest, EachFormatOpensWithOneDecodedNoticeOnTheLoop) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.jpg", KivImageFixtures::MakeJpeg(40, 30, 3)},
        {"b.png", KivImageFixtures::MakePng(40, 30, 2, 8)},
        {"c.gif", KivImageFixtures::MakeGif(40, 30, 8)},
        {"d.tif", KivImageFixtures::MakeTiff(40, 30, 2, 8, 3)},
        {"e.bmp", KivImageFixtures::MakeBmp(40, 30, 24)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        TRecordingSink sink;
        auto player = NewPlayer(sink);
        const std::string path = Put(name, bytes);
        ASSERT_EQ(player->Open(path), PhotoOk);
        std::string shown;
        EXPECT_EQ(player->GetFileName(shown), PhotoOk);
        EXPECT_EQ(shown, path);
        // Nothing arrives behind the loop's back.
        EXPECT_TRUE(sink.Codes.empty());
        Pump(sink, 1);
        EXPECT_EQ(sink.Codes, std::vector<int32_t>{PhotoNoticeDecoded});
        EXPECT_EQ(sink.Threads[0], std::this_thread::get_id());
        const Gdi::RECT rect{0, 0, 80, 60};
        int32_t width = 0, height = 0;
        EXPECT_EQ(player->GetFittedSize(&rect, width, height, 0), PhotoOk);
        EXPECT_EQ(width, 80);
        EXPECT_EQ(height, 60);
    }
}

// Corrupt, truncated, too large, missing and driveless files give exactly
// one notice 1 and leave the player empty and ready for the next Open.
TEST_F(PhotoPlayerTest, BrokenFilesGiveOneFailedNoticeAndThePlayerStaysUsable) {
    const std::string jpeg = KivImageFixtures::MakeJpeg(64, 48, 3);
    std::string huge = KivImageFixtures::MakeJpeg(16, 16, 3);
    // The frame header claims 12000 x 12000 (144 MP, above the cap).
    const size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    huge[sof + 5] = huge[sof + 7] = char(12000 >> 8);
    huge[sof + 6] = huge[sof + 8] = char(12000 & 0xFF);
    std::string corrupt = jpeg;
    for (size_t i = 200; i < corrupt.size() - 2; ++i) corrupt[i] = char(0xFF);
    const std::string png = KivImageFixtures::MakePng(64, 48, 2, 8);
    const std::vector<std::string> cases = {
        Put("huge.jpg", huge),
        Put("corrupt.jpg", corrupt),
        Put("truncated.jpg", jpeg.substr(0, jpeg.size() / 2)),
        Put("truncated.png", png.substr(0, png.size() / 2)),
        Put("text.jpg", "not a picture at all"),
        "C:\\missing.jpg",
        "Q:\\nodrive.jpg",
        "relative.jpg",
    };
    const std::string good = Put("good.jpg", jpeg);
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        TRecordingSink sink;
        auto player = NewPlayer(sink);
        ASSERT_EQ(player->Open(path), PhotoOk);
        Pump(sink, 1);
        EXPECT_EQ(sink.Codes, std::vector<int32_t>{PhotoNoticeFailed});
        std::string shown = "x";
        EXPECT_EQ(player->GetFileName(shown), PhotoFailed);
        EXPECT_EQ(shown, "");
        EXPECT_EQ(player->GetTagger(), nullptr);
        ASSERT_EQ(player->Open(good), PhotoOk);
        Pump(sink, 2);
        EXPECT_EQ(sink.Codes.back(), PhotoNoticeDecoded);
    }
}

// The seam holds the decode until the abort flag is set: Close, a new Open
// and the player's end all cancel it, and the cancelled Open reports nothing.
TEST_F(PhotoPlayerTest, ClosingReopeningOrEndingDuringADecodeGivesNoNoticeOfIt) {
    const std::string first = Put("first.jpg", KivImageFixtures::MakeJpeg(64, 48, 3));
    const std::string second = Put("second.png", KivImageFixtures::MakePng(64, 48, 2, 8));
    enum class TEnd { Close, Reopen, Destroy };
    for (TEnd end : {TEnd::Close, TEnd::Reopen, TEnd::Destroy}) {
        SCOPED_TRACE(int(end));
        std::atomic<int> entered{0};
        std::atomic<bool> sawAbort{false};
        SetPhotoDecodeSeam([&](const TDecodeOptions& options) {
            if (entered++ != 0)
                return;
            sawAbort = KivTestSupport::WaitUntil([&] { return options.Abort->load(); });
        });
        TRecordingSink sink;
        auto player = NewPlayer(sink);
        ASSERT_EQ(player->Open(first), PhotoOk);
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return entered.load() == 1; }));
        size_t expected = 0;
        if (end == TEnd::Close) {
            player->Close();
        } else if (end == TEnd::Reopen) {
            ASSERT_EQ(player->Open(second), PhotoOk);
            expected = 1;
        } else {
            player.reset();
        }
        WaitForPool();
        EXPECT_TRUE(sawAbort.load());
        Pump(sink, expected);
        EXPECT_EQ(sink.Codes, expected ? std::vector<int32_t>{PhotoNoticeDecoded} : std::vector<int32_t>{});
        SetPhotoDecodeSeam({});
    }
}

// A notice queued for an Open that was closed before the loop ran is
// dropped: a decode that ended just before Close never reports late.
TEST_F(PhotoPlayerTest, NoticesQueuedBeforeCloseAreDropped) {
    const std::string path = Put("a.png", KivImageFixtures::MakePng(64, 48, 2, 8));
    TRecordingSink sink;
    auto player = NewPlayer(sink);
    ASSERT_EQ(player->Open(path), PhotoOk);
    WaitForPool();  // decoded and posted, not yet delivered
    player->Close();
    Pump(sink, 0);

    player = OpenDecoded(sink, path);
    player->SetRotation(1);
    player->SetZoom(2.0f);
    player->Close();
    Pump(sink, 1);
}

// Rotation and zoom of a decoded photo are reported as 16 and 32; set while
// it loads they are applied, reported by the 2 alone.
TEST_F(PhotoPlayerTest, RotationAndZoomNotices) {
    const std::string path = Put("a.png", KivImageFixtures::MakePng(64, 48, 2, 8));
    TRecordingSink sink;
    auto player = NewPlayer(sink);
    ASSERT_EQ(player->Open(path), PhotoOk);
    EXPECT_EQ(player->SetRotation(3), PhotoOk);
    EXPECT_EQ(player->SetZoom(1.5f), PhotoOk);
    Pump(sink, 1);
    EXPECT_EQ(sink.Codes, std::vector<int32_t>{PhotoNoticeDecoded});
    int32_t rotation = -1;
    float zoom = 0;
    player->GetRotation(rotation);
    player->GetZoom(zoom);
    EXPECT_EQ(rotation, 3);
    EXPECT_FLOAT_EQ(zoom, 1.5f);

    EXPECT_EQ(player->SetRotation(1), PhotoOk);
    EXPECT_EQ(player->SetZoom(2.0f), PhotoOk);
    Pump(sink, 3);
    EXPECT_EQ(sink.Codes, (std::vector<int32_t>{PhotoNoticeDecoded, PhotoNoticeRotated, PhotoNoticeZoomed}));

    // Refused values change nothing and report nothing.
    EXPECT_EQ(player->SetRotation(4), PhotoFailed);
    EXPECT_EQ(player->SetRotation(-1), PhotoFailed);
    EXPECT_EQ(player->SetZoom(0.5f), PhotoFailed);
    EXPECT_EQ(player->SetZoom(std::numeric_limits<float>::quiet_NaN()), PhotoFailed);
    EXPECT_EQ(player->SetPosition(std::numeric_limits<float>::infinity(), 0.5f), PhotoFailed);
    Pump(sink, 3);
    player->GetRotation(rotation);
    player->GetZoom(zoom);
    EXPECT_EQ(rotation, 1);
    EXPECT_FLOAT_EQ(zoom, 2.0f);
}

// Stored orientation 6 opens at rotation 1, answered before the decode ends
// and before any SetRotation, and the photo draws upright: the stored left
// edge (the scene's top) comes out on top.
TEST_F(PhotoPlayerTest, StoredOrientationOpensTurnedAndDrawsUpright) {
    // 32 x 16 stored; its left 8 columns red.
    std::vector<std::tuple<int, int, Gdi::COLORREF>> marks;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) marks.emplace_back(x, y, Red);
    KivImageFixtures::TExifTags tags;
    tags.Description = "Turned";
    const std::string bytes = KivImageFixtures::AddExif(WriteJpeg(Picture(32, 16, marks), 100), tags);
    std::string out, error;
    TTagEdit edit{TagOrientation, TTagValueKind::Short, {}, 6};
    ASSERT_TRUE(ApplyTagEdits(bytes, {edit}, out, error)) << error;
    const std::string path = Put("turned.jpg", out);

    std::atomic<bool> release{false};
    SetPhotoDecodeSeam(
        [&](const TDecodeOptions&) { KivTestSupport::WaitUntil([&] { return release.load(); }); });
    TRecordingSink sink;
    auto player = NewPlayer(sink);
    ASSERT_EQ(player->Open(path), PhotoOk);
    int32_t rotation = -1;
    EXPECT_EQ(player->GetRotation(rotation), PhotoOk);
    EXPECT_EQ(rotation, 1);
    release = true;
    Pump(sink, 1);
    ASSERT_EQ(sink.Codes, std::vector<int32_t>{PhotoNoticeDecoded});

    TTarget target(16, 32);
    ASSERT_EQ(player->Render(target.DC(), 0, 0, 16, 32, PhotoQualityNearest, 0, 0, 0), PhotoOk);
    for (int x : {2, 8, 13}) {
        const Gdi::COLORREF top = target.At(x, 2), bottom = target.At(x, 28);
        EXPECT_GT(Gdi::GetRValue(top), 200) << x;
        EXPECT_LT(Gdi::GetGValue(top), 60) << x;
        EXPECT_LT(Gdi::GetRValue(bottom), 100) << x;
    }
}

// Golden pixels: an 8 x 4 photo with a red marker at its top-left pixel
// drawn into 16 x 16 at each quarter turn (2 target pixels per photo pixel).
TEST_F(PhotoPlayerTest, QuarterTurnsPutTheMarkerWhereExpected) {
    const std::string path = Put("mark.png", WritePng(Picture(8, 4, {{0, 0, Red}}), 8));
    TRecordingSink sink;
    auto player = OpenDecoded(sink, path);
    struct TCase {
        int32_t Rotation;
        int32_t MarkX, MarkY;    // the marker's 2 x 2 block
        int32_t BlackX, BlackY;  // a pixel beside the picture
    };
    const TCase cases[] = {
        {0, 0, 4, 0, 3},
        {1, 10, 0, 3, 0},
        {2, 14, 10, 15, 12},
        {3, 4, 14, 12, 15},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rotation);
        ASSERT_EQ(player->SetRotation(c.Rotation), PhotoOk);
        TTarget target(16, 16);
        ASSERT_EQ(player->Render(target.DC(), 0, 0, 16, 16, PhotoQualityNearest, 0, 0, 0), PhotoOk);
        int reds = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) reds += target.At(x, y) == Red;
        EXPECT_EQ(reds, 4);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(target.At(c.MarkX + dx, c.MarkY + dy), Red);
        EXPECT_EQ(target.At(c.BlackX, c.BlackY), Black);
    }
    // Offset into a larger bitmap, the rectangle clipped at its edges.
    TTarget target(20, 12);
    Gdi::PatBlt(target.DC(), 0, 0, 20, 12, Gdi::WHITENESS);
    ASSERT_EQ(player->SetRotation(0), PhotoOk);
    ASSERT_EQ(player->Render(target.DC(), 4, -4, 20, 12, PhotoQualityNearest, 0, 0, 1), PhotoOk);
    EXPECT_EQ(target.At(4, 0), Red);
    EXPECT_EQ(target.At(5, 1), Red);
    EXPECT_EQ(target.At(6, 0), Grey);
    // Outside the rectangle nothing is touched.
    EXPECT_EQ(target.At(0, 0), White);
    EXPECT_EQ(target.At(3, 11), White);
    EXPECT_EQ(target.At(4, 11), Black);
}

// Zoom 2 panned to each corner shows that corner's quarter, the position
// clamped so the view stays on the picture.
TEST_F(PhotoPlayerTest, ZoomTwoPannedToEachCorner) {
    const std::string path = Put(
        "corners.png", WritePng(Picture(8, 4, {{0, 0, Red}, {7, 0, Green}, {0, 3, Blue}, {7, 3, White}}), 8));
    TRecordingSink sink;
    auto player = OpenDecoded(sink, path);
    ASSERT_EQ(player->SetZoom(2.0f), PhotoOk);
    struct TCase {
        float X, Y;
        Gdi::COLORREF Corner;
        int32_t CornerX, CornerY;  // the target pixel in that corner
        float ShownX, ShownY;
    };
    const TCase cases[] = {
        {0.0f, 0.0f, Red, 0, 0, 0.25f, 0.25f},
        {1.0f, 0.0f, Green, 15, 0, 0.75f, 0.25f},
        {0.0f, 1.0f, Blue, 0, 7, 0.25f, 0.75f},
        {1.0f, 1.0f, White, 15, 7, 0.75f, 0.75f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        ASSERT_EQ(player->SetPosition(c.X, c.Y), PhotoOk);
        TTarget target(16, 8);
        ASSERT_EQ(player->Render(target.DC(), 0, 0, 16, 8, PhotoQualityNearest, 0, 0, 0), PhotoOk);
        // Each photo pixel is 4 x 4 target pixels; the corner's block is the marker.
        int marked = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) marked += target.At(x, y) == c.Corner;
        EXPECT_EQ(marked, 16);
        EXPECT_EQ(target.At(c.CornerX, c.CornerY), c.Corner);
        EXPECT_EQ(target.At(8, 4), Grey);
        TPhotoPosition shown;
        player->GetPosition(shown);
        EXPECT_FLOAT_EQ(shown.X, c.ShownX);
        EXPECT_FLOAT_EQ(shown.Y, c.ShownY);
    }
}

// Quality 1 repeats pixels; quality 2 blends neighbours, keeping the ends.
// Also into a 32-bit bitmap, which takes the same colours.
TEST_F(PhotoPlayerTest, NearestAgainstBilinear) {
    const std::string path = Put("two.png", WritePng(Picture(2, 1, {{0, 0, Black}, {1, 0, White}}), 8));
    TRecordingSink sink;
    auto player = OpenDecoded(sink, path);
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        TTarget nearest(8, 4, bits), bilinear(8, 4, bits);
        ASSERT_EQ(player->Render(nearest.DC(), 0, 0, 8, 4, PhotoQualityNearest, 0, 0, 0), PhotoOk);
        ASSERT_EQ(player->Render(bilinear.DC(), 0, 0, 8, 4, PhotoQualityBilinear, 0, 0, 0), PhotoOk);
        std::vector<int> nearestRow, bilinearRow;
        for (int x = 0; x < 8; ++x) {
            nearestRow.push_back(Gdi::GetRValue(nearest.At(x, 1)));
            bilinearRow.push_back(Gdi::GetRValue(bilinear.At(x, 1)));
        }
        EXPECT_EQ(nearestRow, (std::vector<int>{0, 0, 0, 0, 255, 255, 255, 255}));
        // Pixel centres at 0.125 .. 1.875 photo pixels: 0 up to the first centre,
        // then a ramp of a quarter pixel per step, 255 beyond the last centre.
        EXPECT_EQ(bilinearRow, (std::vector<int>{0, 0, 32, 96, 159, 223, 255, 255}));
    }
    TTarget target(8, 4);
    EXPECT_EQ(player->Render(target.DC(), 0, 0, 8, 4, 3, 0, 0, 0), PhotoFailed);
    EXPECT_EQ(player->Render(nullptr, 0, 0, 8, 4, PhotoQualityNearest, 0, 0, 0), PhotoFailed);
}

// A 24-bit target takes rows shown at the decoded size as copies of the
// decoded rows; the 32-bit target, drawn pixel by pixel, must agree with it,
// also where the photo is offset, zoomed or turned and so nothing is a copy.
TEST_F(PhotoPlayerTest, RowsShownAtTheirDecodedSizeMatchThePixelByPixelDraw) {
    TRecordingSink sink;
    auto player = OpenDecoded(sink, Put("noise.png", KivImageFixtures::MakePng(37, 23, 2, 8, false, 7)));
    struct TCase {
        int32_t Width, Height;  // of the rectangle
        float Zoom;
        int32_t Rotation;
    } cases[] = {{37, 23, 1.0f, 0}, {51, 23, 1.0f, 0}, {37, 40, 1.0f, 0}, {60, 30, 1.0f, 0},
                 {37, 23, 2.0f, 0}, {23, 37, 1.0f, 1}, {74, 46, 1.0f, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << &c - cases);
        player->SetRotation(c.Rotation);
        ASSERT_EQ(player->SetZoom(c.Zoom), PhotoOk);
        for (int32_t quality : {PhotoQualityNearest, PhotoQualityBilinear}) {
            SCOPED_TRACE(quality);
            TTarget copied(c.Width, c.Height, 24), drawn(c.Width, c.Height, 32);
            ASSERT_EQ(player->Render(copied.DC(), 0, 0, c.Width, c.Height, quality, 0, 0, 0), PhotoOk);
            ASSERT_EQ(player->Render(drawn.DC(), 0, 0, c.Width, c.Height, quality, 0, 0, 0), PhotoOk);
            int differing = 0;
            for (int32_t y = 0; y < c.Height; ++y)
                for (int32_t x = 0; x < c.Width; ++x) differing += copied.At(x, y) != drawn.At(x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}

// The fitted size, for landscape and portrait photos in landscape and portrait
// rectangles, turned and not; with a rounding case and an extreme shape.
TEST_F(PhotoPlayerTest, FittedSizeTable) {
    TRecordingSink sink;
    auto landscape = OpenDecoded(sink, Put("l.png", KivImageFixtures::MakePng(40, 20, 2, 8)));
    auto portrait = OpenDecoded(sink, Put("p.png", KivImageFixtures::MakePng(20, 40, 2, 8)));
    auto odd = OpenDecoded(sink, Put("o.png", KivImageFixtures::MakePng(3, 2, 2, 8)));
    auto line = OpenDecoded(sink, Put("i.png", KivImageFixtures::MakePng(1000, 1, 2, 8)));
    struct TCase {
        IKivPhotoplayer* Player;
        int32_t Rotation;
        int32_t RectWidth, RectHeight;
        int32_t Width, Height;
    };
    const TCase cases[] = {
        {landscape.get(), 0, 100, 60, 100, 50}, {landscape.get(), 0, 60, 100, 60, 30},
        {landscape.get(), 1, 100, 60, 30, 60},  {landscape.get(), 1, 60, 100, 50, 100},
        {landscape.get(), 2, 100, 60, 100, 50}, {landscape.get(), 3, 60, 100, 50, 100},
        {portrait.get(), 0, 100, 60, 30, 60},   {portrait.get(), 0, 60, 100, 50, 100},
        {portrait.get(), 1, 100, 60, 100, 50},  {portrait.get(), 1, 60, 100, 60, 30},
        {odd.get(), 0, 100, 100, 100, 67},      {odd.get(), 1, 100, 100, 67, 100},
        {line.get(), 0, 10, 10, 10, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << &c - cases);
        c.Player->SetRotation(c.Rotation);
        const Gdi::RECT rect{5, 5, 5 + c.RectWidth, 5 + c.RectHeight};
        int32_t width = -1, height = -1;
        EXPECT_EQ(c.Player->GetFittedSize(&rect, width, height, 0), PhotoOk);
        EXPECT_EQ(width, c.Width);
        EXPECT_EQ(height, c.Height);
    }
    const Gdi::RECT empty{0, 0, 0, 10};
    int32_t width = -1, height = -1;
    EXPECT_EQ(landscape->GetFittedSize(&empty, width, height, 0), PhotoFailed);
    landscape->Close();
    const Gdi::RECT rect{0, 0, 10, 10};
    EXPECT_EQ(landscape->GetFittedSize(&rect, width, height, 0), PhotoFailed);
    EXPECT_EQ(width, 0);
}

// A JPEG is first decoded at the DCT scale that covers the screen; a zoom
// that needs more brings notice 8, and then the full image's own pixels.
TEST_F(PhotoPlayerTest, ZoomBeyondTheFirstDecodeBringsFullResolution) {
    SetPhotoScreenSize(64, 48);
    const std::string bytes = KivImageFixtures::MakeJpeg(512, 384, 3, 7);
    const std::string path = Put("big.jpg", bytes);
    TRecordingSink sink;
    auto player = OpenDecoded(sink, path);
    TTarget target(64, 48);
    ASSERT_EQ(player->Render(target.DC(), 0, 0, 64, 48, PhotoQualityNearest, 0, 0, 0), PhotoOk);
    Pump(sink, 1);  // a view the first decode covers asks for nothing more

    ASSERT_EQ(player->SetZoom(8.0f), PhotoOk);
    Pump(sink, 3);
    EXPECT_EQ(sink.Codes, (std::vector<int32_t>{PhotoNoticeDecoded, PhotoNoticeZoomed, PhotoNoticeRedraw}));

    // At zoom 8 the 64 x 48 view shows the full image 1:1 around its centre.
    TImageFile file;
    std::string error;
    TDecodedImage full;
    ASSERT_TRUE(file.Open(path, error)) << error;
    ASSERT_EQ(DecodeImage(file, {}, full, error), TDecodeResult::Ok) << error;
    ASSERT_EQ(player->Render(target.DC(), 0, 0, 64, 48, PhotoQualityNearest, 0, 0, 0), PhotoOk);
    int differing = 0;
    for (int y = 0; y < 48; ++y) {
        const uint8_t* row = full.Row(168 + y);
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = row + size_t(224 + x) * 3;
            differing += target.At(x, y) != Gdi::RGB(p[2], p[1], p[0]);
        }
    }
    EXPECT_EQ(differing, 0);
    // The full image is decoded once per Open.
    ASSERT_EQ(player->SetZoom(16.0f), PhotoOk);
    Pump(sink, 4);
}

// The tagger a player gives is of its open photo, the same one until the
// photo changes.
TEST_F(PhotoPlayerTest, TaggerOfTheOpenPhoto) {
    KivImageFixtures::TExifTags tags;
    tags.Description = "Harbour";
    const std::string path =
        Put("t.jpg", KivImageFixtures::AddExif(KivImageFixtures::MakeJpeg(48, 32, 3), tags));
    TRecordingSink sink;
    auto player = NewPlayer(sink);
    EXPECT_EQ(player->GetTagger(), nullptr);
    ASSERT_EQ(player->Open(path), PhotoOk);
    auto tagger = player->GetTagger();
    ASSERT_NE(tagger, nullptr);
    EXPECT_EQ(player->GetTagger(), tagger);
    std::string text;
    EXPECT_EQ(tagger->GetStringTag(TagImageDescription, text), PhotoOk);
    EXPECT_EQ(text, "Harbour");
    int32_t width = 0, height = 0;
    EXPECT_EQ(tagger->GetImageSize(width, height), PhotoOk);
    EXPECT_EQ(width, 48);
    Pump(sink, 1);
    player->Close();
    EXPECT_EQ(player->GetTagger(), nullptr);
    // The caller's reference outlives the player's photo.
    EXPECT_EQ(tagger->GetStringTag(TagImageDescription, text), PhotoOk);
}

// Players opened, closed and ended at random: every Open that nothing
// superseded ends in exactly one 1 or 2, and no other reaches any sink.
TEST_F(PhotoPlayerTest, RandomOpenCloseDestroyStress) {
    const std::vector<std::string> paths = {
        Put("a.jpg", KivImageFixtures::MakeJpeg(48, 32, 3)),
        Put("b.png", KivImageFixtures::MakePng(48, 32, 2, 8)),
        Put("c.jpg", "broken"),
        "Q:\\none.jpg",
    };
    struct TSlot : IKivPhotoplayerEvents {
        int32_t Notify(int32_t code) override {
            if (code == PhotoNoticeDecoded || code == PhotoNoticeFailed) {
                ++Ends;
                if (!Pending)
                    ++Unexpected;
                Pending = false;
            }
            return PhotoOk;
        }
        std::unique_ptr<IKivPhotoplayer> Player;
        bool Pending = false;
        int Ends = 0;
        int Unexpected = 0;
    };
    std::vector<TSlot> slots(4);
    std::mt19937 random(42);
    int opens = 0, superseded = 0, ends = 0, unexpected = 0;
    for (int round = 0; round < 1000; ++round) {
        TSlot& slot = slots[random() % slots.size()];
        if (!slot.Player) {
            slot.Player = CreateKivPhotoplayer();
            ASSERT_EQ(slot.Player->SetEventSink(&slot), PhotoOk);
        }
        switch (random() % 5) {
            case 0:
            case 1:
                superseded += slot.Pending;
                slot.Pending = true;
                ++opens;
                slot.Player->Open(paths[random() % paths.size()]);
                break;
            case 2:
                superseded += slot.Pending;
                slot.Pending = false;
                slot.Player->Close();
                break;
            case 3:
                superseded += slot.Pending;
                slot.Pending = false;
                slot.Player.reset();
                break;
            default:
                break;
        }
        if (random() % 3 == 0)
            Platform::ProcessMessages();
    }
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        for (const TSlot& slot : slots)
            if (slot.Pending)
                return false;
        return true;
    }));
    WaitForPool();
    Platform::ProcessMessages();
    for (const TSlot& slot : slots) {
        ends += slot.Ends;
        unexpected += slot.Unexpected;
    }
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(ends, opens - superseded);
    // How many Opens end before the next action depends on the machine's
    // speed; the sequence leaves some slot's last Open unsuperseded.
    EXPECT_GT(ends, 0);
}
