// The browser form's list edits: the next surviving entry playing after the
// current one went, new lists made for a drop on a view, group entries put
// into lists, the current entry followed through a move, the active list's
// ids, the repaint of pane A past a raising model, renames and new lists;
// headless, on the fake clock, over the fake model.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "EditsTestForm.h"
#include "MediaLibrary/PlayerClass.h"

namespace {

std::string Ids(const TDbId& id) {
    return TEditsModel::Ids(id);
}

std::vector<std::string> Ids(const TDbIdList& ids) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < ids.Count(); ++i) out.push_back(Ids(ids[i]));
    return out;
}

TDbIdList List(std::initializer_list<TDbId> ids) {
    TDbIdList list;
    for (const TDbId& id : ids) list.Add(id);
    return list;
}

TDbId Named(TDbId id, const std::string& name) {
    id.SetName(name);
    return id;
}

class VirtualMusicFormEditsTest : public BrowserPlayTest {
protected:
    // Views 1 and 2 of three groups of five files (ids 1 to 15), and the
    // favourites: list 1 (files 101 to 105) and list 5, "Trip" (201 to 203).
    TEditsTestForm* BuildEdits() {
        Application().SetParams({});
        m_Destroyed = false;
        TEditsModel** model = &m_EditsModel;
        TTestBrowserOptions options;
        options.Player = [model](TComponent*) -> TPlayerClass* {
            auto* fake = TPlayerClass::Create<TEditsModel>(nullptr);
            fake->AddCollection(2, 3, 5);
            fake->AddView(FavouritesViewId, "Favourites");
            fake->AddGroup(FavouritesViewId, 1, "Red");
            for (int32_t id = 101; id <= 105; ++id)
                fake->AddFile(FavouritesViewId, 1, id, "Fav " + std::to_string(id), "", 0);
            fake->AddGroup(FavouritesViewId, 5, "Trip");
            for (int32_t id = 201; id <= 203; ++id)
                fake->AddFile(FavouritesViewId, 5, id, "Trip " + std::to_string(id), "", 0);
            *model = fake;
            return fake;
        };
        m_Edits = TForm::Create<TEditsTestForm>(nullptr, std::move(options));
        m_Edits->Destroyed = &m_Destroyed;
        m_Form = m_Play = m_Edits;
        m_Model = m_EditsModel;
        m_Edits->Calls.clear();
        m_Edits->Cursors.clear();
        m_Model->Calls.clear();
        return m_Edits;
    }
    std::vector<std::string> Children(const TDbId& group) {
        TDbIdList children;
        m_Model->GetChildren(group, children);
        return Ids(children);
    }

    TEditsTestForm* m_Edits = nullptr;
    TEditsModel* m_EditsModel = nullptr;
};

