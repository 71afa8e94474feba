// The panel's frame: geometry and docking, slides on the fake clock, the edge
// push and the triangle.

#include "Graphics/TriangleFormUnit.h"
#include "Player/Forms/ChangeDisplayUnit.h"
#include "Player/Forms/TransparentUnit.h"
#include "VelmorFixture.h"

namespace W = Platform::Windowing;

namespace {

TEST_F(VelmorTest, LayoutDocksAtTheRightEdgeWithOneColumnShowing) {
    TVelmor& panel = MakePanel();
    EXPECT_EQ(panel.GetContentWidth(), 68);
    EXPECT_EQ(panel.GetPanelWidth(), 79);
    EXPECT_EQ(panel.GetMargin(), 5);
    EXPECT_EQ(panel.GetEdge(), 1);
    EXPECT_FALSE(panel.GetFloating());
    EXPECT_FALSE(m_Host->Floating);
    EXPECT_EQ(panel.GetContentLeft(), 5);
    EXPECT_EQ(panel.GetOuterMargin(), 0);
    EXPECT_EQ(panel.GetPanelHeight(), 800);
    const W::RECT bounds = m_Host->PanelWindow().GetBoundsRect();
    EXPECT_EQ(bounds.left, 1280 - 73);
    EXPECT_EQ(bounds.right - bounds.left, 73);
    EXPECT_EQ(bounds.bottom - bounds.top, 800);
    const W::TRegion* region = m_Host->PanelWindow().Region();
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(region->size(), 1u);
    EXPECT_EQ((*region)[0].left, 72);  // the screen's last column
    EXPECT_EQ((*region)[0].right, 73);
    EXPECT_EQ((*region)[0].bottom, 800);
    EXPECT_FALSE(panel.GetShown());
    EXPECT_EQ(panel.BackBuffer().GetWidth(), 79);
    EXPECT_EQ(panel.BackBuffer().GetHeight(), 800);
    EXPECT_TRUE(panel.Transparent()->Visible());
}

TEST_F(VelmorTest, SmallScreensFloatTheBarAndCallTheDisplayCheckUnlessSwitchedOff) {
    struct TCase {
        int32_t Width, Height;
        bool SwitchedOff;
        bool Floating;
    } cases[] = {{640, 480, false, true}, {640, 480, true, false}, {1024, 768, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) +
                     (c.SwitchedOff ? " off" : ""));
        WritePlayerBool("DontCallupDisplayChange", c.SwitchedOff);
        SetScreen(c.Width, c.Height);
        TVelmor& panel = MakePanel();
        EXPECT_EQ(panel.GetFloating(), c.Floating);
        EXPECT_EQ(m_Host->Floating, c.Floating);
        EXPECT_EQ(panel.DisplayCheck()->Visible(), c.Floating);
        EXPECT_EQ(panel.GetPanelHeight(), std::max(600, c.Height));
        EXPECT_EQ(m_Host->PanelWindow().ClientHeight(), c.Floating ? 0 : panel.GetPanelHeight());
    }
}

TEST_F(VelmorTest, ForeignAutoHideBarsMoveOrFloatThePanel) {
    m_Host.reset();
    TVelmor& panel = MakePanel();
    m_Host->RightTaken = true;
    panel.Dock(1);
    EXPECT_TRUE(panel.GetFloating());
    m_Host->RightTaken = false;
    m_Host->LeftTaken = true;
    panel.Dock(0);
    EXPECT_FALSE(panel.GetFloating());
    EXPECT_EQ(panel.GetEdge(), 1);
    m_Host->LeftTaken = false;
    panel.Dock(0);
    EXPECT_EQ(panel.GetEdge(), 0);
    EXPECT_EQ(panel.GetContentLeft(), 0);
    EXPECT_EQ(panel.GetWindowLeft(), 0);
    ASSERT_NE(m_Host->PanelWindow().Region(), nullptr);
    EXPECT_EQ((*m_Host->PanelWindow().Region())[0].left, 0);
}

TEST_F(VelmorTest, SlidesRunTheirStepsOnTheFakeClockAndPublishTheState) {
    TVelmor& panel = MakePanel();
    PointerAway();
    const uint64_t before = m_Clock.Ticks();
    panel.Start();
    EXPECT_TRUE(panel.GetShown());
    EXPECT_TRUE(panel.GetStarted());
    EXPECT_EQ(panel.GetPage(), 2);
    const std::vector<int32_t> in = panel.SlideSteps();
    ASSERT_GE(in.size(), 6u);
    EXPECT_EQ(std::vector<int32_t>(in.end() - 6, in.end()), (std::vector<int32_t>{12, 7, 4, 2, 1, 0}));
    EXPECT_EQ(in.front(), 62);
    EXPECT_GE(m_Clock.Ticks() - before, in.size() * TVelmor::SlideStepMs);
    const W::TRegion* region = m_Host->PanelWindow().Region();
    ASSERT_NE(region, nullptr);
    EXPECT_EQ((*region)[0].left, panel.GetMargin());
    EXPECT_EQ((*region)[0].right - (*region)[0].left, 68);
    EXPECT_TRUE(m_Host->PollTimer);
    EXPECT_EQ(m_Host->Restacks, 1);
    EXPECT_EQ(m_Node->GUI().PanelShown, 1);
    EXPECT_EQ(m_Node->GUI().Valid, 1);
    // The desktop behind the panel, then its margin before the page turn.
    EXPECT_EQ(m_Backend.Captures(), 2);

    // The pointer is away, but the start holds the panel for 3000 ms.
    m_Clock.Set(before + 2999);
    panel.SlideAuto(TVelmor::TForce::No, TVelmor::TShow::No);
    EXPECT_TRUE(panel.GetShown());
    m_Clock.Set(before + 3001);
    panel.SlideAuto(TVelmor::TForce::No, TVelmor::TShow::No);
    EXPECT_FALSE(panel.GetShown());
    const std::vector<int32_t> out = panel.SlideSteps();
    ASSERT_GE(out.size(), 7u);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 7),
              (std::vector<int32_t>{1, 2, 4, 7, 11, 16, 21}));
    EXPECT_EQ(out.back(), 67);
    EXPECT_FALSE(m_Host->PollTimer);
    EXPECT_EQ(m_Host->GiveBacks, 1);
    EXPECT_EQ(m_Node->GUI().PanelShown, 0);
    ASSERT_NE(m_Host->PanelWindow().Region(), nullptr);
    EXPECT_EQ((*m_Host->PanelWindow().Region())[0].left, 72);
    EXPECT_EQ(panel.Transparent()->RegionRect().right, 0);
}

