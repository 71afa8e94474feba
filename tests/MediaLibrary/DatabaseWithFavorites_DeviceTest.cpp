#include <gtest/gtest.h>

#include <filesystem>

#include "FavoritesFixture.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Registry/Registry.h"

namespace fs = std::filesystem;

namespace {

struct TCentreList {
    std::string Name;
    std::string Guid;
    std::vector<std::pair<std::string, std::string>> Entries;  // path, checksum
};

std::string GuidText(const std::string& field) {
    std::string text;
    TDatabaseWithFavorites::FieldToGuidText(field, text);
    return text;
}

}  // namespace

class FavoriteDeviceTest : public FavoritesTest {
protected:
    // The centre's stream of lists (all on the centre's drive).
    static void CentreStream(const std::vector<TCentreList>& lists, TMemoryStream& stream) {
        TMusicStringList masters;
        masters.Add(FavoriteAlbums12);
        for (const auto& list : lists)
            masters.AddObject(list.Name, NewNestedList({"0", "6", list.Guid}).release());
        SaveCompressedStringList(masters, stream);
        for (const auto& list : lists) {
            TMusicStringList entries;
            entries.Add(FavoriteTitles12);
            for (const auto& [path, checksum] : list.Entries)
                entries.AddObject(path, NewNestedList({checksum, NewGuidField(), "1"}).release());
            SaveCompressedStringList(entries, stream);
        }
    }
    // A device list made on the PC.
    int32_t DeviceList(const std::string& name, const std::vector<std::string>& paths,
                       int32_t locationType = 2) {
        const int32_t id = MakeList(*m_Db, name, paths);
        EXPECT_TRUE(m_Db->SetFavoriteLocation(TDbId(7, id, -1), 6));
        EXPECT_TRUE(m_Db->SetFavoriteLocationType(TDbId(7, id, -1), locationType));
        return id;
    }
    std::string GuidOf(int32_t id) {
        for (const auto& row : Lists(*m_Db))
            if (row.Id == id)
                return row.Guid;
        return {};
    }
    void CentreReachable() {
        SetProductType(2);
        fs::create_directories(DriveE() + "/zq-share");
        ASSERT_TRUE(IsKivLinkMediaDriveAvaliable());
    }
};

TEST_F(FavoriteDeviceTest, TheCentresListsArriveAndAreSentBackTheSame) {
    TMemoryStream empty;
    m_Db->ApplyDeviceFavorites(empty);
    EXPECT_TRUE(Lists(*m_Db).empty());
    EXPECT_EQ(m_Changed.Count, 0);

    const std::vector<TCentreList> centre = {{"party", NewGuidField(), {{"E:\\a.mp3", std::string(36, 'a')}}},
                                             {"calm", NewGuidField(), {{"E:\\b.mp3", std::string(36, 'b')}}}};
    TMemoryStream stream;
    CentreStream(centre, stream);
    m_Db->ApplyDeviceFavorites(stream);
    EXPECT_EQ(ListNames(*m_Db), (std::vector<std::string>{"party", "calm"}));
    for (const auto& row : Lists(*m_Db)) {
        EXPECT_EQ(row.Location, 6);
        EXPECT_EQ(row.LocationType, 2);
    }
    EXPECT_EQ(EntryPaths(*m_Db, Lists(*m_Db)[1].Id), (std::vector<std::string>{"E:\\b.mp3"}));

    TMemoryStream back;
    m_Db->SaveDeviceFavorites(back);
    std::vector<std::unique_ptr<TMusicStringList>> lists;
    ReadDeviceFavoritesStream(back, lists);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0]->Get(1), "party");
    EXPECT_EQ(lists[2]->Get(1), "E:\\b.mp3");

    // A corrupt stream is refused and changes nothing.
    TMemoryStream corrupt;
    CentreStream({{"other", NewGuidField(), {}}}, corrupt);
    const uint8_t junk[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 0};
    corrupt.Write(junk, sizeof junk);
    EXPECT_THROW(m_Db->ApplyDeviceFavorites(corrupt), EReadError);
    EXPECT_EQ(ListNames(*m_Db), (std::vector<std::string>{"party", "calm"}));
}

