#include "Photo/PhotoGUI/Transcode/TranscodeDatabase.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Platform/Database/Database.h"
#include "Platform/Database/Table.h"
#include "TranscodeFixture.h"

using Platform::TDataSetState;

namespace {

// 2026-03-14 15:09:26.535 local, as the clock writes it: days plus milliseconds.
constexpr double ShownAtMilliseconds = 54566535;
constexpr TDateTime ShownAt = 46095.0 + ShownAtMilliseconds / MSecsPerDay;

TDateTime MillisecondsLater(int count) {
    return 46095.0 + (ShownAtMilliseconds + count) / MSecsPerDay;
}

struct TFileRow {
    std::string FilePath;
    TDateTime AccessTime;
    std::string SourceLongPath;
    bool ShortIsNull;
    std::string SourceShortPath;
};

struct TWaitingRow {
    TDateTime AccessTime;
    std::string FilePath;
};

class TranscodeDatabaseTest : public TranscodeFixture {
protected:
    void SetUp() override {
        TranscodeFixture::SetUp();
        ::setenv("XDG_DATA_HOME", (DriveC() + "/data").c_str(), 1);
    }

    std::string Folder() const { return DriveC() + "/data/KivMediaDatabase/Transcode"; }

    // The rows as another connection reads them.
    std::vector<TFileRow> Files() {
        Platform::TDatabase db;
        db.SetDirectory(Folder());
        db.Open();
        Platform::TTable table(&db);
        table.SetTableName("TranscodeFiles");
        table.SetIndexName("FilePathIndex");
        table.Open();
        std::vector<TFileRow> rows;
        for (table.First(); !table.Eof(); table.Next()) {
            rows.push_back({table.FieldByName("FilePath")->AsString(),
                            table.FieldByName("AccessTime")->AsDateTime(),
                            table.FieldByName("SourceLongPath")->AsString(),
                            table.FieldByName("SourceShortPath")->IsNull(),
                            table.FieldByName("SourceShortPath")->AsString()});
        }
        return rows;
    }

    std::vector<TWaitingRow> Waiting() {
        Platform::TDatabase db;
        db.SetDirectory(Folder());
        db.Open();
        Platform::TTable table(&db);
        table.SetTableName("WaitingList");
        table.SetIndexName("AccessTimeIndex");
        table.Open();
        std::vector<TWaitingRow> rows;
        for (table.First(); !table.Eof(); table.Next())
            rows.push_back(
                {table.FieldByName("AccessTime")->AsDateTime(), table.FieldByName("FilePath")->AsString()});
        return rows;
    }
};

}  // namespace

// The centre reads the tables by these names, types and indexes.
TEST_F(TranscodeDatabaseTest, CreateMakesTheFolderAndTablesAsTheServiceReadsThem) {
    EXPECT_EQ(GetTranscodeDirectory(), "C:\\data\\KivMediaDatabase\\Transcode");
    { TTranscodeDatabase index; }
    ASSERT_TRUE(KivTestSupport::FileExists(Folder() + "/Database.sqlite"));
    Platform::TDatabase db;
    db.SetDirectory(Folder());
    db.Open();
    const Platform::TTableSchema files = db.ReadSchema("TranscodeFiles");
    ASSERT_EQ(files.Fields.Count(), 4);
    const char* fileFields[] = {"FilePath", "AccessTime", "SourceLongPath", "SourceShortPath"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(files.Fields[i].Name, fileFields[i]);
        EXPECT_EQ(files.Fields[i].DataType,
                  i == 1 ? Platform::TFieldType::ftDateTime : Platform::TFieldType::ftString);
        EXPECT_EQ(files.Fields[i].Size, i == 1 ? 0 : 250);
    }
    struct TIndex {
        const char* Name;
        const char* Fields;
        bool Unique;
    } indexes[] = {{"FilePathIndex", "FilePath", true},
                   {"AccessTimeIndex", "AccessTime", false},
                   {"SourceLongPathIndex", "SourceLongPath", true},
                   {"SourceShortPathIndex", "SourceShortPath", true}};
    for (const TIndex& expected : indexes) {
        SCOPED_TRACE(expected.Name);
        const int at = files.Indexes.IndexOf(expected.Name);
        ASSERT_GE(at, 0);
        EXPECT_EQ(files.Indexes[at].Fields, expected.Fields);
        EXPECT_EQ((files.Indexes[at].Options & (Platform::ixUnique | Platform::ixPrimary)) != 0,
                  expected.Unique);
    }
    const Platform::TTableSchema waiting = db.ReadSchema("WaitingList");
    ASSERT_EQ(waiting.Fields.Count(), 2);
    EXPECT_EQ(waiting.Fields[0].Name, "AccessTime");
    EXPECT_EQ(waiting.Fields[1].Name, "FilePath");
    const int key = waiting.Indexes.IndexOf("AccessTimeIndex");
    ASSERT_GE(key, 0);
    EXPECT_NE(waiting.Indexes[key].Options & (Platform::ixUnique | Platform::ixPrimary), 0u);
}

