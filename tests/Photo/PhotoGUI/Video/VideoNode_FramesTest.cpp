// The node's frame hand-over: the presenter writes into free frame buffers
// and the picture shares the one the loop took. Every picture must hold
// exactly the rows of the newest frame presented before the take (whatever
// the sizes and strides, through a buffer or the spare copy), a picture on
// show is never written into, an image shared from the picture keeps its
// pixels, and a presenter thread racing the loop never shows a torn or an
// older frame.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"
#include "Wait.h"

using Platform::Video::TVideoFrame;

namespace {

template <class T>
struct TFree {
    void operator()(T* o) const { TObject::Free(o); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree<T>>;

// A frame whose every byte tells its seed, row and column apart; Stride may
// exceed the packed row (engines pad rows).
struct TPatternFrame {
    TPatternFrame(int32_t width, int32_t height, int32_t stride, uint8_t seed)
        : Pixels(size_t(stride) * size_t(height), 0xEE) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width * 3; ++x)
                Pixels[size_t(y) * size_t(stride) + size_t(x)] = uint8_t(seed + y * 7 + x * 3);
        Frame = TVideoFrame{width, height, stride, Pixels.data(), int64_t(seed) * 40};
    }
    std::vector<uint8_t> Pixels;
    TVideoFrame Frame;
};

// The plain expectation: the picture's rows are the frame's rows.
::testing::AssertionResult ShowsRowsOf(const TKivBitmap& picture, const TVideoFrame& frame) {
    const TKivBitmapData& image = picture.Image();
    if (image.Width != frame.Width || image.Height != frame.Height)
        return ::testing::AssertionFailure() << "image " << image.Width << " x " << image.Height << ", frame "
                                             << frame.Width << " x " << frame.Height;
    for (int32_t y = 0; y < frame.Height; ++y)
        if (std::memcmp(image.Bits + size_t(y) * size_t(image.Stride),
                        frame.Pixels + size_t(y) * size_t(frame.Stride), size_t(frame.Width) * 3) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

class VideoNodeFramesTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Node.reset(new TVideoNode());
        m_Node->SetBounds(0, 0, 320, 240);
    }
    void TearDown() override {
        m_Node.reset();
        KivTest::TearDown();
    }
    // Lets the loop take what the message announces.
    bool PumpUntilShown(int64_t frames) {
        return KivTestSupport::WaitUntil([&] {
            m_Node->MessageWindow()->ProcessMessages();
            return m_Node->FramesShown() >= frames;
        });
    }

    TOwned<TVideoNode> m_Node;
};

// Sizes and strides change: a new size goes through the spare copy, the
// frames after it through the buffers; both give the frame's rows.
TEST_F(VideoNodeFramesTest, EveryTakeShowsTheNewestFramesRowsWhateverItsSizeAndStride) {
    struct TStep {
        int32_t Width, Height, Stride;
        int Presented;  // frames presented before the take; the last shows
    } const steps[] = {
        {200, 100, 600, 1}, {200, 100, 600, 1}, {200, 100, 600, 3},
        {200, 100, 600, 1}, {33, 17, 100, 1},  // packed rows of 99 bytes padded to 100
        {33, 17, 100, 2},   {33, 17, 112, 1},  // the engine pads more: only the strides differ
        {200, 100, 600, 4}, {1, 1, 4, 1},       {200, 100, 608, 2},
    };
    uint8_t seed = 1;
    int64_t shown = 0;
    for (const TStep& step : steps) {
        SCOPED_TRACE(std::to_string(step.Width) + " x " + std::to_string(step.Height) + " stride " +
                     std::to_string(step.Stride));
        std::vector<std::unique_ptr<TPatternFrame>> frames;
        for (int i = 0; i < step.Presented; ++i) {
            frames.push_back(std::make_unique<TPatternFrame>(step.Width, step.Height, step.Stride, seed++));
            m_Node->PresentFrame(frames.back()->Frame);
        }
        ASSERT_TRUE(PumpUntilShown(++shown));
        EXPECT_EQ(m_Node->FramesShown(), shown) << "one message for the frames presented together";
        EXPECT_TRUE(ShowsRowsOf(*m_Node->Picture(), frames.back()->Frame));
        EXPECT_EQ(m_Node->FramePositionMs(), frames.back()->Frame.PositionMs);
    }
}

// Frames presented while a picture is on show go elsewhere: the picture keeps
// its pixels until the loop takes the next one; an image shared from the
// picture keeps them for good.
TEST_F(VideoNodeFramesTest, APictureOnShowAndAnImageSharedFromItAreNeverWrittenInto) {
    TPatternFrame first(64, 48, 192, 1);
    m_Node->PresentFrame(first.Frame);
    ASSERT_TRUE(m_Node->TakeFrame());
    TOwned<TKivBitmap> kept(new TKivBitmap(nullptr));
    kept->ShareImage(m_Node->Picture());
    std::vector<std::unique_ptr<TPatternFrame>> later;
    for (uint8_t seed = 2; seed < 12; ++seed) {
        later.push_back(std::make_unique<TPatternFrame>(64, 48, 192, seed));
        m_Node->PresentFrame(later.back()->Frame);
        // Presented, not taken yet: the picture is the frame taken before.
        EXPECT_TRUE(ShowsRowsOf(*m_Node->Picture(), seed == 2 ? first.Frame : later[later.size() - 2]->Frame))
            << "seed " << int(seed);
        ASSERT_TRUE(m_Node->TakeFrame());
        EXPECT_TRUE(ShowsRowsOf(*m_Node->Picture(), later.back()->Frame));
        EXPECT_TRUE(ShowsRowsOf(*kept, first.Frame)) << "seed " << int(seed);
    }
    // Many frames before one take: the newest shows, the shared image stays.
    TPatternFrame a(64, 48, 192, 40), b(64, 48, 192, 41), c(64, 48, 192, 42);
    for (const TPatternFrame* f : {&a, &b, &c}) m_Node->PresentFrame(f->Frame);
    ASSERT_TRUE(m_Node->TakeFrame());
    EXPECT_TRUE(ShowsRowsOf(*m_Node->Picture(), c.Frame));
    EXPECT_TRUE(ShowsRowsOf(*kept, first.Frame));
    EXPECT_FALSE(m_Node->TakeFrame()) << "nothing pending";
}

// A presenter thread racing the loop: every picture taken is one whole frame
// (all its bytes one value), never older than the one before, and the last
// one shows in the end.
TEST_F(VideoNodeFramesTest, APresenterThreadRacingTheLoopNeverShowsATornOrOlderFrame) {
    constexpr int Frames = 300;
    constexpr int32_t Width = 96, Height = 64, Stride = Width * 3;
    std::atomic<bool> done{false};
    std::thread presenter([&] {
        std::vector<uint8_t> pixels(size_t(Stride) * Height);
        for (int i = 1; i <= Frames; ++i) {
            std::fill(pixels.begin(), pixels.end(), uint8_t(i % 251 + 1));
            m_Node->PresentFrame(TVideoFrame{Width, Height, Stride, pixels.data(), i});
        }
        done = true;
    });
    int64_t lastPosition = 0;
    int torn = 0, older = 0;
    const bool finished = KivTestSupport::WaitUntil(
        [&] {
            if (m_Node->TakeFrame()) {
                const TKivBitmapData& image = m_Node->Picture()->Image();
                const uint8_t value = image.Bits[0];
                for (int32_t y = 0; y < image.Height; ++y)
                    for (int32_t x = 0; x < image.Width * 3; ++x)
                        if (image.Bits[size_t(y) * size_t(image.Stride) + size_t(x)] != value) {
                            ++torn;
                            y = image.Height;
                            break;
                        }
                const int64_t position = m_Node->FramePositionMs();
                if (position < lastPosition || value != uint8_t(position % 251 + 1))
                    ++older;
                lastPosition = position;
            }
            return done && lastPosition == Frames;
        },
        KivTestSupport::OutcomeBoundMs, 0);
    presenter.join();
    EXPECT_TRUE(finished) << "the last frame shown was " << lastPosition;
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(older, 0);
    EXPECT_GE(m_Node->FramesShown(), 1);
}

// A node freed with a frame announced but not taken: the message goes with
// its window and nothing reaches the freed node.
TEST_F(VideoNodeFramesTest, ANodeFreedWithAFramePendingTakesNothingAfterwards) {
    TPatternFrame frame(32, 16, 96, 3);
    m_Node->PresentFrame(frame.Frame);
    m_Node.reset();
    for (int i = 0; i < 3; ++i) Platform::ProcessMessages();
    SUCCEED() << "no use of the freed node (the sanitizer builds check)";
}

}  // namespace
