// The application bar's full-screen notice on X11 under a private Xvfb: with
// no window manager the foreground window's geometry decides; with openbox,
// which keeps _NET_WM_STATE_FULLSCREEN, the state does. The other program is
// a plain X client of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Platform/Windowing/AppBar.h"
#include "Wait.h"
#include "X11Fixture.h"

// Last: Xlib's macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace Platform;
using namespace Platform::Windowing;

namespace {

struct TDisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

class TBarOwner : public TMessageHandler, public TAppBarListener {
public:
    void HandleMessage(TMessage&) override {}
    void AppBarPoll() override {}
    void AppBarForcedToDocked() override {}
    void AppBarFullScreenApp(bool fullScreen) override { Notices.push_back(fullScreen); }
    std::vector<bool> Notices;
};

class AppBarTest : public X11BackendTest {
protected:
    void SetUp() override {
        X11BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetBackend(m_Backend.get());
        m_Display.reset(XOpenDisplay(m_Server.Display().c_str()));
        ASSERT_TRUE(m_Display);
        m_Screen = m_Backend->GetScreenRect();
        m_Bar = m_Backend->CreateWindow(
            m_Owner, TWindowParams{"bar", m_Screen.right - 68, 0, 68, m_Screen.bottom, "TKivTestBar"});
        ASSERT_TRUE(m_Bar);
        m_AppBar = std::make_unique<TAppBar>(*m_Bar, m_Owner);
        m_Bar->Show(true);
        ASSERT_TRUE(X11WaitMapped(*m_Backend, *m_Bar, 10000));
    }
    void CloseWindows() override {
        m_AppBar.reset();
        m_Bar.reset();
        for (::Window w : m_Others) XDestroyWindow(m_Display.get(), w);
        m_Display.reset();
        m_Manager.reset();
        SetBackend(nullptr);
    }
    void StartManager() {
        setenv("DISPLAY", m_Server.Display().c_str(), 1);
        m_Manager = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
            KivTestSupport::TChildProcess::TOptions{false, false, true});
        // Openbox is ready once it answers on the root (its check window)
        // and lists the full-screen state among what it supports.
        Display* d = m_Display.get();
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
        const Atom fullScreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
            const std::vector<unsigned long> atoms = RootProperty(supported, XA_ATOM);
            return !RootProperty(check, XA_WINDOW).empty() &&
                   std::find(atoms.begin(), atoms.end(), fullScreen) != atoms.end();
        }));
    }
    std::vector<unsigned long> RootProperty(Atom property, Atom type) {
        std::vector<unsigned long> values;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_Display.get(), DefaultRootWindow(m_Display.get()), property, 0, 1024, False,
                               type, &actual, &format, &count, &after, &data) == Success &&
            data && format == 32)
            values.assign(reinterpret_cast<unsigned long*>(data),
                          reinterpret_cast<unsigned long*>(data) + count);
        if (data)
            XFree(data);
        return values;
    }
    // Another program's top-level window; asking for full screen sets the
    // state before it is mapped, as such a program does.
    ::Window Other(int x, int y, int width, int height, bool fullScreen) {
        Display* d = m_Display.get();
        const ::Window w =
            XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, 0, WhitePixel(d, DefaultScreen(d)));
        if (fullScreen) {
            Atom state = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
            XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&state), 1);
        }
        XMapWindow(d, w);
        XSync(d, False);
        m_Others.push_back(w);
        return w;
    }
    // Brings w to the front; asked again until it is there, as a window
    // manager takes a window only once it has managed its mapping.
    bool ToFront(::Window w) {
        return KivTestSupport::WaitUntil([&] {
            m_Backend->SetForegroundWindow(w);
            PumpMessages();
            return m_Backend->GetForegroundWindow() == static_cast<TDesktopWindow>(w);
        });
    }

    TBarOwner m_Owner;
    RECT m_Screen{};
    std::unique_ptr<Display, TDisplayCloser> m_Display;
    std::unique_ptr<TWindow> m_Bar;
    std::unique_ptr<TAppBar> m_AppBar;
    std::unique_ptr<KivTestSupport::TChildProcess> m_Manager;
    std::vector<::Window> m_Others;
};

TEST_F(AppBarTest, WithoutAManagerTheForegroundsGeometryDecides) {
    const ::Window covering = Other(0, 0, m_Screen.right, m_Screen.bottom, false);
    ASSERT_TRUE(ToFront(covering));
    EXPECT_EQ(ForegroundFullScreenHint(*m_Backend), TFullScreenHint::Unknown);
    m_AppBar->CheckFullScreen();
    const ::Window small = Other(100, 100, 300, 200, false);
    ASSERT_TRUE(ToFront(small));
    m_AppBar->CheckFullScreen();
    EXPECT_EQ(m_Owner.Notices, (std::vector<bool>{true, false}));
}

TEST_F(AppBarTest, UnderAManagerTheFullScreenStateDecides) {
    ASSERT_NO_FATAL_FAILURE(StartManager());
    // A window that only fills the monitor is no full-screen program.
    const ::Window filling = Other(0, 0, m_Screen.right, m_Screen.bottom, false);
    ASSERT_TRUE(ToFront(filling));
    EXPECT_EQ(ForegroundFullScreenHint(*m_Backend), TFullScreenHint::Windowed);
    m_AppBar->CheckFullScreen();
    EXPECT_TRUE(m_Owner.Notices.empty());

    const ::Window player = Other(200, 200, 320, 240, true);
    ASSERT_TRUE(ToFront(player));
    ASSERT_TRUE(KivTestSupport::WaitUntil(
        [&] { return ForegroundFullScreenHint(*m_Backend) == TFullScreenHint::FullScreen; }));
    m_AppBar->CheckFullScreen();
    EXPECT_EQ(m_Owner.Notices, (std::vector<bool>{true}));

    // Back in front, the filling window ends the notice.
    ASSERT_TRUE(ToFront(filling));
    m_AppBar->CheckFullScreen();
    EXPECT_EQ(m_Owner.Notices, (std::vector<bool>{true, false}));
}

}  // namespace
