// The table engine against plain SQLite doing the same work in the same run:
// 100,000 media-file rows inserted in transactions of 1024 rows, then walked
// in the order of the case-insensitive path index. Prints the ratios.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Database/Database.h"
#include "Platform/Database/Table.h"
#include "Platform/Database/TextCompare.h"

namespace fs = std::filesystem;
using namespace Platform;

namespace {

constexpr int Rows = 100000;
constexpr int Batch = 1024;

struct TRowData {
    std::string Path, Name, Checksum;
    int Folder, Length, Location;
};

const std::vector<TRowData>& Data() {
    static std::vector<TRowData> rows = [] {
        std::vector<TRowData> r;
        std::mt19937 rng(7);
        for (int i = 0; i < Rows; ++i) {
            TRowData d;
            int artist = static_cast<int>(rng() % 500), album = static_cast<int>(rng() % 20);
            d.Name = "Track " + std::to_string(i) + ".mp3";
            d.Path = std::string(i % 2 ? "C:\\Music\\" : "c:\\music\\") + "Artist " + std::to_string(artist) +
                     "\\Album " + std::to_string(album) + "\\" + d.Name;
            d.Checksum = std::string(36, static_cast<char>('a' + i % 26));
            d.Folder = artist * 20 + album;
            d.Length = static_cast<int>(rng() % 600);
            d.Location = i % 10 == 0 ? 6 : 1;
            r.push_back(std::move(d));
        }
        return r;
    }();
    return rows;
}

std::string FreshFolder(const char* name) {
    fs::path p = fs::temp_directory_path() / ("kiv-bench-db-" + std::to_string(getpid())) / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

// engine insert, plain insert, engine walk, plain walk, engine edit walk, plain edit walk
double g_Seconds[6] = {0, 0, 0, 0, 0, 0};
void Note(int slot, double seconds) {
    if (g_Seconds[slot] == 0 || seconds < g_Seconds[slot])
        g_Seconds[slot] = seconds;
}
// CPU time of this thread: the comparison should not depend on what else the
// machine runs at the same moment.
double CpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void CreateEngineTable(TDatabase& db) {
    TTable t(&db);
    t.SetTableName("Musicfiles");
    t.FieldDefs().Add("MusicFilesId", TFieldType::ftAutoInc, 0, true);
    t.FieldDefs().Add("FileName", TFieldType::ftString, 250);
    t.FieldDefs().Add("FilePath", TFieldType::ftString, 250);
    t.FieldDefs().Add("FolderId", TFieldType::ftInteger);
    t.FieldDefs().Add("Length", TFieldType::ftInteger);
    t.FieldDefs().Add("Location", TFieldType::ftInteger);
    t.FieldDefs().Add("Checksum", TFieldType::ftBytes, 36);
    t.FieldDefs().Add("HiddenId", TFieldType::ftInteger);
    t.IndexDefs().Add("", "MusicFilesId", ixPrimary | ixUnique);
    t.IndexDefs().Add("PathIndex", "FilePath", ixCaseInsensitive);
    t.IndexDefs().Add("FolderIndex", "FolderId", 0);
    t.IndexDefs().Add("LocationIndex", "Location", 0);
    t.CreateTable();
}

void EngineInsert(TDatabase& db) {
    TTable t(&db);
    t.SetTableName("Musicfiles");
    t.Open();
    TField* name = t.FieldByName("FileName");
    TField* path = t.FieldByName("FilePath");
    TField* folder = t.FieldByName("FolderId");
    TField* length = t.FieldByName("Length");
    TField* location = t.FieldByName("Location");
    TField* checksum = t.FieldByName("Checksum");
    TField* hidden = t.FieldByName("HiddenId");
    const auto& rows = Data();
    for (int i = 0; i < Rows; ++i) {
        if (i % Batch == 0)
            db.StartTransaction();
        const TRowData& d = rows[static_cast<size_t>(i)];
        t.Append();
        name->SetAsString(d.Name);
        path->SetAsString(d.Path);
        folder->SetAsInteger(d.Folder);
        length->SetAsInteger(d.Length);
        location->SetAsInteger(d.Location);
        checksum->SetAsBytes(d.Checksum);
        hidden->SetAsInteger(-1);
        t.Post();
        if (i % Batch == Batch - 1 || i == Rows - 1)
            db.Commit();
    }
}

int64_t EngineWalk(TDatabase& db) {
    TTable t(&db);
    t.SetTableName("Musicfiles");
    t.SetIndexName("PathIndex");
    t.Open();
    TField* path = t.FieldByName("FilePath");
    TField* length = t.FieldByName("Length");
    int64_t sum = 0;
    for (t.First(); !t.Eof(); t.Next())
        sum += static_cast<int64_t>(path->AsString().size()) + length->AsInteger();
    return sum;
}

// A filtered cursor walks the local files while a second cursor on the same
// table edits each one (the link pass of the upgrade has this shape).
int64_t EngineEditWalk(TDatabase& db) {
    TTable walk(&db), edit(&db);
    walk.SetTableName("Musicfiles");
    walk.SetFilter("Location <> 6");
    walk.SetFiltered(true);
    walk.Open();
    edit.SetTableName("Musicfiles");
    edit.Open();
    TField* id = walk.FieldByName("MusicFilesId");
    TField* hidden = edit.FieldByName("HiddenId");
    int64_t n = 0;
    db.StartTransaction();
    for (walk.First(); !walk.Eof(); walk.Next()) {
        if (!edit.FindKey({id->AsInteger()}))
            continue;
        edit.Edit();
        hidden->SetAsInteger(static_cast<int>(n++ % 3) - 1);
        edit.Post();
    }
    db.Commit();
    return n;
}

// --- plain SQLite ---

struct TPlain {
    sqlite3* Db = nullptr;
    explicit TPlain(const std::string& folder) {
        if (sqlite3_open((folder + "/plain.sqlite").c_str(), &Db) != SQLITE_OK)
            throw std::runtime_error("open");
        sqlite3_create_collation(
            Db, "KIVTEXT", SQLITE_UTF8, nullptr, [](void*, int n1, const void* p1, int n2, const void* p2) {
                return DatabaseCompareText(
                    std::string_view(static_cast<const char*>(p1), static_cast<size_t>(n1)),
                    std::string_view(static_cast<const char*>(p2), static_cast<size_t>(n2)));
            });
        Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    }
    ~TPlain() { sqlite3_close(Db); }
    void Exec(const char* sql) {
        if (sqlite3_exec(Db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(Db));
    }
};

void PlainCreate(TPlain& p) {
    p.Exec(
        "CREATE TABLE Musicfiles (MusicFilesId INTEGER PRIMARY KEY AUTOINCREMENT, FileName VARCHAR(250), "
        "FilePath VARCHAR(250), FolderId INTEGER, Length INTEGER, Location INTEGER, Checksum BLOB(36), "
        "HiddenId INTEGER);"
        "CREATE INDEX PathIndex ON Musicfiles (FilePath COLLATE KIVTEXT);"
        "CREATE INDEX FolderIndex ON Musicfiles (FolderId);"
        "CREATE INDEX LocationIndex ON Musicfiles (Location);");
}

void PlainInsert(TPlain& p) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        p.Db,
        "INSERT INTO Musicfiles (FileName, FilePath, FolderId, Length, Location, Checksum, HiddenId) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        -1, &s, nullptr);
    const auto& rows = Data();
    for (int i = 0; i < Rows; ++i) {
        if (i % Batch == 0)
            p.Exec("BEGIN IMMEDIATE");
        const TRowData& d = rows[static_cast<size_t>(i)];
        sqlite3_bind_text(s, 1, d.Name.data(), static_cast<int>(d.Name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, d.Path.data(), static_cast<int>(d.Path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 3, d.Folder);
        sqlite3_bind_int(s, 4, d.Length);
        sqlite3_bind_int(s, 5, d.Location);
        sqlite3_bind_blob(s, 6, d.Checksum.data(), static_cast<int>(d.Checksum.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 7, -1);
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(p.Db));
        sqlite3_reset(s);
        if (i % Batch == Batch - 1 || i == Rows - 1)
            p.Exec("COMMIT");
    }
    sqlite3_finalize(s);
}

int64_t PlainWalk(TPlain& p) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        p.Db,
        "SELECT rowid, MusicFilesId, FileName, FilePath, FolderId, Length, Location, Checksum, HiddenId "
        "FROM Musicfiles ORDER BY FilePath COLLATE KIVTEXT, rowid",
        -1, &s, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::string path(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)),
                         static_cast<size_t>(sqlite3_column_bytes(s, 3)));
        sum += static_cast<int64_t>(path.size()) + sqlite3_column_int(s, 5);
    }
    sqlite3_finalize(s);
    return sum;
}

