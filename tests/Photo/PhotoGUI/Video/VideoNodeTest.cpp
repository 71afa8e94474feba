// The wrapper on the real engine with the video node as its window, on clips
// the encoders make, the fake clock and the null sound: the events of a whole
// playback in order, the stamped frame in the node's pixels after seeks, a
// corrupt file ending in OnFailed with the last frame kept, the node's
// placement of the picture in the video rectangle, and the black painted
// around the frame (by the node, and by the panel around the node).

#include "Photo/PhotoGUI/Video/VideoNode.h"

#include <algorithm>
#include <memory>
#include <string>

#include "ClipFixtures.h"
#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Video/VideoPlayer.h"
#include "Photo/PhotoGUI/View/VideoPlayerEx.h"
#include "Platform/System/Clock.h"
#include "VideoEvents.h"
#include "Wait.h"

using namespace Platform::Video;
using namespace KivClipFixtures;

namespace {

template <class T>
struct TFree {
    void operator()(T* o) const { TObject::Free(o); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree<T>>;

int Stamp(const TKivBitmap& picture) {
    const TKivBitmapData& image = picture.Image();
    if (!image.Bits || image.Width <= 0)
        return -1;
    return ReadFrameStamp(image.Bits, image.Width, image.Height, image.Stride);
}

// A frame of one colour, 24-bit rows bottom-up.
struct TSolidFrame {
    TSolidFrame(int32_t width, int32_t height, uint8_t blue, int64_t positionMs = 0)
        : Pixels(size_t((width * 3 + 3) & ~3) * size_t(height), blue) {
        Frame.Width = width;
        Frame.Height = height;
        Frame.Stride = (width * 3 + 3) & ~3;
        Frame.Pixels = Pixels.data();
        Frame.PositionMs = positionMs;
    }
    std::vector<uint8_t> Pixels;
    TVideoFrame Frame;
};

class VideoNodeTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Node.reset(new TVideoNode());
        m_Node->SetBounds(0, 0, 320, 240);
    }
    void TearDown() override {
        m_Player.reset();
        m_Engine.reset();
        m_Node.reset();
        KivTest::TearDown();
    }

    void MakePlayer() {
        m_Player.reset(new TVideoPlayer([this] { return m_Engine = CreateVideoEngine(); }));
        m_Events.Bind(*m_Player);
        m_Player->SetVideoWindow(m_Node.get());
    }

    std::string MakeClip(const TClipShape& shape, const std::string& file) {
        std::string error;
        EXPECT_TRUE(WriteClip(DriveC() + "/" + file, shape, error)) << error;
        return "C:\\" + file;
    }

    // Paints node (320 x 240) whole or in two parts, at an offset: the frame
    // (every byte 20) inside picture, black around it, and nothing of the
    // node left unpainted.
    ::testing::AssertionResult PaintsFrameOnBlack(TKivBitmap& node, const TRect& picture, bool inParts) {
        TOwned<TKivBitmap> canvas(new TKivBitmap());
        canvas->SetImageSize(340, 250);
        canvas->FillRect(canvas->GetImageRect(), 0x00FF00FF);
        if (inParts) {
            node.BitBlt(canvas.get(), Bounds(10, 5, 320, 100), Rect(0, 0, 320, 100), canvas->GetImageRect());
            node.BitBlt(canvas.get(), Bounds(10, 105, 320, 140), Rect(0, 100, 320, 240),
                        canvas->GetImageRect());
        } else {
            node.BitBlt(canvas.get(), Bounds(10, 5, 320, 240), Rect(0, 0, 320, 240), canvas->GetImageRect());
        }
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x) {
                const uint32_t want = PointInRect(TPoint{x, y}, picture) ? 0x141414u : 0u;
                const uint32_t got = canvas->GetPixel(x + 10, y + 5) & 0xFFFFFF;
                if (got != want)
                    return ::testing::AssertionFailure() << "node pixel " << x << ", " << y << " is "
                                                         << std::hex << got << ", not " << want;
            }
        return ::testing::AssertionSuccess();
    }

