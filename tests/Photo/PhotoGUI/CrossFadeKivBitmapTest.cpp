// The cross-fade picture: the blend's bytes, and the fade on a headless window
// driven by the fake clock (frames, their end, the loaded events, what ends a
// fade early, and what fades nothing).

#include <memory>
#include <string>
#include <vector>

#include "CrossFadeExpected.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/CrossFadeKivBitmap.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "Screenshot.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

// Writes down the picture's notices and what the window and the loop saw.
class TFadeRecorder : public TObject, public Platform::TMessageHandler {
public:
    void Loaded(TObject*) {
        Log.push_back("loaded");
        FramesAtLoaded.push_back(Picture ? Picture->FadeFrameCount() : 0);
    }
    void WindowMessage(Platform::TMessage& message, bool&) {
        if (message.Msg == WM_KEYDOWN)
            Log.push_back(Picture->Fading() ? "key while fading" : "key");
    }
    void HandleMessage(Platform::TMessage& message) override {
        if (message.Msg == Platform::WM_USER + 7)
            Log.push_back(Picture->Fading() ? "call while fading" : "call");
    }

    TCrossFadeKivBitmap* Picture = nullptr;
    std::vector<std::string> Log;
    std::vector<uint32_t> FramesAtLoaded;
};

// A photo whose every pixel differs from its neighbours, by seed.
std::string GradientPhoto(int32_t width, int32_t height, int seed) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t((x * 3 + seed) & 255) |
                                                            uint32_t((y * 5 + seed * 7) & 255) << 8 |
                                                            uint32_t((x * y + seed * 13) & 255) << 16;
    return KivTestSupport::BmpOf(pixels, width, height);
}

constexpr int32_t PictureLeft = 16, PictureTop = 8, PictureWidth = 64, PictureHeight = 48;

class CrossFadeKivBitmapTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        ClearPendingSaves();
        SetBackend(&m_Backend);
        for (int seed : {1, 2, 3})
            KivTestSupport::WriteFile(DriveC() + "/" + std::to_string(seed) + ".bmp",
                                      GradientPhoto(PictureWidth, PictureHeight, seed * 40));
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 160, 120);
        m_Image->SetVisible(true);
        m_Image->OnWindowMessage =
            TMethod<void(Platform::TMessage&, bool&)>::Bind(&m_Recorder, &TFadeRecorder::WindowMessage);
        MakePicture();
        m_Image->SetBitmap(m_Picture.get());
        Pump();
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        m_Picture.reset();
        EXPECT_TRUE(KivTestSupport::WaitUntil([] {
            Platform::ProcessMessages();
            return PendingSaveCount() == 0 &&
                   Platform::Imaging::PhotoPlayerDetail::PhotoDecodesPending() == 0;
        }));
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }

    void MakePicture() {
        m_Picture = std::make_unique<TCrossFadeKivBitmap>();
        m_Picture->SetBounds(PictureLeft, PictureTop, PictureWidth, PictureHeight);
        m_Picture->OnLoaded = TNotifyEvent::Bind(&m_Recorder, &TFadeRecorder::Loaded);
        m_Recorder.Picture = m_Picture.get();
    }
    void Pump() {
        PumpMessages();
        Platform::ProcessMessages();
    }
    bool PumpUntil(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            Pump();
            return condition();
        });
    }
    // Shows a photo without a fade and waits for it.
    void ShowPlain(int seed) {
        const bool crossFade = m_Picture->CrossFade();
        m_Picture->SetCrossFade(false);
        m_Picture->ShowPhoto("C:\\" + std::to_string(seed) + ".bmp");
        ASSERT_TRUE(PumpUntil([&] { return !m_Picture->Loading(); }));
        Pump();  // the toolkit composes the picture
        m_Picture->SetCrossFade(crossFade);
    }
    // Starts a fading change to seed's photo; true once its first frame is drawn.
    bool StartFade(int seed) {
        m_Picture->SetCrossFade(true);
        m_Picture->ShowPhoto("C:\\" + std::to_string(seed) + ".bmp");
        return PumpUntil([&] { return m_Picture->Fading() || !m_Picture->Loading(); }) && m_Picture->Fading();
    }
    std::vector<uint32_t> PictureImage() {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < PictureHeight; ++y)
            for (int32_t x = 0; x < PictureWidth; ++x) pixels.push_back(m_Picture->GetPixel(x, y) & 0xFFFFFF);
        return pixels;
    }
    std::vector<uint32_t> WindowImage() {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < PictureHeight; ++y)
            for (int32_t x = 0; x < PictureWidth; ++x)
                pixels.push_back(
                    THeadlessBackend::Pixel(*m_Image->Window(), PictureLeft + x, PictureTop + y) & 0xFFFFFF);
        return pixels;
    }
    static std::vector<uint32_t> Blended(const std::vector<uint32_t>& old, const std::vector<uint32_t>& next,
                                         int alpha) {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < old.size(); ++i) out.push_back(ExpectedFadePixel(old[i], next[i], alpha));
        return out;
    }
    // The new photo as the picture renders it, in a picture of its own.
    std::vector<uint32_t> Rendered(int seed) {
        TKivPhotoBitmap other;
        other.SetBounds(0, 0, PictureWidth, PictureHeight);
        TFadeRecorder recorder;
        other.OnLoaded = TNotifyEvent::Bind(&recorder, &TFadeRecorder::Loaded);
        other.ShowPhoto("C:\\" + std::to_string(seed) + ".bmp");
        EXPECT_TRUE(PumpUntil([&] { return !other.Loading(); }));
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < PictureHeight; ++y)
            for (int32_t x = 0; x < PictureWidth; ++x) pixels.push_back(other.GetPixel(x, y) & 0xFFFFFF);
        return pixels;
    }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
    TFadeRecorder m_Recorder;
    std::unique_ptr<TCrossFadeKivBitmap> m_Picture;
};

}  // namespace

