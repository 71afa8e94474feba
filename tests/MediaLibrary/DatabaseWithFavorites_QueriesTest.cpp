#include <gtest/gtest.h>

#include "FavoritesFixture.h"
#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Messaging/Messaging.h"
#include "Wait.h"

namespace {

// Collects the progress messages posted to it.
struct TProgressSink : Platform::TMessageHandler {
    std::vector<int64_t> Percent;
    void HandleMessage(Platform::TMessage& message) override {
        if (message.Msg == ColorListProgressMessage)
            Percent.push_back(message.LParam);
    }
};

std::string Checksum(char c) {
    return std::string(ChecksumSize, c);
}

}  // namespace

class FavoriteQueriesTest : public FavoritesTest {
protected:
    // Entries bound to files: list -> file ids.
    int32_t ListOf(const std::string& name, const std::vector<int32_t>& fileIds) {
        auto masters = m_Db->LeaseMastersForTest();
        const int index = masters->Add(name);
        masters->Store();
        const int32_t id = masters->GetItem(index).Id;
        auto details = m_Db->LeaseDetailsForTest(id);
        for (int32_t fileId : fileIds) details->AddFile(fileId, -1);
        details->Store();
        return id;
    }
    int32_t EntryOf(int32_t listId, int index) {
        return m_Db->LeaseDetailsForTest(listId)->GetItem(index).Id;
    }
};

