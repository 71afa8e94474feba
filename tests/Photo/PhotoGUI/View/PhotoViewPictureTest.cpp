// The photo view's picture: the loading notice on the fake clock with the
// decode held in the pool (its delay, its minimum time, the first photo and
// the disarmed slideshow), the text lines' pixels, the frozen snapshot, and
// broken photos that must not leave the notice up.

#include <algorithm>
#include <string>
#include <vector>

#include "KivMediaCommunication/StringConstants.h"
#include "PhotoViewFixture.h"
#include "Platform/Gdi/TextEngine.h"

namespace G = Platform::Gdi;

namespace {

constexpr int32_t Left = 16, Top = 8, Width = 96, Height = 72;

class PhotoViewPictureTest : public PhotoViewFixture {
protected:
    void SetUp() override {
        PhotoViewFixture::SetUp();
        m_Picture.reset(new TPhotoViewPicture());
        m_Picture->SetBounds(Left, Top, Width, Height);
        m_Picture->OnLoaded = TNotifyEvent::Bind(&m_Recorder, &TViewRecorder::Loaded);
        m_Picture->OnLoadFailed = TNotifyEvent::Bind(&m_Recorder, &TViewRecorder::Failed);
        m_Image->SetBitmap(m_Picture.get());
        Pump();
    }
    void FreeNodes() override { m_Picture.reset(); }

    std::string Notice() const { return GetString(TTextId::PhotoViewLoading) + "..."; }
    // Shows a photo and waits for its end (loaded or failed).
    void ShowAndWait(const std::string& path) {
        const size_t before = m_Recorder.Log.size();
        m_Picture->ShowPhoto(path);
        ASSERT_TRUE(PumpUntil([&] { return m_Recorder.Log.size() > before; }));
    }
    std::vector<uint32_t> ImagePixels() {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < m_Picture->ImageHeight(); ++y)
            for (int32_t x = 0; x < m_Picture->ImageWidth(); ++x)
                pixels.push_back(m_Picture->GetPixel(x, y) & 0xFFFFFF);
        return pixels;
    }
    uint32_t WindowPixel(int32_t x, int32_t y) {
        return Platform::Windowing::THeadlessBackend::Pixel(*m_Image->Window(), x, y) & 0xFFFFFF;
    }

    TOwnedNode<TPhotoViewPicture> m_Picture;
};

// The defaults of the settings: 500 ms before the notice, 300 ms at least.
TEST_F(PhotoViewPictureTest, NoticeComesAfterItsDelayAndStaysItsMinimum) {
    EXPECT_EQ(m_Picture->NoticeDelay(), 500);
    EXPECT_EQ(m_Picture->NoticeMinimum(), 300);
    ShowAndWait(PutJpeg("first.jpg"));  // the first photo arms the notice
    ASSERT_TRUE(LoadingNoticeArmed);

    HoldDecodes();
    m_Picture->ShowPhoto(PutJpeg("slow.jpg", 64, 48, 2));
    ASSERT_TRUE(WaitEntered(1));
    EXPECT_TRUE(m_Picture->IsNoticePending());
    Tick(499);
    EXPECT_EQ(m_Picture->StatusText(), "") << "none within the delay";
    Tick(1);
    EXPECT_EQ(m_Picture->StatusText(), Notice());
    EXPECT_TRUE(m_Picture->NoticeShowing());

    // The photo is ready 100 ms after the notice came up: the notice stays
    // until its 300 ms are over.
    Tick(100);
    Release();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.Count("loaded") == 2; }));
    EXPECT_EQ(m_Picture->StatusText(), Notice());
    Tick(199);
    EXPECT_EQ(m_Picture->StatusText(), Notice());
    Tick(1);
    EXPECT_EQ(m_Picture->StatusText(), "");
    EXPECT_FALSE(m_Picture->IsNoticePending());
}

TEST_F(PhotoViewPictureTest, PhotoReadyWithinTheDelayShowsNoNotice) {
    ShowAndWait(PutJpeg("first.jpg"));
    HoldDecodes();
    m_Picture->ShowPhoto(PutJpeg("quick.jpg", 64, 48, 2));
    ASSERT_TRUE(WaitEntered(1));
    Tick(400);
    Release();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.Count("loaded") == 2; }));
    EXPECT_FALSE(m_Picture->IsNoticePending());
    Tick(1000);
    EXPECT_EQ(m_Picture->StatusText(), "");
}