// Showing an image again changes only its time; a second image of the same
// source is dropped; missing sources store NULL and never block later rows.
TEST_F(TranscodeDatabaseTest, RecordAccessKeepsOneRowPerImageAndSource) {
    const std::string photo = PutSource("a.jpg", "x");
    TTranscodeDatabase index;
    index.RecordAccess(Cache("a.jpg.PNG"), photo, ShownAt);
    index.RecordAccess(Cache("a.jpg.PNG"), Source("other.jpg"), ShownAt + 1.0);
    index.RecordAccess(Cache("A.JPG.png"), photo, ShownAt + 2.0);
    index.RecordAccess(Cache("gone1.jpg.PNG"), Source("gone1.jpg"), ShownAt + 3.0);
    index.RecordAccess(Cache("gone2.jpg.PNG"), Source("gone2.jpg"), ShownAt + 4.0);
    index.RecordAccess(Cache("gone3.jpg.PNG"), Source("gone3.jpg"), ShownAt + 5.0);

    const std::vector<TFileRow> rows = Files();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].FilePath, Cache("a.jpg.PNG"));
    EXPECT_DOUBLE_EQ(rows[0].AccessTime, ShownAt + 1.0);
    EXPECT_EQ(rows[0].SourceLongPath, photo);
    EXPECT_FALSE(rows[0].ShortIsNull);
    EXPECT_EQ(rows[0].SourceShortPath, photo);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[size_t(i)].FilePath, Cache("gone" + std::to_string(i) + ".jpg.PNG"));
        EXPECT_EQ(rows[size_t(i)].SourceLongPath, Source("gone" + std::to_string(i) + ".jpg"));
        EXPECT_TRUE(rows[size_t(i)].ShortIsNull);
    }

    // A table the service dropped comes back with the next use.
    {
        Platform::TDatabase db;
        db.SetDirectory(Folder());
        db.Open();
        db.DeleteTable("TranscodeFiles");
    }
    index.RecordAccess(Cache("b.jpg.PNG"), photo, ShownAt);
    ASSERT_EQ(Files().size(), 1u);
}

// Requests in one clock value all stay, each a millisecond after the one
// before, and stay in the order they were made.
TEST_F(TranscodeDatabaseTest, WaitingRowsInOneMillisecondAllStay) {
    TTranscodeDatabase index;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) index.AddToWaitingList(Source(name), ShownAt);
    index.AddToWaitingList(Source("d.jpg"), MillisecondsLater(1));
    for (int i = 0; i < 20; ++i) index.AddToWaitingList(Source("now" + std::to_string(i) + ".jpg"));

    const std::vector<TWaitingRow> rows = Waiting();
    ASSERT_EQ(rows.size(), 24u);
    const char* names[] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(rows[i].FilePath, Source(names[i]));
        EXPECT_DOUBLE_EQ(rows[i].AccessTime, MillisecondsLater(int(i)));
    }
    for (size_t i = 4; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].FilePath, Source("now" + std::to_string(i - 4) + ".jpg"));
}

