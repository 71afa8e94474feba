// A second X client for the windowing smoke tests: a program of the suite's
// own with one window of class "TKivGuideForm" and title "KivGuideForm" on
// the display named by argv[1]. It prints "ready <window id>" once the window
// is shown, "message <msg> <wParam> <lParam>" for every message from WM_APP
// up that reaches the window, and reads commands on its standard input:
//   destroy  the window goes; answers "destroyed"
//   quit     the program ends

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/Windowing.h"
#include "Platform/Windowing/X11Backend.h"

namespace {

using namespace Platform;
using namespace Platform::Windowing;

constexpr uint32_t WM_PEERCOMMAND = WM_APP + 0x3FF0;

class TPeerWindow : public TMessageHandler {
public:
    void HandleMessage(TMessage& message) override {
        if (message.Msg >= WM_APP && message.Msg != WM_PEERCOMMAND) {
            std::printf("message %u %llu %lld\n", message.Msg,
                        static_cast<unsigned long long>(message.WParam),
                        static_cast<long long>(message.LParam));
            std::fflush(stdout);
        }
    }
};

class TCommands : public TMessageHandler {
public:
    TCommands(TBackend& backend, std::unique_ptr<TWindow>& window) : m_Backend(backend), m_Window(window) {}
    void HandleMessage(TMessage& message) override {
        if (message.Msg != WM_PEERCOMMAND)
            return;
        if (message.WParam == 0 && m_Window) {
            TDesktopWindow id = m_Window->DesktopWindow();
            m_Window.reset();
            // A round trip: the server has destroyed it before the test hears so.
            if (X11WindowExists(m_Backend, id))
                return;
            std::printf("destroyed\n");
            std::fflush(stdout);
        } else if (message.WParam == 1) {
            PostQuitMessage(0);
        }
    }

private:
    TBackend& m_Backend;
    std::unique_ptr<TWindow>& m_Window;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    std::unique_ptr<TBackend> backend = CreateX11Backend(argv[1]);
    if (!backend)
        return 3;
    SetBackend(backend.get());
    TPeerWindow listener;
    TWindowParams params;
    params.Title = "KivGuideForm";
    params.ClassName = "TKivGuideForm";
    params.Left = 500;
    params.Top = 300;
    params.Width = 120;
    params.Height = 90;
    std::unique_ptr<TWindow> window = backend->CreateWindow(listener, params);
    if (!window)
        return 4;
    window->Show(true);
    if (!X11WaitMapped(*backend, *window, 10000))
        return 5;
    TCommands commands(*backend, window);
    TMessageWindow control;
    if (!control.Create(commands))
        return 6;
    std::string pending;
    TWindowHandle controlHandle = control.Handle();
    int watch = AddFdWatch(STDIN_FILENO, [&pending, controlHandle] {
        char buffer[256];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            PostMessage(controlHandle, WM_PEERCOMMAND, 1, 0);  // the test went: end
            return;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            if (line == "destroy")
                PostMessage(controlHandle, WM_PEERCOMMAND, 0, 0);
            else if (line == "quit")
                PostMessage(controlHandle, WM_PEERCOMMAND, 1, 0);
        }
    });
    std::printf("ready %llu\n", static_cast<unsigned long long>(window->DesktopWindow()));
    std::fflush(stdout);
    int code = RunMessageLoop();
    RemoveFdWatch(watch);
    window.reset();
    SetBackend(nullptr);
    return code;
}
