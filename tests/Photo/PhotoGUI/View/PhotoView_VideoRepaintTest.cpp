// The photo view over a video repaints the areas that changed, and the window
// then shows exactly what a whole repaint shows: a seeded walk of bars shown,
// hidden and sliding, frames of seeks, notices and their timeouts, in PC and
// TV presentation.

#include <random>
#include <string>
#include <vector>

#include "Graphics/ApplicationGlobal.h"
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"
#include "PhotoViewVideoFixture.h"

namespace {

using Platform::Windowing::THeadlessBackend;

class PhotoViewVideoRepaintTest : public PhotoViewVideoFixture {
protected:
    std::vector<uint32_t> Shown() {
        std::vector<uint32_t> pixels;
        pixels.reserve(size_t(ImageWidth) * ImageHeight);
        for (int32_t y = 0; y < ImageHeight; ++y)
            for (int32_t x = 0; x < ImageWidth; ++x)
                pixels.push_back(THeadlessBackend::Pixel(*m_Image->Window(), x, y));
        return pixels;
    }
    std::string Compare() {
        const std::vector<uint32_t> shown = Shown();
        m_Image->Repaint();
        const std::vector<uint32_t> whole = Shown();
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != whole[i])
                return "(" + std::to_string(i % ImageWidth) + "," + std::to_string(i / ImageWidth) +
                       "): " + std::to_string(shown[i]) + " vs " + std::to_string(whole[i]);
        return "";
    }
    // A frame of the clip's size whose pixels follow seed.
    void PresentFrame(uint32_t seed, int64_t positionMs) {
        constexpr int32_t Width = 64, Height = 36, Stride = Width * 3;
        std::vector<uint8_t> pixels(size_t(Stride) * Height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(seed * 131 + i * 7 + (i / Stride) * 29);
        Player()->Panel()->Video()->PresentFrame(
            Platform::Video::TVideoFrame{Width, Height, Stride, pixels.data(), positionMs});
    }
};

TEST_F(PhotoViewVideoRepaintTest, AreaRepaintsOverAVideoEqualAWholeRepaint) {
    int64_t paintedPixels = 0, barChanges = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        MakeView();
        const bool tv = seed % 3 == 0;
        if (tv)
            m_View->ChangePresent(true);
        OpenAndStart("C:\\clip" + std::to_string(seed) + ".avi");
        PresentFrame(seed, 0);
        Pump();
        ASSERT_TRUE(Compare().empty()) << "seed " << seed << " start";
        for (int step = 0; step < 24; ++step) {
            const int op = rnd(0, 6);
            const uint32_t paints = m_Image->PaintCount();
            switch (op) {
                case 0:
                case 1: {
                    // At once (the TV timeout, a notice) or in the PC slide.
                    const bool show = !m_View->BarsShown();
                    Player()->SlideDuration = op == 1 && !tv ? BarsSlideMs : 0;
                    m_View->ShowBars(show);
                    Player()->SlideDuration = 0;
                    ++barChanges;
                    break;
                }
                case 2: {
                    const int32_t value = rnd(0, 999);
                    m_View->TrackbarPress(nullptr, value);
                    Footer()->Dragging = false;
                    PresentFrame(uint32_t(rng()), Player()->GetDuration() * value / 999);
                    break;
                }
                case 3:
                    m_View->ShowVideoNotice(rnd(0, 7));
                    break;
                case 4:
                    Tick(uint64_t(rnd(1, 4)) * 1000);
                    break;
                case 5:
                    m_View->UpdateProgress(rnd(0, 10), 10);
                    break;
                default:
                    PresentFrame(uint32_t(rng()), rnd(0, 9999));
                    break;
            }
            Pump();
            if (m_Image->PaintCount() != paints)
                paintedPixels += m_Image->LastPaintPixels();
            const std::string where = Compare();
            ASSERT_TRUE(where.empty())
                << "seed " << seed << " step " << step << " op " << op << " at " << where;
        }
        m_Image->SetBitmap(nullptr);
        m_View.reset();
        SetTVMode(false);
    }
    EXPECT_GT(barChanges, 0);
    EXPECT_GT(paintedPixels, 0);
}

// Counts what the window's paints draw.
class TPaintedPixels : public TObject {
public:
    void Painted(TObject* sender) { Pixels += static_cast<TKivImage*>(sender)->LastPaintPixels(); }
    int64_t Pixels = 0;
};

// Showing or hiding the bars at once over a paused video repaints the bars'
// places, not the window: the bar roots' own queued repaints join the paint of
// the changed areas.
TEST_F(PhotoViewVideoRepaintTest, BarsShownOrHiddenRepaintTheirOwnPlaces) {
    MakeView();
    OpenAndStart("C:\\clip.avi");
    PresentFrame(1, 0);
    Pump();
    const int64_t bars =
        int64_t(ImageWidth) * (m_View->HeaderBar()->Height() + m_View->FooterBar()->Height());
    TPaintedPixels painted;
    m_Image->OnPaint = TNotifyEvent::Bind(&painted, &TPaintedPixels::Painted);
    for (int round = 0; round < 4; ++round) {
        const bool show = round % 2 == 0;
        const uint32_t paints = m_Image->PaintCount();
        painted.Pixels = 0;
        m_View->ShowBars(show);
        Pump();
        ASSERT_GT(m_Image->PaintCount(), paints) << round;
        EXPECT_LE(painted.Pixels, 2 * bars) << "round " << round << (show ? " shown" : " hidden");
        EXPECT_EQ(m_View->BarsShown(), show);
        EXPECT_TRUE(Compare().empty()) << round;
    }
    m_Image->OnPaint = TNotifyEvent();
}

}  // namespace
