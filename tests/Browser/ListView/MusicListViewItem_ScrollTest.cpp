// Where a row lies against the list window and scrolling so that a row lands
// at a wanted height: bounds (header, end, folded group), the visibility
// table, the scroll family, and a scroll that drags the pointer along until
// the user takes the mouse. Lists are 520 px high, rows 52 px, header 416 px;
// 20 rows make the panel 1924 px high, so its lowest top is -1404.

#include <gtest/gtest.h>

#include <string>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

namespace {

using namespace ListViewTest;
using namespace Platform::Windowing;

constexpr int32_t H = 520, RowH = 52, HeaderH = 416, Lowest = -1404;

class MusicListViewItemScrollTest : public KivTest {
protected:
    TOwned<TMusicListView> Make(int32_t rows) {
        auto list = MakeList(m_Skin.Bitmaps(), 300, H, rows);
        list->Panel()->SetTop(-HeaderH);
        return list;
    }
    TSyntheticSkin m_Skin{47};
};

TEST_F(MusicListViewItemScrollTest, ScrollToKeepsThePanelBetweenHeaderAndEnd) {
    const struct {
        const char* Label;
        int32_t Row, StartTop, TargetY;
        EHeaderRule Header;
        bool FoldedLastGroup;
        int32_t PanelTop;
    } cases[] = {
        {"first row to 0, header hidden", 0, -600, 0, EHeaderRule::Hidden, false, -HeaderH},
        {"first row lower, header hidden", 0, -600, 100, EHeaderRule::Hidden, false, -HeaderH},
        {"first row lower, header allowed", 0, -600, 100, EHeaderRule::Allowed, false, -316},
        {"header at most fully", 0, -600, 500, EHeaderRule::Allowed, false, 0},
        {"a middle row", 10, -HeaderH, 52, EHeaderRule::Hidden, false, -HeaderH - 9 * RowH},
        {"last row to the top", 19, -HeaderH, 0, EHeaderRule::Hidden, false, Lowest},
        {"last row past the end", 19, -HeaderH, -200, EHeaderRule::Hidden, false, Lowest},
        // A folded group of five scrolls as if it were open.
        {"folded group past the end", 19, -HeaderH, -200, EHeaderRule::Hidden, true, Lowest - 200},
        {"folded group at its limit", 19, -HeaderH, -1000, EHeaderRule::Hidden, true, Lowest - 5 * RowH},
    };
    for (const auto& c : cases) {
        auto list = Make(20);
        TMusicListViewItem* row = list->GetItem(c.Row);
        if (c.FoldedLastGroup)
            for (int32_t i = 0; i < 5; ++i) row->AddChild();
        list->Panel()->SetTop(c.StartTop);
        row->ScrollTo(c.TargetY, TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump, c.Header, -1);
        EXPECT_EQ(list->Panel()->Top(), c.PanelTop) << c.Label;
        EXPECT_EQ(list->ItemUpdateCount(), 0) << c.Label;
        EXPECT_EQ(list->LayoutLock(), 0) << c.Label;
    }
}

TEST_F(MusicListViewItemScrollTest, VisibilityAgainstTheWindow) {
    const struct {
        int32_t Top, RowHeight, Visibility;
        bool Above, Below;
    } cases[] = {
        {0, RowH, ivFull, false, false},
        {H - RowH, RowH, ivFull, false, false},
        {H - RowH + 1, RowH, ivCutBottom, false, false},
        {H, RowH, ivOutside, false, true},
        {-10, RowH, ivCutTop, false, false},
        {-RowH, RowH, ivOutside, true, false},
        {-10, 8, ivOutside, true, false},
    };
    for (const auto& c : cases) {
        auto list = Make(3);
        TMusicListViewItem* row = list->GetItem(1);
        row->SetHeight(c.RowHeight);
        // Rows are flowed from the header: row 1 starts one row below it.
        list->Panel()->SetTop(c.Top - HeaderH - RowH);
        ASSERT_EQ(row->GetTopInList(), c.Top);
        EXPECT_EQ(row->GetVisibility(), c.Visibility) << c.Top << "/" << c.RowHeight;
        EXPECT_EQ(row->IsFullyVisible(), c.Visibility == ivFull) << c.Top;
        EXPECT_EQ(row->IsAboveView(), c.Above) << c.Top << "/" << c.RowHeight;
        EXPECT_EQ(row->IsBelowView(), c.Below) << c.Top;
        EXPECT_EQ(row->GetSpaceBelowTop(), H - c.Top);
    }
    // A row outside any list is never visible.
    TOwned<TMusicListViewItem> loose(new TMusicListViewItem(nullptr, nullptr));
    EXPECT_EQ(loose->GetVisibility(), ivOutside);
    EXPECT_FALSE(loose->IsAboveView());
    EXPECT_EQ(loose->GetTopInList(), 0);
}

TEST_F(MusicListViewItemScrollTest, TheScrollFamilyLandsTheRowWhereEachPromises) {
    enum class EOp { Top, Center, BelowFirst, IntoView, RowUp, RowDown };
    const struct {
        EOp Op;
        int32_t StartTop, RowTop;
    } cases[] = {
        {EOp::Top, 260, 0},          {EOp::Center, 0, 234},         {EOp::BelowFirst, 0, RowH},
        {EOp::BelowFirst, 260, 260}, {EOp::IntoView, -30, 0},       {EOp::IntoView, 500, H - RowH},
        {EOp::IntoView, 200, 200},   {EOp::RowUp, 260, 208},        {EOp::RowUp, 20, 0},
        {EOp::RowDown, 260, 312},    {EOp::RowDown, 460, H - RowH},
    };
    for (const auto& c : cases) {
        auto list = Make(20);
        TMusicListViewItem* row = list->GetItem(10);
        list->Panel()->SetTop(c.StartTop - HeaderH - 10 * RowH);
        const TPoint p{0, 0};
        switch (c.Op) {
            case EOp::Top:
                row->ScrollToTop(p, EFollowCursor::No, EScrollMotion::Jump);
                break;
            case EOp::Center:
                row->ScrollToCenter(p, EFollowCursor::No, EScrollMotion::Jump);
                break;
            case EOp::BelowFirst:
                row->ScrollBelowFirstRow(p, EFollowCursor::No, EScrollMotion::Jump);
                break;
            case EOp::IntoView:
                row->ScrollIntoView(p, EFollowCursor::No, EScrollMotion::Jump);
                break;
            case EOp::RowUp:
                row->ScrollRowUp(p, EFollowCursor::No, EScrollMotion::Jump, EHeaderRule::Hidden);
                break;
            case EOp::RowDown:
                row->ScrollRowDown(p, EFollowCursor::No, EScrollMotion::Jump, EHeaderRule::Hidden);
                break;
        }
        EXPECT_EQ(row->GetTopInList(), c.RowTop) << int(c.Op) << " from " << c.StartTop;
    }
}

TEST_F(MusicListViewItemScrollTest, MoveSelectionHereLandsTheNewSelectionWhereTheOldWas) {
    auto list = Make(20);
    list->SetPresent(true);
    list->Panel()->SetTop(-HeaderH);
    list->SetSelectedItem(list->GetItem(3));
    list->GetItem(12)->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
    EXPECT_EQ(list->SelectedItem, list->GetItem(12));
    EXPECT_EQ(list->GetItem(12)->GetTopInList(), 3 * RowH);
    EXPECT_FALSE(list->GetItem(3)->IsHovered());
}

// A hosted list on the fake clock whose easing lets a test move the pointer
// in the middle of a scroll.
struct TUserHand {
    THeadlessBackend* Backend = nullptr;
    int32_t Frame = 0, MoveAtFrame = -1, By = 0;
};
TUserHand* g_Hand = nullptr;

int HandEasing(int64_t elapsed, int64_t duration, int distance) {
    if (g_Hand && g_Hand->Frame++ == g_Hand->MoveAtFrame) {
        const POINT p = g_Hand->Backend->GetCursorPos();
        g_Hand->Backend->SetCursorPos(POINT{p.x + g_Hand->By, p.y});
    }
    return KivAccelerate(elapsed, duration, distance);
}

// An easing that stops one pixel short for ever.
int ShortEasing(int64_t elapsed, int64_t duration, int distance) {
    const int offset = KivAccelerate(elapsed, duration, distance);
    return offset == distance ? distance - (distance > 0 ? 1 : -1) : offset;
}

class MusicListViewItemFollowTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Hand.Backend = &m_Backend;
        g_Hand = &m_Hand;
        m_List = MakeList(m_Skin.Bitmaps(), 300, H, 20);
        m_List->Easing = &HandEasing;
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 300, H);
        m_Image->SetBitmap(m_List.get());
        m_Image->SetVisible(true);
        m_List->Panel()->SetTop(-HeaderH);
    }
    void TearDown() override {
        g_Hand = nullptr;
        m_Image->SetBitmap(nullptr);
        m_List.reset();
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TUserHand m_Hand;
    TSyntheticSkin m_Skin{47};
    TOwned<TMusicListView> m_List;
    TKivImage* m_Image = nullptr;
};

