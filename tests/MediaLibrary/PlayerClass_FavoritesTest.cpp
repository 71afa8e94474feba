// Editing favourite lists through the collection model: drops, moves,
// renames, new lists, inserts and removals. Every operation frees the
// editors it opened, whatever its outcome.

#include <gtest/gtest.h>

#include "KivMediaCommunication/StringConstants.h"
#include "KivMediaCommunication/TextIds.h"
#include "PlayerClassTestModel.h"

namespace {

using TLines = std::vector<std::string>;

class PlayerClassFavoritesTest : public PlayerClassTest {
protected:
    void SetUp() override {
        PlayerClassTest::SetUp();
        m_Model = MakeModel(m_Db.get());
    }
    static TDbId List(int32_t id, const std::string& name = "") {
        TDbId list(FavoriteViewId, id, -1);
        list.SetName(name);
        return list;
    }
    // The stored key of the entry at index of list.
    int32_t EntryId(int32_t list, int index) {
        auto details = m_Db->LeaseDetailsForTest(list);
        return details->GetItem(index).Id;
    }
    int32_t ListWith(const std::string& name, std::initializer_list<std::string> files) {
        std::vector<std::pair<int32_t, std::string>> rows;
        for (const std::string& f : files)
            rows.emplace_back(m_Db->AddFileRow("C:\\pics\\" + f), "C:\\pics\\" + f);
        return MakeList(name, rows);
    }
};

TEST_F(PlayerClassFavoritesTest, ThreeFilesAndAGroupDroppedOnAListAddTheThreeFiles) {
    const int32_t trip = ListWith("Trip", {"old.jpg"});
    const TDbId a = File("a.jpg"), b = File("b.jpg"), c = File("c.jpg");
    TDbIdList added;
    EXPECT_TRUE(m_Model->DropOnFavorite(ListOf({a, TDbId(1, 1, -1), b, c}), List(trip), 0, &added));
    EXPECT_EQ(Lists(), (TLines{"Trip", "  C:\\pics\\old.jpg", "  C:\\pics\\a.jpg", "  C:\\pics\\b.jpg",
                               "  C:\\pics\\c.jpg"}));
    ASSERT_EQ(added.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(added[i].ViewId, FavoriteViewId);
        EXPECT_EQ(added[i].GroupId, trip);
        EXPECT_EQ(added[i].FileId, EntryId(trip, i + 1));
    }
    EXPECT_TRUE(EditorsFreed());
    // Not a list or entry: refused.
    EXPECT_FALSE(m_Model->DropOnFavorite(ListOf({a}), TDbId(1, 1, -1), 0, nullptr));
    // Nothing that is a file or a group: nothing to do, done.
    EXPECT_TRUE(m_Model->DropOnFavorite(ListOf({TDbId(1, -1, -1)}), List(trip), 0, nullptr));
}

TEST_F(PlayerClassFavoritesTest, MovedListsLandBehindTheTargetAndKeepTheirOrderAtTheEnd) {
    int32_t id[5];
    const char* names[5] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i) id[i] = MakeList(names[i], {});
    auto order = [&] { return Lists(); };

    EXPECT_TRUE(m_Model->MoveFavoriteLists(ListOf({List(id[1])}), List(id[1])));  // behind itself
    EXPECT_EQ(order(), (TLines{"A", "B", "C", "D", "E"}));
    EXPECT_TRUE(
        m_Model->MoveFavoriteLists(ListOf({List(id[1]), List(id[2])}), List(id[4])));  // onto the last
    EXPECT_EQ(order(), (TLines{"A", "D", "E", "B", "C"}));
    EXPECT_TRUE(m_Model->MoveFavoriteLists(ListOf({List(id[2]), List(id[0])}), List(id[3])));
    EXPECT_EQ(order(), (TLines{"D", "C", "A", "E", "B"}));
    EXPECT_TRUE(m_Model->MoveFavoriteLists(ListOf({List(id[1])}), List(0)));  // before the first
    EXPECT_EQ(order(), (TLines{"B", "D", "C", "A", "E"}));
    EXPECT_FALSE(m_Model->MoveFavoriteLists(ListOf({List(id[1])}), TDbId(1, 1, -1)));
    EXPECT_TRUE(EditorsFreed());
}