// Each iteration runs the engine and the plain baseline back to back, so both
// meet the same machine load; the ratio compares the best thread CPU times.
int64_t PlainEditWalk(TPlain& p) {
    sqlite3_stmt* walk = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(p.Db, "SELECT MusicFilesId FROM Musicfiles WHERE Location <> 6 ORDER BY rowid", -1,
                       &walk, nullptr);
    sqlite3_prepare_v2(p.Db, "UPDATE Musicfiles SET HiddenId = ? WHERE rowid = ?", -1, &update, nullptr);
    int64_t n = 0;
    p.Exec("BEGIN IMMEDIATE");
    while (sqlite3_step(walk) == SQLITE_ROW) {
        sqlite3_bind_int(update, 1, static_cast<int>(n++ % 3) - 1);
        sqlite3_bind_int64(update, 2, sqlite3_column_int64(walk, 0));
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    p.Exec("COMMIT");
    sqlite3_finalize(walk);
    sqlite3_finalize(update);
    return n;
}

void BM_Insert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TDatabase db;
        db.SetDirectory(FreshFolder("engine-insert"));
        db.Open();
        CreateEngineTable(db);
        auto plainFolder = FreshFolder("plain-insert");
        TPlain p(plainFolder);
        PlainCreate(p);
        state.ResumeTiming();
        double t0 = CpuNow();
        EngineInsert(db);
        double t1 = CpuNow();
        PlainInsert(p);
        double t2 = CpuNow();
        Note(0, t1 - t0);
        Note(1, t2 - t1);
    }
    state.SetItemsProcessed(state.iterations() * Rows * 2);
}

