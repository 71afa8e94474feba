// The thumbnail cache file against plain positioned I/O on the same bytes, in
// the same run:
// - 10,000 random Reads of a warm 5000-slot cache of 10232-byte items against
//   a pread loop over the same offsets (goal <= 1.5x);
// - a 500-item write batch (MarkOpen, Writes, Flush) against pwrite of the
//   same bytes with as many fdatasyncs (goal <= 1.5x).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"
#include "RatioReporter.h"

namespace {

constexpr int32_t ItemSize = 10232;
constexpr uint32_t Slots = 5000;
constexpr int ReadCount = 10000;
constexpr int BatchSize = 500;

std::string g_Root;
std::unique_ptr<TKivFileCache> g_Cache;
std::vector<std::string> g_Keys;  // key i lies in slot i
std::vector<int> g_ReadOrder;
int g_Batch = 0;

std::string Key(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "photo-%05d.jpg", i);
    return name;
}

uint64_t Offset(int slot) {
    return TKivFileCache::HeaderSize + uint64_t(slot) * ItemSize;
}

void MakeCache() {
    g_Cache = std::make_unique<TKivFileCache>(nullptr);
    g_Cache->SetFileName("C:\\cache.kiv");
    g_Cache->SetItemSize(ItemSize);
    g_Cache->SetFileMagic("Bench");
    g_Cache->SetCapacity(Slots);
    g_Cache->Open();
    if (!g_Cache->IsOpen())
        std::abort();
    std::vector<uint8_t> item(ItemSize, 7);
    g_Cache->MarkOpen();
    for (uint32_t i = 0; i < Slots; ++i) {
        g_Keys.push_back(Key(static_cast<int>(i)));
        if (!g_Cache->Write(g_Keys.back(), item.data()))
            std::abort();
    }
    g_Cache->Flush();
    std::mt19937 random(1);
    for (int i = 0; i < ReadCount; ++i) g_ReadOrder.push_back(static_cast<int>(random() % Slots));
}

void BM_CacheRead(benchmark::State& state) {
    std::vector<uint8_t> item(ItemSize);
    for (auto _ : state) {
        // Reads move keys in the recency list but not between slots.
        for (int slot : g_ReadOrder)
            if (!g_Cache->Read(g_Keys[slot], item.data()))
                state.SkipWithError("read failed");
        benchmark::DoNotOptimize(item.data());
    }
}

void BM_PlainPread(benchmark::State& state) {
    const int fd = ::open((g_Root + "/cache.kiv").c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> item(ItemSize);
    for (auto _ : state) {
        for (int slot : g_ReadOrder)
            if (::pread(fd, item.data(), ItemSize, static_cast<off_t>(Offset(slot))) != ItemSize)
                state.SkipWithError("pread failed");
        benchmark::DoNotOptimize(item.data());
    }
    ::close(fd);
}

void BM_CacheWriteBatch(benchmark::State& state) {
    std::vector<uint8_t> item(ItemSize, 9);
    for (auto _ : state) {
        // New keys each batch: each takes the least recently used slot.
        ++g_Batch;
        g_Cache->MarkOpen();
        for (int i = 0; i < BatchSize; ++i)
            if (!g_Cache->Write("b" + std::to_string(g_Batch) + "-" + Key(i), item.data()))
                state.SkipWithError("write failed");
        if (!g_Cache->Flush())
            state.SkipWithError("flush failed");
    }
}

void BM_PlainPwriteBatch(benchmark::State& state) {
    // The same bytes: the header, the items, the index of 5000 entries of the
    // batch's key length, the clean mark; and the same two fdatasyncs.
    const std::string path = g_Root + "/plain.kiv";
    std::filesystem::copy_file(g_Root + "/cache.kiv", path,
                               std::filesystem::copy_options::overwrite_existing);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    std::vector<uint8_t> item(ItemSize, 9);
    std::vector<uint8_t> header(TKivFileCache::HeaderSize, 1);
    const size_t keyLength = ("b" + std::to_string(g_Batch) + "-" + Key(0)).size();
    std::vector<uint8_t> index(Slots * ((keyLength + 10) & ~size_t(1)), 2);
    std::mt19937 random(2);
    bool ok = true;
    for (auto _ : state) {
        ok = ok && ::pwrite(fd, header.data(), header.size(), 0) == ssize_t(header.size()) &&
             ::fdatasync(fd) == 0;
        for (int i = 0; i < BatchSize; ++i)
            ok = ok && ::pwrite(fd, item.data(), ItemSize, static_cast<off_t>(Offset(random() % Slots))) ==
                           ItemSize;
        ok = ok && ::pwrite(fd, index.data(), index.size(), static_cast<off_t>(Offset(Slots))) ==
                       ssize_t(index.size());
        ok = ok && ::fdatasync(fd) == 0 && ::pwrite(fd, header.data(), 18, 0) == 18;
    }
    if (!ok)
        state.SkipWithError("pwrite failed");
    ::close(fd);
}

BENCHMARK(BM_CacheRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CacheWriteBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPwriteBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kivbench-cache-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    g_Root = pattern;
    setenv("KIV_ROOT", pattern, 1);
    setenv("KIV_DRIVES", ("C=" + g_Root).c_str(), 1);
    MakeCache();
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_CacheRead/real_time", "BM_PlainPread/real_time", 1.5);
    reporter.PrintRatio("BM_CacheWriteBatch/real_time", "BM_PlainPwriteBatch/real_time", 1.5);
    benchmark::Shutdown();
    g_Cache.reset();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return 0;
}
