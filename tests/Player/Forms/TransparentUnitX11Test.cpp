// The transparent strip on the X11 backend under a private Xvfb: a real click
// (XTest) on it lands on the window below. The picture is kept in the build
// tree (bin/TransparentStripX11.bmp).

#include <string>
#include <vector>

#include "../../Platform/Windowing/XvfbServer.h"
#include "Graphics/Forms.h"
#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/X11Backend.h"
#include "Player/Forms/TransparentUnit.h"
#include "Screenshot.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

// A form that counts the left-button presses it gets.
class TPressedForm : public TForm {
public:
    using TForm::TForm;
    int Presses = 0;

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override {
        if (message.Msg == WM_LBUTTONDOWN)
            ++Presses;
        TForm::WndProc(message, handled);
    }
};

class TransparentFormX11Test : public KivTest {};

TEST_F(TransparentFormX11Test, AClickOnTheStripLandsOnTheWindowBelow) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        auto* below = new TPressedForm(nullptr);
        below->SetBorderStyle(TFormBorderStyle::None);
        below->SetColor(0x804000);
        below->SetBounds(100, 100, 200, 200);
        below->Show();
        ASSERT_TRUE(X11WaitMapped(*backend, *below->Window(), 5000));
        auto* strip = new TTransparentForm(nullptr);
        // No main form to hand the activation back to: without a window manager
        // raising it would put it over the strip.
        strip->SetColor(0x00FFFF);
        strip->SetBounds(150, 100, 4, 200);
        strip->SetRegion(0, 0, 1, 200);
        strip->Show();
        ASSERT_TRUE(X11WaitMapped(*backend, *strip->Window(), 5000));
        PumpMessages();

        std::vector<uint32_t> screen;
        ASSERT_TRUE(X11CaptureScreen(*backend, RECT{140, 100, 160, 300}, screen));
        EXPECT_EQ(screen[size_t(50) * 20 + 10], 0x00FFFFu) << "the strip's one column is shown";
        EXPECT_EQ(screen[size_t(50) * 20 + 11], 0x804000u) << "beside it the window below";
        std::string bmp = KivTestSupport::BmpOf(screen, 20, 200);
        int error = 0;
        EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/TransparentStripX11.bmp",
                                            bmp.data(), bmp.size(), &error))
            << error;

        ASSERT_TRUE(X11FakeClick(*backend, *strip->Window(), 0, 50));
        EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
            X11WaitMapped(*backend, *below->Window(), 20);
            return below->Presses > 0;
        }));
        TObject::Free(strip);
        TObject::Free(below);
    }
    SetBackend(nullptr);
}

}  // namespace
