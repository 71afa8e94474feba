// The photo picture in a real window on the X11 backend under a private Xvfb:
// a photo turned, zoomed and panned reaches the screen as the picture drew it.
// Its picture is kept in the build tree (bin/PhotoPictureX11.bmp) for a person
// to look at.

#include <memory>
#include <string>
#include <vector>

#include "../../../Platform/Windowing/XvfbServer.h"
#include "Graphics/KivImage.h"
#include "ImageFixtures.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"
#include "Screenshot.h"
#include "Wait.h"

using namespace Platform::Windowing;
using namespace Platform::Imaging;

namespace {

class TTurns : public TObject {
public:
    void Loaded(TObject*) { ++LoadedCount; }
    void Rotated(TObject*) { ++RotatedCount; }
    int LoadedCount = 0;
    int RotatedCount = 0;
};

class KivPhotoBitmapX11Test : public KivTest {};

// A photo a person can follow through the turn: red, green, blue and yellow
// quarters (top left, top right, bottom left, bottom right), shaded downwards.
constexpr uint32_t Red = 0x0000E0, Green = 0x00E000, Blue = 0xE00000, Yellow = 0x00E0E0;

std::string QuarterPhoto(int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const uint32_t colour = bottom ? (right ? Yellow : Blue) : (right ? Green : Red);
            const uint32_t shade = uint32_t(0x1F * y / height);
            pixels[size_t(y) * size_t(width) + size_t(x)] = colour + (shade | shade << 8 | shade << 16);
        }
    return KivTestSupport::BmpOf(pixels, width, height);
}

// Whether colour is near the quarter's colour, channel by channel.
bool Near(uint32_t colour, uint32_t quarter) {
    for (int shift : {0, 8, 16}) {
        const int a = int((colour >> shift) & 0xFF), b = int((quarter >> shift) & 0xFF);
        if (a < b - 8 || a > b + 0x28)
            return false;
    }
    return true;
}

TEST_F(KivPhotoBitmapX11Test, ATurnedZoomedAndPannedPhotoReachesTheScreen) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        KivTestSupport::WriteFile(DriveC() + "/photo.bmp", QuarterPhoto(320, 200));
        auto* image = new TKivImage();
        image->SetBounds(40, 30, 320, 240);
        auto picture = std::make_unique<TKivPhotoBitmap>();
        picture->SetBounds(0, 0, 320, 240);
        TTurns turns;
        picture->OnLoaded = TNotifyEvent::Bind(&turns, &TTurns::Loaded);
        picture->OnRotated = TNotifyEvent::Bind(&turns, &TTurns::Rotated);
        image->SetBitmap(picture.get());
        image->SetVisible(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), KivTestSupport::OutcomeBoundMs));

        auto pump = [&](const std::function<bool()>& condition) {
            return KivTestSupport::WaitUntil([&] {
                PumpMessages();
                Platform::ProcessMessages();
                return condition();
            });
        };
        picture->ShowPhoto("C:\\photo.bmp");
        ASSERT_TRUE(pump([&] { return turns.LoadedCount == 1; }));
        picture->SetRotation(1);
        ASSERT_TRUE(pump([&] { return turns.RotatedCount == 1; }));
        picture->SetZoomLevel(4.0f);
        picture->SetPosition(TPhotoPosition{0.45f, 0.55f});
        picture->RenderImage();
        ASSERT_TRUE(pump([] { return PhotoPlayerDetail::PhotoDecodesPending() == 0; }));
        picture->RenderImage();
        image->Window()->Update();
        PumpMessages();

        std::vector<uint32_t> shown;
        ASSERT_TRUE(X11CaptureWindow(*backend, *image->Window(), shown));
        ASSERT_EQ(shown.size(), 320u * 240u);
        int differences = 0;
        for (int32_t y = 0; y < 240; y += 4)
            for (int32_t x = 0; x < 320; x += 4)
                if ((shown[size_t(y) * 320 + size_t(x)] & 0xFFFFFF) != (picture->GetPixel(x, y) & 0xFFFFFF))
                    ++differences;
        EXPECT_EQ(differences, 0);
        // Turned clockwise, the blue quarter lies top left, the red top right,
        // the green bottom right and the yellow bottom left; at 2.83 times the
        // fitted size (424 x 679) the view holds all four around the crossing,
        // which the pan moves off the centre, with no black border.
        struct TCorner {
            int32_t X, Y;
            uint32_t Quarter;
        };
        for (const TCorner& c : {TCorner{0, 0, Blue}, TCorner{319, 0, Red}, TCorner{319, 239, Green},
                                 TCorner{0, 239, Yellow}, TCorner{100, 40, Blue}, TCorner{250, 180, Green}}) {
            const uint32_t colour = shown[size_t(c.Y) * 320 + size_t(c.X)] & 0xFFFFFF;
            EXPECT_TRUE(Near(colour, c.Quarter)) << c.X << "," << c.Y << ": " << std::hex << colour;
        }

        const std::string bmp = KivTestSupport::BmpOf(shown, 320, 240);
        int error = 0;
        EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/PhotoPictureX11.bmp", bmp.data(),
                                            bmp.size(), &error))
            << error;
        image->SetBitmap(nullptr);
        picture.reset();
        TObject::Free(image);
    }
    SetBackend(nullptr);
}

}  // namespace
