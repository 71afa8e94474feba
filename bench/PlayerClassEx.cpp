// The collection model's PublishChecksums of 20,000 files against plain work
// on the same data, in the same run: the model reads the checksum list from
// the database, writes it in the compressed string-list form and publishes it
// on the channel (a file on the share); the baseline is a plain SQLite SELECT
// of checksum and path of the same 20,000 rows and zlib compression of the
// same bytes (goal: at most 2x). Prints the ratio of real time per iteration.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/PlayerClassEx.h"
#include "PhotoTestDatabase.h"
#include "Platform/System/DriveTable.h"
#include "RatioReporter.h"

namespace {

constexpr int Files = 20000;

// The slots a concrete browser class fills, as far as the benchmark needs.
class TBenchPlayer : public TPlayerClassEx {
public:
    explicit TBenchPlayer(TMusicPhotoDatabase* database) : TPlayerClassEx(nullptr) { SetDatabase(database); }
    void GetFavoritesPropertyName(std::string& name) override { name = "PhotoFavorites"; }
    void GetFileCollectionPropertyName(std::string& name) override { name = "PhotoFileCollection"; }
    void GetChecksumsPropertyName(std::string& name) override { name = "PhotoFileCollectionChecksums"; }
    void GetFileChangedPropertyName(std::string& name) override { name = "PhotoFileChanged"; }
    void GetDeviceFolderName(std::string& name) override { name = "Photo"; }
    void GetDataFolder(std::string& folder) override { folder = "C:\\data\\"; }
};

std::filesystem::path g_Root;
TPhotoTestDatabase* g_Db = nullptr;
TBenchPlayer* g_Model = nullptr;
sqlite3* g_Plain = nullptr;

std::string Checksum(int i) {
    std::string bytes(36, '\0');
    std::mt19937 random(static_cast<uint32_t>(i));
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

std::string PathOf(int i) {
    return "C:\\Pictures\\Trip " + std::to_string(i / 100) + "\\Photo " + std::to_string(i) + ".jpg";
}

void Exec(const char* sql) {
    if (sqlite3_exec(g_Plain, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

void Setup() {
    g_Root = std::filesystem::temp_directory_path() /
             ("kiv-bench-modelex-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Root / "c" / "db");
    std::filesystem::create_directories(g_Root / "e" / "zq-share" / "Photo");
    setenv("KIV_ROOT", g_Root.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + (g_Root / "c").string() + ";E=" + (g_Root / "e").string()).c_str(), 1);
    Platform::ReloadDriveTable();
    SetProductType(2);
    g_Db = TDatabaseClass::Create<TPhotoTestDatabase>(nullptr);
    g_Db->SetDirectory("C:\\db\\");
    if (!g_Db->RecreateDatabase())
        std::abort();
    g_Db->Engine().StartTransaction();
    for (int i = 0; i < Files; ++i) g_Db->AddFileRow(PathOf(i), Checksum(i));
    g_Db->Engine().Commit();
    g_Model = TPlayerClass::Create<TBenchPlayer>(g_Db);
    if (!g_Model->Sac())
        std::abort();

    if (sqlite3_open((g_Root / "plain.sqlite").c_str(), &g_Plain) != SQLITE_OK)
        std::abort();
    Exec(
        "PRAGMA journal_mode=WAL; CREATE TABLE F(Id INTEGER PRIMARY KEY, FilePath VARCHAR(250), Checksum "
        "BLOB(36));"
        "CREATE INDEX FC ON F(Checksum); BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(g_Plain, "INSERT INTO F(FilePath, Checksum) VALUES(?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < Files; ++i) {
        const std::string path = PathOf(i), checksum = Checksum(i);
        sqlite3_bind_text(insert, 1, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, checksum.data(), static_cast<int>(checksum.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec("COMMIT");
}

void BM_PublishChecksums(benchmark::State& state) {
    for (auto _ : state) g_Model->PublishChecksums();
}

void BM_PlainSelectAndCompress(benchmark::State& state) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(g_Plain, "SELECT Checksum, FilePath FROM F ORDER BY Checksum", -1, &select, nullptr);
    std::string bytes;
    std::vector<unsigned char> packed;
    for (auto _ : state) {
        bytes.clear();
        while (sqlite3_step(select) == SQLITE_ROW) {
            bytes.append(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                         static_cast<size_t>(sqlite3_column_bytes(select, 0)));
            bytes.append(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                         static_cast<size_t>(sqlite3_column_bytes(select, 1)));
        }
        sqlite3_reset(select);
        uLongf length = compressBound(bytes.size());
        packed.resize(length);
        if (compress(packed.data(), &length, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()) !=
            Z_OK)
            std::abort();
        benchmark::DoNotOptimize(packed.data());
    }
    sqlite3_finalize(select);
}

BENCHMARK(BM_PublishChecksums)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PlainSelectAndCompress)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_PublishChecksums/min_time:1.000/real_time",
                        "BM_PlainSelectAndCompress/min_time:1.000/real_time", 2);
    benchmark::Shutdown();
    TObject::Free(g_Model);
    TObject::Free(g_Db);
    sqlite3_close(g_Plain);
    std::filesystem::remove_all(g_Root);
    return 0;
}
