// The photo database against plain SQLite, in the same run:
//  - merging a search result of 20,000 photos into an empty database against
//    plain statements that insert the same file rows and create or count the
//    same folder, letter, month, maker and model rows in one transaction
//    (goal: at most 2x);
//  - GetFileList of a folder of 10,000 photos against a plain SELECT on the
//    folder index that builds the same list (goal: at most 2x).
// Prints the ratios of real time per iteration.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/PhotoDatabase.h"
#include "Platform/Database/TextCompare.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Text/DateTime.h"
#include "Platform/Text/TextUtils.h"
#include "RatioReporter.h"

namespace {

constexpr int MergePhotos = 20000;
constexpr int FolderPhotos = 10000;

std::filesystem::path g_Root;
std::vector<TMusicFileItem> g_Found;
TPhotoDatabase* g_ListDb = nullptr;
int32_t g_BigFolder = -1;
int g_Serial = 0;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

TMusicFileItem Photo(const std::string& path, int i) {
    TMusicFileItem item;
    item.Path = path;
    item.Texts[0] = i % 3 == 0 ? "Holiday " + std::to_string(i) : "";
    item.Texts[1] = DateTimeToKeyString(EncodeDate(2000 + i % 8, 1 + i % 12, 1 + i % 28) + (i % 24) / 24.0);
    item.Texts[2] = "Maker" + std::to_string(i % 5);
    item.Texts[3] = "Model" + std::to_string(i % 10);
    item.Numbers = {4000, 3000, 24, 0};
    item.Size = 1000000 + static_cast<uint64_t>(i);
    item.LastWriteTime = 1000 + i;
    for (size_t k = 0; k < item.Checksum.size(); ++k)
        item.Checksum[k] = static_cast<uint8_t>((i >> (8 * (k % 4))) & 0xFF);
    return item;
}

TPhotoDatabase* NewDatabase(const std::string& folder) {
    std::filesystem::create_directories(g_Root / "c" / folder);
    auto* db = TDatabaseClass::Create<TPhotoDatabase>(nullptr);
    db->SetDirectory("C:\\" + folder + "\\");
    if (!db->RecreateDatabase())
        Fail("the database was not created");
    return db;
}

void Setup() {
    g_Root = std::filesystem::temp_directory_path() /
             ("kiv-bench-photo-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Root / "c");
    setenv("KIV_ROOT", g_Root.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + (g_Root / "c").string()).c_str(), 1);
    Platform::ReloadDriveTable();
    SetProductType(0);
    for (int i = 0; i < MergePhotos; ++i) {
        const std::string path =
            "C:\\Pictures\\F" + std::to_string(i % 200) + "\\IMG_" + std::to_string(100000 + i) + ".jpg";
        g_Found.push_back(Photo(path, i));
    }
    std::sort(g_Found.begin(), g_Found.end(), [](const TMusicFileItem& a, const TMusicFileItem& b) {
        return AnsiCompareText(a.Path, b.Path) < 0;
    });

    g_ListDb = NewDatabase("list");
    std::vector<TMusicFileItem> big;
    for (int i = 0; i < FolderPhotos; ++i)
        big.push_back(Photo("C:\\Big\\IMG_" + std::to_string(i) + ".jpg", i));
    std::sort(big.begin(), big.end(), [](const TMusicFileItem& a, const TMusicFileItem& b) {
        return AnsiCompareText(a.Path, b.Path) < 0;
    });
    if (!g_ListDb->ApplySearchResult({}, big))
        Fail("the folder was not filled");
    TDbId folder;
    g_ListDb->GetDbIdOfPath("C:\\Big\\IMG_0.jpg", 1, folder);
    g_BigFolder = folder.GroupId;
}

void BM_ApplySearchResult(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TPhotoDatabase* db = NewDatabase("merge" + std::to_string(++g_Serial));
        state.ResumeTiming();
        if (!db->ApplySearchResult({}, g_Found))
            Fail("the merge failed");
        state.PauseTiming();
        if (db->GetFileCount() != MergePhotos)
            Fail("the merge lost rows");
        TObject::Free(db);
        state.ResumeTiming();
    }
}

