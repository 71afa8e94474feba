// The browser lists: loading from the model (the empty view's placeholder),
// changing in place (rows kept by identity, reordered, surplus freed), the
// current entry (a vanished file cleared), the view change (no frames with
// animations off, 1000 ms on the fake clock with a frame strip kept, the item
// update bracket on every path), showing the current entry in pane A and the
// menu overlay's buttons per state; headless, on the fake clock.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Graphics/MenuOverlay.h"
#include "KivMediaCommunication/StringConstants.h"
#include "ListsTestForm.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/Process.h"
#include "Screenshot.h"

namespace {

class VirtualMusicFormListsTest : public BrowserListsTest {};

TEST_F(VirtualMusicFormListsTest, AnEmptyViewOrGroupShowsOnePlaceholderBeforeItsFirstEntry) {
    BuildLists(0, 0);
    LoadView(ListA(), 1);
    ASSERT_EQ(ListA()->GetCount(), 1);
    TMusicListViewItem* placeholder = ListA()->GetItem(0);
    EXPECT_TRUE(placeholder->Empty());
    EXPECT_EQ(placeholder->GetCaption(), GetString(TTextId::CountFiles));
    TDbId beforeFirst;
    TDbId(1, -1, -1).BeforeFirst(beforeFirst);
    EXPECT_TRUE(TDbId::SameIds(placeholder->DbId(), beforeFirst));
    EXPECT_TRUE(Logged("Performance LoadAlbums called"));

    // A list of the root: the placeholder stands for nothing.
    ListA()->ContentDbId.Clear();
    m_Lists->LoadAlbums(ListA(), TLoadProgress::Hidden);
    ASSERT_EQ(ListA()->GetCount(), 1);
    EXPECT_TRUE(ListA()->GetItem(0)->DbId().IsRoot());
    EXPECT_EQ(ListA()->ItemUpdateCount(), 0);
    FreeForm();

    // A group without files: one placeholder child, dimmed like its group.
    BuildLists(2, 0);
    LoadView(ListA(), 1);
    EXPECT_EQ(Captions(ListA()), (std::vector<std::string>{"Group 1", "Group 2"}));
    EXPECT_TRUE(Logged("Performance 2"));
    TMusicListViewItem* group = ListA()->GetItem(1);
    group->SetDimmed(true);
    m_Lists->RefreshListView(group);
    ASSERT_EQ(group->GetChildCount(), 1);
    TMusicListViewItem* child = group->GetChild(0);
    EXPECT_TRUE(child->Empty());
    EXPECT_TRUE(child->Dimmed());
    EXPECT_EQ(child->GetCaption(), GetString(TTextId::CountFiles));
    EXPECT_TRUE(TDbId::SameIds(child->DbId(), TDbId(1, 2, 0)));
}

TEST_F(VirtualMusicFormListsTest, ChangeListKeepsTheRowObjectsReordersThemAndFreesTheSurplus) {
    TReshapedModel* model = nullptr;
    BuildLists(5, 3, &model);
    LoadView(ListA(), 1);
    std::map<int32_t, TMusicListViewItem*> rows;
    for (int32_t i = 0; i < ListA()->GetCount(); ++i)
        rows[ListA()->GetItem(i)->DbId().GroupId] = ListA()->GetItem(i);
    TMusicListViewItem* open = rows[2];
    m_Lists->RefreshListView(open);
    std::vector<TMusicListViewItem*> children;
    for (int32_t i = 0; i < open->GetChildCount(); ++i) children.push_back(open->GetChild(i));

    // The view reversed without group 3; group 2's files reversed too.
    model->Reshape = [](const TDbId& parent, TDbIdList& list) {
        TDbIdList shaped;
        for (int i = list.Count() - 1; i >= 0; --i)
            if (!(parent.IsView() && list[i].GroupId == 3))
                shaped.Add(list[i]);
        list.Clear();
        for (int i = 0; i < shaped.Count(); ++i) list.Add(shaped[i]);
    };
    TDbIdList changed;
    changed.Add(TDbId(1, 2, -1));
    m_Lists->ChangeList(m_Lists->ListViewA(), &changed);

    EXPECT_EQ(Captions(ListA()), (std::vector<std::string>{"Group 5", "Group 4", "Group 2", "Group 1"}));
    const std::vector<int32_t> order = {5, 4, 2, 1};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(ListA()->GetItem(static_cast<int32_t>(i)), rows[order[i]]) << "row " << i;
    ASSERT_EQ(open->GetChildCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(open->GetChild(i), children[size_t(2 - i)]) << "child " << i;
        EXPECT_EQ(open->GetChild(i)->Number(), i + 1);
    }
    EXPECT_EQ(ListA()->ItemUpdateCount(), 0);

    // A new group gets a new row; the others stay the same objects.
    model->Reshape = nullptr;
    model->AddGroup(1, 6, "Group 6");
    m_Lists->ChangeList(m_Lists->ListViewA(), nullptr);
    EXPECT_EQ(Captions(ListA()),
              (std::vector<std::string>{"Group 1", "Group 2", "Group 3", "Group 4", "Group 5", "Group 6"}));
    EXPECT_EQ(ListA()->GetItem(0), rows[1]);
    EXPECT_EQ(ListA()->GetItem(4), rows[5]);
}

TEST_F(VirtualMusicFormListsTest, SelectItemKeepsAListedFileAndClearsAVanishedOne) {
    struct TCase {
        const char* Name;
        TDbId Position;
        TSelectRefresh Refresh;
        int32_t Index;
        bool Cleared;
        int InfoCalls;
    };
    const std::vector<TCase> cases = {
        {"listed", TDbId(1, 2, 5), TSelectRefresh::IfChanged, 2, false, 1},
        {"listed, same number, forced", TDbId(1, 2, 5), TSelectRefresh::Always, 2, false, 1},
        {"vanished", TDbId(1, 2, 99), TSelectRefresh::IfChanged, -1, true, 1},
        {"vanished again", TDbId(1, 2, 99), TSelectRefresh::IfChanged, -1, true, 0},
    };
    TReshapedModel* model = nullptr;
    BuildLists(3, 3, &model);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Lists->CurrentPosition() = c.Position;
        m_Lists->CurrentGroup() = TDbId(1, 2, -1);
        const int before = Count("ShowItemInfo");
        const int played = model->Played.Count();
        m_Lists->SelectItem(c.Refresh);
        EXPECT_EQ(m_Lists->PlayingIndex(), c.Index);
        EXPECT_EQ(m_Lists->CurrentPosition().IsRoot(), c.Cleared);
        EXPECT_EQ(m_Lists->CurrentGroup().IsRoot(), c.Cleared);
        EXPECT_EQ(Count("ShowItemInfo") - before, c.InfoCalls);
        // The group's entries as read, also when they no longer hold the file.
        EXPECT_EQ(m_Lists->GroupEntries().Count(), 3);
        ASSERT_EQ(model->Played.Count(), played + 1);
        EXPECT_TRUE(TDbId::SameIds(model->Played[played], m_Lists->CurrentPosition()));
        EXPECT_EQ(m_Lists->PaintLock(), 0);
    }
}

