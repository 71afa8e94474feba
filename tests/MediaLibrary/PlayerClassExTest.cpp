// The collection model with file operations: typed media reports, paths
// across the copier's roots, neutral answers of a closed database, the
// database set-up's two orders, the channel's checksums and publications, the
// file-information reader and the database update after a real copy run.

#include "MediaLibrary/PlayerClassEx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "ImageFixtures.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/MusicStringList.h"
#include "PhotoDatabaseFixture.h"
#include "Platform/Messaging/Messaging.h"
#include "PlayerClassExTestModel.h"
#include "Wait.h"

using KivTestSupport::WaitUntil;

namespace {

// The photo database that records the set-up's calls.
class TRecordingDatabase : public TTestPhotoDatabase {
public:
    using TTestPhotoDatabase::TTestPhotoDatabase;
    // Only the model's own calls: the routines call each other too.
    struct TCall {
        TCall(TRecordingDatabase& db, const char* name) : m_Db(db) {
            if (m_Db.m_Depth++ == 0)
                m_Db.Calls.push_back(name);
        }
        ~TCall() { --m_Db.m_Depth; }
        TRecordingDatabase& m_Db;
    };
    bool UpgradeOldDatabase(TDeviceMode mode) override {
        TCall call(*this, mode == TDeviceMode::Pc ? "upgrade-pc" : "upgrade-device");
        TPhotoDatabase::UpgradeOldDatabase(mode);
        return UpgradeAnswer;
    }
    void ModifyOldDatabase() override {
        TCall call(*this, "modify");
        TPhotoDatabase::ModifyOldDatabase();
    }
    bool RestoreFavoritesFromFiles() override {
        TCall call(*this, "restore");
        return TPhotoDatabase::RestoreFavoritesFromFiles();
    }
    void ApplyDeviceFavorites(TStream& stream) override {
        TCall call(*this, "apply");
        TPhotoDatabase::ApplyDeviceFavorites(stream);
    }
    void ApplyFavoriteToFiles() override {
        TCall call(*this, "to-files");
        TPhotoDatabase::ApplyFavoriteToFiles();
    }
    bool UpgradeAnswer = false;
    std::vector<std::string> Calls;

private:
    int m_Depth = 0;
};

// A tag reader that waits at a gate, so a batch can be caught half-way.
struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = true;
    int Entered = 0;
};
TGate g_Gate;

class TGatedTagger : public TKivTagger {
public:
    bool Reset() override { return false; }
    bool ReadTags(TMusicFileItem* item) override {
        std::unique_lock<std::mutex> lock(g_Gate.Lock);
        ++g_Gate.Entered;
        g_Gate.Changed.notify_all();
        g_Gate.Changed.wait(lock, [] { return g_Gate.Open; });
        item->Checksum.fill(item->Path.find("unreadable") == std::string::npos ? 7 : 0);
        return true;
    }
};

class PlayerClassExTest : public PhotoDbTest, public TObject {
protected:
    struct TFreeModel {
        void operator()(TTestPlayerEx* model) const { TObject::Free(model); }
    };
    using TModelPtr = std::unique_ptr<TTestPlayerEx, TFreeModel>;

    void SetUp() override {
        PhotoDbTest::SetUp();
        if (getenv("KIV_TEST_TRACE"))
            SetDebugSink([](const std::string& line) { fprintf(stderr, "trace: %s\n", line.c_str()); });
        std::filesystem::create_directories(DriveE() + "/zq-share/Photo");
        std::filesystem::create_directories(DriveC() + "/pics");
    }
    void TearDown() override {
        m_Model.reset();
        {
            std::lock_guard<std::mutex> lock(g_Gate.Lock);
            g_Gate.Open = true;
            g_Gate.Entered = 0;
        }
        PhotoDbTest::TearDown();
    }
    TModelPtr MakeModel(TMusicPhotoDatabase* database) {
        TModelPtr model(TPlayerClass::Create<TTestPlayerEx>(database));
        model->OnMediaArrived = TNotifyEvent::Bind(this, &PlayerClassExTest::Arrived);
        model->OnMediaRemoved = TNotifyEvent::Bind(this, &PlayerClassExTest::Removed);
        model->OnFileInformationReady = TNotifyEvent::Bind(this, &PlayerClassExTest::InfoReady);
        return model;
    }
    void Arrived(TObject*) { m_Log.push_back("arrived"); }
    void Removed(TObject*) { m_Log.push_back("removed"); }
    void InfoReady(TObject*) { m_Log.push_back("info"); }