TEST_F(MusicListViewItemFollowTest, ThePointerFollowsTheRowUntilTheUserMovesItByFourPixels) {
    const struct {
        int32_t MoveAtFrame, By;
        bool Follows;
    } cases[] = {{-1, 0, true}, {5, 3, true}, {5, 4, false}, {5, -6, false}};
    for (const auto& c : cases) {
        m_List->Panel()->SetTop(-HeaderH);
        m_Hand = TUserHand{&m_Backend, 0, c.MoveAtFrame, c.By};
        TMusicListViewItem* row = m_List->GetItem(8);
        const TPoint start = row->PointToScreen(TPoint{20, 10});
        m_Backend.SetCursorPos(POINT{start.X, start.Y});
        row->ScrollTo(RowH, start, EFollowCursor::Yes, EScrollMotion::Animate, EHeaderRule::Hidden, -1);
        // The scroll completes either way.
        EXPECT_EQ(row->GetTopInList(), RowH) << c.By;
        const TPoint onRow = row->PointToScreen(TPoint{20, 10});
        const POINT cursor = m_Backend.GetCursorPos();
        if (c.Follows) {
            EXPECT_EQ(cursor.y, onRow.Y) << c.By;
        } else {
            // Left where the user put it, mid-scroll.
            EXPECT_NE(cursor.y, onRow.Y) << c.By;
            EXPECT_NE(cursor.y, start.Y) << c.By;
            EXPECT_EQ(cursor.x, start.X + c.By) << c.By;
        }
        EXPECT_GT(m_Hand.Frame, 6) << c.By;
    }
}

TEST_F(MusicListViewItemFollowTest, AnAnimatedScrollEndsAtItsDurationEvenIfTheEasingNeverArrives) {
    m_List->Easing = &ShortEasing;
    TMusicListViewItem* row = m_List->GetItem(8);
    const uint64_t start = m_Clock->Ticks();
    row->ScrollTo(RowH, TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Animate, EHeaderRule::Hidden, -1);
    EXPECT_EQ(row->GetTopInList(), RowH);
    // 364 px: (1 - e^(-0.0728)) x 2200 = 154.47, + 300.
    EXPECT_EQ(m_Clock->Ticks() - start, uint64_t(TMusicListView::MoveDurationMs(7 * RowH, 2200)));
    EXPECT_EQ(TMusicListView::MoveDurationMs(7 * RowH, 2200), 454);
    EXPECT_EQ(m_List->ItemUpdateCount(), 0);
}

}  // namespace
