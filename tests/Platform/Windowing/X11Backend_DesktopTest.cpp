// The X11 desktop services under a private Xvfb (no window manager runs, so
// the backend's own fallbacks are what is tested), with a second X client of
// the suite's own for the cross-process cases.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "KivTest.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Windowing/Windowing.h"
#include "Platform/Windowing/X11Backend.h"
#include "Wait.h"
#include "X11Fixture.h"

using namespace Platform;
using namespace Platform::Windowing;

namespace {

// Paints the whole client area in one colour.
class TPainter : public TMessageHandler {
public:
    explicit TPainter(Gdi::COLORREF colour) : m_Colour(colour) {}
    void HandleMessage(TMessage& message) override {
        if (message.Msg != WM_PAINT || !Window)
            return;
        Gdi::TUniqueBrush brush(Gdi::CreateSolidBrush(m_Colour));
        RECT r{0, 0, Window->ClientWidth(), Window->ClientHeight()};
        Gdi::FillRect(Window->GetDC(), &r, brush.get());
    }
    TWindow* Window = nullptr;

private:
    Gdi::COLORREF m_Colour;
};

class X11DesktopTest : public X11BackendTest {
protected:
    void CloseWindows() override { m_Windows.clear(); }
    TWindow& Show(TPainter& painter, const char* title, RECT bounds) {
        auto window = m_Backend->CreateWindow(
            painter, TWindowParams{title, bounds.left, bounds.top, bounds.right - bounds.left,
                                   bounds.bottom - bounds.top, "TKivTestForm"});
        EXPECT_TRUE(window);
        painter.Window = window.get();
        window->Show(true);
        EXPECT_TRUE(X11WaitMapped(*m_Backend, *window, 10000));
        window->Invalidate();
        PumpMessages();
        m_Windows.push_back(std::move(window));
        return *m_Windows.back();
    }
    // Where w stands among the root's children (bottom 0), -1 when absent.
    int ServerIndex(TDesktopWindow w) {
        std::vector<TDesktopWindow> children;
        EXPECT_TRUE(X11RootChildren(*m_Backend, children));
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i] == w)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<std::unique_ptr<TWindow>> m_Windows;
};

TEST_F(X11DesktopTest, RestackedWindowsReadBackInServerOrder) {
    TPainter red(Gdi::RGB(255, 0, 0)), blue(Gdi::RGB(0, 0, 255));
    TDesktopWindow a = Show(red, "a", RECT{10, 10, 110, 110}).DesktopWindow();
    TDesktopWindow b = Show(blue, "b", RECT{50, 50, 150, 150}).DesktopWindow();
    ASSERT_LT(ServerIndex(a), ServerIndex(b)) << "the later window is mapped on top";

    struct TStep {
        TDesktopWindow Window;
        TDesktopWindow After;
        bool AOnTop;
    };
    const TStep steps[] = {
        {b, a, true},                // b just below a
        {b, HWND_TOPMOST, false},    // b above all, in the top-most band
        {a, HWND_TOP, false},        // a to the top of the normal band: still below b
        {b, HWND_NOTOPMOST, false},  // b leaves the band on top of the others
        {b, HWND_BOTTOM, true},
    };
    for (const TStep& step : steps) {
        ASSERT_TRUE(m_Backend->SetWindowPos(step.Window, step.After));
        EXPECT_EQ(ServerIndex(a) > ServerIndex(b), step.AOnTop) << step.After;
        std::vector<TDesktopWindow> order = m_Backend->StackingOrder();
        auto ia = std::find(order.begin(), order.end(), a), ib = std::find(order.begin(), order.end(), b);
        ASSERT_TRUE(ia != order.end() && ib != order.end());
        EXPECT_EQ(ia > ib, step.AOnTop) << "the stacking list agrees with the server";
    }
    EXPECT_TRUE(m_Windows[1]->Styles().TopMost == false);
}

