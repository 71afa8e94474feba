// The triangle tab on the headless backend with a fake clock: its points, when
// it may show, the easing animation, the 200 ms check, the mouse rules, the
// display change, the remembered foreground window and the browser's saved
// state and events.

#include "Graphics/TriangleFormUnit.h"

#include <vector>

#include "KivTest.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Regions.h"

using namespace Platform::Windowing;

namespace {

bool operator==(const TTrianglePoints& a, const TTrianglePoints& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

std::string Text(const TTrianglePoints& p) {
    std::string s;
    for (const POINT& q : p) s += "(" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
    return s;
}

TEST(TriangleFormPointsTest, GoldenPointsForEveryEdge) {
    struct TCase {
        uint8_t Edge;
        int32_t W, H;
        POINT Apex;
        TTrianglePoints Expected;
    };
    const TCase cases[] = {
        // The full tab of the panel: base on the edge, apex in the middle.
        {0, 15, 30, {15, 15}, {{{0, 30}, {15, 15}, {0, 0}}}},
        {1, 15, 30, {15, 15}, {{{15, 30}, {0, 15}, {15, 0}}}},
        // A part-grown tab: the base shrinks with the apex.
        {0, 15, 30, {5, 15}, {{{0, 20}, {5, 15}, {0, 10}}}},
        // Halves go to the even neighbour: 2.5 -> 2, 1.5 -> 2, 0.5 -> 0, 3.5 -> 4.
        {0, 4, 4, {1, 2}, {{{0, 2}, {1, 2}, {0, 2}}}},
        {0, 4, 4, {3, 2}, {{{0, 4}, {3, 2}, {0, 0}}}},
        {0, 4, 2, {2, 1}, {{{0, 2}, {2, 1}, {0, 0}}}},
        // Top and bottom: transposed, the apex shifted to the middle column.
        {2, 30, 15, {15, 7}, {{{19, 0}, {15, 15}, {11, 0}}}},
        {3, 30, 15, {15, 7}, {{{19, 15}, {15, 0}, {11, 15}}}},
    };
    for (const TCase& c : cases) {
        TTrianglePoints got = TTriangleForm::GetTrianglePoints(c.Edge, c.W, c.H, c.Apex);
        EXPECT_TRUE(got == c.Expected) << "edge " << int(c.Edge) << " apex " << c.Apex.x << "," << c.Apex.y
                                       << ": " << Text(got) << " expected " << Text(c.Expected);
    }
}

class TriangleFormTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Clock = std::make_unique<Platform::TScopedFakeClock>();
    }
    void TearDown() override {
        for (TTriangleForm* form : m_Forms) TObject::Free(form);
        m_Clock.reset();
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    // A tab on the left edge at top, snapped to 15 x 30.
    TTriangleForm* Make(int32_t top = 500, uint8_t edge = 0) {
        auto* form = new TTriangleForm(nullptr);
        form->SetEdge(edge);
        form->SetBounds(0, top, 15, 30);
        form->SetSnapToEdge(true);
        form->OnShown = TNotifyEvent::Bind(this, &TriangleFormTest::Shown);
        form->OnHidden = TNotifyEvent::Bind(this, &TriangleFormTest::Hidden);
        form->OnClick = TNotifyEvent::Bind(this, &TriangleFormTest::Clicked);
        form->OnMoved = TNotifyEvent::Bind(this, &TriangleFormTest::Moved);
        form->OnClosed = TNotifyEvent::Bind(this, &TriangleFormTest::Closed);
        m_Forms.push_back(form);
        return form;
    }
    void Advance(uint64_t ms) {
        (*m_Clock)->Advance(ms);
        PumpMessages();
    }
    void Shown(TObject*) { ++m_Shown; }
    void Hidden(TObject*) { ++m_Hidden; }
    void Clicked(TObject*) { ++m_Clicks; }
    void Moved(TObject*) { ++m_Moves; }
    void Closed(TObject*) { ++m_Closes; }

    THeadlessBackend m_Backend;
    std::unique_ptr<Platform::TScopedFakeClock> m_Clock;
    std::vector<TTriangleForm*> m_Forms;
    int m_Shown = 0, m_Hidden = 0, m_Clicks = 0, m_Moves = 0, m_Closes = 0;
};

TEST_F(TriangleFormTest, CreatedHiddenAsABorderlessToolWindowWithAnEmptyShape) {
    TTriangleForm* form = Make();
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(form->WindowStyles().Borderless);
    EXPECT_TRUE(form->WindowStyles().ToolWindow);
    ASSERT_NE(form->Window()->Region(), nullptr);
    EXPECT_TRUE(form->Window()->Region()->empty());
    EXPECT_EQ(form->EdgeLineWidth(), 2);
    EXPECT_EQ(form->BaseLineWidth(), 1);
    EXPECT_EQ(form->LastForeground(), TTriangleForm::NoWindow);
    // 1920 x 1080: a fifth, halved.
    EXPECT_EQ(form->GetMargins().x, 192);
    EXPECT_EQ(form->GetMargins().y, 108);
}

TEST_F(TriangleFormTest, ShowsOnlyClearOfTheScreensTopAndBottomMargins) {
    struct TCase {
        uint8_t Edge;
        int32_t Top;
        bool Shown;
    };
    const TCase cases[] = {{0, 107, false}, {0, 108, true}, {1, 942, true}, {1, 943, false}, {0, 0, false}};
    for (const TCase& c : cases) {
        TTriangleForm* form = Make(c.Top, c.Edge);
        form->ShowTriangle(TAnimate::No);
        EXPECT_EQ(form->Visible(), c.Shown) << int(c.Edge) << " at " << c.Top;
        if (c.Shown) {
            EXPECT_EQ(form->Left(), c.Edge == 0 ? 0 : 1920 - 15);
            const TRegion* region = form->Window()->Region();
            ASSERT_NE(region, nullptr);
            // The full triangle: the apex row reaches across, the corners stay out.
            int32_t apexX = c.Edge == 0 ? 13 : 1;
            int32_t cornerX = c.Edge == 0 ? 13 : 1;
            EXPECT_TRUE(RegionContains(*region, POINT{apexX, 15}));
            EXPECT_FALSE(RegionContains(*region, POINT{cornerX, 1}));
        }
    }
    EXPECT_EQ(m_Shown, 2);
}

TEST_F(TriangleFormTest, SwitchedOffInTheRegistryShowTurnsIntoHide) {
    struct TCase {
        const char* Name;
        int Stored;  // -1 none, else the value, as an integer (Int) or one byte
        bool Int;
        bool Shown;
    };
    const TCase cases[] = {{"missing", -1, true, true},
                           {"integer 0", 0, true, false},
                           {"integer 1", 1, true, true},
                           {"byte 0", 0, false, false}};
    for (const TCase& c : cases) {
        {
            Platform::TRegistry registry;
            ASSERT_TRUE(registry.OpenKey("\\Software\\Arvelon\\KivPlayer", true));
            registry.DeleteValue("ShowTriangle");
            if (c.Stored >= 0 && c.Int)
                registry.WriteInteger("ShowTriangle", c.Stored);
            else if (c.Stored >= 0)
                registry.WriteBool("ShowTriangle", c.Stored != 0);
        }
        TTriangleForm* form = Make();
        EXPECT_EQ(form->Disabled(), !c.Shown) << c.Name;
        form->ShowTriangle(TAnimate::No);
        EXPECT_EQ(form->Visible(), c.Shown) << c.Name;
    }
    // A configuration change is read again: the shown tab hides on the next show.
    TTriangleForm* form = m_Forms[0];
    ASSERT_TRUE(form->Visible());
    {
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Arvelon\\KivPlayer", true));
        registry.WriteInteger("ShowTriangle", 0);
    }
    form->ReadDisabled();
    form->ShowTriangle(TAnimate::No);
    EXPECT_FALSE(form->Visible());
}

TEST_F(TriangleFormTest, AnimationsEaseOverTheClockAndEndComplete) {
    TTriangleForm* form = Make();
    // The eased offset reaches the full width in the last steps of the
    // duration; the loop ends with the step that draws it.
    auto timed = [](auto&& run) {
        uint64_t start = Platform::Clock().Ticks();
        run();
        return Platform::Clock().Ticks() - start;
    };
    uint64_t took = timed([&] { form->ShowTriangle(TAnimate::Yes); });
    EXPECT_GE(took, 200u);
    EXPECT_LE(took, 260u);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(m_Shown, 1);
    EXPECT_TRUE(form->Points() == TTriangleForm::GetTrianglePoints(0, 15, 30, POINT{15, 15}));

    took = timed([&] { form->HideTriangle(TAnimate::Yes); });
    EXPECT_GE(took, 200u);
    EXPECT_LE(took, 260u);
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(m_Hidden, 1);

    // Several monitors: a quick show, and a pause before a slow hide.
    m_Backend.SetScreen(RECT{0, 0, 3840, 1080}, {RECT{0, 0, 1920, 1080}, RECT{1920, 0, 3840, 1080}});
    took = timed([&] { form->ShowTriangle(TAnimate::Yes); });
    EXPECT_GE(took, 30u);
    EXPECT_LE(took, 60u);
    took = timed([&] { form->HideTriangle(TAnimate::Yes); });
    EXPECT_GE(took, 2000u + 600u);
    EXPECT_LE(took, 2000u + 760u);
}

TEST_F(TriangleFormTest, AMoveOfFourPixelsCancelsTheClickUnlessAutoHide) {
    struct TCase {
        int32_t Dx, Dy;
        bool AutoHide;
        int Clicks;
        int Moves;
    };
    const TCase cases[] = {{0, 0, false, 1, 0}, {3, 0, false, 1, 0}, {4, 0, false, 0, 0},
                           {0, 4, false, 0, 1}, {4, 0, true, 1, 0},  {0, 3, false, 1, 1}};
    for (const TCase& c : cases) {
        TTriangleForm* form = Make();
        form->SetAutoHide(c.AutoHide);
        form->ShowTriangle(TAnimate::No);
        ASSERT_TRUE(form->Visible());
        m_Clicks = m_Moves = 0;
        int32_t top = form->Top();
        m_Backend.MouseDown(*form->Window(), 0, 3, 15);
        PumpMessages();
        EXPECT_TRUE(form->Pressed());
        m_Backend.MouseMove(*form->Window(), 3 + c.Dx, 15 + c.Dy);
        PumpMessages();
        // A drag moves the tab with the pointer, so the pointer stays on the same client row.
        int32_t moved = form->Top() - top;
        m_Backend.MouseUp(*form->Window(), 0, 3 + c.Dx, 15 + c.Dy - moved);
        PumpMessages();
        EXPECT_EQ(m_Clicks, c.Clicks) << c.Dx << "," << c.Dy << " autohide " << c.AutoHide;
        EXPECT_EQ(m_Moves, c.Moves) << c.Dx << "," << c.Dy;
        EXPECT_EQ(moved, c.AutoHide ? 0 : c.Dy);
        EXPECT_FALSE(form->Pressed());
        EXPECT_FALSE(form->Dragging());
        form->HideTriangle(TAnimate::No);
    }
}

TEST_F(TriangleFormTest, AutoHideWithinOneTimerPeriodAfterThePointerLeaves) {
    TTriangleForm* form = Make();
    form->SetAutoHide(true);
    m_Backend.SetCursorPos(POINT{5, 515});
    form->ShowTriangle(TAnimate::No);
    Advance(TTriangleForm::TimerInterval);
    EXPECT_TRUE(form->Visible()) << "the pointer is over it";
    EXPECT_TRUE(form->Hot());

    m_Backend.SetCursorPos(POINT{900, 500});
    Advance(TTriangleForm::TimerInterval - 1);
    EXPECT_TRUE(form->Visible());
    Advance(1);
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(m_Hidden, 1);
}

TEST_F(TriangleFormTest, LastForegroundIsNeverTheOwnerItselfOrADock) {
    TTriangleForm* form = Make();
    TDesktopWindow owner =
        m_Backend.AddForeignWindow({"TKivPhoto", "owner", TWindowType::Normal, RECT{100, 100, 500, 500}});
    TDesktopWindow dock =
        m_Backend.AddForeignWindow({TaskBarClassName, "", TWindowType::Dock, RECT{0, 1040, 1920, 1080}});
    TDesktopWindow app =
        m_Backend.AddForeignWindow({"Editor", "notes", TWindowType::Normal, RECT{600, 100, 900, 500}});
    form->SetOwnerWindow(owner);
    form->ShowTriangle(TAnimate::No);
    m_Backend.SetCursorPos(POINT{5, 515});
    struct TCase {
        TDesktopWindow Foreground;
        TDesktopWindow Expected;
    };
    const TCase cases[] = {{owner, TTriangleForm::NoWindow},
                           {dock, TTriangleForm::NoWindow},
                           {form->Window()->DesktopWindow(), TTriangleForm::NoWindow},
                           {app, app},
                           {owner, app},
                           {dock, app}};
    for (const TCase& c : cases) {
        ASSERT_TRUE(m_Backend.SetForegroundWindow(c.Foreground));
        Advance(TTriangleForm::TimerInterval);
        EXPECT_EQ(form->LastForeground(), c.Expected) << c.Foreground;
    }
    EXPECT_TRUE(TTriangleForm::IsShellTrayWnd(dock));
    EXPECT_FALSE(TTriangleForm::IsShellTrayWnd(app));
    // The focus goes back to the remembered window, never to one that is gone.
    m_Backend.SetForegroundWindow(owner);
    form->FocusBack();
    EXPECT_EQ(m_Backend.GetForegroundWindow(), app);
    m_Backend.SetForegroundWindow(owner);
    m_Backend.RemoveForeignWindow(app);
    form->FocusBack();
    EXPECT_EQ(m_Backend.GetForegroundWindow(), owner);
}

TEST_F(TriangleFormTest, DisplayChangeKeepsTheTabOnItsEdge) {
    TTriangleForm* left = Make(900, 0);
    TTriangleForm* right = Make(900, 1);
    right->ShowTriangle(TAnimate::No);
    m_Backend.ChangeDisplay(RECT{0, 0, 1024, 768}, {});
    PumpMessages();
    EXPECT_EQ(left->Left(), 0);
    EXPECT_EQ(right->Left(), 1024 - 15);
    EXPECT_EQ(right->Top(), 768 - 30);
    EXPECT_EQ(right->GetMargins().x, 102);
    EXPECT_EQ(right->GetMargins().y, 76);
    EXPECT_TRUE(right->Points() == TTriangleForm::GetTrianglePoints(1, 15, 30, POINT{15, 15}));
}

TEST_F(TriangleFormTest, PaintShowsTheHighlightAndThePressedSides) {
    TTriangleForm* form = Make();
    form->ShowTriangle(TAnimate::No);
    form->Window()->Update();
    EXPECT_EQ(THeadlessBackend::Pixel(*form->Window(), 3, 15), 0u) << "black while not hot";
    EXPECT_EQ(THeadlessBackend::Pixel(*form->Window(), 7, 7), Platform::Gdi::RGB(150, 150, 150)) << "a side";
    m_Backend.SetCursorPos(POINT{5, 515});
    Advance(TTriangleForm::TimerInterval);
    ASSERT_TRUE(form->Hot());
    EXPECT_EQ(THeadlessBackend::Pixel(*form->Window(), 3, 15), Platform::Gdi::RGB(97, 97, 97));
    m_Backend.MouseDown(*form->Window(), 0, 3, 15);
    PumpMessages();
    EXPECT_EQ(THeadlessBackend::Pixel(*form->Window(), 7, 7), Platform::Gdi::RGB(255, 255, 255));
}

TEST_F(TriangleFormTest, SavedStateAndTheBrowsersEvents) {
    const std::string key = "\\Software\\Arvelon\\KivPhoto\\Browser";
    TTriangleState saved{1, 400, 40, 20};
    ASSERT_TRUE(WriteTriangleState(key, "Triangle", saved));
    TTriangleState read;
    ASSERT_TRUE(ReadTriangleState(key, "Triangle", read));
    EXPECT_EQ(read.State, 1);
    EXPECT_EQ(read.Top, 400);
    EXPECT_EQ(read.Length, 40);
    EXPECT_EQ(read.Width, 20);
    // Stored bytes of another size or with an empty tab are refused.
    {
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(key, true));
        const uint8_t shortValue[12] = {};
        registry.WriteBinaryData("Short", shortValue, 12);
        const uint8_t zeroLength[13] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
        registry.WriteBinaryData("Empty", zeroLength, 13);
    }
    for (const char* name : {"Short", "Empty", "Missing"})
        EXPECT_FALSE(ReadTriangleState(key, name, read)) << name;

    TTriangleForm* form = Make();
    form->ApplyState(saved);
    EXPECT_EQ(form->Top(), 400);
    EXPECT_EQ(form->Height(), 40);
    EXPECT_EQ(form->Width(), 20);
    TTriangleState back = form->State();
    EXPECT_EQ(back.State, 1);
    EXPECT_EQ(back.Top, 400);

    // Following the pointer: shown at its height, the position remembered.
    form->SetFollowCursor(true);
    m_Backend.SetCursorPos(POINT{0, 600});
    form->ShowTriangle(TAnimate::No);
    EXPECT_EQ(form->Top(), 580);
    EXPECT_EQ(form->LastPosition, 580);
    EXPECT_EQ(m_Shown, 1);
    Platform::PostMessage(form->Handle(), WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_EQ(m_Closes, 1);
    EXPECT_EQ(m_Hidden, 1);
    EXPECT_FALSE(form->Visible());
}

}  // namespace
