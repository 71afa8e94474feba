// The collection model's state: opening the database, neutral answers, the
// colour-list limits, the channel's delayed restart on the fake clock, the
// centre's pending favourites and the share's product checks.

#include "MediaLibrary/PlayerClass.h"

#include <gtest/gtest.h>

#include <functional>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/DatabaseWithFavorites_Format.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Clock.h"
#include "Platform/System/NativeFiles.h"
#include "PlayerClassTestModel.h"

namespace {

void WriteRegistry(const std::function<void(Platform::TRegistry&)>& write) {
    Platform::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(ColorLimitsKey, true));
    write(registry);
}

void WriteSpecialFile(std::initializer_list<std::string> lines) {
    TStringList list;
    for (const std::string& line : lines) list.Add(line);
    ASSERT_TRUE(WriteKivSpecialFavFile(list));
}

// ---------------------------------------------------------------- colour limits

struct TLimitCase {
    const char* Name;
    uint8_t ProductType;
    int32_t Color;
    std::function<void()> Setup;
    int Existing;
    int New;
    bool FailRemovals;
    bool Result;
    int ExistingAfter;
    int NewAfter;  // the last NewAfter new entries stay
};

class PlayerClassLimitTest : public PlayerClassTest, public ::testing::WithParamInterface<TLimitCase> {};

