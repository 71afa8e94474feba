// Smoke test under a private Xvfb: the tray's pop-up menu opened on the X11
// backend; the picture the server shows is kept in the build tree
// (bin/TrayMenuX11.bmp) for a person to look at.

#include <string>

#include "../../Platform/Windowing/XvfbServer.h"
#include "KivTest.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Windowing/X11Backend.h"
#include "Tray/App/TrayPopupMenu.h"
#include "Wait.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;

namespace {

class TrayPopupMenuX11Test : public KivTest {};

TEST_F(TrayPopupMenuX11Test, TheOpenMenuAsTheServerShowsIt) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    Platform::Gdi::InstallTextEngine();
    {
        auto* menu = new TTrayPopupMenu(nullptr);
        menu->Add("&Update Software");
        menu->Add("-");
        menu->Items(menu->Add("Synchronise now")).Enabled = false;
        menu->AddSubMenu("Options")->Add("Start with the computer");
        menu->Add("E&xit");
        menu->Popup(200, 150);
        ASSERT_TRUE(X11WaitMapped(*backend, *menu->Window(), 5000));
        PumpMessages();
        const KivTestSupport::TX11Screenshot shot = KivTestSupport::TakeX11Screenshot(
            *backend, *menu->Window(), menu->Width(), menu->Height(), "TrayMenuX11.bmp");
        ASSERT_TRUE(shot.Captured);
        EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
        EXPECT_TRUE(shot.Saved);
        menu->CloseUp();
        TObject::Free(menu);
    }
    SetBackend(nullptr);
}

}  // namespace
