// Favourite lists against plain SQLite, in the same run:
//   - storing a details editor of 1,000 entries whose first entry moved to the
//     end (every row rewritten, RefCount, the entry file queued) against deleting and inserting the same rows
//     in one transaction (goal: at most 2x);
//   - ApplyDeviceFavorites of a stream of 20 lists of 500 entries into empty
//     tables against decoding that stream and inserting its rows in one
//     transaction (goal: at most 2x).
// Prints the ratios of real time per iteration.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "FavoritesTestDatabase.h"
#include "MediaLibrary/DatabaseWithFavorites_Format.h"
#include "Platform/System/DriveTable.h"
#include "RatioReporter.h"

namespace {

constexpr int Entries = 1000;
constexpr int StreamLists = 20;
constexpr int StreamEntries = 500;

std::filesystem::path g_Root;
TFavoritesTestDatabase* g_Db = nullptr;
sqlite3* g_Plain = nullptr;
int32_t g_ListId = 0;
TMemoryStream g_Stream;

void Exec(const char* sql) {
    if (sqlite3_exec(g_Plain, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

void Setup() {
    g_Root =
        std::filesystem::temp_directory_path() / ("kiv-bench-fav-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Root / "c" / "db");
    setenv("KIV_ROOT", g_Root.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + (g_Root / "c").string()).c_str(), 1);
    Platform::ReloadDriveTable();
    g_Db = TDatabaseClass::Create<TFavoritesTestDatabase>(nullptr);
    g_Db->SetDirectory("C:\\db\\");
    if (!g_Db->RecreateDatabase())
        std::abort();
    auto* masters = g_Db->EditFavoriteMasters();
    masters->Add("bench");
    masters->Store();
    g_ListId = masters->GetItem(0).Id;
    auto* details = g_Db->EditFavoriteDetails(g_ListId);
    for (int i = 0; i < Entries; ++i)
        details->AddPath(0, "C:\\Music\\Artist\\Album\\Track " + std::to_string(i) + ".mp3", 1, -1);
    details->Store();
    g_Db->FreeFavoriteEditors();

    // The centre's stream.
    TMusicStringList list;
    list.Add(FavoriteAlbums12);
    for (int k = 0; k < StreamLists; ++k)
        list.AddObject("list " + std::to_string(k), NewNestedList({"0", "6", NewGuidField()}).release());
    SaveCompressedStringList(list, g_Stream);
    for (int k = 0; k < StreamLists; ++k) {
        list.Clear();
        list.Add(FavoriteTitles12);
        for (int i = 0; i < StreamEntries; ++i)
            list.AddObject("E:\\Music\\" + std::to_string(k) + "\\Track " + std::to_string(i) + ".mp3",
                           NewNestedList({std::string(36, 'c'), NewGuidField(), "1"}).release());
        SaveCompressedStringList(list, g_Stream);
    }

    // The plain baseline: the same two tables in a file of their own.
    if (sqlite3_open((g_Root / "plain.sqlite").c_str(), &g_Plain) != SQLITE_OK)
        std::abort();
    Exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE M(Id INTEGER PRIMARY KEY AUTOINCREMENT, RefCount INTEGER, Name VARCHAR(250),"
        " Sequence INTEGER, Location INTEGER, GUID BLOB(16), LocationType INTEGER);"
        "CREATE INDEX MG ON M(GUID);"
        "CREATE TABLE D(Id INTEGER PRIMARY KEY AUTOINCREMENT, MasterId INTEGER, FileId INTEGER,"
        " FilePath VARCHAR(250), FileChecksum BLOB(36), Sequence INTEGER, GUID BLOB(16), ItemType INTEGER);"
        "CREATE INDEX DM ON D(MasterId); CREATE INDEX DG ON D(GUID); CREATE INDEX DMF ON D(MasterId, FileId, "
        "ItemType);");
}

void InsertDetail(sqlite3_stmt* insert, int32_t master, const std::string& path, const std::string& checksum,
                  int sequence, const std::string& guid) {
    sqlite3_bind_int(insert, 1, master);
    sqlite3_bind_text(insert, 2, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 3, checksum.data(), static_cast<int>(checksum.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 4, sequence);
    sqlite3_bind_blob(insert, 5, guid.data(), static_cast<int>(guid.size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE)
        std::abort();
    sqlite3_reset(insert);
}

void BM_DetailsEditorStore(benchmark::State& state) {
    auto* details = g_Db->EditFavoriteDetails(g_ListId);
    for (auto _ : state) {
        // The first entry goes to the end: every row's Sequence changes.
        const TFavoriteDetailItem first = details->GetItem(0);
        details->Delete(0);
        details->AddCopy(first, -1);
        details->Store();
    }
    g_Db->FreeFavoriteEditors();
    g_Db->FlushWriter();
}

void BM_PlainDeleteAndInsert(benchmark::State& state) {
    auto* details = g_Db->EditFavoriteDetails(g_ListId);
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(g_Plain, "DELETE FROM D WHERE MasterId = ?", -1, &remove, nullptr);
    sqlite3_prepare_v2(g_Plain,
                       "INSERT INTO D(MasterId, FileId, FilePath, FileChecksum, Sequence, GUID, ItemType)"
                       " VALUES(?, 0, ?, ?, ?, ?, 1)",
                       -1, &insert, nullptr);
    for (auto _ : state) {
        Exec("BEGIN IMMEDIATE");
        sqlite3_bind_int(remove, 1, 1);
        sqlite3_step(remove);
        sqlite3_reset(remove);
        for (int i = 0; i < details->Count(); ++i) {
            const auto& item = details->GetItem(i);
            InsertDetail(insert, 1, item.FilePath, item.FileChecksum, i + 1, item.Guid);
        }
        Exec("COMMIT");
    }
    sqlite3_finalize(remove);
    sqlite3_finalize(insert);
    g_Db->FreeFavoriteEditors();
}

void ClearFavorites() {
    g_Db->Engine().Exec("DELETE FROM MusicFavoriteDetails");
    g_Db->Engine().Exec("DELETE FROM MusicFavoriteMaster");
    g_Db->FlushWriter();
}

void BM_ApplyDeviceFavorites(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ClearFavorites();
        state.ResumeTiming();
        g_Db->ApplyDeviceFavorites(g_Stream);
    }
    ClearFavorites();
}

void BM_PlainDecodeAndInsert(benchmark::State& state) {
    sqlite3_stmt* master = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        g_Plain,
        "INSERT INTO M(RefCount, Name, Sequence, Location, GUID, LocationType) VALUES(?, ?, ?, 6, ?, 2)", -1,
        &master, nullptr);
    sqlite3_prepare_v2(g_Plain,
                       "INSERT INTO D(MasterId, FileId, FilePath, FileChecksum, Sequence, GUID, ItemType)"
                       " VALUES(?, 0, ?, ?, ?, ?, 1)",
                       -1, &insert, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        Exec("DELETE FROM D; DELETE FROM M;");
        state.ResumeTiming();
        std::vector<std::unique_ptr<TMusicStringList>> lists;
        ReadDeviceFavoritesStream(g_Stream, lists);
        Exec("BEGIN IMMEDIATE");
        for (int k = 1; k < lists[0]->Count(); ++k) {
            TFavoriteListRecord list;
            ReadListItem(*lists[0], k, list);
            const TMusicStringList& entries = *lists[static_cast<size_t>(k)];
            sqlite3_bind_int(master, 1, entries.Count() - 1);
            sqlite3_bind_text(master, 2, list.Name.data(), static_cast<int>(list.Name.size()), SQLITE_STATIC);
            sqlite3_bind_int(master, 3, k);
            sqlite3_bind_blob(master, 4, list.Guid.data(), static_cast<int>(list.Guid.size()), SQLITE_STATIC);
            if (sqlite3_step(master) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(master);
            const auto id = static_cast<int32_t>(sqlite3_last_insert_rowid(g_Plain));
            for (int i = 1; i < entries.Count(); ++i) {
                TFavoriteEntryRecord entry;
                ReadEntryItem(entries, i, entry);
                InsertDetail(insert, id, entry.FilePath, entry.Checksum, i, entry.Guid);
            }
        }
        Exec("COMMIT");
    }
    sqlite3_finalize(master);
    sqlite3_finalize(insert);
}

BENCHMARK(BM_DetailsEditorStore)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PlainDeleteAndInsert)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ApplyDeviceFavorites)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PlainDecodeAndInsert)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_DetailsEditorStore/min_time:1.000/real_time",
                        "BM_PlainDeleteAndInsert/min_time:1.000/real_time", 2);
    reporter.PrintRatio("BM_ApplyDeviceFavorites/min_time:1.000/real_time",
                        "BM_PlainDecodeAndInsert/min_time:1.000/real_time", 2);
    benchmark::Shutdown();
    TObject::Free(g_Db);
    sqlite3_close(g_Plain);
    std::filesystem::remove_all(g_Root);
    return 0;
}
