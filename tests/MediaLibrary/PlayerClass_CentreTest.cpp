// The collection model against the stand-in music centre, a separate process
// on the share: favourites both ways, and the centre killed and restarted.

#include <gtest/gtest.h>

#include <algorithm>

#include "ChildProcess.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/NativeFiles.h"
#include "PlayerClassTestModel.h"
#include "Wait.h"

namespace {

using KivTestSupport::TChildProcess;

class PlayerClassCentreTest : public PlayerClassTest {
protected:
    void SetUp() override {
        PlayerClassTest::SetUp();
        SetProductType(2);
        m_Centre = StartCentre();
    }
    void TearDown() override {
        m_Model.reset();
        m_Recording.reset();
        m_Centre.reset();
        PlayerClassTest::TearDown();
    }

    std::unique_ptr<TChildProcess> StartCentre() {
        auto centre =
            std::make_unique<TChildProcess>(std::vector<std::string>{KIV_CENTRE_SIM, "--share", m_ShareRoot});
        EXPECT_NE(centre->WaitForLine("ready"), "");
        return centre;
    }
    // The model's database: a second photo test database in C:\db\centre\.
    void MakeModelOnRecordingDatabase() {
        m_Recording.reset(TDatabaseClass::Create<TRecordingPhotoDatabase>(nullptr));
        std::filesystem::create_directories(DriveC() + "/db/centre");
        m_Recording->SetDirectory("C:\\db\\centre\\");
        ASSERT_TRUE(m_Recording->RecreateDatabase());
        m_Model = MakeModel(m_Recording.get());
    }
    // The centre's favourites as it publishes them: m_Db's lists of the
    // share, saved as a stream, handed to the centre as a file.
    std::string PublishCentreFavorites(const std::string& tag) {
        TKivlinkMediaSacStream stream;
        m_Db->SaveDeviceFavorites(stream);
        const std::string path = DriveC() + "/centre-" + tag + ".bin";
        EXPECT_TRUE(
            Platform::ReplaceNativeFile(path, stream.Memory(), static_cast<size_t>(stream.GetSize())));
        EXPECT_EQ(m_Centre->Ask("sendfile PhotoFavorites " + path), "sent PhotoFavorites");
        return std::string(reinterpret_cast<const char*>(stream.Memory()),
                           static_cast<size_t>(stream.GetSize()));
    }
    int32_t DeviceList(const std::string& name, const std::string& file) {
        const int32_t id = MakeList(name, {{m_Db->AddFileRow("C:\\pics\\" + file), "C:\\pics\\" + file}});
        EXPECT_TRUE(m_Db->SetFavoriteLocation(TDbId(FavoriteViewId, id, -1), DeviceLocation));
        return id;
    }
    static bool Pump(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return condition();
        });
    }
    std::string Held() {
        auto* s = m_Model->DeviceFavorites();
        return s ? std::string(reinterpret_cast<const char*>(s->Memory()), static_cast<size_t>(s->GetSize()))
                 : std::string();
    }

    std::unique_ptr<TChildProcess> m_Centre;
    std::unique_ptr<TRecordingPhotoDatabase, TFreeRecording> m_Recording;
};