    bool Pump(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            m_Player->MessageWindow()->ProcessMessages();
            return condition();
        });
    }
    bool Saw(const std::string& line) {
        return std::find(m_Events.Lines.begin(), m_Events.Lines.end(), line) != m_Events.Lines.end();
    }
    size_t IndexOf(const std::string& line) {
        return size_t(std::find(m_Events.Lines.begin(), m_Events.Lines.end(), line) - m_Events.Lines.begin());
    }

    // Moves the clock in steps, letting the presenter show what each step
    // makes due before the next.
    void Advance(int64_t ms) {
        for (int64_t done = 0; done < ms; done += 10) {
            m_Clock->Advance(10);
            const int64_t now = m_Player->GetPosition();
            TEngineStats stats;
            ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
                m_Player->MessageWindow()->ProcessMessages();
                GetEngineStats(*m_Engine, stats);
                return !m_Player->IsPlaying() || stats.NextFrameUs > now * 1000;
            })) << "the presenter did not catch up with "
                << now << " ms";
        }
    }

    Platform::TScopedFakeClock m_Clock;
    TOwned<TVideoNode> m_Node;
    std::shared_ptr<IPlayer> m_Engine;
    TOwned<TVideoPlayer> m_Player;
    TEvents m_Events;
};

TEST_F(VideoNodeTest, APlaybackGivesItsEventsInOrderAndSeeksShowTheStampedFrame) {
    TClipShape shape;
    shape.Frames = 25;
    const std::string path = MakeClip(shape, "clip.avi");
    MakePlayer();
    m_Player->Open(path);
    ASSERT_TRUE(Pump([&] { return Saw("Playing") && Saw("Progress"); }));
    EXPECT_NEAR(double(m_Player->GetDuration()), 1000.0, 40.0);
    EXPECT_TRUE(m_Player->Started());
    EXPECT_TRUE(m_Player->CanSeek());
    ASSERT_TRUE(Pump([&] { return Stamp(*m_Node->Picture()) == 0; })) << "the first frame shows as a still";
    Advance(1100);
    ASSERT_TRUE(Pump([&] { return Saw("Ended"); }));
    EXPECT_LT(IndexOf("Opened"), IndexOf("Started"));
    EXPECT_LT(IndexOf("Started"), IndexOf("Playing"));
    EXPECT_LT(IndexOf("Playing"), IndexOf("Progress"));
    EXPECT_LT(IndexOf("Progress"), IndexOf("Ended"));
    EXPECT_FALSE(Saw("Failed 0") || Saw("Failed 1") || Saw("Failed 2"));
    ASSERT_TRUE(Pump([&] { return Stamp(*m_Node->Picture()) == 24; })) << "the last frame stays";

    for (int frame : {13, 12, 3}) {
        m_Player->SetPosition(frame * 40 + 15);
        ASSERT_TRUE(Pump([&] { return Stamp(*m_Node->Picture()) == frame; }))
            << "showing " << Stamp(*m_Node->Picture()) << " for frame " << frame;
        EXPECT_EQ(m_Node->FramePositionMs() / 40, frame);
    }
    EXPECT_EQ(m_Node->Picture()->ImageWidth(), 160);
    // 160 x 120 fitted into 320 x 240: the whole node.
    EXPECT_EQ(m_Node->Picture()->Width(), 320);
    EXPECT_EQ(m_Node->Picture()->Height(), 240);
    m_Player->ReleaseVideoControls();
}

