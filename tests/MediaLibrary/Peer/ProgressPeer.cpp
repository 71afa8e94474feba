// Peer program of the photo database tests: a message window in a process of
// its own that records the upgrade's progress posts.
//
//   ProgressPeer    prints "window <handle>", then records the lParam of every
//       progress message (0x464) until a WM_USER + 1 arrives, prints
//       "progress <p1> <p2> ..." (nothing after "progress" when none came)
//       and ends. It also ends, with code 3, when nothing arrives for 60 s.

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Messaging/Messaging.h"

namespace {

constexpr uint32_t ProgressMessage = 0x464;
constexpr uint32_t DoneMessage = Platform::WM_USER + 1;

class TRecorder : public Platform::TMessageHandler {
public:
    void HandleMessage(Platform::TMessage& message) override {
        if (message.Msg == ProgressMessage)
            Values.push_back(message.LParam);
        else if (message.Msg == DoneMessage)
            Done = true;
    }
    std::vector<int64_t> Values;
    bool Done = false;
};

}  // namespace

int main() {
    TRecorder recorder;
    Platform::TMessageWindow window;
    if (!window.Create(recorder))
        return 2;
    std::printf("window %u\n", window.Handle());
    std::fflush(stdout);
    while (!recorder.Done) {
        if (!Platform::WaitMessage(60000))
            return 3;
        Platform::ProcessMessages();
    }
    std::string line = "progress";
    for (int64_t value : recorder.Values) line += " " + std::to_string(value);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return 0;
}