TEST_P(PlayerClassLimitTest, EnforceColorLimitMakesRoomForTheNewEntries) {
    const TLimitCase& c = GetParam();
    MakeShareRoot();
    SetProductType(c.ProductType);
    if (c.Setup)
        c.Setup();
    m_Db->CheckColorLists();
    {
        auto details = m_Db->LeaseDetailsForTest(c.Color);
        for (int i = 0; i < c.Existing; ++i)
            details->AddFile(m_Db->AddFileRow("C:\\pics\\old" + std::to_string(i) + ".jpg"), -1);
        details->Store();
    }
    m_Model = MakeModel(m_Db.get());
    m_Model->FailOldestRemoval = c.FailRemovals;
    TDbIdList fresh;
    for (int k = 0; k < c.New; ++k) fresh.AddItem(1, 1, 100 + k, "", "", 0, 0);

    EXPECT_EQ(m_Model->EnforceColorLimit(c.Color, &fresh), c.Result);

    const TDbId list(FavoriteViewId, c.Color, -1);
    EXPECT_EQ(m_Model->GetGroupFileCount(list), c.ExistingAfter);
    ASSERT_EQ(fresh.Count(), c.NewAfter);
    for (int k = 0; k < fresh.Count(); ++k) EXPECT_EQ(fresh[k].FileId, 100 + c.New - c.NewAfter + k);
    // The oldest entries went first.
    if (!c.FailRemovals && c.ExistingAfter > 0 && c.ExistingAfter < c.Existing) {
        auto details = m_Db->LeaseDetailsForTest(c.Color);
        EXPECT_EQ(details->GetItem(0).FilePath,
                  "C:\\pics\\old" + std::to_string(c.Existing - c.ExistingAfter) + ".jpg");
    }
    EXPECT_EQ(m_Model->FailedRemovals, c.FailRemovals ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerClassLimitTest,
    ::testing::Values(
        // Three oldest go: the list holds 9 afterwards, not 10.
        TLimitCase{"SevenPlusFiveAtNine", 2, 1, nullptr, 7, 5, false, true, 4, 5},
        TLimitCase{"EmptyPlusTwelve", 2, 1, nullptr, 0, 12, false, false, 0, 9},
        TLimitCase{
            "Disabled", 2, 2,
            [] { WriteRegistry([](Platform::TRegistry& r) { r.WriteBool("GreenLimitEnabled", false); }); }, 8,
            5, false, false, 8, 5},
        TLimitCase{
            "RegistryLimitFour", 0, 3,
            [] { WriteRegistry([](Platform::TRegistry& r) { r.WriteInteger("YellowLimitValue", 4); }); }, 3,
            2, false, true, 2, 2},
        TLimitCase{"ProductTypeThreeKeepsNineAndEnabled", 3, 1,
                   [] { WriteRegistry([](Platform::TRegistry& r) { r.WriteInteger("RedLimitValue", 2); }); },
                   7, 5, false, true, 4, 5},
        TLimitCase{"NegativeRegistryLimitIsZero", 0, 1,
                   [] { WriteRegistry([](Platform::TRegistry& r) { r.WriteInteger("RedLimitValue", -4); }); },
                   3, 2, false, true, 0, 0},
        TLimitCase{"RegistryValueOfAnotherTypeIsMissing", 2, 1,
                   [] { WriteRegistry([](Platform::TRegistry& r) { r.WriteString("RedLimitValue", "x"); }); },
                   7, 5, false, true, 4, 5},
        TLimitCase{"FileLimitThree", 1, 3, [] { WriteSpecialFile({"YELLOW_LIMIT=3"}); }, 2, 2, false, true, 1,
                   2},
        TLimitCase{"MalformedFileLimitGivesTheDefault", 1, 1, [] { WriteSpecialFile({"RED_LIMIT=9x"}); }, 7,
                   5, false, true, 4, 5},
        TLimitCase{"NegativeFileEnabledIsOff", 1, 4, [] { WriteSpecialFile({"BLUE_ENABLED=-1"}); }, 7, 5,
                   false, false, 7, 5},
        TLimitCase{"NegativeFileLimitIsZero", 1, 2, [] { WriteSpecialFile({"GREEN_LIMIT=-3"}); }, 0, 4, false,
                   false, 0, 0},
        TLimitCase{"ARemovalThatKeepsFailingEndsTheLoop", 2, 1, nullptr, 7, 5, true, true, 7, 5}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PlayerClassTest, ReadColorLimitsPerProductType) {
    MakeShareRoot();
    m_Model = MakeModel(m_Db.get());
    struct TCase {
        uint8_t Type;
        int32_t Color;
        std::vector<std::string> File;
        int32_t Limit, Enabled;  // after starting from 20 and 5
    } cases[] = {
        {1, 1, {}, 9, 1},            // no file: the defaults
        {1, 1, {"OTHER=1"}, 20, 5},  // lines without the colour's: the caller's
        {1, 2, {"GREEN_ENABLED=0", "GREEN_LIMIT= 12 "}, 12, 0},
        {1, 5, {"OTHER=1"}, 20, 5},  // no such colour
        {2, 5, {}, 9, 1},            // defaults first, no value read
        {3, 1, {}, 20, 5},           // nothing read at all
    };
    for (const TCase& c : cases) {
        std::filesystem::remove(m_ShareRoot + "/KivSpecialFav.txt");
        if (!c.File.empty()) {
            TStringList list;
            for (const std::string& line : c.File) list.Add(line);
            ASSERT_TRUE(WriteKivSpecialFavFile(list));
        }
        SetProductType(c.Type);
        int32_t limit = 20, enabled = 5;
        m_Model->ReadColorLimits(c.Color, limit, enabled);
        EXPECT_EQ(limit, c.Limit) << int(c.Type) << " " << c.Color;
        EXPECT_EQ(enabled, c.Enabled) << int(c.Type) << " " << c.Color;
    }
}

// The share comes: the PC hands its registry limits on to the centre in the
// special favourites file, keeping the file's other lines.
TEST_F(PlayerClassTest, TheShareComingWritesTheRegistryLimitsIntoTheSpecialFile) {
    MakeShareRoot();
    SetProductType(0);
    WriteSpecialFile({"OTHER=x"});
    WriteRegistry([](Platform::TRegistry& r) {
        r.WriteInteger("BlueLimitValue", 4);
        r.WriteBool("RedLimitEnabled", false);
    });
    m_Model = MakeModel(m_Db.get());
    m_Model->SetMediaDriveAvailable(true);
    auto lines = ReadKivSpecialFavFile();
    EXPECT_EQ(lines->GetValue("OTHER"), "x");
    EXPECT_EQ(lines->GetValue("RED_ENABLED"), "0");
    EXPECT_EQ(lines->GetValue("RED_LIMIT"), "9");
    EXPECT_EQ(lines->GetValue("BLUE_LIMIT"), "4");
    EXPECT_EQ(lines->GetValue("GREEN_ENABLED"), "1");
}

// ---------------------------------------------------------------- database

TEST_F(PlayerClassTest, OpenDatabaseConnectsOrRebuildsAndRestoresTheListsFromTheFiles) {
    m_Model = MakeModel(m_Db.get());
    MakeList("Trip", {{m_Db->AddFileRow("C:\\pics\\a.jpg"), "C:\\pics\\a.jpg"}});
    const auto before = Lists();
    EXPECT_TRUE(m_Model->OpenDatabase());

    m_Model->CloseDatabase();
    EXPECT_FALSE(m_Db->IsConnected());
    EXPECT_TRUE(m_Model->OpenDatabase());
    EXPECT_TRUE(m_Db->IsConnected());
    EXPECT_EQ(Lists(), before);

    // A version file that is not the current one: rebuilt, lists from files.
    m_Model->CloseDatabase();
    std::string versionFile;
    m_Db->GetVersionFileName(versionFile);
    ASSERT_TRUE(Platform::ReplaceNativeFile(DriveC() + "/db/photo/" + versionFile, "0.1", 3));
    EXPECT_TRUE(m_Model->OpenDatabase());
    EXPECT_EQ(Lists(), before);
}

TEST_F(PlayerClassTest, WithoutADatabaseEverySlotGivesItsNeutralAnswer) {
    m_Model = MakeModel(nullptr);
    const TDbId list(FavoriteViewId, 5, -1), file(1, 1, 3);
    TDbIdList items = ListOf({file}), out;
    std::string name = "x";
    TDbId result(1, 2, 3);

    EXPECT_FALSE(m_Model->OpenDatabase());
    EXPECT_FALSE(m_Model->GetChildren(list, out));
    m_Model->GetName(file, name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(m_Model->GetGroupFileCount(list), 0);
    EXPECT_EQ(m_Model->GetFileCount(), 0);
    EXPECT_FALSE(m_Model->DeleteFirstEntry(list));
    EXPECT_FALSE(m_Model->FindFavoriteEntriesOf(file, 5, out));
    m_Model->FindNearestEntry(file, TDbId(1, -1, -1), result);
    EXPECT_TRUE(result.IsRoot());
    EXPECT_FALSE(m_Model->IsEntryOnDevice(list));
    EXPECT_FALSE(m_Model->MarkFavoriteOnDevice(list));
    EXPECT_FALSE(m_Model->MarkFavoriteLocal(list));
    EXPECT_FALSE(m_Model->SetFavoritesLocation(ListOf({list}), 6));
    EXPECT_FALSE(m_Model->SetFavoriteLocationType(list, 3));
    EXPECT_FALSE(m_Model->ResolveFavoriteFiles(file, out, 1));
    EXPECT_FALSE(m_Model->InsertIntoFavorite(items, TDbId(FavoriteViewId, 5, 0), nullptr));
    EXPECT_FALSE(m_Model->AddFilesToFavorite(items, list, nullptr));
    EXPECT_FALSE(m_Model->AddGroupsToFavorite(ListOf({TDbId(1, 1, -1)}), list, nullptr));
    EXPECT_FALSE(m_Model->MoveFavoriteLists(ListOf({list}), list));
    EXPECT_FALSE(m_Model->RemoveFavoriteEntries(ListOf({list})));
    EXPECT_FALSE(m_Model->RenameFavoriteList(list));
    m_Model->CreateFavorite(list, "Trip", result);
    EXPECT_TRUE(result.IsRoot());
    EXPECT_FALSE(m_Model->ApplyDeviceFavorites());
    EXPECT_FALSE(m_Model->UnnamedSlot30(file, 1));
    EXPECT_FALSE(m_Model->UnnamedSlot31(file, 1, 2));
    EXPECT_FALSE(m_Model->UnnamedSlot32(file, list));
    EXPECT_TRUE(m_Model->HideEntries(items));
    // The slots without a name keep their answers.
    EXPECT_EQ(m_Model->UnnamedSlot14(), -1);
    EXPECT_EQ(m_Model->UnnamedSlot21(), 0);
    EXPECT_EQ(m_Model->UnnamedSlot36() + m_Model->UnnamedSlot37() + m_Model->UnnamedSlot38(), 0);
    EXPECT_TRUE(m_Model->UnnamedSlot68());
    EXPECT_TRUE(m_Model->UnnamedSlot94(1));
    EXPECT_FALSE(m_Model->IsSearching());
    EXPECT_FALSE(m_Model->StartCompleteSearch());
}

TEST_F(PlayerClassTest, SlotsTheConcreteClassMustFillRaiseTheAbstractError) {
    SetProductType(0);
    TPlayerClass* model = TPlayerClass::Create<TPlayerClass>(nullptr);
    std::string text;
    TDbId id(1, 1, 1), out;
    EXPECT_THROW(model->LoadLastPlayed(), EAbstractError);
    EXPECT_THROW(model->SaveLastPlayed(), EAbstractError);
    EXPECT_THROW(model->PlayEntry(id), EAbstractError);
    EXPECT_THROW(model->IsVideoEntry(id), EAbstractError);
    EXPECT_THROW(model->GetDataFolder(text), EAbstractError);
    EXPECT_THROW(model->GetFavoritesPropertyName(text), EAbstractError);
    EXPECT_THROW(model->UnnamedSlot25(), EAbstractError);
    EXPECT_THROW(model->UnnamedSlot60(id, out), EAbstractError);
    int32_t fileId = 0;
    EXPECT_THROW(model->ResolveFileId(id, fileId), EAbstractError);
    // The base reads no limits, and the last-played slots answer nothing.
    int32_t limit = 3, enabled = 0;
    model->TAbstractPlayerClass::ReadColorLimits(1, limit, enabled);
    EXPECT_EQ(limit, 3);
    out = id;
    model->GetLastPlayedColorItem(1, out);
    EXPECT_TRUE(out.IsRoot());
    EXPECT_EQ(model->Sac(), nullptr);
    TObject::Free(model);
}

// ---------------------------------------------------------------- the channel

// The channel's job stops three times within two seconds: one restart stays
// pending, due 5000 ms after the third stop.
TEST_F(PlayerClassTest, RepeatedChannelStopsLeaveOneRestartAfterTheLastStop) {
    Platform::TScopedFakeClock clock;
    MakeShareRoot();
    SetProductType(1);
    CaptureDebugLines();
    m_Model = MakeModel(m_Db.get());
    TKivLinkMediaSac* sac = m_Model->Sac();
    ASSERT_NE(sac, nullptr);
    ASSERT_TRUE(sac->OnJobStopped);
    auto advance = [&](uint64_t ms) {
        clock->Advance(ms);
        Platform::ProcessMessages();
    };
    for (int stop = 0; stop < 3; ++stop) {
        if (stop > 0)
            advance(900);
        sac->OnJobStopped(sac);
    }
    EXPECT_EQ(m_Model->Timer().Count(), 1);
    advance(4999);
    EXPECT_EQ(DebugLines("RESTART SAC STARTED"), 0);
    advance(1);
    EXPECT_EQ(DebugLines("RESTART SAC STARTED"), 1);
    EXPECT_EQ(m_Model->Sac(), sac);
    EXPECT_TRUE(sac->JobActive());
    advance(20000);
    EXPECT_EQ(DebugLines("RESTART SAC STARTED"), 1);
    EXPECT_EQ(m_Model->Timer().Count(), 0);
}

TEST_F(PlayerClassTest, ARestartDueAfterTheChannelWasFreedDoesNothing) {
    Platform::TScopedFakeClock clock;
    MakeShareRoot();
    SetProductType(1);
    CaptureDebugLines();
    m_Model = MakeModel(m_Db.get());
    ASSERT_NE(m_Model->Sac(), nullptr);
    m_Model->RestartSacNotification(m_Model->Sac());
    m_Model->SetMediaDriveAvailable(false);
    EXPECT_EQ(m_Model->Sac(), nullptr);
    clock->Advance(6000);
    Platform::ProcessMessages();
    m_Model->RestartSac(nullptr, 0, 0);
    EXPECT_EQ(DebugLines("RESTART SAC STARTED"), 0);
    // The share back: a new channel that listens again.
    m_Model->SetMediaDriveAvailable(true);
    ASSERT_NE(m_Model->Sac(), nullptr);
    EXPECT_TRUE(m_Model->Sac()->JobActive());
}

// The centre's favourites wait in DeviceFavorites until the browser applies
// them; the event tells the browser unless a colour list changed on the PC.
TEST_F(PlayerClassTest, TheCentresFavouritesWaitAndFireUnlessAColourFlagIsSet) {
    MakeShareRoot();
    SetProductType(1);
    m_Model = MakeModel(m_Db.get());
    struct TCounter : TObject {
        int Count = 0;
        void Fire(TObject*) { ++Count; }
    } fired;
    m_Model->OnDeviceFavoritesChanged = TNotifyEvent::Bind(&fired, &TCounter::Fire);
    auto deliver = [&](const std::string& name, const std::string& bytes) {
        TKivlinkMediaSacStream stream(bytes.data(), bytes.size());
        m_Model->SacChanged(m_Model->Sac(), name, stream);
    };
    auto held = [&] {
        auto* s = m_Model->DeviceFavorites();
        return s ? std::string(reinterpret_cast<const char*>(s->Memory()), static_cast<size_t>(s->GetSize()))
                 : std::string("<none>");
    };
    deliver("PhotoFileCollection", "other");
    EXPECT_EQ(held(), "<none>");
    deliver("photofavorites", "case differs");
    EXPECT_EQ(held(), "<none>");
    deliver(TTestPlayer::FavoritesProperty, "first");
    EXPECT_EQ(held(), "first");
    EXPECT_EQ(fired.Count, 1);
    m_Model->ColorChangeFlags[2] = 1;
    deliver(TTestPlayer::FavoritesProperty, "second");
    EXPECT_EQ(held(), "second");
    EXPECT_EQ(fired.Count, 1);
}

TEST_F(PlayerClassTest, ARefusedFavouritesStreamChangesNothingAndIsDropped) {
    MakeShareRoot();
    SetProductType(1);
    MakeList("Trip", {{m_Db->AddFileRow("C:\\pics\\a.jpg"), "C:\\pics\\a.jpg"}});
    const auto before = Lists();
    m_Model = MakeModel(m_Db.get());
    const std::string corrupt = "\x05\x00\x00\x00garbage";
    TKivlinkMediaSacStream stream(corrupt.data(), corrupt.size());
    m_Model->SacChanged(nullptr, TTestPlayer::FavoritesProperty, stream);
    ASSERT_NE(m_Model->DeviceFavorites(), nullptr);
    EXPECT_FALSE(m_Model->ApplyDeviceFavorites());
    EXPECT_EQ(m_Model->DeviceFavorites(), nullptr);
    EXPECT_EQ(Lists(), before);
    EXPECT_FALSE(m_Model->ApplyDeviceFavorites());
}

// ---------------------------------------------------------------- the share

TEST_F(PlayerClassTest, ProductFoundConnectsOnlyTheKnownProductsOfTheirKinds) {
    MakeShareRoot();
    SetProductType(2);
    m_Model = MakeModel(m_Db.get());
    struct TCase {
        uint32_t Kind;
        const char* Name;
        bool Connected;
    } cases[] = {
        {3, "KivMedia 1", true},  {3, "KivMaster 5", false}, {1, "KivSound 5", true},
        {0, "kivmaster 5", true}, {2, "KivSound 5", false},  {1, "KivPort", false},
    };
    for (const TCase& c : cases) {
        {
            Platform::TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(KivLinkMediaKey, true));
            registry.WriteInteger("ConnectedProduct", static_cast<int32_t>(c.Kind));
            registry.WriteString("ProductName", c.Name);
        }
        m_Model->SetMediaDriveAvailable(false);
        m_Model->ProductFound(m_Model->Pinger());
        EXPECT_EQ(m_Model->MediaDriveAvailable(), c.Connected) << c.Kind << " " << c.Name;
        EXPECT_EQ(m_Model->Sac() != nullptr, c.Connected) << c.Kind << " " << c.Name;
    }
    m_Model->ProductLost(nullptr);
    EXPECT_FALSE(m_Model->MediaDriveAvailable());
}

// ---------------------------------------------------------------- small state

TEST_F(PlayerClassTest, ClearLastPlayedColorItemTakesOnlyThatColoursLine) {
    m_Model = MakeModel(m_Db.get());
    const std::string file = "C:\\data\\LastPlayedColoredFavItem.kiv";
    m_Model->ClearLastPlayedColorItem(1);  // no file: none is made
    EXPECT_FALSE(KivFileExists(file));
    std::filesystem::create_directories(DriveC() + "/data");
    {
        TMusicStringList list;
        list.Add("CP_RED=5");
        list.Add("CP_GREEN=7");
        list.SaveToFile(file);
    }
    m_Model->ClearLastPlayedColorItem(0);
    m_Model->ClearLastPlayedColorItem(9);
    m_Model->ClearLastPlayedColorItem(1);
    TMusicStringList list;
    list.LoadFromFile(file);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0), "CP_GREEN=7");
}

