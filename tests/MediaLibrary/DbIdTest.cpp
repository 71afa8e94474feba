#include "MediaLibrary/DbId.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Classes/Exception.h"

namespace {

class DbIdTest : public KivTest {};

TDbId Id(int v, int g, int f, uint8_t kind = 0) {
    return TDbId(v, g, f, kind);
}

std::vector<std::string> Names(const TDbIdList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list[i].Name());
    return names;
}

TEST_F(DbIdTest, CopiesAreIndependentValuesSharingTheirTexts) {
    TDbId a(1, 2, 3);
    a.SetName("Holiday");
    a.SetSortKey("2008");
    TDbId b = a;
    EXPECT_EQ(b.Name(), "Holiday");
    b.SetName("Work");
    EXPECT_EQ(a.Name(), "Holiday");
    EXPECT_EQ(a.SortKey(), "2008");
    EXPECT_EQ(b.SortKey(), "2008");
    TDbId c = std::move(b);
    EXPECT_EQ(c.Name(), "Work");
    a = c;
    EXPECT_EQ(a.Name(), "Work");
    a = a;
    EXPECT_EQ(a.Name(), "Work");
}

TEST_F(DbIdTest, ClearAndMakeTouchOnlyTheirFields) {
    TDbId id(4, 5, 6, 3);
    id.SetName("n");
    id.SetSortKey("s");
    id.Number = 9;
    id.Flags = 7;
    id.Clear();
    EXPECT_TRUE(id.IsRoot());
    EXPECT_EQ(id.Name(), "");
    EXPECT_EQ(id.SortKey(), "s");
    EXPECT_EQ(id.Number, 9);
    EXPECT_EQ(id.Kind, 0);
    EXPECT_EQ(id.Flags, 0);
    id.SetName("m");
    id.Flags = 3;
    id.Make(1, 2, -1, 4);
    EXPECT_TRUE(id.IsGroup());
    EXPECT_EQ(id.Kind, 4);
    EXPECT_EQ(id.Flags, 0);
    EXPECT_EQ(id.Name(), "m");
    EXPECT_EQ(id.Number, 9);
}

TEST_F(DbIdTest, ShapesAndPredicates) {
    struct Case {
        TDbId Id;
        bool Root, View, Group, File, FileOfKind;
    };
    const Case cases[] = {
        {Id(-1, -1, -1), true, false, false, false, false},
        {Id(3, -1, -1), false, true, false, false, false},
        {Id(0, -1, -1), false, true, false, false, false},
        {Id(3, 0, -1), false, false, true, false, false},
        {Id(3, 4, 5, 2), false, false, false, true, true},
        {Id(3, 4, 5, 4), false, false, false, true, true},
        {Id(3, 4, 5, 5), false, false, false, true, false},
        {Id(3, 4, 5, 1), false, false, false, true, false},
        {Id(-1, 4, -1), false, false, false, false, false},
        {Id(3, -1, 5), false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Id.ViewId << "," << c.Id.GroupId << "," << c.Id.FileId);
        EXPECT_EQ(c.Id.IsRoot(), c.Root);
        EXPECT_EQ(c.Id.IsView(), c.View);
        EXPECT_EQ(c.Id.IsGroup(), c.Group);
        EXPECT_EQ(c.Id.IsFile(), c.File);
        EXPECT_EQ(c.Id.IsValid(), c.View || c.Group || c.File);
        EXPECT_EQ(c.Id.IsFileOfKind(), c.FileOfKind);
    }
}

