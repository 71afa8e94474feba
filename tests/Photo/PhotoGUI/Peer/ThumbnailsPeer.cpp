// Peer program of the thumbnail store's process tests: a photo container in
// a process of its own, so that a test can kill it in the middle of a
// release pass. It works in the test's KIV_ROOT and drive table (inherited).
//
//   ThumbnailsPeer <cache folder> <key>...
// requests every key, prints "answered <n>" once all are answered, and when
// the worker has written the first released record into the cache file
// (after MarkOpen, before Flush) prints "written" and holds the worker there
// until it is killed.

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "Photo/PhotoGUI/Thumbnails/KivThumbnailsThread.h"
#include "Photo/PhotoGUI/Thumbnails/ThumbnailContainer.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"

namespace {

class TCounter : public TObject {
public:
    void Progress(TObject*, PKivThumbnail) { ++Count; }
    int Count = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 64;
    TGenerelThumbnailsThread::WorkerPriority() = Platform::TThreadPriority::Normal;
    TGenerelThumbnailsThread::ReleaseHook() = [] {
        std::printf("written\n");
        std::fflush(stdout);
        std::mutex never;
        std::condition_variable forever;
        std::unique_lock<std::mutex> lock(never);
        forever.wait(lock, [] { return false; });
    };
    auto store = TKivThumbnails::Make<TPhotoThumbnailContainer>(argv[1]);
    TCounter counter;
    store->AddNotify(TThumbnailProgress::Bind(&counter, &TCounter::Progress));
    for (int i = 2; i < argc; ++i) store->GetThumbnail(argv[i]);
    while (counter.Count < argc - 2) {
        Platform::WaitMessage(1000);
        Platform::ProcessMessages();
    }
    std::printf("answered %d\n", counter.Count);
    std::fflush(stdout);
    // Serve the loop until killed; the worker is held in its release pass.
    for (;;) {
        Platform::WaitMessage(1000);
        Platform::ProcessMessages();
    }
}
