#pragma once
// The panel's main form as far as the panel benchmarks need one: a window on
// the current desktop, the bus and the panel's node (both may be absent), and
// nothing done for the bar, the foreground or messages.

#include <memory>
#include <string>

#include "Platform/Windowing/Windowing.h"
#include "Player/Velmor/VelmorUnit.h"

class TBenchVelmorHost : public IVelmorHost, public Platform::TMessageHandler {
public:
    explicit TBenchVelmorHost(TKivIpc* bus = nullptr, TVelmorIpc* node = nullptr) : m_Bus(bus), m_Node(node) {
        m_Window = Platform::Windowing::Backend().CreateWindow(*this, Platform::Windowing::TWindowParams{});
    }
    void HandleMessage(Platform::TMessage&) override {}
    Platform::Windowing::TWindow& PanelWindow() override { return *m_Window; }
    TForm* HostForm() override { return nullptr; }
    TKivIpc* Bus() override { return m_Bus; }
    TVelmorIpc* Node() override { return m_Node; }
    bool EdgeTaken(int) override { return false; }
    void SetBarFloating(bool) override {}
    void ReserveStrip(int32_t, int32_t) override {}
    void SetPollTimer(bool) override {}
    bool FullScreenApplication() override { return false; }
    void BringToForeground() override {}
    void RestoreForeground() override {}
    void SetGiveBackWindow(Platform::Windowing::TDesktopWindow) override {}
    Platform::Windowing::TDesktopWindow GiveBackWindow() override { return 0; }
    void PostRestack() override {}
    void CloseMainForm() override {}
    void ShowMessage(TMessageBoxKind, const std::string&) override {}

private:
    TKivIpc* m_Bus;
    TVelmorIpc* m_Node;
    std::unique_ptr<Platform::Windowing::TWindow> m_Window;
};