// Plain SQLite: one transaction, the same rows.
class TPlainMerge {
public:
    explicit TPlainMerge(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &m_Db) != SQLITE_OK)
            Fail("open");
        sqlite3_busy_timeout(m_Db, 10000);
        sqlite3_create_collation(
            m_Db, "KIVTEXT", SQLITE_UTF8, nullptr, [](void*, int n1, const void* p1, int n2, const void* p2) {
                return Platform::DatabaseCompareText(
                    std::string_view(static_cast<const char*>(p1), static_cast<size_t>(n1)),
                    std::string_view(static_cast<const char*>(p2), static_cast<size_t>(n2)));
            });
        for (const char* table : {"Folder", "Letter", "TimeDate", "Manufacturer", "Model"}) {
            const std::string t = table;
            const std::string name = t == "Folder"         ? "PhotoFolders"
                                     : t == "Letter"       ? "PhotoLetters"
                                     : t == "TimeDate"     ? "PhotoTimeDate"
                                     : t == "Manufacturer" ? "PhotoManufacturer"
                                                           : "PhotoModel";
            const std::string key = t == "Folder" ? "FolderPath" : t + "Name";
            m_Groups.push_back(
                {Prepare("SELECT " + t + "Id FROM " + name + " WHERE " + key + " = ? COLLATE KIVTEXT"),
                 Prepare("UPDATE " + name + " SET " + t + "RefCount = " + t + "RefCount + 1 WHERE " + t +
                         "Id = ?"),
                 Prepare("INSERT INTO " + name + "(" + key + ", " + t + "RefCount, " + t +
                         "HiddenCount, LocationType) VALUES(?, 1, 0, 1)")});
        }
        m_Insert = Prepare(
            "INSERT INTO Photofiles(FileName, TagTitle, FilePath, Width, Height, BitDepth, Length, "
            "Attributes,"
            " Checksum, FolderId, ManufacturerId, TimeDateId, Time, ModelId, LetterId, HiddenId, Location,"
            " LGReferenceID, ColorFavCode) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1, 1, -1, "
            "0)");
    }
    ~TPlainMerge() {
        for (auto& g : m_Groups)
            for (sqlite3_stmt* s : {g.Find, g.Count, g.Add}) sqlite3_finalize(s);
        sqlite3_finalize(m_Insert);
        sqlite3_close(m_Db);
    }
    void Clear() {
        Exec(
            "DELETE FROM Photofiles; DELETE FROM PhotoFolders; DELETE FROM PhotoLetters;"
            " DELETE FROM PhotoTimeDate; DELETE FROM PhotoManufacturer; DELETE FROM PhotoModel;");
    }
    void Merge(const std::vector<TMusicFileItem>& items) {
        Exec("BEGIN IMMEDIATE");
        for (const TMusicFileItem& item : items) {
            std::string name, letter;
            const bool tagTitle = MakeNameAndLetter(item.Path, item.Texts[0], name, letter);
            const TDateTime day = std::trunc(KeyStringToDateTime(item.Texts[1]));
            const int64_t folder = Ref(0, FolderOfPath(item.Path));
            const int64_t maker = Ref(3, item.Texts[2]);
            const int64_t month = Ref(2, FormatDateTime("yyyy mmm", day));
            const int64_t model = Ref(4, item.Texts[3]);
            const int64_t letterId = Ref(1, letter);
            const std::string stamp = MakeStampBlock(item);
            int n = 0;
            sqlite3_bind_text(m_Insert, ++n, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(m_Insert, ++n, tagTitle ? 1 : 0);
            sqlite3_bind_text(m_Insert, ++n, item.Path.data(), static_cast<int>(item.Path.size()),
                              SQLITE_STATIC);
            for (int32_t number : item.Numbers) sqlite3_bind_int(m_Insert, ++n, number);
            sqlite3_bind_blob(m_Insert, ++n, stamp.data(), static_cast<int>(stamp.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(m_Insert, ++n, item.Checksum.data(), static_cast<int>(item.Checksum.size()),
                              SQLITE_STATIC);
            sqlite3_bind_int64(m_Insert, ++n, folder);
            sqlite3_bind_int64(m_Insert, ++n, maker);
            sqlite3_bind_int64(m_Insert, ++n, month);
            sqlite3_bind_double(m_Insert, ++n, KeyStringToDateTime(item.Texts[1]));
            sqlite3_bind_int64(m_Insert, ++n, model);
            sqlite3_bind_int64(m_Insert, ++n, letterId);
            Step(m_Insert);
        }
        Exec("COMMIT");
    }

private:
    struct TGroupStatements {
        sqlite3_stmt* Find;
        sqlite3_stmt* Count;
        sqlite3_stmt* Add;
    };
    sqlite3_stmt* Prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_Db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            Fail(sql + ": " + sqlite3_errmsg(m_Db));
        return s;
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(m_Db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail(sqlite3_errmsg(m_Db));
    }
    void Step(sqlite3_stmt* s) {
        if (sqlite3_step(s) != SQLITE_DONE)
            Fail(sqlite3_errmsg(m_Db));
        sqlite3_reset(s);
    }
    int64_t Ref(size_t group, const std::string& key) {
        TGroupStatements& g = m_Groups[group];
        sqlite3_bind_text(g.Find, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        int64_t id = -1;
        if (sqlite3_step(g.Find) == SQLITE_ROW)
            id = sqlite3_column_int64(g.Find, 0);
        sqlite3_reset(g.Find);
        if (id != -1) {
            sqlite3_bind_int64(g.Count, 1, id);
            Step(g.Count);
            return id;
        }
        sqlite3_bind_text(g.Add, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        Step(g.Add);
        return sqlite3_last_insert_rowid(m_Db);
    }

    sqlite3* m_Db = nullptr;
    std::vector<TGroupStatements> m_Groups;
    sqlite3_stmt* m_Insert = nullptr;
};

void BM_PlainMerge(benchmark::State& state) {
    TPhotoDatabase* schema = NewDatabase("plain");
    schema->CloseTables();
    schema->SetConnected(false);
    TPlainMerge plain(g_Root / "c" / "plain" / "Database.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        plain.Clear();
        state.ResumeTiming();
        plain.Merge(g_Found);
    }
    TObject::Free(schema);
}

void BM_GetFileList(benchmark::State& state) {
    TDbIdList list;
    for (auto _ : state) {
        list.Clear();
        g_ListDb->GetFileList(TDbId(1, g_BigFolder, -1), list);
        benchmark::DoNotOptimize(list.Count());
    }
    if (list.Count() != FolderPhotos)
        Fail("the folder list is incomplete");
}

void BM_PlainFolderSelect(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((g_Root / "c" / "list" / "Database.sqlite").c_str(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
        Fail("open");
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT PhotoFilesId, FileName, FilePath, HiddenId, LGReferenceID, Location"
                           " FROM Photofiles INDEXED BY \"Photofiles$FolderIndex\" WHERE FolderId = ?",
                           -1, &select, nullptr) != SQLITE_OK)
        Fail(sqlite3_errmsg(db));
    TDbIdList list;
    for (auto _ : state) {
        list.Clear();
        sqlite3_bind_int(select, 1, g_BigFolder);
        while (sqlite3_step(select) == SQLITE_ROW) {
            if (sqlite3_column_int(select, 3) != -1)
                continue;
            const int32_t linked = sqlite3_column_int(select, 4);
            const int32_t id = sqlite3_column_int(select, 0);
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            const std::string path = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
            const bool copy = linked != -1 && sqlite3_column_int(select, 5) == 6;
            list.AddItem(1, g_BigFolder, copy ? linked : id, name, name + " " + TextAfterLastBackslash(path),
                         0, 0);
        }
        sqlite3_reset(select);
        list.SortBySortKeyNatural();
        benchmark::DoNotOptimize(list.Count());
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
}

BENCHMARK(BM_ApplySearchResult)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainMerge)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GetFileList)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PlainFolderSelect)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ApplySearchResult/iterations:3/real_time", "BM_PlainMerge/iterations:3/real_time",
                        2);
    reporter.PrintRatio("BM_GetFileList/min_time:1.000/real_time",
                        "BM_PlainFolderSelect/min_time:1.000/real_time", 2);
    TObject::Free(g_ListDb);
    std::filesystem::remove_all(g_Root);
    benchmark::Shutdown();
    return 0;
}
