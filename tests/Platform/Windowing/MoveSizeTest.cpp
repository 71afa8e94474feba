// Moving and sizing a window by its hit test's answer: the headless backend's
// own grab (a table of drags, the minimum size, move notices, presses that
// never reach the listener, a child's press sizing its top-level window), the
// X11 backend under Xvfb without a window manager (real XTest drags), and the
// hand-over to a window manager that offers _NET_WM_MOVERESIZE.

#include <algorithm>
#include <memory>
#include <vector>

#include "KivTest.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Windowing.h"
#include "Platform/Windowing/X11Backend.h"
#include "Wait.h"
#include "X11Fixture.h"

// Xlib last: its macros (None, Bool, Status) clash with the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Platform;
using namespace Platform::Windowing;

namespace {

constexpr int32_t MinimumSide = 90;

// A window whose top 20 rows are a caption and whose outer 5 pixels are the
// sizing band; it keeps every message it gets.
class THitTester : public TMessageHandler {
public:
    void HandleMessage(TMessage& message) override {
        if (message.Msg == WM_NCHITTEST && Window) {
            HitPoints.push_back(POINT{LoWord16(message.LParam), HiWord16(message.LParam)});
            POINT p = Window->ScreenToClient(POINT{LoWord16(message.LParam), HiWord16(message.LParam)});
            message.Result = HitAt(p.x, p.y, Window->ClientWidth(), Window->ClientHeight());
            return;
        }
        if (message.Msg == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
            info->ptMinTrackSize = POINT{MinimumSide, MinimumSide};
            Log.push_back(message);
            return;
        }
        if (message.Msg != WM_PAINT)
            Log.push_back(message);
    }
    static LRESULT HitAt(int32_t x, int32_t y, int32_t w, int32_t h) {
        const bool left = x < 5, right = x >= w - 5, top = y < 5, bottom = y >= h - 5;
        if (top && left)
            return HTTOPLEFT;
        if (top && right)
            return HTTOPRIGHT;
        if (bottom && left)
            return HTBOTTOMLEFT;
        if (bottom && right)
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
        return y < 20 ? HTCAPTION : HTCLIENT;
    }
    int Count(uint32_t msg) const {
        return static_cast<int>(
            std::count_if(Log.begin(), Log.end(), [msg](const TMessage& m) { return m.Msg == msg; }));
    }
    TWindow* Window = nullptr;
    std::vector<POINT> HitPoints;
    std::vector<TMessage> Log;
};

class TSilent : public TMessageHandler {
public:
    void HandleMessage(TMessage& message) override { Log.push_back(message.Msg); }
    std::vector<uint32_t> Log;
};

RECT Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    return RECT{left, top, left + width, top + height};
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

class MoveSizeTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
    }
    void TearDown() override {
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    std::unique_ptr<TWindow> Make(THitTester& tester) {
        auto window = m_Backend.CreateWindow(tester, TWindowParams{"sized", 100, 100, 300, 200});
        tester.Window = window.get();
        window->SetHitTesting(THitTesting::On);
        window->Show(true);
        PumpMessages();
        tester.Log.clear();
        return window;
    }
    // A left-button drag of the pointer from screen point from to to, the
    // moves addressed to window as the backend delivers them.
    void Drag(TWindow& window, POINT from, POINT to) {
        POINT c = window.ScreenToClient(from);
        m_Backend.MouseDown(window, 0, c.x, c.y);
        PumpMessages();
        POINT mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
        for (POINT p : {mid, to}) {
            c = window.ScreenToClient(p);
            m_Backend.MouseMove(window, c.x, c.y);
            PumpMessages();
        }
        c = window.ScreenToClient(to);
        m_Backend.MouseUp(window, 0, c.x, c.y);
        PumpMessages();
    }
    THeadlessBackend m_Backend;
};