TEST_F(FavoriteDeviceTest, ListsChangedOnThePcWhileTheCentreWasAwayWin) {
    const int32_t id = DeviceList("mine", {"C:\\a.mp3", "C:\\b.mp3"});
    const std::string guid = GuidOf(id);
    TStringList ids;
    ids.Add(std::to_string(id));
    m_Db->AddListsToChangeLog(ids);
    m_Db->FlushWriter();
    ASSERT_TRUE(KivTestSupport::FileExists(Native(m_Db->ChangeLogFileName())));
    CentreReachable();

    TMemoryStream stream;
    CentreStream({{"centre's name", guid, {{"E:\\old.mp3", std::string(36, 'o')}}}}, stream);
    m_Db->ApplyDeviceFavorites(stream);
    EXPECT_EQ(ListNames(*m_Db), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(EntryPaths(*m_Db, id), (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3"}));
    EXPECT_EQ(m_Changed.Count, 2) << "the location change, then the merged state goes back";
    m_Db->FlushWriter();
    EXPECT_FALSE(KivTestSupport::FileExists(Native(m_Db->ChangeLogFileName())));

    // Without the log the centre's version is taken.
    m_Db->ApplyDeviceFavorites(stream);
    EXPECT_EQ(ListNames(*m_Db), (std::vector<std::string>{"centre's name"}));
    EXPECT_EQ(EntryPaths(*m_Db, id), (std::vector<std::string>{"E:\\old.mp3"}));
}

TEST_F(FavoriteDeviceTest, TheCentresOrderIsTakenUnlessTheChangeLogOrdersTheListsOtherwise) {
    struct TCase {
        const char* What;
        bool Logged;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"no pending changes", false, {"local", "two", "one"}},
        {"changes logged in the reverse order", true, {"local", "one", "two"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        m_Db = Open(c.Logged ? "logged" : "plain");
        SetProductType(0);
        MakeList(*m_Db, "local", {});
        const int32_t one = DeviceList("one", {"C:\\1.mp3"});
        const int32_t two = DeviceList("two", {"C:\\2.mp3"});
        TStringList ids;
        if (c.Logged) {
            ids.Add(std::to_string(one));
            ids.Add(std::to_string(two));
            m_Db->AddListsToChangeLog(ids);
            m_Db->FlushWriter();
        }
        CentreReachable();
        TMemoryStream stream;
        CentreStream({{"two", GuidOf(two), {{"C:\\2.mp3", ""}}}, {"one", GuidOf(one), {{"C:\\1.mp3", ""}}}},
                     stream);
        m_Db->ApplyDeviceFavorites(stream);
        EXPECT_EQ(ListNames(*m_Db), c.Expected);
    }
}

TEST_F(FavoriteDeviceTest, DeviceListsMissingFromTheCentre) {
    m_Db->CheckColorLists();
    const std::string redGuid = GuidOf(1);
    const int32_t both = DeviceList("both", {"C:\\a.mp3"}, 3);
    const int32_t gone = DeviceList("gone", {"C:\\b.mp3"});
    const int32_t local = MakeList(*m_Db, "local", {"C:\\c.mp3"});
    const std::string bothGuid = GuidOf(both);
    const std::string bothEntryGuid = Entries(*m_Db, both)[0].Guid;
    m_Db->FlushWriter();
    ASSERT_TRUE(KivTestSupport::FileExists(Native(m_Db->EntryFileName(gone))));

    TMemoryStream stream;
    CentreStream({}, stream);
    m_Db->ApplyDeviceFavorites(stream);
    EXPECT_EQ(ListNames(*m_Db),
              (std::vector<std::string>{"Red", "Green", "Yellow", "Blue", "both", "local"}));
    EXPECT_EQ(GuidOf(1), redGuid) << "a colour list stays";
    EXPECT_EQ(m_Db->GetFavoriteLocation(1), 6);
    EXPECT_EQ(m_Db->GetFavoriteLocation(both), m_Db->DriveKind());
    EXPECT_EQ(m_Db->GetFavoriteField(both), 1);
    EXPECT_NE(GuidOf(both), bothGuid);
    ASSERT_EQ(Entries(*m_Db, both).size(), 1u);
    EXPECT_NE(Entries(*m_Db, both)[0].Guid, bothEntryGuid);
    EXPECT_TRUE(Entries(*m_Db, gone).empty());
    EXPECT_EQ(Entries(*m_Db, local).size(), 1u);
    m_Db->FlushWriter();
    EXPECT_FALSE(KivTestSupport::FileExists(Native(m_Db->EntryFileName(gone))));
}

TEST_F(FavoriteDeviceTest, AnEntryWithoutChecksumTakesTheLocalFilesOne) {
    m_Db->AddFileRow("E:\\Music\\song.mp3", std::string(36, 'k'), 1);
    TMemoryStream stream;
    CentreStream(
        {{"list",
          NewGuidField(),
          {{"e:\\music\\SONG.mp3", std::string(36, '\0')}, {"E:\\Music\\none.mp3", std::string(36, '\0')}}}},
        stream);
    m_Db->ApplyDeviceFavorites(stream);
    const auto editor = m_Db->LeaseDetailsForTest(Lists(*m_Db)[0].Id);
    ASSERT_EQ(editor->Count(), 2);
    EXPECT_EQ(editor->GetItem(0).FileChecksum, std::string(36, 'k'));
    EXPECT_EQ(editor->GetItem(1).FileChecksum, std::string(36, '\0'));
}

TEST_F(FavoriteDeviceTest, ColourChangeFlagsReadBothByteOrders) {
    CentreReachable();
    {
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(KivLinkMediaKey, true));
        registry.WriteString("AbsoluteSharePath", "E:\\zq-share");
    }
    const std::string colourLog = DriveE() + "/zq-share/System/music/Favorites/ColoredChangeLog.kiv";
    EXPECT_EQ(Native(m_Db->ColoredChangeLogFileName()), colourLog);
    const std::string red = GuidText(ColorListGuidField(1)), blue = GuidText(ColorListGuidField(4));
    TStringList pcForm, centreForm;
    pcForm.Add(red);
    pcForm.Add(blue);
    ASSERT_TRUE(TDatabaseWithFavorites::ConvertGuidByteOrder(pcForm, centreForm));
    EXPECT_NE(centreForm.Get(0), red);
    EXPECT_EQ(centreForm.Get(0).substr(19), red.substr(19)) << "the last 8 bytes stay";
    KivTestSupport::WriteFile(Native(m_Db->ChangeLogFileName()),
                              red + "\r\n" + GuidText(ColorListGuidField(2)) + "\r\n");

    struct TCase {
        const char* What;
        std::string Log;
        int Red, Green, Yellow, Blue;
        bool Kept;
    };
    const TCase cases[] = {
        {"the PC's form", pcForm.GetText(), 1, 0, 0, 0, true},
        {"the centre's form", centreForm.GetText(), 1, 0, 0, 0, true},
        {"a line that is no GUID", centreForm.GetText() + "nonsense\r\n", 7, 7, 7, 7, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        KivTestSupport::WriteFile(colourLog, c.Log);
        int r = 7, g = 7, y = 7, b = 7;
        m_Db->ReadColorChangeFlags(r, g, y, b);
        EXPECT_EQ((std::vector<int>{r, g, y, b}), (std::vector<int>{c.Red, c.Green, c.Yellow, c.Blue}));
        m_Db->FlushWriter();
        EXPECT_EQ(KivTestSupport::FileExists(colourLog), c.Kept);
    }

    // The colour log is cleared by the next apply; its deletion goes through
    // the writer after a queued write of it.
    KivTestSupport::WriteFile(colourLog, pcForm.GetText());
    m_Db->UpdateColoredChangeLog(ColorListGuidField(3), TChangeLogEdit::Add);
    m_Db->UpdateColoredChangeLog({}, TChangeLogEdit::Remove);
    m_Db->FlushWriter();
    EXPECT_FALSE(KivTestSupport::FileExists(colourLog));
}

TEST_F(FavoriteDeviceTest, EditsOfSharedListsWhileTheCentreIsAwayAreLogged) {
    const int32_t shared = DeviceList("shared", {"C:\\a.mp3"}, 3);
    const int32_t device = DeviceList("device", {"C:\\b.mp3"});
    SetProductType(2);  // the centre's share is not there
    ASSERT_FALSE(IsKivLinkMediaDriveAvaliable());
    const int changed = m_Changed.Count;
    for (int32_t id : {shared, device}) {
        auto* details = m_Db->EditFavoriteDetails(id);
        details->AddPath(0, "C:\\new.mp3", 1, -1);
        details->Modified = true;
    }
    m_Db->CommitFavoriteEditors();
    m_Db->FreeFavoriteEditors();
    EXPECT_EQ(m_Changed.Count, changed) << "nobody to tell while the centre is away";
    m_Db->FlushWriter();
    EXPECT_EQ(KivTestSupport::ReadFile(Native(m_Db->ChangeLogFileName())), GuidText(GuidOf(shared)) + "\r\n");
}
