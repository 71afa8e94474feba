// Notify-to-delivery latency of the music centre's channel through inotify:
// another writer's new property value, from the start of its write to the
// change event on the owner's main loop, against a plain inotify round trip
// (write a file, wait for its event, read it back) in the same folder kind.
// The channel's write alone is measured too, to show where the time goes.
// The ratios are printed at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "KivMediaCommunication/KivLinkMediaAccess.h"
#include "Platform/System/FolderWatch.h"
#include "RatioReporter.h"

namespace {

std::string g_Root;     // on the disk (/tmp)
std::string g_MemRoot;  // in memory (/dev/shm), where flushes cost nothing

// Arg 0: the disk folder; 1: the memory folder.
const std::string& RootOf(const benchmark::State& state) {
    return state.range(0) ? g_MemRoot : g_Root;
}
const TGUID OtherWriter = {0x42454E43, 0x4801, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};
const std::string kValue(256, 'v');

// The same two parties as the channel has: the writer, and a reader thread
// that waits for the file's event, reads the file and reports back.
void BM_PlainInotifyWriteRead(benchmark::State& state) {
    std::string folder = RootOf(state) + "/plain";
    std::filesystem::create_directories(folder);
    std::string path = folder + "/value";
    int inotify = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(inotify, folder.c_str(), IN_CLOSE_WRITE);
    int done = eventfd(0, EFD_CLOEXEC);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        char events[4096];
        char data[4096];
        while (!stop) {
            pollfd p = {inotify, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            benchmark::DoNotOptimize(read(inotify, events, sizeof events));
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(read(fd, data, sizeof data));
            close(fd);
            uint64_t one = 1;
            benchmark::DoNotOptimize(write(done, &one, sizeof one));
        }
    });
    for (auto _ : state) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (write(fd, kValue.data(), kValue.size()) != static_cast<ssize_t>(kValue.size()))
            state.SkipWithError("write");
        close(fd);
        uint64_t count;
        benchmark::DoNotOptimize(read(done, &count, sizeof count));
    }
    stop = true;
    reader.join();
    close(done);
    close(inotify);
}
BENCHMARK(BM_PlainInotifyWriteRead)->Arg(0)->Arg(1)->UseRealTime();

void BM_ChannelWrite(benchmark::State& state) {
    TKivLinkShare share(RootOf(state) + "/share-write");
    std::filesystem::create_directories(share.ShareFolder());
    for (auto _ : state) share.WriteProperty("Bench", OtherWriter, kValue.data(), kValue.size());
}
BENCHMARK(BM_ChannelWrite)->Arg(0)->Arg(1)->UseRealTime();

class TReceiver : public TObject {
public:
    void Changed(TObject*, const std::string&, TKivlinkMediaSacStream& stream) {
        ++Count;
        Size = stream.GetSize();
    }
    uint64_t Count = 0;
    int64_t Size = 0;
};

void BM_ChannelNotifyToDelivery(benchmark::State& state) {
    std::string folder = RootOf(state) + "/share-notify";
    std::filesystem::create_directories(folder);
    TKivLinkShare share(folder);
    TReceiver receiver;
    TKivLinkMediaSac sac;
    sac.SetShareFolder(folder);
    sac.OnChange = TKivLinkMediaSacChangeEvent::Bind(&receiver, &TReceiver::Changed);
    sac.Add("Bench");
    while (!sac.UsesEvents()) Platform::WaitMessage(10);
    for (auto _ : state) {
        uint64_t before = receiver.Count;
        share.WriteProperty("Bench", OtherWriter, kValue.data(), kValue.size());
        while (receiver.Count == before) {
            Platform::WaitMessage(1000);
            Platform::ProcessMessages();
        }
    }
    if (receiver.Size != static_cast<int64_t>(kValue.size()))
        state.SkipWithError("wrong value delivered");
}
BENCHMARK(BM_ChannelNotifyToDelivery)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kivbench-XXXXXX";
    char memPattern[] = "/dev/shm/kivbench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    g_Root = pattern;
    g_MemRoot = mkdtemp(memPattern) ? memPattern : pattern;
    setenv("KIV_ROOT", pattern, 1);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* where : {"0", "1"}) {
        std::string base = std::string("BM_PlainInotifyWriteRead/") + where + "/real_time";
        for (const char* ours : {"BM_ChannelNotifyToDelivery/", "BM_ChannelWrite/"})
            reporter.PrintRatio(std::string(ours) + where + "/real_time", base, 2);
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    std::filesystem::remove_all(g_MemRoot, ec);
    return 0;
}