TEST_F(VirtualMusicFormListsTest, WithAnimationsOffAViewChangeTakesNoFramesYetLoadsAndSelects) {
    BuildLists(3, 2);
    m_Lists->SetPresentation(1);
    LoadView(ListA(), 1);
    m_Lists->SetActiveListView(ListA());
    m_Lists->CurrentPosition() = TDbId(2, 2, 4);
    m_Lists->CurrentGroup() = TDbId(2, 2, -1);
    m_Lists->SelectItem();
    for (bool animations : {false, true}) {
        SCOPED_TRACE(animations ? "change without motion" : "animations off");
        m_Lists->SetAnimations(animations);
        ListA()->ContentDbId = TDbId(1, -1, -1);
        const uint64_t start = m_Clock->Ticks();
        m_Lists->ShowPlayingView(TDbId(2, 2, 4), animations ? TListMotion::Jump : TListMotion::Animate,
                                 m_Lists->ListViewA(), TPresent::No);
        EXPECT_EQ(m_Clock->Ticks(), start);
        EXPECT_EQ(m_Lists->TransitionFrames(), 0);
        EXPECT_EQ(ListA()->ContentDbId.ViewId, 2);
        EXPECT_EQ(Captions(ListA()), (std::vector<std::string>{"Group 1", "Group 2", "Group 3"}));
        // The current entry is opened and selected in the active list.
        TMusicListViewItem* group = ListA()->GetItem(1);
        ASSERT_TRUE(group->HasChildContainer());
        ASSERT_NE(ListA()->SelectedItem, nullptr);
        EXPECT_TRUE(TDbId::SameIds(ListA()->SelectedItem->DbId(), TDbId(2, 2, 4)));
        EXPECT_EQ(ListA()->ItemUpdateCount(), 0);
        EXPECT_TRUE(Logged("LoadAlbums 7"));
    }
}

