// The selection of a list in TV presentation: remote steps down and up with
// the skip events and the favourites rules, the anchor that keeps the
// selection at its height while groups open and close, and the parent row.
// Lists are 520 px high with rows of 52 px (header 416 px).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivMediaCommunication/KivException.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"

namespace {

using namespace ListViewTest;

constexpr int32_t H = 520, RowH = 52;

// Counts the skip events' calls and skips the rows of the listed groups.
struct TSkipper {
    std::vector<int32_t> Groups;
    bool All = false;
    int32_t Calls = 0;
    bool Skip(const TDbId& entry) {
        ++Calls;
        if (All)
            return true;
        for (int32_t g : Groups)
            if (entry.GroupId == g)
                return true;
        return false;
    }
    bool SkipUnder(const TDbId& /*entry*/, const TDbId& /*parent*/) {
        ++Calls;
        return All;
    }
};

class MusicListViewSelectionTest : public KivTest {
protected:
    // A: two children, B, C: one child, D (groups of view 1).
    void MakeLetters() {
        m_List = MakeList(m_Skin.Bitmaps(), 300, H, 0);
        AddTree(*m_List, {{"A", TDbId(1, 10, -1), {{"a0", TDbId(1, 10, 100)}, {"a1", TDbId(1, 10, 101)}}},
                          {"B", TDbId(1, 11, -1)},
                          {"C", TDbId(1, 12, -1), {{"c0", TDbId(1, 12, 120)}}},
                          {"D", TDbId(1, 13, -1)}});
        m_List->SetPresent(true);
    }
    // Selects the row with that caption, bypassing the step rules.
    void Select(const std::string& caption) {
        m_List->SetSelectedItem(nullptr);
        m_List->SetSelectedItem(FindRow(*m_List, caption));
        ASSERT_EQ(CaptionOf(m_List->SelectedItem), caption);
    }
    TSyntheticSkin m_Skin{47};
    TOwned<TMusicListView> m_List;
};

enum class EStep { Next, Previous };
enum class ESkips { Unassigned, Groups, All };

TEST_F(MusicListViewSelectionTest, StepsDownAndUpFollowTheTreeWrapAndFilters) {
    const TDbId root, otherGroup(1, 99, -1), favourites(7, 5, -1);
    const struct {
        const char* Label;
        EStep Step;
        const char* From;
        EWrap Wrap;
        TDbId Parent;
        ESkips Skips;
        std::vector<int32_t> SkippedGroups;
        const char* Expected;
        int32_t SkipCalls;  // -1: any number
    } cases[] = {
        {"into the children", EStep::Next, "A", EWrap::Stop, root, ESkips::Unassigned, {}, "a0", 0},
        {"next child", EStep::Next, "a0", EWrap::Stop, root, ESkips::Unassigned, {}, "a1", 0},
        {"last child to the next row", EStep::Next, "a1", EWrap::Stop, root, ESkips::Unassigned, {}, "B", 0},
        {"last row without wrap", EStep::Next, "D", EWrap::Stop, root, ESkips::Unassigned, {}, "D", 0},
        {"last row with wrap", EStep::Next, "D", EWrap::Around, root, ESkips::Unassigned, {}, "A", 0},
        {"last child of the last group",
         EStep::Next,
         "c0",
         EWrap::Stop,
         root,
         ESkips::Unassigned,
         {},
         "D",
         0},
        {"root level: no filter", EStep::Next, "B", EWrap::Stop, root, ESkips::Groups, {12}, "C", 0},
        {"skips a row", EStep::Next, "B", EWrap::Stop, otherGroup, ESkips::Groups, {12}, "D", -1},
        {"child steps are not filtered", EStep::Next, "a1", EWrap::Stop, otherGroup, ESkips::All, {}, "B", 0},
        {"skips to the wrap", EStep::Next, "B", EWrap::Around, otherGroup, ESkips::Groups, {12, 13}, "A", -1},
        {"favourites bypass", EStep::Next, "B", EWrap::Stop, favourites, ESkips::All, {}, "C", 0},
        {"favourites keep no-wrap", EStep::Next, "D", EWrap::Stop, favourites, ESkips::All, {}, "D", 0},
        {"first child to its group",
         EStep::Previous,
         "a0",
         EWrap::Stop,
         root,
         ESkips::Unassigned,
         {},
         "A",
         0},
        {"previous child", EStep::Previous, "a1", EWrap::Stop, root, ESkips::Unassigned, {}, "a0", 0},
        {"into the last child above",
         EStep::Previous,
         "B",
         EWrap::Stop,
         root,
         ESkips::Unassigned,
         {},
         "a1",
         0},
        {"first row without wrap", EStep::Previous, "A", EWrap::Stop, root, ESkips::Unassigned, {}, "A", 0},
        {"first row with wrap", EStep::Previous, "A", EWrap::Around, root, ESkips::Unassigned, {}, "D", 0},
        {"skips backwards",
         EStep::Previous,
         "A",
         EWrap::Around,
         otherGroup,
         ESkips::Groups,
         {12, 13},
         "B",
         -1},
        {"favourites bypass up", EStep::Previous, "C", EWrap::Stop, favourites, ESkips::All, {}, "B", 0},
        // Everything skipped: one round, then the row the loop began at.
        {"bounded backwards", EStep::Previous, "C", EWrap::Stop, otherGroup, ESkips::All, {}, "B", 4},
        {"bounded forwards", EStep::Next, "B", EWrap::Stop, otherGroup, ESkips::All, {}, "C", 4},
    };
    for (const auto& c : cases) {
        MakeLetters();
        m_List->ParentDbId = c.Parent;
        TSkipper skipper{c.SkippedGroups, c.Skips == ESkips::All};
        if (c.Skips != ESkips::Unassigned) {
            m_List->OnSkipEntry = TMusicListView::TSkipEntryEvent::Bind(&skipper, &TSkipper::Skip);
            m_List->OnSkipEntryUnder =
                TMusicListView::TSkipEntryUnderEvent::Bind(&skipper, &TSkipper::SkipUnder);
        }
        Select(c.From);
        if (c.Step == EStep::Next)
            m_List->SelectNext(EScrollMotion::Jump, c.Wrap);
        else
            m_List->SelectPrevious(EScrollMotion::Jump, c.Wrap);
        EXPECT_EQ(CaptionOf(m_List->SelectedItem), c.Expected) << c.Label;
        if (c.SkipCalls >= 0) {
            EXPECT_EQ(skipper.Calls, c.SkipCalls) << c.Label;
        } else {
            EXPECT_GT(skipper.Calls, 0) << c.Label;
        }
        ASSERT_NE(m_List->SelectedItem, nullptr) << c.Label;
        EXPECT_TRUE(m_List->SelectedItem->IsHovered()) << c.Label;
    }
}

TEST_F(MusicListViewSelectionTest, AFavouritesStepOutOfAGroupLandsOnTheFavouritesEntryWhenThereIsOne) {
    for (bool entryPresent : {false, true}) {
        m_List = MakeList(m_Skin.Bitmaps(), 300, H, 0);
        std::vector<TTreeRow> rows = {{"G", TDbId(7, 5, -1), {{"g0", TDbId(7, 5, 50)}}},
                                      {"F3", TDbId(7, 3, 30)},
                                      {"F6", TDbId(7, 6, 60)}};
        if (entryPresent)
            rows.push_back({"Entry", TDbId(7, 4, -1)});
        AddTree(*m_List, rows);
        m_List->SetPresent(true);
        m_List->ParentDbId = TDbId(7, 5, -1);
        Select("g0");
        m_List->SelectNext(EScrollMotion::Jump, EWrap::Stop);
        // Without the entry the step keeps its target instead of reaching for row -1.
        EXPECT_EQ(CaptionOf(m_List->SelectedItem), entryPresent ? "Entry" : "F3");
    }
}

TEST_F(MusicListViewSelectionTest, NothingIsEverSelectedInPcPresentation) {
    MakeLetters();
    Select("B");
    m_List->SetPresent(false);
    EXPECT_EQ(m_List->SelectedItem, nullptr);
    EXPECT_FALSE(FindRow(*m_List, "B")->IsHovered());
    m_List->SetSelectedItem(FindRow(*m_List, "C"));
    EXPECT_EQ(m_List->SelectedItem, nullptr);
    EXPECT_FALSE(FindRow(*m_List, "C")->IsHovered());
    m_List->SelectIndex(2);
    EXPECT_EQ(m_List->SelectedItem, nullptr);
    m_List->SelectNext(EScrollMotion::Jump, EWrap::Around);
    EXPECT_EQ(m_List->SelectedItem, nullptr);
}

TEST_F(MusicListViewSelectionTest, SelectIndexTakesTheLastChildAndIsSafeWithoutOne) {
    MakeLetters();
    m_List->SelectIndex(2);
    EXPECT_EQ(CaptionOf(m_List->SelectedItem), "c0");
    // B has no child: nothing stays selected.
    m_List->SelectIndex(1);
    EXPECT_EQ(m_List->SelectedItem, nullptr);
    EXPECT_THROW(m_List->SelectIndex(9), EKivFatal);
    // Fewer than four rows: nothing happens.
    m_List = MakeList(m_Skin.Bitmaps(), 300, H, 3);
    m_List->SetPresent(true);
    m_List->SetSelectedItem(m_List->GetItem(0));
    m_List->SelectIndex(2);
    EXPECT_EQ(m_List->SelectedItem, m_List->GetItem(0));
}

TEST_F(MusicListViewSelectionTest, TheSelectionKeepsItsHeightWhileGroupsAboveOpenAndClose) {
    for (int32_t viewId : {1, TMusicListView::RootEntriesViewId}) {
        m_List = MakeList(m_Skin.Bitmaps(), 300, H, 0);
        std::vector<TTreeRow> rows;
        for (int32_t i = 0; i < 8; ++i) rows.push_back({"R" + std::to_string(i), TDbId(viewId, i, -1)});
        rows[2].Children = {
            {"k0", TDbId(viewId, 2, 20)}, {"k1", TDbId(viewId, 2, 21)}, {"k2", TDbId(viewId, 2, 22)}};
        AddTree(*m_List, rows);
        m_List->ContentDbId = TDbId(viewId, -1, -1);
        m_List->SetPresent(true);
        m_List->Panel()->SetTop(-416);  // R0 at the list's top
        TMusicListViewItem* group = FindRow(*m_List, "R2");
        if (viewId == TMusicListView::RootEntriesViewId) {
            // Nothing opens among the root entries, and folding keeps the
            // selected row wherever it went.
            group->Expand(EScrollMotion::Jump);
            EXPECT_EQ(group->Height(), RowH);
            group->RefitHeight();
            Select("R5");
            group->Fold(EScrollMotion::Jump);
            EXPECT_EQ(group->Height(), RowH);
            EXPECT_EQ(CaptionOf(m_List->SelectedItem), "R5");
            EXPECT_EQ(m_List->AnchorTop(), TMusicListView::NoAnchor);
            EXPECT_EQ(m_List->ItemUpdateCount(), 0);
            continue;
        }
        Select("R5");
        int32_t anchor = m_List->SelectedItem->GetTopInList();
        ASSERT_EQ(anchor, 5 * RowH);
        group->Expand(EScrollMotion::Jump);
        ASSERT_EQ(group->Height(), 4 * RowH);
        // The row now at the old height is selected.
        EXPECT_EQ(CaptionOf(m_List->SelectedItem), "k2");
        EXPECT_EQ(m_List->SelectedItem->GetTopInList(), anchor);
        Select("R3");
        anchor = m_List->SelectedItem->GetTopInList();
        group->Fold(EScrollMotion::Jump);
        EXPECT_EQ(group->Height(), RowH);
        EXPECT_EQ(CaptionOf(m_List->SelectedItem), "R6");
        EXPECT_EQ(m_List->SelectedItem->GetTopInList(), anchor);
        EXPECT_EQ(m_List->AnchorTop(), TMusicListView::NoAnchor);
        EXPECT_EQ(m_List->ItemUpdateCount(), 0);
    }
}

TEST_F(MusicListViewSelectionTest, AnAnchorOutsideTheRowsPicksTheFirstOrLastRowAndNoAnchorClears) {
    MakeLetters();
    m_List->Panel()->SetTop(-416);
    Select("B");
    m_List->BeginItemUpdate();
    m_List->EndItemUpdate(-100);
    EXPECT_EQ(CaptionOf(m_List->SelectedItem), "A");
    m_List->BeginItemUpdate();
    m_List->EndItemUpdate(5000);
    EXPECT_EQ(CaptionOf(m_List->SelectedItem), "D");
    // The owner may name the row to select.
    TMusicListViewItem* chosen = FindRow(*m_List, "C");
    struct TChooser {
        TMusicListViewItem* Row;
        TMusicListViewItem* Target() { return Row; }
    } chooser{chosen};
    m_List->OnGetSelectTarget = TMusicListView::TSelectTargetEvent::Bind(&chooser, &TChooser::Target);
    m_List->BeginItemUpdate();
    m_List->EndItemUpdate(0);
    EXPECT_EQ(m_List->SelectedItem, chosen);
    m_List->OnGetSelectTarget = {};
    m_List->SetSelectedItem(nullptr);
    m_List->BeginItemUpdate();
    m_List->EndItemUpdate();
    EXPECT_EQ(m_List->SelectedItem, nullptr);
}

TEST_F(MusicListViewSelectionTest, TheParentRowMakesTheSelectionTwoRowsHigh) {
    MakeLetters();
    Select("B");
    EXPECT_EQ(m_List->ParentRowItem, nullptr);  // root level: no parent row
    EXPECT_EQ(FindRow(*m_List, "B")->Height(), RowH);
    m_List->SetParentDbId(TDbId(1, -1, -1), EParentArrow::Up);
    EXPECT_EQ(m_List->ParentRowItem, FindRow(*m_List, "B"));
    EXPECT_EQ(FindRow(*m_List, "B")->Height(), 2 * RowH);
    EXPECT_EQ(m_List->GetParentRowTop(), FindRow(*m_List, "B")->GetTopInList() + RowH);
    m_List->SetParentRowFirst(true);
    EXPECT_EQ(m_List->GetParentRowTop(), FindRow(*m_List, "B")->GetTopInList());
    // The next selection takes the second row; the old one gives it back.
    m_List->SelectNext(EScrollMotion::Jump, EWrap::Stop);
    EXPECT_EQ(CaptionOf(m_List->SelectedItem), "C");
    EXPECT_EQ(FindRow(*m_List, "B")->Height(), RowH);
    TMusicListViewItem* c = FindRow(*m_List, "C");
    EXPECT_EQ(c->Height(), 2 * RowH);  // folded group: its own part only
    EXPECT_EQ(c->ChildContainer()->Top(), 2 * RowH);
    m_List->SelectNext(EScrollMotion::Jump, EWrap::Stop);
    EXPECT_EQ(CaptionOf(m_List->SelectedItem), "c0");
    EXPECT_EQ(FindRow(*m_List, "c0")->Height(), 2 * RowH);
    EXPECT_EQ(c->ChildContainer()->Top(), RowH);
    m_List->SetParentRowItem(false);
    EXPECT_EQ(m_List->ParentRowItem, nullptr);
    EXPECT_EQ(m_List->GetParentRowTop(), 0);
}

TEST_F(MusicListViewSelectionTest, SetParentDbIdRemovesTheParentsRowAndKeepsTheSelectionInPlace) {
    {
        // A row other than the first: the selection steps up past it.
        MakeLetters();
        Select("D");
        m_List->SetParentDbId(TDbId(1, 11, -1), EParentArrow::Left);
        EXPECT_EQ(m_List->GetCount(), 3);
        EXPECT_EQ(FindRow(*m_List, "B"), nullptr);
        EXPECT_EQ(CaptionOf(m_List->SelectedItem), "c0");
        EXPECT_FALSE(m_List->ParentRowFirst);
        EXPECT_TRUE(m_List->ParentRowArrowLeft);
        EXPECT_EQ(m_List->SelectedItem->Height(), 2 * RowH);
        EXPECT_TRUE(m_List->IsUnderParentDbId(TDbId(1, 11, 5)));
        EXPECT_FALSE(m_List->IsUnderParentDbId(TDbId(1, 12, 5)));
    }
    {
        // The first row: the selection steps down and lands where it was.
        MakeLetters();
        m_List->Panel()->SetTop(-416);
        Select("B");
        const int32_t top = m_List->SelectedItem->GetTopInList();
        m_List->SetParentDbId(TDbId(1, 10, -1), EParentArrow::Left);
        EXPECT_EQ(FindRow(*m_List, "A"), nullptr);
        EXPECT_EQ(CaptionOf(m_List->SelectedItem), "C");
        EXPECT_EQ(m_List->SelectedItem->GetTopInList(), top);
        EXPECT_TRUE(m_List->ParentRowFirst);
        EXPECT_TRUE(m_List->KeepSelectionPosition);
    }
    {
        // A child row is removed through its group.
        MakeLetters();
        Select("D");
        m_List->SetParentDbId(TDbId(1, 12, 120), EParentArrow::Left);
        EXPECT_EQ(FindRow(*m_List, "c0"), nullptr);
        EXPECT_FALSE(FindRow(*m_List, "C")->HasChildContainer());
        EXPECT_FALSE(m_List->ParentRowFirst);
    }
    // Ids without a row, or without their group row, remove nothing.
    for (const TDbId& missing : {TDbId(1, 77, -1), TDbId(1, 77, 5), TDbId(1, 12, 999)}) {
        MakeLetters();
        Select("D");
        m_List->SetParentDbId(missing, EParentArrow::Left);
        EXPECT_EQ(m_List->GetCount(), 4);
        EXPECT_NE(FindRow(*m_List, "c0"), nullptr);
        EXPECT_EQ(CaptionOf(m_List->SelectedItem), "D");
        EXPECT_EQ(m_List->ParentDbId.GroupId, missing.GroupId);
    }
}

TEST_F(MusicListViewSelectionTest, ARowFreedWhileSelectedLeavesNoSelectionBehind) {
    MakeLetters();
    Select("a1");
    FindRow(*m_List, "A")->Collapse();
    EXPECT_EQ(m_List->SelectedItem, nullptr);
    EXPECT_EQ(m_List->PreviousSelectedItem, FindRow(*m_List, "A"));
    Select("B");
    m_List->Clear();
    EXPECT_EQ(m_List->SelectedItem, nullptr);
    EXPECT_EQ(m_List->PreviousSelectedItem, nullptr);
}

}  // namespace