TEST_F(X11DesktopTest, RegionHoleShowsTheRootThroughIt) {
    const Gdi::COLORREF rootColour = Gdi::RGB(0, 200, 0), windowColour = Gdi::RGB(0, 0, 255);
    ASSERT_TRUE(X11SetRootColour(*m_Backend, rootColour));
    TPainter painter(windowColour);
    TWindow& window = Show(painter, "holed", RECT{100, 100, 300, 250});
    const RECT hole{50, 40, 150, 110};
    window.SetRegion(RegionXor(RECT{0, 0, 200, 150}, hole));
    PumpMessages();

    std::vector<RECT> shape;
    ASSERT_TRUE(X11ShapeRectangles(*m_Backend, window, shape));
    int64_t area = 0;
    for (const RECT& r : shape) {
        area += int64_t{r.right - r.left} * (r.bottom - r.top);
        bool overlapsHole =
            r.left < hole.right && hole.left < r.right && r.top < hole.bottom && hole.top < r.bottom;
        EXPECT_FALSE(overlapsHole) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    EXPECT_EQ(area, 200 * 150 - 100 * 70);

    std::vector<uint32_t> screen;
    auto pixelAt = [&](int32_t x, int32_t y) {
        EXPECT_TRUE(X11CaptureScreen(*m_Backend, RECT{x, y, x + 1, y + 1}, screen));
        return screen.empty() ? 0xFFFFFFFFu : screen[0];
    };
    EXPECT_EQ(pixelAt(100 + 100, 100 + 75), rootColour) << "the root through the hole";
    EXPECT_EQ(pixelAt(100 + 10, 100 + 10), windowColour);
    EXPECT_EQ(pixelAt(100 + 190, 100 + 140), windowColour);

    window.ClearRegion();
    ASSERT_TRUE(X11ShapeRectangles(*m_Backend, window, shape));
    ASSERT_EQ(shape.size(), 1u);
    EXPECT_EQ(shape[0].right - shape[0].left, 200);
    EXPECT_EQ(shape[0].bottom - shape[0].top, 150);
}

TEST_F(X11DesktopTest, PointerWarpsWhereAsked) {
    const POINT places[] = {{123, 234}, {0, 0}, {799, 599}};
    for (const POINT& p : places) {
        ASSERT_TRUE(m_Backend->SetCursorPos(p));
        POINT at = m_Backend->GetCursorPos();
        EXPECT_EQ(at.x, p.x);
        EXPECT_EQ(at.y, p.y);
    }
    EXPECT_FALSE(m_Backend->IsMouseButtonDown(TPointerButton::Left));
}

TEST_F(X11DesktopTest, AnotherProgramsWindowIsFoundToldAndSafelyForgotten) {
    KivTestSupport::TChildProcess peer({KIV_X11_PEER, m_Server.Display()});
    std::string ready = peer.WaitForLine("ready ");
    ASSERT_FALSE(ready.empty()) << "the peer did not show its window";
    TDesktopWindow peerWindow = std::stoull(ready.substr(6));

    EXPECT_EQ(m_Backend->FindWindow("TKivGuideForm", "KivGuideForm"), peerWindow);
    EXPECT_EQ(m_Backend->FindWindow("TKivGuideForm", "Another title"), 0u);
    TDesktopWindowInfo info = m_Backend->GetWindowInfo(peerWindow);
    ASSERT_TRUE(info.Valid);
    EXPECT_EQ(info.ClassName, "TKivGuideForm");
    EXPECT_EQ(info.Title, "KivGuideForm");
    EXPECT_EQ(info.Bounds.left, 500);
    EXPECT_EQ(info.Bounds.right - info.Bounds.left, 120);

    ASSERT_TRUE(m_Backend->PostWindowMessage(peerWindow, WM_APP + 5, 7, -3));
    EXPECT_EQ(peer.ReadLine(), "message " + std::to_string(WM_APP + 5) + " 7 -3");
    // The band a window keeps for itself is refused; the next one still comes.
    ASSERT_TRUE(m_Backend->PostWindowMessage(peerWindow, WM_APP - 0x10, 0, 0));
    ASSERT_TRUE(m_Backend->PostWindowMessage(peerWindow, WM_APP + 6, 0x1'0000'0002ull, 1));
    EXPECT_EQ(peer.ReadLine(), "message " + std::to_string(WM_APP + 6) + " 4294967298 1");

    EXPECT_EQ(peer.Ask("destroy"), "destroyed");
    EXPECT_FALSE(m_Backend->IsWindow(peerWindow));
    EXPECT_FALSE(m_Backend->GetWindowInfo(peerWindow).Valid);
    EXPECT_FALSE(m_Backend->PostWindowMessage(peerWindow, WM_APP, 0, 0));
    EXPECT_FALSE(m_Backend->SetWindowPos(peerWindow, HWND_TOP));
    EXPECT_FALSE(m_Backend->SetForegroundWindow(peerWindow));
    EXPECT_EQ(m_Backend->GetParentWindow(peerWindow), 0u);
    EXPECT_EQ(m_Backend->FindWindow("TKivGuideForm", ""), 0u);
    // Ids that no X resource can have are no window either.
    EXPECT_FALSE(m_Backend->IsWindow(TDesktopWindow{1} << 40));
    EXPECT_FALSE(m_Backend->PostWindowMessage(TDesktopWindow{1} << 40, WM_APP, 0, 0));
    // The connection is still good after all that.
    TPainter painter(Gdi::RGB(1, 2, 3));
    EXPECT_TRUE(m_Backend->IsWindow(Show(painter, "after", RECT{0, 0, 20, 20}).DesktopWindow()));
    peer.Send("quit");
    EXPECT_TRUE(peer.Wait());
}

class TActivation : public TApplicationActivation {
public:
    void ApplicationActivated() override { Events += "+"; }
    void ApplicationDeactivated() override { Events += "-"; }
    std::string Events;
};

TEST_F(X11DesktopTest, TheApplicationLosesAndRegainsTheFocusAcrossPrograms) {
    TActivation activation;
    SetApplicationActivation(&activation);
    KivTestSupport::TChildProcess peer({KIV_X11_PEER, m_Server.Display()});
    std::string ready = peer.WaitForLine("ready ");
    ASSERT_FALSE(ready.empty()) << "the peer did not show its window";
    TDesktopWindow peerWindow = std::stoull(ready.substr(6));
    TPainter red(Gdi::RGB(255, 0, 0)), blue(Gdi::RGB(0, 0, 255));
    TWindow& a = Show(red, "a", RECT{10, 10, 110, 110});
    TWindow& b = Show(blue, "b", RECT{200, 10, 300, 110});
    auto settle = [&](const char* events) {
        return KivTestSupport::WaitUntil([&] {
            PumpMessages();
            return activation.Events == events;
        });
    };
    ASSERT_TRUE(m_Backend->SetForegroundWindow(a.DesktopWindow()));
    EXPECT_TRUE(settle("+"));
    ASSERT_TRUE(m_Backend->SetForegroundWindow(b.DesktopWindow()));
    ASSERT_TRUE(m_Backend->SetForegroundWindow(peerWindow));
    EXPECT_TRUE(settle("+-")) << activation.Events << ": a move between the process's windows is no change";
    EXPECT_EQ(m_Backend->GetForegroundWindow(), peerWindow);
    ASSERT_TRUE(m_Backend->SetForegroundWindow(a.DesktopWindow()));
    EXPECT_TRUE(settle("+-+")) << activation.Events;
    SetApplicationActivation(nullptr);
    peer.Send("quit");
    EXPECT_TRUE(peer.Wait());
}

TEST_F(X11DesktopTest, ForegroundWithoutAWindowManagerIsTheInputFocus) {
    TPainter red(Gdi::RGB(255, 0, 0)), blue(Gdi::RGB(0, 0, 255));
    TWindow& a = Show(red, "a", RECT{10, 10, 110, 110});
    TWindow& b = Show(blue, "b", RECT{200, 10, 300, 110});
    for (TWindow* w : {&a, &b, &a}) {
        ASSERT_TRUE(m_Backend->SetForegroundWindow(w->DesktopWindow()));
        EXPECT_EQ(m_Backend->GetForegroundWindow(), w->DesktopWindow());
    }
    EXPECT_FALSE(m_Backend->ForegroundCoversMonitor(m_Backend->MonitorFromWindow(a)));
    EXPECT_EQ(m_Backend->WindowFromPointDesktop(POINT{250, 50}), b.DesktopWindow());
    EXPECT_EQ(m_Backend->GetWindowInfo(a.DesktopWindow()).ClassName, "TKivTestForm");
}

TEST_F(X11DesktopTest, ChildWindowAndBackAndMinimiseWithoutAManager) {
    TPainter red(Gdi::RGB(255, 0, 0)), blue(Gdi::RGB(0, 0, 255));
    TWindow& form = Show(red, "form", RECT{100, 100, 400, 300});
    TWindow& view = Show(blue, "view", RECT{500, 100, 600, 200});
    view.SetParent(&form);
    view.SetBounds(20, 30, 100, 100);
    EXPECT_EQ(ServerIndex(view.DesktopWindow()), -1) << "no longer a child of the root";
    EXPECT_EQ(m_Backend->GetParentWindow(view.DesktopWindow()), form.DesktopWindow());
    EXPECT_EQ(m_Backend->GetParentWindow(form.DesktopWindow()), 0u);
    EXPECT_EQ(m_Backend->WindowFromPointDesktop(POINT{100 + 50, 100 + 60}), view.DesktopWindow());
    EXPECT_EQ(m_Backend->WindowFromPointDesktop(POINT{100 + 250, 100 + 150}), form.DesktopWindow());
    view.SetParent(nullptr);
    EXPECT_NE(ServerIndex(view.DesktopWindow()), -1);
    EXPECT_EQ(m_Backend->GetParentWindow(view.DesktopWindow()), 0u);

    auto stacked = [&](TDesktopWindow w) {
        std::vector<TDesktopWindow> order = m_Backend->StackingOrder();
        return std::find(order.begin(), order.end(), w) != order.end();
    };
    form.Minimize();
    EXPECT_TRUE(form.IsMinimized());
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        PumpMessages();
        return m_Backend->WindowFromPointDesktop(POINT{350, 250}) == 0;
    })) << "a minimised window leaves the screen";
    EXPECT_TRUE(stacked(form.DesktopWindow())) << "still the process's window";
    form.Restore();
    EXPECT_TRUE(X11WaitMapped(*m_Backend, form, 10000));
    EXPECT_FALSE(form.IsMinimized());
    EXPECT_EQ(m_Backend->WindowFromPointDesktop(POINT{350, 250}), form.DesktopWindow());
}

TEST_F(X11DesktopTest, WithoutACompositorThereAreNoLayeredWindows) {
    TPainter painter(Gdi::RGB(9, 9, 9));
    TWindow& window = Show(painter, "plain", RECT{0, 0, 50, 50});
    EXPECT_FALSE(m_Backend->IsLayeredWindowSupported());
    EXPECT_FALSE(window.SetOpacity(128));
    EXPECT_EQ(window.Opacity(), 255);
}

}  // namespace
