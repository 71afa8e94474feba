// The video footer: the two text-fitting routines (narrow widths included),
// the children each status mode shows in PC and TV, the layout by width and
// screen, the notice line, the trackbar's seek switch and cursor, and the
// head's state images.

#include "Photo/PhotoGUI/Video/VideoFooter.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "Graphics/KivBitmaps.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/View/PhotoViewAssets.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Windowing.h"

namespace {

template <class T>
struct TFree {
    void operator()(T* o) const { TObject::Free(o); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree<T>>;

// Every character 10 pixels wide.
const TCharWidth Ten = [](char) { return 10; };

TEST(VideoFooterFit, FitLineKeepsWhatFitsAndEndsShortenedLinesInAnEllipsis) {
    struct TCase {
        const char* Text;
        int32_t Width;
        const char* Expected;
    } const cases[] = {
        {"", 50, ""},
        {"abcde", 50, "abcde"},
        {"abcdefgh", 50, "ab..."},
        {"abcdefgh", 79, "abcd..."},
        {"abcdefgh", 30, "..."},  // three fit: all three replaced
        {"abcdefgh", 20, "..."},  // fewer than three: the ellipsis alone
        {"abcdefgh", 9, ""},      // not one character fits
        {"abcdefgh", 0, ""},
        {"abcdefgh", -40, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitLine(c.Text, c.Width, Ten), c.Expected) << c.Text << " in " << c.Width;
}

TEST(VideoFooterFit, FitTitleSplitsIntoTwoBalancedLines) {
    struct TCase {
        const char* Text;
        int32_t Width;
        const char* Expected;
    } const cases[] = {
        {"", 100, ""},
        {"ab cd", 100, "ab cd"},
        {"abcdef", 100, "abcdef"},
        // Four short words: "aaa bbb ccc " and "ddd" balance to 8 and 7
        // characters, the first line not the shorter.
        {"aaa bbb ccc ddd", 130, "aaa bbb \r\nccc ddd"},
        {"aaa bbb ccc ddd", 120, "aaa bbb \r\nccc ddd"},
        {"one two three four", 100, "one two \r\nthree four"},
        // A second line too wide is shortened, not balanced.
        {"aa bbbbbbbbbbbb", 60, "aa \r\nbbb..."},
        // A first word too wide: hyphenated after k - 2 = 4 characters,
        // the rest from there shortened.
        {"abcdefghij klm", 60, "abcd-\r\nefg..."},
        {"abcdefghij", 55, "abc-\r\nde..."},
        // Narrow labels: k - 2 below one leaves no first line; nothing
        // fitting leaves nothing.
        {"abcdef", 15, "..."},
        {"abcdef", 25, "..."},
        {"abcdef", 0, ""},
        {"abcdef", -5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitTitle(c.Text, c.Width, Ten), c.Expected) << c.Text << " in " << c.Width;
}

class VideoFooterTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::Windowing::SetBackend(&m_Backend);
        m_Assets.reset(new TPhotoViewAssetsForm(nullptr));
        m_Footer.reset(new TPcVideoFooter());
        m_Footer->SetFonts(m_Assets->DisplayFonts());
        m_Footer->SetBitmaps(m_Assets->Bitmaps());
    }
    void TearDown() override {
        m_Footer.reset();
        m_Assets.reset();
        Platform::Windowing::SetBackend(nullptr);
        KivTest::TearDown();
    }
    void Screen(int32_t width, int32_t height) {
        m_Backend.SetScreen(Platform::Gdi::RECT{0, 0, width, height},
                            {Platform::Gdi::RECT{0, 0, width, height}});
    }

    Platform::Windowing::THeadlessBackend m_Backend;
    TOwned<TPhotoViewAssetsForm> m_Assets;
    TOwned<TPcVideoFooter> m_Footer;
};

// Which children each mode shows, with room for everything.
TEST_F(VideoFooterTest, StatusModesShowTheirChildrenInPcAndTv) {
    struct TCase {
        bool Tv;
        uint8_t Mode;
        // Trackbar, position, duration, times, status, up/down, dot, title, right title
        std::array<bool, 9> Shown;
    } const cases[] = {
        {false, 0, {true, true, true, false, false, false, false, false, false}},
        {false, 1, {false, false, false, false, true, false, false, false, false}},
        {false, 2, {true, true, true, false, false, true, true, false, false}},
        {true, 0, {true, true, true, false, false, false, false, false, false}},
        {true, 1, {false, false, false, false, true, false, false, false, false}},
        {true, 2, {true, true, true, false, false, false, false, true, true}},
    };
    m_Footer->SetBounds(0, 0, 1800, 40);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Tv ? "TV" : "PC") + " mode " + std::to_string(c.Mode));
        m_Footer->SetPresent(c.Tv);
        m_Footer->SetStatusMode(c.Mode);
        const TTrackBarFooter& f = *m_Footer;
        const std::array<bool, 9> shown{
            f.Trackbar()->Visible(),   f.PositionLabel()->Visible(), f.DurationLabel()->Visible(),
            f.TimesLabel()->Visible(), f.StatusLabel()->Visible(),   f.UpDownButton()->Visible(),
            f.DotButton()->Visible(),  f.TitleLabel()->Visible(),    f.RightTitleLabel()->Visible()};
        EXPECT_EQ(shown, c.Shown);
    }
}