TEST_F(PlayerClassTest, UpdateChangeLogRemovesAColourAndWritesTheLogBack) {
    m_Model = MakeModel(m_Db.get());
    std::string red, blue;
    TDatabaseWithFavorites::FieldToGuidText(ColorListGuidField(1), red);
    TDatabaseWithFavorites::FieldToGuidText(ColorListGuidField(4), blue);
    m_Model->ChangeLog().Add(red);
    m_Model->ChangeLog().Add(blue);
    m_Model->UpdateChangeLog(1);
    m_Model->UpdateChangeLog(7);
    ASSERT_EQ(m_Model->ChangeLog().Count(), 1);
    EXPECT_EQ(m_Model->ChangeLog().Get(0), blue);
    m_Model->UpdateChangeLog(-1);
    m_Db->FlushWriter();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Platform::ReadNativeFile(DriveC() + "/db/photo/Favorites/System/FavoritesChangeLog.kiv",
                                         bytes, 1 << 16));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), blue + "\r\n");
}

TEST_F(PlayerClassTest, TheDatabaseEventsReachTheModelsEventsAndGoWithTheModel) {
    m_Model = MakeModel(m_Db.get());
    struct TRecorder : TObject {
        std::vector<std::string> Log;
        void Progress(TObject* sender, const std::string& text, int percent) {
            Log.push_back((sender ? sender->ClassName() : "nil") + ":" + text + ":" +
                          std::to_string(percent));
        }
        void Failed(TObject* sender) { Log.push_back((sender ? sender->ClassName() : "nil") + ":failed"); }
    } recorder;
    m_Model->OnDatabaseEvent1 = TDatabaseProgressEvent::Bind(&recorder, &TRecorder::Progress);
    m_Model->OnDatabaseEvent2 = TNotifyEvent::Bind(&recorder, &TRecorder::Failed);
    m_Db->OnProgress(m_Db.get(), "C:\\pics", 40);
    m_Db->OnTransactionFailed(m_Db.get());
    EXPECT_EQ(recorder.Log, (std::vector<std::string>{"TTestPlayer:C:\\pics:40", "TTestPlayer:failed"}));
    m_Model.reset();
    EXPECT_FALSE(m_Db->OnProgress);
    EXPECT_FALSE(m_Db->OnFavoritesChanged);
    EXPECT_FALSE(m_Db->OnColorListsRepaired);
}

}  // namespace
