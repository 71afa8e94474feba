// The browser form's play operations (the playing state they leave, the
// skip over refused entries, cursor and bookmark put back), locating an
// entry in a pane and in another view, and the group entries' ownership;
// headless, on the fake clock, over the fake model.

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Browser/Form/RandomPlay.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "MediaLibrary/PlayerClass.h"
#include "PlayTestForm.h"

namespace {

std::string Ids(const TDbId& id) {
    return std::to_string(id.ViewId) + "/" + std::to_string(id.GroupId) + "/" + std::to_string(id.FileId);
}

std::vector<std::string> Ids(const std::vector<TDbId>& ids) {
    std::vector<std::string> out;
    for (const TDbId& id : ids) out.push_back(Ids(id));
    return out;
}

std::vector<std::string> Ids(const TDbIdList& ids) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < ids.Count(); ++i) out.push_back(Ids(ids[i]));
    return out;
}

class VirtualMusicFormPlayTest : public BrowserPlayTest {
protected:
    // Mode: 0 no scroll, 1 into view, 2 one row up, 3 one row down, 4 centred.
    void PlayChild(TMusicListViewItem* group, int32_t index, uint8_t mode = 0, bool animate = false) {
        m_Play->PlayListItem(group->GetChild(index), {.Mode = mode, .Animate = animate});
    }
    std::vector<std::string> GroupFiles(int32_t viewId, int32_t groupId) {
        TDbIdList files;
        m_Model->GetChildren(TDbId(viewId, groupId, -1), files);
        return Ids(files);
    }
    void HoldLeftButtonOverForm() {
        Platform::Windowing::TWindow* window = m_Play->Window();
        ASSERT_NE(window, nullptr);
        m_Backend.SetForegroundWindow(window->DesktopWindow());
        m_Backend.MouseDown(*window, 0, 5, 5);
    }
};

