// The media database's backup (the engine's snapshot of a 100,000-file-row
// database into "Backup\", then the version file) against `cp` of the same
// database file in the same run. Prints the ratio (goal: at most 2).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Platform/System/DriveTable.h"
#include "Platform/System/Process.h"
#include "TestDatabase.h"

namespace {

constexpr int Rows = 100000;

std::filesystem::path g_Root;
TTestDatabase* g_Db = nullptr;
double g_Best[3] = {1e9, 1e9, 1e9};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string LiveFile() {
    return (g_Root / "c" / "db" / "Database.sqlite").string();
}

void MakeDatabase() {
    g_Root = std::filesystem::temp_directory_path() /
             ("kiv-bench-backup-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Root / "c" / "db");
    setenv("KIV_ROOT", g_Root.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + (g_Root / "c").string()).c_str(), 1);
    Platform::ReloadDriveTable();
    g_Db = TDatabaseClass::Create<TTestDatabase>(nullptr);
    g_Db->SetDirectory("C:\\db\\");
    if (!g_Db->RecreateDatabase())
        std::abort();
    g_Db->AddRows("Artist\\Album\\Track ", Rows);
    // A clean close moves the log into the file, so `cp` copies every row.
    g_Db->SetConnected(false);
    if (!g_Db->OpenExistingDatabase())
        std::abort();
}

void BM_CreateBackup(benchmark::State& state) {
    for (auto _ : state) {
        const double start = Now();
        g_Db->CreateBackup();
        g_Best[0] = std::min(g_Best[0], Now() - start);
    }
    if (!g_Db->VerifyBackup())
        state.SkipWithError("the backup does not verify");
}

bool Run(const std::vector<std::string>& argv) {
    auto process = Platform::StartProcess(argv);
    int code = -1;
    return process && process->Wait(-1) && process->GetExitCode(code) && code == 0;
}

void BM_Cp(benchmark::State& state) {
    const std::string target = (g_Root / "copy.sqlite").string();
    for (auto _ : state) {
        const double start = Now();
        if (!Run({"/bin/cp", LiveFile(), target}))
            state.SkipWithError("cp failed");
        g_Best[1] = std::min(g_Best[1], Now() - start);
    }
}

// The backup is durable (its file and folder are flushed before it counts), so
// the like-for-like baseline is a copy followed by a flush of that file.
void BM_CpAndSync(benchmark::State& state) {
    const std::string target = (g_Root / "copy.sqlite").string();
    for (auto _ : state) {
        const double start = Now();
        if (!Run({"/bin/cp", LiveFile(), target}) || !Run({"/bin/sync", target}))
            state.SkipWithError("cp or sync failed");
        g_Best[2] = std::min(g_Best[2], Now() - start);
    }
}

BENCHMARK(BM_CreateBackup)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_CpAndSync)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MakeDatabase();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("CreateBackup / cp (best of each, %d file rows, %ju MB): %.2f (goal <= 2)\n", Rows,
                static_cast<uintmax_t>(std::filesystem::file_size(LiveFile()) >> 20), g_Best[0] / g_Best[1]);
    std::printf("CreateBackup / (cp + sync of the copy): %.2f\n", g_Best[0] / g_Best[2]);
    TObject::Free(g_Db);
    std::filesystem::remove_all(g_Root);
    return 0;
}
