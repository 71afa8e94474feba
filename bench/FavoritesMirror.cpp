// The favourites mirror's first pass against a plain baseline in the same run:
// 10,000 files of 10 KB in 20 folders added to an empty share folder (scan,
// queue, one copy per file through a temporary name, times kept) against
// `cp -r --preserve=timestamps` of the same tree.
// Goal: the first pass >= 0.8x cp's throughput (time <= 1.25x).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/Process.h"
#include "Tray/Mirror/WebFavoriteMonitor.h"

namespace {

constexpr int FileCount = 10000;
constexpr size_t FileSize = 10240;

std::filesystem::path g_Root;
double g_Best[2] = {1e9, 1e9};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::filesystem::path Favorites() {
    return g_Root / "c" / "home" / "ann" / "Favorites" / "KivMaster 5";
}

void MakeFiles() {
    g_Root = std::filesystem::temp_directory_path() /
             ("kiv-bench-mirror-" + std::to_string(std::random_device()()));
    const std::string drives = "C=" + (g_Root / "c").string() + ";E=" + (g_Root / "e").string();
    ::setenv("KIV_DRIVES", drives.c_str(), 1);
    ::setenv("KIV_ROOT", g_Root.c_str(), 1);
    ::setenv("HOME", (g_Root / "c" / "home" / "ann").c_str(), 1);
    Platform::ReloadDriveTable();
    std::filesystem::create_directories(g_Root / "e");
    {
        Platform::TRegistry registry;
        registry.OpenKey(KivLinkMediaKey, true);
        registry.WriteString("AbsoluteSharePath", "E:\\zq-share");
    }
    std::mt19937 random(1);
    std::string bytes(FileSize, '\0');
    for (int i = 0; i < FileCount; ++i) {
        for (auto& b : bytes) b = static_cast<char>(random());
        const auto path =
            Favorites() / ("folder" + std::to_string(i % 20)) / ("photo" + std::to_string(i) + ".jpg");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

class TCountingHandler : public TFileChangedEventHandler {
public:
    explicit TCountingHandler(std::atomic<int>& copies) : m_Copies(copies) {}
    bool CopyNative(const std::string& source, const std::string& target) override {
        const bool ok = TFileChangedEventHandler::CopyNative(source, target);
        // Only the last copy wakes the timing thread: a wake-up per copy is a
        // system call and a context switch per file that cp does not pay.
        if (m_Copies.fetch_add(1) + 1 == FileCount)
            m_Copies.notify_all();
        return ok;
    }

private:
    std::atomic<int>& m_Copies;
};

void BM_MirrorFirstPass(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(g_Root / "e" / "zq-share");
        std::atomic<int> copies{0};
        TWebFavoriteMonitor monitor(std::make_unique<TCountingHandler>(copies), TMirrorWatchMode::Events);
        state.ResumeTiming();
        const double start = Now();
        monitor.InitialPass();
        // Sleeps rather than spins: the command thread needs the processor.
        for (int seen = copies.load(); seen < FileCount; seen = copies.load()) copies.wait(seen);
        g_Best[0] = std::min(g_Best[0], Now() - start);
        state.PauseTiming();
        if (!std::filesystem::exists(g_Root / "e" / "zq-share" / "Favorites" / "folder7" / "photo9987.jpg"))
            state.SkipWithError("the pass left files out");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileCount * FileSize);
}

void BM_CpTree(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(g_Root / "e" / "cp");
        std::filesystem::create_directories(g_Root / "e" / "cp");
        std::vector<std::string> argv{"/bin/cp", "-r", "--preserve=timestamps", Favorites().string(),
                                      (g_Root / "e" / "cp" / "Favorites").string()};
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

BENCHMARK(BM_MirrorFirstPass)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_CpTree)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MakeFiles();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("first pass / cp -r (best of each, %d files of %zu KB): %.2f (goal <= 1.25)\n", FileCount,
                FileSize >> 10, g_Best[0] / g_Best[1]);
    std::filesystem::remove_all(g_Root);
    return 0;
}