// The centre takes waiting rows while KivPhoto adds them; none is lost, also
// where several share one millisecond.
TEST_F(TranscodeDatabaseTest, ServiceDrainingWhileRowsAreAddedLosesNone) {
    constexpr int Count = 300;
    TTranscodeDatabase index;
    KivTestSupport::TChildProcess service({KIV_TRANSCODE_PEER, Folder()});
    ASSERT_EQ(service.ReadLine(), "ready");
    service.Send("drain " + std::to_string(Count));
    for (int i = 0; i < Count; ++i) {
        const std::string path = Source("p" + std::to_string(i) + ".jpg");
        if (i % 2)
            index.AddToWaitingList(path);
        else
            index.AddToWaitingList(path, MillisecondsLater(i / 6));
    }
    std::multiset<std::string> taken;
    for (;;) {
        const std::string line = service.ReadLine();
        if (line.rfind("row ", 0) == 0) {
            taken.insert(line.substr(4));
            continue;
        }
        EXPECT_EQ(line, "drained " + std::to_string(Count));
        break;
    }
    ASSERT_EQ(taken.size(), size_t(Count));
    for (int i = 0; i < Count; ++i) EXPECT_EQ(taken.count(Source("p" + std::to_string(i) + ".jpg")), 1u) << i;
    EXPECT_EQ(service.Ask("take"), "end");
    service.Send("quit");
    EXPECT_TRUE(service.Wait());
}

// The service reads what KivPhoto records and evicts it; the image is then
// recorded afresh.
TEST_F(TranscodeDatabaseTest, ServiceSeesRecordedImagesAndEvictsThem) {
    const std::string photo = PutSource("a.jpg", "x");
    TTranscodeDatabase index;
    index.RecordAccess(Cache("a.jpg.PNG"), photo, ShownAt);
    index.RecordAccess(Cache("gone.jpg.PNG"), Source("gone.jpg"), ShownAt);
    KivTestSupport::TChildProcess service({KIV_TRANSCODE_PEER, Folder()});
    ASSERT_EQ(service.ReadLine(), "ready");
    EXPECT_EQ(service.Ask("files"), "file " + Cache("a.jpg.PNG") + "|46095.631557118|" + photo + "|" + photo);
    EXPECT_EQ(service.ReadLine(),
              "file " + Cache("gone.jpg.PNG") + "|46095.631557118|" + Source("gone.jpg") + "|NULL");
    EXPECT_EQ(service.ReadLine(), "end");
    EXPECT_EQ(service.Ask("evict " + Cache("a.jpg.PNG")), "evicted 1");
    index.RecordAccess(Cache("a.jpg.PNG"), photo, ShownAt + 1.0);
    EXPECT_EQ(service.Ask("files"), "file " + Cache("a.jpg.PNG") + "|46096.631557118|" + photo + "|" + photo);
    service.Send("quit");
    EXPECT_TRUE(service.Wait());
}

// A damaged file fails with the engine's own message; so does a missing folder.
TEST_F(TranscodeDatabaseTest, CreateFailsWithTheEnginesErrorOnADamagedFile) {
    KivTestSupport::WriteFile(Folder() + "/Database.sqlite", std::string(8192, '\x5A'));
    try {
        TTranscodeDatabase index;
        FAIL() << "a damaged file opened";
    } catch (const Platform::EKivDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
    ::setenv("XDG_DATA_HOME", "/proc/no-such-folder", 1);
    EXPECT_EQ(GetTranscodeDirectory(), "");
    EXPECT_THROW(TTranscodeDatabase(), Platform::EKivDatabaseError);
}