// The first photo of a run, and every photo while the slideshow has the
// notice disarmed, show none however long they take.
TEST_F(PhotoViewPictureTest, NoNoticeForTheFirstPhotoNorWhileDisarmed) {
    HoldDecodes();
    m_Picture->ShowPhoto(PutJpeg("first.jpg"));
    ASSERT_TRUE(WaitEntered(1));
    EXPECT_FALSE(m_Picture->IsNoticePending());
    Tick(2000);
    EXPECT_EQ(m_Picture->StatusText(), "");
    Release();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.Count("loaded") == 1; }));
    EXPECT_TRUE(LoadingNoticeArmed);

    LoadingNoticeArmed = false;  // a slideshow runs
    HoldDecodes();
    m_Picture->ShowPhoto(PutJpeg("slide.jpg", 64, 48, 3));
    ASSERT_TRUE(WaitEntered(2));
    Tick(2000);
    EXPECT_EQ(m_Picture->StatusText(), "");
    Release();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.Count("loaded") == 2; }));
}

// A notice is not scheduled for a picture outside a window, nor for a file
// that is not there.
TEST_F(PhotoViewPictureTest, NoNoticeWhenDetachedOrForAMissingFile) {
    ShowAndWait(PutJpeg("first.jpg"));
    m_Picture->ShowPhoto("C:\\missing.jpg");
    EXPECT_FALSE(m_Picture->IsNoticePending());
    m_Image->SetBitmap(nullptr);
    HoldDecodes();
    m_Picture->ShowPhoto(PutJpeg("detached.jpg", 64, 48, 4));
    EXPECT_FALSE(m_Picture->IsNoticePending());
    Release();
}

// Broken photos: the failure arrives, the notice that was up ends after its
// minimum time (it used to stay for good), and the picture still shows the
// next good photo.
TEST_F(PhotoViewPictureTest, BrokenPhotoEndsTheNoticeAndThePictureStaysUsable) {
    const std::string good = KivImageFixtures::MakeJpeg(64, 48, 3, 7);
    std::string garbage(4096, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 37 + 11) & 0xFF);
    const std::string corrupt = good.substr(0, 2) + garbage;  // a JPEG start, then noise
    ShowAndWait(PutJpeg("first.jpg"));

    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    const std::vector<TCase> cases = {
        {"corrupt.jpg", corrupt}, {"empty.jpg", std::string()}, {"noise.jpg", garbage}};
    int failures = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        HoldDecodes();
        const int entered = m_Entered.load();
        m_Picture->ShowPhoto(PutBytes(c.Name, c.Bytes));
        if (WaitEntered(entered + 1)) {
            Tick(500);  // the notice comes up while the decode hangs
            EXPECT_EQ(m_Picture->StatusText(), Notice());
        }
        Release();
        ASSERT_TRUE(PumpUntil([&] { return m_Recorder.Count("failed") == size_t(failures + 1); }));
        ++failures;
        Tick(300);
        EXPECT_EQ(m_Picture->StatusText(), "");
        EXPECT_FALSE(m_Picture->IsNoticePending());
    }
    ShowAndWait(PutBytes("good.jpg", good));
    EXPECT_EQ(m_Recorder.Log.back(), "loaded");
}

// A truncated photo either fails or shows what could be decoded; in both
// cases no notice stays up.
TEST_F(PhotoViewPictureTest, TruncatedPhotoLeavesNoNotice) {
    ShowAndWait(PutJpeg("first.jpg"));
    const std::string whole = KivImageFixtures::MakeJpeg(640, 480, 3, 9);
    ShowAndWait(PutBytes("truncated.jpg", whole.substr(0, whole.size() / 3)));
    Tick(1000);
    EXPECT_EQ(m_Picture->StatusText(), "");
    EXPECT_FALSE(m_Picture->IsNoticePending());
}

