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
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"
#include "Screenshot.h"
#include "Wait.h"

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

        std::vector<uint32_t> shown;
        ASSERT_TRUE(X11CaptureWindow(*backend, *image->Window(), shown));
        ASSERT_EQ(shown.size(), size_t(width) * size_t(height));
        int differences = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (shown[size_t(y) * size_t(width) + size_t(x)] !=
                    THeadlessBackend::Pixel(*image->Window(), x, y))
                    ++differences;
        EXPECT_EQ(differences, 0) << "the server shows what was composed";
        // The editor's grey box stands over the value.
        ASSERT_NE(row->Editor(), nullptr);
        const TPoint at = row->Editor()->PointToControl(TPoint{0, 0});
        EXPECT_EQ(shown[size_t(at.Y + 1) * size_t(width) + size_t(at.X + row->Editor()->Width() - 3)],
                  0x969696u);
        std::string bmp = KivTestSupport::BmpOf(shown, width, height);
        int error = 0;
        EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/MusicInfoX11.bmp", bmp.data(),
                                            bmp.size(), &error))
            << error;

        row->CloseEdit();
        image->SetBitmap(nullptr);
        panel.reset();
        root.reset();
        TObject::Free(image);
    }
    SetBackend(nullptr);
}

}  // namespace
