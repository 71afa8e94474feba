// Completing a list change (its debug lines, the web program's root list,
// the item update closed on every path), the entry of another view, playing
// from the root entries and refreshing changed entries in place; headless,
// on the fake clock, over the fake model.

#include <algorithm>
#include <climits>
#include <regex>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClass.h"
#include "PlayTestForm.h"

namespace {

std::string Ids(const TDbId& id) {
    return std::to_string(id.ViewId) + "/" + std::to_string(id.GroupId) + "/" + std::to_string(id.FileId);
}

class VirtualMusicFormCompleteTest : public BrowserPlayTest {
protected:
    void TearDown() override {
        SetApplicationName("");
        BrowserPlayTest::TearDown();
    }
    // The debug lines of the list change, in order.
    std::vector<std::string> ChangeLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : m_Lines)
            if (line.rfind("VMF::", 0) == 0 || line.rfind("LoadAlbums ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    void Complete(TListCompletion steps, TPresent present = TPresent::No) {
        m_Play->CompleteListChange(ListA()->ContentDbId, present, m_Play->ListViewA(), steps);
    }
};

TEST_F(VirtualMusicFormCompleteTest, LoadingWritesExactlyTheThreeDebugLines) {
    BuildPlay();
    ShowView(ListA(), 1);
    m_Lines.clear();
    Complete({.Extra = false, .Activate = false, .Load = true});
    const std::vector<std::string> lines = ChangeLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("VMF::DoChangeListView BLA[0-9]+")));
    EXPECT_EQ(lines[1], "LoadAlbums 11");
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("VMF::DoChangeListView ALA[0-9]+")));
    // Without activation nothing but the completion hook runs.
    EXPECT_EQ(m_Play->Calls, std::vector<std::string>{"ListChangeCompleted"});
    EXPECT_TRUE(m_Play->GroupChildren.empty());

    m_Lines.clear();
    Complete({.Extra = false, .Activate = false, .Load = false});
    EXPECT_TRUE(ChangeLines().empty());
}

TEST_F(VirtualMusicFormCompleteTest, ActivationShowsTheCounterpartAndSelectsTheCurrentEntry) {
    BuildPlay();
    ShowView(ListA(), 1);
    TMusicListViewItem* group = OpenGroup(ListA(), 1, 2);
    m_Play->CurrentPosition() = TDbId(2, 2, 8);
    m_Play->SetActiveListView(ListA());
    ListA()->SetSelectedItem(ListA()->GetItem(0));
    ListA()->BeginItemUpdate();
    Complete({.Extra = false, .Activate = true, .Load = false});
    // The counterpart of 2/2/8 in view 1 is the third child of group 2.
    EXPECT_EQ(m_Play->GroupChildren, std::vector<int32_t>{2});
    EXPECT_EQ(Ids(m_Play->CurrentPosition()), "1/2/8");
    EXPECT_EQ(ListA()->ActiveFileItem, group->GetChild(2));
    EXPECT_EQ(ListA()->ItemUpdateCount(), 0);
}

