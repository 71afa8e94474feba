// The photo model's set-up: its database in the data folder and open, a
// creation that fails whole when the database cannot be had, the names it
// shares with the music centre, and the queries it hands to the photo
// database unchanged.

#include <gtest/gtest.h>

#include <filesystem>

#include "KivMediaCommunication/KivUtils.h"
#include "Photo/PhotoGUI/Model/PhotoPlayer.h"
#include "PhotoModelFixture.h"
#include "Platform/Database/DatabaseError.h"
#include "Platform/Registry/Registry.h"

using namespace KivPhotoModelFixture;

namespace {

class PhotoModelSetUpTest : public PhotoModelTest {
protected:
    static std::string Native(const std::string& suitePath) {
        std::string native;
        EXPECT_TRUE(Platform::ToNativePath(suitePath, native)) << suitePath;
        return native;
    }
    // The threads of this process (a creation that fails leaves none behind).
    static size_t ThreadCount() {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            ++count;
        return count;
    }
    // The creation's error text; '' when the model was made.
    std::string CreationError() {
        try {
            m_Model = MakeModel();
        } catch (const Platform::EKivDatabaseError& e) {
            return e.what();
        }
        return std::string();
    }
    static void WriteLinkMedia(const char* name, int32_t value) {
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(KivLinkMediaKey, true));
        registry.WriteInteger(name, value);
    }
};

TEST_F(PhotoModelSetUpTest, TheDatabaseIsOpenInTheDataFolderOnceTheModelIsMade) {
    m_Model = MakeModel();
    ASSERT_FALSE(PhotoDataFolder().empty());
    EXPECT_EQ(PhotoDataFolder().back(), '\\');
    std::string folder;
    m_Model->GetDataFolder(folder);
    EXPECT_EQ(folder, PhotoDataFolder());
    EXPECT_EQ(m_Model->PhotoDatabase()->Directory(), PhotoDataFolder());
    EXPECT_EQ(m_Model->MediaDatabase(), m_Model->PhotoDatabase());
    EXPECT_TRUE(m_Model->PhotoDatabase()->IsConnected());
    EXPECT_TRUE(std::filesystem::exists(Native(PhotoDataFolder() + "Database.sqlite")));
}

// A database that cannot be had fails the creation with the engine's error
// class and a text that says where and why; the thumbnail worker never
// started, no thread is left and no cache file was made. A damaged file that
// the database can rebuild is rebuilt, as every model's open does.
TEST_F(PhotoModelSetUpTest, ACreationFailsWholeWhenTheDatabaseCannotBeHad) {
    // Names the data folder of this test, then leaves it empty again.
    const std::string folder = PhotoDataFolder();
    ASSERT_FALSE(folder.empty());
    const std::string native = Native(folder);
    const size_t threads = ThreadCount();

    // A folder where the database's file belongs: nothing can open or replace it.
    std::filesystem::create_directories(native + "Database.sqlite");
    KivTestSupport::WriteFile(native + "Database.sqlite/keep", "the user's");
    const std::string error = CreationError();
    EXPECT_EQ(m_Model, nullptr);
    EXPECT_NE(error.find("The photo database in " + folder + " cannot be opened"), std::string::npos)
        << error;
    EXPECT_NE(error.find("Cannot open the database"), std::string::npos) << "the engine's words: " << error;
    EXPECT_FALSE(std::filesystem::exists(native + "ThumbnailCache.kiv"));
    EXPECT_EQ(KivTestSupport::ReadFile(native + "Database.sqlite/keep"), "the user's");
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] { return ThreadCount() == threads; }))
        << ThreadCount() << " threads, " << threads << " before";

    // Bytes that are no database: rebuilt, and the model is made.
    std::filesystem::remove_all(native + "Database.sqlite");
    KivTestSupport::WriteFile(native + "Database.sqlite", std::string(8192, 'x'));
    EXPECT_EQ(CreationError(), "");
    ASSERT_NE(m_Model, nullptr);
    EXPECT_TRUE(m_Model->PhotoDatabase()->IsConnected());
    EXPECT_EQ(m_Model->GetFileCount(), 0);
}

