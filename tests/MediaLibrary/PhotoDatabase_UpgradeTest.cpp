#include <cmath>
#include <functional>

#include "ChildProcess.h"
#include "PhotoDatabaseFixture.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Registry/Registry.h"

namespace {

class PhotoUpgradeTest : public PhotoDbTest {
protected:
    // Takes the database back to an older layout: the columns are dropped
    // from the stored tables, then the database is closed as the collection
    // model finds it before the upgrade.
    void DropColumns(const std::vector<std::pair<std::string, std::string>>& columns) {
        for (const auto& [table, column] : columns)
            m_Db->Engine().Exec("ALTER TABLE \"" + table + "\" DROP COLUMN \"" + column + "\"");
    }
    void DropLinkColumns() {
        DropColumns({{"Photofiles", "LGReferenceID"},
                     {"PhotoTimeDate", "LocationType"},
                     {"PhotoModel", "LocationType"},
                     {"PhotoManufacturer", "LocationType"},
                     {"PhotoLetters", "LocationType"},
                     {"PhotoFolders", "LocationType"},
                     {"PhotoFavoriteMaster", "LocationType"}});
    }
    void Close() {
        m_Db->CloseTables();
        m_Db->SetConnected(false);
        std::filesystem::remove_all(DriveC() + "/db/photo/Backup");
    }
    bool BackupExists() {
        return std::filesystem::exists(DriveC() + "/db/photo/Backup/" + Platform::TDatabase::FileName);
    }
    void Reopen() { ASSERT_TRUE(m_Db->OpenExistingDatabase()); }
    // A list whose Location is location.
    int32_t ListAt(const std::string& name, int32_t location, const std::vector<int32_t>& files = {}) {
        const int32_t id = MakeList(name, files);
        m_Db->Activate(m_Db->Masters(), "");
        EXPECT_TRUE(m_Db->Masters()->FindKey({id}));
        m_Db->Masters()->Edit();
        m_Db->Masters()->FieldLocation()->SetAsInteger(location);
        m_Db->Masters()->Post();
        return id;
    }
    int64_t ListLocationType(int32_t id) {
        m_Db->Activate(m_Db->Masters(), "");
        if (!m_Db->Masters()->FindKey({id}))
            return -999;
        Platform::TField* f = m_Db->Masters()->FieldLocationType();
        return f->IsNull() ? -1 : f->AsInteger();
    }
};

TEST_F(PhotoUpgradeTest, OnlyTheMissingColourColumnIsAddedAndNothingElseRuns) {
    const int32_t a = Add("C:\\Pics\\a.jpg");
    DropColumns({{"Photofiles", "ColorFavCode"}});
    Close();

    EXPECT_FALSE(m_Db->UpgradeOldDatabase(TDeviceMode::Pc));
    EXPECT_FALSE(BackupExists()) << "the short path takes no backup";
    Reopen();
    EXPECT_GE(m_Db->Engine().ReadSchema("Photofiles").FieldIndex("ColorFavCode"), 0);
    EXPECT_EQ(Column(a, "ColorFavCode"), 0);
    EXPECT_EQ(Column(a, "LGReferenceID"), -1);
    // A second run finds nothing to do.
    Close();
    EXPECT_FALSE(m_Db->UpgradeOldDatabase(TDeviceMode::Pc));
}

TEST_F(PhotoUpgradeTest, TheLinkUpgradeRunsInBothModesAndOnlyThePcModeTypesTheGroups) {
    for (TDeviceMode mode : {TDeviceMode::Pc, TDeviceMode::Device}) {
        SCOPED_TRACE(mode == TDeviceMode::Pc ? "PC" : "device");
        if (mode == TDeviceMode::Device) {
            // A database of the old layout again, without the first run's backup.
            m_Db.reset();
            std::filesystem::remove_all(DriveC() + "/db/photo");
            m_Db = Open("photo");
        }
        const int32_t pc = Add("C:\\Pics\\a.jpg");
        const int32_t share = Add("E:\\Photo\\b.jpg", 'b');
        const int32_t pcList = ListAt("Mine", LocalLocation);
        const int32_t shareList = ListAt("Theirs", DeviceLocation);
        DropLinkColumns();
        Close();

        EXPECT_TRUE(m_Db->UpgradeOldDatabase(mode));
        EXPECT_EQ(BackupExists(), mode == TDeviceMode::Pc);
        Reopen();
        EXPECT_EQ(Column(pc, "LGReferenceID"), -1);
        EXPECT_EQ(Column(share, "LGReferenceID"), -1);
        EXPECT_EQ(ListLocationType(pcList), 1);
        EXPECT_EQ(ListLocationType(shareList), 2);
        const int typed = mode == TDeviceMode::Pc ? 1 : -1;
        for (int32_t view : {1, 5, 13, 14, 15}) {
            SCOPED_TRACE(view);
            EXPECT_EQ(GroupOf(pc, view).LocationType, typed);
        }
        Close();
        EXPECT_FALSE(m_Db->UpgradeOldDatabase(mode)) << "the link upgrade runs once";
    }
}

TEST_F(PhotoUpgradeTest, AFailingStatementResetsTheDatabaseAndItsBackup) {
    Add("C:\\Pics\\a.jpg");
    DropLinkColumns();
    m_Db->Engine().Exec("DROP TABLE \"PhotoTimeDate\"");
    m_Db->CreateBackup();
    ASSERT_TRUE(BackupExists());
    m_Db->CloseTables();
    m_Db->SetConnected(false);

    EXPECT_FALSE(m_Db->UpgradeOldDatabase(TDeviceMode::Pc));
    EXPECT_FALSE(BackupExists());
    ASSERT_TRUE(m_Db->IsConnected());
    EXPECT_EQ(m_Db->GetFileCount(), 0);
    EXPECT_TRUE(m_Db->Engine().TableExists("PhotoTimeDate"));
    EXPECT_GE(m_Db->Engine().ReadSchema("Photofiles").FieldIndex("LGReferenceID"), 0);
}

TEST_F(PhotoUpgradeTest, ProgressReachesAWindowInAnotherProcessAndNothingIsPostedWithoutOne) {
    // Four PC photos (one with its copy on the share), a list with four
    // entries of share-only photos to split off.
    const int32_t first = Add("C:\\Pics\\a.jpg", 'a');
    Add("C:\\Pics\\b.jpg", 'b');
    Add("C:\\Pics\\c.jpg", 'c');
    Add("C:\\Pics\\d.jpg", 'd');
    const int32_t copy = Add("E:\\Photo\\Pics\\a.jpg", 'a');
    std::vector<int32_t> shared;
    for (int i = 0; i < 4; ++i) shared.push_back(Add("E:\\Photo\\x" + std::to_string(i) + ".jpg", 'x'));
    ListAt("Mine", LocalLocation, shared);
    DropLinkColumns();
    Close();

    KivTestSupport::TChildProcess peer({KIV_PROGRESS_PEER});
    const std::string line = peer.ReadLine();
    ASSERT_EQ(line.rfind("window ", 0), 0u) << line;
    const auto window = static_cast<Platform::TWindowHandle>(std::stoul(line.substr(7)));
    m_Db->ProgressWindow = window;
    ASSERT_TRUE(m_Db->UpgradeOldDatabase(TDeviceMode::Device));
    Reopen();
    m_Db->ModifyOldDatabase();
    ASSERT_TRUE(Platform::PostMessage(window, Platform::WM_USER + 1, 0, 0));
    EXPECT_EQ(peer.ReadLine(), "progress 0 6 13 19 25 28 32 36 38 42 48 50 52 56 65 71 78 84");
    EXPECT_TRUE(peer.Wait());
    EXPECT_EQ(Column(first, "LGReferenceID"), copy);

    KivTestSupport::TChildProcess quiet({KIV_PROGRESS_PEER});
    const std::string other = quiet.ReadLine();
    ASSERT_EQ(other.rfind("window ", 0), 0u) << other;
    m_Db->ProgressWindow = 0;
    m_Db->ModifyOldDatabase();
    const auto quietWindow = static_cast<Platform::TWindowHandle>(std::stoul(other.substr(7)));
    ASSERT_TRUE(Platform::PostMessage(quietWindow, Platform::WM_USER + 1, 0, 0));
    EXPECT_EQ(quiet.ReadLine(), "progress");
    EXPECT_TRUE(quiet.Wait());
}

TEST_F(PhotoUpgradeTest, TheRecountLinksPairsCountsThemOnceAndDropsEmptyGroups) {
    // The copy came in on its own, in another month, before any link existed.
    TMusicFileItem pcItem =
        Item("C:\\Pics\\a.jpg", "", Day(2008, 3, 3, 13) + 0.25 / 86400, "Canon", "EOS", 'a');
    const int32_t pc = Add(pcItem);
    const int32_t copy = Add(Item("E:\\Photo\\a.jpg", "", Day(2008, 4, 9), "Nikon", "D1", 'a'));
    const int32_t hiddenPc = Add("C:\\Pics\\h.jpg", 'h');
    Hide(hiddenPc);
    const int32_t aprilMonth = static_cast<int32_t>(Column(copy, "TimeDateId"));
    EXPECT_EQ(Group(13, aprilMonth).RefCount, 1);
    ASSERT_EQ(GroupOf(pc, 5), (TGroup{2, 0, -1})) << "letters start without a type";
    const TDateTime pcTime = m_Db->FindFileRow(pc) ? m_Db->PhotoFiles()->FieldTime()->AsDateTime() : 0;

    m_Db->ModifyOldDatabase();
    EXPECT_EQ(Column(pc, "LGReferenceID"), copy);
    EXPECT_EQ(Column(copy, "LGReferenceID"), pc);
    EXPECT_EQ(Column(copy, "TimeDateId"), Column(pc, "TimeDateId"));
    ASSERT_TRUE(m_Db->FindFileRow(copy));
    EXPECT_EQ(m_Db->PhotoFiles()->FieldTime()->AsDateTime(), pcTime) << "copied as a date-time";
    EXPECT_EQ(Group(13, aprilMonth).RefCount, -1) << "the copy's own month is empty now";
    EXPECT_EQ(GroupOf(pc, 13), (TGroup{2, 1, 3}));
    EXPECT_EQ(GroupOf(pc, 5), (TGroup{1, 0, 3})) << "the pair counts once in its letter";
    EXPECT_EQ(GroupOf(copy, 1), (TGroup{1, 0, 2}));
    EXPECT_EQ(GroupOf(pc, 1), (TGroup{2, 1, 1}));
    std::string version;
    m_Db->ReadVersion(version);
    EXPECT_EQ(version, "KivMediaDatabase-3.99999-DBISAM-Open") << "the open mark stays while connected";
}

TEST_F(PhotoUpgradeTest, TheSizeToleranceIsAPercentage) {
    struct TCase {
        const char* What;
        std::function<void(Platform::TRegistry&)> Write;
        int32_t Expected;
    };
    const TCase cases[] = {
        {"missing", [](Platform::TRegistry&) {}, 5},
        {"in range", [](Platform::TRegistry& r) { r.WriteInteger("SizeToleranceLimit", 12); }, 12},
        {"too large", [](Platform::TRegistry& r) { r.WriteInteger("SizeToleranceLimit", 500); }, 100},
        {"negative", [](Platform::TRegistry& r) { r.WriteInteger("SizeToleranceLimit", -3); }, 0},
        {"text", [](Platform::TRegistry& r) { r.WriteString("SizeToleranceLimit", "12"); }, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        {
            Platform::TRegistry registry;
            ASSERT_TRUE(registry.OpenKey("Software\\Arvelon\\KivPlayer\\Photo", true));
            registry.DeleteValue("SizeToleranceLimit");
            c.Write(registry);
        }
        m_Db->SetSizeToleranceLimit(77);
        m_Db->ModifyOldDatabase();
        EXPECT_EQ(m_Db->SizeToleranceLimit, c.Expected);
    }
}

TEST_F(PhotoUpgradeTest, AHiddenCopyWhosePcFileIsInAnotherHiddenGroupIsShown) {
    const int32_t pc = Add("C:\\Pics\\a.jpg", 'a');
    const int32_t copy = Add("E:\\Photo\\a.jpg", 'a');
    m_Db->LinkCounterparts();
    ASSERT_EQ(Column(copy, "LGReferenceID"), pc);
    const int32_t group = m_Db->AddHiddenNameRef("2008/03/03");
    const int32_t other = m_Db->AddHiddenNameRef("2008/03/04");
    for (auto [id, hidden] : {std::pair{pc, other}, std::pair{copy, group}}) {
        ASSERT_TRUE(m_Db->FindFileRow(id));
        m_Db->PhotoFiles()->Edit();
        m_Db->PhotoFiles()->FieldHiddenId()->SetAsInteger(hidden);
        m_Db->PhotoFiles()->Post();
    }
    m_Db->RecountCategoryRow("Hidden", "PhotoHidden", group);
    EXPECT_EQ(Column(copy, "HiddenId"), -1);
    EXPECT_EQ(Column(pc, "HiddenId"), other);
}

}  // namespace
