// Media fingerprints of a set of files against plain reads in the same run:
// fingerprinting every file (open, the fingerprint's block reads and window
// tests) against opening every file and reading exactly the same blocks, and
// against reading every file whole (what `cat` does). Half the files are
// random bytes (the first block qualifies), half are zeros under kind 0 (no
// window qualifies, so both passes run to the end). Prints the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "MediaLibrary/KivMediaCheckSum.h"
#include "Platform/Classes/FileStream.h"

namespace {

struct TBenchFile {
    std::string Path;
    uint8_t Kind;
    std::vector<std::pair<int64_t, int64_t>> Reads;  // (position, count) the fingerprint makes
};

// Records the reads of the stream it wraps.
class TRecordingStream : public TStream {
public:
    TRecordingStream(TStream& inner, std::vector<std::pair<int64_t, int64_t>>& reads)
        : m_Inner(inner), m_Reads(reads) {}
    int64_t Read(void* buffer, int64_t count) override {
        m_Reads.emplace_back(m_Inner.GetPosition(), count);
        return m_Inner.Read(buffer, count);
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return m_Inner.Seek(offset, origin); }
    int64_t GetSize() override { return m_Inner.GetSize(); }

private:
    TStream& m_Inner;
    std::vector<std::pair<int64_t, int64_t>>& m_Reads;
};

std::filesystem::path g_Folder;
std::vector<TBenchFile> g_Files;
double g_Best[3] = {1e9, 1e9, 1e9};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MakeFiles() {
    g_Folder = std::filesystem::temp_directory_path() /
               ("kiv-bench-checksum-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Folder);
    std::mt19937 random(1);
    const int64_t sizes[] = {300, 5000, 60000, 500000, 2000000, 3000000, 6000000, 8000000};
    int n = 0;
    for (int64_t size : sizes) {
        for (bool zeros : {false, true}) {
            std::string bytes(static_cast<size_t>(size), '\0');
            if (!zeros)
                for (char& c : bytes) c = static_cast<char>(random());
            TBenchFile file{(g_Folder / ("file" + std::to_string(n++) + ".mpg")).string(),
                            static_cast<uint8_t>(zeros ? 0 : 1),
                            {}};
            TFileStream out(file.Path, fmCreate);
            out.WriteBuffer(bytes.data(), size);
            g_Files.push_back(std::move(file));
        }
    }
    for (TBenchFile& file : g_Files) {
        TFileStream in(file.Path, fmOpenRead);
        TRecordingStream recording(in, file.Reads);
        TKivMediaDigest digest;
        TKivMediaCheckSum().Calculate(recording, -1, digest, file.Kind);
    }
}

template <class F>
void Timed(benchmark::State& state, int slot, F body) {
    for (auto _ : state) {
        double t0 = Now();
        body();
        g_Best[slot] = std::min(g_Best[slot], Now() - t0);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_Files.size()));
}

void BM_Fingerprint(benchmark::State& state) {
    Timed(state, 0, [] {
        for (const TBenchFile& file : g_Files) {
            TFileStream in(file.Path, fmOpenRead | fmShareDenyWrite);
            TKivMediaDigest digest;
            TKivMediaCheckSum().Calculate(in, in.GetSize(), digest, file.Kind);
            benchmark::DoNotOptimize(digest);
        }
    });
}

void BM_PlainReadSameBlocks(benchmark::State& state) {
    Timed(state, 1, [] {
        uint8_t buffer[512];
        for (const TBenchFile& file : g_Files) {
            TFileStream in(file.Path, fmOpenRead);
            benchmark::DoNotOptimize(in.GetSize());
            for (const auto& [position, count] : file.Reads) {
                in.Seek(position, TSeekOrigin::soBeginning);
                in.Read(buffer, count);
            }
            benchmark::DoNotOptimize(buffer);
        }
    });
}

void BM_ReadWholeFiles(benchmark::State& state) {
    Timed(state, 2, [] {
        std::vector<uint8_t> buffer(1 << 16);
        for (const TBenchFile& file : g_Files) {
            TFileStream in(file.Path, fmOpenRead);
            while (in.Read(buffer.data(), static_cast<int64_t>(buffer.size())) > 0) {
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    });
}

BENCHMARK(BM_Fingerprint)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PlainReadSameBlocks)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_ReadWholeFiles)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    MakeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    size_t reads = 0;
    for (const TBenchFile& file : g_Files) reads += file.Reads.size();
    std::printf(
        "fingerprint %zu files (%zu block reads): %.1f us, same blocks read plainly %.1f us, ratio %.2fx\n",
        g_Files.size(), reads, g_Best[0] * 1e6, g_Best[1] * 1e6, g_Best[0] / g_Best[1]);
    std::printf("reading the same files whole: %.1f us (fingerprint takes %.3fx of that)\n", g_Best[2] * 1e6,
                g_Best[0] / g_Best[2]);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_Folder);
    return 0;
}