    static void Write(const std::string& native, const std::string& bytes = "photo bytes") {
        std::filesystem::create_directories(std::filesystem::path(native).parent_path());
        std::ofstream(native, std::ios::binary) << bytes;
    }
    bool Pump(const std::function<bool()>& done) {
        return WaitUntil([&] {
            Platform::ProcessMessages();
            return done();
        });
    }

    TModelPtr m_Model;
    std::vector<std::string> m_Log;
};

// ---------------------------------------------------------------- media reports

struct TMediaCase {
    const char* Name;
    uint32_t Msg;
    Platform::WPARAM WParam;
    Platform::LPARAM LParam;
    bool AlreadyHandled;
    const char* Expected;  // '' when the message stays unhandled
};

class PlayerClassExMediaTest : public PlayerClassExTest, public ::testing::WithParamInterface<TMediaCase> {};

TEST_P(PlayerClassExMediaTest, OnlyTypedRemovableAndCdChangesAreTaken) {
    const TMediaCase& c = GetParam();
    m_Model = MakeModel(m_Db.get());
    Platform::TMessage msg;
    msg.Msg = c.Msg;
    msg.WParam = c.WParam;
    msg.LParam = c.LParam;
    bool handled = c.AlreadyHandled;
    m_Model->MessageWindowProc(nullptr, msg, handled);
    EXPECT_EQ(handled, c.AlreadyHandled || *c.Expected != 0);
    EXPECT_EQ(m_Log, *c.Expected ? std::vector<std::string>{c.Expected} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerClassExMediaTest,
    ::testing::Values(TMediaCase{"RemovableArrived", WM_KIV_MEDIACHANGE, MediaArrivedCode,
                                 MakeMediaChangeParam('F', 2), false, "arrived"},
                      TMediaCase{"CdRemoved", WM_KIV_MEDIACHANGE, MediaRemovedCode,
                                 MakeMediaChangeParam('G', 4), false, "removed"},
                      TMediaCase{"FixedDriveIgnored", WM_KIV_MEDIACHANGE, MediaArrivedCode,
                                 MakeMediaChangeParam('D', 1), false, ""},
                      TMediaCase{"ShareIgnored", WM_KIV_MEDIACHANGE, MediaArrivedCode,
                                 MakeMediaChangeParam('E', 6), false, ""},
                      TMediaCase{"OtherCodeIgnored", WM_KIV_MEDIACHANGE, 0x8001, MakeMediaChangeParam('F', 2),
                                 false, ""},
                      // A parameter that looks like an address is never read through.
                      TMediaCase{"PointerLikeParameterIgnored", WM_KIV_MEDIACHANGE, MediaArrivedCode,
                                 static_cast<Platform::LPARAM>(0x7ffd12345670), false, ""},
                      TMediaCase{"NoLetterIgnored", WM_KIV_MEDIACHANGE, MediaArrivedCode,
                                 MakeMediaChangeParam('1', 2), false, ""},
                      TMediaCase{"OtherMessageIgnored", Platform::WM_USER + 7, MediaArrivedCode,
                                 MakeMediaChangeParam('F', 2), false, ""},
                      TMediaCase{"AlreadyHandledLeftAlone", WM_KIV_MEDIACHANGE, MediaArrivedCode,
                                 MakeMediaChangeParam('F', 2), true, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PlayerClassExTest, PostedVolumeEventsArriveOnTheMainLoopInOrder) {
    m_Model = MakeModel(m_Db.get());
    ASSERT_TRUE(m_Model->PostVolumeEvent(true, 'F', Platform::dkRemovable));
    ASSERT_TRUE(m_Model->PostVolumeEvent(true, 'D', Platform::dkFixed));
    ASSERT_TRUE(m_Model->PostVolumeEvent(false, 'F', Platform::dkRemovable));
    EXPECT_TRUE(m_Log.empty());  // nothing before the loop runs
    ASSERT_TRUE(Pump([&] { return m_Log.size() == 2; }));
    EXPECT_EQ(m_Log, (std::vector<std::string>{"arrived", "removed"}));
}

TEST_F(PlayerClassExTest, AChangingMountTableReachesTheModelForRemovableAndCdDrivesOnly) {
    unsetenv("KIV_DRIVES");
    const std::string mounts = Root() + "/mounts";
    auto writeMounts = [&](const std::string& extra) {
        KivTestSupport::WriteFile(mounts + ".new", "overlay / overlay rw 0 0\n" + extra);
        std::filesystem::rename(mounts + ".new", mounts);
    };
    writeMounts("");
    Platform::SetMountTablePath(mounts);
    m_Model = MakeModel(m_Db.get());
    writeMounts("/dev/sdc1 /mnt/disk ext4 rw 0 0\n/dev/sdb1 /media/ann/USB vfat rw 0 0\n");
    m_Model->VolumeWatch().Rescan();
    ASSERT_TRUE(Pump([&] { return !m_Log.empty(); }));
    writeMounts("/dev/sdc1 /mnt/disk ext4 rw 0 0\n");
    m_Model->VolumeWatch().Rescan();
    ASSERT_TRUE(Pump([&] { return m_Log.size() >= 2; }));
    // The fixed disk came too, and was no media: the second report is the removal.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"arrived", "removed"}));
    m_Model.reset();
    Platform::SetMountTablePath("");
}

// ---------------------------------------------------------------- device paths

TEST_F(PlayerClassExTest, GetDevicePathMapsByWholeComponentsAcrossBothRoots) {
    SetProductType(2);
    m_Model = MakeModel(m_Db.get());
    TFileCopyManager* manager = m_Model->FileCopyManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->DestinationRoot, "E:\\zq-share\\Photo\\");
    struct TCase {
        const char* SourceRoot;
        const char* Path;
        const char* Expected;
    };
    for (const TCase& c : {
             TCase{"", "C:\\Photos\\a.jpg", "E:\\zq-share\\Photo\\Photos\\a.jpg"},
             TCase{"C:\\Users\\ann\\Pictures\\", "C:\\Users\\ann\\Pictures\\2020\\a.jpg",
                   "E:\\zq-share\\Photo\\2020\\a.jpg"},
             // A sibling that merely starts with the root's name is not under it.
             TCase{"C:\\Users\\ann\\Pictures\\", "C:\\Users\\ann\\PicturesOld\\a.jpg",
                   "E:\\zq-share\\Photo\\Users\\ann\\PicturesOld\\a.jpg"},
             TCase{"C:\\Users\\ann\\Pictures\\", "E:\\zq-share\\Photo\\2020\\a.jpg",
                   "C:\\Users\\ann\\Pictures\\2020\\a.jpg"},
             TCase{"C:\\Users\\ann\\Pictures\\", "E:\\zq-share\\PhotoOld\\a.jpg", ""},
             TCase{"C:\\Users\\ann\\Pictures\\", "", ""},
         }) {
        manager->SourceRoot = c.SourceRoot;
        std::string devicePath = "stale";
        m_Model->GetDevicePath(c.Path, devicePath);
        EXPECT_EQ(devicePath, c.Expected) << c.SourceRoot << " | " << c.Path;
    }
}

// ---------------------------------------------------------------- closed database

TEST_F(PlayerClassExTest, AClosedDatabaseGetsNeutralAnswers) {
    const int32_t id = Add("C:\\pics\\a.jpg");
    m_Model = MakeModel(m_Db.get());
    const TDbId file(1, -1, id);
    int32_t fileId = -5;
    ASSERT_TRUE(m_Model->ResolveFileId(file, fileId));
    const TDbId folder(1, static_cast<int32_t>(Column(id, "FolderId")), -1);
    ASSERT_EQ(m_Model->GetGroupRefCount(folder, TGroupCount::All), 1);

    m_Model->CloseDatabase();
    fileId = -5;
    EXPECT_FALSE(m_Model->ResolveFileId(file, fileId));
    EXPECT_FALSE(m_Model->ResolveFileIdOf(id, 1, fileId));
    EXPECT_EQ(fileId, -5);
    EXPECT_EQ(m_Model->GetGroupRefCount(folder, TGroupCount::All), 0);
    TStringList paths;
    paths.Add("C:\\pics\\a.jpg");
    TDbIdList groups;
    m_Model->GetGroupsOfPaths(TDbId(1, -1, -1), paths, groups);
    EXPECT_EQ(groups.Count(), 0);
    EXPECT_FALSE(m_Db->IsConnected());  // none of them opened it
}

// ---------------------------------------------------------------- set-up order

TEST_F(PlayerClassExTest, InitializeDatabaseRunsTheUpgradeOrderOrTheNormalOrder) {
    struct TCase {
        uint8_t ProductType;
        bool Upgraded;
        std::vector<std::string> Expected;
    };
    for (const TCase& c : {
             TCase{2, true, {"upgrade-device", "apply", "modify", "to-files"}},
             TCase{2, false, {"upgrade-device", "restore", "apply", "to-files"}},
             TCase{0, true, {"upgrade-pc", "restore", "to-files"}},
         }) {
        SetProductType(c.ProductType);
        const std::string name = "rec" + std::to_string(c.ProductType) + std::to_string(c.Upgraded);
        std::filesystem::create_directories(DriveC() + "/db/" + name);
        std::unique_ptr<TRecordingDatabase, TFree> db(TDatabaseClass::Create<TRecordingDatabase>(nullptr));
        db->SetDirectory("C:\\db\\" + name + "\\");
        ASSERT_TRUE(db->RecreateDatabase());
        db->UpgradeAnswer = c.Upgraded;
        // Repairs the routines make on a fresh database would add calls of their own.
        db->CheckColorLists();
        TModelPtr model = MakeModel(db.get());
        db->Calls.clear();
        model->InitializeDatabase();
        EXPECT_EQ(db->Calls, c.Expected) << int(c.ProductType) << c.Upgraded;
        model.reset();
    }
}

// ---------------------------------------------------------------- the channel

TEST_F(PlayerClassExTest, ACorruptChecksumStreamIsRefusedAndTheCopierKeepsItsList) {
    SetProductType(2);
    m_Model = MakeModel(m_Db.get());
    ASSERT_NE(m_Model->Sac(), nullptr);
    TMusicStringList good;
    good.AddObject(std::string(36, 'a'), new TMusicStringItem("E:\\zq-share\\Photo\\a.jpg"));
    TKivlinkMediaSacStream stream;
    SaveCompressedStringList(good, stream);
    stream.SetPosition(0);
    m_Model->SacChanged(nullptr, TTestPlayerEx::ChecksumsProperty, stream);
    ASSERT_EQ(m_Model->FileCopyManager()->GetChecksums().Count(), 1);

    const std::string bytes((const char*)stream.Memory(), static_cast<size_t>(stream.GetSize()));
    for (const std::string& bad :
         {bytes.substr(0, bytes.size() - 3), std::string("\xff\xff\xff\x7f\x04\0\0\0abcd", 12)}) {
        TKivlinkMediaSacStream corrupt(bad.data(), bad.size());
        m_Model->SacChanged(nullptr, TTestPlayerEx::ChecksumsProperty, corrupt);
        ASSERT_EQ(m_Model->FileCopyManager()->GetChecksums().Count(), 1);
        EXPECT_EQ(m_Model->FileCopyManager()->GetChecksums().Get(0), std::string(36, 'a'));
    }
}

TEST_F(PlayerClassExTest, PublishedChecksumsAndChangedFilesReadBackFromTheChannel) {
    SetProductType(2);
    Add("C:\\pics\\a.jpg", 'a');
    Add("C:\\pics\\b.jpg", 'b');
    m_Model = MakeModel(m_Db.get());
    ASSERT_NE(m_Model->Sac(), nullptr);

    m_Model->PublishChecksums();
    TKivlinkMediaSacStream value;
    ASSERT_TRUE(m_Model->Sac()->GetProperty(TTestPlayerEx::ChecksumsProperty, value));
    TMusicStringList list;
    LoadCompressedStringList(value, list);
    std::unique_ptr<TMusicStringList> expected = m_Db->GetChecksumList();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetText(), expected->GetText());
    TMemoryStream expectedValue;
    SaveCompressedStringList(*expected, expectedValue);
    ASSERT_EQ(value.GetSize(), expectedValue.GetSize());
    EXPECT_EQ(std::memcmp(value.Memory(), expectedValue.Memory(), static_cast<size_t>(value.GetSize())), 0);

    m_Model->NotifyFileChanged("C:\\pics\\b.jpg");
    ASSERT_TRUE(m_Model->Sac()->GetProperty(TTestPlayerEx::ChangedProperty, value));
    TSacStringList lines;
    lines.LoadFromStream(value);
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Get(0), "C:\\pics\\b.jpg");
}

