// Synchronisation against plain baselines in the same run:
// - CopyFiles of 10 files of 20 MB from C: to E: (chunked copy, temporary name,
//   rename over the target, kept time) against `cp` of the same files;
// - a pass over 10,000 pairs where nothing changed (load SyncDB.kiv, refresh
//   every pair, save) against a loop that stats both files of every pair and
//   reads the blocks a fingerprint reads.
// Goals: CopyFiles time <= 1.11x cp (>= 0.9x its throughput); pass <= 1.5x.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Platform/System/Process.h"
#include "Tray/Sync/SyncCopy.h"
#include "Tray/Sync/SyncDb.h"

namespace {

constexpr int LargeCount = 10;
constexpr size_t LargeSize = 20u << 20;
constexpr int PairCount = 10000;

std::filesystem::path g_Root;
std::vector<TFileCopyRecord> g_Large;
std::vector<std::string> g_LargeNative;
// Best time of each benchmark, in the order they are declared.
double g_Best[4] = {1e9, 1e9, 1e9, 1e9};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes, time_t mtime) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void MakeFiles() {
    g_Root =
        std::filesystem::temp_directory_path() / ("kiv-bench-sync-" + std::to_string(std::random_device()()));
    const std::string drives = "C=" + (g_Root / "c").string() + ";E=" + (g_Root / "e").string();
    ::setenv("KIV_DRIVES", drives.c_str(), 1);
    ::setenv("KIV_ROOT", g_Root.c_str(), 1);
    std::mt19937 random(1);
    std::string bytes(LargeSize, '\0');
    for (int i = 0; i < LargeCount; ++i) {
        for (auto& b : bytes) b = static_cast<char>(random());
        const std::string name = "track" + std::to_string(i) + ".mp3";
        WriteBytes(g_Root / "c" / "large" / name, bytes, 1600000000);
        g_Large.push_back({"C:\\large\\" + name, "E:\\large\\" + name});
        g_LargeNative.push_back((g_Root / "c" / "large" / name).string());
    }
    // Pairs in step: the same bytes and time on both sides, sizes of small
    // pictures and tags up to a few fingerprint blocks.
    TSyncDb db("C:\\db\\SyncDB.kiv", nullptr);
    db.AddRecord("QTUNESSTART", "VERSION 1.0", TSyncSection::Music);
    for (int i = 0; i < PairCount; ++i) {
        const size_t size = 1000 + random() % 30000;
        std::string data(size, '\0');
        for (auto& b : data) b = static_cast<char>(random());
        const std::string name = "d" + std::to_string(i / 500) + "/p" + std::to_string(i) + ".jpg";
        WriteBytes(g_Root / "c" / "pairs" / name, data, 1500000000 + i);
        WriteBytes(g_Root / "e" / "pairs" / name, data, 1500000000 + i);
        std::string suite = name;
        suite[suite.find('/')] = '\\';
        db.AddRecord("C:\\pairs\\" + suite, "E:\\pairs\\" + suite, TSyncSection::Music);
    }
    db.AddRecord("QTUNESEND", "", TSyncSection::Music);
    db.Save();
}

void BM_SyncCopyFiles(benchmark::State& state) {
    TSyncCopy copy(nullptr, "C:\\db\\UnSyncFiles.kiv");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(g_Root / "e" / "large");
        std::filesystem::create_directories(g_Root / "e" / "large");
        state.ResumeTiming();
        const double start = Now();
        copy.CopyFiles(g_Large);
        g_Best[0] = std::min(g_Best[0], Now() - start);
        if (copy.Count() != LargeCount)
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LargeCount * LargeSize);
}

void BM_CpLarge(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(g_Root / "e" / "cp");
        std::filesystem::create_directories(g_Root / "e" / "cp");
        std::vector<std::string> argv{"/bin/cp", "--preserve=timestamps"};
        argv.insert(argv.end(), g_LargeNative.begin(), g_LargeNative.end());
        argv.push_back((g_Root / "e" / "cp").string());
        state.ResumeTiming();
        const double start = Now();
        auto process = Platform::StartProcess(argv);
        int code = -1;
        if (!process || !process->Wait(-1) || !process->GetExitCode(code) || code != 0)
            state.SkipWithError("cp failed");
        g_Best[1] = std::min(g_Best[1], Now() - start);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LargeCount * LargeSize);
}

void BM_UnchangedPass(benchmark::State& state) {
    TSyncDb db("C:\\db\\SyncDB.kiv", nullptr);
    for (auto _ : state) {
        const double start = Now();
        db.Load();
        if (!db.Refresh() || db.Select([](const TDbRecord& r) { return r.Updated; }).size() != 0)
            state.SkipWithError("the pass found changes");
        db.Save();
        db.Clear();
        g_Best[2] = std::min(g_Best[2], Now() - start);
    }
}

void BM_StatAndReadLoop(benchmark::State& state) {
    std::vector<std::string> files;
    for (int i = 0; i < PairCount; ++i) {
        const std::string name = "d" + std::to_string(i / 500) + "/p" + std::to_string(i) + ".jpg";
        files.push_back((g_Root / "c" / "pairs" / name).string());
        files.push_back((g_Root / "e" / "pairs" / name).string());
    }
    std::vector<char> buffer(10240);
    for (auto _ : state) {
        const double start = Now();
        int64_t sum = 0;
        for (const std::string& file : files) {
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0)
                continue;
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            sum += ::read(fd, buffer.data(), buffer.size());
            if (st.st_size > 10240)
                sum += ::pread(fd, buffer.data(), buffer.size(), st.st_size - 10240);
            ::close(fd);
        }
        benchmark::DoNotOptimize(sum);
        g_Best[3] = std::min(g_Best[3], Now() - start);
    }
}

BENCHMARK(BM_SyncCopyFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CpLarge)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_UnchangedPass)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_StatAndReadLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MakeFiles();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("CopyFiles / cp (best of each, %d files of %zu MB): %.2f (goal <= 1.11)\n", LargeCount,
                LargeSize >> 20, g_Best[0] / g_Best[1]);
    std::printf("unchanged pass / stat-and-read loop (best of each, %d pairs): %.2f (goal <= 1.5)\n",
                PairCount, g_Best[2] / g_Best[3]);
    std::filesystem::remove_all(g_Root);
    return 0;
}