TEST_F(PlayerClassFavoritesTest, CreateFavoriteTakesTheFirstFreeNumberedName) {
    const int32_t trip = MakeList("Trip", {});
    MakeList("Trip 1", {});
    MakeList("Other", {});
    TDbId created;
    m_Model->CreateFavorite(List(trip), "Trip", created);
    EXPECT_EQ(created.Name(), "Trip 2");
    EXPECT_EQ(created.ViewId, FavoriteViewId);
    EXPECT_EQ(Lists(), (TLines{"Trip", "Trip 2", "Trip 1", "Other"}));
    m_Model->CreateFavorite(TDbId(FavoriteViewId, -1, -1), "trip", created);  // names compare exactly
    m_Model->CreateFavorite(List(999), "New", created);                       // a list not held: in front
    EXPECT_EQ(Lists(), (TLines{"New", "Trip", "Trip 2", "Trip 1", "Other", "trip"}));
    TDbId slot;
    m_Model->UnnamedSlot60(List(trip), slot);
    EXPECT_EQ(slot.Name(), "Favorites");
    EXPECT_TRUE(EditorsFreed());
}

TEST_F(PlayerClassFavoritesTest, AColourListTakesNoOtherColoursNameButItsOwn) {
    m_Db->CheckColorLists();
    const int32_t trip = MakeList("Trip", {});
    const std::string green = GetString(TTextId::ColorGreen);
    const std::string red = GetString(TTextId::ColorListRed);
    auto nameOf = [&](int32_t list) {
        auto masters = m_Db->LeaseMastersForTest();
        return masters->GetItem(masters->IndexOfId(list)).Name;
    };
    EXPECT_FALSE(m_Model->RenameFavoriteList(List(1, green)));
    EXPECT_FALSE(m_Model->RenameFavoriteList(List(1, AnsiLowerCase(green))));
    EXPECT_TRUE(m_Model->RenameFavoriteList(List(1, "Holiday")));
    EXPECT_EQ(nameOf(1), "Holiday");
    EXPECT_TRUE(m_Model->RenameFavoriteList(List(1, red)));
    EXPECT_EQ(nameOf(1), red);
    EXPECT_TRUE(m_Model->RenameFavoriteList(List(trip, green)));  // not a colour list
    EXPECT_EQ(nameOf(trip), green);
    EXPECT_FALSE(m_Model->RenameFavoriteLists(nullptr));
    EXPECT_TRUE(EditorsFreed());
}

TEST_F(PlayerClassFavoritesTest, InsertingBehindAVanishedEntryStoresNothing) {
    const int32_t trip = ListWith("Trip", {"x.jpg", "y.jpg"});
    const int32_t x = EntryId(trip, 0), y = EntryId(trip, 1);
    const TDbId a = File("a.jpg"), b = File("b.jpg");
    EXPECT_TRUE(m_Model->RemoveFavoriteEntries(ListOf({TDbId(FavoriteViewId, trip, y)})));
    const auto before = Lists();
    EXPECT_FALSE(m_Model->InsertIntoFavorite(ListOf({a}), TDbId(FavoriteViewId, trip, y), nullptr));
    EXPECT_EQ(Lists(), before);
    EXPECT_TRUE(EditorsFreed());

    EXPECT_TRUE(m_Model->InsertIntoFavorite(ListOf({a, b}), TDbId(FavoriteViewId, trip, x), nullptr));
    EXPECT_TRUE(m_Model->InsertIntoFavorite(ListOf({TDbId(FavoriteViewId, trip, x)}),
                                            TDbId(FavoriteViewId, trip, 0),
                                            nullptr));  // a copy of an entry, in front
    EXPECT_EQ(Lists(), (TLines{"Trip", "  C:\\pics\\x.jpg", "  C:\\pics\\x.jpg", "  C:\\pics\\a.jpg",
                               "  C:\\pics\\b.jpg"}));
    EXPECT_TRUE(EditorsFreed());
}