TEST_F(VirtualMusicFormCompleteTest, TheWebProgramsRootListSkipsTheSelectionSteps) {
    struct TCase {
        const char* Program;
        int32_t OpenUpdates;  // the item updates still open afterwards
    };
    for (const TCase& c : {TCase{"KivWeb.exe", 1}, TCase{"kivweb.EXE", 1}, TCase{"KivNetMusic.exe", 0}}) {
        SCOPED_TRACE(c.Program);
        SetApplicationName(c.Program);
        BuildPlay();
        ListA()->ContentDbId = TDbId(RootEntriesViewId, -1, -1);
        m_Play->CurrentPosition() = TDbId(1, 1, 1);
        ListA()->BeginItemUpdate();
        const int infos = m_Play->ShownInfos;
        Complete({.Extra = false, .Activate = true, .Load = false});
        // The counterpart is still looked for (no entry of view 19 stands
        // for it: only the info), and the completion hook runs.
        EXPECT_EQ(m_Play->ShownInfos, infos + 1);
        EXPECT_EQ(m_Play->Calls, std::vector<std::string>{"ListChangeCompleted"});
        EXPECT_EQ(ListA()->ItemUpdateCount(), c.OpenUpdates);
        ListA()->EndItemUpdate(INT_MAX);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormCompleteTest, TheItemUpdateIsClosedOnEveryPathAlsoWhenTheModelRaises) {
    struct TCase {
        const char* Name;
        TListCompletion Steps;
        bool Selected;
        TFakeOperation Raise;
        bool RaiseModel;
        bool RaiseCompleted;
    };
    const std::vector<TCase> cases = {
        {"activate", {false, true, true}, true, TFakeOperation::GetName, false, false},
        {"activate, nothing selected", {false, true, false}, false, TFakeOperation::GetName, false, false},
        {"extra", {true, true, false}, true, TFakeOperation::GetName, false, false},
        {"model raises", {false, true, false}, true, TFakeOperation::FindNearestEntry, true, false},
        {"children raise", {false, true, false}, true, TFakeOperation::GetChildren, true, false},
        {"hook raises", {false, true, false}, true, TFakeOperation::GetName, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildPlay();
        ShowView(ListA(), 1);
        OpenGroup(ListA(), 1, 1);
        m_Play->CurrentPosition() = TDbId(1, 1, 2);
        m_Play->SetActiveListView(ListA());
        if (c.Selected)
            ListA()->SetSelectedItem(ListA()->GetItem(1));
        // The view change opened the item update unless Extra was set.
        if (!c.Steps.Extra)
            ListA()->BeginItemUpdate();
        if (c.RaiseModel)
            m_Model->RaisingOperations.insert(c.Raise);
        m_Play->RaiseOnCompleted = c.RaiseCompleted;
        if (c.RaiseModel || c.RaiseCompleted)
            EXPECT_THROW(Complete(c.Steps), EFakeModelError);
        else
            Complete(c.Steps);
        EXPECT_EQ(ListA()->ItemUpdateCount(), 0);
        EXPECT_EQ(std::count(m_Play->Calls.begin(), m_Play->Calls.end(), "ListChangeCompleted"), 1);
        m_Model->RaisingOperations.clear();
        FreeForm();
    }
}

TEST_F(VirtualMusicFormCompleteTest, FindEntryInViewAnswersTheNearestFileOrTheRoot) {
    BuildPlay();
    m_Play->RootCategories()[1] = TDbId(FavouritesViewId, -1, -1);
    m_Model->AddGroup(FavouritesViewId, 1, "Red");
    m_Model->AddFile(FavouritesViewId, 1, 3, "File 3");
    struct TCase {
        const char* Name;
        TDbId Entry;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        {"a file", TDbId(1, 1, 3), "2/1/3"},
        {"a group: its first child", TDbId(1, 2, -1), "2/2/6"},
        {"a favourite list stays a group", TDbId(FavouritesViewId, 1, -1), "-1/-1/-1"},
        {"a view", TDbId(1, -1, -1), "-1/-1/-1"},
        {"no counterpart", TDbId(1, 1, 999), "-1/-1/-1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDbId result(5, 5, 5);
        result.SetName("stale");
        m_Play->FindEntryInView(c.Entry, TDbId(2, -1, -1), result);
        EXPECT_EQ(Ids(result), c.Expected);
        if (result.IsRoot()) {
            EXPECT_EQ(result.Name(), "");
        }
    }
}

TEST_F(VirtualMusicFormCompleteTest, PlayingFromTheRootListChoosesAValidEntryOrKeepsTheCurrentOne) {
    struct TCase {
        const char* Name;
        TDbId Entry;
        std::vector<int32_t> Invalid;
        std::vector<int32_t> Refused;
        bool ShowsRoots;
        bool Result;
        std::string Current;
    };
    const std::vector<TCase> cases = {
        {"the entry", TDbId(1, 2, 8), {}, {}, true, true, "1/2/8"},
        {"not in its group: the first", TDbId(1, 2, 99), {}, {}, true, true, "1/2/6"},
        {"invalid: the first", TDbId(1, 2, 8), {8}, {}, true, true, "1/2/6"},
        {"neither valid: nothing", TDbId(1, 2, 8), {6, 8}, {}, true, false, "3/3/3"},
        {"refused by the model", TDbId(1, 2, 8), {}, {8}, true, false, "1/2/8"},
        {"its group is unknown", TDbId(1, 9, 8), {}, {}, true, false, "3/3/3"},
        {"pane A shows a view", TDbId(1, 2, 8), {}, {}, false, false, "3/3/3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildPlay();
        ListA()->ContentDbId = TDbId(c.ShowsRoots ? RootEntriesViewId : 1, -1, -1);
        m_Play->CurrentPosition() = TDbId(3, 3, 3);
        m_Play->CurrentGroup() = TDbId(3, 3, -1);
        m_Model->InvalidFileIds.insert(c.Invalid.begin(), c.Invalid.end());
        m_Model->RefusedPlayFileIds.insert(c.Refused.begin(), c.Refused.end());
        EXPECT_EQ(m_Play->PlayEntryFromRootList(c.Entry, TDbId(1, -1, -1)), c.Result);
        EXPECT_EQ(Ids(m_Play->CurrentPosition()), c.Current);
        // The group goes with the entry: it changes only when one was chosen.
        EXPECT_EQ(m_Play->CurrentGroup().GroupId, m_Play->CurrentPosition().GroupId);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormCompleteTest, ChangedEntriesAreRefreshedInPlaceUpToAClosedGroup) {
    BuildPlay();
    ShowView(ListA(), 1);
    OpenGroup(ListA(), 1, 2);
    OpenGroup(ListA(), 1, 3);
    struct TCase {
        const char* Name;
        int32_t ViewId;
        std::vector<TDbId> Entries;
        int Refreshed;
    };
    const std::vector<TCase> cases = {
        {"hidden entries' view", 8, {TDbId(8, 2, 7)}, 0},
        {"nothing changed", 1, {}, 0},
        {"one entry", 1, {TDbId(1, 2, 7)}, 1},
        {"two of one group, one of another", 1, {TDbId(1, 2, 7), TDbId(1, 2, 9), TDbId(1, 3, 11)}, 3},
        {"a whole group", 1, {TDbId(1, 3, -1)}, 5},
        {"a closed first group stops", 1, {TDbId(1, 1, 1), TDbId(1, 2, 7)}, 0},
        {"another view", 2, {TDbId(2, 2, 7)}, 0},
        {"a favourite stands for its files", 1, {TDbId(FavouritesViewId, 1, 8)}, 1},
    };
    m_Model->AddGroup(FavouritesViewId, 1, "Red");
    m_Model->AddFile(FavouritesViewId, 1, 8, "File 8");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDbIdList entries;
        for (const TDbId& entry : c.Entries) entries.Add(entry);
        m_Play->AddedItems = 0;
        m_Play->RefreshChangedEntries(c.ViewId, &entries);
        EXPECT_EQ(m_Play->AddedItems, c.Refreshed);
        EXPECT_EQ(ListA()->ItemUpdateCount(), 0);
    }
    m_Play->RefreshChangedEntries(1, nullptr);

    // A refresh that raises closes its brackets.
    m_Play->RaiseOnAdd = true;
    TDbIdList one;
    one.Add(TDbId(1, 2, 7));
    EXPECT_THROW(m_Play->RefreshChangedEntries(1, &one), EFakeModelError);
    EXPECT_EQ(ListA()->ItemUpdateCount(), 0);
}

}  // namespace
