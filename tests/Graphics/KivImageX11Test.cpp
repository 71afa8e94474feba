// Smoke test of the host window on the X11 backend, under a private Xvfb.

#include <memory>
#include <string>
#include <vector>

#include "../Platform/Windowing/XvfbServer.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"

using namespace Platform::Windowing;

namespace {

class TClickNode : public TKivBitmap {
public:
    void DoClick(TShiftState shift, int32_t x, int32_t y) override {
        Clicks.push_back(std::to_string(x) + "," + std::to_string(y));
        TKivBitmap::DoClick(shift, x, y);
    }
    std::vector<std::string> Clicks;
};

class KivImageX11Test : public KivTest {};

TEST_F(KivImageX11Test, WindowShowsTheComposedTreeAndTakesARealClick) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        auto* image = new TKivImage();
        image->SetBounds(40, 30, 160, 100);
        image->SetColor(0x00203040);
        auto root = std::make_unique<TKivBitmap>();
        root->SetBounds(0, 0, 120, 80);
        root->SetColor(0x000000C0);
        auto button = std::make_unique<TClickNode>();
        button->SetBounds(20, 20, 40, 30);
        button->SetColor(0x0000C000);
        button->SetParent(root.get());
        image->SetBitmap(root.get());
        image->SetVisible(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        PumpMessages();

        std::vector<uint32_t> shown;
        ASSERT_TRUE(X11CaptureWindow(*backend, *image->Window(), shown));
        ASSERT_EQ(shown.size(), 160u * 100u);
        int differences = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                if (shown[size_t(y) * 160 + x] != THeadlessBackend::Pixel(*image->Window(), x, y))
                    ++differences;
        EXPECT_EQ(differences, 0);
        EXPECT_EQ(shown[25 * 160 + 25], 0x0000C000u);
        EXPECT_EQ(shown[5 * 160 + 5], 0x000000C0u);
        EXPECT_EQ(shown[90 * 160 + 150], 0x00203040u);

        ASSERT_TRUE(X11FakeClick(*backend, *image->Window(), 30, 35));
        uint64_t deadline = Platform::MonotonicTicks() + 5000;
        while (button->Clicks.empty() && Platform::MonotonicTicks() < deadline)
            X11WaitMapped(*backend, *image->Window(), 10);
        EXPECT_EQ(button->Clicks, std::vector<std::string>{"10,15"});

        image->SetBitmap(nullptr);
        TObject::Free(button.release());
        TObject::Free(root.release());
        TObject::Free(image);
    }
    SetBackend(nullptr);
}

}  // namespace