TEST_F(PlayerClassFavoritesTest, ADeviceListIsAvailableWithTheDriveDownOnlyWhenOfLocationTypeThree) {
    const int32_t local = MakeList("Local", {});
    const int32_t device = MakeList("Device", {});
    const int32_t both = MakeList("Both", {});
    ASSERT_TRUE(m_Db->SetFavoriteLocation(List(device), DeviceLocation));
    ASSERT_TRUE(m_Db->SetFavoriteLocation(List(both), DeviceLocation));
    ASSERT_TRUE(m_Db->SetFavoriteLocationType(List(both), LocationTypeBoth));
    struct TCase {
        TDbId Id;
        bool DriveUp, Available;
    } cases[] = {
        {List(local), false, true},     {List(device), false, false},
        {List(both), false, true},      {List(device), true, true},
        {List(0), true, false},         {TDbId(FavoriteViewId, device, 3), true, false},
        {TDbId(1, 2, -1), true, false},
    };
    for (const TCase& c : cases) {
        m_Model->SetMediaDriveAvailable(c.DriveUp);
        EXPECT_EQ(m_Model->IsFavoriteListAvailable(c.Id), c.Available) << c.Id.GroupId << " " << c.DriveUp;
    }
    EXPECT_TRUE(m_Model->IsEntryOnDevice(List(device)));
    EXPECT_FALSE(m_Model->IsEntryOnDevice(List(local)));
}

TEST_F(PlayerClassFavoritesTest, AddingToAMissingListIsCaughtAndStoresNothing) {
    MakeList("Trip", {});
    const TDbId a = File("a.jpg");
    const auto before = Lists();
    EXPECT_FALSE(m_Model->AddFilesToFavorite(ListOf({a}), List(999), nullptr));  // target cannot be found
    EXPECT_FALSE(m_Model->AddGroupsToFavorite(ListOf({TDbId(1, 1, -1)}), List(999), nullptr));  // no group
    EXPECT_FALSE(m_Model->AddFilesToFavorite(TDbIdList(), List(0), nullptr));
    EXPECT_EQ(Lists(), before);
    EXPECT_TRUE(EditorsFreed());
}

TEST_F(PlayerClassFavoritesTest, FilesDroppedOnTheNewListPlaceMakeAListNamedAfterTheFirst) {
    MakeList("Trip", {});
    const TDbId a = File("a.jpg"), b = File("b.jpg");
    TDbIdList added;
    // A group of the album-like view becomes one group item; one of another
    // view adds nothing.
    TDbId album(2, 12, -1);
    EXPECT_TRUE(m_Model->AddFilesToFavorite(ListOf({a, b, album, TDbId(1, 1, -1)}), List(0), &added));
    EXPECT_EQ(Lists(), (TLines{"a.jpg", "  C:\\pics\\a.jpg", "  C:\\pics\\b.jpg", "  group 12", "Trip"}));
    EXPECT_EQ(added.Count(), 3);
    auto masters = m_Db->LeaseMastersForTest();
    auto details = m_Db->LeaseDetailsForTest(masters->GetItem(0).Id);
    EXPECT_EQ(details->GetItem(2).ItemType, 2);
    EXPECT_EQ(details->GetItem(2).FileId, 12);
}

TEST_F(PlayerClassFavoritesTest, EveryGroupBecomesANewListBehindTheGivenList) {
    const int32_t first = MakeList("First", {});
    MakeList("Last", {});
    const TDbId a = File("a.jpg"), b = File("b.jpg"), c = File("c.jpg");
    m_Db->FileListOf = [&](const TDbId& group, TDbIdList& list) {
        if (group.GroupId == 5) {
            list.Add(a);
            list.Add(b);
        } else {
            list.Add(c);
        }
        return true;
    };
    TDbIdList added;
    EXPECT_TRUE(
        m_Model->AddGroupsToFavorite(ListOf({TDbId(1, 5, -1), TDbId(1, 6, -1)}), List(first), &added));
    EXPECT_EQ(Lists(), (TLines{"First", "group 5", "  C:\\pics\\a.jpg", "  C:\\pics\\b.jpg", "group 6",
                               "  C:\\pics\\c.jpg", "Last"}));
    EXPECT_EQ(added.Count(), 3);
    EXPECT_TRUE(EditorsFreed());
}

