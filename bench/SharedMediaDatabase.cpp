// The file records of the shared media database against plain SQLite, in the
// same run: GetFileRecordsUnder over 100,000 file rows (one root, one cut)
// against a plain SELECT of key, path and stamp in primary order with the same
// tests made in the loop (goal: at most 2x). Prints the ratio of real time
// per iteration.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "KivMediaCommunication/KivUtils.h"
#include "PhotoTestDatabase.h"
#include "Platform/Database/TextCompare.h"
#include "Platform/System/DriveTable.h"
#include "RatioReporter.h"

namespace {

constexpr int Rows = 100000;

std::filesystem::path g_Root;
TPhotoTestDatabase* g_Db = nullptr;
sqlite3* g_Plain = nullptr;
const std::vector<std::string> g_Roots = {"C:\\Pictures"};
const std::vector<std::string> g_Cuts = {"C:\\Pictures\\F7"};

void Exec(const char* sql) {
    if (sqlite3_exec(g_Plain, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(g_Plain));
        std::abort();
    }
}

void Setup() {
    g_Root = std::filesystem::temp_directory_path() /
             ("kiv-bench-shared-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Root / "c" / "db");
    setenv("KIV_ROOT", g_Root.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + (g_Root / "c").string()).c_str(), 1);
    Platform::ReloadDriveTable();
    g_Db = TDatabaseClass::Create<TPhotoTestDatabase>(nullptr);
    g_Db->SetDirectory("C:\\db\\");
    if (!g_Db->RecreateDatabase()) {
        std::fprintf(stderr, "the database was not created\n");
        std::abort();
    }
    g_Db->CloseTables();
    // The rows go in through SQLite directly: the benchmark is about reading.
    if (sqlite3_open((g_Root / "c" / "db" / "Database.sqlite").c_str(), &g_Plain) != SQLITE_OK)
        std::abort();
    sqlite3_busy_timeout(g_Plain, 10000);
    // The path index orders by the engine's collation.
    sqlite3_create_collation(g_Plain, "KIVTEXT", SQLITE_UTF8, nullptr,
                             [](void*, int n1, const void* p1, int n2, const void* p2) {
                                 return Platform::DatabaseCompareText(
                                     std::string_view(static_cast<const char*>(p1), static_cast<size_t>(n1)),
                                     std::string_view(static_cast<const char*>(p2), static_cast<size_t>(n2)));
                             });
    Exec("BEGIN IMMEDIATE");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(g_Plain,
                       "INSERT INTO Photofiles(FilePath, FileName, LetterId, HiddenId, FolderId, Location,"
                       " Attributes, LGReferenceID) VALUES(?, 'x.jpg', 1, -1, 1, 1, ?, -1)",
                       -1, &insert, nullptr);
    std::string stamp(StampBlockSize, '\x11');
    for (int i = 0; i < Rows; ++i) {
        const std::string path = (i % 10 == 9 ? "C:\\Other\\F" : "C:\\Pictures\\F") + std::to_string(i % 20) +
                                 "\\IMG_" + std::to_string(i) + ".jpg";
        sqlite3_bind_text(insert, 1, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, stamp.data(), static_cast<int>(stamp.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(g_Plain));
            std::abort();
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec("COMMIT");
}

void BM_GetFileRecordsUnder(benchmark::State& state) {
    TMusicFileRecords records;
    for (auto _ : state) {
        g_Db->GetFileRecordsUnder(g_Roots, g_Cuts, records);
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["records"] = static_cast<double>(records.size());
}

void BM_PlainSelect(benchmark::State& state) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(g_Plain,
                       "SELECT PhotoFilesId, FilePath, Attributes FROM Photofiles ORDER BY PhotoFilesId", -1,
                       &select, nullptr);
    TMusicFileRecords records;
    for (auto _ : state) {
        records.clear();
        while (sqlite3_step(select) == SQLITE_ROW) {
            TMusicFileRecord record;
            record.FileId = sqlite3_column_int(select, 0);
            record.Path = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            const std::string folder = FolderOfPath(record.Path);
            if (!IsPathUnder(folder, g_Roots[0]) || IsPathUnder(folder, g_Cuts[0]))
                continue;
            ReadStampBlock(std::string(static_cast<const char*>(sqlite3_column_blob(select, 2)),
                                       static_cast<size_t>(sqlite3_column_bytes(select, 2))),
                           record);
            records.push_back(std::move(record));
        }
        sqlite3_reset(select);
        benchmark::DoNotOptimize(records.data());
    }
    sqlite3_finalize(select);
    state.counters["records"] = static_cast<double>(records.size());
}

BENCHMARK(BM_GetFileRecordsUnder)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_GetFileRecordsUnder/min_time:1.000/real_time",
                        "BM_PlainSelect/min_time:1.000/real_time", 2);
    TObject::Free(g_Db);
    sqlite3_close(g_Plain);
    std::filesystem::remove_all(g_Root);
    benchmark::Shutdown();
    return 0;
}
