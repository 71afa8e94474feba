// Item identifier lists and string-list streams against plain baselines in
// the same run: filling and copying a TDbIdList of 100,000 named file ids
// against a std::vector of plain records (with std::string texts), and loading
// a 20,000-entry string-list stream against copying its bytes with memcpy.
// Prints the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MediaLibrary/DbId.h"
#include "MediaLibrary/MusicStringList.h"

namespace {

constexpr int IdCount = 100000;

struct TPlainId {
    int32_t ViewId, GroupId, FileId;
    std::string Name, SortKey;
    int32_t Number;
    uint8_t Kind;
    int32_t Flags;
};

double g_Best[6] = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class F>
void Timed(benchmark::State& state, int slot, int64_t items, F body) {
    for (auto _ : state) {
        double t0 = Now();
        body();
        g_Best[slot] = std::min(g_Best[slot], Now() - t0);
    }
    state.SetItemsProcessed(state.iterations() * items);
}

std::string NameOf(int i) {
    return "IMG_" + std::to_string(100000 + i) + " holiday picture.jpg";
}

const TDbIdList& FilledList() {
    static TDbIdList list = [] {
        TDbIdList l;
        for (int i = 0; i < IdCount; ++i) l.AddItem(2, i / 100, i, NameOf(i), "", 0, 2);
        return l;
    }();
    return list;
}

const std::vector<TPlainId>& FilledVector() {
    static std::vector<TPlainId> v = [] {
        std::vector<TPlainId> r;
        for (int i = 0; i < IdCount; ++i) r.push_back({2, i / 100, i, NameOf(i), "", 0, 2, 0});
        return r;
    }();
    return v;
}

void BM_DbIdListFill(benchmark::State& state) {
    Timed(state, 0, IdCount, [] {
        TDbIdList list;
        for (int i = 0; i < IdCount; ++i) list.AddItem(2, i / 100, i, NameOf(i), "", 0, 2);
        benchmark::DoNotOptimize(list.Count());
    });
}

void BM_PlainVectorFill(benchmark::State& state) {
    Timed(state, 1, IdCount, [] {
        std::vector<TPlainId> v;
        for (int i = 0; i < IdCount; ++i) v.push_back({2, i / 100, i, NameOf(i), "", 0, 2, 0});
        benchmark::DoNotOptimize(v.data());
    });
}

void BM_DbIdListCopy(benchmark::State& state) {
    const TDbIdList& source = FilledList();
    Timed(state, 2, IdCount, [&] {
        TDbIdList copy;
        copy.Assign(source);
        benchmark::DoNotOptimize(copy.Count());
    });
}

void BM_PlainVectorCopy(benchmark::State& state) {
    const std::vector<TPlainId>& source = FilledVector();
    Timed(state, 3, IdCount, [&] {
        std::vector<TPlainId> copy = source;
        benchmark::DoNotOptimize(copy.data());
    });
}

const std::vector<uint8_t>& StreamBytes() {
    static std::vector<uint8_t> bytes = [] {
        TMusicStringList list;
        for (int i = 0; i < 20000; ++i) {
            if (i % 2) {
                list.AddObject(NameOf(i), new TMusicStringItem("C:\\Photos\\2008\\" + NameOf(i)));
            } else {
                list.Add(NameOf(i));
            }
        }
        TMemoryStream s;
        list.SaveToStream(s);
        return std::vector<uint8_t>(s.Memory(), s.Memory() + s.GetSize());
    }();
    return bytes;
}

void BM_StringListLoad(benchmark::State& state) {
    const auto& bytes = StreamBytes();
    Timed(state, 4, 20000, [&] {
        TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
        TMusicStringList list;
        list.LoadFromStream(s);
        benchmark::DoNotOptimize(list.Count());
    });
}

void BM_MemcpyStreamBytes(benchmark::State& state) {
    const auto& bytes = StreamBytes();
    Timed(state, 5, 20000, [&] {
        std::vector<uint8_t> copy(bytes.size());
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    });
}

}  // namespace

BENCHMARK(BM_DbIdListFill)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainVectorFill)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DbIdListCopy)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainVectorCopy)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StringListLoad)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MemcpyStreamBytes)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("ratio fill (TDbIdList / vector of plain records, best run): %.2fx\n", g_Best[0] / g_Best[1]);
    std::printf("ratio copy (TDbIdList / vector of plain records, best run): %.2fx\n", g_Best[2] / g_Best[3]);
    std::printf("ratio load (TMusicStringList stream / memcpy of its bytes, best run): %.2fx\n",
                g_Best[4] / g_Best[5]);
    benchmark::Shutdown();
    return 0;
}
