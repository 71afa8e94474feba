// Scroll arithmetic of the list: clamping, the wheel, the thumb and its snap.
// All lists are 520 px high (ten rows of 52 px): header 416, filler 468.

#include <gtest/gtest.h>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/System/Clock.h"

namespace {

using namespace ListViewTest;

constexpr int32_t H = 520, HH = 416;

class MusicListViewScrollTest : public KivTest {
protected:
    TOwned<TMusicListView> Make(int32_t rows) { return MakeList(m_Skin.Bitmaps(), 300, H, rows); }
    static void ShowAt(TMusicListView& list, int32_t top) {
        list.Panel()->SetTop(top);
        list.UpdateScrollBar();
    }
    TSyntheticSkin m_Skin{47};
};

TEST_F(MusicListViewScrollTest, ClampingKeepsThePanelInItsRange) {
    const struct {
        int32_t Rows, Top, Clamped;
    } cases[] = {
        {0, -416, -364},     // empty: the panel cannot leave the list's bottom
        {0, 0, 0},           // header fully shown
        {20, 0, 0},          // header fully shown is allowed
        {20, 100, 0},        // never below the list top
        {20, -2000, -1404},  // last row at the top, filler below it
    };
    for (const auto& c : cases) {
        auto list = Make(c.Rows);
        list->Panel()->SetTop(c.Top);
        list->ClampScroll();
        EXPECT_EQ(list->Panel()->Top(), c.Clamped) << c.Rows << " rows at " << c.Top;
    }
}

TEST_F(MusicListViewScrollTest, ThumbGeometryForEmptyExactAndLongerLists) {
    const struct {
        int32_t Rows, Top;
        bool Visible;
        int32_t ThumbTop, ThumbHeight;
    } cases[] = {
        {0, -364, true, 0, 514},     // empty, header in view: 99 %
        {0, -416, false, 0, 0},      // empty, header out of view
        {9, -364, true, 0, 514},     // R = 0, header in view
        {9, -416, false, 0, 0},      // R = 0, neither header nor end passed
        {9, -468, true, 6, 514},     // R = 0, end passed: at the bottom
        {20, -416, true, 0, 463},    // R = 572: height H - R div 10
        {20, -702, true, 28, 463},   // halfway: (286 x 57) div 572
        {20, -988, true, 57, 463},   // at the end
        {20, -1092, true, 57, 463},  // past the end: held at H - height
    };
    for (const auto& c : cases) {
        auto list = Make(c.Rows);
        ShowAt(*list, c.Top);
        TMusicListViewScrollBar* thumb = list->ScrollBar();
        EXPECT_EQ(thumb->Visible(), c.Visible) << c.Rows << " rows at " << c.Top;
        EXPECT_EQ(thumb->Top(), c.ThumbTop) << c.Rows << " rows at " << c.Top;
        if (c.Visible) {
            EXPECT_EQ(thumb->Height(), c.ThumbHeight) << c.Rows << " rows at " << c.Top;
        }
    }
}

TEST_F(MusicListViewScrollTest, TheWheelScrollsTwoRowsAndStopsAtHeaderAndEnd) {
    const struct {
        int32_t Rows, Top, Delta, After;
    } cases[] = {
        {20, -416, -120, -520},  // one notch down: 104 px
        {20, -520, 120, -416},   // and back
        {20, -416, 120, -416},   // up from the first row stops at the header
        {20, -364, 120, -364},   // header already showing: nothing
        {20, -936, -120, -988},  // stops with the last row one row above the bottom
        {20, -988, -120, -988},  // and stays there
        {20, -416, -240, -624},  // two notches
        {0, -364, -120, -364},   // empty list
    };
    for (const auto& c : cases) {
        auto list = Make(c.Rows);
        list->Panel()->SetTop(c.Top);
        list->MouseWheel(list.get(), {}, c.Delta, 0, 0);
        EXPECT_EQ(list->Panel()->Top(), c.After) << c.Rows << " rows at " << c.Top << " delta " << c.Delta;
    }
}

TEST_F(MusicListViewScrollTest, DraggingTheThumbMapsItsTopOntoTheContent) {
    auto list = Make(20);
    ShowAt(*list, -HH);
    list->ThumbMouseDown(nullptr, mbLeft, {}, 4, 10);
    ASSERT_TRUE(list->ThumbDragging());
    const struct {
        int32_t MouseY, ThumbTop, PanelTop;
    } moves[] = {
        {38, 28, -697},   // Round(572 x 28 / 57) = 281
        {10, 0, -416},    // back to the grab point
        {500, 57, -988},  // held at the bottom
        {-50, 0, -416},   // and at the top
    };
    for (const auto& m : moves) {
        // The mouse position is in the thumb's coordinates, which move with it.
        list->ThumbMouseMove(nullptr, {}, 4, m.MouseY - list->ScrollBar()->Top());
        EXPECT_EQ(list->ScrollBar()->Top(), m.ThumbTop) << m.MouseY;
        EXPECT_EQ(list->Panel()->Top(), m.PanelTop) << m.MouseY;
    }
    // A thumb as high as the list (D = 0) shows the first row at the top.
    list->Panel()->SetTop(-600);
    list->ScrollBar()->SetBounds(list->ScrollBar()->Left(), 0, list->ScrollBar()->Width(), H);
    list->ThumbMouseMove(nullptr, {}, 4, 20);
    EXPECT_EQ(list->Panel()->Top(), -HH);
    list->ThumbCaptureRelease(nullptr, nullptr);
    EXPECT_FALSE(list->ThumbDragging());
}

TEST_F(MusicListViewScrollTest, ReleasingTheThumbSnapsToARowBoundaryOnTheClock) {
    Platform::TScopedFakeClock clock;
    auto list = Make(20);
    const struct {
        int32_t Top, Rest, Duration;
    } cases[] = {
        {-HH - 30, -HH - 52, 456},    // 30 of 52 px out: 22 px further, Round((1 - e^-2.2) x 400 + 100)
        {-HH - 20, -HH, 446},         // 20 px out: back 20 px
        {-HH - 104, -HH - 104, 100},  // on a boundary: nothing to move
    };
    for (const auto& c : cases) {
        list->Panel()->SetTop(c.Top);
        const uint64_t start = clock->Ticks();
        list->ThumbMouseUp(nullptr, mbLeft, {}, 0, 0);
        EXPECT_EQ(list->Panel()->Top(), c.Rest) << c.Top;
        EXPECT_EQ(list->LastAnimationDurationMs(), c.Duration) << c.Top;
        EXPECT_LE(clock->Ticks() - start, uint64_t(c.Duration)) << c.Top;
        EXPECT_EQ(list->LayoutLock(), 0);
    }
}

TEST_F(MusicListViewScrollTest, AnEasingThatNeverArrivesStillEndsAtTheFinalValue) {
    Platform::TScopedFakeClock clock;
    auto list = Make(20);
    list->Easing = [](int64_t, int64_t, int distance) { return distance / 2; };
    list->Panel()->SetTop(-HH - 30);
    const uint64_t start = clock->Ticks();
    list->ThumbMouseUp(nullptr, mbLeft, {}, 0, 0);
    EXPECT_EQ(list->Panel()->Top(), -HH - 52);
    EXPECT_EQ(clock->Ticks() - start, 456u);
}

}  // namespace