TEST_F(PlayerClassExTest, FlushFavoritesChangeSendsOnlyAPendingChangeAndAlwaysClearsIt) {
    SetProductType(2);
    m_Model = MakeModel(m_Db.get());
    ASSERT_NE(m_Model->Sac(), nullptr);
    TKivlinkMediaSacStream value;
    m_Model->FlushFavoritesChange();
    EXPECT_FALSE(m_Model->Sac()->GetProperty(TTestPlayerEx::FavoritesProperty, value));
    m_Model->SetFavoritesChangePending(true);
    m_Model->FlushFavoritesChange();
    EXPECT_FALSE(m_Model->IsFavoritesChangePending());
    EXPECT_TRUE(m_Model->Sac()->GetProperty(TTestPlayerEx::FavoritesProperty, value));
}

// ---------------------------------------------------------------- the reader

TEST_F(PlayerClassExTest, TheReaderQueuesALineOnceAndAnswersNilWhileBusy) {
    m_Model = MakeModel(m_Db.get());
    m_Model->Wrapper().TaggerClass = [] { return std::unique_ptr<TKivTagger>(new TGatedTagger); };
    Write(DriveE() + "/zq-share/Photo/a.jpg");
    Write(DriveE() + "/zq-share/Photo/b.jpg");
    Write(DriveE() + "/zq-share/Photo/unreadable.jpg");
    {
        std::lock_guard<std::mutex> lock(g_Gate.Lock);
        g_Gate.Open = false;
    }
    TReadFileInformation& reader = m_Model->FileInfoReader();
    TStringList lines;
    lines.Add("C:\\pics\\a.jpg=E:\\zq-share\\Photo\\a.jpg");
    lines.Add("C:\\pics\\b.jpg=E:\\zq-share\\Photo\\b.jpg");
    lines.Add("C:\\PICS\\A.JPG=E:\\ZQ-SHARE\\PHOTO\\A.JPG");  // the same line in other letters
    lines.Add("C:\\pics\\unreadable.jpg=E:\\zq-share\\Photo\\unreadable.jpg");
    lines.Add("C:\\pics\\gone.jpg=E:\\zq-share\\Photo\\gone.jpg");
    reader.BeginUpdate();
    reader.AddFiles(lines);
    reader.AddFiles(lines);
    reader.EndUpdate();
    {
        std::unique_lock<std::mutex> lock(g_Gate.Lock);
        ASSERT_TRUE(g_Gate.Changed.wait_for(lock, std::chrono::milliseconds(KivTestSupport::OutcomeBoundMs),
                                            [] { return g_Gate.Entered == 1; }));
    }
    EXPECT_TRUE(reader.Busy());
    EXPECT_EQ(reader.GetResults(), nullptr);
    {
        std::lock_guard<std::mutex> lock(g_Gate.Lock);
        g_Gate.Open = true;
        g_Gate.Changed.notify_all();
    }
    ASSERT_TRUE(Pump([&] { return !m_Log.empty(); }));
    EXPECT_EQ(m_Log, std::vector<std::string>{"info"});
    const std::vector<TMusicFileItem*>* results = reader.GetResults();
    ASSERT_NE(results, nullptr);
    std::vector<std::string> paths;
    for (const TMusicFileItem* item : *results) paths.push_back(item->Path);
    // Read once each; the unreadable one and the vanished one give nothing.
    EXPECT_EQ(paths, (std::vector<std::string>{"E:\\zq-share\\Photo\\a.jpg", "E:\\zq-share\\Photo\\b.jpg"}));
    EXPECT_EQ(g_Gate.Entered, 3);
    reader.ClearResults();
    EXPECT_TRUE(reader.GetResults()->empty());
}