// Golden bytes of the blend on a 2 x 2 picture: the start (5), the middle, the
// last frame's weight and the end (255), where the new picture is reached.
TEST(CrossFadeBlend, GoldenBytesAtKnownWeights) {
    const uint8_t old[12] = {0, 255, 100, 200, 10, 128, 50, 0, 255, 1, 77, 254};
    const uint8_t next[12] = {255, 0, 200, 100, 10, 129, 60, 255, 0, 0, 78, 255};
    struct TCase {
        uint8_t Alpha;
        uint8_t Frame[12];
    };
    const TCase cases[] = {
        {5, {5, 249, 102, 197, 10, 128, 50, 5, 249, 0, 77, 254}},
        {128, {128, 126, 150, 149, 10, 128, 55, 128, 126, 0, 77, 254}},
        {254, {254, 0, 199, 100, 10, 128, 59, 254, 0, 0, 77, 254}},
        {255, {255, 0, 200, 100, 10, 129, 60, 255, 0, 0, 78, 255}},
    };
    auto bitmap = [](const uint8_t* bytes) {
        TKivGdiBitmapRef b = TKivGdiBitmapRef::Make();
        b->SetSize(2, 2, false, pf24bit);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t i = 0; i < 6; ++i) b->GetBits()[y * b->GetStride() + i] = bytes[y * 6 + i];
        return b;
    };
    TKivGdiBitmapRef from = bitmap(old), towards = bitmap(next);
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Alpha));
        uint8_t row[12] = {};
        CrossFadeBlendRow(row, old, next, 12, c.Alpha);
        EXPECT_EQ(std::vector<uint8_t>(row, row + 12), std::vector<uint8_t>(c.Frame, c.Frame + 12));
        TKivGdiBitmapRef frame = bitmap(old);
        ASSERT_TRUE(CrossFadeBlend(*frame, *from, *towards, c.Alpha));
        for (int32_t y = 0; y < 2; ++y)
            EXPECT_EQ(std::vector<uint8_t>(frame->GetBits() + y * frame->GetStride(),
                                           frame->GetBits() + y * frame->GetStride() + 6),
                      std::vector<uint8_t>(c.Frame + y * 6, c.Frame + y * 6 + 6));
    }
    // Bitmaps of another size or format are refused and the frame is left alone.
    TKivGdiBitmapRef wide = TKivGdiBitmapRef::Make();
    wide->SetSize(3, 2, false, pf24bit);
    TKivGdiBitmapRef deep = TKivGdiBitmapRef::Make();
    deep->SetSize(2, 2, false, pf32bit);
    EXPECT_FALSE(CrossFadeBlend(*from, *wide, *towards, 100));
    EXPECT_FALSE(CrossFadeBlend(*from, *deep, *towards, 100));
    EXPECT_EQ(from->GetBits()[1], 255);

    // The weight: 5 at the start, 255 once the time is up, eased between.
    EXPECT_EQ(CrossFadeAlpha(0, 750), 5);
    EXPECT_EQ(CrossFadeAlpha(375, 750), 130);
    EXPECT_EQ(CrossFadeAlpha(750, 750), 255);
    EXPECT_EQ(CrossFadeAlpha(5000, 750), 255);
}