TEST_F(VirtualMusicFormPlayTest, EachPlayLeavesThePlayingStateTheInvariantNames) {
    BuildPlay();
    ShowView(ListA(), 1);
    ShowView(ListB(), 2);
    TMusicListViewItem* a1 = OpenGroup(ListA(), 1, 1);
    TMusicListViewItem* a2 = OpenGroup(ListA(), 1, 2);
    TMusicListViewItem* b3 = OpenGroup(ListB(), 2, 3);
    m_Play->SetRandomPlay(true);
    ASSERT_NE(m_Play->RandomPlay(), nullptr);

    // A group row of the root entries' list.
    TMusicListView* roots = ListB();
    struct TCase {
        const char* Name;
        std::function<void()> Act;
        TDbId Current, Group;
        TMusicListView* Active;
        TMusicListViewItem* GroupMark;
        TMusicListViewItem* FileMark;
        int32_t Index;
        int RandomPlayed;  // entries random play holds since its last reset
    };
    const std::vector<TCase> cases = {
        {"a child of an open group", [&] { PlayChild(a1, 1); }, TDbId(1, 1, 2), TDbId(1, 1, -1), ListA(), a1,
         a1->GetChild(1), 2, 1},
        {"another child of the same group", [&] { PlayChild(a1, 3); }, TDbId(1, 1, 4), TDbId(1, 1, -1),
         ListA(), a1, a1->GetChild(3), 4, 2},
        {"a child in the other pane", [&] { PlayChild(b3, 0); }, TDbId(2, 3, 11), TDbId(2, 3, -1), ListB(),
         b3, b3->GetChild(0), 1, 1},
        {"an entry of a group row", [&] { m_Play->PlayGroupEntry(TDbId(1, 2, FileId(2, 4)), 5, a2); },
         TDbId(1, 2, FileId(2, 4)), TDbId(1, 2, -1), ListA(), a2, nullptr, 5, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Act();
        EXPECT_EQ(Ids(m_Play->CurrentPosition()), Ids(c.Current));
        EXPECT_EQ(Ids(m_Play->CurrentGroup()), Ids(c.Group));
        EXPECT_EQ(Ids(m_Play->GroupEntries()), GroupFiles(c.Group.ViewId, c.Group.GroupId));
        EXPECT_EQ(m_Play->PlayingIndex(), c.Index);
        EXPECT_EQ(m_Play->ActiveListView(), c.Active);
        EXPECT_EQ(c.Active->ActiveGroupItem, c.GroupMark);
        EXPECT_EQ(c.Active->ActiveFileItem, c.FileMark);
        TMusicListView* other = c.Active == ListA() ? ListB() : ListA();
        EXPECT_EQ(other->ActiveGroupItem, nullptr);
        EXPECT_EQ(other->ActiveFileItem, nullptr);
        EXPECT_EQ(m_Play->RandomPlay()->PlayedFiles.Count(), c.RandomPlayed);
        EXPECT_EQ(Ids(m_Model->Played[m_Model->Played.Count() - 1]), Ids(c.Current));
    }

    // A group row of the root entries' list plays the entry and leaves the
    // group, its entries and the marks as they were.
    roots->Clear();
    roots->ContentDbId = TDbId(RootEntriesViewId, -1, -1);
    TMusicListViewItem* root = roots->AddItem();
    root->SetDbId(TDbId(RootEntriesViewId, 1, -1));
    root->SetKind(2);
    m_Play->PlayGroupEntry(TDbId(1, 1, 1), 1, root);
    EXPECT_EQ(Ids(m_Play->CurrentPosition()), "1/1/1");
    EXPECT_EQ(Ids(m_Play->CurrentGroup()), "1/2/-1");
    EXPECT_EQ(Ids(m_Play->GroupEntries()), GroupFiles(1, 2));
    EXPECT_EQ(m_Play->ActiveListView(), ListA());
    EXPECT_EQ(ListA()->ActiveGroupItem, a2);
    EXPECT_FALSE(root->IsActive());

    // Forgetting the current entry takes the marks off and asks for the
    // selection of nothing.
    m_Play->ResetPlayingView();
    EXPECT_TRUE(m_Play->CurrentPosition().IsRoot());
    EXPECT_TRUE(m_Play->CurrentGroup().IsRoot());
    EXPECT_EQ(m_Play->PlayingIndex(), -1);
    EXPECT_EQ(ListA()->ActiveGroupItem, nullptr);
    EXPECT_EQ(ListA()->ActiveFileItem, nullptr);
    EXPECT_FALSE(a2->IsActive());
    EXPECT_TRUE(Called("SelectItem"));
}

TEST_F(VirtualMusicFormPlayTest, ARefusedEntryPassesToTheNextWithTheStepDownScrollAndNoAnimation) {
    struct TCase {
        const char* Name;
        uint8_t Mode;
        bool Animate;
        int FirstScrolls;       // scrolls of the first (refused) entry
        int32_t FollowingSign;  // the following entries' scroll direction
    };
    const std::vector<TCase> cases = {
        {"no scroll, animated", 0, true, 0, -1},
        {"one row down, animated", 3, true, 1, -1},
        {"one row down, not animated", 3, false, 1, +1},
        {"one row up, animated", 2, true, 1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildPlay(3, 8);
        ShowView(ListA(), 1);
        OpenGroup(ListA(), 1, 1);
        TMusicListViewItem* group = OpenGroup(ListA(), 1, 2);
        ASSERT_GT(group->RowTop(), 0);
        ASSERT_GT(ListA()->Height(), 8 * group->RowTop());
        // The group stands at the list's top, so that no scroll is clamped.
        group->ScrollToTop(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
        m_Play->Scrolls.clear();
        // Entries 2, 3 and 4 of group 2 are refused, the fifth is accepted.
        for (int32_t i = 2; i <= 4; ++i) m_Model->RefusedPlayFileIds.insert(FileId(2, i, 8));
        PlayChild(group, 2, c.Mode, c.Animate);

        EXPECT_EQ(
            Ids(m_Play->Steps),
            (std::vector<std::string>{Ids(TDbId(1, 2, FileId(2, 2, 8))), Ids(TDbId(1, 2, FileId(2, 3, 8))),
                                      Ids(TDbId(1, 2, FileId(2, 4, 8))), Ids(TDbId(1, 2, FileId(2, 5, 8)))}));
        EXPECT_EQ(Ids(m_Play->CurrentPosition()), Ids(TDbId(1, 2, FileId(2, 5, 8))));
        EXPECT_EQ(ListA()->ActiveFileItem, group->GetChild(5));
        EXPECT_EQ(m_Play->PlayingIndex(), 6);
        ASSERT_EQ(static_cast<int>(m_Play->Scrolls.size()), c.FirstScrolls + 3);
        for (int i = 0; i < c.FirstScrolls; ++i)
            EXPECT_EQ(m_Play->Scrolls[i].Motion, c.Animate ? EScrollMotion::Animate : EScrollMotion::Jump);
        for (size_t i = static_cast<size_t>(c.FirstScrolls); i < m_Play->Scrolls.size(); ++i) {
            EXPECT_EQ(m_Play->Scrolls[i].Motion, EScrollMotion::Jump);
            // One row up or down (a step down may end at the list's bottom).
            const int32_t delta = m_Play->Scrolls[i].Delta;
            EXPECT_EQ(delta > 0 ? 1 : -1, c.FollowingSign);
            EXPECT_LE(std::abs(delta), group->RowTop());
        }
        EXPECT_FALSE(Called("ResetPlayingViewHook"));
        FreeForm();
    }
}

TEST_F(VirtualMusicFormPlayTest, RefusalsEndAtTheGroupsEndOrWhileTheButtonIsHeldOverTheForm) {
    // The last entries refused: the end of the group forgets the entry.
    BuildPlay();
    ShowView(ListA(), 1);
    TMusicListViewItem* group = OpenGroup(ListA(), 1, 1);
    for (int32_t i = 2; i < 5; ++i) m_Model->RefusedPlayFileIds.insert(FileId(1, i));
    PlayChild(group, 2);
    EXPECT_EQ(m_Play->Steps.size(), 3u);
    EXPECT_TRUE(Called("ResetPlayingViewHook"));
    EXPECT_TRUE(m_Play->CurrentPosition().IsRoot());
    EXPECT_EQ(m_Play->PlayingIndex(), -1);
    FreeForm();

    // The left button held while the form is in front: the refused entry
    // stays current, for an item and for a group entry alike.
    BuildPlay();
    ShowView(ListA(), 1);
    group = OpenGroup(ListA(), 1, 1);
    m_Model->RefusedPlayFileIds = {FileId(1, 0), FileId(1, 1), FileId(1, 2)};
    HoldLeftButtonOverForm();
    PlayChild(group, 0);
    EXPECT_EQ(Ids(m_Play->Steps), std::vector<std::string>{"1/1/1"});
    EXPECT_EQ(Ids(m_Play->CurrentPosition()), "1/1/1");
    m_Play->PlayGroupEntry(TDbId(1, 1, FileId(1, 1)), 2, group);
    EXPECT_EQ(Ids(m_Play->CurrentPosition()), "1/1/2");
    EXPECT_FALSE(Called("ResetPlayingViewHook"));

    // Once the button is up, the skip goes on.
    m_Backend.MouseUp(*m_Play->Window(), 0, 5, 5);
    m_Play->Steps.clear();
    m_Play->PlayGroupEntry(TDbId(1, 1, FileId(1, 1)), 2, group);
    EXPECT_EQ(Ids(m_Play->Steps), (std::vector<std::string>{"1/1/2", "1/1/3", "1/1/4"}));
    EXPECT_EQ(m_Play->PlayingIndex(), 4);
}

TEST_F(VirtualMusicFormPlayTest, AGroupOfTenThousandRefusedEntriesIsWalkedWithoutRecursion) {
    constexpr int32_t Count = 10000;
    BuildPlay(1, Count);
    ShowView(ListA(), 1);
    TMusicListViewItem* group = OpenGroup(ListA(), 1, 1);
    for (int32_t i = 1; i <= Count; ++i) m_Model->RefusedPlayFileIds.insert(i);

    PlayChild(group, 0, 4, true);
    EXPECT_EQ(static_cast<int32_t>(m_Play->Steps.size()), Count);
    EXPECT_TRUE(Called("ResetPlayingViewHook"));
    EXPECT_TRUE(m_Play->CurrentPosition().IsRoot());

    m_Play->Steps.clear();
    m_Play->PlayEntryInGroup(TDbId(1, 1, 1), 1, TDbId(1, 1, -1));
    EXPECT_EQ(static_cast<int32_t>(m_Play->Steps.size()), Count);
    EXPECT_EQ(Ids(m_Play->CurrentPosition()), Ids(TDbId(1, 1, Count)));
    EXPECT_EQ(m_Play->PlayingIndex(), Count);
    EXPECT_EQ(m_Model->Refused.Count(), 2 * Count);
    EXPECT_EQ(m_Model->Played.Count(), 0);
}

TEST_F(VirtualMusicFormPlayTest, TheCursorAndTheColourBookmarkArePutBackAlsoPastAnException) {
    struct TCase {
        const char* Name;
        bool Suppress;
        bool Raise;
        std::vector<int16_t> Cursors;
    };
    const std::vector<TCase> cases = {
        {"plain", false, false, {CursorSleepId, CursorArrowId}},
        {"model raises", false, true, {CursorSleepId, CursorArrowId}},
        {"slideshow step", true, false, {CursorArrowId}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildPlay();
        ShowView(ListA(), 1);
        TMusicListViewItem* group = OpenGroup(ListA(), 1, 1);
        m_Play->SetSuppressBusyCursor(c.Suppress);
        if (c.Raise)
            m_Model->RaisingOperations.insert(TFakeOperation::PlayEntry);
        auto play = [&] { PlayChild(group, 0); };
        if (c.Raise)
            EXPECT_THROW(play(), EFakeModelError);
        else
            play();
        EXPECT_EQ(m_Play->Cursors, c.Cursors);
        EXPECT_EQ(m_Play->Calls, (std::vector<std::string>{"RecordColourBookmark", "RecordColourBookmark"}));

        m_Play->Cursors.clear();
        auto playGroup = [&] { m_Play->PlayGroupEntry(TDbId(1, 1, 1), 1, group); };
        if (c.Raise)
            EXPECT_THROW(playGroup(), EFakeModelError);
        else
            playGroup();
        EXPECT_EQ(m_Play->Cursors, c.Cursors);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormPlayTest, ShowEntryChoosesThePaneThatHoldsTheActiveListThenBInModeThreeThenA) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> ViewsA, ViewsB;
        uint8_t DisplayMode;
        bool ActiveB;
        int Expected;  // 0 none, 1 pane A, 2 pane B
    };
    const std::vector<TCase> cases = {
        {"active pane B accepts", {1}, {1}, 0, true, 2},      {"active pane B refuses", {1}, {2}, 3, true, 1},
        {"display mode 3, B accepts", {1}, {1}, 3, false, 2}, {"display mode 0, A", {1}, {1}, 0, false, 1},
        {"no pane accepts", {2}, {2}, 3, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildPlay();
        std::vector<std::string> captionsA(c.ViewsA.size(), "x"), captionsB(c.ViewsB.size(), "x");
        m_Play->ListViewA()->Header()->SetViews(c.ViewsA, captionsA);
        m_Play->ListViewB()->Header()->SetViews(c.ViewsB, captionsB);
        ShowView(ListA(), 2);
        ShowView(ListB(), 2);
        OpenGroup(ListA(), 2, 2);
        OpenGroup(ListB(), 2, 2);
        m_Play->SetDisplayField(c.DisplayMode);
        if (c.ActiveB)
            m_Play->SetActiveListView(ListB());
        // View 2 is the second root category (1).
        const bool shown = m_Play->ShowEntry(TDbId(2, 2, 8), TDbId(2, -1, -1), TFirstIfNone::No, TPresent::No,
                                             EScrollMotion::Jump);
        EXPECT_EQ(shown, c.Expected != 0);
        if (c.Expected == 0) {
            EXPECT_TRUE(m_Play->CurrentPosition().IsRoot());
            EXPECT_EQ(m_Model->Played.Count(), 0);
        } else {
            EXPECT_EQ(Ids(m_Play->CurrentPosition()), "2/2/8");
            EXPECT_EQ(m_Play->ActiveListView(), c.Expected == 1 ? ListA() : ListB());
        }
        FreeForm();
    }
}

TEST_F(VirtualMusicFormPlayTest, ShowEntryFindsTheFirstEntryPastEmptyGroupsAndTurnsAPaneOnAnotherView) {
    BuildPlay();
    // View 3 (the third category): two empty groups before one with a file.
    m_Model->AddView(3, "View 3");
    m_Model->AddGroup(3, 1, "Empty 1");
    m_Model->AddGroup(3, 2, "Empty 2");
    m_Model->AddGroup(3, 3, "Full");
    m_Model->AddFile(3, 3, 77, "File 77");
    m_Play->ListViewA()->Header()->SetViews({2}, {"x"});
    ShowView(ListA(), 3);
    OpenGroup(ListA(), 3, 3);
    EXPECT_FALSE(
        m_Play->ShowEntry(TDbId(), TDbId(3, -1, -1), TFirstIfNone::No, TPresent::No, EScrollMotion::Jump));
    EXPECT_TRUE(
        m_Play->ShowEntry(TDbId(), TDbId(3, -1, -1), TFirstIfNone::Yes, TPresent::No, EScrollMotion::Jump));
    EXPECT_EQ(Ids(m_Play->CurrentPosition()), "3/3/77");
    EXPECT_TRUE(m_Play->ShowEntry(TDbId(1, 9, 99), TDbId(3, -1, -1), TFirstIfNone::Yes, TPresent::No,
                                  EScrollMotion::Jump));

    // A pane on another view turns to it, animated only when asked; the
    // form's animation switch is back afterwards.
    ShowView(ListA(), 1);
    m_Play->ShowEntry(TDbId(1, 1, 77), TDbId(3, -1, -1), TFirstIfNone::No, TPresent::No, EScrollMotion::Jump);
    m_Play->ShowEntry(TDbId(1, 1, 77), TDbId(3, -1, -1), TFirstIfNone::No, TPresent::No,
                      EScrollMotion::Animate);
    EXPECT_EQ(m_Play->ViewChangesUp, (std::vector<bool>{false, true}));
    EXPECT_TRUE(m_Play->AnimationsOn());
}

TEST_F(VirtualMusicFormPlayTest, ShowCounterpartSelectsTheChildOfTheNearestEntryExceptForHiddenEntries) {
    BuildPlay();
    ShowView(ListA(), 1);
    OpenGroup(ListA(), 1, 2);
    struct TCase {
        const char* Name;
        TDbId Entry;
        std::vector<int32_t> Selected;
        bool Reset;
    };
    const std::vector<TCase> cases = {
        {"a file of another view", TDbId(2, 2, 8), {2}, false},
        {"a hidden entry", TDbId(8, 2, 8), {}, false},
        {"no file", TDbId(2, 2, -1), {}, true},
        {"its group is not in the list", TDbId(2, 3, 12), {}, true},
    };
    m_Model->MapNearest(TDbId(2, 3, 12), 1, TDbId(1, 9, 99));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Play->GroupChildren.clear();
        m_Play->CurrentPosition() = TDbId(1, 2, 7);
        m_Model->AddFile(8, 2, 8, "Hidden");
        m_Play->ShowCounterpart(c.Entry, TDbId(1, -1, -1), ListA(), TGroupChildChoice{});
        EXPECT_EQ(m_Play->GroupChildren, c.Selected);
        EXPECT_EQ(m_Play->CurrentPosition().IsRoot(), c.Reset);
    }
    // No entry of the reference view stands for it: only the info is shown.
    const int infos = m_Play->ShownInfos;
    m_Play->CurrentPosition() = TDbId(1, 2, 7);
    m_Play->ShowCounterpart(TDbId(2, 2, 500), TDbId(1, -1, -1), ListA(), TGroupChildChoice{});
    EXPECT_EQ(m_Play->ShownInfos, infos + 1);
    EXPECT_EQ(Ids(m_Play->CurrentPosition()), "1/2/7");
}

TEST_F(VirtualMusicFormPlayTest, GroupEntriesAreBorrowedForTheCurrentGroupAndOwnedOtherwise) {
    BuildPlay();
    ShowView(ListA(), 1);
    TMusicListViewItem* g1 = OpenGroup(ListA(), 1, 1);
    TMusicListViewItem* g2 = OpenGroup(ListA(), 1, 2);
    PlayChild(g1, 0);

    TGroupEntryList current = m_Play->GetItemGroupEntries(g1);
    EXPECT_TRUE(current.Borrowed());
    EXPECT_EQ(&current.Get(), &m_Play->GroupEntries());
    TGroupEntryList other = m_Play->GetItemGroupEntries(g2);
    EXPECT_FALSE(other.Borrowed());
    EXPECT_EQ(Ids(other.Get()), GroupFiles(1, 2));
    TGroupEntryList moved = std::move(other);
    EXPECT_EQ(Ids(moved.Take()), GroupFiles(1, 2));
    // Taking from the borrowed list copies it: the form keeps its own.
    EXPECT_EQ(current.Take().Count(), 5);
    EXPECT_EQ(m_Play->GroupEntries().Count(), 5);

    // A model that lost its entries answers an empty list, quietly.
    m_Model->Open = false;
    EXPECT_EQ(m_Play->GetItemGroupEntries(g2).Get().Count(), 0);
    EXPECT_EQ(m_Play->GetItemGroupEntries(nullptr).Get().Count(), 0);
}

TEST_F(VirtualMusicFormPlayTest, PlayAndStopGoToThePlayerAndTheEntryIsDropped) {
    BuildPlay();
    m_Play->ForwardPlay();
    m_Play->StopPlayback();
    EXPECT_EQ(m_Model->Calls, (std::vector<std::string>{"ResumePlaying", "StopPlaying"}));
    m_Model->CurrentEntry = TDbId(1, 1, 1);
    m_Play->ClearPlayerEntry();
    EXPECT_TRUE(m_Model->CurrentEntry.IsRoot());
}

}  // namespace
