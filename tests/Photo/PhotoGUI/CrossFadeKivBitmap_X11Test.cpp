// A frame in the middle of a fade as the X server shows it (a private Xvfb):
// the blend of the two photos at the frame's time, within 1 per byte. The
// screenshot is kept in the build tree (bin/CrossFadeX11.bmp).

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../Platform/Windowing/XvfbServer.h"
#include "CrossFadeExpected.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/CrossFadeKivBitmap.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/X11Backend.h"
#include "Wait.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;

namespace {

class TLoads : public TObject {
public:
    void Loaded(TObject*) { ++Count; }
    int Count = 0;
};

// Quarters of four colours, shaded across, so a blend of two differs everywhere.
std::string Photo(int32_t width, int32_t height, int seed) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                uint32_t((x * 2 + seed) & 255) | uint32_t((y * 2 + seed * 3) & 255) << 8 |
                uint32_t(((x < width / 2) != (y < height / 2) ? 220 : 30) + seed % 20) << 16;
    return KivTestSupport::BmpOf(pixels, width, height);
}

class CrossFadeKivBitmapX11Test : public KivTest {};

constexpr int32_t Left = 16, Top = 8, Width = 128, Height = 96;

TEST_F(CrossFadeKivBitmapX11Test, AMidFadeFrameReachesTheScreenAsTheBlend) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    Platform::TScopedFakeClock clock;
    {
        KivTestSupport::WriteFile(DriveC() + "/old.bmp", Photo(Width, Height, 10));
        KivTestSupport::WriteFile(DriveC() + "/new.bmp", Photo(Width, Height, 170));
        auto* image = new TKivImage();
        image->SetBounds(40, 30, 160, 120);
        auto picture = std::make_unique<TCrossFadeKivBitmap>();
        picture->SetBounds(Left, Top, Width, Height);
        TLoads loads;
        picture->OnLoaded = TNotifyEvent::Bind(&loads, &TLoads::Loaded);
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
        auto pixels = [&] {
            std::vector<uint32_t> out;
            for (int32_t y = 0; y < Height; ++y)
                for (int32_t x = 0; x < Width; ++x) out.push_back(picture->GetPixel(x, y) & 0xFFFFFF);
            return out;
        };
        picture->ShowPhoto("C:\\old.bmp");
        ASSERT_TRUE(pump([&] { return loads.Count == 1; }));
        image->Window()->Update();
        const std::vector<uint32_t> old = pixels();

        picture->SetCrossFade(true);
        picture->ShowPhoto("C:\\new.bmp");
        ASSERT_TRUE(pump([&] { return picture->Fading(); }));
        const uint64_t start = Platform::Clock().Ticks();
        clock->Advance(23 * CrossFadeFrameMs);
        ASSERT_TRUE(pump([&] { return picture->FadeFrameCount() >= 2; }));
        ASSERT_TRUE(picture->Fading());
        const uint8_t alpha =
            CrossFadeAlpha(int64_t(Platform::Clock().Ticks() - start), picture->FadeDuration);
        EXPECT_GT(alpha, 100);
        EXPECT_LT(alpha, 160);
        const KivTestSupport::TX11Screenshot shot =
            KivTestSupport::TakeX11Screenshot(*backend, *image->Window(), 160, 120, "CrossFadeX11.bmp");
        ASSERT_TRUE(shot.Captured);
        EXPECT_TRUE(shot.Saved);

        // The final picture, to know the new photo's pixels.
        clock->Advance(uint64_t(picture->FadeDuration));
        ASSERT_TRUE(pump([&] { return loads.Count == 2; }));
        const std::vector<uint32_t> next = pixels();
        int beyondOne = 0, differing = 0;
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                const size_t i = size_t(y) * Width + size_t(x);
                const uint32_t shown = shot.At(Left + x, Top + y, 160) & 0xFFFFFF;
                differing += shown != next[i];
                const uint32_t expected = ExpectedFadePixel(old[i], next[i], alpha);
                for (int shift : {0, 8, 16})
                    beyondOne += std::abs(int(shown >> shift & 255) - int(expected >> shift & 255)) > 1;
            }
        EXPECT_EQ(beyondOne, 0);
        EXPECT_GT(differing, Width * Height / 2) << "a frame between the photos, not the new one";

        image->SetBitmap(nullptr);
        picture.reset();
        EXPECT_TRUE(pump([] { return Platform::Imaging::PhotoPlayerDetail::PhotoDecodesPending() == 0; }));
        TObject::Free(image);
    }
    SetBackend(nullptr);
}

}  // namespace
