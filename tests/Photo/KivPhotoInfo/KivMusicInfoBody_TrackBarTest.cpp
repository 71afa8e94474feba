// The position bar: where the head stands for a position, what a drag
// reports (also when it leaves the bar), what locking suppresses, and the
// bar's and head's pixels, PC and television; hosted in a window on the
// headless backend.

#include <memory>
#include <vector>

#include "../../Graphics/KivBitmapTestHost.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Photo/KivPhotoInfo/KivMusicInfoBody.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

constexpr uint32_t Grey = TKivMusicInfoTrackBar::Grey;
constexpr uint32_t White = 0xFFFFFF;
// The track bar spans the window's width: its bar (between the two 20-wide
// strips) is 300 wide, from window column 20 on.
constexpr int32_t BarWidth = 300, Inset = 20, BarHeight = 24;

class TrackBarTest : public KivTest {
public:
    void TrackStart(TObject*, int32_t p) { m_Starts.push_back(p); }
    void Track(TObject*, int32_t p) { m_Moves.push_back(p); }
    void TrackEnd(TObject*, int32_t p) { m_Ends.push_back(p); }

protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, BarWidth + 2 * Inset, BarHeight);
        m_Bar.reset(new TKivMusicInfoTrackBar());
        m_Bar->SetBounds(0, 0, BarWidth + 2 * Inset, BarHeight);
        m_Bar->OnTrackStart = TKivTrackEvent::Bind(this, &TrackBarTest::TrackStart);
        m_Bar->OnTrack = TKivTrackEvent::Bind(this, &TrackBarTest::Track);
        m_Bar->OnTrackEnd = TKivTrackEvent::Bind(this, &TrackBarTest::TrackEnd);
        m_Image->SetBitmap(m_Bar.get());
        m_Image->SetVisible(true);
        PumpMessages();
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        m_Bar.reset();
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    TWindow& Win() { return *m_Image->Window(); }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
    TOwned<TKivMusicInfoTrackBar> m_Bar;
    std::vector<int32_t> m_Starts, m_Moves, m_Ends;
};

TEST_F(TrackBarTest, PositionPlacesTheHeadWithinTheFreeTravel) {
    struct TCase {
        bool Tv;
        int32_t Travel;
        int32_t HeadSize;
        int32_t Position;
        int32_t HeadLeft;
    };
    const TCase cases[] = {
        {false, 286, 10, 999, 288}, {false, 286, 10, 0, 2}, {false, 286, 10, 500, 145},
        {true, 282, 12, 999, 285},  {true, 282, 12, 0, 3},  {true, 282, 12, 500, 144},
    };
    for (const auto& c : cases) {
        m_Bar->SetPresent(c.Tv);
        EXPECT_EQ(m_Bar->Bar()->Width(), BarWidth);
        EXPECT_EQ(m_Bar->FreeTravel(), c.Travel) << c.Tv;
        EXPECT_EQ(m_Bar->Head()->Width(), c.HeadSize);
        m_Bar->SetPosition(c.Position);
        EXPECT_EQ(m_Bar->Head()->Left(), c.HeadLeft) << c.Tv << " " << c.Position;
        EXPECT_EQ(m_Bar->Bar()->ImageHeight(), c.HeadSize);
    }
    // A locked bar keeps its head and its position.
    m_Bar->SetLocked(true);
    m_Bar->SetPosition(0);
    EXPECT_EQ(m_Bar->Position(), 500);
    // A resize keeps the position, not the pixel offset.
    m_Bar->SetLocked(false);
    m_Bar->SetPresent(false);
    m_Bar->SetPosition(999);
    m_Bar->SetBounds(0, 0, 100 + 2 * Inset, BarHeight);
    EXPECT_EQ(m_Bar->Head()->Left(), 100 - 10 - 2 * 2 + 2);
}

TEST_F(TrackBarTest, DragReportsPositionsAndALeftExitReportsZero) {
    // Press in the middle of the bar: the head centres on the pointer.
    m_Backend.MouseDown(Win(), 0, Inset + 150, 5);
    PumpMessages();
    EXPECT_TRUE(m_Bar->Dragging());
    EXPECT_EQ(m_Bar->Head()->Left(), 150 - 5 + 2);
    ASSERT_EQ(m_Starts.size(), 1u);
    EXPECT_EQ(m_Starts[0], 506);  // 145 x 999 / 286
    m_Backend.MouseMove(Win(), Inset + 200, 5);
    PumpMessages();
    // Out of the bar to the left, over the left strip and beyond the window.
    m_Backend.MouseMove(Win(), 4, 5);
    PumpMessages();
    m_Backend.MouseMove(Win(), -30, 5);
    PumpMessages();
    m_Backend.MouseUp(Win(), 0, -30, 5);
    PumpMessages();
    EXPECT_FALSE(m_Bar->Dragging());
    ASSERT_GE(m_Moves.size(), 2u);
    EXPECT_EQ(m_Moves[0], 681);  // 195 x 999 / 286
    EXPECT_EQ(m_Moves.back(), 0);
    ASSERT_EQ(m_Ends.size(), 1u);
    EXPECT_EQ(m_Ends[0], 0);
    EXPECT_EQ(m_Bar->Head()->Left(), 2);
}