// Mode 2 by width: the trackbar and the separate times need N (PC) or three
// quarters of the screen (TV); below that the combined times, never under
// 300 pixels; the dot button needs half of N.
TEST_F(VideoFooterTest, ModeTwoFitsTheChildrenToTheWidth) {
    struct TCase {
        bool Tv;
        int32_t Width;
        bool Trackbar, Separate, Combined, Dot;
    } const cases[] = {
        // PC: N = 75 + 75 + 55 + 90 + 140 = 435.
        {false, 435, true, true, false, true},
        {false, 434, false, false, true, true},
        {false, 300, false, false, true, true},
        {false, 299, false, false, false, true},
        {false, 218, false, false, false, true},
        {false, 217, false, false, false, false},
        // TV: three quarters of 1920 is 1440.
        {true, 1441, true, true, false, false},
        {true, 1440, false, false, true, false},
        {true, 299, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Tv ? "TV " : "PC ") + std::to_string(c.Width));
        m_Footer->SetPresent(c.Tv);
        m_Footer->SetStatusMode(2);
        m_Footer->SetBounds(0, 0, c.Width, 40);
        EXPECT_EQ(m_Footer->Trackbar()->Visible(), c.Trackbar);
        EXPECT_EQ(m_Footer->PositionLabel()->Visible(), c.Separate);
        EXPECT_EQ(m_Footer->DurationLabel()->Visible(), c.Separate);
        EXPECT_EQ(m_Footer->TimesLabel()->Visible(), c.Combined);
        EXPECT_EQ(m_Footer->DotButton()->Visible(), c.Dot);
    }
}

TEST_F(VideoFooterTest, TitleWidthFollowsTheScreensShape) {
    struct TCase {
        int32_t Width, Height, Title;
    } const cases[] = {
        {1920, 1080, 512},  // wide: R = 1920 div 3 = 640; 1280 x 0.4
        {1024, 768, 246},   // 4:3: R = 1024 x 2 div 5 = 409; 615 x 0.4 = 246
        {800, 1280, 192},   // taller: R = 320; 480 x 0.4
        {1000, 600, 267},   // R = 333; 667 x 0.4 = 266.8
        {1005, 600, 268},   // R = 335; 670 x 0.4
    };
    for (const auto& c : cases) {
        Screen(c.Width, c.Height);
        m_Footer->UpdateLayout();
        EXPECT_EQ(m_Footer->TitleLabel()->Width(), c.Title) << c.Width << " x " << c.Height;
        EXPECT_EQ(m_Footer->RightTitleLabel()->Width(), c.Title);
    }
}

