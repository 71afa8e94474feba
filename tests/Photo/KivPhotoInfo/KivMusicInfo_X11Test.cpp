// Smoke test under a private Xvfb: an editable info panel with an open
// editor, a character typed on the real keyboard path; the picture the
// server shows is kept in the build tree (bin/MusicInfoX11.bmp) for a person
// to look at.

#include <string>
#include <vector>

#include "../../Graphics/KivBitmapTestHost.h"
#include "../../Platform/Windowing/XvfbServer.h"
#include "Graphics/KivImage.h"
#include "Graphics/KivTextEdit.h"
#include "KivTest.h"
#include "MusicInfoFixture.h"
#include "Platform/Windowing/X11Backend.h"
#include "Wait.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;
using namespace KivMusicInfoFixture;

namespace {

class MusicInfoX11Test : public KivTest {};

TEST_F(MusicInfoX11Test, InfoBodyWithAnOpenEditor) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        constexpr int32_t width = 400, height = 460;
        TLook look;
        auto* image = new TKivImage();
        image->SetBounds(20, 20, width, height);
        TOwned<TKivBitmap> root(new TKivBitmap());
        root->SetBounds(0, 0, width, height);
        root->SetFonts(look.Fonts);
        root->SetBitmaps(look.Bitmaps);
        TOwned<TTestTemplate> panel(new TTestTemplate());
        panel->SetAlign(4, 4);
        panel->SetParent(root.get());
        panel->SetEditMode(true);
        image->SetBitmap(root.get());
        image->SetVisible(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        // The window holds the keyboard focus before the editor takes it: the
        // server's focus events, arriving later, would be the editor's exit.
        // A round trip (inside X11WaitMapped) brings them in now.
        image->SetFocus();
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        ASSERT_TRUE(image->Window()->HasFocus());
        auto* row = static_cast<TKivMusicInfoEditItem*>(panel->Body()->Items(1));
        row->OpenEdit();
        ASSERT_NE(row->Editor(), nullptr);
        // A real key press: the character reaches the editor as typed.
        for (const char* key : {"End", "x"})
            for (TKeyAction action : {TKeyAction::Press, TKeyAction::Release})
                ASSERT_TRUE(X11FakeKeyEvent(*backend, key, action));
        EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
            X11WaitMapped(*backend, *image->Window(), 20);
            return row->Editor() != nullptr && row->Editor()->Text() == "defx";
        }));
        PumpMessages();

        const KivTestSupport::TX11Screenshot shot =
            KivTestSupport::TakeX11Screenshot(*backend, *image->Window(), width, height, "MusicInfoX11.bmp");
        ASSERT_TRUE(shot.Captured);
        EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
        EXPECT_TRUE(shot.Saved);
        // The editor's grey box stands over the value.
        ASSERT_NE(row->Editor(), nullptr);
        const TPoint at = row->Editor()->PointToControl(TPoint{0, 0});
        EXPECT_EQ(shot.At(at.X + row->Editor()->Width() - 3, at.Y + 1, width), 0x969696u);

        row->CloseEdit();
        image->SetBitmap(nullptr);
        panel.reset();
        root.reset();
        TObject::Free(image);
    }
    SetBackend(nullptr);
}

}  // namespace
