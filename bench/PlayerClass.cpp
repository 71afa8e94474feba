// The collection model's AddFilesToFavorite against plain SQLite, in the same
// run: 1,000 files appended to a favourite list through the model (the details
// editor loaded, each file's path and checksum read, the rows stored in one
// transaction, the list's entry file queued) against inserting the same 1,000
// detail rows with plain SQLite in one transaction (goal: at most 2x).
// Prints the ratio of real time per iteration.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/PlayerClass.h"
#include "PhotoTestDatabase.h"
#include "Platform/System/DriveTable.h"
#include "RatioReporter.h"

namespace {

constexpr int Files = 1000;

// The slots a concrete browser class fills, as far as the benchmark needs.
class TBenchPlayer : public TPlayerClass {
public:
    explicit TBenchPlayer(TDatabaseWithFavorites* database) : TPlayerClass(nullptr) { SetDatabase(database); }
    void GetFavoritesPropertyName(std::string& name) override { name = "PhotoFavorites"; }
    void GetDataFolder(std::string& folder) override { folder = "C:\\data\\"; }
};

std::filesystem::path g_Root;
TPhotoTestDatabase* g_Db = nullptr;
TBenchPlayer* g_Model = nullptr;
sqlite3* g_Plain = nullptr;
TDbIdList g_Files;
TDbId g_List;

void Exec(const char* sql) {
    if (sqlite3_exec(g_Plain, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

void Setup() {
    g_Root = std::filesystem::temp_directory_path() /
             ("kiv-bench-model-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Root / "c" / "db");
    setenv("KIV_ROOT", g_Root.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + (g_Root / "c").string()).c_str(), 1);
    Platform::ReloadDriveTable();
    SetProductType(0);
    g_Db = TDatabaseClass::Create<TPhotoTestDatabase>(nullptr);
    g_Db->SetDirectory("C:\\db\\");
    if (!g_Db->RecreateDatabase())
        std::abort();
    for (int i = 0; i < Files; ++i) {
        const std::string name = "Photo " + std::to_string(i) + ".jpg";
        const int32_t id = g_Db->AddFileRow("C:\\Pictures\\Trip\\" + name, std::string(36, 'c'));
        g_Files.AddItem(TPhotoTestDatabase::FolderViewId, 1, id, name, "", 0, 0);
    }
    g_Model = TPlayerClass::Create<TBenchPlayer>(g_Db);
    g_Model->CreateFavorite(TDbId(FavoriteViewId, -1, -1), "bench", g_List);

    if (sqlite3_open((g_Root / "plain.sqlite").c_str(), &g_Plain) != SQLITE_OK)
        std::abort();
    Exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE D(Id INTEGER PRIMARY KEY AUTOINCREMENT, MasterId INTEGER, FileId INTEGER,"
        " FilePath VARCHAR(250), FileChecksum BLOB(36), Sequence INTEGER, GUID BLOB(16), ItemType INTEGER);"
        "CREATE INDEX DM ON D(MasterId); CREATE INDEX DG ON D(GUID); CREATE INDEX DMF ON D(MasterId, FileId, "
        "ItemType);");
}

void ClearList() {
    g_Db->Engine().Exec("DELETE FROM PhotoFavoriteDetails");
    g_Db->FlushWriter();
}

void BM_AddFilesToFavorite(benchmark::State& state) {
    TDbIdList added;
    for (auto _ : state) {
        state.PauseTiming();
        ClearList();
        added.Clear();
        state.ResumeTiming();
        if (!g_Model->AddFilesToFavorite(g_Files, g_List, &added) || added.Count() != Files)
            std::abort();
    }
    ClearList();
}

void BM_PlainInsertRows(benchmark::State& state) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(g_Plain,
                       "INSERT INTO D(MasterId, FileId, FilePath, FileChecksum, Sequence, GUID, ItemType)"
                       " VALUES(?, ?, ?, ?, ?, ?, 1)",
                       -1, &insert, nullptr);
    const std::string checksum(36, 'c');
    for (auto _ : state) {
        state.PauseTiming();
        Exec("DELETE FROM D");
        state.ResumeTiming();
        Exec("BEGIN IMMEDIATE");
        for (int i = 0; i < g_Files.Count(); ++i) {
            const std::string path = "C:\\Pictures\\Trip\\" + g_Files[i].Name();
            const std::string guid = NewGuidField();
            sqlite3_bind_int(insert, 1, g_List.GroupId);
            sqlite3_bind_int(insert, 2, g_Files[i].FileId);
            sqlite3_bind_text(insert, 3, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
            sqlite3_bind_blob(insert, 4, checksum.data(), static_cast<int>(checksum.size()), SQLITE_STATIC);
            sqlite3_bind_int(insert, 5, i + 1);
            sqlite3_bind_blob(insert, 6, guid.data(), static_cast<int>(guid.size()), SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(insert);
        }
        Exec("COMMIT");
    }
    sqlite3_finalize(insert);
}

BENCHMARK(BM_AddFilesToFavorite)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PlainInsertRows)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_AddFilesToFavorite/min_time:1.000/real_time",
                        "BM_PlainInsertRows/min_time:1.000/real_time", 2);
    benchmark::Shutdown();
    TObject::Free(g_Model);
    TObject::Free(g_Db);
    sqlite3_close(g_Plain);
    std::filesystem::remove_all(g_Root);
    return 0;
}
