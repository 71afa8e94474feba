// Copying about 200 MB of media files (20 files of 10 MB) with the suite's
// copy (chunks with a progress routine, temporary name and rename, kept write
// time) against `cp` of the same files in the same run. Prints the ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Platform/System/FileCopy.h"
#include "Platform/System/Process.h"

namespace {

constexpr int FileCount = 20;
constexpr size_t FileSize = 10u << 20;

std::filesystem::path g_Folder;
std::vector<std::string> g_Files;
double g_Best[2] = {1e9, 1e9};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MakeFiles() {
    g_Folder =
        std::filesystem::temp_directory_path() / ("kiv-bench-copy-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Folder / "src");
    std::mt19937 random(1);
    std::string bytes(FileSize, '\0');
    for (int i = 0; i < FileCount; ++i) {
        for (auto& b : bytes) b = static_cast<char>(random());
        const std::string path = (g_Folder / "src" / ("track" + std::to_string(i) + ".mp3")).string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        g_Files.push_back(path);
    }
}

std::filesystem::path FreshTarget(const char* name) {
    const auto target = g_Folder / name;
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    return target;
}

void BM_CopyNativeFile(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const auto target = FreshTarget("kiv");
        state.ResumeTiming();
        const double start = Now();
        int lastPercent = -1;
        for (const std::string& file : g_Files) {
            const auto result =
                Platform::CopyNativeFile(file, (target / std::filesystem::path(file).filename()).string(),
                                         [&](uint64_t done, uint64_t total) {
                                             lastPercent = total ? static_cast<int>(100 * done / total) : 100;
                                             return true;
                                         });
            if (result != Platform::TCopyResult::Ok)
                state.SkipWithError("copy failed");
        }
        benchmark::DoNotOptimize(lastPercent);
        g_Best[0] = std::min(g_Best[0], Now() - start);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileCount * FileSize);
}

void BM_Cp(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const auto target = FreshTarget("cp");
        std::vector<std::string> argv{"/bin/cp"};
        argv.insert(argv.end(), g_Files.begin(), g_Files.end());
        argv.push_back(target.string());
        state.ResumeTiming();
        const double start = Now();
        auto process = Platform::StartProcess(argv);
        int code = -1;
        if (!process || !process->Wait(-1) || !process->GetExitCode(code) || code != 0)
            state.SkipWithError("cp failed");
        g_Best[1] = std::min(g_Best[1], Now() - start);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileCount * FileSize);
}

BENCHMARK(BM_CopyNativeFile)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MakeFiles();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("CopyNativeFile / cp (best of each, %d files of %zu MB): %.2f\n", FileCount, FileSize >> 20,
                g_Best[0] / g_Best[1]);
    std::filesystem::remove_all(g_Folder);
    return 0;
}
