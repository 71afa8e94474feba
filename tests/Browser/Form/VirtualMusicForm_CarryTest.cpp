// Carrying and moving entries into favourite and colour lists by remote keys:
// the held Select, the drop's targets and items, the cancel, the held colour
// key with the lists hidden, and removing the last entries of a colour list;
// headless, on the fake clock, over the fake model.

#include <algorithm>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "CarryTestForm.h"
#include "Graphics/StateHandler.h"

namespace {

using TLines = std::vector<std::string>;

class VirtualMusicFormCarryTest : public BrowserPlayTest {
protected:
    // Views 1 and 2 (3 groups of 5 files), the favourites: the four colour
    // lists (green with two entries) and list 5 with three; TV presentation,
    // both panes shown, pane A on view 1 and pane B on the favourites.
    TCarryTestForm* BuildCarry() {
        m_Carry = MakePlayForm<TCarryTestForm>([](TFakePlayerModel& fake) {
            fake.AddCollection(2, 3, 5);
            for (int32_t colour = 1; colour <= 4; ++colour)
                fake.AddGroup(FavouritesViewId, colour, "Colour " + std::to_string(colour));
            fake.AddGroup(FavouritesViewId, 5, "Mix");
            fake.AddFile(FavouritesViewId, 2, 1, "G1");
            fake.AddFile(FavouritesViewId, 2, 2, "G2");
            for (int32_t file = 1; file <= 3; ++file)
                fake.AddFile(FavouritesViewId, 5, file, "M" + std::to_string(file));
        });
        m_Carry->SetFavouritesRoot();
        m_Carry->SetPresentation(1);
        m_Carry->SetDisplayField(3);
        ShowView(ListA(), 1);
        ShowView(ListB(), FavouritesViewId);
        Focus(ListA());
        m_Carry->Carry.clear();
        m_Model->Calls.clear();
        return m_Carry;
    }
    void Focus(TMusicListView* list) {
        list->SetFocus();
        m_Carry->SetActiveListView(list);
    }
    TMusicListViewItem* Row(TMusicListView* list, int32_t viewId, int32_t groupId) {
        return list->GetItem(list->IndexOfDbId(TDbId(viewId, groupId, -1)));
    }
    void Select(TMusicListView* list, TMusicListViewItem* item) {
        Focus(list);
        list->SetSelectedItem(item);
    }
    uint32_t States() const { return m_Carry->StateHandler()->States(); }
    void HeldSelect() { m_Carry->DoSelectLong(nullptr, 0, 0, 0, cmSelectLong); }
    void PressSelect() { m_Carry->DoPlay(nullptr, 0, 0, 0, cmSelect); }
    TLines TakeCarry() {
        TLines lines;
        lines.swap(m_Carry->Carry);
        return lines;
    }
    // Carries pane A's row (viewId, groupId) over to pane B's row target.
    void CarryTo(int32_t groupId, TMusicListViewItem* target) {
        Select(ListA(), Row(ListA(), 1, groupId));
        HeldSelect();
        ASSERT_EQ(States(), stCarry);
        Select(ListB(), target);
        m_Carry->Carry.clear();
        PressSelect();
    }

    TCarryTestForm* m_Carry = nullptr;
};

TEST_F(VirtualMusicFormCarryTest, HeldSelectCarriesFromAListAndMovesInsideTheFavouritesButNotAnOnlyChild) {
    BuildCarry();
    Select(ListA(), Row(ListA(), 1, 2));
    HeldSelect();
    EXPECT_EQ(States(), stCarry);
    EXPECT_TRUE(TDbId::SameIds(ListB()->ParentDbId, TDbId(1, 2, -1)));
    HeldSelect();  // a second hold drops
    EXPECT_EQ(States(), stNone);

    // Inside the favourites an entry of a list with more than one moves.
    TMusicListViewItem* mix = OpenGroup(ListB(), FavouritesViewId, 5);
    Select(ListB(), mix->GetChild(1));
    HeldSelect();
    EXPECT_EQ(States(), stMove);
    m_Carry->CancelCarryMode();
    EXPECT_EQ(States(), stNone);

    // The only child of a single-entry list stays where it is.
    ListB()->BeginUpdate();
    ListB()->Clear();
    TMusicListViewItem* only = ListB()->AddItem();
    only->SetDbId(TDbId(FavouritesViewId, 5, -1));
    ListB()->EndUpdate();
    only->BeginUpdate();
    only->AddChild()->SetDbId(TDbId(FavouritesViewId, only->DbId().GroupId, 1));
    only->EndUpdate();
    only->Expand(EScrollMotion::Jump);
    Select(ListB(), only->GetChild(0));
    HeldSelect();
    EXPECT_EQ(States(), stNone);
}

TEST_F(VirtualMusicFormCarryTest, DroppedAlbumAddsItsTracksAndAGroupOfViewTwoGoesAsAGroup) {
    BuildCarry();
    CarryTo(2, Row(ListB(), FavouritesViewId, 5));
    TLines lines = TakeCarry();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, 4), "Add ");
    EXPECT_NE(lines[0].find("[1/2/6 1/2/7 1/2/8 1/2/9 1/2/10]"), std::string::npos) << lines[0];
    EXPECT_EQ(States(), stNone);
    EXPECT_EQ(m_Carry->DropDepth(), 0);
    EXPECT_EQ(m_Carry->DepthSeen.back(), 1);

    // A group of view 2 is added as the group itself.
    ShowView(ListA(), 2);
    Select(ListA(), Row(ListA(), 2, 3));
    HeldSelect();
    ASSERT_EQ(States(), stCarry);
    Select(ListB(), Row(ListB(), FavouritesViewId, 5));
    m_Carry->Carry.clear();
    PressSelect();
    lines = TakeCarry();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("[2/3/-1]"), std::string::npos) << lines[0];
}