// Frames on the window's surface at the picture's place, one per refresh on
// the clock, each the blend at its time; the loop serves keys and calls
// meanwhile; the last frame is never the new picture, which the picture draws
// itself once the time is up; only then the loaded event fires.
TEST_F(CrossFadeKivBitmapTest, AFadeDrawsTimedFramesThenThePictureAndTheLoadedEvent) {
    ShowPlain(1);
    const std::vector<uint32_t> old = PictureImage();
    ASSERT_EQ(WindowImage(), old);
    const std::vector<uint32_t> next = Rendered(2);
    ASSERT_NE(old, next);
    m_Recorder.Log.clear();
    m_Recorder.FramesAtLoaded.clear();

    ASSERT_TRUE(StartFade(2));
    const uint64_t start = Platform::Clock().Ticks();
    EXPECT_TRUE(m_Picture->Loading());
    EXPECT_TRUE(m_Recorder.Log.empty());
    EXPECT_EQ(m_Picture->FadeFrameCount(), 1u);
    EXPECT_EQ(WindowImage(), Blended(old, next, 5));
    EXPECT_EQ(PictureImage(), old) << "the picture's own image changes only at the end";

    Platform::TMessageWindow bus;
    ASSERT_TRUE(bus.Create(m_Recorder));
    std::vector<uint32_t> last;
    int frames = 1;
    for (int step = 1; m_Picture->Fading() && step < 200; ++step) {
        if (step == 10) {
            m_Backend.KeyDown(*m_Image->Window(), 'K');
            Platform::PostMessage(bus.Handle(), Platform::WM_USER + 7, 0, 0);
        }
        last = WindowImage();
        m_Clock->Advance(CrossFadeFrameMs);
        Pump();
        if (!m_Picture->Fading())
            break;
        ++frames;
        const int64_t elapsed = int64_t(Platform::Clock().Ticks() - start);
        ASSERT_EQ(WindowImage(), Blended(old, next, CrossFadeAlpha(elapsed, 750))) << elapsed;
    }
    EXPECT_FALSE(m_Picture->Fading());
    EXPECT_EQ(int(m_Picture->FadeFrameCount()), frames);
    EXPECT_GE(frames, 40) << "one frame per refresh over 750 ms";
    EXPECT_NE(last, next) << "the last frame is not the new picture";
    EXPECT_EQ(m_Recorder.Log, (std::vector<std::string>{"key while fading", "call while fading", "loaded"}));
    EXPECT_EQ(m_Recorder.FramesAtLoaded, std::vector<uint32_t>{uint32_t(frames)});
    EXPECT_FALSE(m_Picture->Loading());
    EXPECT_EQ(PictureImage(), next);
    Pump();
    EXPECT_EQ(WindowImage(), next) << "the toolkit composes the final picture";
}

