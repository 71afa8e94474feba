// The bus's shared heap against the C library's malloc/free on the same
// pattern: a working set of 64 blocks of 16 to 256 bytes, one freed and one
// allocated per step, as message records come and go in a body. Prints the
// ratio of the two at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SharedIpc/KivMemory.h"

namespace {

constexpr int WorkingSet = 64;

std::vector<uint32_t> Sizes() {
    std::mt19937 random(7);
    std::vector<uint32_t> sizes(4096);
    for (uint32_t& size : sizes) size = 16 + random() % 241;
    return sizes;
}

void BM_BusHeap(benchmark::State& state) {
    std::vector<uint8_t> block(0x40048);
    TKivMemoryManager heap;
    heap.Open(block.data(), static_cast<uint32_t>(block.size()), true, 28);
    std::vector<uint32_t> sizes = Sizes();
    std::vector<void*> live(WorkingSet);
    for (int i = 0; i < WorkingSet; ++i) live[i] = heap.Alloc(sizes[i]);
    size_t step = 0;
    for (auto _ : state) {
        size_t slot = step % WorkingSet;
        heap.Free(live[slot]);
        live[slot] = heap.Alloc(sizes[step % sizes.size()]);
        benchmark::DoNotOptimize(live[slot]);
        ++step;
    }
}
BENCHMARK(BM_BusHeap);

void BM_Malloc(benchmark::State& state) {
    std::vector<uint32_t> sizes = Sizes();
    std::vector<void*> live(WorkingSet);
    for (int i = 0; i < WorkingSet; ++i) live[i] = std::calloc(1, sizes[i]);
    size_t step = 0;
    for (auto _ : state) {
        size_t slot = step % WorkingSet;
        std::free(live[slot]);
        // calloc: the bus heap hands out zeroed memory too.
        live[slot] = std::calloc(1, sizes[step % sizes.size()]);
        benchmark::DoNotOptimize(live[slot]);
        ++step;
    }
    for (void* p : live) std::free(p);
}
BENCHMARK(BM_Malloc);

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) m_Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (m_Times.count("BM_BusHeap") && m_Times.count("BM_Malloc") && m_Times["BM_Malloc"] > 0)
            std::printf("ratio BusHeap/malloc: %.2f\n", m_Times["BM_BusHeap"] / m_Times["BM_Malloc"]);
    }

private:
    std::map<std::string, double> m_Times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