TEST_F(PhotoModelSetUpTest, ACreationFailsWhenTheDataFolderCannotBeMade) {
    // The database folder's parent is a file.
    KivTestSupport::WriteFile(DriveC() + "/blocker", "a file");
    {
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Arvelon\\KivPlayer", true));
        registry.WriteString("Database", "C:\\blocker\\db");
    }
    const size_t threads = ThreadCount();
    const std::string error = CreationError();
    EXPECT_EQ(m_Model, nullptr);
    EXPECT_EQ(error, "No folder can be made for the photo database");
    EXPECT_EQ(KivTestSupport::ReadFile(DriveC() + "/blocker"), "a file");
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] { return ThreadCount() == threads; }));
}

// The favourites' name follows the product at the share and its upgraded
// files, and only while the share is reachable; the other names are fixed.
TEST_F(PhotoModelSetUpTest, ThePropertyNamesFollowTheConnectedProduct) {
    SetProductType(2);
    MakeShareRoot();
    m_Model = MakeModel();
    struct TCase {
        int32_t Kind;
        int32_t Upgraded;
        const char* Name;
    } cases[] = {
        {0, 0, "PhotoFavorites"},     {1, 0, "PhotoFavorites"},     {2, 0, "PhotoFavorites"},
        {3, 0, "PhotoFavorites_ZQX"}, {0, 1, "PhotoFavorites_ZQX"}, {1, 1, "PhotoFavorites_ZQX"},
        {3, 1, "PhotoFavorites_ZQX"}, {4, 0, "PhotoFavorites"},
    };
    std::string name;
    for (const TCase& c : cases) {
        WriteLinkMedia("ConnectedProduct", c.Kind);
        WriteLinkMedia("UpgradedFiles", c.Upgraded);
        m_Model->GetFavoritesPropertyName(name);
        EXPECT_EQ(name, c.Name) << "kind " << c.Kind << ", upgraded " << c.Upgraded;
    }
    // The share gone: what was stored about its product no longer counts.
    std::filesystem::remove_all(DriveE() + "/zq-share");
    m_Model->GetFavoritesPropertyName(name);
    EXPECT_EQ(name, "PhotoFavorites");

    m_Model->GetFileCollectionPropertyName(name);
    EXPECT_EQ(name, "PhotoFileCollection");
    m_Model->GetChecksumsPropertyName(name);
    EXPECT_EQ(name, "PhotoFileCollectionChecksums");
    m_Model->GetFileChangedPropertyName(name);
    EXPECT_EQ(name, "PhotoFileChanged");

    // Setting 8: its default while missing, its text when stored, also empty.
    m_Model->GetDeviceFolderName(name);
    EXPECT_EQ(name, "Photo");
    ASSERT_TRUE(TKivLinkMediaRegistry().WriteString(8, ""));
    m_Model->GetDeviceFolderName(name);
    EXPECT_EQ(name, "");
}

