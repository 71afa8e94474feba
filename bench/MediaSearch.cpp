// The search engine's walks against plain walks of the same tree in the same
// run: a generated tree of 2,000 folders holding 20,000 files (three in ten of
// them pictures) is walked by the update walk and the complete walk, by
// `find <dir> -type f` and by nftw (physical walk, every entry stat'ed).
// Prints the ratios of the best runs.

#include <benchmark/benchmark.h>
#include <ftw.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MediaLibrary/SearchEngine.h"
#include "Platform/System/DriveTable.h"

namespace fs = std::filesystem;

namespace {

constexpr int TopFolders = 40;
constexpr int SubFolders = 50;  // per top folder: 2,000 folders
constexpr int FilesPerFolder = 10;

std::string g_Tree;
TStringList g_Masks;
double g_Best[4] = {1e9, 1e9, 1e9, 1e9};
int g_Counts[4] = {};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MakeTree() {
    std::string pattern = (fs::temp_directory_path() / "kivbench-search-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_Tree = pattern;
    for (int t = 0; t < TopFolders; ++t) {
        for (int s = 0; s < SubFolders; ++s) {
            const fs::path folder =
                fs::path(g_Tree) / ("top" + std::to_string(t)) / ("sub" + std::to_string(s));
            fs::create_directories(folder);
            for (int f = 0; f < FilesPerFolder; ++f) {
                const bool picture = f % 4 == 0;
                const fs::path file = folder / ("file" + std::to_string(f) + (picture ? ".jpg" : ".dat"));
                std::ofstream(file).put('x');
                fs::resize_file(file, picture ? 4096 : 512);
            }
        }
    }
    setenv("KIV_DRIVES", ("C=" + g_Tree).c_str(), 1);
    Platform::ReloadDriveTable();
    g_Masks.Add(".jpg");
    g_Masks.Add(".png");
}

class TCounter : public TObject {
public:
    void FileFound(TObject*, const std::string&, const TSearchRec&) { ++Count; }
    int Count = 0;
};

template <class F>
void Timed(benchmark::State& state, int slot, F body) {
    for (auto _ : state) {
        double t0 = Now();
        g_Counts[slot] = body();
        g_Best[slot] = std::min(g_Best[slot], Now() - t0);
    }
    state.counters["files"] = g_Counts[slot];
}

void BM_UpdateSearch(benchmark::State& state) {
    Timed(state, 0, [] {
        TSearchEngine engine;
        TCounter counter;
        engine.SetExtensions(&g_Masks);
        engine.OnFile = TSearchFileEvent::Bind(&counter, &TCounter::FileFound);
        TStringList roots, cuts;
        roots.Add("C:\\");
        engine.UpdateSearch(roots, cuts);
        return counter.Count;
    });
}

void BM_CompleteSearch(benchmark::State& state) {
    Timed(state, 1, [] {
        TSearchEngine engine;
        TCounter counter;
        engine.SetExtensions(&g_Masks);
        engine.OnFile = TSearchFileEvent::Bind(&counter, &TCounter::FileFound);
        engine.SetRootPath("C:\\");
        engine.CompleteSearch();
        return counter.Count;
    });
}

void BM_FindTypeF(benchmark::State& state) {
    Timed(state, 2, [] {
        FILE* pipe = popen(("find '" + g_Tree + "' -type f").c_str(), "r");
        int lines = 0;
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe)) ++lines;
        pclose(pipe);
        return lines;
    });
}

int g_NftwCount = 0;
int CountEntry(const char*, const struct stat*, int type, struct FTW*) {
    if (type == FTW_F)
        ++g_NftwCount;
    return 0;
}

void BM_Nftw(benchmark::State& state) {
    Timed(state, 3, [] {
        g_NftwCount = 0;
        nftw(g_Tree.c_str(), CountEntry, 64, FTW_PHYS);
        return g_NftwCount;
    });
}

BENCHMARK(BM_UpdateSearch)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CompleteSearch)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FindTypeF)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Nftw)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MakeTree();
    benchmark::RunSpecifiedBenchmarks();
    std::printf("tree: %d files; pictures found: update %d, complete %d; find -type f %d, nftw %d\n",
                TopFolders * SubFolders * FilesPerFolder, g_Counts[0], g_Counts[1], g_Counts[2], g_Counts[3]);
    std::printf("ratio update walk / find -type f (best run): %.2fx\n", g_Best[0] / g_Best[2]);
    std::printf("ratio update walk / nftw (best run): %.2fx\n", g_Best[0] / g_Best[3]);
    std::printf("ratio complete walk / find -type f (best run): %.2fx\n", g_Best[1] / g_Best[2]);
    std::printf("ratio complete walk / nftw (best run): %.2fx\n", g_Best[1] / g_Best[3]);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_Tree, ec);
    return 0;
}