void BM_WalkCaseInsensitive(benchmark::State& state) {
    TDatabase db;
    db.SetDirectory(FreshFolder("engine-walk"));
    db.Open();
    CreateEngineTable(db);
    EngineInsert(db);
    auto folder = FreshFolder("plain-walk");
    TPlain p(folder);
    PlainCreate(p);
    PlainInsert(p);
    for (auto _ : state) {
        double t0 = CpuNow();
        benchmark::DoNotOptimize(EngineWalk(db));
        double t1 = CpuNow();
        benchmark::DoNotOptimize(PlainWalk(p));
        double t2 = CpuNow();
        Note(2, t1 - t0);
        Note(3, t2 - t1);
    }
    state.SetItemsProcessed(state.iterations() * Rows * 2);
}

void BM_FilteredWalkEditingEachRow(benchmark::State& state) {
    TDatabase db;
    db.SetDirectory(FreshFolder("engine-edit"));
    db.Open();
    CreateEngineTable(db);
    EngineInsert(db);
    auto folder = FreshFolder("plain-edit");
    TPlain p(folder);
    PlainCreate(p);
    PlainInsert(p);
    for (auto _ : state) {
        double t0 = CpuNow();
        benchmark::DoNotOptimize(EngineEditWalk(db));
        double t1 = CpuNow();
        benchmark::DoNotOptimize(PlainEditWalk(p));
        double t2 = CpuNow();
        Note(4, t1 - t0);
        Note(5, t2 - t1);
    }
}

BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkCaseInsensitive)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_FilteredWalkEditingEachRow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Seconds[1] > 0 && g_Seconds[0] > 0)
        std::printf(
            "insert 100000 rows, 1024 per transaction: engine %.0f ms, plain SQLite %.0f ms, ratio %.2fx\n",
            g_Seconds[0] * 1000, g_Seconds[1] * 1000, g_Seconds[0] / g_Seconds[1]);
    if (g_Seconds[3] > 0 && g_Seconds[2] > 0)
        std::printf("walk by case-insensitive index: engine %.0f ms, plain SQLite %.0f ms, ratio %.2fx\n",
                    g_Seconds[2] * 1000, g_Seconds[3] * 1000, g_Seconds[2] / g_Seconds[3]);
    if (g_Seconds[5] > 0 && g_Seconds[4] > 0)
        std::printf(
            "filtered walk editing each row (no goal set): engine %.0f ms, plain SQLite %.0f ms, ratio "
            "%.2fx\n",
            g_Seconds[4] * 1000, g_Seconds[5] * 1000, g_Seconds[4] / g_Seconds[5]);
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("kiv-bench-db-" + std::to_string(getpid())), ec);
    return 0;
}