TEST_F(MoveSizeTest, TheHitTestAnswerMovesOrSizesTheWindowNeverBelowItsMinimum) {
    // The window starts at (100, 100) 300 x 200: screen (100..400, 100..300).
    struct TCase {
        const char* What;
        POINT From;
        POINT To;
        RECT Expected;
    };
    const TCase cases[] = {
        {"caption moves", {250, 110}, {290, 135}, Bounds(140, 125, 300, 200)},
        {"right edge widens", {398, 200}, {448, 210}, Bounds(100, 100, 350, 200)},
        {"left edge holds the right one", {101, 200}, {71, 200}, Bounds(70, 100, 330, 200)},
        {"top edge", {250, 101}, {250, 151}, Bounds(100, 150, 300, 150)},
        {"bottom-left corner", {101, 298}, {131, 318}, Bounds(130, 100, 270, 220)},
        {"left edge past the right one stops at the minimum",
         {101, 200},
         {801, 200},
         Bounds(310, 100, 90, 200)},
        {"bottom-right corner shrinks to the minimum", {398, 298}, {0, 0}, Bounds(100, 100, 90, 90)},
        {"top-left corner shrinks to the minimum", {101, 101}, {900, 900}, Bounds(310, 210, 90, 90)},
    };
    for (const TCase& c : cases) {
        THitTester tester;
        auto window = Make(tester);
        Drag(*window, c.From, c.To);
        EXPECT_TRUE(Same(window->GetBoundsRect(), c.Expected))
            << c.What << ": " << Text(window->GetBoundsRect()) << " instead of " << Text(c.Expected);
        EXPECT_EQ(tester.Count(WM_LBUTTONDOWN) + tester.Count(WM_LBUTTONUP) + tester.Count(WM_MOUSEMOVE), 0)
            << c.What << ": the drag's pointer messages reach no listener";
        EXPECT_EQ(window->MinTrackSize().x, MinimumSide) << c.What;
        EXPECT_EQ(TWindow::MoveSizeWindow(), nullptr) << c.What << ": the release ends it";
        EXPECT_EQ(TWindow::CaptureWindow(), nullptr) << c.What;
        ASSERT_FALSE(tester.HitPoints.empty());
        EXPECT_EQ(tester.HitPoints.front().x, c.From.x) << c.What << ": the hit test gets the screen point";
        EXPECT_EQ(tester.HitPoints.front().y, c.From.y) << c.What;
    }
}

TEST_F(MoveSizeTest, AMoveIsNoticedAndAClientPressStaysTheListeners) {
    THitTester tester;
    auto window = Make(tester);
    Drag(*window, POINT{200, 105}, POINT{260, 145});
    ASSERT_GE(tester.Count(WM_MOVE), 1);
    const TMessage* last = nullptr;
    for (const TMessage& m : tester.Log)
        if (m.Msg == WM_MOVE)
            last = &m;
    EXPECT_EQ(LoWord16(last->LParam), 160) << "the last notice tells where the window ended";
    EXPECT_EQ(HiWord16(last->LParam), 140);
    EXPECT_EQ(tester.Count(WM_SIZE), 0) << "a move keeps the size";

    tester.Log.clear();
    m_Backend.Click(*window, 150, 100);
    PumpMessages();
    EXPECT_EQ(tester.Count(WM_LBUTTONDOWN), 1) << "a client press is the listener's";
    EXPECT_EQ(tester.Count(WM_LBUTTONUP), 1);
    EXPECT_TRUE(Same(window->GetBoundsRect(), Bounds(160, 140, 300, 200)));
}

TEST_F(MoveSizeTest, AWindowThatDidNotAskForTheHitTestNeverSeesIt) {
    THitTester tester;
    auto window = Make(tester);
    window->SetHitTesting(THitTesting::Off);
    Drag(*window, POINT{250, 110}, POINT{290, 135});
    EXPECT_TRUE(tester.HitPoints.empty());
    EXPECT_EQ(tester.Count(WM_GETMINMAXINFO), 0);
    EXPECT_EQ(tester.Count(WM_LBUTTONDOWN), 1) << "the press is the listener's";
    EXPECT_TRUE(Same(window->GetBoundsRect(), Bounds(100, 100, 300, 200)));
}

TEST_F(MoveSizeTest, TheSizingArrowsShowOverTheEdgesOnly) {
    THitTester tester;
    auto window = Make(tester);
    window->SetCursor(crHandPoint);
    struct TCase {
        POINT Client;
        int16_t Expected;
    };
    const TCase cases[] = {{{2, 100}, crSizeWE},     {{298, 100}, crSizeWE}, {{150, 1}, crSizeNS},
                           {{150, 198}, crSizeNS},   {{1, 1}, crSizeNWSE},   {{298, 198}, crSizeNWSE},
                           {{298, 1}, crSizeNESW},   {{1, 198}, crSizeNESW}, {{150, 10}, crHandPoint},
                           {{150, 100}, crHandPoint}};
    for (const TCase& c : cases) {
        m_Backend.MouseMove(*window, c.Client.x, c.Client.y);
        PumpMessages();
        EXPECT_EQ(window->EffectiveCursor(), c.Expected) << c.Client.x << ", " << c.Client.y;
    }
    m_Backend.MouseMove(*window, 2, 100);
    PumpMessages();
    Platform::Windowing::ShowCursor(TCursorShow::Hide);
    EXPECT_EQ(window->EffectiveCursor(), crNone) << "a hidden cursor shows no arrows either";
    Platform::Windowing::ShowCursor(TCursorShow::Show);
    window->SetHitTesting(THitTesting::Off);
    m_Backend.MouseMove(*window, 3, 100);
    PumpMessages();
    EXPECT_EQ(window->EffectiveCursor(), crHandPoint);
}