TEST_F(VirtualMusicFormCarryTest, DropOnAColourListAddsThroughTheColourListsRefresh) {
    BuildCarry();
    TMusicListViewItem* green = OpenGroup(ListB(), FavouritesViewId, 2);
    Select(ListA(), OpenGroup(ListA(), 1, 1)->GetChild(0));
    HeldSelect();
    ASSERT_EQ(States(), stCarry);
    Select(ListB(), green->GetChild(0));
    m_Carry->Carry.clear();
    PressSelect();
    const TLines lines = TakeCarry();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "AddRefresh [1/1/1] -> 7/2/1");
}

TEST_F(VirtualMusicFormCarryTest, MovesThatChangeNothingRedrawTheUnchangedLists) {
    // Cases of stMove in the favourites: the carried entry, the target row.
    struct TCase {
        const char* Name;
        TDbId Carried;
        TDbId Target;
    };
    const TCase cases[] = {
        {"a colour list onto a colour list", TDbId(FavouritesViewId, 2, -1), TDbId(FavouritesViewId, 1, -1)},
        {"a list onto the place before the first list", TDbId(FavouritesViewId, 5, -1),
         TDbId(FavouritesViewId, 0, -1)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildCarry();
        TMusicListViewItem* target = nullptr;
        if (c.Target.GroupId != 0) {
            target = Row(ListB(), c.Target.ViewId, c.Target.GroupId);
        } else {
            target = ListB()->AddItem();
            target->SetDbId(c.Target);
        }
        Select(ListB(), target);
        m_Carry->StateHandler()->SetStates({stMove}, false);
        ListB()->SetParentDbId(c.Carried, EParentArrow::Up);
        ListB()->SetParentRowFirst(false);
        m_Carry->Carry.clear();
        PressSelect();
        EXPECT_EQ(TakeCarry(), TLines{"DatabaseChanged"});
        EXPECT_EQ(States(), stNone);
        EXPECT_EQ(ListB()->ItemUpdateCount(), 0);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormCarryTest, AModelRaisingMidDropLeavesStatesUpdatesAndDepthAndResyncs) {
    BuildCarry();
    m_Model->RaisingOperations.insert(TFakeOperation::DropOnFavorite);
    CarryTo(1, Row(ListB(), FavouritesViewId, 5));
    const TLines lines = TakeCarry();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "DatabaseChanged");
    EXPECT_EQ(States(), stNone);
    EXPECT_EQ(ListB()->ItemUpdateCount(), 0);
    EXPECT_EQ(m_Carry->DropDepth(), 0);
    EXPECT_TRUE(ListB()->ParentDbId.IsRoot());
}

TEST_F(VirtualMusicFormCarryTest, ExitInCarryModeReloadsBothListsFromTheModel) {
    BuildCarry();
    ShowView(ListB(), 1);
    Select(ListA(), Row(ListA(), 1, 3));
    HeldSelect();
    ASSERT_EQ(States(), stCarry);
    Focus(ListB());
    ListB()->SetSelectedItem(ListB()->GetItem(0));
    m_Carry->Carry.clear();
    m_Carry->DoExit(nullptr, 0, 0, 0, cmExit);
    const TLines lines = TakeCarry();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ChangeList A"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ChangeList B"), lines.end());
    EXPECT_EQ(States(), stNone);
    EXPECT_TRUE(ListB()->ParentDbId.IsRoot());
    EXPECT_EQ(ListB()->ItemUpdateCount(), 0);
    EXPECT_EQ(m_Carry->DropDepth(), 0);
}

