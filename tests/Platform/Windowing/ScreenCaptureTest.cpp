// The screen capture and the direct copy of a buffer to a window: the
// headless backend reads its scripted desktop image; on a private Xvfb the
// capture reads what the X server shows, a window shown with ShowBufferRect
// included.

#include <gtest/gtest.h>

#include "Platform/Gdi/Bitmap.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Windowing/Headless.h"
#include "Wait.h"
#include "X11Fixture.h"

namespace Gdi = Platform::Gdi;
using namespace Platform::Windowing;

namespace {

class TSink : public Platform::TMessageHandler {
public:
    void HandleMessage(Platform::TMessage&) override {}
};

// Blue, green, red of the image's pixel (x, y).
uint32_t PixelOf(const TScreenImage& image, int32_t x, int32_t y) {
    const uint8_t* p = image.Bits.data() + static_cast<size_t>(y) * image.Stride + x * 3;
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// A 24-bit bitmap whose pixel (x, y) is 0x00BBGGRR with R = x, G = y, B = 7.
void Gradient(Gdi::TBitmap& bitmap, int32_t width, int32_t height) {
    bitmap.SetPixelFormat(Gdi::TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            row[x * 3] = 7;
            row[x * 3 + 1] = static_cast<uint8_t>(y);
            row[x * 3 + 2] = static_cast<uint8_t>(x);
        }
    }
}

TEST(HeadlessScreenCaptureTest, ReadsTheScriptedDesktopAndBlackBeyondIt) {
    THeadlessBackend backend;
    TScreenImage desktop;
    desktop.Width = 100;
    desktop.Height = 50;
    desktop.Stride = 300;
    desktop.Bits.resize(300 * 50);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            desktop.Bits[static_cast<size_t>(y) * 300 + x * 3 + 1] = static_cast<uint8_t>(y);
            desktop.Bits[static_cast<size_t>(y) * 300 + x * 3 + 2] = static_cast<uint8_t>(x);
        }
    backend.SetDesktopImage(desktop);
    TScreenImage shot;
    ASSERT_TRUE(backend.CaptureScreenRect(RECT{90, 40, 110, 60}, shot));
    EXPECT_EQ(shot.Width, 20);
    EXPECT_EQ(shot.Height, 20);
    EXPECT_EQ(shot.Stride, 60);
    EXPECT_EQ(PixelOf(shot, 0, 0), (40u << 8) | 90u);
    EXPECT_EQ(PixelOf(shot, 9, 9), (49u << 8) | 99u);
    EXPECT_EQ(PixelOf(shot, 10, 0), 0u);  // right of the desktop image
    EXPECT_EQ(PixelOf(shot, 0, 10), 0u);  // below it
    EXPECT_EQ(backend.Captures(), 1);
    // An empty rectangle is refused and leaves the image alone.
    EXPECT_FALSE(backend.CaptureScreenRect(RECT{5, 5, 5, 9}, shot));
    EXPECT_EQ(shot.Width, 20);
}

TEST(HeadlessScreenCaptureTest, ShowBufferRectCopiesIntoTheWindowAndShowsIt) {
    THeadlessBackend backend;
    SetBackend(&backend);
    TSink sink;
    auto window = backend.CreateWindow(sink, TWindowParams{"w", 0, 0, 60, 40, "TKivTestForm"});
    window->Show(true);
    Gdi::TBitmap bitmap;
    Gradient(bitmap, 50, 50);
    const int presents = window->PresentCount();
    ASSERT_TRUE(ShowBufferRect(*window, 10, 5, bitmap.GetCanvas().GetHandle(), 20, 30, 8, 4));
    EXPECT_EQ(window->PresentCount(), presents + 1);
    EXPECT_EQ(THeadlessBackend::Pixel(*window, 10, 5), (7u << 16) | (30u << 8) | 20u);
    EXPECT_EQ(THeadlessBackend::Pixel(*window, 17, 8), (7u << 16) | (33u << 8) | 27u);
    EXPECT_EQ(THeadlessBackend::Pixel(*window, 18, 8), 0u);  // outside the copied rectangle
    EXPECT_FALSE(ShowBufferRect(*window, 0, 0, nullptr, 0, 0, 5, 5));
    EXPECT_FALSE(ShowBufferRect(*window, 0, 0, bitmap.GetCanvas().GetHandle(), 0, 0, 0, 5));
    window.reset();
    SetBackend(nullptr);
}

class X11ScreenCaptureTest : public X11BackendTest {
protected:
    void CloseWindows() override { m_Window.reset(); }
    std::unique_ptr<TWindow> m_Window;
};

TEST_F(X11ScreenCaptureTest, ReadsWhatTheServerShows) {
    TSink sink;
    m_Window = m_Backend->CreateWindow(sink, TWindowParams{"capture", 40, 30, 64, 48, "TKivTestForm"});
    ASSERT_TRUE(m_Window);
    TWindowStyles styles;
    styles.Borderless = true;
    m_Window->SetStyles(styles);
    m_Window->Show(true);
    ASSERT_TRUE(X11WaitMapped(*m_Backend, *m_Window, 10000));
    Gdi::TBitmap bitmap;
    Gradient(bitmap, 64, 48);
    ASSERT_TRUE(ShowBufferRect(*m_Window, 0, 0, bitmap.GetCanvas().GetHandle(), 0, 0, 64, 48));
    TScreenImage shot;
    const RECT bounds = m_Window->GetBoundsRect();
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        ShowBufferRect(*m_Window, 0, 0, bitmap.GetCanvas().GetHandle(), 0, 0, 64, 48);
        return m_Backend->CaptureScreenRect(
                   RECT{bounds.left - 5, bounds.top, bounds.left + 59, bounds.top + 48}, shot) &&
               PixelOf(shot, 5 + 10, 20) == ((7u << 16) | (20u << 8) | 10u);
    }));
    EXPECT_EQ(shot.Width, 64);
    EXPECT_EQ(PixelOf(shot, 5 + 63 - 5, 47), (7u << 16) | (47u << 8) | 58u);
    // Parts off the screen are black.
    const RECT screen = m_Backend->GetScreenRect();
    ASSERT_TRUE(m_Backend->CaptureScreenRect(RECT{screen.right - 2, 0, screen.right + 2, 1}, shot));
    EXPECT_EQ(PixelOf(shot, 3, 0), 0u);
}

}  // namespace