TEST_F(PlayerClassCentreTest, FavouritesTravelBothWaysAndWaitWhileAColourListChanged) {
    DeviceList("Centre list", "a.jpg");
    const std::string first = PublishCentreFavorites("first");
    MakeModelOnRecordingDatabase();
    // Applied at construction.
    EXPECT_EQ(Snapshot(*m_Recording), (std::vector<std::string>{"Centre list", "  C:\\pics\\a.jpg"}));
    // The centre is found (the channel restarts), and listening delivers the
    // current value.
    struct TFound : TObject {
        int Count = 0;
        void Changing(TObject*, bool available, TMediaDriveChangedEvent&, bool&) {
            Count += available ? 1 : 0;
        }
    } found;
    m_Model->OnMediaDriveChanging = TMediaDriveChangingEvent::Bind(&found, &TFound::Changing);
    ASSERT_TRUE(Pump([&] { return found.Count >= 1 && Held() == first; }));

    // A PC edit of a list on the share reaches the centre.
    ASSERT_EQ(m_Centre->Ask("watch PhotoFavorites"), "watching PhotoFavorites");
    int32_t listId = -1;
    {
        auto masters = m_Recording->LeaseMastersForTest();
        listId = masters->GetItem(0).Id;
    }
    TDbId renamed(FavoriteViewId, listId, -1);
    renamed.SetName("Renamed");
    ASSERT_TRUE(m_Model->RenameFavoriteList(renamed));
    TKivlinkMediaSacStream expected;
    m_Recording->SaveDeviceFavorites(expected);
    EXPECT_NE(m_Centre->WaitForLine("got PhotoFavorites " + std::to_string(expected.GetSize())), "");

    // The centre's new favourites wait for the browser, which is told.
    struct TCounter : TObject {
        int Count = 0;
        void Fire(TObject*) { ++Count; }
    } fired;
    m_Model->OnDeviceFavoritesChanged = TNotifyEvent::Bind(&fired, &TCounter::Fire);
    DeviceList("Second", "b.jpg");
    const std::string second = PublishCentreFavorites("second");
    ASSERT_TRUE(Pump([&] { return Held() == second && fired.Count >= 1; }));
    const int told = fired.Count;

    // While a colour list changed on the PC the browser is not told, but the
    // newest favourites are kept.
    m_Model->ColorChangeFlags[1] = 1;
    DeviceList("Third", "c.jpg");
    const std::string third = PublishCentreFavorites("third");
    ASSERT_TRUE(Pump([&] { return Held() == third; }));
    EXPECT_EQ(fired.Count, told);
    EXPECT_TRUE(m_Model->ApplyDeviceFavorites());
    const auto lists = Snapshot(*m_Recording);
    EXPECT_NE(std::find(lists.begin(), lists.end(), "Third"), lists.end());
    EXPECT_EQ(m_Model->DeviceFavorites(), nullptr);
}

TEST_F(PlayerClassCentreTest, AKilledCentreIsLostAndWhenRestartedFoundInOrder) {
    MakeModelOnRecordingDatabase();
    std::vector<std::string>& calls = m_Recording->Calls;
    struct TShare : TObject {
        std::vector<std::string>* Calls = nullptr;
        void Changing(TObject*, bool available, TMediaDriveChangedEvent& after, bool& reload) {
            Calls->push_back(std::string("changing") + (available ? "1" : "0"));
            after = TMediaDriveChangedEvent::Bind(this, &TShare::After);
            reload = true;
        }
        void After(TObject*, bool available) {
            Calls->push_back(std::string("after") + (available ? "1" : "0"));
        }
        void Flags(void*) { Calls->push_back("flags"); }
    } share;
    share.Calls = &calls;
    m_Model->OnMediaDriveChanging = TMediaDriveChangingEvent::Bind(&share, &TShare::Changing);
    m_Model->OnColorListsChanged = TColorListsChangedEvent::Bind(&share, &TShare::Flags);
    auto seen = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    ASSERT_TRUE(Pump([&] { return m_Model->Pinger()->Reachable() && seen("after1"); }));
    calls.clear();

    // The red list changed on the PC and on the centre since they last met.
    m_Recording->FlushWriter();
    std::string red;
    TDatabaseWithFavorites::FieldToGuidText(ColorListGuidField(1), red);
    {
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(KivLinkMediaKey, true));
        registry.WriteString("AbsoluteSharePath", "E:\\zq-share");
    }
    const std::string line = red + "\r\n";
    std::filesystem::create_directories(m_ShareRoot + "/System/centre/Favorites");
    std::filesystem::create_directories(DriveC() + "/db/centre/Favorites/System");
    ASSERT_TRUE(Platform::ReplaceNativeFile(m_ShareRoot + "/System/centre/Favorites/ColoredChangeLog.kiv",
                                            line.data(), line.size()));
    ASSERT_TRUE(Platform::ReplaceNativeFile(DriveC() + "/db/centre/Favorites/System/FavoritesChangeLog.kiv",
                                            line.data(), line.size()));

    m_Centre->Kill();
    ASSERT_TRUE(Pump([&] { return seen("after0"); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"changing0", "filter0", "after0"}));
    EXPECT_FALSE(m_Model->MediaDriveAvailable());
    EXPECT_EQ(m_Model->Sac(), nullptr);

    m_Centre = StartCentre();
    ASSERT_TRUE(Pump([&] { return seen("after1"); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"changing0", "filter0", "after0", "changing1", "filter1",
                                               "flags", "apply", "after1"}));
    EXPECT_TRUE(m_Model->MediaDriveAvailable());
    ASSERT_NE(m_Model->Sac(), nullptr);
    EXPECT_EQ(m_Model->ColorChangeFlags[0], 1);
}

}  // namespace