// Mode 1: the title on the first line, the notice on the second, each cut
// to the parent's width in the message font.
TEST_F(VideoFooterTest, NoticeModeShowsTitleThenNotice) {
    TOwned<TKivBitmap> bar(new TKivBitmap());
    bar->SetBounds(0, 0, 1000, 40);
    m_Footer->SetParent(bar.get());
    m_Footer->SetBounds(0, 0, 1000, 40);
    m_Footer->SetTitle("Holiday on the coast");
    m_Footer->SetStatusText("The video cannot be played");
    m_Footer->SetStatusMode(1);
    EXPECT_EQ(m_Footer->StatusLabel()->Caption(), "Holiday on the coast\nThe video cannot be played");

    bar->SetBounds(0, 0, 60, 40);
    m_Footer->SetStatusMode(1);
    const std::string caption = m_Footer->StatusLabel()->Caption();
    const size_t lineBreak = caption.find('\n');
    ASSERT_NE(lineBreak, std::string::npos);
    EXPECT_EQ(caption.substr(lineBreak - 3, 3), "...") << caption;
    EXPECT_EQ(caption.substr(caption.size() - 3), "...") << caption;
    EXPECT_EQ(caption.substr(0, 1), "H");
    m_Footer->SetParent(nullptr);
}

// Without seeking, the bar takes no press and shows "no can do" while the
// mouse is over it; the cursor from before comes back on leaving.
TEST_F(VideoFooterTest, TrackbarThatCannotSeekRefusesPressesAndShowsNoCanDo) {
    TVideoTrackbar& bar = *m_Footer->Trackbar();
    m_Footer->SetBounds(0, 0, 800, 40);
    m_Footer->SetStatusMode(0);
    TVideoTrackbar::SetScreenCursor(-4);
    bar.SetCanSeek(false);
    bar.BarMouseDown(bar.Bar(), mbLeft, 0, 100, 5);
    EXPECT_FALSE(bar.Dragging());
    bar.BarMouseInside(bar.Bar(), nullptr);
    EXPECT_EQ(TVideoTrackbar::ScreenCursor(), TVideoTrackbar::CursorNoCanDo);
    bar.BarMouseInside(bar.Bar(), nullptr);
    bar.BarMouseOutside(bar.Bar(), nullptr);
    EXPECT_EQ(TVideoTrackbar::ScreenCursor(), -4) << "the cursor from before, not no-can-do saved twice";

    bar.BarMouseInside(bar.Bar(), nullptr);
    bar.SetCanSeek(true);
    bar.BarMouseInside(bar.Bar(), nullptr);
    EXPECT_EQ(TVideoTrackbar::ScreenCursor(), TVideoTrackbar::CursorArrow);
    bar.BarMouseDown(bar.Bar(), mbLeft, 0, 100, 5);
    EXPECT_TRUE(bar.Dragging());
    bar.BarMouseUp(bar.Bar(), mbLeft, 0, 100, 5);
    EXPECT_FALSE(bar.Dragging());
    EXPECT_GT(bar.Position(), 0) << "the footer's own handler moved the bar";
    TVideoTrackbar::SetScreenCursor(0);
}

// Each state shows its image of the assets, 20 x 14.
TEST_F(VideoFooterTest, HeadShowsTheImageOfItsState) {
    TVideoTrackbarHead* head = m_Footer->Trackbar()->VideoHead();
    ASSERT_NE(head, nullptr);
    const char* const names[] = {"PLAYING", "PAUSED", "STOPPED", "CUE BACKWARD", "CUE FORWARD", "UNKNOWN"};
    for (uint8_t state : {1, 2, 3, 4, 5, 0}) {
        m_Footer->SetHeadState(state);
        EXPECT_EQ(head->State(), state);
        TKivBitmap* image = head->Assets()->Bitmaps()->Find(names[state]);
        ASSERT_NE(image, nullptr) << names[state];
        EXPECT_EQ(head->ImageWidth(), 20);
        EXPECT_EQ(head->ImageHeight(), 14);
        EXPECT_EQ(head->Width(), 20);
        EXPECT_EQ(head->Image().Bits, image->Image().Bits) << "the image is shared, " << names[state];
    }
    EXPECT_STREQ(TVideoTrackbarHead::StateImageName(9), "unknown");
}

}  // namespace
