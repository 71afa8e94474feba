// The screen cursor table and the X11 backend's cursors made from it.

#include <algorithm>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Windowing/ScreenCursors.h"
#include "Platform/Windowing/Windowing.h"
#include "Platform/Windowing/X11Backend.h"
#include "XvfbServer.h"

using namespace Platform::Windowing;

namespace {

TCursorImage Image(int32_t width, int32_t height, int32_t hotX, int32_t hotY, uint32_t argb = 0xFF000000) {
    TCursorImage image;
    image.Name = "TEST";
    image.Width = width;
    image.Height = height;
    image.HotX = hotX;
    image.HotY = hotY;
    image.Argb.assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)),
                      argb);
    return image;
}

class ScreenCursorsTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        ClearScreenCursors();
    }
};

TEST_F(ScreenCursorsTest, RefusesImagesItCannotShowAndKeepsTheRest) {
    TCursorImage shortPixels = Image(8, 8, 0, 0);
    shortPixels.Argb.pop_back();
    struct TCase {
        const char* Why;
        int16_t Id;
        TCursorImage Image;
    };
    const TCase refused[] = {
        {"id 0 is the class library's default", 0, Image(8, 8, 0, 0)},
        {"negative ids are the backends' own", -2, Image(8, 8, 0, 0)},
        {"empty", 3, Image(0, 8, 0, 0)},
        {"pixels do not match the size", 3, shortPixels},
        {"hot spot outside", 3, Image(8, 8, 8, 0)},
        {"hot spot negative", 3, Image(8, 8, 0, -1)},
        {"too large", 3, Image(1000, 8, 0, 0)},
    };
    for (const TCase& c : refused) {
        EXPECT_FALSE(SetScreenCursor(c.Id, c.Image)) << c.Why;
        EXPECT_EQ(GetScreenCursor(c.Id), nullptr) << c.Why;
    }
    const uint64_t serial = ScreenCursorSerial();
    ASSERT_TRUE(SetScreenCursor(21, Image(8, 8, 1, 2)));
    ASSERT_TRUE(SetScreenCursor(4, Image(16, 16, 15, 15)));
    EXPECT_GT(ScreenCursorSerial(), serial);
    EXPECT_EQ(ScreenCursorIds(), (std::vector<int16_t>{4, 21}));
    EXPECT_EQ(GetScreenCursor(21)->HotY, 2);
    ASSERT_TRUE(SetScreenCursor(21, Image(4, 4, 0, 0)));
    EXPECT_EQ(GetScreenCursor(21)->Width, 4) << "a second image replaces the first";
}

class TIgnore : public Platform::TMessageHandler {
public:
    void HandleMessage(Platform::TMessage&) override {}
};

TEST_F(ScreenCursorsTest, X11WindowShowsAProgramCursorAndItsReplacement) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    TIgnore listener;
    auto window = backend->CreateWindow(listener, TWindowParams{"cursor", 0, 0, 64, 48});
    ASSERT_TRUE(window);
    window->Show(true);
    ASSERT_TRUE(X11WaitMapped(*backend, *window, 5000));
    // Half transparent, half opaque red: Xcursor takes premultiplied pixels.
    TCursorImage image = Image(32, 32, 3, 4, 0x80FF0000);
    ASSERT_TRUE(SetScreenCursor(5, image));
    window->SetCursor(5);
    EXPECT_EQ(window->GetCursor(), 5);
    ASSERT_TRUE(SetScreenCursor(5, Image(16, 16, 0, 0, 0xFF00FF00)));
    window->SetCursor(crArrow);
    window->SetCursor(5);
    // An id without an image falls back to the default pointer.
    window->SetCursor(6);
    // A round trip: an X error from the calls above would have ended the process.
    EXPECT_TRUE(X11WaitMapped(*backend, *window, 5000));
    window.reset();
}

}  // namespace
