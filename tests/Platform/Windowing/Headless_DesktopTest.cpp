// The desktop services on the headless backend's recording window manager:
// stacking rules, regions, monitors, display changes, key state, the
// foreground and other programs' windows.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Windowing.h"

using namespace Platform;
using namespace Platform::Windowing;

namespace {

class TLog : public TMessageHandler {
public:
    void HandleMessage(TMessage& message) override {
        if (message.Msg >= WM_KEYDOWN && message.Msg <= WM_SYSCHAR)
            Keys.push_back(TKey{message.Msg, message.WParam, static_cast<uint32_t>(message.LParam),
                                GetKeyState(VK_SHIFT), GetKeyState(VK_CAPITAL)});
        if (message.Msg == WM_DISPLAYCHANGE)
            DisplayChanges.push_back(message.LParam);
    }
    struct TKey {
        uint32_t Msg;
        WPARAM Key;
        uint32_t Data;
        int16_t Shift;
        int16_t Caps;
    };
    std::vector<TKey> Keys;
    std::vector<LPARAM> DisplayChanges;
};

class TActivation : public TApplicationActivation {
public:
    void ApplicationActivated() override { Events += "+"; }
    void ApplicationDeactivated() override { Events += "-"; }
    std::string Events;
};

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class HeadlessDesktopTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
    }
    void TearDown() override {
        SetApplicationActivation(nullptr);
        SetProcessCursor(crDefault);
        ReleaseCapture();
        m_Windows.clear();
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    TWindow& Make(const std::string& title, RECT bounds = RECT{0, 0, 100, 80}) {
        auto window = m_Backend.CreateWindow(
            m_Log, TWindowParams{title, bounds.left, bounds.top, bounds.right - bounds.left,
                                 bounds.bottom - bounds.top, "TKivTestForm"});
        window->Show(true);
        m_Windows.push_back(std::move(window));
        PumpMessages();
        return *m_Windows.back();
    }
    // The stack as the letters of the names given to its windows.
    std::string Order() {
        std::string order;
        for (TDesktopWindow w : m_Backend.StackingOrder()) order += m_Names.count(w) ? m_Names[w] : '?';
        return order;
    }

    THeadlessBackend m_Backend;
    TLog m_Log;
    std::vector<std::unique_ptr<TWindow>> m_Windows;
    std::map<TDesktopWindow, char> m_Names;
};

TEST_F(HeadlessDesktopTest, SetWindowPosSequencesGiveTheRecordedOrder) {
    // a, b: the process's windows; f: another program's; t: a top-most one.
    struct TStep {
        char Window;
        char After;  // a window's letter, or T(op), B(ottom), M (top-most), N (not top-most)
        bool Result;
    };
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
        const char* Order;  // bottom first
    };
    const TCase cases[] = {
        {"made", {}, "abft"},
        {"after another goes just below it", {{'a', 'f', true}}, "baft"},
        {"after a top-most one joins its band", {{'b', 't', true}, {'f', 'T', true}}, "afbt"},
        {"top-most goes above everything", {{'a', 'M', true}}, "bfta"},
        {"not top-most goes below the band", {{'a', 'M', true}, {'a', 'N', true}}, "bfat"},
        {"not top-most leaves a normal window", {{'a', 'N', true}}, "abft"},
        {"bottom leaves the band", {{'t', 'B', true}, {'a', 'T', true}}, "tbfa"},
        {"top stays within the band", {{'a', 'M', true}, {'b', 'T', true}}, "fbta"},
        {"after itself changes nothing", {{'b', 'b', true}}, "abft"},
        {"a gone window is refused", {{'a', 'x', false}, {'x', 'T', false}}, "abft"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Windows.clear();
        m_Names.clear();
        std::map<char, TDesktopWindow> ids;
        ids['a'] = Make("a").DesktopWindow();
        ids['b'] = Make("b").DesktopWindow();
        ids['f'] =
            m_Backend.AddForeignWindow({"Foreign", "f", TWindowType::Normal, RECT{0, 0, 10, 10}, false});
        ids['t'] =
            m_Backend.AddForeignWindow({"Foreign", "t", TWindowType::Normal, RECT{0, 0, 10, 10}, true});
        ids['x'] = m_Backend.AddForeignWindow({"Gone", "x", TWindowType::Normal, RECT{}, false});
        m_Backend.RemoveForeignWindow(ids['x']);
        ids['T'] = HWND_TOP;
        ids['B'] = HWND_BOTTOM;
        ids['M'] = HWND_TOPMOST;
        ids['N'] = HWND_NOTOPMOST;
        for (char name : {'a', 'b', 'f', 't'}) m_Names[ids[name]] = name;
        for (const TStep& step : c.Steps)
            EXPECT_EQ(m_Backend.SetWindowPos(ids[step.Window], ids[step.After]), step.Result)
                << step.Window << " after " << step.After;
        EXPECT_EQ(Order(), c.Order);
        m_Backend.RemoveForeignWindow(ids['f']);
        m_Backend.RemoveForeignWindow(ids['t']);
    }
}