// FadeDuration 0 draws no frame; CrossFade switched on after the load started
// does not fade that photo; a picture of no size or without a host window
// fades nothing: in every case the final picture and the loaded event come at
// the decode.
TEST_F(CrossFadeKivBitmapTest, NothingFadesWithoutTimeAPendingSnapshotASizeOrAWindow) {
    ShowPlain(1);
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        bool CrossFadeOnLoad;
    };
    const TCase cases[] = {
        {"duration 0", [&] { m_Picture->FadeDuration = 0; }, true},
        {"switched on late", [&] {}, false},
        {"no size", [&] { m_Picture->SetBounds(PictureLeft, PictureTop, 0, 0); }, true},
        {"no window", [&] { m_Image->SetBitmap(nullptr); }, true},
    };
    int seed = 2;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Image->SetBitmap(nullptr);
        MakePicture();
        m_Image->SetBitmap(m_Picture.get());
        ShowPlain(seed == 2 ? 3 : 1);
        c.Arrange();
        m_Recorder.Log.clear();
        m_Picture->SetCrossFade(c.CrossFadeOnLoad);
        m_Picture->ShowPhoto("C:\\" + std::to_string(seed) + ".bmp");
        m_Picture->SetCrossFade(true);
        ASSERT_TRUE(PumpUntil([&] { return !m_Picture->Loading(); }));
        EXPECT_FALSE(m_Picture->Fading());
        EXPECT_EQ(m_Picture->FadeFrameCount(), 0u);
        EXPECT_EQ(m_Recorder.Log, std::vector<std::string>{"loaded"});
        if (m_Picture->Width() > 0) {
            EXPECT_EQ(PictureImage(), Rendered(seed));
        }
        seed = seed == 2 ? 3 : 2;
    }
}

// A new photo during a fade first ends it with the final picture and its
// loaded event, then fades from that picture; destruction ends a fade without
// the event, and the fade's timer goes with the picture.
TEST_F(CrossFadeKivBitmapTest, ANewPhotoOrTheEndOfThePictureEndsARunningFade) {
    ShowPlain(1);
    const std::vector<uint32_t> second = Rendered(2), third = Rendered(3);
    m_Recorder.Log.clear();
    ASSERT_TRUE(StartFade(2));
    m_Clock->Advance(5 * CrossFadeFrameMs);
    Pump();
    ASSERT_TRUE(m_Picture->Fading());

    m_Picture->ShowPhoto("C:\\3.bmp");
    EXPECT_EQ(m_Recorder.Log, std::vector<std::string>{"loaded"});
    EXPECT_FALSE(m_Picture->Fading());
    EXPECT_EQ(PictureImage(), second);
    ASSERT_TRUE(PumpUntil([&] { return m_Picture->Fading(); }));
    // The second frame: the toolkit may compose the ended fade's picture over the first.
    m_Clock->Advance(CrossFadeFrameMs);
    Pump();
    EXPECT_EQ(WindowImage(), Blended(second, third, CrossFadeAlpha(CrossFadeFrameMs, 750)))
        << "the next fade starts from the final picture";

    m_Clock->Advance(5 * CrossFadeFrameMs);
    Pump();
    ASSERT_TRUE(m_Picture->Fading());
    m_Image->SetBitmap(nullptr);
    m_Picture.reset();
    m_Clock->Advance(CrossFadeFrameMs);
    Pump();
    EXPECT_EQ(m_Recorder.Log, std::vector<std::string>{"loaded"});
}

// A fade the owner starts with bitmaps of its own fires no loaded event and
// leaves the picture itself on the window once it ends; bitmaps of another
// size fade nothing.
TEST_F(CrossFadeKivBitmapTest, AnOwnersFadeEndsWithThePictureOnTheWindow) {
    ShowPlain(1);
    const std::vector<uint32_t> shown = PictureImage();
    m_Recorder.Log.clear();
    auto solid = [](int32_t width, uint8_t value) {
        TKivGdiBitmapRef bitmap = TKivGdiBitmapRef::Make();
        bitmap->SetSize(width, PictureHeight, false, pf24bit);
        for (int32_t y = 0; y < PictureHeight; ++y)
            for (int32_t i = 0; i < width * 3; ++i) bitmap->GetBits()[y * bitmap->GetStride() + i] = value;
        return bitmap;
    };
    EXPECT_FALSE(m_Picture->CrossFade(solid(PictureWidth + 1, 0), solid(PictureWidth + 1, 255)));
    ASSERT_TRUE(m_Picture->CrossFade(solid(PictureWidth, 0), solid(PictureWidth, 255)));
    EXPECT_EQ(WindowImage(), std::vector<uint32_t>(shown.size(), 0x050505));
    for (int step = 0; m_Picture->Fading() && step < 200; ++step) {
        m_Clock->Advance(CrossFadeFrameMs);
        Pump();
    }
    EXPECT_FALSE(m_Picture->Fading());
    Pump();
    EXPECT_EQ(WindowImage(), shown);
    EXPECT_TRUE(m_Recorder.Log.empty());
}
