// The panel's frame: geometry and docking, slides on the fake clock, the edge
// push and the triangle.

#include "Graphics/TriangleFormUnit.h"
#include "Player/Forms/ChangeDisplayUnit.h"
#include "Player/Forms/TransparentUnit.h"
#include "Player/Nodes/IpcSystem.h"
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

namespace {

// While another program runs full screen, a push only counts with a video
// source active, and then brings KivPlayer forward instead of calling the
// triangle; without the full-screen program a video source gets the triangle.
TEST_F(VelmorTest, AFullScreenProgramLetsOnlyAVideoSourcePushThrough) {
    struct TCase {
        const char* Node;
        uint8_t Code;
        bool FullScreen;
        bool Counts, Foreground, Triangle;
    } cases[] = {
        {"PcTv", 7, true, true, true, false},
        {"VaZozur", 20, true, false, false, false},
        {"PcTv", 7, false, true, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Node) + (c.FullScreen ? " full screen" : ""));
        // A "System" whose options offer the PC's television (a video source).
        auto* system = new TIpcSystem(nullptr);
        system->SetIpc(m_Ipc.get());
        TSystemOption option{};
        option.Option = 1;
        option.Further[0] = 1;
        system->SetOption(option);
        system->UpdateOption();
        TVelmor& panel = StartedBySources();
        TIpcSystem source(nullptr);  // any node will do as the source's program
        source.GetClient()->SetClientName(c.Node);
        source.GetClient()->SetClientTypes("Source;PcSource");
        source.SetIpc(m_Ipc.get());
        ASSERT_TRUE(Pump([&] { return panel.Sources()->GetActiveSource() != nullptr; }));
        ASSERT_EQ(panel.Sources()->GetActiveSource()->Code, c.Code);
        PointerAway();
        panel.SlideAuto(TVelmor::TForce::No, TVelmor::TShow::No);
        ASSERT_FALSE(panel.GetShown());
        m_Host->FullScreen = c.FullScreen;

        const int32_t edgeX = panel.GetContentWidth() + panel.GetMargin() - 1;
        m_Backend.SetCursorPos({1279, 400});
        const int warps = m_Backend.CursorWarps();
        panel.MouseMove(0, edgeX, 400);
        // A push that counts sends the pointer back off the edge.
        EXPECT_EQ(m_Backend.CursorWarps() - warps, c.Counts ? 1 : 0);
        m_Clock.Advance(500);
        m_Backend.SetCursorPos({1279, 401});
        panel.MouseMove(0, edgeX, 401);
        EXPECT_EQ(m_Host->Foregrounds, c.Foreground ? 1 : 0);
        EXPECT_EQ(panel.Triangle()->Visible(), c.Triangle);
        source.SetIpc(nullptr);
        FreePanel();
        system->SetIpc(nullptr);
        TObject::Free(system);
    }
}

// A dragged palette item is drawn half-transparent at the pointer's height
// over the stack, inside the buffer at the bottom edge; the shut-down's end of
// a pending drag removes it.
TEST_F(VelmorTest, ADraggedItemFollowsThePointerUntilTheDragEnds) {
    TVelmor& panel = StartedBySources();  // with the sources of the options
    panel.SelectPage(3);
    panel.SelectPage(4);
    ASSERT_EQ(panel.GetPage(), 4);
    TSource* dragged = nullptr;
    for (TSource* source : panel.Sources()->GetSlots())
        if (source && source != panel.Sources()->GetEmptySource())
            dragged = source;
    ASSERT_NE(dragged, nullptr);
    TPaletteAsset* item = dragged->GetPaletteItem();
    const int32_t itemTop = panel.ItemTop(item), itemBottom = panel.ItemBottom(item);
    const int32_t height = item->GetView()->GetHeight();
    const int32_t bottom = panel.GetPanelHeight();
    ASSERT_GT(itemTop, height + 1);  // the band at the top does not touch the item
    ASSERT_LT(itemBottom, bottom - height);

    TKivDibBitmap& buffer = panel.BackBuffer();
    auto rows = [&](int32_t from, int32_t to) {
        std::vector<uint8_t> bytes;
        for (int32_t y = from; y < to; ++y)
            bytes.insert(bytes.end(), buffer.ScanLine(y), buffer.ScanLine(y) + buffer.GetWidth() * 3);
        return bytes;
    };
    panel.Render();
    const std::vector<uint8_t> top = rows(1, 1 + height), low = rows(bottom - height, bottom);

    // Pressing the item starts the drag at the pointer.
    const Platform::Windowing::POINT centre = CentreOf(item);
    m_Backend.SetCursorPos(m_Host->PanelWindow().ClientToScreen(centre));
    Press(item);
    ASSERT_TRUE(panel.Sources()->GetDragging());
    const int32_t x = centre.x;
    panel.MouseMove(0, x, 1 + height / 2);
    panel.Render();
    EXPECT_NE(rows(1, 1 + height), top);
    EXPECT_EQ(rows(bottom - height, bottom), low);
    // At the bottom the image stays inside the buffer.
    panel.MouseMove(0, x, bottom - 1);
    panel.Render();
    EXPECT_EQ(rows(1, 1 + height), top);
    EXPECT_NE(rows(bottom - height, bottom), low);

    panel.EndPendingDrag();
    EXPECT_FALSE(panel.Sources()->GetDragging());
    panel.Render();
    EXPECT_EQ(rows(bottom - height, bottom), low);
    EXPECT_EQ(rows(1, 1 + height), top);
}

}  // namespace