TEST_F(FavoriteQueriesTest, NearestFavoriteSearchesTheTargetListFirstThenFallsBackToTheChecksum) {
    const int32_t song = m_Db->AddFileRow("C:\\m\\song.mp3", Checksum('s'), 10);
    const int32_t other = m_Db->AddFileRow("C:\\m\\other.mp3", Checksum('o'), 10);
    const int32_t twin = m_Db->AddFileRow("C:\\n\\twin.mp3", Checksum('t'), 11);
    const int32_t lonely = m_Db->AddFileRow("C:\\n\\lonely.mp3", Checksum('l'), 11);
    const int32_t copy = m_Db->AddFileRow("C:\\n\\copy.mp3", Checksum('t'), 11);
    const int32_t earlier = ListOf("earlier", {song, twin});
    const int32_t target = ListOf("target", {other, song});
    EXPECT_EQ(m_Db->LeaseDetailsForTest(target)->GetItem(0).FilePath, "C:\\m\\other.mp3")
        << "filled from the file";

    struct TCase {
        const char* What;
        TDbId From, ToView;
        TDbId Expected;
    };
    const TCase cases[] = {
        {"in the target list, though an earlier list holds it", TDbId(1, 10, song), TDbId(7, target, -1),
         TDbId(7, target, EntryOf(target, 1))},
        {"a target entry that shows the file", TDbId(1, 10, song), TDbId(7, target, EntryOf(target, 1)),
         TDbId(7, target, EntryOf(target, 1))},
        {"a target entry of another file: its list first", TDbId(1, 10, song),
         TDbId(7, target, EntryOf(target, 0)), TDbId(7, target, EntryOf(target, 1))},
        {"no list target: lists in order", TDbId(1, 10, song), TDbId(7, -1, -1),
         TDbId(7, earlier, EntryOf(earlier, 0))},
        {"by checksum", TDbId(1, 11, copy), TDbId(7, target, -1), TDbId(7, earlier, EntryOf(earlier, 1))},
        {"nothing matches", TDbId(1, 11, lonely), TDbId(7, target, -1), TDbId()},
        {"a missing file", TDbId(1, 11, 999), TDbId(7, target, -1), TDbId()},
        {"from the favourite view", TDbId(7, target, 3), TDbId(7, earlier, -1), TDbId(7, earlier, -1)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TDbId result(5, 5, 5);
        m_Db->FindNearestEntry(c.From, c.ToView, result);
        EXPECT_TRUE(TDbId::SameIds(result, c.Expected))
            << result.ViewId << "," << result.GroupId << "," << result.FileId;
    }
    TDbId result;
    EXPECT_THROW(m_Db->FindNearestFavorite(TDbId(1, 1, 1), TDbId(1, -1, -1), result), EKivFatal);
    EXPECT_THROW(m_Db->FindNearestFavorite(TDbId(), TDbId(7, -1, -1), result), EKivFatal);
    (void)other;
}

TEST_F(FavoriteQueriesTest, NearestEntryOfAHiddenFileOnlyInTheHiddenView) {
    const int32_t visible = m_Db->AddFileRow("C:\\m\\visible.mp3", Checksum('v'), 10);
    const int32_t hidden = m_Db->AddFileRow("C:\\m\\hidden.mp3", Checksum('h'), 10, 3);
    TDbId result;
    m_Db->FindNearestEntry(TDbId(1, 10, visible), TDbId(1, -1, -1), result);
    EXPECT_TRUE(TDbId::SameIds(result, TDbId(1, 10, visible)));
    EXPECT_EQ(result.Name(), "visible.mp3");
    m_Db->FindNearestEntry(TDbId(1, 10, hidden), TDbId(1, -1, -1), result);
    EXPECT_TRUE(result.IsRoot());
    m_Db->FindNearestEntry(TDbId(1, 10, hidden), TDbId(8, -1, -1), result);
    EXPECT_TRUE(TDbId::SameIds(result, TDbId(8, 3, hidden)));

    // The ids of a favourite entry.
    const int32_t list = ListOf("list", {visible});
    const int32_t entry = EntryOf(list, 0);
    int32_t fileId = -5;
    EXPECT_TRUE(m_Db->ResolveFileIdOf(entry, 7, fileId));
    EXPECT_EQ(fileId, visible);
    EXPECT_FALSE(m_Db->ResolveFileIdOf(999, 7, fileId));
    TDbId made;
    ASSERT_TRUE(m_Db->MakeFileDbId(entry, 7, made));
    EXPECT_EQ(made.GroupId, list);
    EXPECT_EQ(made.Name(), "list");
    ASSERT_TRUE(m_Db->MakeFileDbId(visible, 1, made));
    EXPECT_EQ(made.GroupId, 10);
    EXPECT_FALSE(m_Db->MakeFileDbId(visible, 4, made)) << "a view without a group column";
    EXPECT_TRUE(m_Db->FindFileByChecksum(nullptr, Checksum('v'), TFavoriteHidden::Exclude));
    EXPECT_FALSE(m_Db->FindFileByChecksum(nullptr, Checksum('h'), TFavoriteHidden::Exclude));
    EXPECT_TRUE(m_Db->FindFileByChecksum(nullptr, Checksum('h'), TFavoriteHidden::Include));
    EXPECT_EQ(m_Db->GetFileCount(), 2);
}

TEST_F(FavoriteQueriesTest, ColorListNames) {
    const std::string red = GetString(TTextId::ColorListRed);
    std::string result;
    TDatabaseWithFavorites::LocalizeColorListName("yELLOW", 3, result);
    EXPECT_EQ(result, GetString(TTextId::ColorListYellow));
    TDatabaseWithFavorites::LocalizeColorListName("Yellow", 2, result);
    EXPECT_EQ(result, "Yellow");
    TDatabaseWithFavorites::LocalizeColorListName("Party", 1, result);
    EXPECT_EQ(result, "Party");

    TDbId list(7, 1, -1);
    list.Number = 1;
    result = "kept";
    m_Db->GetColorListDisplayName(TDbId(7, 9, -1), "x", result);
    EXPECT_EQ(result, "kept");
    m_Db->GetColorListDisplayName(list, "RED", result);
    EXPECT_EQ(result, red);
    list.SetName("Party");
    EXPECT_TRUE(m_Db->IsDeletableFavoriteList(list));
    list.SetName(GetString(TTextId::ColorGreen));
    EXPECT_FALSE(m_Db->IsDeletableFavoriteList(list)) << "another colour's word";
    list.SetName(GetString(TTextId::ColorRed));
    EXPECT_TRUE(m_Db->IsDeletableFavoriteList(list));
    EXPECT_TRUE(m_Db->IsDeletableFavoriteList(TDbId(7, 5, -1)));
}

TEST_F(FavoriteQueriesTest, CheckColorListsMovesOtherListsAwayFromTheColourKeysAndRenumbers) {
    const std::vector<std::string> names = {"A", "B", "C", "D", "E"};
    std::vector<std::string> guids;
    for (const std::string& name : names)
        MakeList(*m_Db, name, {"C:\\" + name + "1.mp3", "C:\\" + name + "2.mp3"});
    for (const auto& row : Lists(*m_Db)) guids.push_back(row.Guid);
    TProgressSink sink;
    Platform::TMessageWindow window;
    ASSERT_TRUE(window.Create(sink));
    m_Db->ProgressWindow = window.Handle();

    m_Db->CheckColorLists();
    EXPECT_EQ(m_Changed.Count, 1);
    EXPECT_EQ(m_Repaired.Count, 1);
    const auto rows = Lists(*m_Db);
    ASSERT_EQ(rows.size(), 9u);
    const char* colours[] = {"Red", "Green", "Yellow", "Blue"};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const auto& row = rows[static_cast<size_t>(n - 1)];
        EXPECT_EQ(row.Id, n);
        EXPECT_EQ(row.Name, colours[n - 1]);
        EXPECT_EQ(row.Guid, ColorListGuidField(n));
        EXPECT_EQ(row.Sequence, n);
        EXPECT_EQ(row.Location, 6);
        EXPECT_EQ(row.LocationType, 3);
        EXPECT_TRUE(Entries(*m_Db, n).empty());
    }
    EXPECT_EQ(ListNames(*m_Db),
              (std::vector<std::string>{"Red", "Green", "Yellow", "Blue", "A", "B", "C", "D", "E"}));
    // Each old list kept its identity and its entries under its new key.
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const TListRow* found = nullptr;
        for (const auto& row : rows)
            if (row.Name == names[k])
                found = &row;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Guid, guids[k]);
        EXPECT_EQ(EntryPaths(*m_Db, found->Id),
                  (std::vector<std::string>{"C:\\" + names[k] + "1.mp3", "C:\\" + names[k] + "2.mp3"}));
    }
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return sink.Percent.size() >= 2;
    }));
    EXPECT_EQ(sink.Percent, (std::vector<int64_t>{90, 99}));
    EXPECT_TRUE(KivTestSupport::FileExists(DriveC() + "/db/music/Backup/" + Platform::TDatabase::FileName));

    // A clean rerun: the backup and the progress only.
    std::filesystem::remove(DriveC() + "/db/music/Backup/" + Platform::TDatabase::FileName);
    m_Db->FlushWriter();
    const std::string listsFile = KivTestSupport::ReadFile(Native(m_Db->ListsFileName()));
    sink.Percent.clear();
    m_Db->CheckColorLists();
    EXPECT_EQ(m_Changed.Count, 1);
    EXPECT_EQ(m_Repaired.Count, 1);
    EXPECT_EQ(Lists(*m_Db).size(), 9u);
    m_Db->FlushWriter();
    EXPECT_EQ(KivTestSupport::ReadFile(Native(m_Db->ListsFileName())), listsFile);
    EXPECT_TRUE(KivTestSupport::FileExists(DriveC() + "/db/music/Backup/" + Platform::TDatabase::FileName));
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return sink.Percent.size() >= 2;
    }));
    EXPECT_EQ(sink.Percent, (std::vector<int64_t>{90, 99}));
}