// The two lines in the text face over the photo: centred, black, and white
// two pixels up and left (info at the top, the notice line below it); drawn
// here with the same face into the photo as rendered without text and
// compared pixel for pixel.
TEST_F(PhotoViewPictureTest, TextLinesArePaintedShadowedAndCentred) {
    ShowAndWait(PutJpeg("first.jpg", 96, 72, 5));
    const std::vector<uint32_t> plain = ImagePixels();
    auto expected = [&](const std::string& text, int32_t top) {
        TOwnedNode<TKivBitmap> bitmap(new TKivBitmap());
        bitmap->ChangeImageSize(Width, Height, m_Picture->PixelFormat());
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) bitmap->SetPixel(x, y, plain[size_t(y * Width + x)]);
        G::LOGFONT face;
        face.lfHeight = -19;
        face.lfFaceName = "arial";
        G::HFONT font = G::CreateFontIndirect(face);
        EXPECT_NE(font, nullptr);
        G::HDC dc = bitmap->GetDC();
        {
            G::TSelectObject select(dc, font);
            G::SetBkMode(dc, G::TRANSPARENT);
            G::SIZE size{};
            G::GetTextExtentPoint32(dc, text, size);
            const int32_t x = (Width - size.cx) / 2;
            G::SetTextColor(dc, 0x000000);
            G::TextOut(dc, x, top, text);
            G::SetTextColor(dc, 0xFFFFFF);
            G::TextOut(dc, x - 2, top - 2, text);
        }
        G::DeleteObject(font);
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) pixels.push_back(bitmap->GetPixel(x, y) & 0xFFFFFF);
        return pixels;
    };
    auto white = [](const std::vector<uint32_t>& pixels, int32_t top, int32_t bottom) {
        int count = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 0; x < Width; ++x) count += pixels[size_t(y * Width + x)] == 0xFFFFFF;
        return count;
    };

    m_Picture->SetInfoText("Info line");
    const std::vector<uint32_t> info = ImagePixels();
    EXPECT_EQ(info, expected("Info line", 5));
    EXPECT_GT(white(info, 0, 24), 20) << "the white strokes are there";
    EXPECT_EQ(white(info, 24, Height), white(plain, 24, Height)) << "nothing below the first line";

    m_Picture->SetInfoText("");
    EXPECT_EQ(ImagePixels(), plain) << "no text: the photo alone";
    m_Picture->SetStatusText("Second");
    const std::vector<uint32_t> status = ImagePixels();
    EXPECT_EQ(status, expected("Second", 25));
    EXPECT_GT(white(status, 20, 48), 20);

    // The info text that names the paused slideshow clears the notice line.
    m_Picture->SetInfoText(GetString(TTextId::PhotoZoomed));
    EXPECT_EQ(m_Picture->StatusText(), "");
}

// Frozen, the window shows the snapshot: centred with the node's colour
// round it when the node grows, its middle when the node shrinks; thawed,
// the photo is drawn again at the new size.
TEST_F(PhotoViewPictureTest, FrozenSnapshotIsCentredCutOrSurrounded) {
    ShowAndWait(PutJpeg("first.jpg", 96, 72, 6));
    Pump();
    const std::vector<uint32_t> shown = ImagePixels();
    m_Picture->SetColor(0x203040);
    m_Picture->SetFrozen(true);
    ASSERT_NE(m_Picture->Snapshot(), nullptr);

    m_Picture->SetBounds(Left, Top, Width + 20, Height + 10);
    m_Image->Invalidate();
    Pump();
    for (int32_t y = 0; y < Height + 10; ++y)
        for (int32_t x = 0; x < Width + 20; ++x) {
            const int32_t sx = x - 10, sy = y - 5;
            const bool inside = sx >= 0 && sx < Width && sy >= 0 && sy < Height;
            ASSERT_EQ(WindowPixel(Left + x, Top + y), inside ? shown[size_t(sy * Width + sx)] : 0x203040u)
                << x << "," << y;
        }

    m_Picture->SetBounds(Left, Top, Width - 30, Height - 20);
    m_Image->Invalidate();
    Pump();
    for (int32_t y = 0; y < Height - 20; ++y)
        for (int32_t x = 0; x < Width - 30; ++x)
            ASSERT_EQ(WindowPixel(Left + x, Top + y), shown[size_t((y + 10) * Width + x + 15)])
                << x << "," << y;

    m_Picture->SetFrozen(false);
    EXPECT_EQ(m_Picture->Snapshot(), nullptr);
    EXPECT_EQ(m_Picture->ImageWidth(), Width - 30);
}

}  // namespace