TEST_F(VirtualMusicFormListsTest, TheRotateTransitionEndsAt1000MsAndKeepsAFrameStrip) {
    TReshapedModel* model = nullptr;
    BuildLists(12, 2, &model);
    // View 2 shows three groups: the two faces differ.
    model->Reshape = [](const TDbId& parent, TDbIdList& list) {
        if (parent.IsView() && parent.ViewId == 2)
            while (list.Count() > 3) list.Delete(list.Count() - 1);
    };
    LoadView(ListA(), 1);
    ASSERT_GT(ListA()->Width(), 0);
    std::map<int64_t, std::vector<uint32_t>> strip;
    int32_t frameWidth = 0, frameHeight = 0;
    m_Lists->OnTransitionFrame([&](TKivBitmap& frame, int64_t elapsed) {
        if (elapsed % 250 != 0)
            return;
        frameWidth = frame.ImageWidth();
        frameHeight = frame.ImageHeight();
        std::vector<uint32_t>& pixels = strip[elapsed];
        for (int32_t y = 0; y < frameHeight; ++y)
            for (int32_t x = 0; x < frameWidth; ++x) pixels.push_back(frame.GetPixel(x, y) & 0xFFFFFF);
    });
    const uint64_t start = m_Clock->Ticks();
    m_Lists->DoChangeListView(TDbId(2, -1, -1), m_Lists->ListViewA(), {});
    EXPECT_EQ(m_Lists->TransitionMs(), 1000);
    EXPECT_EQ(m_Clock->Ticks() - start, 1000u);
    EXPECT_GT(m_Lists->TransitionFrames(), 50);
    EXPECT_EQ(Captions(ListA()), (std::vector<std::string>{"Group 1", "Group 2", "Group 3"}));

    ASSERT_EQ(strip.size(), 5u);
    ASSERT_GT(frameWidth, 0);
    // Half way the prism shows both faces turned away, tinted toward its fill.
    EXPECT_NE(strip[0], strip[500]);
    EXPECT_NE(strip[500], strip[1000]);
    // The five frames side by side, for a person to look at.
    std::vector<uint32_t> pixels;
    const int32_t stripWidth = frameWidth * 5;
    for (int32_t y = 0; y < frameHeight; ++y)
        for (const auto& [elapsed, frame] : strip)
            pixels.insert(pixels.end(), frame.begin() + y * frameWidth, frame.begin() + (y + 1) * frameWidth);
    const std::string bmp = KivTestSupport::BmpOf(pixels, stripWidth, frameHeight);
    int error = 0;
    EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/BrowserListsTransition.bmp",
                                        bmp.data(), bmp.size(), &error));
}

