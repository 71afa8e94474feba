// The screen cursor's show counter: hidden only while the count is below 0,
// over every window of the process (headless: what the windows report; X11:
// the sprite the server really shows, read back through XFixes).

#include <memory>
#include <vector>

#include "KivTest.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Windowing.h"
#include "Platform/Windowing/X11Backend.h"
#include "Wait.h"
#include "X11Fixture.h"

// Xlib last: its macros (None, Bool, Status) clash with the test framework.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

using namespace Platform;
using namespace Platform::Windowing;

namespace {

class TSilent : public TMessageHandler {
public:
    void HandleMessage(TMessage&) override {}
};

class ShowCursorTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
    }
    void TearDown() override {
        // The counter is process-wide: leave it as found.
        while (CursorShowCount() < 0) Platform::Windowing::ShowCursor(TCursorShow::Show);
        while (CursorShowCount() > 0) Platform::Windowing::ShowCursor(TCursorShow::Hide);
        SetProcessCursor(crDefault);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    THeadlessBackend m_Backend;
    TSilent m_Listener;
};

TEST_F(ShowCursorTest, HiddenOnlyWhileTheCountIsBelowZero) {
    struct TStep {
        TCursorShow Show;
        int32_t Count;
        bool Hidden;
    };
    // Nested hides need as many shows; a show ahead of time lets one hide pass.
    const TStep steps[] = {{TCursorShow::Hide, -1, true}, {TCursorShow::Hide, -2, true},
                           {TCursorShow::Show, -1, true}, {TCursorShow::Show, 0, false},
                           {TCursorShow::Show, 1, false}, {TCursorShow::Hide, 0, false},
                           {TCursorShow::Hide, -1, true}};
    EXPECT_EQ(CursorShowCount(), 0);
    EXPECT_FALSE(IsCursorHidden());
    int index = 0;
    for (const TStep& step : steps) {
        EXPECT_EQ(Platform::Windowing::ShowCursor(step.Show), step.Count) << "step " << index;
        EXPECT_EQ(IsCursorHidden(), step.Hidden) << "step " << index;
        ++index;
    }
}

TEST_F(ShowCursorTest, EveryWindowShowsNoneWhileHiddenAndItsOwnCursorAfterwards) {
    auto first = m_Backend.CreateWindow(m_Listener, TWindowParams{"a", 0, 0, 50, 50});
    auto second = m_Backend.CreateWindow(m_Listener, TWindowParams{"b", 60, 0, 50, 50});
    ASSERT_TRUE(first && second);
    first->SetCursor(crHandPoint);
    Platform::Windowing::ShowCursor(TCursorShow::Hide);
    EXPECT_EQ(first->EffectiveCursor(), crNone);
    EXPECT_EQ(second->EffectiveCursor(), crNone);
    // Neither the process cursor nor a window made meanwhile shows through.
    SetProcessCursor(crHourGlass);
    auto late = m_Backend.CreateWindow(m_Listener, TWindowParams{"c", 0, 60, 50, 50});
    ASSERT_TRUE(late);
    EXPECT_EQ(first->EffectiveCursor(), crNone);
    EXPECT_EQ(late->EffectiveCursor(), crNone);
    Platform::Windowing::ShowCursor(TCursorShow::Show);
    EXPECT_EQ(first->EffectiveCursor(), crHourGlass);
    SetProcessCursor(crDefault);
    EXPECT_EQ(first->EffectiveCursor(), crHandPoint);
    EXPECT_EQ(second->EffectiveCursor(), crDefault);
    EXPECT_EQ(first->GetCursor(), crHandPoint) << "a window keeps its own cursor through the hiding";
}

// ---- X11 ----

class X11ShowCursorTest : public X11BackendTest {
protected:
    void SetUp() override {
        X11BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Probe = XOpenDisplay(m_Server.Display().c_str());
        ASSERT_NE(m_Probe, nullptr);
        int event = 0, error = 0;
        if (!XFixesQueryExtension(m_Probe, &event, &error))
            GTEST_SKIP() << "the server has no XFixes";
    }
    void CloseWindows() override {
        m_Window.reset();
        while (CursorShowCount() < 0) Platform::Windowing::ShowCursor(TCursorShow::Show);
        if (m_Probe)
            XCloseDisplay(m_Probe);
        m_Probe = nullptr;
    }
    // Whether the sprite the server shows now has a visible pixel.
    bool SpriteVisible() {
        XSync(m_Probe, False);
        XFixesCursorImage* image = XFixesGetCursorImage(m_Probe);
        if (!image)
            return true;
        bool visible = false;
        for (int i = 0; i < image->width * image->height; ++i)
            visible = visible || (image->pixels[i] >> 24) != 0;
        XFree(image);
        return visible;
    }
    // Waits until the server's sprite is (in)visible, handling the loop.
    bool WaitSprite(bool visible) {
        return KivTestSupport::WaitUntil([&] {
            PumpMessages();
            return SpriteVisible() == visible;
        });
    }

    Display* m_Probe = nullptr;
    TSilent m_Listener;
    std::unique_ptr<TWindow> m_Window;
};

TEST_F(X11ShowCursorTest, TheServerShowsNoSpriteOverTheWindowWhileHidden) {
    m_Window = m_Backend->CreateWindow(m_Listener, TWindowParams{"cursor", 100, 100, 200, 150});
    ASSERT_TRUE(m_Window);
    m_Window->Show(true);
    ASSERT_TRUE(X11WaitMapped(*m_Backend, *m_Window, 10000));
    ASSERT_TRUE(m_Backend->SetCursorPos(POINT{200, 170}));
    ASSERT_TRUE(WaitSprite(true)) << "the window's own cursor shows first";
    Platform::Windowing::ShowCursor(TCursorShow::Hide);
    EXPECT_TRUE(WaitSprite(false)) << "hidden over the window";
    Platform::Windowing::ShowCursor(TCursorShow::Hide);
    Platform::Windowing::ShowCursor(TCursorShow::Show);
    EXPECT_FALSE(SpriteVisible()) << "one show of two hides leaves it hidden";
    Platform::Windowing::ShowCursor(TCursorShow::Show);
    EXPECT_TRUE(WaitSprite(true)) << "shown again";
}

}  // namespace