TEST_F(FavoriteQueriesTest, CheckColorListsFillsAnEmptyTableAndKeepsLocalColourListsForTheLocalProduct) {
    m_Db->CheckColorLists();
    auto rows = Lists(*m_Db);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].Name, "Yellow");
    EXPECT_EQ(rows[2].Location, 6);
    EXPECT_EQ(m_Repaired.Count, 1);

    UpdateProductNameString(LocalColorListProduct);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        m_Db->GroupEntryRemovals = 0;
        m_Db->CheckColorLists();
        EXPECT_EQ(m_Repaired.Count, 1 + run) << "every run repairs";
        EXPECT_EQ(m_Db->GroupEntryRemovals, 4);
        for (const auto& row : Lists(*m_Db)) {
            EXPECT_EQ(row.Location, 1);
            EXPECT_EQ(row.LocationType, 1);
        }
    }
}

TEST_F(FavoriteQueriesTest, AFailedRepairLeavesListsAndEntriesUnchanged) {
    MakeList(*m_Db, "A", {"C:\\a.mp3"});
    MakeList(*m_Db, "B", {"C:\\b.mp3"});
    const auto lists = Lists(*m_Db);
    const auto entries = Entries(*m_Db);
    // Writing a colour list's row fails half-way through the repair.
    m_Db->Engine().Exec(
        "CREATE TRIGGER Boom BEFORE UPDATE ON MusicFavoriteMaster WHEN NEW.Name = 'Green' "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    EXPECT_THROW(m_Db->CheckColorLists(), Platform::EKivDatabaseError);
    EXPECT_EQ(Lists(*m_Db).size(), lists.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(Lists(*m_Db)[i].Name, lists[i].Name);
        EXPECT_EQ(Lists(*m_Db)[i].Guid, lists[i].Guid);
    }
    ASSERT_EQ(Entries(*m_Db).size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(Entries(*m_Db)[i].MasterId, entries[i].MasterId);
    EXPECT_EQ(m_Repaired.Count, 0);
}