TEST_F(VirtualMusicFormListsTest, TheItemUpdateOfAViewChangeIsClosedOnEveryPath) {
    TReshapedModel* model = nullptr;
    BuildLists(3, 2, &model);
    m_Lists->SetAnimations(false);
    LoadView(ListA(), 1);
    struct TCase {
        const char* Name;
        bool Active;
        TViewChange Change;
        int32_t Open;
    };
    const std::vector<TCase> cases = {
        {"active, loaded", true, {}, 0},
        {"inactive, loaded", false, {}, 0},
        {"active, extra", true, {.Load = true, .Select = true, .Extra = true}, 0},
        // Left open for CompleteListChange, which loads after the turn.
        {"active, unloaded", true, {.Load = false, .Select = false, .Extra = false}, 1},
        {"inactive, unloaded", false, {.Load = false, .Select = false, .Extra = false}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Lists->SetActiveListView(c.Active ? ListA() : ListB());
        m_Lists->DoChangeListView(TDbId(2, -1, -1), m_Lists->ListViewA(), c.Change);
        EXPECT_EQ(ListA()->ItemUpdateCount(), c.Open);
        while (ListA()->ItemUpdateCount() > 0) ListA()->EndItemUpdate();
    }
    // A model that raises mid-load leaves no bracket open.
    m_Lists->SetActiveListView(ListA());
    model->RaisingOperations.insert(TFakeOperation::GetChildren);
    EXPECT_THROW(m_Lists->DoChangeListView(TDbId(1, -1, -1), m_Lists->ListViewA(), {}), EFakeModelError);
    EXPECT_EQ(ListA()->ItemUpdateCount(), 0);
    EXPECT_THROW(m_Lists->ChangeList(m_Lists->ListViewA(), nullptr), EFakeModelError);
    EXPECT_EQ(ListA()->ItemUpdateCount(), 0);
}

TEST_F(VirtualMusicFormListsTest, AHeavyViewTurnsUnloadedAndCompletesAfterTheTurn) {
    BuildLists(3, 2, nullptr, 2);
    m_Lists->SetAnimations(false);
    LoadView(ListA(), 1);
    m_Lists->SetActiveListView(ListA());
    m_Lists->ShowPlayingView(TDbId(2, 1, 1), TListMotion::Animate, m_Lists->ListViewA(), TPresent::No);
    EXPECT_EQ(ListA()->ContentDbId.ViewId, 2);
    EXPECT_EQ(ListA()->GetCount(), 0);
    EXPECT_EQ(Count("CompleteListChange 2 activate"), 1);
    EXPECT_TRUE(Logged("[PlayTimer] View: 3"));
    EXPECT_FALSE(Logged("LoadAlbums 7"));
    EXPECT_EQ(ListA()->ItemUpdateCount(), 1);
    ListA()->EndItemUpdate();
}

TEST_F(VirtualMusicFormListsTest, ShowEntryInListPlaysTheCurrentEntryInPaneA) {
    struct TCase {
        const char* Name;
        TDbId Position;
        TListMotion Motion;
        const char* Played;
    };
    const std::vector<TCase> cases = {
        {"animated", TDbId(1, 2, 4), TListMotion::Animate, "PlayListItem File 4 mode 4 animate"},
        {"at once", TDbId(1, 2, 4), TListMotion::Jump, "PlayListItem File 4 mode 0 jump"},
        // Another view's entry: its counterpart in pane A's view.
        {"counterpart", TDbId(2, 3, 5), TListMotion::Jump, "PlayListItem File 5 mode 0 jump"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildLists(3, 2);
        LoadView(ListA(), 1);
        LoadView(ListB(), 1);
        m_Lists->SetActiveListView(ListB());
        m_Lists->CurrentPosition() = c.Position;
        m_Lists->ShowEntryInList(TOpenGroup::Open, c.Motion, m_Lists->ListViewA());
        EXPECT_EQ(Count("PlayListItem"), 1);
        EXPECT_EQ(Count(c.Played), 1);
        EXPECT_TRUE(ListA()->GetItem(c.Position.FileId > 4 ? 2 : 1)->HasChildContainer());
        EXPECT_EQ(m_Lists->PaintLock(), 0);
        // Nothing when the active list is the pane itself, or for pane B.
        m_Lists->ShowEntryInList(TOpenGroup::Open, c.Motion, m_Lists->ListViewB());
        m_Lists->SetActiveListView(ListA());
        m_Lists->ShowEntryInList(TOpenGroup::Open, c.Motion, m_Lists->ListViewA());
        EXPECT_EQ(Count("PlayListItem"), 1);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormListsTest, TheMenuButtonsFollowTheListsAndTheState) {
    BuildLists(3, 2);
    m_Lists->MenuOverlayClass = [](TKivObjects* objects) { return new TMenuOverlay(objects); };
    m_Lists->ShowMenuOverlay(true);
    ASSERT_NE(m_Lists->MenuOverlay(), nullptr);
    TMenuOverlay& overlay = *m_Lists->MenuOverlay();
    struct TCase {
        const char* Name;
        int32_t View;
        uint32_t State;
        std::set<int32_t> Selected;
    };
    // The guide selects all but item 5; item 8 then follows the active list.
    std::set<int32_t> guide, allBut5And12;
    for (int32_t i = 0; i < 13; ++i) {
        if (i != 5 && i != 8)
            guide.insert(i);
        if (i != 5 && i != 12)
            allBut5And12.insert(i);
    }
    const std::vector<TCase> cases = {
        {"root entries", RootEntriesViewId, 0, {2, 3, 8, 11}},
        {"a view", 1, 0, {3}},
        {"guide", 1, stGuide, guide},
        {"settings page", 1, stMenuOverlay, allBut5And12},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ListA()->ContentDbId = TDbId(c.View, -1, -1);
        m_Lists->SetActiveListView(ListA());
        if (c.State)
            m_Lists->StateHandler()->SetStates({c.State}, false);
        m_Lists->UpdateMenuButtons();
        std::set<int32_t> selected;
        for (int32_t i = 0; i < 13; ++i)
            if (overlay.GetItem(i)->Selected())
                selected.insert(i);
        EXPECT_EQ(selected, c.Selected);
        EXPECT_EQ(overlay.GetItem(3)->GetCaption(), overlay.GetItemCaption(3, 0));
        EXPECT_EQ(overlay.GetItem(0)->GetCaption(), overlay.GetItemCaption(0, 1));
        if (c.State == stGuide) {
            EXPECT_EQ(overlay.GetItem(5)->GetCaption(), overlay.GetItemCaption(5, 0));
        }
        if (c.State == stMenuOverlay) {
            EXPECT_EQ(overlay.GetItem(12)->GetCaption(), overlay.GetItemCaption(12, 0));
        }
        if (c.State)
            m_Lists->StateHandler()->ClearStates({c.State});
    }
    // Pane A's title carries the overlay's note while the overlay shows.
    ListA()->ContentDbId = TDbId(1, -1, -1);
    m_Lists->ShowListTitle(m_Lists->ListViewA());
    EXPECT_EQ(m_Lists->ListViewA()->Header()->GetCaption(),
              "View 1   " + GetString(TTextId::ListTitleMenuHint));
}

}  // namespace

namespace {

TEST_F(VirtualMusicFormListsTest, TheFootersFollowFocusMarksAndTheViews) {
    BuildLists(3, 2);
    LoadView(ListA(), 1);
    LoadView(ListB(), 1);
    TMusicListFooter* footerA = m_Lists->ListViewA()->Footer();
    TMusicListFooter* footerB = m_Lists->ListViewB()->Footer();
    auto markDisabled = [](TMusicListFooter* footer) {
        return footer->Button(TMusicListFooter::EButton::Delete)->Disabled();
    };
    ListA()->MarkItem(ListA()->GetItem(0), EMarkNotify::Silent, EMarkScope::Any);
    ListA()->SetFocus();
    ASSERT_TRUE(ListA()->HasFocusOrEditing());
    m_Lists->UpdateFooterStates();
    // Pane B follows pane A's marks while both show one view.
    EXPECT_FALSE(markDisabled(footerA));
    EXPECT_FALSE(markDisabled(footerB));
    // The fifth root category is view 1 in the test program.
    EXPECT_EQ(footerA->FlagC(), 1);
    EXPECT_EQ(footerA->Button(TMusicListFooter::EButton::ShowEdit)->Disabled(),
              footerA->Button(TMusicListFooter::EButton::HideList)->Disabled());
    LoadView(ListB(), 2);
    m_Lists->UpdateFooterStates();
    EXPECT_TRUE(markDisabled(footerB));
    // With the focus pane B counts its own marks; pane A's need its focus.
    ListB()->SetFocus();
    ASSERT_TRUE(ListB()->HasFocusOrEditing());
    LoadView(ListB(), 1);
    m_Lists->UpdateFooterStates();
    EXPECT_TRUE(markDisabled(footerA));
    EXPECT_TRUE(markDisabled(footerB));
    LoadView(ListA(), 2);
    m_Lists->UpdateFooterStates();
    EXPECT_EQ(footerA->FlagC(), 0);
}

TEST_F(VirtualMusicFormListsTest, ReloadsFadeTheListAndSelectTheirEntry) {
    BuildLists(3, 2);
    m_Lists->SetPresentation(1);
    LoadView(ListA(), 1);
    ListA()->SetSelectedItem(ListA()->GetItem(2));
    m_Lists->ReloadListView(TDbId(2, -1, -1), m_Lists->ListViewA());
    EXPECT_EQ(ListA()->ContentDbId.ViewId, 2);
    EXPECT_TRUE(Logged("LoadAlbums 9"));
    ASSERT_NE(ListA()->SelectedItem, nullptr);
    EXPECT_EQ(ListA()->SelectedItem->DbId().GroupId, 3);
    EXPECT_EQ(ListA()->ItemUpdateCount(), 0);

    m_Lists->ReloadListViewAt(TDbId(1, 2, 3), m_Lists->ListViewA());
    EXPECT_EQ(ListA()->ContentDbId.ViewId, 1);
    ASSERT_NE(ListA()->SelectedItem, nullptr);
    EXPECT_EQ(ListA()->SelectedItem->DbId().GroupId, 2);
    EXPECT_EQ(Captions(ListA()), (std::vector<std::string>{"Group 1", "Group 2", "Group 3"}));
}

TEST_F(VirtualMusicFormListsTest, SelectDefaultItemTakesTheRememberedListOrTheFirstRow) {
    BuildLists(3, 2);
    m_Lists->SetPresentation(1);
    LoadView(ListA(), 1);
    ListA()->SetSelectedItem(nullptr);
    m_Lists->SelectDefaultItem(ListA());
    ASSERT_NE(ListA()->SelectedItem, nullptr);
    EXPECT_EQ(ListA()->SelectedItem, ListA()->GetItem(0));
    // A selection is left alone.
    ListA()->SetSelectedItem(ListA()->GetItem(2));
    m_Lists->SelectDefaultItem(ListA());
    EXPECT_EQ(ListA()->SelectedItem, ListA()->GetItem(2));
}

}  // namespace
