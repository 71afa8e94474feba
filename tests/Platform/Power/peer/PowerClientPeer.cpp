// A program on the power service, steered by the tests through its standard
// input ("hold", "release", one answer line each). The session's end
// (SIGTERM or logind's shut-down) reaches its window as WM_QUERYENDSESSION;
// it answers "query-end-session", leaves its loop, lets the service go and
// says "bye".

#include <unistd.h>

#include <string>

#include "Platform/Messaging/Messaging.h"
#include "Platform/Power/Power.h"

namespace {

using namespace Platform;

void Print(const std::string& line) {
    std::string out = line + "\n";
    ssize_t r = write(STDOUT_FILENO, out.data(), out.size());
    (void)r;
}

class TClient : public TMessageHandler {
public:
    void HandleMessage(TMessage& message) override {
        if (message.Msg == WM_QUERYENDSESSION) {
            Print("query-end-session");
            message.Result = 1;
            PostQuitMessage(0);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    TPowerOptions options;
    options.Who = "KivPowerClient";
    if (argc > 1)
        options.PowerSupplyFolder = argv[1];
    auto service = CreatePowerService(options);
    TClient client;
    TMessageWindow window;
    if (!window.Create(client))
        return 3;
    // "--no-window": the program never names a window for the notices.
    if (argc < 3 || std::string(argv[2]) != "--no-window")
        service->SetNotifyWindow(window.Handle());

    std::string buffer;
    int input = 0;
    input = AddFdWatch(STDIN_FILENO, [&] {
        char chunk[256];
        ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            RemoveFdWatch(input);
            return;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (line == "hold")
                Print(std::string("hold ") +
                      (service->SetScreenSaverHold(TScreenSaverHold::HoldOff) ? "1" : "0"));
            else if (line == "release")
                Print(std::string("release ") +
                      (service->SetScreenSaverHold(TScreenSaverHold::Allow) ? "1" : "0"));
            else
                Print("unknown command");
        }
    });
    Print("ready");
    int code = RunMessageLoop();
    RemoveFdWatch(input);
    service.reset();
    Print("bye");
    return code;
}