// Every query the model hands on answers what the photo database answers for
// the same identifier, over a small database with a photo on the PC only, a
// photo and its copy on the share, and a photo on the share only.
TEST_F(PhotoModelSetUpTest, EachPassThroughAnswersThePhotoDatabasesAnswerForTheSameIdentifier) {
    SetProductType(2);
    MakeShareRoot();
    m_Model = MakeModel();
    const std::vector<TDbId> files = AddPhotos({
        Photo("C:\\home\\ann\\Pictures\\a\\pc.jpg", 'p'),
        Photo("C:\\home\\ann\\Pictures\\a\\pair.jpg", 'q'),
        Photo("E:\\zq-share\\Photo\\a\\pair.jpg", 'q'),
        Photo("E:\\zq-share\\Photo\\b\\device.jpg", 'd'),
    });
    const TDbId& pc = files[0];
    const TDbId& pair = files[1];
    const TDbId& copy = files[2];
    const TDbId& device = files[3];
    TPhotoDatabase& db = *m_Model->PhotoDatabase();

    // The red list holds the PC photo; a new list holds the share's own photo.
    TDbIdList red;
    red.Add(pc);
    m_Model->ApplyColorListEntries(red, 1, TColorListChange::Set);
    TDbId list;
    m_Model->UnnamedSlot60(TDbId(), list);
    TDbIdList onShare;
    onShare.Add(device);
    ASSERT_TRUE(m_Model->AddFilesToFavorite(onShare, list, nullptr));
    ASSERT_TRUE(m_Model->SetFavoriteLocationType(list, 1));
    m_Model->UpdateFavoriteLocation(list);

    struct TExpected {
        const char* Item;
        TDbId Id;
        int32_t LocationKind;  // -1: not checked beyond the database's answer
        int32_t GroupType;
        int Local, Device, Linked;  // -1: not checked beyond the database's answer
        int32_t LinkedFile;         // 0: none
    } rows[] = {
        {"pc photo", pc, 1, -1, -1, -1, -1, 0},
        {"pair on the pc", pair, 3, -1, -1, -1, -1, copy.FileId},
        {"copy on the share", copy, 3, -1, -1, -1, -1, pair.FileId},
        {"share's own photo", device, 2, -1, -1, -1, -1, 0},
        {"pc folder", TDbId(1, pc.GroupId, -1), 0, -1, 1, 0, 1, 0},
        {"share folder", TDbId(1, device.GroupId, -1), 0, 2, 0, 1, 0, 0},
        {"maker", TDbId(14, -1, -1), 0, -1, -1, -1, -1, 0},
        {"red list", TDbId(7, 1, -1), 0, -1, -1, -1, -1, 0},
        {"new list", list, 0, 2, -1, -1, -1, 0},
        {"root", TDbId(), 0, 0, -1, -1, -1, 0},
    };
    // The maker view's one group holds all four.
    TDbIdList makers;
    m_Model->GetChildren(TDbId(14, -1, -1), makers);
    ASSERT_EQ(makers.Count(), 1);
    rows[6].Id = makers[0];
    rows[6].Local = rows[6].Device = rows[6].Linked = 1;

    for (const TExpected& row : rows) {
        SCOPED_TRACE(row.Item);
        const TDbId& id = row.Id;
        EXPECT_EQ(m_Model->GetFileLocationKind(id), db.GetFileLocationKind(id));
        EXPECT_EQ(m_Model->GetGroupLocationType(id), db.GetGroupLocationType(id));
        EXPECT_EQ(m_Model->GetFileColorFavCode(id), db.GetFileColorFavCode(id));
        EXPECT_EQ(m_Model->GetColorFavoriteMask(id), db.GetColorFavoriteMask(id));
        EXPECT_EQ(m_Model->GroupHasLocalOnlyFiles(id), db.GroupHasLocalOnlyFiles(id));
        EXPECT_EQ(m_Model->GroupHasDeviceOnlyFiles(id), db.GroupHasDeviceOnlyFiles(id));
        EXPECT_EQ(m_Model->GroupHasLinkedFiles(id), db.GroupHasLinkedFiles(id));
        TDbId linked, dbLinked;
        m_Model->GetLinkedFileDbId(id, linked);
        db.GetLinkedFileDbId(id, dbLinked);
        EXPECT_EQ(linked.FileId, dbLinked.FileId);
        EXPECT_EQ(linked.GroupId, dbLinked.GroupId);

        EXPECT_EQ(m_Model->GetFileLocationKind(id), row.LocationKind);
        if (row.GroupType >= 0) {
            EXPECT_EQ(m_Model->GetGroupLocationType(id), row.GroupType);
        }
        if (row.Local >= 0) {
            EXPECT_EQ(m_Model->GroupHasLocalOnlyFiles(id), row.Local == 1);
        }
        if (row.Device >= 0) {
            EXPECT_EQ(m_Model->GroupHasDeviceOnlyFiles(id), row.Device == 1);
        }
        if (row.Linked >= 0) {
            EXPECT_EQ(m_Model->GroupHasLinkedFiles(id), row.Linked == 1);
        }
        EXPECT_EQ(linked.FileId, row.LinkedFile == 0 ? TDbId().FileId : row.LinkedFile);
    }
    // The colour went where the model was told.
    EXPECT_NE(m_Model->GetFileColorFavCode(pc), 0);
    EXPECT_EQ(m_Model->GetFileColorFavCode(device), 0);
    EXPECT_NE(m_Model->GetColorFavoriteMask(TDbId(7, 1, -1)), 0);
}

}  // namespace