TEST_F(MoveSizeTest, APressInAChildWindowSizesItsTopLevelWindow) {
    THitTester tester;
    auto window = Make(tester);
    TSilent childListener;
    auto child = m_Backend.CreateWindow(childListener, TWindowParams{"child", 2, 2, 296, 196});
    ASSERT_TRUE(child);
    child->SetParent(window.get());
    child->Show(true);
    PumpMessages();
    childListener.Log.clear();
    // Child client (1, 100) is screen (103, 202): inside the top-level's left band.
    EXPECT_EQ(child->ClientToScreen(POINT{1, 100}).x, 103);
    EXPECT_EQ(child->ScreenToClient(POINT{103, 202}).y, 100);
    Drag(*child, POINT{103, 202}, POINT{63, 202});
    EXPECT_TRUE(Same(window->GetBoundsRect(), Bounds(60, 100, 340, 200))) << Text(window->GetBoundsRect());
    EXPECT_TRUE(std::find(childListener.Log.begin(), childListener.Log.end(), WM_LBUTTONDOWN) ==
                childListener.Log.end())
        << "the child never saw the press";
}

TEST_F(MoveSizeTest, AMotionWithoutTheButtonEndsAMoveWhoseReleaseWentElsewhere) {
    THitTester tester;
    auto window = Make(tester);
    m_Backend.MouseDown(*window, 0, 150, 10);
    PumpMessages();
    ASSERT_EQ(TWindow::MoveSizeWindow(), window.get());
    // The release happened over another program: only a plain motion comes.
    TSilent otherListener;
    auto other = m_Backend.CreateWindow(otherListener, TWindowParams{"other", 900, 900, 50, 50});
    m_Backend.MouseUp(*other, 0, 10, 10);
    m_Backend.MouseMove(*window, 170, 40);
    PumpMessages();
    EXPECT_EQ(TWindow::MoveSizeWindow(), nullptr);
    EXPECT_EQ(std::count(otherListener.Log.begin(), otherListener.Log.end(), WM_LBUTTONUP), 1)
        << "another window's pointer messages stay its own";
    EXPECT_TRUE(Same(window->GetBoundsRect(), Bounds(100, 100, 300, 200))) << Text(window->GetBoundsRect());
}

// ---- X11 ----

class X11MoveSizeTest : public X11BackendTest {
protected:
    void SetUp() override {
        X11BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Window = m_Backend->CreateWindow(m_Tester, TWindowParams{"sized", 100, 100, 300, 200});
        ASSERT_TRUE(m_Window);
        m_Tester.Window = m_Window.get();
        m_Window->SetHitTesting(THitTesting::On);
        TWindowStyles styles;
        styles.Borderless = true;
        m_Window->SetStyles(styles);
        m_Window->Show(true);
        ASSERT_TRUE(X11WaitMapped(*m_Backend, *m_Window, 10000));
    }
    void CloseWindows() override { m_Window.reset(); }
    // A real drag: the pointer warps to from, the button goes down, the
    // pointer moves to to in steps (each one handled before the next), the
    // button comes up.
    void XDrag(POINT from, POINT to) {
        ASSERT_TRUE(m_Backend->SetCursorPos(from));
        Settle();
        ASSERT_TRUE(X11FakeButtonEvent(*m_Backend, TKeyAction::Press));
        Settle();
        constexpr int steps = 4;
        for (int i = 1; i <= steps; ++i) {
            ASSERT_TRUE(m_Backend->SetCursorPos(
                POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}));
            Settle();
        }
        ASSERT_TRUE(X11FakeButtonEvent(*m_Backend, TKeyAction::Release));
        Settle();
    }
    // Lets the server deliver what the last request caused and the loop handle it.
    void Settle() { X11WaitMapped(*m_Backend, *m_Window, 50); }
    // Waits until both the window and the server agree on the bounds.
    bool WaitBounds(const RECT& expected) {
        return KivTestSupport::WaitUntil([&] {
            Settle();
            TX11WindowFacts facts;
            return Same(m_Window->GetBoundsRect(), expected) &&
                   X11WindowFacts(*m_Backend, *m_Window, facts) && Same(facts.Bounds, expected);
        });
    }

    THitTester m_Tester;
    std::unique_ptr<TWindow> m_Window;
};

