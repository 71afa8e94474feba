// The photo view's own window under a private Xvfb without a window manager:
// the picture the server shows (grey frame, black gap, the hosted picture
// node inset by two pixels) kept in the build tree as
// bin/PhotoViewWindowX11.bmp for a person to look at; a real drag of the
// image moves the window and a drag of its edge band sizes it, never below
// 90 x 90.

#include <memory>
#include <string>
#include <vector>

#include "../../../Platform/Windowing/XvfbServer.h"
#include "Graphics/KivBitmap.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/View/PhotoViewWindow.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"
#include "Screenshot.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

class PhotoViewWindowX11Test : public KivTest {};

// A picture made here: a colour ramp with a white diagonal and a red block.
TKivBitmap* MakePicture(int32_t width, int32_t height) {
    auto* picture = new TKivBitmap();
    picture->SetImageSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t r = static_cast<uint32_t>(x * 255 / width), g = static_cast<uint32_t>(y * 255 / height);
            uint32_t colour = r | (g << 8) | (0x60u << 16);
            if (x * height / width == y)
                colour = 0xFFFFFF;
            if (x >= 40 && x < 120 && y >= 40 && y < 100)
                colour = 0x0000FF;
            picture->SetPixel(x, y, colour);
        }
    picture->SetBounds(0, 0, width, height);
    return picture;
}

TEST_F(PhotoViewWindowX11Test, ShowsThePictureInItsFrameAndMovesAndSizesByRealDrags) {
    TXvfbServer server("1024x768x24");
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        constexpr int32_t width = TPhotoViewWindow::DesignWidth, height = TPhotoViewWindow::DesignHeight;
        auto* window = new TPhotoViewWindow(nullptr);
        window->SetBounds(40, 30, width, height);
        TKivBitmap* picture = MakePicture(width - 4, height - 4);
        picture->SetParent(window->Root);
        window->Show();
        ASSERT_TRUE(X11WaitMapped(*backend, *window->Window(), 10000));
        ASSERT_TRUE(X11WaitMapped(*backend, *window->Image->Window(), 10000));
        window->Image->Repaint();
        window->Host()->Repaint();
        PumpMessages();

        std::vector<uint32_t> pixels;
        ASSERT_TRUE(X11CaptureScreen(*backend, RECT{40, 30, 40 + width, 30 + height}, pixels));
        ASSERT_EQ(pixels.size(), size_t(width) * size_t(height));
        auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
        const std::string bmp = KivTestSupport::BmpOf(pixels, width, height);
        int error = 0;
        EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/PhotoViewWindowX11.bmp",
                                            bmp.data(), bmp.size(), &error));
        for (auto [x, y] : {std::pair{0, 0}, {width - 1, height - 1}, {width / 2, 0}, {0, height / 2}})
            EXPECT_EQ(at(x, y), TPhotoViewWindow::FrameColor) << "frame at " << x << ", " << y;
        EXPECT_EQ(at(1, 1), 0u) << "black between the frame and the image";
        int differences = 0;
        const TWindow& image = *window->Image->Window();
        for (int32_t y = 2; y < height - 2; ++y)
            for (int32_t x = 2; x < width - 2; ++x)
                differences += at(x, y) != THeadlessBackend::Pixel(image, x - 2, y - 2);
        EXPECT_EQ(differences, 0) << "the server shows the composed picture inside the frame";
        EXPECT_EQ(at(2 + 50, 2 + 50), 0x0000FFu) << "the picture's red block";

        // A real drag on the picture moves the window.
        auto settle = [&] { X11WaitMapped(*backend, *window->Window(), 50); };
        auto drag = [&](POINT from, POINT to) {
            ASSERT_TRUE(backend->SetCursorPos(from));
            settle();
            ASSERT_TRUE(X11FakeButtonEvent(*backend, TKeyAction::Press));
            settle();
            for (int i = 1; i <= 4; ++i) {
                ASSERT_TRUE(backend->SetCursorPos(
                    POINT{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}));
                settle();
            }
            ASSERT_TRUE(X11FakeButtonEvent(*backend, TKeyAction::Release));
            settle();
        };
        auto boundsAre = [&](int32_t left, int32_t top, int32_t w, int32_t h) {
            return KivTestSupport::WaitUntil([&] {
                settle();
                TX11WindowFacts facts;
                return window->Left() == left && window->Top() == top && window->Width() == w &&
                       window->Height() == h && X11WindowFacts(*backend, *window->Window(), facts) &&
                       facts.Bounds.left == left && facts.Bounds.top == top &&
                       facts.Bounds.right == left + w && facts.Bounds.bottom == top + h;
            });
        };
        drag(POINT{300, 250}, POINT{360, 290});
        EXPECT_TRUE(boundsAre(100, 70, width, height))
            << window->Left() << ", " << window->Top() << " " << window->Width() << " x " << window->Height();
        EXPECT_FALSE(window->Dragging);
        // The right edge band (the image's x = W - 4) sizes it; far to the left stops at 90.
        drag(POINT{100 + width - 2 - 3, 300}, POINT{100 + width - 2 - 3 + 50, 300});
        EXPECT_TRUE(boundsAre(100, 70, width + 50, height)) << window->Width();
        drag(POINT{100 + width + 50 - 2 - 3, 300}, POINT{5, 300});
        EXPECT_TRUE(boundsAre(100, 70, TPhotoViewWindow::MinimumSize, height)) << window->Width();
        EXPECT_EQ(window->Root->Width(), TPhotoViewWindow::MinimumSize - 4);

        TObject::Free(window);
        EXPECT_EQ(picture->GetParent(), nullptr);
        TObject::Free(picture);
        PumpMessages();
    }
    SetBackend(nullptr);
}

}  // namespace
