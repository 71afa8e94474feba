// Peer of the randomized synchronisation test: a sync manager over the drives
// of KIV_DRIVES with its database in C:\db\, steered by lines on stdin:
//   add <client> <device>   queue a pair of the music section
//   sync                    start a run
//   quit
// It reports "ready" once, then per run "copied <source>", "progress <n>",
// "saving" (before the save) and "finished" (after it), each line flushed at
// once so that the test can kill it right after any of them.

#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "Tray/Sync/SyncManager.h"

namespace {

std::mutex g_OutputLock;

void Report(const std::string& line) {
    std::lock_guard<std::mutex> guard(g_OutputLock);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class TProgressReporter : public TObject {
public:
    void Progress(TObject*) { Report("progress " + std::to_string(TSyncCopy::Percent())); }
};

}  // namespace

int main() {
    TProgressReporter reporter;
    TSyncManager manager("C:\\db\\", 0);
    manager.OnCopyProgress = TNotifyEvent::Bind(&reporter, &TProgressReporter::Progress);
    manager.SetTestHook([](TSyncHookPoint point, const std::string& detail) {
        switch (point) {
            case TSyncHookPoint::FileCopied:
                Report("copied " + detail);
                break;
            case TSyncHookPoint::BeforeSave:
                Report("saving");
                break;
            case TSyncHookPoint::RunFinished:
                Report("finished");
                break;
            case TSyncHookPoint::RunStarted:
                break;
        }
    });
    Report("ready");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "add") {
            TDbCommand c;
            in >> c.ClientPath >> c.DevicePath;
            manager.AddPair(c);
        } else if (command == "sync") {
            manager.StartSync();
        } else if (command == "quit") {
            break;
        }
    }
    return 0;
}