// ---------------------------------------------------------------- after a copy run

TEST_F(PlayerClassExTest, ApplyFileCopyQueueAfterARealCopyRunClassifiesEveryOperation) {
    SetProductType(2);
    const std::string jpeg = KivImageFixtures::AddExif(KivImageFixtures::MakeJpeg(32, 24, 3, 5),
                                                       {"2009:05:06 07:08:09", "", "", "Nikon", "D70"});
    for (const char* name : {"known.jpg", "fresh.jpg", "moved.jpg", "unlinked.jpg"})
        Write(DriveC() + "/pics/" + name, jpeg + name);
    Write(DriveE() + "/zq-share/Photo/old.jpg", jpeg);
    Add("C:\\pics\\known.jpg", 'k');
    Add("C:\\pics\\moved.jpg", 'm');
    Add("E:\\zq-share\\Photo\\old.jpg", 'o');
    // A PC file whose copy on the share went away before its deletion ran.
    Add("C:\\pics\\unlinked.jpg", 'u');
    Add("E:\\zq-share\\Photo\\unlinked.jpg", 'u');
    m_Db->RegisterDeviceCopy("C:\\pics\\unlinked.jpg", "E:\\zq-share\\Photo\\unlinked.jpg");

    m_Model = MakeModel(m_Db.get());
    int done = 0;
    struct TCounter : TObject {
        int* Count;
        void Fire(TObject*) { ++*Count; }
    } counter;
    counter.Count = &done;
    m_Model->OnFileCopyDone = TNotifyEvent::Bind(&counter, &TCounter::Fire);
    TFileCopyManager& manager = *m_Model->FileCopyManager();
    manager.SourceRoot = "C:\\pics\\";
    manager.SetExtensions(".jpg");
    manager.QuietMode = true;
    TFileCopyQueue queue;
    queue.AddOperation("C:\\pics\\known.jpg", fcoCopy);
    queue.AddOperation("C:\\pics\\fresh.jpg", fcoCopy);
    queue.AddOperation("C:\\pics\\missing.jpg", fcoCopy);
    queue.AddOperation("C:\\pics\\moved.jpg", fcoMove);
    queue.AddOperation("E:\\zq-share\\Photo\\old.jpg", fcoDelete);
    queue.AddOperation("C:\\pics\\unlinked.jpg", fcoDelete);
    queue.Add("C:\\pics\\no-operation.jpg");
    manager.BeginUpdate();
    for (int i = 0; i < 5; ++i) manager.Add(queue.Get(i), *queue.GetOperation(i));
    manager.EndUpdate();
    ASSERT_TRUE(Pump([&] { return done == 1 && !manager.HasPending(); }));
    // The local file of the last deletion is the user's: only its share copy was meant.
    std::filesystem::remove(DriveE() + "/zq-share/Photo/unlinked.jpg");

    m_Model->ApplyFileCopyQueue(queue, queue.Count());

    auto idOf = [&](const std::string& path) {
        TDbId dbId;
        m_Db->GetDbIdOfPath(path, 1, dbId);
        return dbId.ViewId == -1 ? -1 : dbId.FileId;
    };
    // Copy of a known file: the share copy is a row linked to it.
    ASSERT_NE(idOf("E:\\zq-share\\Photo\\known.jpg"), -1);
    std::string linkedPath;
    EXPECT_TRUE(m_Model->GetLinkedFilePath("C:\\pics\\known.jpg", linkedPath));
    EXPECT_EQ(linkedPath, "E:\\zq-share\\Photo\\known.jpg");
    // Move: the row follows its file.
    EXPECT_EQ(idOf("C:\\pics\\moved.jpg"), -1);
    EXPECT_NE(idOf("E:\\zq-share\\Photo\\moved.jpg"), -1);
    // Deletions: the share file's row and the vanished copy's row go.
    EXPECT_EQ(idOf("E:\\zq-share\\Photo\\old.jpg"), -1);
    EXPECT_EQ(idOf("E:\\zq-share\\Photo\\unlinked.jpg"), -1);
    EXPECT_NE(idOf("C:\\pics\\unlinked.jpg"), -1);
    // A copy of an unknown file is not a row yet: its tags are read first; a
    // missing file adds nothing anywhere.
    EXPECT_EQ(idOf("E:\\zq-share\\Photo\\fresh.jpg"), -1);
    EXPECT_EQ(idOf("E:\\zq-share\\Photo\\missing.jpg"), -1);
    ASSERT_TRUE(Pump([&] { return !m_Log.empty(); }));
    const std::vector<TMusicFileItem*>* results = m_Model->FileInfoReader().GetResults();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 1u);
    const TMusicFileItem& item = *results->front();
    EXPECT_EQ(item.Path, "E:\\zq-share\\Photo\\fresh.jpg");
    EXPECT_EQ(item.Texts[1], DateTimeToKeyString(EncodeDateTime(2009, 5, 6, 7, 8, 9, 0)));
    EXPECT_EQ(item.Texts[2], "Nikon");
    EXPECT_EQ(item.Numbers[0], 32);
}

}  // namespace