TEST_F(DbIdTest, BeforeFirstRules) {
    EXPECT_TRUE(Id(12, -1, -1).IsBeforeFirst());
    EXPECT_TRUE(Id(3, 0, -1).IsBeforeFirst());
    EXPECT_FALSE(Id(3, 0, -1, 4).IsBeforeFirst());
    EXPECT_FALSE(Id(3, 1, -1).IsBeforeFirst());
    EXPECT_TRUE(Id(3, 1, 0).IsBeforeFirst());
    EXPECT_FALSE(Id(3, 1, 0, 4).IsBeforeFirst());

    auto message = [](auto f) {
        try {
            f();
        } catch (const Exception& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([] { Id(0, -1, -1).IsBeforeFirst(); }), "IsBeforeFirst: ViewId = 0");
    EXPECT_EQ(message([] { Id(-1, -1, -1).IsBeforeFirst(); }), "IsBeforeFirst: Illegal DbId");
    EXPECT_EQ(message([] { Id(-1, 2, 3).IsBeforeFirst(); }), "IsBeforeFirst: Illegal DbId");

    TDbId view = Id(12, -1, -1);
    view.Number = 5;
    view.SetName("Albums");
    TDbId dest;
    view.BeforeFirst(dest);
    EXPECT_EQ(dest.ViewId, 12);
    EXPECT_EQ(dest.GroupId, 0);
    EXPECT_EQ(dest.FileId, -1);
    EXPECT_EQ(dest.Number, 0);
    EXPECT_EQ(dest.Name(), "Albums");
    Id(12, 7, -1).BeforeFirst(dest);
    EXPECT_EQ(dest.GroupId, 7);
    EXPECT_EQ(dest.FileId, 0);
    EXPECT_EQ(message([&] { Id(-1, -1, -1).BeforeFirst(dest); }), "BeforeFirst: Root not allowed");
    EXPECT_EQ(message([&] { Id(1, 2, 3).BeforeFirst(dest); }), "BeforeFirst: File not allowed");
    EXPECT_EQ(message([&] { Id(-1, 2, -1).BeforeFirst(dest); }), "BeforeFirst: File not allowed");
}

TEST_F(DbIdTest, ComparisonsLookAtIdsAndFlagsOnly) {
    TDbId a = Id(1, 2, 3, 2), b = Id(1, 2, 3, 4);
    a.SetName("a");
    b.SetName("b");
    b.Number = 8;
    EXPECT_TRUE(TDbId::SameIds(a, b));
    b.Flags = 1;
    EXPECT_FALSE(TDbId::SameIdsAndFlags(a, b));
    EXPECT_TRUE(TDbId::SameGroup(a, Id(1, 2, 9)));
    EXPECT_FALSE(TDbId::SameGroup(a, Id(1, 3, 3)));
    EXPECT_TRUE(TDbId::SameViewId(a, Id(1, 8, 9)));
}

TEST_F(DbIdTest, ListGrowsInTheDocumentedSteps) {
    TDbIdList list;
    std::vector<int> capacities;
    for (int i = 0; i < 16; ++i) {
        list.Add(Id(1, 1, i));
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 3, 7, 15, 31}));

    TDbIdList big;
    big.SetCapacity(10000);
    for (int i = 0; i < 10000; ++i) big.AddItem(1, 1, i, "", "", 0, 2);
    EXPECT_EQ(big.Capacity(), 10000);
    big.Add(Id(1, 1, 10000));
    EXPECT_EQ(big.Capacity(), 30000);
    EXPECT_EQ(big.Count(), 10001);
    big.SetCapacity(5);
    EXPECT_EQ(big.Count(), 5);
    big.Clear();
    EXPECT_EQ(big.Count(), 0);
    EXPECT_EQ(big.Capacity(), 0);
}

