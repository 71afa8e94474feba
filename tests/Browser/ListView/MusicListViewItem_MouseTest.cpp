// A row and the mouse, scripted on the headless window system: the marking
// gestures and the events they fire, the drag threshold and the ghost it
// makes, the half-row hit areas during a drag, the insertion gaps on the
// fake clock, the drop record, and rows freed while the list refers to them.

#include <string>

#include "Browser/ListView/MusicListViewDrag.h"
#include "MouseTestSupport.h"

namespace {

using namespace ListViewTest;
using namespace Platform::Windowing;

using EGapSide = TMusicListViewItem::EGapSide;
using EGapMotion = TMusicListViewItem::EGapMotion;

class MusicListViewItemMouseTest : public HostedListTest {
protected:
    void SetUp() override {
        HostedListTest::SetUp();
        MakeGroups();
    }
    TMusicListViewItem* Row(const std::string& caption) { return FindRow(*m_List, caption); }
    void MarkOnly(const std::vector<std::string>& captions) {
        m_List->UnmarkAll();
        for (const std::string& c : captions) Row(c)->SetMarked(true);
    }
    // Presses on row and moves the pointer by (dx, dy) with the button held.
    void PressAndMove(TMusicListViewItem* row, int32_t dx, int32_t dy) {
        const TPoint p = At(row);
        Move(p);
        Down(p);
        Move(TPoint{p.X + dx, p.Y + dy});
    }
    // A point of the window beside the pane.
    static constexpr TPoint Outside{360, 100};
    TMusicListViewDrag* Ghost() { return dynamic_cast<TMusicListViewDrag*>(m_Image->GetDragSource()); }
};

TEST_F(MusicListViewItemMouseTest, GesturesMarkAndClickAsTheTableSays) {
    const struct {
        std::vector<std::string> Before;
        const char* ActiveFile;
        const char* Row;
        uint32_t Modifiers;
        const char* Marks;
        int Clicks, MarkChanges;
    } cases[] = {
        // A plain click clears the marks, then reports the click.
        {{"a1", "a3"}, nullptr, "a2", 0, "", 1, 1},
        // Ctrl toggles one row; the mark stays within the row's group.
        {{}, nullptr, "a2", ShiftCtrl, "a2", 0, 1},
        {{"a2", "a3"}, nullptr, "a2", ShiftCtrl, "a3", 0, 1},
        {{"a1"}, nullptr, "b1", ShiftCtrl, "b1", 0, 1},
        // Shift marks the range from the last mark, within a group, and reports once.
        {{"a1"}, nullptr, "a3", ShiftShift, "a1,a3,a2", 0, 1},
        {{"a4"}, nullptr, "a2", ShiftShift, "a4,a2,a3", 0, 1},
        // Across groups the old marks go; the playing row is the anchor then.
        {{"a1"}, nullptr, "b2", ShiftShift, "b2", 0, 1},
        {{}, "b1", "b2", ShiftShift, "b1,b2", 0, 1},
        {{}, "a1", "b2", ShiftShift, "b2", 0, 1},
        // Ctrl+Shift marks the row alone (unmark all, then mark: two reports).
        {{"a1", "a2"}, nullptr, "a3", ShiftCtrl | ShiftShift, "a3", 0, 2},
    };
    // The focus arriving reports a marking change of its own.
    m_List->SetFocus();
    for (const auto& c : cases) {
        const std::string label = std::string(c.Row) + " mods " + std::to_string(c.Modifiers);
        MarkOnly(c.Before);
        m_List->ActiveFileItem = c.ActiveFile ? Row(c.ActiveFile) : nullptr;
        m_Recorder.Clicks.clear();
        m_Recorder.MarkChanges = 0;
        ClickRow(Row(c.Row), c.Modifiers);
        EXPECT_EQ(Marks(), c.Marks) << label;
        EXPECT_EQ(static_cast<int>(m_Recorder.Clicks.size()), c.Clicks) << label;
        if (c.Clicks > 0) {
            EXPECT_EQ(m_Recorder.Clicks[0], c.Row) << label;
        }
        EXPECT_EQ(m_Recorder.MarkChanges, c.MarkChanges) << label;
        EXPECT_FALSE(Row(c.Row)->Pressed()) << label;
        EXPECT_FALSE(Row(c.Row)->ModifierHandled()) << label;
    }
}

TEST_F(MusicListViewItemMouseTest, PressShowsTheActiveLookUntilRelease) {
    TMusicListViewItem* row = Row("a2");
    const TPoint p = At(row);
    Move(p);
    EXPECT_TRUE(row->IsHovered());
    EXPECT_EQ(m_List->HoverItem, row);
    Down(p);
    EXPECT_TRUE(row->Pressed());
    EXPECT_EQ(row->EffectiveState() & lfActive, lfActive);
    EXPECT_TRUE(m_List->IsFocused());
    Up(p);
    EXPECT_FALSE(row->Pressed());
    // A click released away from the row is no click.
    Down(p);
    Move(At(Row("a4")));
    Up(At(Row("a4")));
    EXPECT_EQ(m_Recorder.Clicks, std::vector<std::string>{"a2"});
}

TEST_F(MusicListViewItemMouseTest, TheDragStartsBeyondFourPixels) {
    TMusicListViewItem* row = Row("a2");
    const struct {
        int32_t Dx, Dy;
        bool Allowed, Starts;
    } cases[] = {
        {4, 0, true, false}, {0, -4, true, false}, {4, 4, true, false},
        {5, 0, true, true},  {0, -5, true, true},  {5, 0, false, false},
    };
    for (const auto& c : cases) {
        const std::string label =
            std::to_string(c.Dx) + "," + std::to_string(c.Dy) + " allowed " + std::to_string(c.Allowed);
        m_List->UnmarkAll();
        m_Recorder.AllowDrag = c.Allowed;
        m_Recorder.DragStarts = 0;
        PressAndMove(row, c.Dx, c.Dy);
        TMusicListViewDrag* ghost = Ghost();
        EXPECT_EQ(ghost != nullptr, c.Starts) << label;
        EXPECT_EQ(m_Recorder.DragStarts, c.Starts ? 1 : 0) << label;
        if (ghost) {
            // The row was not marked: it is marked for the drag and unmarked at its end.
            EXPECT_TRUE(ghost->UnmarkOnEnd) << label;
            EXPECT_EQ(ghost->SourceList(), m_List.get()) << label;
            EXPECT_EQ(ghost->Width(), row->Width()) << label;
            EXPECT_EQ(Marks(), "a2") << label;
            EXPECT_FALSE(row->Pressed()) << label;
        }
        // Released outside every list: no drop, so the mark made for the drag goes.
        Move(Outside);
        Up(Outside);
        EXPECT_EQ(m_Image->GetDragSource(), nullptr) << label;
        EXPECT_EQ(Marks(), "") << label;
    }
    // A drag from marked rows keeps the marks.
    m_Recorder.AllowDrag = true;
    m_Recorder.DragEnds = 0;
    MarkOnly({"a1", "a2"});
    PressAndMove(row, 0, 8);
    ASSERT_NE(Ghost(), nullptr);
    EXPECT_FALSE(Ghost()->UnmarkOnEnd);
    Move(Outside);
    Up(Outside);
    EXPECT_EQ(Marks(), "a1,a2");
    EXPECT_EQ(m_Recorder.DragEnds, 1);
}

TEST_F(MusicListViewItemMouseTest, HalfRowAreasChooseTheDropRow) {
    PressAndMove(Row("c"), 0, 8);
    ASSERT_NE(Ghost(), nullptr);
    const int32_t half = m_List->GetItemHeight() / 2;
    const struct {
        const char* Row;
        int32_t Dy;  // from the top of the row's caption
        const char* Hit;
    } cases[] = {
        {"a2", 0, "a1"},        {"a2", half - 1, "a1"}, {"a2", half, "a2"}, {"a2", 2 * half - 1, "a2"},
        {"b1", half + 1, "b1"}, {"b1", 1, "B"},
    };
    for (const auto& c : cases) {
        int32_t x = 0, y = 0, ox = 0, oy = 0;
        Row(c.Row)->GetOffsetTo(x, y, nullptr);
        TKivBitmap* node = nullptr;
        ASSERT_TRUE(m_Root->FindMouseTargetAt(x + 30, y + c.Dy, ox, oy, node)) << c.Row << c.Dy;
        auto* hit = dynamic_cast<TMusicListViewItem*>(node);
        EXPECT_EQ(CaptionOf(hit), c.Hit) << c.Row << " +" << c.Dy;
    }
    // Without a drag the caption row alone is the row.
    Up(At(Row("c")));
    int32_t x = 0, y = 0, ox = 0, oy = 0;
    Row("a2")->GetOffsetTo(x, y, nullptr);
    TKivBitmap* node = nullptr;
    m_Root->FindMouseTargetAt(x + 30, y + 1, ox, oy, node);
    EXPECT_EQ(CaptionOf(dynamic_cast<TMusicListViewItem*>(node)), "a2");
}

TEST_F(MusicListViewItemMouseTest, GapsOpenAtOnceOrGrowOnTheClock) {
    TMusicListViewItem* row = Row("c");
    auto* ghost = new TMusicListViewDrag();
    ghost->SetListView(m_List.get());
    MarkOnly({"a1", "a2"});
    m_Image->SetDragSource(ghost, 0, 0);
    const int32_t full = m_List->GetItemHeight();

    row->OpenInsertGap(EGapSide::Below, EGapMotion::Immediate, ghost);
    EXPECT_TRUE(row->GapBelowOpen);
    EXPECT_EQ(row->GapBelowKind, 1);  // two marked rows
    EXPECT_EQ(row->GapBelow, full);
    EXPECT_EQ(row->Height(), 2 * full);

    // Animated: each idle step adds the whole time since the opening, div 30.
    row->OpenInsertGap(EGapSide::Above, EGapMotion::Animate, ghost);
    EXPECT_EQ(row->GapAbove, 0);
    const int32_t expected[] = {10, 30, full};
    for (int32_t h : expected) {
        m_Clock->Advance(300);
        row->AnimateInsertGaps();  // one idle pass
        EXPECT_EQ(row->GapAbove, std::min(h, full));
    }
    EXPECT_EQ(row->Height(), 3 * full);
    // Closing shrinks the same way; an immediate close ends at once.
    row->CloseInsertGap(EGapSide::Above, EGapMotion::Animate);
    m_Clock->Advance(600);
    row->AnimateInsertGaps();
    EXPECT_EQ(row->GapAbove, full - 20);
    // The window's timer takes the next step a frame later.
    m_Clock->Advance(TMusicListViewItem::GapFrameMs);
    PumpMessages();
    EXPECT_EQ(row->GapAbove, full - 20 - (600 + TMusicListViewItem::GapFrameMs) / 30);
    row->CloseInsertGap(EGapSide::Above, EGapMotion::Immediate);
    row->CloseInsertGap(EGapSide::Below, EGapMotion::Immediate);
    PumpMessages();
    EXPECT_EQ(row->GapAbove, 0);
    EXPECT_EQ(row->GapBelow, 0);
    EXPECT_EQ(row->Height(), full);
}

TEST_F(MusicListViewItemMouseTest, GapTicksWrapAroundThe32BitCounter) {
    m_Clock->Set(0xFFFFFFFFull - 100);
    TMusicListViewItem* row = Row("c");
    auto* ghost = new TMusicListViewDrag();
    ghost->SetListView(m_List.get());
    MarkOnly({"a1"});
    m_Image->SetDragSource(ghost, 0, 0);
    row->OpenInsertGap(EGapSide::Below, EGapMotion::Animate, ghost);
    m_Clock->Advance(300);  // past the 32-bit wrap
    row->AnimateInsertGaps();
    EXPECT_EQ(row->GapBelow, 10);
    EXPECT_EQ(row->GapBelowKind, 0);
}

TEST_F(MusicListViewItemMouseTest, ADropIsRecordedPostedAndTheGapsClose) {
    MarkOnly({"a1"});
    PressAndMove(Row("a1"), 0, 8);
    ASSERT_NE(Ghost(), nullptr);
    // Over "c" (a row without children) the gap below it opens.
    TMusicListViewItem* target = Row("c");
    Move(At(target, m_List->GetItemHeight() / 2 + 2));
    ASSERT_EQ(m_Image->GetMouseInside(), target);
    EXPECT_TRUE(target->GapBelowOpen);
    EXPECT_EQ(TMusicListView::ScreenCursor(), TMusicListView::CursorDrag);
    m_Clock->Advance(3000);
    PumpMessages();
    m_Backend.MouseUp(Window(), 0, At(target, m_List->GetItemHeight() / 2 + 2).X,
                      At(target, m_List->GetItemHeight() / 2 + 2).Y);
    PumpMessages();
    ASSERT_EQ(m_Recorder.Drops.size(), 1u);
    EXPECT_EQ(m_Recorder.Drops[0].Target, target);
    EXPECT_TRUE(m_Recorder.Drops[0].Below);
    EXPECT_EQ(m_Recorder.Drops[0].Source, m_List.get());
    EXPECT_EQ(m_List->DropTarget, nullptr);
    EXPECT_EQ(m_List->DropSourceList, nullptr);
    EXPECT_FALSE(target->GapBelowOpen);
    EXPECT_EQ(target->GapBelow, 0);
    EXPECT_EQ(target->Height(), m_List->GetItemHeight());
    // The drop keeps the marks; the drag ended and said so.
    EXPECT_EQ(Marks(), "a1");
    EXPECT_EQ(m_Recorder.DragEnds, 1);
    EXPECT_EQ(TMusicListView::ScreenCursor(), TMusicListView::CursorDefault);
}

TEST_F(MusicListViewItemMouseTest, GroupRowsOpenTheirFirstChildsGapAndEmptyRowsTheirOwnAbove) {
    TMusicListViewItem* group = Row("B");
    TMusicListViewItem* empty = m_List->AddItem();
    empty->SetCaption("empty");
    empty->SetEmpty(true);
    MarkOnly({"a1"});
    auto* ghost = new TMusicListViewDrag();
    ghost->SetListView(m_List.get());
    m_Image->SetDragSource(ghost, 0, 0);
    group->DoDragEnter(ghost, nullptr);
    EXPECT_TRUE(Row("b1")->GapAboveOpen);
    EXPECT_FALSE(group->GapBelowOpen);
    group->DoDragLeave(ghost, nullptr);
    EXPECT_FALSE(Row("b1")->GapAboveOpen);
    empty->DoDragEnter(ghost, nullptr);
    EXPECT_TRUE(empty->GapAboveOpen);
    EXPECT_FALSE(empty->GapBelowOpen);
    // A refused drop opens nothing and shows the refusing cursor.
    m_Recorder.AllowDrop = false;
    Row("c")->DoDragEnter(ghost, nullptr);
    EXPECT_FALSE(Row("c")->GapBelowOpen);
    EXPECT_EQ(TMusicListView::ScreenCursor(), TMusicListView::CursorNoCanDo);
    // DoPendingDrop without a source list leaves the record alone.
    m_List->DropTarget = Row("c");
    m_List->DropSourceList = nullptr;
    m_List->DoPendingDrop();
    EXPECT_EQ(m_List->DropTarget, Row("c"));
    EXPECT_TRUE(m_Recorder.Drops.empty());
    m_List->DropTarget = nullptr;
}

TEST_F(MusicListViewItemMouseTest, FreedRowsLeaveNothingForThePostedWork) {
    TMusicListViewItem* hovered = Row("a2");
    TMusicListViewItem* target = Row("c");
    Move(At(hovered));
    ASSERT_EQ(m_List->HoverItem, hovered);
    m_List->SetPopupItem(target);
    ASSERT_EQ(m_List->PopupItem(), target);
    MarkOnly({"a1"});
    auto* ghost = new TMusicListViewDrag();
    ghost->SetListView(m_List.get());
    m_Image->SetDragSource(ghost, 0, 0);
    target->OpenInsertGap(EGapSide::Below, EGapMotion::Animate, ghost);
    target->DoDragDrop(ghost, mbLeft, 0, 0, 0, 0, 0);
    ASSERT_EQ(m_List->DropTarget, target);
    // The row is freed with its gap animation and the drop still queued.
    Row("A")->RemoveChildItem(hovered);
    TObject::Free(target);
    EXPECT_EQ(m_List->HoverItem, nullptr);
    EXPECT_EQ(m_List->PopupItem(), nullptr);
    EXPECT_EQ(m_List->DropTarget, nullptr);
    m_Clock->Advance(100);
    PumpMessages();
    EXPECT_TRUE(m_Recorder.Drops.empty());
    // A source list that goes leaves no pending drop naming it.
    {
        TOwned<TMusicListView> other(new TMusicListView());
        m_List->DropSourceList = other.get();
    }
    EXPECT_EQ(m_List->DropSourceList, nullptr);
}

TEST_F(MusicListViewItemMouseTest, TvRowsNeverHover) {
    m_List->ChangePresent(true);
    Move(At(Row("a2")));
    EXPECT_FALSE(Row("a2")->IsHovered());
    EXPECT_EQ(m_List->HoverItem, nullptr);
    m_List->ChangePresent(false);
}

}  // namespace