TEST_F(X11MoveSizeTest, WithoutAWindowManagerAnXTestDragMovesAndAnEdgeDragSizesNeverBelowTheMinimum) {
    XDrag(POINT{250, 110}, POINT{330, 150});
    EXPECT_TRUE(WaitBounds(Bounds(180, 140, 300, 200))) << Text(m_Window->GetBoundsRect());
    EXPECT_GE(m_Tester.Count(WM_MOVE), 1) << "moves are noticed";
    EXPECT_EQ(m_Tester.Count(WM_LBUTTONDOWN), 0) << "the caption press is not the listener's";

    // The bottom-right corner, first wider, then past the top-left corner.
    XDrag(POINT{478, 338}, POINT{528, 378});
    EXPECT_TRUE(WaitBounds(Bounds(180, 140, 350, 240))) << Text(m_Window->GetBoundsRect());
    XDrag(POINT{528, 378}, POINT{20, 20});
    EXPECT_TRUE(WaitBounds(Bounds(180, 140, MinimumSide, MinimumSide))) << Text(m_Window->GetBoundsRect());
    EXPECT_EQ(TWindow::MoveSizeWindow(), nullptr);

    // A client press afterwards is the listener's again: the grab is gone.
    m_Tester.Log.clear();
    ASSERT_TRUE(X11FakeClick(*m_Backend, *m_Window, 40, 50));
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        Settle();
        return m_Tester.Count(WM_LBUTTONUP) == 1;
    }));
}

// A window manager that only announces _NET_WM_MOVERESIZE and records the
// requests sent to the root.
class TFakeWindowManager {
public:
    explicit TFakeWindowManager(const std::string& display) : m_Display(XOpenDisplay(display.c_str())) {
        if (!m_Display)
            return;
        Display* d = m_Display;
        ::Window root = DefaultRootWindow(d);
        m_Check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
        Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&m_Check), 1);
        XChangeProperty(d, m_Check, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&m_Check), 1);
        m_MoveResize = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
        Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
        XChangeProperty(d, root, supported, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&m_MoveResize), 1);
        XSelectInput(d, root, SubstructureNotifyMask);
        XSync(d, False);
    }
    ~TFakeWindowManager() {
        if (m_Display)
            XCloseDisplay(m_Display);
    }
    bool Ready() const { return m_Display != nullptr; }
    // The _NET_WM_MOVERESIZE requests that came so far.
    const std::vector<XClientMessageEvent>& Requests() {
        while (XPending(m_Display) > 0) {
            XEvent event;
            XNextEvent(m_Display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == m_MoveResize)
                m_Requests.push_back(event.xclient);
        }
        return m_Requests;
    }
    // The smallest size the window's normal hints ask for (0 x 0 none).
    POINT MinSizeOf(::Window w) {
        XSizeHints hints{};
        long supplied = 0;
        if (!XGetWMNormalHints(m_Display, w, &hints, &supplied) || !(hints.flags & PMinSize))
            return POINT{0, 0};
        return POINT{hints.min_width, hints.min_height};
    }

private:
    Display* m_Display;
    ::Window m_Check = 0;
    Atom m_MoveResize = 0;
    std::vector<XClientMessageEvent> m_Requests;
};

TEST_F(X11MoveSizeTest, AWindowManagerOfferingMoveResizeGetsTheDragWithTheMinimumInTheHints) {
    TFakeWindowManager manager(m_Server.Display());
    ASSERT_TRUE(manager.Ready());
    struct TCase {
        POINT Press;
        long Direction;  // _NET_WM_MOVERESIZE's
    };
    const TCase cases[] = {{{398, 200}, 3}, {{101, 101}, 0}, {{250, 299}, 5}, {{250, 110}, 8}};
    size_t seen = 0;
    for (const TCase& c : cases) {
        ASSERT_TRUE(m_Backend->SetCursorPos(c.Press));
        Settle();
        ASSERT_TRUE(X11FakeButtonEvent(*m_Backend, TKeyAction::Press));
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
            Settle();
            return manager.Requests().size() > seen;
        })) << "no request for the press at "
            << c.Press.x << ", " << c.Press.y;
        const XClientMessageEvent& request = manager.Requests()[seen++];
        EXPECT_EQ(request.window, m_Window->DesktopWindow());
        EXPECT_EQ(request.data.l[0], c.Press.x);
        EXPECT_EQ(request.data.l[1], c.Press.y);
        EXPECT_EQ(request.data.l[2], c.Direction);
        EXPECT_EQ(request.data.l[3], 1) << "the left button";
        ASSERT_TRUE(X11FakeButtonEvent(*m_Backend, TKeyAction::Release));
        Settle();
        EXPECT_EQ(TWindow::MoveSizeWindow(), nullptr) << "the manager runs it, not the window";
    }
    POINT minimum = manager.MinSizeOf(static_cast<::Window>(m_Window->DesktopWindow()));
    EXPECT_EQ(minimum.x, MinimumSide);
    EXPECT_EQ(minimum.y, MinimumSide);
    EXPECT_EQ(m_Tester.Count(WM_LBUTTONDOWN), 0);
}

}  // namespace