TEST_F(VelmorTest, APointerOverThePanelKeepsItAndAHiddenMenuPageReturnsToPageTwo) {
    for (int page : {3, 4}) {
        SCOPED_TRACE(page);
        TVelmor& panel = MakePanel();
        PointerOnPanel();
        StartedPanel();
        panel.SlideAuto(TVelmor::TForce::No, TVelmor::TShow::No);
        EXPECT_TRUE(panel.GetShown());
        panel.SelectPage(3);
        if (page == 4)
            panel.SelectPage(4);
        EXPECT_EQ(panel.GetPage(), page);
        PointerAway();
        panel.SlideAuto(TVelmor::TForce::No, TVelmor::TShow::No);
        EXPECT_FALSE(panel.GetShown());
        EXPECT_EQ(panel.GetPage(), 2);
    }
}

TEST_F(VelmorTest, TwoPushesWithinTheWindowCallTheTriangle) {
    struct TCase {
        const char* Name;
        uint64_t Delay;
        int32_t Rise;
        bool FullScreen;
        bool Triangle;
    } cases[] = {
        {"in time", 1000, 0, false, true},
        {"just under 5 pixels", 1000, 3, false, true},  // the pointer was moved 1 down
        {"too late", 3001, 0, false, false},
        {"moved", 1000, 4, false, false},
        {"full screen without video", 1000, 0, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TVelmor& panel = MakePanel();
        m_Host->FullScreen = c.FullScreen;
        const int32_t edgeX = panel.GetContentWidth() + panel.GetMargin() - 1;
        m_Backend.SetCursorPos({1279, 400});
        panel.MouseMove(0, edgeX, 400);
        EXPECT_FALSE(panel.Triangle()->Visible());
        if (!c.FullScreen) {
            // The first push moved the pointer off the edge and one down.
            EXPECT_EQ(m_Backend.GetCursorPos().x, 1278);
            EXPECT_EQ(m_Backend.GetCursorPos().y, 401);
        }
        m_Clock.Advance(c.Delay);
        m_Backend.SetCursorPos({1279, 401 + c.Rise});
        panel.MouseMove(0, edgeX, 401 + c.Rise);
        EXPECT_EQ(panel.Triangle()->Visible(), c.Triangle);
        EXPECT_EQ(m_Host->Foregrounds, 0);
    }
}

TEST_F(VelmorTest, AHiddenPanelIgnoresMovesAwayFromTheEdge) {
    TVelmor& panel = MakePanel();
    m_Backend.SetCursorPos({1250, 400});
    const int warps = m_Backend.CursorWarps();
    panel.MouseMove(0, 40, 400);
    panel.MouseMove(0, 40, 400);
    EXPECT_FALSE(panel.Triangle()->Visible());
    EXPECT_EQ(m_Backend.CursorWarps(), warps);
}

TEST_F(VelmorTest, ATriangleClickBringsThePanelForward) {
    TVelmor& panel = MakePanel();
    panel.TriangleClick(nullptr);
    EXPECT_EQ(m_Host->Foregrounds, 1);
    EXPECT_FALSE(panel.Triangle()->Visible());
}

TEST_F(VelmorTest, PaintShowsTheBackBufferWhileShownAndBlackWhileHidden) {
    TVelmor& panel = MakePanel();
    W::TWindow& window = m_Host->PanelWindow();
    panel.Paint();
    EXPECT_EQ(W::THeadlessBackend::Pixel(window, 72, 10), 0u);
    PointerOnPanel();
    StartedPanel();
    window.Invalidate();
    window.Update();
    // The logo's first rows are not black, and the window shows the buffer.
    bool lit = false;
    for (int32_t x = panel.GetContentLeft(); x < panel.GetContentLeft() + 68; ++x)
        lit = lit || W::THeadlessBackend::Pixel(window, x, 20) != 0;
    EXPECT_TRUE(lit);
    const uint8_t* row = panel.BackBuffer().ScanLine(20);
    const int32_t x = panel.GetContentLeft() + 30;
    const uint32_t buffer = uint32_t{row[(x)*3]} << 16 | uint32_t{row[x * 3 + 1]} << 8 | row[x * 3 + 2];
    EXPECT_EQ(W::THeadlessBackend::Pixel(window, x, 20), buffer);
}

}  // namespace
