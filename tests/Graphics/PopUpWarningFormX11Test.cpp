// The pop-up warning on the X11 backend under a private Xvfb: centred, above
// its owner, without a task-bar entry; its picture is kept in the build tree
// (bin/PopUpWarningX11.bmp) for a person to look at.

#include <string>
#include <vector>

#include "../Platform/Windowing/XvfbServer.h"
#include "Graphics/Forms.h"
#include "Graphics/PopUpWarningForm.h"
#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"
#include "Screenshot.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

class PopUpWarningFormX11Test : public KivTest {};

TEST_F(PopUpWarningFormX11Test, ShowsCentredAboveItsOwnerWithoutATaskBarEntry) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        TForm* owner = new TForm(nullptr);
        owner->SetBounds(0, 0, 800, 600);
        owner->SetColor(0x202020);
        owner->Show();
        ASSERT_TRUE(X11WaitMapped(*backend, *owner->Window(), 5000));
        TPopUpWrngWindow* popup = TPopUpWrngWindow::CreateWindow(owner);
        popup->SetPopupParent(owner);
        popup->ShowWarning("Delete", "Do you want to delete the selected files?", "YES", "NO",
                           TPopUpWrngWindow::TButton3::Shown, TPopUpWrngWindow::TCheckbox::Shown);
        ASSERT_TRUE(X11WaitMapped(*backend, *popup->Window(), 5000));
        PumpMessages();

        TX11WindowFacts facts;
        ASSERT_TRUE(X11WindowFacts(*backend, *popup->Window(), facts));
        auto has = [&](const char* name) {
            for (const auto& s : facts.States)
                if (s == name)
                    return true;
            return false;
        };
        EXPECT_TRUE(has("_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_TRUE(has("_NET_WM_STATE_ABOVE"));
        EXPECT_FALSE(facts.Decorated);
        EXPECT_TRUE(facts.OwnerMatches);
        // 800 x 600 is 4:3: 320 wide; with the tick box 210 high.
        EXPECT_EQ(facts.Bounds.left, (800 - 320) / 2);
        EXPECT_EQ(facts.Bounds.top, (600 - 210) / 2);
        EXPECT_EQ(facts.Bounds.right - facts.Bounds.left, 320);
        EXPECT_EQ(facts.Bounds.bottom - facts.Bounds.top, 210);
        TX11WindowFacts ownerFacts;
        ASSERT_TRUE(X11WindowFacts(*backend, *owner->Window(), ownerFacts));
        EXPECT_GT(facts.StackIndex, ownerFacts.StackIndex);

        std::vector<uint32_t> shown;
        ASSERT_TRUE(X11CaptureWindow(*backend, *popup->Window(), shown));
        ASSERT_EQ(shown.size(), 320u * 210u);
        EXPECT_EQ(shown[0], 0x616161u) << "the frame";
        EXPECT_EQ(shown[size_t(60) * 320 + 160], 0x3C3C3Cu) << "the panel";
        int differences = 0;
        for (int32_t y = 0; y < 210; ++y)
            for (int32_t x = 0; x < 320; ++x)
                if (shown[size_t(y) * 320 + size_t(x)] != THeadlessBackend::Pixel(*popup->Window(), x, y))
                    ++differences;
        EXPECT_EQ(differences, 0) << "the server shows what was composed";
        std::string bmp = KivTestSupport::BmpOf(shown, 320, 210);
        int error = 0;
        EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/PopUpWarningX11.bmp", bmp.data(),
                                            bmp.size(), &error))
            << error;

        // A real Escape key ends the question.
        ASSERT_TRUE(X11FakeKey(*backend, *popup->Window(), "Escape"));
        EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
            X11WaitMapped(*backend, *owner->Window(), 20);
            return !popup->Visible();
        }));
        TObject::Free(owner);
    }
    SetBackend(nullptr);
}

}  // namespace