TEST_F(VirtualMusicFormEditsTest, TheNextSurvivingEntryPlaysCentredWhenThePlayingOneGoes) {
    struct TCase {
        const char* Name;
        int32_t ViewId, GroupId;
        void (TVirtualMusicForm::*Remove)(const TDbIdList&);
        TDbId Gone1, Gone2, Next;
    };
    const std::vector<TCase> cases = {
        {"removed", 1, 1, &TVirtualMusicForm::RemoveEntries, TDbId(1, 1, 2), TDbId(1, 1, 3), TDbId(1, 1, 4)},
        {"hidden", 1, 1, &TVirtualMusicForm::HideListEntries, TDbId(1, 1, 2), TDbId(1, 1, 3), TDbId(1, 1, 4)},
        {"out of its list", FavouritesViewId, 1, &TVirtualMusicForm::RemoveFromFavourites,
         TDbId(FavouritesViewId, 1, 102), TDbId(FavouritesViewId, 1, 103), TDbId(FavouritesViewId, 1, 104)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildEdits();
        ShowView(ListA(), c.ViewId);
        TMusicListViewItem* group = OpenGroup(ListA(), c.ViewId, c.GroupId);
        m_Edits->PlayListItem(group->GetChild(1), {});
        ASSERT_EQ(Ids(m_Edits->CurrentPosition()), Ids(c.Gone1));
        m_Edits->Cursors.clear();
        m_Edits->PlayModes.clear();

        // The playing entry and the one after it go.
        (m_Edits->*c.Remove)(List({c.Gone1, c.Gone2}));

        EXPECT_EQ(Ids(m_Edits->CurrentPosition()), Ids(c.Next));
        EXPECT_EQ(Ids(m_Model->Played[m_Model->Played.Count() - 1]), Ids(c.Next));
        EXPECT_EQ(m_Edits->PlayModes, std::vector<uint8_t>{4});
        const int32_t next = group->IndexOfChildDbId(c.Next);
        ASSERT_GE(next, 0);
        EXPECT_TRUE(group->GetChild(next)->IsActive());
        EXPECT_EQ(group->GetChildCount(), 3);
        ASSERT_FALSE(m_Edits->Cursors.empty());
        EXPECT_EQ(m_Edits->Cursors.back(), CursorArrowId);
        EXPECT_EQ(Called("AfterListRefresh"), c.Remove == &TVirtualMusicForm::RemoveEntries);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormEditsTest, RemovingThePlayingEntryAndAllAfterItLeavesNothingCurrent) {
    BuildEdits();
    ShowView(ListA(), 1);
    TMusicListViewItem* group = OpenGroup(ListA(), 1, 2);
    m_Edits->PlayListItem(group->GetChild(3), {});
    ASSERT_EQ(Ids(m_Edits->CurrentPosition()), "1/2/9");
    m_Edits->PlayModes.clear();

    m_Edits->RemoveEntries(List({TDbId(1, 2, 9), TDbId(1, 2, 10)}));

    EXPECT_TRUE(m_Edits->CurrentPosition().IsRoot());
    EXPECT_TRUE(m_Edits->CurrentGroup().IsRoot());
    EXPECT_TRUE(m_Edits->PlayModes.empty());
    EXPECT_EQ(ListA()->ActiveFileItem, nullptr);
    EXPECT_EQ(group->GetChildCount(), 3);
    EXPECT_EQ(Ids(m_EditsModel->HiddenEntries()), (std::vector<std::string>{"1/2/9", "1/2/10"}));
}

TEST_F(VirtualMusicFormEditsTest, ADropOnAViewMakesAListNamedAfterTheFirstEntrysGroup) {
    BuildEdits();
    ShowView(ListB(), FavouritesViewId);
    m_Edits->AddEntriesToList(List({TDbId(1, 2, 6), TDbId(1, 2, 7)}), TDbId(FavouritesViewId, -1, -1), 0, 3);

    EXPECT_EQ(m_Model->Calls.front(), "CreateList 7/-1/-1");
    EXPECT_EQ(m_EditsModel->Renamed, std::vector<std::string>{"7/50 Group 2"});
    EXPECT_EQ(m_EditsModel->Drops, std::vector<std::string>{"7/50/0: 1/2/6 1/2/7"});
    EXPECT_EQ(Children(TDbId(FavouritesViewId, 50, -1)).size(), 2u);
    EXPECT_GE(ListB()->IndexOfDbId(TDbId(FavouritesViewId, 50, -1)), 0);
    EXPECT_TRUE(Called("SelectItem"));

    // Onto a list nothing is created.
    m_Model->Calls.clear();
    m_Edits->AddEntriesToList(List({TDbId(1, 1, 1)}), TDbId(FavouritesViewId, 5, -1), 0, 3);
    EXPECT_EQ(m_EditsModel->Drops.back(), "7/5/-1: 1/1/1");
    EXPECT_EQ(m_EditsModel->Renamed.size(), 1u);
    EXPECT_EQ(Children(TDbId(FavouritesViewId, 5, -1)).size(), 4u);

    // Nothing at all without entries or onto the root.
    m_Edits->AddEntriesToList(TDbIdList(), TDbId(FavouritesViewId, 5, -1), 0, 0);
    m_Edits->AddEntriesToList(List({TDbId(1, 1, 1)}), TDbId(), 0, 0);
    EXPECT_EQ(m_EditsModel->Drops.size(), 2u);
}

TEST_F(VirtualMusicFormEditsTest, AGroupGoesIntoAListAsItsEntriesOrAsAGroup) {
    struct TCase {
        const char* Name;
        uint8_t Presentation;  // 0 PC, 1 TV
        TDbId Group;
        const char* Dropped;
    };
    const std::vector<TCase> cases = {
        {"a list in PC", 0, TDbId(FavouritesViewId, 5, -1), "7/1/-1: 7/5/201 7/5/202 7/5/203"},
        {"a group of another view in PC", 0, TDbId(1, 2, -1), "7/1/-1: 1/2/-1"},
        {"a group in TV", 1, TDbId(1, 2, -1), "7/1/-1: 1/2/6 1/2/7 1/2/8 1/2/9 1/2/10"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildEdits();
        m_Edits->SetPresentationField(c.Presentation);
        m_Edits->AddToListAndRefresh(List({c.Group}), TDbId(FavouritesViewId, 1, -1), 0);
        EXPECT_EQ(m_EditsModel->Drops, std::vector<std::string>{c.Dropped});
        FreeForm();
    }
}

TEST_F(VirtualMusicFormEditsTest, AMovedCurrentEntryFollowsItsNewIdOrItsNearestEntry) {
    struct TCase {
        const char* Name;
        int32_t Reported;
        const char* Current;
        bool Remapped;
    };
    const std::vector<TCase> cases = {
        {"every new id reported", -1, "7/5/205", true},
        {"fewer new ids than entries", 1, "7/5/201", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildEdits();
        m_Edits->RootCategories()[2] = TDbId(1, -1, -1);
        m_Edits->CurrentPosition() = TDbId(FavouritesViewId, 1, 102);
        m_Edits->CurrentGroup() = TDbId(FavouritesViewId, 1, -1);
        m_EditsModel->MapNearest(TDbId(FavouritesViewId, 1, 102), 1, TDbId(1, 1, 2));
        m_EditsModel->MapNearest(TDbId(1, 1, 2), FavouritesViewId, TDbId(FavouritesViewId, 5, 201));
        m_EditsModel->ReportedNewIds = c.Reported;

        TDbIdList newIds;
        m_Edits->MoveEntriesToList(List({TDbId(FavouritesViewId, 1, 101), TDbId(FavouritesViewId, 1, 102)}),
                                   TDbId(FavouritesViewId, 5, -1), newIds, TSelectAfter::IfRemapped);

        EXPECT_EQ(Ids(m_Edits->CurrentPosition()), c.Current);
        EXPECT_EQ(Ids(m_Edits->CurrentGroup()), "7/5/-1");
        EXPECT_EQ(Called(std::string("CurrentEntryRemapped ") + c.Current), c.Remapped);
        EXPECT_EQ(Called("SelectItem"), c.Remapped);
        EXPECT_EQ(Children(TDbId(FavouritesViewId, 1, -1)).size(), 3u);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormEditsTest, ARemovedEntryLeavesTheActiveListsIdsAsItsKindSays) {
    struct TCase {
        const char* Name;
        TDbId Entry;
        std::vector<std::string> Left;
    };
    const std::vector<TCase> cases = {
        {"kind 4 stands for nothing else", TDbId(1, 1, 901, 4), {"2/7/-1", "3/902/-1", "1/1/903", "1/1/901"}},
        {"kind 3 stands for its album", TDbId(1, 1, 902, 3), {"2/7/-1", "1/1/903", "1/1/901"}},
        {"kind 2 stands for its artist", TDbId(1, 2, 7, 2), {"3/902/-1", "1/1/903", "1/1/901"}},
        {"any other kind stands for itself", TDbId(1, 1, 903, 0), {"2/7/-1", "3/902/-1", "1/1/901"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildEdits();
        m_EditsModel->AddFile(1, 1, 901, "Kind 4", "", 4);
        m_EditsModel->AddFile(1, 1, 902, "Kind 3", "", 3);
        m_EditsModel->AddFile(1, 1, 903, "Kind 0", "", 0);
        m_Edits->ActiveListEntries() =
            List({TDbId(2, 7, -1), TDbId(3, 902, -1), TDbId(1, 1, 903), TDbId(1, 1, 901)});
        m_Edits->RemoveEntries(List({c.Entry}));
        EXPECT_EQ(Ids(m_Edits->ActiveListEntries()), c.Left);
        EXPECT_TRUE(Called("ApplyViewMode"));
        FreeForm();
    }
}

TEST_F(VirtualMusicFormEditsTest, RemovingFromFavouritesRepaintsPaneAAlsoWhenTheModelRaises) {
    struct TCase {
        const char* Name;
        TDbIdList Entries;
        bool Raise;
        bool Repainted;
    };
    const std::vector<TCase> cases = {
        {"removed", List({TDbId(FavouritesViewId, 1, 101)}), false, true},
        {"the model raises", List({TDbId(FavouritesViewId, 1, 101)}), true, true},
        {"no favourite among them", List({TDbId(1, 1, 1)}), false, true},
        {"no entries", TDbIdList(), false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildEdits();
        ShowView(ListA(), FavouritesViewId);
        if (c.Raise)
            m_Model->RaisingOperations.insert(TFakeOperation::RemoveFavoriteEntries);
        m_Edits->Invalidations = 0;
        if (c.Raise)
            EXPECT_THROW(m_Edits->RemoveFromFavourites(c.Entries), EFakeModelError);
        else
            m_Edits->RemoveFromFavourites(c.Entries);
        EXPECT_EQ(m_Edits->Invalidations > 0, c.Repainted);
        EXPECT_EQ(m_EditsModel->HiddenEntries().Count(), 0);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormEditsTest, RemovedFavouritesForgetThePendingListAndTheCurrentEntryWhenTheyHitThem) {
    struct TCase {
        const char* Name;
        TDbId Removed;
        bool HitsCurrent;
        const char* Pending;
        const char* Current;
    };
    const std::vector<TCase> cases = {
        {"the pending list", TDbId(FavouritesViewId, 5, -1), false, "-1/-1/-1", "7/1/102"},
        {"an entry of the pending list", TDbId(FavouritesViewId, 5, 201), false, "7/5/-1", "7/1/102"},
        {"the program says the current entry goes", TDbId(FavouritesViewId, 1, 101), true, "7/5/-1",
         "-1/-1/-1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildEdits();
        m_Edits->SetPendingFavourite(TDbId(FavouritesViewId, 5, -1));
        m_Edits->CurrentPosition() = TDbId(FavouritesViewId, 1, 102);
        m_Edits->CurrentGroup() = TDbId(FavouritesViewId, 1, -1);
        m_Edits->RemovalHitsCurrent = c.HitsCurrent;
        m_Edits->RemoveEntries(List({c.Removed}));
        EXPECT_EQ(Ids(m_Edits->PendingFavourite()), c.Pending);
        EXPECT_EQ(Ids(m_Edits->CurrentPosition()), c.Current);
        EXPECT_EQ(Children(TDbId(FavouritesViewId, 1, -1)).size(), c.HitsCurrent ? 4u : 5u);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormEditsTest, RenamingThePendingListStartsANewPendingList) {
    struct TCase {
        const char* Name;
        TDbId List;
        std::vector<std::string> Renamed;
        bool NewPending;
    };
    const std::vector<TCase> cases = {
        {"the pending list", Named(TDbId(FavouritesViewId, 5, -1), "Holiday"), {"7/5 Holiday"}, true},
        {"another list", Named(TDbId(FavouritesViewId, 1, -1), "Mine"), {"7/1 Mine"}, false},
        {"no favourite list", Named(TDbId(1, 1, -1), "Else"), {}, false},
        {"the place before the first list", Named(TDbId(FavouritesViewId, 0, -1), "None"), {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildEdits();
        ShowView(ListB(), FavouritesViewId);
        m_Edits->SetPendingFavourite(TDbId(FavouritesViewId, 5, -1));
        m_Edits->RenameLists(List({c.List}));
        EXPECT_EQ(m_EditsModel->Renamed, c.Renamed);
        EXPECT_EQ(Called("CreatePendingFavourite"), c.NewPending);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormEditsTest, ANewListAfterAnotherOpensInPaneB) {
    BuildEdits();
    ShowView(ListA(), 1);
    ShowView(ListB(), FavouritesViewId);
    TDbId created;
    m_Edits->CreateListAfter(TDbId(FavouritesViewId, 5, -1), created);

    EXPECT_EQ(Ids(created), "7/50/-1");
    const int32_t index = ListB()->IndexOfDbId(created);
    ASSERT_GE(index, 0);
    TMusicListViewItem* item = ListB()->GetItem(index);
    EXPECT_EQ(item->GetChildCount(), 1);  // the empty list's placeholder
    EXPECT_TRUE(item->IsExpanded());
    EXPECT_EQ(ListA()->IndexOfDbId(created), -1);
}

TEST_F(VirtualMusicFormEditsTest, MarkedIdsComeInMarkedOrderAndAListEmptiesThroughTheRemoval) {
    BuildEdits();
    ShowView(ListA(), 1);
    TMusicListViewItem* group = OpenGroup(ListA(), 1, 1);
    for (int32_t index : {2, 0, 1})
        ListA()->MarkItem(group->GetChild(index), EMarkNotify::Silent, EMarkScope::Any);
    TDbIdList marked;
    m_Edits->GetMarkedDbIds(ListA(), TClearMarks::No, marked);
    EXPECT_EQ(Ids(marked), (std::vector<std::string>{"1/1/3", "1/1/1", "1/1/2"}));
    EXPECT_EQ(ListA()->GetMarkedCount(), 3);
    m_Edits->GetMarkedDbIds(ListA(), TClearMarks::Yes, marked);
    EXPECT_EQ(marked.Count(), 3);
    EXPECT_EQ(ListA()->GetMarkedCount(), 0);
    m_Edits->GetMarkedDbIds(nullptr, TClearMarks::Yes, marked);
    EXPECT_EQ(marked.Count(), 0);

    // Emptying takes the first list's entries out, the list itself stays.
    m_Edits->EmptyFavouriteList(List({TDbId(FavouritesViewId, 5, -1), TDbId(FavouritesViewId, 1, -1)}));
    EXPECT_TRUE(Children(TDbId(FavouritesViewId, 5, -1)).empty());
    EXPECT_EQ(Children(TDbId(FavouritesViewId, 1, -1)).size(), 5u);
    const std::vector<std::string> lists = Children(TDbId(FavouritesViewId, -1, -1));
    EXPECT_NE(std::find(lists.begin(), lists.end(), "7/5/-1"), lists.end());
    m_Model->Calls.clear();
    m_Edits->EmptyFavouriteList(TDbIdList());
    EXPECT_TRUE(m_Model->Calls.empty());
}

TEST_F(VirtualMusicFormEditsTest, UnhiddenEntriesComeBackInBothPanes) {
    BuildEdits();
    ShowView(ListA(), 1);
    ShowView(ListB(), 1);
    TMusicListViewItem* groupA = OpenGroup(ListA(), 1, 1);
    TMusicListViewItem* groupB = OpenGroup(ListB(), 1, 1);
    m_Edits->HideListEntries(List({TDbId(1, 1, 2)}));
    EXPECT_EQ(groupA->GetChildCount(), 4);
    m_Edits->UnhideListEntries(List({TDbId(1, 1, 2)}));
    EXPECT_EQ(groupA->GetChildCount(), 5);
    EXPECT_EQ(groupB->GetChildCount(), 5);
    EXPECT_EQ(m_EditsModel->HiddenEntries().Count(), 0);
}

}  // namespace
