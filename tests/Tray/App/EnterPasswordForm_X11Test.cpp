// Smoke test under a private Xvfb: the two connection dialogs as the server
// shows them, kept in the build tree (bin/EnterPasswordFormX11.bmp,
// bin/EnterIPFormX11.bmp) for a person to look at.

#include <string>

#include "../../Platform/Windowing/XvfbServer.h"
#include "KivTest.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Windowing/X11Backend.h"
#include "Tray/App/EnterIPForm.h"
#include "Tray/App/EnterPasswordForm.h"
#include "Wait.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;

namespace {

class EnterPasswordFormX11Test : public KivTest {};

TEST_F(EnterPasswordFormX11Test, BothDialogsAsTheServerShowsThem) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    Platform::Gdi::InstallTextEngine();
    auto shoot = [&](TModalForm& form, const char* name) {
        form.Show();
        ASSERT_TRUE(X11WaitMapped(*backend, *form.Window(), 5000));
        PumpMessages();
        const KivTestSupport::TX11Screenshot shot =
            KivTestSupport::TakeX11Screenshot(*backend, *form.Window(), form.Width(), form.Height(), name);
        ASSERT_TRUE(shot.Captured);
        EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
        EXPECT_TRUE(shot.Saved);
        form.Hide();
    };
    {
        auto* form = new TEnterPasswordForm(nullptr);
        form->PasswordEdit()->Text = "never shown";
        shoot(*form, "EnterPasswordFormX11.bmp");
        TObject::Free(form);
    }
    {
        auto* form = new TEnterIPForm(nullptr);
        form->IpAddressEdit()->Text = "192.168.1.20";
        form->ServerNameEdit()->Text = "centre";
        form->ShareNameEdit()->Text = "zq-share";
        form->UserNameEdit()->Text = "kiv";
        shoot(*form, "EnterIPFormX11.bmp");
        TObject::Free(form);
    }
    SetBackend(nullptr);
}

}  // namespace
