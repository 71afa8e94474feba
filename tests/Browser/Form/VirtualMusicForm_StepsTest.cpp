// The browser form's steps through the playing sequence: entry and group
// steps over the lists, the delete's step over the group's entries with
// refused entries, and a view turn that does not help; headless, on the
// fake clock, over the fake model.

#include <functional>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "StepsTestForm.h"

namespace {

std::string Ids(const TDbId& id) {
    return std::to_string(id.ViewId) + "/" + std::to_string(id.GroupId) + "/" + std::to_string(id.FileId);
}

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class VirtualMusicFormStepsTest : public BrowserStepsTest {};

TEST_F(VirtualMusicFormStepsTest, StepsAcrossGroupsPlayWhatTheKeysLeadTo) {
    struct TCase {
        const char* Name;
        int32_t Groups;
        // Sets the list up and steps; the form and model are built.
        std::function<void()> Step;
        // The entry that plays after the step; the root id: none.
        TDbId Played;
        // A hook the step must have called ("" none).
        std::string Hook;
    };
    const std::vector<TCase> cases = {
        {"StepUp on a group's last entry: the next group's first", 3,
         [&] {
             ShowView(ListA(), 2);
             PlayChild(OpenGroup(ListA(), 2, 1), 4);
             StepUp(false);
         },
         TDbId(2, 2, FileId(2, 0)), ""},
        {"StepUp with the panes shown folds the group left and opens the next", 3,
         [&] {
             ShowView(ListA(), 2);
             PlayChild(OpenGroup(ListA(), 2, 2), 4);
             StepUp(true);
             EXPECT_FALSE(ListA()->GetItem(1)->HasChildContainer());
             EXPECT_EQ(ListA()->ActiveGroupItem, ListA()->GetItem(2));
         },
         TDbId(2, 3, FileId(3, 0)), ""},
        {"StepUp on the last group's last entry wraps to the first group", 3,
         [&] {
             ShowView(ListA(), 2);
             PlayChild(OpenGroup(ListA(), 2, 3), 4);
             StepUp(false);
         },
         TDbId(2, 1, FileId(1, 0)), ""},
        {"StepUp past a group without entries", 3,
         [&] {
             m_Model->AddGroup(2, 4, "Empty");
             ShowView(ListA(), 2);
             PlayChild(OpenGroup(ListA(), 2, 3), 4);
             StepUp(false);
         },
         TDbId(2, 1, FileId(1, 0)), ""},
        {"after a click elsewhere in the group the step goes on from there", 3,
         [&] {
             ShowView(ListA(), 2);
             TMusicListViewItem* group = OpenGroup(ListA(), 2, 1);
             PlayChild(group, 3);
             StepUp(false);
             PlayChild(group, 0);
             StepUp(false);
         },
         TDbId(2, 1, FileId(1, 1)), ""},
        {"StepDown on a group's first entry: the previous group's last", 3,
         [&] {
             ShowView(ListA(), 2);
             PlayChild(OpenGroup(ListA(), 2, 2), 0);
             StepDown(false);
         },
         TDbId(2, 1, FileId(1, 4)), ""},
        {"StepDown with the panes shown enters the previous group at its end", 3,
         [&] {
             ShowView(ListA(), 2);
             PlayChild(OpenGroup(ListA(), 2, 3), 0);
             StepDown(true);
         },
         TDbId(2, 2, FileId(2, 4)), ""},
        {"a single group replays its first entry", 1,
         [&] {
             ShowView(ListA(), 2);
             PlayChild(OpenGroup(ListA(), 2, 1), 4);
             StepUp(false);
         },
         TDbId(2, 1, FileId(1, 0)), ""},
        {"a leading kind-4 row is passed over in PC at the root", 3,
         [&] {
             ShowView(ListA(), 2);
             TMusicListViewItem* first = ListA()->GetItem(0);
             TDbId id = first->DbId();
             id.Kind = 4;
             first->SetDbId(id);
             m_Steps->SetPresentationField(0);
             m_Steps->SetActiveListView(ListA());
             m_Steps->PlayNextGroup(false, false, false, false, false, false);
         },
         TDbId(2, 2, FileId(2, 0)), ""},
        {"a group holding only its placeholder stops a scrolling group step", 1,
         [&] {
             ShowView(ListA(), 2);
             TMusicListViewItem* group = ListA()->GetItem(0);
             TMusicListViewItem* placeholder = group->AddChild();
             placeholder->SetEmpty(true);
             group->Expand(EScrollMotion::Jump);
             group->SetActive(true);
             m_Steps->SetActiveListView(ListA());
             m_Steps->PlayNextGroup(true, false, false, false, true, false);
             EXPECT_FALSE(Has(m_Steps->Calls, "ResetPlayingView"));
         },
         TDbId(), ""},
        {"random play followed without Wrap: only the hook", 3,
         [&] {
             ShowView(ListA(), 2);
             PlayChild(OpenGroup(ListA(), 2, 1), 1);
             m_Steps->SetRandomPlay(true);
             StepUp(false);
         },
         TDbId(), "PlayRandomEntry"},
        {"a pending target goes to the forward hook", 3,
         [&] {
             ShowView(ListA(), 2);
             TMusicListViewItem* group = OpenGroup(ListA(), 2, 1);
             PlayChild(group, 1);
             TDbId id = group->GetChild(1)->DbId();
             id.Kind = 3;
             group->GetChild(1)->SetDbId(id);
             StepUp(false);
         },
         TDbId(), "StepToTargetForward"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildSteps(c.Groups);
        c.Step();
        EXPECT_EQ(Ids(LastPlayed()), Ids(c.Played));
        if (!c.Played.IsRoot()) {
            EXPECT_EQ(Ids(m_Steps->CurrentPosition()), Ids(c.Played));
        }
        if (!c.Hook.empty()) {
            EXPECT_TRUE(Has(m_Steps->Calls, c.Hook));
        }
        FreeForm();
    }
}

TEST_F(VirtualMusicFormStepsTest, TheDeletesStepSkipsRefusedEntriesInOnePass) {
    struct TCase {
        const char* Name;
        // Index of the deleted (current) entry; the refused indices.
        int32_t Current;
        std::vector<int32_t> Refused;
        int32_t PlayedIndex;  // -1 none
        int32_t Offers;
    };
    const std::vector<TCase> cases = {
        {"the next entry plays", 1, {}, 2, 1},
        {"refused entries are skipped", 1, {2, 3}, 4, 3},
        {"past the end the first plays", 3, {4}, 0, 2},
        {"nothing playable: one pass", 1, {0, 1, 2, 3, 4}, -1, 4},
        {"the last one deleted, nothing playable", 4, {0, 1, 2, 3, 4}, -1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildSteps(1, 5);
        // The deleted entry's row is gone: the playing list marks nothing.
        m_Steps->SetActiveListView(ListA());
        m_Steps->GetGroupEntries(TDbId(2, 1, -1), m_Steps->GroupEntries());
        m_Steps->CurrentGroup() = TDbId(2, 1, -1);
        m_Steps->CurrentPosition() = m_Steps->GroupEntries()[c.Current];
        for (int32_t index : c.Refused) m_Model->RefusedPlayFileIds.insert(FileId(1, index));
        StepAfterDelete();
        EXPECT_EQ(m_Model->Played.Count() + m_Model->Refused.Count(), c.Offers);
        if (c.PlayedIndex >= 0) {
            EXPECT_EQ(Ids(LastPlayed()), Ids(TDbId(2, 1, FileId(1, c.PlayedIndex))));
            EXPECT_EQ(Ids(m_Steps->CurrentPosition()), Ids(TDbId(2, 1, FileId(1, c.PlayedIndex))));
            EXPECT_TRUE(Has(m_Steps->Calls, "SelectItem"));
        } else {
            EXPECT_EQ(m_Model->Played.Count(), 0);
        }
        // The group's entries never lead on into another group.
        EXPECT_FALSE(Has(m_Steps->Calls, "ResetPlayingView"));
        FreeForm();
    }
}

TEST_F(VirtualMusicFormStepsTest, TenThousandRefusedEntriesAreOfferedOnceEach) {
    constexpr int32_t Count = 10000;
    BuildSteps(1, Count);
    m_Steps->SetActiveListView(ListA());
    m_Steps->GetGroupEntries(TDbId(2, 1, -1), m_Steps->GroupEntries());
    m_Steps->CurrentGroup() = TDbId(2, 1, -1);
    m_Steps->CurrentPosition() = m_Steps->GroupEntries()[0];
    for (int32_t i = 0; i < Count; ++i) m_Model->RefusedPlayFileIds.insert(FileId(1, i, Count));
    StepAfterDelete();
    ASSERT_EQ(m_Model->Refused.Count(), Count);
    EXPECT_EQ(m_Model->Played.Count(), 0);
    // From the one after the deleted entry round to the deleted one.
    EXPECT_EQ(Ids(m_Model->Refused[0]), Ids(TDbId(2, 1, FileId(1, 1, Count))));
    EXPECT_EQ(Ids(m_Model->Refused[Count - 1]), Ids(TDbId(2, 1, FileId(1, 0, Count))));
}

TEST_F(VirtualMusicFormStepsTest, AViewThatNeverMarksThePlayingEntryIsShownOnce) {
    BuildSteps();
    ShowView(ListA(), 1);
    m_Steps->SetActiveListView(ListA());
    m_Steps->GetGroupEntries(TDbId(2, 2, -1), m_Steps->GroupEntries());
    m_Steps->CurrentGroup() = TDbId(2, 2, -1);
    m_Steps->CurrentPosition() = m_Steps->GroupEntries()[1];
    m_Steps->ForeignViews = true;
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "StepUp" : "StepDown");
        m_Steps->ShownViews = 0;
        m_Lines.clear();
        if (forward)
            StepUp(false);
        else
            StepDown(false);
        EXPECT_EQ(m_Steps->ShownViews, 1);
        EXPECT_TRUE(Logged("[Step] the shown view marks no playing entry; the step ends"));
        EXPECT_EQ(m_Model->Played.Count(), 0);
    }
    // The next step may turn the view again.
    m_Steps->ShownViews = 0;
    StepUp(false);
    EXPECT_EQ(m_Steps->ShownViews, 1);
}

}  // namespace