TEST_F(DbIdTest, ListEditingAndSearches) {
    TDbIdList list;
    list.AddItem(1, 10, 100, "a", "", 0, 2);
    list.AddItem(1, 20, 200, "b", "", 0, 5, 2);
    list.AddItem(2, 20, 300, "c", "", 0, 2);
    list.AddItem(1, 20, 200, "d", "", 0, 2);
    EXPECT_EQ(list[1].Flags, 5);

    TDbId probe = Id(1, 20, 200);
    EXPECT_EQ(list.IndexOf(probe, false), 1);
    EXPECT_EQ(list.IndexOf(probe, true), 3);  // Flags 0 only matches the last
    EXPECT_EQ(list.IndexOfFileId(300), 2);
    EXPECT_EQ(list.IndexOfGroupId(20), 1);
    EXPECT_EQ(list.IndexOfViewId(2), 2);
    EXPECT_EQ(list.IndexOfGroup(Id(2, 20, -1)), 2);
    EXPECT_EQ(list.IndexOfFileId(999), -1);

    list.Delete(-1);
    list.Delete(list.Count());
    EXPECT_EQ(list.Count(), 4);
    list.Delete(1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c", "d"}));
    TDbId got;
    list.GetItem(2, got);
    EXPECT_EQ(got.Name(), "d");
    EXPECT_THROW(list.GetItem(3, got), EListError);

    TDbIdList other;
    other.Assign(list);
    EXPECT_EQ(Names(other), Names(list));
    TDbIdList empty;
    other.Assign(empty);  // an empty source changes nothing
    EXPECT_EQ(other.Count(), 3);
    other[0].SetName("changed");
    EXPECT_EQ(list[0].Name(), "a");  // the list holds its own copies
}

TEST_F(DbIdTest, CompareNamesOrdersByCharacterClass) {
    struct Case {
        const char* A;
        const char* B;
        int Sign;
    };
    const Case cases[] = {
        {"apple", "Banana", -1}, {"Banana", "7up", -1}, {"7up", "#tag", -1}, {"apple", "APPLE", 0},
        {"1a", "9a", -1},        {"9", "!", -1},        {"!", "[", -1},      {"[", "{", -1},
        {"Émile", "1", -1},      {"", "a", 1},          {"a", "", -1},       {"", "", 0},
        {"zebra", "Äpfel", 1},   {"b", "B", 0},
    };
    for (const auto& c : cases) {
        int r = CompareNames(c.A, c.B);
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " vs " << c.B;
    }
}

TEST_F(DbIdTest, CompareNaturalOrdersNumbersByValue) {
    struct Case {
        const char* A;
        const char* B;
        int Sign;
    };
    const Case cases[] = {
        {"Track 2", "Track 10", -1},
        {"abc", "abcd", -1},
        {"Track 10", "track 10", 0},
        {"7", "07", -1},
        {"a1b", "a01c", -1},
        {"x99999999999999999999", "x1", -1},  // too long: counts as 0
        {"10", "9", 1},
        {"a", "1", 1},
        {"", "", 0},
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        int r = CompareNatural(c.A, c.B);
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " vs " << c.B;
    }
}

TEST_F(DbIdTest, SortsAreStableAndUseTheirKeys) {
    TDbIdList list;
    list.AddItem(1, 1, 1, "#tag", "b", 3, 2);
    list.AddItem(1, 1, 2, "", "a", 1, 2);
    list.AddItem(1, 1, 3, "7up", "Track 10", 2, 2);
    list.AddItem(1, 1, 4, "Banana", "Track 2", 5, 2);
    list.AddItem(1, 1, 5, "", "c", 4, 2);
    list.AddItem(1, 1, 6, "apple", "a", 0, 2);

    list.SortByName();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"apple", "Banana", "7up", "#tag", "", ""}));
    EXPECT_EQ(list[4].FileId, 2);  // empty names keep their order
    EXPECT_EQ(list[5].FileId, 5);
    EXPECT_EQ(list.Capacity(), list.Count());

    list.SortByNumber();
    EXPECT_EQ(list[0].FileId, 6);
    EXPECT_EQ(list[5].FileId, 4);

    list.SortBySortKeyNatural();
    std::vector<int> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list[i].FileId);
    EXPECT_EQ(ids, (std::vector<int>{6, 2, 1, 5, 4, 3}));

    list.SortBySortKeyAndName();
    EXPECT_EQ(list[0].FileId, 2);  // "a" + "" before "a" + "apple"
    EXPECT_EQ(list[1].FileId, 6);

    TDbIdList ties;
    ties.AddItem(1, 1, 9, "x", "k", 0, 2);
    ties.AddItem(1, 1, 3, "x", "k", 0, 2);
    ties.AddItem(1, 1, 5, "X", "K", 0, 2);
    ties.SortBySortKeyNameAndFileId();
    EXPECT_EQ(ties[0].FileId, 3);
    EXPECT_EQ(ties[2].FileId, 9);
    ties.AddItem(1, 1, 1, "a", "z", 0, 2);
    ties.SortByNameSortKeyAndFileId();
    EXPECT_EQ(ties[0].FileId, 1);
    EXPECT_EQ(ties[1].FileId, 3);
}

}  // namespace