TEST_F(VirtualMusicFormCarryTest, TheBussHideCancelsTheCarryModeAndReloadsTheLists) {
    BuildCarry();
    m_Carry->SetKeysEnabledField(true);
    Select(ListA(), Row(ListA(), 1, 1));
    HeldSelect();
    ASSERT_EQ(States(), stCarry);
    m_Carry->Carry.clear();
    int32_t reply = 0;
    m_Carry->IpcHide(nullptr, {}, reply);
    EXPECT_EQ(reply, 1);
    EXPECT_EQ(States(), stNone);
    const TLines lines = TakeCarry();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ChangeList A"), lines.end());
    EXPECT_EQ(m_Carry->DropDepth(), 0);
}

TEST_F(VirtualMusicFormCarryTest, HeldRedWithTheListsHiddenAddsTheCurrentFile) {
    BuildCarry();
    m_Carry->SetDisplayField(0);
    m_Carry->CurrentPosition() = TDbId(1, 1, 2);
    m_Carry->ColourLongPressAction(1);
    const TLines lines = TakeCarry();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "AddRefresh [1/1/2] -> 7/1/-1");
    // A group as current entry adds nothing.
    m_Carry->CurrentPosition() = TDbId(1, 1, -1);
    m_Carry->ColourLongPressAction(1);
    EXPECT_TRUE(TakeCarry().empty());
}

TEST_F(VirtualMusicFormCarryTest, DeleteHidesOutsideTheFavouritesAndEmptiesOrLeavesListsInsideThem) {
    struct TCase {
        const char* Name;
        bool InFavourites;
        TDbId Selected;
        int32_t Phase;
        const char* ModelCall;  // nullptr: the model hears nothing
        int32_t GreenLeft;
    };
    const TCase cases[] = {
        {"a group of view 1 is hidden", false, TDbId(1, 2, -1), 0, "HideEntries", 2},
        {"a colour list is emptied", true, TDbId(FavouritesViewId, 2, -1), 0, "RemoveFavoriteEntries", 0},
        {"an entry leaves its list", true, TDbId(FavouritesViewId, 2, 1), 0, "RemoveFavoriteEntries", 1},
        {"a repeat does nothing", false, TDbId(1, 2, -1), 1, nullptr, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildCarry();
        TMusicListView* list = c.InFavourites ? ListB() : ListA();
        TMusicListViewItem* item = nullptr;
        if (c.Selected.IsFile())
            item = OpenGroup(list, c.Selected.ViewId, c.Selected.GroupId)->GetChild(c.Selected.FileId - 1);
        else
            item = Row(list, c.Selected.ViewId, c.Selected.GroupId);
        Select(list, item);
        m_Model->Calls.clear();
        m_Carry->KeyDelete(nullptr, 3, 0, c.Phase);
        const auto& calls = m_Model->Calls;
        if (c.ModelCall)
            EXPECT_NE(std::find(calls.begin(), calls.end(), c.ModelCall), calls.end());
        else
            EXPECT_TRUE(calls.empty());
        TDbIdList green;
        m_Model->GetChildren(TDbId(FavouritesViewId, 2, -1), green);
        EXPECT_EQ(green.Count(), c.GreenLeft);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormCarryTest, RemovingTheLastEntriesOfTheGreenListTellsTheModel) {
    BuildCarry();
    m_Carry->SetPresentation(0);
    TMusicListViewItem* green = OpenGroup(ListB(), FavouritesViewId, 2);
    green->GetChild(0)->SetMarked(true);
    green->GetChild(1)->SetMarked(true);
    Focus(ListB());
    m_Model->Calls.clear();
    m_Carry->KeyRemove(nullptr, 3, 0, 0);
    const auto& calls = m_Model->Calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RemoveFavoriteEntries"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ClearLastPlayedColorItem 2"), calls.end());
    // One entry of list 5 leaves it without the colour bookkeeping.
    TMusicListViewItem* mix = OpenGroup(ListB(), FavouritesViewId, 5);
    mix->GetChild(0)->SetMarked(true);
    m_Model->Calls.clear();
    m_Carry->KeyRemove(nullptr, 3, 0, 0);
    for (const std::string& call : m_Model->Calls)
        EXPECT_EQ(call.find("ClearLastPlayedColorItem"), std::string::npos);
}

}  // namespace
