// Named kernel objects and the registry store against the plain facilities they
// are built on, measured in the same run; the ratios are printed at the end.
//   named mutex lock+unlock      vs  a process-private pthread mutex
//   named event ping-pong        vs  an eventfd ping-pong (two threads)
//   registry integer write       vs  a bare SQLite insert-or-replace (same WAL settings)
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pthread.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "Platform/Registry/Registry.h"
#include "Platform/System/NamedEvent.h"
#include "Platform/System/NamedMutex.h"

using namespace Platform;

static void BM_PthreadMutex(benchmark::State& state) {
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    for (auto _ : state) {
        pthread_mutex_lock(&m);
        pthread_mutex_unlock(&m);
    }
}
BENCHMARK(BM_PthreadMutex);

static void BM_NamedMutex(benchmark::State& state) {
    TNamedMutex m;
    bool existed;
    m.Open("Bench.Mutex", existed);
    for (auto _ : state) {
        m.Lock(-1);
        m.Unlock();
    }
}
BENCHMARK(BM_NamedMutex);

static void BM_EventfdPingPong(benchmark::State& state) {
    int ping = eventfd(0, EFD_CLOEXEC), pong = eventfd(0, EFD_CLOEXEC);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        uint64_t v;
        while (read(ping, &v, 8) == 8 && !stop.load()) {
            v = 1;
            if (write(pong, &v, 8) != 8)
                break;
        }
    });
    uint64_t v = 1;
    for (auto _ : state) {
        v = 1;
        if (write(ping, &v, 8) != 8 || read(pong, &v, 8) != 8)
            state.SkipWithError("eventfd");
    }
    stop = true;
    v = 1;
    if (write(ping, &v, 8) != 8)
        abort();
    echo.join();
    close(ping);
    close(pong);
}
BENCHMARK(BM_EventfdPingPong)->UseRealTime();

static void BM_NamedEventPingPong(benchmark::State& state) {
    TNamedEvent ping, pong;
    bool existed;
    ping.Open("Bench.Ping", false, false, existed);
    pong.Open("Bench.Pong", false, false, existed);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        while (ping.Wait(-1) && !stop.load()) pong.Signal();
    });
    for (auto _ : state) {
        ping.Signal();
        pong.Wait(-1);
    }
    stop = true;
    ping.Signal();
    echo.join();
}
BENCHMARK(BM_NamedEventPingPong)->UseRealTime();

static std::string g_Root;

static void BM_SqliteInsert(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open((g_Root + "/raw.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE IF NOT EXISTS V(K INTEGER, N TEXT, T INTEGER, D BLOB, PRIMARY KEY(K, N)) "
                 "WITHOUT ROWID;",
                 nullptr, nullptr, nullptr);
    int i = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO V VALUES(?1, ?2, 4, ?3);", -1, &st, nullptr);
        std::string name = "Value" + std::to_string(i++ % 1000);
        sqlite3_bind_int64(st, 1, 2);
        sqlite3_bind_text(st, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 3, &i, 4, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteInsert);

static void BM_RegistryWrite(benchmark::State& state) {
    TRegistry reg;
    reg.OpenKey("\\Software\\Arvelon\\Bench", true);
    int i = 0;
    for (auto _ : state) {
        reg.WriteInteger("Value" + std::to_string(i % 1000), i);
        ++i;
    }
}
BENCHMARK(BM_RegistryWrite);

// Collects the time per iteration of every run for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                Times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
};

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kivbench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    g_Root = pattern;
    setenv("KIV_ROOT", pattern, 1);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* base) {
        auto a = reporter.Times.find(ours), b = reporter.Times.find(base);
        if (a != reporter.Times.end() && b != reporter.Times.end() && b->second > 0)
            std::printf("ratio %-28s / %-28s = %.2f\n", ours, base, a->second / b->second);
    };
    ratio("BM_NamedMutex", "BM_PthreadMutex");
    ratio("BM_NamedEventPingPong/real_time", "BM_EventfdPingPong/real_time");
    ratio("BM_RegistryWrite", "BM_SqliteInsert");
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return 0;
}
