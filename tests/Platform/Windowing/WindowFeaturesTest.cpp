// Activation, the application-wide message filter, owners and centring on
// the headless backend; the desktop state of a pop-up-like window under Xvfb.

#include <memory>
#include <vector>

#include "KivTest.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Windowing.h"
#include "Platform/Windowing/X11Backend.h"
#include "XvfbServer.h"

using namespace Platform;
using namespace Platform::Windowing;

namespace {

class TLog : public TMessageHandler {
public:
    void HandleMessage(TMessage& message) override {
        if (message.Msg != WM_PAINT && message.Msg != WM_SIZE && message.Msg != WM_MOVE)
            Log.push_back(message);
    }
    std::vector<TMessage> Log;
};

class TSwallowKeys : public TMessageFilter {
public:
    bool FilterMessage(TMessage& message) override {
        Seen.push_back(message.Msg);
        return message.Msg == WM_KEYDOWN && message.WParam == 'Q';
    }
    std::vector<uint32_t> Seen;
};

class WindowFeaturesTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
    }
    void TearDown() override {
        SetApplicationFilter(nullptr);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    std::unique_ptr<TWindow> Make(TLog& log, int32_t left = 0, int32_t top = 0, int32_t w = 100,
                                  int32_t h = 80) {
        auto window = Backend().CreateWindow(log, TWindowParams{"test", left, top, w, h});
        window->Show(true);
        PumpMessages();
        log.Log.clear();
        return window;
    }
    THeadlessBackend m_Backend;
};

TEST_F(WindowFeaturesTest, OneWindowIsActiveAndBothSidesAreTold) {
    TLog a, b;
    auto first = Make(a);
    auto second = Make(b);
    first->Activate();
    PumpMessages();
    EXPECT_EQ(TWindow::ActiveWindow(), first.get());
    ASSERT_EQ(a.Log.size(), 2u);
    EXPECT_EQ(a.Log[1].Msg, WM_ACTIVATE);
    EXPECT_EQ(a.Log[1].WParam, WA_ACTIVE);
    a.Log.clear();
    second->SetFocus();
    PumpMessages();
    EXPECT_EQ(TWindow::ActiveWindow(), second.get());
    EXPECT_FALSE(first->HasFocus());
    ASSERT_EQ(a.Log.size(), 2u);
    EXPECT_EQ(a.Log[0].Msg, WM_KILLFOCUS);
    EXPECT_EQ(a.Log[1].Msg, WM_ACTIVATE);
    EXPECT_EQ(a.Log[1].WParam, WA_INACTIVE);
    ASSERT_EQ(b.Log.size(), 2u);
    EXPECT_EQ(b.Log[1].Msg, WM_ACTIVATE);
    EXPECT_EQ(b.Log[1].WParam, WA_ACTIVE);
    EXPECT_EQ(static_cast<TWindowHandle>(b.Log[1].LParam), first->Handle());
    TWindowHandle gone = second->Handle();
    second.reset();
    EXPECT_EQ(TWindow::ActiveWindow(), nullptr);
    EXPECT_EQ(TWindow::FromHandle(gone), nullptr);
    EXPECT_EQ(TWindow::FromHandle(first->Handle()), first.get());
}

TEST_F(WindowFeaturesTest, TheApplicationFilterSeesInputFirst) {
    TLog log;
    auto window = Make(log);
    TSwallowKeys filter;
    EXPECT_EQ(SetApplicationFilter(&filter), nullptr);
    m_Backend.KeyDown(*window, 'Q');
    m_Backend.KeyDown(*window, 'W');
    m_Backend.Click(*window, 5, 5);
    window->SetFocus();
    PumpMessages();
    EXPECT_EQ(filter.Seen,
              (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYDOWN, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}))
        << "keys and mouse only";
    std::vector<uint32_t> reached;
    for (const TMessage& m : log.Log)
        reached.push_back(m.Msg == WM_KEYDOWN ? static_cast<uint32_t>(m.WParam) : m.Msg);
    EXPECT_EQ(reached, (std::vector<uint32_t>{'W', WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETFOCUS,
                                              WM_ACTIVATE}));
    EXPECT_EQ(SetApplicationFilter(nullptr), &filter);
}

TEST_F(WindowFeaturesTest, CentresOnTheOwnersMonitorAndForgetsAGoneOwner) {
    m_Backend.SetScreen(RECT{0, 0, 3000, 1080}, {RECT{0, 0, 1920, 1080}, RECT{1920, 0, 3000, 1080}});
    TLog o, p;
    auto owner = Make(o, 2000, 100, 400, 300);
    auto popup = Make(p, 0, 0, 200, 100);
    popup->CentreOnMonitor();
    EXPECT_EQ(popup->GetBoundsRect().left, (1920 - 200) / 2) << "no owner: the first monitor";
    popup->SetOwner(owner.get());
    popup->CentreOnMonitor();
    EXPECT_EQ(popup->GetBoundsRect().left, 1920 + (1080 - 200) / 2);
    EXPECT_EQ(popup->GetBoundsRect().top, (1080 - 100) / 2);
    TWindowStyles styles;
    styles.ToolWindow = true;
    popup->SetStyles(styles);
    EXPECT_TRUE(popup->Styles().ToolWindow);
    owner.reset();
    EXPECT_EQ(popup->Owner(), nullptr);
    EXPECT_EQ(CentreIn(RECT{10, 20, 110, 220}, 50, 50).x, 35);
}

TEST(WindowFeaturesX11, DesktopStateOfATopMostToolWindowWithAnOwner) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        TLog o, p;
        auto owner = Backend().CreateWindow(o, TWindowParams{"owner", 0, 0, 300, 200});
        auto popup = Backend().CreateWindow(p, TWindowParams{"popup", 0, 0, 120, 60});
        TWindowStyles styles;
        styles.Borderless = true;
        styles.TopMost = true;
        styles.ToolWindow = true;
        popup->SetStyles(styles);
        popup->SetOwner(owner.get());
        owner->Show(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *owner, 5000));
        popup->CentreOnMonitor();
        popup->Show(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *popup, 5000));
        popup->Activate();
        PumpMessages();
        TX11WindowFacts facts;
        ASSERT_TRUE(X11WindowFacts(*backend, *popup, facts));
        auto has = [&](const char* name) {
            for (const auto& s : facts.States)
                if (s == name)
                    return true;
            return false;
        };
        EXPECT_TRUE(has("_NET_WM_STATE_ABOVE"));
        EXPECT_TRUE(has("_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_FALSE(facts.Decorated);
        EXPECT_TRUE(facts.OwnerMatches);
        EXPECT_EQ(facts.Bounds.left, (800 - 120) / 2);
        EXPECT_EQ(facts.Bounds.top, (600 - 60) / 2);
        TX11WindowFacts ownerFacts;
        ASSERT_TRUE(X11WindowFacts(*backend, *owner, ownerFacts));
        EXPECT_GT(facts.StackIndex, ownerFacts.StackIndex) << "above its owner";
        EXPECT_TRUE(ownerFacts.States.empty());
        EXPECT_EQ(ownerFacts.TransientFor, 0u);
    }
    SetBackend(nullptr);
}

}  // namespace