TEST_F(TrackBarTest, LockedBarIgnoresTheMouse) {
    m_Bar->SetLocked(true);
    m_Backend.MouseDown(Win(), 0, Inset + 150, 5);
    m_Backend.MouseMove(Win(), Inset + 200, 5);
    m_Backend.MouseUp(Win(), 0, Inset + 200, 5);
    PumpMessages();
    EXPECT_FALSE(m_Bar->Dragging());
    EXPECT_TRUE(m_Starts.empty());
    EXPECT_TRUE(m_Moves.empty());
    EXPECT_TRUE(m_Ends.empty());
    EXPECT_EQ(m_Bar->Head()->Left(), 2);
}

TEST_F(TrackBarTest, BarAndHeadPixels) {
    struct TPixel {
        int32_t X, Y;
        uint32_t Color;
    };
    struct TCase {
        bool Tv;
        bool Highlighted;
        std::vector<TPixel> Bar;  // at position 0: the head's left is the end margin
        std::vector<TPixel> Head;
    };
    const TCase cases[] = {
        {false,
         false,
         {{0, 0, Grey},
          {1, 9, Grey},
          {2, 0, 0},
          {100, 4, Grey},
          {100, 3, 0},
          {100, 5, 0},
          {297, 4, Grey},
          {297, 3, 0},
          {298, 0, Grey},
          {299, 9, Grey}},
         {{0, 0, Grey},
          {9, 9, Grey},
          {1, 1, 0},
          {2, 2, 0},
          {3, 3, Grey},
          {6, 6, Grey},
          {7, 7, 0},
          {8, 1, 0}}},
        {false, true, {}, {{0, 5, Grey}, {3, 3, White}, {6, 6, White}, {7, 6, 0}}},
        {true,
         false,
         {{2, 11, Grey},
          {3, 0, 0},
          {100, 5, Grey},
          {100, 6, Grey},
          {100, 4, 0},
          {100, 7, 0},
          {296, 6, Grey},
          {297, 0, Grey},
          {299, 11, Grey}},
         {{0, 0, Grey}, {11, 11, Grey}, {2, 2, 0}, {3, 3, Grey}, {8, 8, Grey}, {9, 9, 0}}},
        {true, true, {}, {{3, 3, White}, {8, 8, White}, {9, 8, 0}}},
    };
    for (const auto& c : cases) {
        m_Bar->SetPresent(c.Tv);
        m_Bar->SetPosition(0);
        m_Bar->Head()->SetHighlighted(c.Highlighted);
        for (const auto& p : c.Bar)
            EXPECT_EQ(m_Bar->Bar()->GetPixel(p.X, p.Y) & 0xFFFFFF, p.Color)
                << "bar tv " << c.Tv << " at " << p.X << "," << p.Y;
        for (const auto& p : c.Head)
            EXPECT_EQ(m_Bar->Head()->GetPixel(p.X, p.Y) & 0xFFFFFF, p.Color)
                << "head tv " << c.Tv << " lit " << c.Highlighted << " at " << p.X << "," << p.Y;
    }
    // Seen in the window: the head's frame and the line beside it.
    m_Bar->SetPresent(false);
    m_Bar->Head()->SetHighlighted(false);
    PumpMessages();
    const int32_t mid = BarHeight / 2;
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), Inset + 2, mid), Grey);
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), Inset + 100, mid - 1), Grey);
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), Inset + 100, 0), 0u);
}

// Damage: each drag step redraws the bar's area at most twice over, never
// the window around it.
TEST(TrackBarDamage, EachDragStepRepaintsAtMostTwiceTheBar) {
    TFakeHost host(BarWidth + 2 * Inset + 200, 100);
    TOwned<TKivBitmap> root(new TKivBitmap());
    root->SetBounds(0, 0, BarWidth + 2 * Inset + 200, 100);
    TOwned<TKivMusicInfoTrackBar> bar(new TKivMusicInfoTrackBar());
    bar->SetBounds(100, 40, BarWidth + 2 * Inset, BarHeight);
    bar->SetParent(root.get());
    host.SetBitmap(root.get());
    host.ProcessMessages();
    TKivBitmap* line = bar->Bar();
    const int64_t barArea = int64_t(line->Width()) * line->Height();
    bar->BarMouseDown(line, mbLeft, ssLeft, 5, 5);
    host.ProcessMessages();
    for (int step = 1; step <= 100; ++step) {
        host.Painted.clear();
        const int fullPaints = host.FullPaintCount;
        bar->BarMouseMove(line, ssLeft, 5 + step * 3 % BarWidth, 5);
        host.ProcessMessages();
        int64_t painted = 0;
        for (const TRect& r : host.Painted) painted += int64_t(r.Right - r.Left) * (r.Bottom - r.Top);
        EXPECT_EQ(host.FullPaintCount, fullPaints) << step;
        EXPECT_GT(painted, 0) << step;
        EXPECT_LE(painted, 2 * barArea) << step;
    }
    bar->BarMouseUp(line, mbLeft, 0, 200, 5);
    host.SetBitmap(nullptr);
}

}  // namespace
