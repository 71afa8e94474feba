// Case-insensitive, language-aware comparison against the plain byte
// comparison in the same run: sorting 20,000 media names, and filling a sorted
// case-insensitive TStringList against a std::vector kept sorted by strcmp.
// Prints the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Platform/Classes/Strings.h"
#include "Platform/Text/TextUtils.h"

namespace {

const std::vector<std::string>& Names() {
    static std::vector<std::string> names = [] {
        static const char* words[] = {"Äpfel", "Birne",  "éclair", "Zebra", "Öl",  "Straße",
                                      "album", "Artist", "Photo",  "IMG",   "Mai", "Été",
                                      "Ωμέγα", "road",   "Summer", "winter"};
        std::mt19937 rng(11);
        std::vector<std::string> r;
        for (int i = 0; i < 20000; ++i)
            r.push_back(std::string(words[rng() % 16]) + " " + words[rng() % 16] + " " +
                        std::to_string(rng() % 1000));
        return r;
    }();
    return names;
}

double g_Best[4] = {1e9, 1e9, 1e9, 1e9};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class F>
void Timed(benchmark::State& state, int slot, F body) {
    for (auto _ : state) {
        double t0 = Now();
        body();
        g_Best[slot] = std::min(g_Best[slot], Now() - t0);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Names().size()));
}

void BM_SortAnsiCompareText(benchmark::State& state) {
    Timed(state, 0, [] {
        std::vector<std::string> v = Names();
        std::sort(v.begin(), v.end(),
                  [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
        benchmark::DoNotOptimize(v.data());
    });
}

void BM_SortStrcmp(benchmark::State& state) {
    Timed(state, 1, [] {
        std::vector<std::string> v = Names();
        std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
            return std::strcmp(a.c_str(), b.c_str()) < 0;
        });
        benchmark::DoNotOptimize(v.data());
    });
}

void BM_SortedStringListAdd(benchmark::State& state) {
    Timed(state, 2, [] {
        TStringList list;
        list.SetSorted(true);
        for (const auto& n : Names()) list.Add(n);
        benchmark::DoNotOptimize(list.Count());
    });
}

void BM_SortedVectorInsertStrcmp(benchmark::State& state) {
    Timed(state, 3, [] {
        std::vector<std::string> v;
        for (const auto& n : Names()) {
            auto it = std::lower_bound(v.begin(), v.end(), n, [](const std::string& a, const std::string& b) {
                return std::strcmp(a.c_str(), b.c_str()) < 0;
            });
            if (it == v.end() || *it != n)
                v.insert(it, n);
        }
        benchmark::DoNotOptimize(v.data());
    });
}

}  // namespace

BENCHMARK(BM_SortAnsiCompareText)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortStrcmp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortedStringListAdd)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortedVectorInsertStrcmp)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("ratio sort (AnsiCompareText / strcmp, best run): %.2fx\n", g_Best[0] / g_Best[1]);
    std::printf("ratio sorted insert (TStringList / vector+strcmp, best run): %.2fx\n",
                g_Best[2] / g_Best[3]);
    benchmark::Shutdown();
    return 0;
}