// A file that is no media fails; the node keeps the frame it showed.
TEST_F(VideoNodeTest, ACorruptClipEndsInOnFailedAndTheNodeKeepsItsFrame) {
    TClipShape shape;
    shape.Frames = 10;
    const std::string good = MakeClip(shape, "good.avi");
    std::string garbage(64 * 1024, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) >> 3);
    KivTestSupport::WriteFile(DriveC() + "/bad.avi", garbage);
    // A real clip cut short in its header: the container breaks off.
    const std::string whole = KivTestSupport::ReadFile(DriveC() + "/good.avi");
    KivTestSupport::WriteFile(DriveC() + "/cut.avi", whole.substr(0, 200));

    MakePlayer();
    m_Player->Open(good);
    ASSERT_TRUE(Pump([&] { return Saw("Playing"); }));
    m_Player->SetPosition(5 * 40 + 15);
    ASSERT_TRUE(Pump([&] { return Stamp(*m_Node->Picture()) == 5; }));
    const int64_t shown = m_Node->FramesShown();
    for (const char* file : {"C:\\bad.avi", "C:\\cut.avi"}) {
        SCOPED_TRACE(file);
        m_Events.Lines.clear();
        m_Player->Open(file);
        ASSERT_TRUE(Pump([&] { return Saw("Failed 0") || Saw("Failed 2"); }));
        EXPECT_FALSE(Saw("Started"));
        EXPECT_EQ(Stamp(*m_Node->Picture()), 5);
        EXPECT_EQ(m_Node->FramesShown(), shown);
    }
    m_Player->ReleaseVideoControls();
}

// The picture keeps the frame's aspect inside the video rectangle, centred;
// only the newest of the frames presented before the loop comes round shows.
TEST_F(VideoNodeTest, NodeFitsTheNewestFrameIntoTheVideoRectangle) {
    EXPECT_TRUE(PaintsFrameOnBlack(*m_Node, TRect{}, true)) << "black before a frame";
    TSolidFrame first(200, 100, 10, 40), second(200, 100, 20, 80);
    m_Node->PresentFrame(first.Frame);
    m_Node->PresentFrame(second.Frame);
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        m_Node->MessageWindow()->ProcessMessages();
        return m_Node->FramesShown() > 0;
    }));
    EXPECT_EQ(m_Node->FramesShown(), 1) << "one message for both";
    EXPECT_EQ(m_Node->FramePositionMs(), 80);
    EXPECT_EQ(m_Node->Picture()->GetPixel(0, 0) & 0xFF, 20u);
    struct TCase {
        int32_t Left, Top, Width, Height;
        TRect Picture;
    } const cases[] = {
        {0, 0, 0, 0, {0, 40, 320, 200}},        // the whole node: letterboxed
        {10, 20, 100, 100, {10, 45, 110, 95}},  // a square: bars above and below
        {0, 0, 400, 100, {100, 0, 300, 100}},   // wide: bars left and right
        {0, 0, 320, 240, {0, 40, 320, 200}},
    };
    for (const auto& c : cases) {
        m_Node->SetVideoRect(c.Left, c.Top, c.Width, c.Height);
        const TKivBitmap& p = *m_Node->Picture();
        EXPECT_EQ((TRect{p.Left(), p.Top(), p.Left() + p.Width(), p.Top() + p.Height()}), c.Picture)
            << c.Width << " x " << c.Height;
        EXPECT_EQ(p.ImageDrawWidth(), p.Width()) << "the frame is stretched onto the picture";
        for (bool inParts : {false, true})
            EXPECT_TRUE(PaintsFrameOnBlack(*m_Node, c.Picture, inParts)) << c.Width << " x " << c.Height;
    }
    // A frame that is no frame changes nothing.
    TSolidFrame empty(0, 0, 0);
    m_Node->PresentFrame(empty.Frame);
    EXPECT_FALSE(m_Node->TakeFrame());
}

// The photo view's panel under its node: black wherever the node does not
// paint, with the node shown (it fills the panel) and hidden.
TEST_F(VideoNodeTest, ThePanelIsBlackWhereItsNodeIsNot) {
    TOwned<TTransparentPanel> panel(new TTransparentPanel());
    panel->SetBounds(0, 0, 320, 240);
    for (bool shown : {true, false}) {
        panel->Video()->SetVisible(shown);
        EXPECT_TRUE(PaintsFrameOnBlack(*panel, TRect{}, false)) << shown;
        EXPECT_TRUE(PaintsFrameOnBlack(*panel, TRect{}, true)) << shown;
    }
}

}  // namespace