TEST_F(PlayerClassFavoritesTest, MovedEntriesLeaveTheirListAndListsAloneMoveToo) {
    const int32_t a = ListWith("A", {"a1.jpg", "a2.jpg"});
    const int32_t b = ListWith("B", {"b1.jpg"});
    const TDbId a1(FavoriteViewId, a, EntryId(a, 0));
    const TDbId b1(FavoriteViewId, b, EntryId(b, 0));
    EXPECT_TRUE(m_Model->MoveFavoriteEntries(ListOf({a1}), b1, nullptr));
    EXPECT_EQ(Lists(), (TLines{"A", "  C:\\pics\\a2.jpg", "B", "  C:\\pics\\b1.jpg", "  C:\\pics\\a1.jpg"}));
    // Lists alone: moved, and so answered.
    EXPECT_TRUE(m_Model->MoveFavoriteEntries(ListOf({List(a)}), List(b), nullptr));
    EXPECT_EQ(Lists(), (TLines{"B", "  C:\\pics\\b1.jpg", "  C:\\pics\\a1.jpg", "A", "  C:\\pics\\a2.jpg"}));
    // Onto the favourites view itself: refused by the drop, nothing changes.
    const auto before = Lists();
    EXPECT_FALSE(m_Model->MoveFavoriteEntries(ListOf({b1}), TDbId(FavoriteViewId, -1, -1), nullptr));
    EXPECT_EQ(Lists(), before);
    EXPECT_FALSE(m_Model->MoveFavoriteEntries(TDbIdList(), List(b), nullptr));
    EXPECT_TRUE(m_Model->MoveFavoriteEntries(ListOf({File("x.jpg")}), List(b), nullptr));  // no favourites
    EXPECT_TRUE(EditorsFreed());
}

TEST_F(PlayerClassFavoritesTest, RemovingColourEntriesAsksTheHandlerOncePerItem) {
    m_Db->CheckColorLists();
    {
        auto details = m_Db->LeaseDetailsForTest(1);
        details->AddFile(m_Db->AddFileRow("C:\\pics\\r1.jpg"), -1);
        details->AddFile(m_Db->AddFileRow("C:\\pics\\r2.jpg"), -1);
        details->Store();
    }
    const int32_t trip = ListWith("Trip", {"t.jpg"});
    struct TRecorder : TObject {
        std::vector<std::string> Calls;
        void Colour(TObject*, TDbIdList& list, int32_t color) {
            Calls.push_back(std::to_string(color) + ":" + std::to_string(list.Count()));
        }
        void Removed(TObject*) { Calls.push_back("removed"); }
    } recorder;
    m_Model->OnColorEntryRemoved = TColorEntryRemovedEvent::Bind(&recorder, &TRecorder::Colour);
    m_Model->OnFavoriteEntriesRemoved = TNotifyEvent::Bind(&recorder, &TRecorder::Removed);
    const TDbId r1(FavoriteViewId, 1, EntryId(1, 0)), r2(FavoriteViewId, 1, EntryId(1, 1));
    EXPECT_TRUE(m_Model->RemoveFavoriteEntries(ListOf({List(trip), r1, File("x.jpg"), r2})));
    // The handler took nothing away: the last item, asked about again.
    EXPECT_EQ(recorder.Calls, (TLines{"1:3", "1:3", "1:3", "removed"}));
    EXPECT_EQ(m_Model->GetGroupFileCount(List(1)), 0);
    auto masters = m_Db->LeaseMastersForTest();
    EXPECT_LT(masters->IndexOfId(trip), 0);
    masters.Release();
    EXPECT_FALSE(m_Model->RemoveFavoriteEntries(ListOf({File("y.jpg")})));
    EXPECT_TRUE(EditorsFreed());
}

}  // namespace
