#pragma once
// The panel's tests: a main form that records what the panel asks of it, the
// shipped artwork, a bus of the test's own with the panel's node "Velmor", the
// headless desktop at 1280 x 800 and the fake clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Nodes/IpcVelmor.h"
#include "Player/Panel/VelmorAssets.h"
#include "Player/Velmor/VelmorUnit.h"
#include "SharedIpc/KivIPC.h"
#include "Wait.h"

class TFakeVelmorHost : public IVelmorHost, public Platform::TMessageHandler {
public:
    TFakeVelmorHost(TKivIpc* bus, TVelmorIpc* node) : m_Bus(bus), m_Node(node) {
        Platform::Windowing::TWindowParams params;
        params.ClassName = "TKivPlayerForm";
        m_Window = Platform::Windowing::Backend().CreateWindow(*this, params);
        m_Window->Show(true);
    }
    ~TFakeVelmorHost() override { m_Window.reset(); }

    void HandleMessage(Platform::TMessage& message) override {
        if (message.Msg == Platform::Windowing::WM_PAINT && Panel)
            Panel->Paint();
        else if (message.Msg == TVelmor::PanelMessage && Panel)
            Panel->HandlePanelMessage(static_cast<uintptr_t>(message.WParam),
                                      static_cast<intptr_t>(message.LParam));
    }

    Platform::Windowing::TWindow& PanelWindow() override { return *m_Window; }
    TForm* HostForm() override { return nullptr; }
    TKivIpc* Bus() override { return m_Bus; }
    TVelmorIpc* Node() override { return m_Node; }
    bool EdgeTaken(int edge) override { return edge == 0 ? LeftTaken : RightTaken; }
    void SetBarFloating(bool floating) override { Floating = floating; }
    void ReserveStrip(int32_t dockSize, int32_t maxDockSize) override { Reserved = {dockSize, maxDockSize}; }
    void SetPollTimer(bool enabled) override { PollTimer = enabled; }
    bool FullScreenApplication() override { return FullScreen; }
    void BringToForeground() override { ++Foregrounds; }
    void RestoreForeground() override { ++GiveBacks; }
    void SetGiveBackWindow(Platform::Windowing::TDesktopWindow window) override { GiveBack = window; }
    Platform::Windowing::TDesktopWindow GiveBackWindow() override { return GiveBack; }
    void PostRestack() override { ++Restacks; }
    void CloseMainForm() override { ++Closes; }
    void ShowMessage(TMessageBoxKind kind, const std::string& text) override {
        Messages.push_back({kind, text});
    }

    TVelmor* Panel = nullptr;
    bool LeftTaken = false, RightTaken = false, Floating = false, PollTimer = false, FullScreen = false;
    std::pair<int32_t, int32_t> Reserved{0, 0};
    int Foregrounds = 0, GiveBacks = 0, Restacks = 0, Closes = 0;
    Platform::Windowing::TDesktopWindow GiveBack = 0;
    std::vector<std::pair<TMessageBoxKind, std::string>> Messages;

private:
    TKivIpc* m_Bus;
    TVelmorIpc* m_Node;
    std::unique_ptr<Platform::Windowing::TWindow> m_Window;
};

class VelmorTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        setenv("XDG_CONFIG_HOME", (Root() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root() + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (Root() + "/system").c_str(), 1);
        setenv("KIV_AUDIO", "null", 1);
        Platform::Windowing::SetBackend(&m_Backend);
        Platform::Gdi::InstallTextEngine();
        SetScreen(1280, 800);
        Platform::SetClock(&m_Clock);
        m_Assets = LoadPanelAssets();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(std::string("Velmor.") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(m_Ipc->Open());
        m_Node = new TVelmorIpc(nullptr);
        m_Node->SetIpc(m_Ipc.get());
    }
    void TearDown() override {
        FreePanel();
        m_Node->SetIpc(nullptr);
        TObject::Free(m_Node);
        m_Ipc.reset();
        Platform::SetClock(nullptr);
        Platform::Gdi::SetScreenBitsPerPixel(24);
        Platform::Windowing::SetBackend(nullptr);
        KivTest::TearDown();
    }
    void SetScreen(int32_t width, int32_t height) {
        m_Backend.SetScreen(Platform::Gdi::RECT{0, 0, width, height},
                            {Platform::Gdi::RECT{0, 0, width, height}});
    }
    TVelmor& MakePanel(const TVelmor::TSwitches& switches = {}) {
        FreePanel();
        m_Host = std::make_unique<TFakeVelmorHost>(m_Ipc.get(), m_Node);
        m_Panel = new TVelmor(*m_Host, *m_Assets, switches);
        m_Host->Panel = m_Panel;
        return *m_Panel;
    }
    void FreePanel() {
        if (m_Panel) {
            m_Host->Panel = nullptr;
            TObject::Free(m_Panel);
            m_Panel = nullptr;
        }
        m_Host.reset();
    }
    // Runs the loop (posted messages, timers on the fake clock, the bus)
    // until done or a generous real-time bound. It polls rather than waits
    // for a message: a wait's time-out runs on the installed clock, which
    // stands still here, so nothing but a message would end it, and a peer's
    // report is a file, not a message.
    bool Pump(const std::function<bool()>& done) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            Platform::Windowing::PumpMessages();
            return done();
        });
    }
    // The panel started and slid in on page 2, the start's hold over.
    TVelmor& StartedPanel() {
        TVelmor& panel = m_Panel ? *m_Panel : MakePanel();
        panel.Start();
        m_Clock.Advance(TVelmor::StartHoldMs + 1);
        return panel;
    }
    // The panel as KivPlayer starts it: the source list posts the start once
    // it has the options of "System"; the start's hold is over afterwards.
    TVelmor& StartedBySources() {
        TVelmor& panel = MakePanel();
        PointerOnPanel();
        EXPECT_TRUE(Pump([&] { return panel.GetStarted(); }));
        m_Clock.Advance(TVelmor::StartHoldMs + 1);
        return panel;
    }
    // The pointer over the panel's content (screen coordinates).
    void PointerOnPanel() { m_Backend.SetCursorPos({m_Panel->GetWindowLeft() + 30, 300}); }
    void PointerAway() { m_Backend.SetCursorPos({100, 300}); }
    // Client coordinates of the middle of an item of the stack.
    Platform::Windowing::POINT CentreOf(const TKivDib* item) {
        return {m_Panel->GetContentLeft() + item->GetWidth() / 4,
                (m_Panel->ItemTop(item) + m_Panel->ItemBottom(item)) / 2};
    }
    void Press(const TKivDib* key) {
        const auto p = CentreOf(key);
        m_Panel->MouseMove(0, p.x, p.y);
        m_Panel->MouseDown(TMouseButton::mbLeft, ShiftLeftFlag, p.x, p.y);
    }
    void Release(const TKivDib* key) {
        const auto p = CentreOf(key);
        m_Panel->MouseUp(TMouseButton::mbLeft, 0, p.x, p.y);
    }
    void ClickAt(Platform::Windowing::POINT p) {
        m_Panel->MouseMove(0, p.x, p.y);
        m_Panel->MouseDown(TMouseButton::mbLeft, ShiftLeftFlag, p.x, p.y);
        m_Panel->MouseUp(TMouseButton::mbLeft, 0, p.x, p.y);
    }
    static int32_t Height(const TKivDibList& stack) {
        int32_t height = 0;
        for (int32_t i = 0; i < stack.GetCount(); ++i) height += stack.Get(i)->GetView()->GetHeight();
        return height;
    }
    static bool Holds(const TKivDibList& stack, const TKivDib* item) {
        for (int32_t i = 0; i < stack.GetCount(); ++i)
            if (stack.Get(i) == item)
                return true;
        return false;
    }
    static constexpr TShiftState ShiftLeftFlag = 8;

    Platform::Windowing::THeadlessBackend m_Backend;
    Platform::TFakeClock m_Clock;
    std::unique_ptr<TPanelAssets> m_Assets;
    std::unique_ptr<TKivIpc> m_Ipc;
    TVelmorIpc* m_Node = nullptr;
    std::unique_ptr<TFakeVelmorHost> m_Host;
    TVelmor* m_Panel = nullptr;
};
