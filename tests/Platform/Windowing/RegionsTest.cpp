// Polygon regions, input-transparent windows and the screen's bits per pixel:
// the arithmetic and the headless hit test, then the real thing under Xvfb
// (the shape's pixels, a real click through an input-transparent window).

#include <memory>
#include <vector>

#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Regions.h"
#include "Platform/Windowing/Windowing.h"
#include "Platform/Windowing/X11Backend.h"
#include "Screenshot.h"
#include "Wait.h"
#include "X11Fixture.h"

using namespace Platform;
using namespace Platform::Windowing;

namespace {

int64_t Area(const TRegion& region) {
    int64_t area = 0;
    for (const RECT& r : region) area += int64_t{r.right - r.left} * (r.bottom - r.top);
    return area;
}

TEST(PolygonRegionTest, TriangleRowsAndBands) {
    // Base on column 0 from (0,0) to (0,8), apex at (8,4): row y holds the
    // pixels whose centres lie left of the two sides.
    TRegion region = PolygonRegion({{0, 0}, {8, 4}, {0, 8}}, TPolyFillMode::Winding);
    for (int32_t y = 0; y < 8; ++y) {
        double yc = y + 0.5, xEdge = yc <= 4 ? 2 * yc : 2 * (8 - yc);
        for (int32_t x = -1; x <= 9; ++x)
            EXPECT_EQ(RegionContains(region, POINT{x, y}), x >= 0 && x + 0.5 < xEdge) << x << "," << y;
    }
    for (size_t i = 1; i < region.size(); ++i)
        EXPECT_GE(region[i].top, region[i - 1].bottom) << "bands run top to bottom";
    EXPECT_EQ(Area(region), 1 + 3 + 5 + 7 + 7 + 5 + 3 + 1);
}

TEST(PolygonRegionTest, FillRulesDifferOnlyWhereTheOutlineWindsTwice) {
    // Two overlapping squares drawn as one outline in the same direction: the
    // overlap is wound twice, so Winding fills it and Alternate leaves a hole.
    std::vector<POINT> outline{{0, 0},   {20, 0},  {20, 20}, {10, 20}, {10, 10},
                               {30, 10}, {30, 30}, {10, 30}, {10, 20}, {0, 20}};
    TRegion winding = PolygonRegion(outline, TPolyFillMode::Winding);
    TRegion alternate = PolygonRegion(outline, TPolyFillMode::Alternate);
    EXPECT_TRUE(RegionContains(winding, POINT{15, 15}));
    EXPECT_FALSE(RegionContains(alternate, POINT{15, 15}));
    for (const POINT p : {POINT{5, 5}, POINT{25, 25}}) {
        EXPECT_TRUE(RegionContains(winding, p));
        EXPECT_TRUE(RegionContains(alternate, p));
    }
    EXPECT_EQ(Area(winding) - Area(alternate), 100);
}

TEST(PolygonRegionTest, DegenerateOutlinesAreEmpty) {
    const std::vector<std::vector<POINT>> cases{
        {}, {{1, 1}, {5, 5}}, {{0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {10, 0}, {20, 0}}};
    for (const auto& points : cases) EXPECT_TRUE(PolygonRegion(points, TPolyFillMode::Winding).empty());
}

class TSink : public TMessageHandler {
public:
    void HandleMessage(TMessage& message) override { Messages.push_back(message); }
    std::vector<TMessage> Messages;
};

class HeadlessRegionsTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
    }
    void TearDown() override {
        Gdi::SetScreenBitsPerPixel(24);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    THeadlessBackend m_Backend;
};

TEST_F(HeadlessRegionsTest, HitTestsSkipTransparentWindowsAndPointsOutsideTheRegion) {
    TSink belowSink, aboveSink;
    auto below = m_Backend.CreateWindow(belowSink, TWindowParams{"below", 100, 100, 50, 50});
    auto above = m_Backend.CreateWindow(aboveSink, TWindowParams{"above", 100, 100, 50, 50});
    below->Show(true);
    above->Show(true);
    const POINT inside{110, 125};
    EXPECT_EQ(m_Backend.WindowFromPoint(inside), above->Handle());
    EXPECT_EQ(m_Backend.WindowFromPointDesktop(inside), above->DesktopWindow());

    // A triangle pointing right: its apex row takes the pointer, its corners do not.
    above->SetRegion(PolygonRegion({{0, 0}, {50, 25}, {0, 50}}, TPolyFillMode::Winding));
    EXPECT_EQ(m_Backend.WindowFromPoint(POINT{140, 125}), above->Handle());
    EXPECT_EQ(m_Backend.WindowFromPoint(POINT{140, 102}), below->Handle());
    EXPECT_EQ(m_Backend.WindowFromPointDesktop(POINT{140, 102}), below->DesktopWindow());

    TWindowStyles styles = above->Styles();
    styles.InputTransparent = true;
    above->SetStyles(styles);
    EXPECT_EQ(m_Backend.WindowFromPoint(inside), below->Handle());
    EXPECT_EQ(m_Backend.WindowFromPointDesktop(inside), below->DesktopWindow());
    below->Show(false);
    EXPECT_EQ(m_Backend.WindowFromPoint(inside), 0u);
}

TEST_F(HeadlessRegionsTest, DisplayChangeCarriesTheScreensBitsPerPixel) {
    TSink sink;
    auto window = m_Backend.CreateWindow(sink, TWindowParams{"w", 0, 0, 10, 10});
    struct TCase {
        int Bits;
        int Expected;  // an invalid depth keeps the one before
    };
    for (const TCase c : {TCase{8, 8}, TCase{16, 16}, TCase{13, 16}, TCase{24, 24}}) {
        sink.Messages.clear();
        m_Backend.ChangeDisplay(RECT{0, 0, 640, 480}, {}, c.Bits);
        PumpMessages();
        EXPECT_EQ(Gdi::GetScreenBitsPerPixel(), c.Expected);
        EXPECT_EQ(Gdi::GetDeviceCaps(Gdi::GetScreenDC(), Gdi::BITSPIXEL), c.Expected);
        bool told = false;
        for (const TMessage& m : sink.Messages)
            if (m.Msg == WM_DISPLAYCHANGE) {
                told = true;
                EXPECT_EQ(m.WParam, WPARAM(c.Expected));
                EXPECT_EQ(LoWord16(m.LParam), 640);
                EXPECT_EQ(HiWord16(m.LParam), 480);
            }
        EXPECT_TRUE(told) << c.Bits;
    }
}

// Paints the whole client area in one colour and records the buttons.
class TPainter : public TMessageHandler {
public:
    explicit TPainter(Gdi::COLORREF colour) : m_Colour(colour) {}
    void HandleMessage(TMessage& message) override {
        if (message.Msg == WM_LBUTTONDOWN)
            ++Presses;
        if (message.Msg != WM_PAINT || !Window)
            return;
        Gdi::TUniqueBrush brush(Gdi::CreateSolidBrush(m_Colour));
        RECT r{0, 0, Window->ClientWidth(), Window->ClientHeight()};
        Gdi::FillRect(Window->GetDC(), &r, brush.get());
    }
    TWindow* Window = nullptr;
    int Presses = 0;

private:
    Gdi::COLORREF m_Colour;
};

class X11RegionsTest : public X11BackendTest {
protected:
    void CloseWindows() override { m_Windows.clear(); }
    TWindow& Show(TPainter& painter, RECT bounds) {
        auto window = m_Backend->CreateWindow(
            painter, TWindowParams{"regions", bounds.left, bounds.top, bounds.right - bounds.left,
                                   bounds.bottom - bounds.top});
        EXPECT_TRUE(window);
        painter.Window = window.get();
        window->Show(true);
        EXPECT_TRUE(X11WaitMapped(*m_Backend, *window, 10000));
        window->Invalidate();
        PumpMessages();
        m_Windows.push_back(std::move(window));
        return *m_Windows.back();
    }
    void SaveScreen(const RECT& rect, const char* name) {
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(X11CaptureScreen(*m_Backend, rect, pixels));
        std::string bmp = KivTestSupport::BmpOf(pixels, rect.right - rect.left, rect.bottom - rect.top);
        int error = 0;
        EXPECT_TRUE(SafeWriteFile(ExecutableFolder() + "/" + name, bmp.data(), bmp.size(), &error)) << error;
    }
    std::vector<std::unique_ptr<TWindow>> m_Windows;
};

TEST_F(X11RegionsTest, TriangleShapeShowsTheRootOutsideIt) {
    const Gdi::COLORREF rootColour = Gdi::RGB(0, 200, 0), windowColour = Gdi::RGB(200, 0, 0);
    ASSERT_TRUE(X11SetRootColour(*m_Backend, rootColour));
    TPainter painter(windowColour);
    TWindow& window = Show(painter, RECT{100, 100, 160, 220});
    window.SetRegion(PolygonRegion({{0, 0}, {60, 60}, {0, 120}}, TPolyFillMode::Winding));
    PumpMessages();
    std::vector<uint32_t> screen;
    auto pixelAt = [&](int32_t x, int32_t y) {
        EXPECT_TRUE(X11CaptureScreen(*m_Backend, RECT{100 + x, 100 + y, 101 + x, 101 + y}, screen));
        return screen.empty() ? 0xFFFFFFFFu : screen[0];
    };
    struct TProbe {
        int32_t X, Y;
        bool Inside;
    };
    for (const TProbe p :
         {TProbe{2, 60, true}, TProbe{55, 60, true}, TProbe{20, 30, true}, TProbe{58, 5, false},
          TProbe{40, 10, false}, TProbe{40, 110, false}, TProbe{59, 119, false}})
        EXPECT_EQ(pixelAt(p.X, p.Y), p.Inside ? windowColour : rootColour) << p.X << "," << p.Y;
    SaveScreen(RECT{80, 80, 180, 240}, "RegionsTriangleX11.bmp");
}

TEST_F(X11RegionsTest, ClickThroughAnInputTransparentWindowReachesTheWindowBelow) {
    TPainter belowPainter(Gdi::RGB(0, 0, 200)), stripPainter(Gdi::RGB(255, 255, 0));
    TWindow& below = Show(belowPainter, RECT{200, 200, 300, 300});
    TWindow& strip = Show(stripPainter, RECT{240, 200, 250, 300});
    TWindowStyles styles = strip.Styles();
    styles.InputTransparent = true;
    strip.SetStyles(styles);
    ASSERT_TRUE(X11WaitMapped(*m_Backend, strip, 10000));
    std::vector<uint32_t> shown;
    ASSERT_TRUE(X11CaptureScreen(*m_Backend, RECT{245, 250, 246, 251}, shown));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], Gdi::RGB(255, 255, 0)) << "the strip is drawn on top";
    SaveScreen(RECT{190, 190, 310, 310}, "RegionsClickThroughX11.bmp");

    ASSERT_TRUE(X11FakeClick(*m_Backend, strip, 5, 50));
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        X11WaitMapped(*m_Backend, below, 20);
        return belowPainter.Presses > 0;
    }));
    EXPECT_EQ(stripPainter.Presses, 0);
    EXPECT_EQ(m_Backend->WindowFromPoint(POINT{245, 250}), below.Handle());
}

}  // namespace