TEST_F(HeadlessDesktopTest, RegionIsTheRectangleXorTheHole) {
    struct TCase {
        const char* Name;
        RECT Rect;
        RECT Hole;
        TRegion Expected;
    };
    const TCase cases[] = {
        {"hole inside",
         {0, 0, 100, 80},
         {20, 10, 60, 40},
         {{0, 0, 100, 10}, {0, 10, 20, 40}, {60, 10, 100, 40}, {0, 40, 100, 80}}},
        {"hole at an edge", {0, 0, 100, 80}, {0, 0, 100, 30}, {{0, 30, 100, 80}}},
        {"no hole", {0, 0, 100, 80}, {0, 0, 0, 0}, {{0, 0, 100, 80}}},
        {"hole reaching outside",
         {0, 0, 100, 80},
         {80, 60, 120, 100},
         {{0, 0, 100, 60}, {0, 60, 80, 80}, {100, 60, 120, 80}, {80, 80, 120, 100}}},
        {"hole covers all", {0, 0, 100, 80}, {0, 0, 100, 80}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRegion region = RegionXor(c.Rect, c.Hole);
        ASSERT_EQ(region.size(), c.Expected.size());
        for (size_t i = 0; i < region.size(); ++i) EXPECT_TRUE(region[i] == c.Expected[i]) << i;
    }
    TWindow& window = Make("w");
    EXPECT_EQ(window.Region(), nullptr);
    window.SetRegion(RegionXor(RECT{0, 0, 100, 80}, RECT{20, 10, 60, 40}));
    ASSERT_NE(window.Region(), nullptr);
    EXPECT_EQ(window.Region()->size(), 4u);
    window.SetRegion(TRegion{});
    ASSERT_NE(window.Region(), nullptr) << "an empty region hides the window, it does not clear";
    window.ClearRegion();
    EXPECT_EQ(window.Region(), nullptr);
}

TEST_F(HeadlessDesktopTest, MonitorNearestAWindowIsTheOneHoldingMostOfIt) {
    const RECT left{0, 0, 1920, 1080}, right{1920, 0, 3200, 1024};
    m_Backend.SetScreen(RECT{0, 0, 3200, 1080}, {left, right});
    struct TCase {
        RECT Window;
        RECT Monitor;
    };
    const TCase cases[] = {
        {{1800, 100, 2100, 300}, right},   // straddles, mostly on the right one
        {{1700, 100, 2000, 300}, left},    // straddles, mostly on the left one
        {{3300, 100, 3400, 200}, right},   // off the screen to the right
        {{100, 1200, 200, 1300}, left},    // below the left one
        {{1900, 1030, 1940, 1100}, left},  // across the corner where only the left one reaches
    };
    for (const TCase& c : cases) {
        TWindow& window = Make("w", c.Window);
        EXPECT_TRUE(m_Backend.MonitorFromWindow(window) == c.Monitor) << c.Window.left << "," << c.Window.top;
    }
}

TEST_F(HeadlessDesktopTest, DisplayChangeReachesEveryTopLevelWindowOnce) {
    TLog first, second, child;
    auto a = m_Backend.CreateWindow(first, TWindowParams{"a"});
    auto b = m_Backend.CreateWindow(second, TWindowParams{"b"});
    auto c = m_Backend.CreateWindow(child, TWindowParams{"c"});
    c->SetParent(a.get());
    m_Backend.ChangeDisplay(RECT{0, 0, 1280, 720}, {});
    PumpMessages();
    ASSERT_EQ(first.DisplayChanges.size(), 1u);
    EXPECT_EQ(first.DisplayChanges[0], MakeLParam(1280, 720));
    EXPECT_EQ(second.DisplayChanges.size(), 1u);
    EXPECT_TRUE(child.DisplayChanges.empty());
    EXPECT_TRUE(m_Backend.GetMonitors()[0] == (RECT{0, 0, 1280, 720}));
}

TEST_F(HeadlessDesktopTest, KeyStateFollowsPressReleaseAndCapsLock) {
    TWindow& window = Make("w");
    struct TStep {
        bool Press;
        uint16_t Key;
        bool ShiftDown;  // GetKeyState(VK_SHIFT) negative while the key's message is handled
        int16_t Caps;    // GetKeyState(VK_CAPITAL) then
    };
    const int16_t Down = static_cast<int16_t>(0xFF80);
    const TStep steps[] = {
        {true, VK_SHIFT, true, 0},
        {true, 'A', true, 0},
        {false, 'A', true, 0},
        {false, VK_SHIFT, false, 0},
        {true, VK_CAPITAL, false, Down | 1},
        {false, VK_CAPITAL, false, 1},
        {true, 'B', false, 1},
        {false, 'B', false, 1},
        {true, VK_CAPITAL, false, Down},
        {false, VK_CAPITAL, false, 0},
    };
    for (const TStep& step : steps) {
        if (step.Press)
            m_Backend.KeyDown(window, step.Key);
        else
            m_Backend.KeyUp(window, step.Key);
    }
    PumpMessages();
    ASSERT_EQ(m_Log.Keys.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(m_Log.Keys[i].Msg, steps[i].Press ? WM_KEYDOWN : WM_KEYUP) << i;
        EXPECT_EQ(m_Log.Keys[i].Shift < 0, steps[i].ShiftDown) << i;
        EXPECT_EQ(m_Log.Keys[i].Caps, steps[i].Caps) << i;
    }
    // A held key's repeats leave the toggle alone.
    m_Backend.KeyDown(window, VK_CAPITAL);
    m_Backend.KeyDown(window, VK_CAPITAL);
    m_Backend.KeyUp(window, VK_CAPITAL);
    PumpMessages();
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
    EXPECT_GE(GetKeyState('A'), 0) << "released";
}

TEST_F(HeadlessDesktopTest, AltMakesSystemKeysUnlessCtrlIsHeld) {
    TWindow& window = Make("w");
    m_Backend.KeyDown(window, VK_MENU);
    m_Backend.KeyDown(window, 'F');
    m_Backend.KeyUp(window, 'F');
    m_Backend.KeyUp(window, VK_MENU);
    m_Backend.KeyDown(window, VK_CONTROL);
    m_Backend.KeyDown(window, VK_MENU);
    m_Backend.KeyDown(window, 'G');
    PumpMessages();
    struct TExpect {
        uint32_t Msg;
        WPARAM Key;
        bool Context;
    };
    const TExpect expected[] = {
        {WM_SYSKEYDOWN, VK_MENU, true}, {WM_SYSKEYDOWN, 'F', true},      {WM_SYSKEYUP, 'F', true},
        {WM_SYSKEYUP, VK_MENU, true},   {WM_KEYDOWN, VK_CONTROL, false}, {WM_KEYDOWN, VK_MENU, true},
        {WM_KEYDOWN, 'G', true},
    };
    ASSERT_EQ(m_Log.Keys.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(m_Log.Keys[i].Msg, expected[i].Msg) << i;
        EXPECT_EQ(m_Log.Keys[i].Key, expected[i].Key) << i;
        EXPECT_EQ((m_Log.Keys[i].Data & KeyDataContext) != 0, expected[i].Context) << i;
    }
}

TEST_F(HeadlessDesktopTest, ForeignWindowsAreFoundToldAndForgotten) {
    TWindow& own = Make("Own");
    TDesktopWindow panel =
        m_Backend.AddForeignWindow({"PanelClass", "Panel", TWindowType::Dock, {0, 1040, 1920, 1080}});
    TDesktopWindow guide =
        m_Backend.AddForeignWindow({"TKivGuideForm", "KivGuideForm", TWindowType::Normal, {}});
    EXPECT_EQ(m_Backend.FindWindow("TKivGuideForm", "KivGuideForm"), guide);
    EXPECT_EQ(m_Backend.FindWindow("TKivGuideForm", ""), guide);
    EXPECT_EQ(m_Backend.FindWindow("TKivGuideForm", "Other"), 0u);
    EXPECT_EQ(m_Backend.FindWindow("TKivTestForm", "Own"), own.DesktopWindow());
    // The task bar is known by its class name.
    EXPECT_EQ(m_Backend.GetWindowInfo(panel).ClassName, TaskBarClassName);
    EXPECT_EQ(m_Backend.FindWindow(TaskBarClassName, ""), panel);

    EXPECT_TRUE(m_Backend.PostWindowMessage(guide, WM_APP + 3, 7, -2));
    ASSERT_EQ(m_Backend.PostedToForeign().size(), 1u);
    EXPECT_EQ(m_Backend.PostedToForeign()[0].Msg, WM_APP + 3);
    EXPECT_EQ(m_Backend.PostedToForeign()[0].LParam, -2);

    m_Backend.RemoveForeignWindow(guide);
    EXPECT_FALSE(m_Backend.IsWindow(guide));
    EXPECT_FALSE(m_Backend.PostWindowMessage(guide, WM_APP, 0, 0));
    EXPECT_FALSE(m_Backend.SetForegroundWindow(guide));
    EXPECT_FALSE(m_Backend.GetWindowInfo(guide).Valid);
    EXPECT_EQ(m_Backend.PostedToForeign().size(), 1u);
}

TEST_F(HeadlessDesktopTest, ApplicationActivationCountsOnlyMovesAcrossTheProcess) {
    TActivation activation;
    SetApplicationActivation(&activation);
    TWindow& a = Make("a");
    TWindow& b = Make("b");
    TDesktopWindow other = m_Backend.AddForeignWindow({"Other", "Other", TWindowType::Normal, {}});
    a.SetFocus();
    PumpMessages();
    b.SetFocus();  // within the process: no change
    PumpMessages();
    EXPECT_EQ(m_Backend.GetForegroundWindow(), b.DesktopWindow());
    EXPECT_TRUE(m_Backend.SetForegroundWindow(other));
    PumpMessages();
    EXPECT_EQ(m_Backend.GetForegroundWindow(), other);
    EXPECT_FALSE(IsApplicationActive());
    EXPECT_TRUE(m_Backend.SetForegroundWindow(a.DesktopWindow()));
    PumpMessages();
    EXPECT_EQ(activation.Events, "+-+");
}

TEST_F(HeadlessDesktopTest, ForegroundCoveringItsMonitorExactly) {
    const RECT monitor{0, 0, 1920, 1080};
    TDesktopWindow desktop = m_Backend.AddForeignWindow({"Desktop", "", TWindowType::Desktop, monitor});
    m_Backend.SetWindowPos(desktop, HWND_BOTTOM);
    TDesktopWindow player = m_Backend.AddForeignWindow({"Video", "Film", TWindowType::Normal, monitor});
    TDesktopWindow editor =
        m_Backend.AddForeignWindow({"Edit", "Text", TWindowType::Normal, {0, 0, 1920, 1079}});
    struct TCase {
        TDesktopWindow Foreground;
        bool Covers;
    };
    const TCase cases[] = {{player, true}, {editor, false}, {desktop, false}};
    for (const TCase& c : cases) {
        ASSERT_TRUE(m_Backend.SetForegroundWindow(c.Foreground));
        EXPECT_EQ(m_Backend.ForegroundCoversMonitor(monitor), c.Covers) << c.Foreground;
    }
}

TEST_F(HeadlessDesktopTest, WindowUnderThePointerAndItsParents) {
    TWindow& form = Make("form", RECT{100, 100, 500, 400});
    TWindow& view = Make("view", RECT{50, 50, 150, 150});
    view.SetParent(&form);
    EXPECT_EQ(m_Backend.WindowFromPointDesktop(POINT{200, 200}), view.DesktopWindow());
    EXPECT_EQ(m_Backend.WindowFromPointDesktop(POINT{120, 120}), form.DesktopWindow());
    EXPECT_EQ(m_Backend.GetParentWindow(view.DesktopWindow()), form.DesktopWindow());
    EXPECT_EQ(m_Backend.GetParentWindow(form.DesktopWindow()), 0u);
    EXPECT_EQ(m_Backend.StackingOrder().size(), 1u) << "a child is not a top-level window";
    TDesktopWindow cover = m_Backend.AddForeignWindow({"Cover", "", TWindowType::Normal, {0, 0, 300, 300}});
    EXPECT_EQ(m_Backend.WindowFromPointDesktop(POINT{200, 200}), cover);
    EXPECT_EQ(m_Backend.WindowFromPointDesktop(POINT{1000, 1000}), 0u);
    view.SetParent(nullptr);
    EXPECT_EQ(m_Backend.StackingOrder().size(), 3u);
}

TEST_F(HeadlessDesktopTest, PointerCaptureCursorAndLayeredWindows) {
    TWindow& a = Make("a");
    TWindow& b = Make("b");
    EXPECT_TRUE(m_Backend.SetCursorPos(POINT{300, 200}));
    EXPECT_EQ(m_Backend.GetCursorPos().x, 300);
    EXPECT_EQ(m_Backend.GetCursorPos().y, 200);
    m_Backend.MouseDown(a, 0, 5, 5);
    EXPECT_TRUE(IsLeftMouseButtonDown());
    m_Backend.MouseUp(a, 0, 5, 5);
    EXPECT_FALSE(IsLeftMouseButtonDown());
    a.SetCapture();
    EXPECT_EQ(TWindow::CaptureWindow(), &a);
    ReleaseCapture();
    EXPECT_EQ(TWindow::CaptureWindow(), nullptr);

    // One cursor for the whole process, and back to each window's own.
    a.SetCursor(crHandPoint);
    const int16_t cursors[] = {crHourGlass, crNone, 3};  // 3: one of the suite's registered ids
    for (int16_t cursor : cursors) {
        SetProcessCursor(cursor);
        EXPECT_EQ(a.EffectiveCursor(), cursor);
        EXPECT_EQ(b.EffectiveCursor(), cursor);
    }
    SetProcessCursor(crDefault);
    EXPECT_EQ(a.EffectiveCursor(), crHandPoint);
    EXPECT_EQ(b.EffectiveCursor(), crDefault);

    EXPECT_FALSE(m_Backend.IsLayeredWindowSupported());
    EXPECT_FALSE(a.SetOpacity(128));
    EXPECT_EQ(a.Opacity(), 255);
    m_Backend.SetCompositor(THeadlessBackend::TCompositor::Running);
    EXPECT_TRUE(a.SetOpacity(128));
    EXPECT_EQ(a.Opacity(), 128);
}

}  // namespace
