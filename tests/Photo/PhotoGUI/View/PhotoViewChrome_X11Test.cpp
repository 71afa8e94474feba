// Smoke test under a private Xvfb: the PC header, the button panel (photo
// mode) and the television footer of the full-screen view, drawn with the
// view's asset module into one host window; the picture the server shows is
// kept in the build tree (bin/PhotoViewChromeX11.bmp) for a person to look at.

#include <memory>
#include <string>
#include <vector>

#include "../../../Graphics/KivBitmapTestHost.h"
#include "../../../Platform/Windowing/XvfbServer.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/View/PhotoViewAssets.h"
#include "Photo/PhotoGUI/View/PhotoViewChrome.h"
#include "Platform/Windowing/X11Backend.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;

namespace {

class PhotoViewChromeX11Test : public KivTest {};

TEST_F(PhotoViewChromeX11Test, HeaderButtonPanelAndTelevisionFooter) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        constexpr int32_t width = 640, headerHeight = 30, panelHeight = 40, footerHeight = 50;
        constexpr int32_t height = headerHeight + panelHeight + footerHeight;
        TPhotoViewAssetsForm assets(nullptr);
        auto* image = new TKivImage();
        image->SetBounds(20, 20, width, height);
        TOwned<TKivBitmap> root(new TKivBitmap());
        root->SetBounds(0, 0, width, height);
        root->SetFonts(assets.DisplayFonts());
        root->SetBitmaps(assets.Bitmaps());
        TOwned<TPhotoViewHeader> header(new TPhotoViewHeader());
        header->SetBounds(0, 0, width, headerHeight);
        header->SetCaption("Holiday 2026");
        header->SetParent(root.get());
        TOwned<TPhotoViewButtonPanel> panel(new TPhotoViewButtonPanel());
        panel->SetBounds(0, headerHeight, width, panelHeight);
        panel->SetParent(root.get());
        TOwned<TTvFooter> footer(new TTvFooter());
        footer->SetBounds(0, headerHeight + panelHeight, width, footerHeight);
        footer->LeftLabel()->SetCaption("12 / 40");
        footer->RightLabel()->SetCaption("2026-07-14");
        footer->SetParent(root.get());
        image->SetBitmap(root.get());
        image->SetVisible(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        PumpMessages();

        const KivTestSupport::TX11Screenshot shot = KivTestSupport::TakeX11Screenshot(
            *backend, *image->Window(), width, height, "PhotoViewChromeX11.bmp");
        ASSERT_TRUE(shot.Captured);
        EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
        EXPECT_TRUE(shot.Saved);
        // Each bar draws something: its caption, hints or labels.
        auto litIn = [&](int32_t top, int32_t bottom) {
            int lit = 0;
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = 0; x < width; ++x) lit += shot.At(x, y, width) != 0;
            return lit;
        };
        EXPECT_GT(litIn(0, headerHeight), 20) << "header";
        EXPECT_GT(litIn(headerHeight, headerHeight + panelHeight), 20) << "button panel";
        EXPECT_GT(litIn(headerHeight + panelHeight, height), 20) << "television footer";
        // Text stands on the bars' black, not in a white box of its own: the
        // white left is the caption's and the window buttons' strokes.
        auto whiteIn = [&](int32_t top, int32_t bottom) {
            int white = 0;
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = 0; x < width; ++x) white += shot.At(x, y, width) == 0xFFFFFFu;
            return white;
        };
        EXPECT_LT(whiteIn(0, headerHeight), 1000) << "header";
        EXPECT_EQ(whiteIn(headerHeight + panelHeight, height), 0) << "television footer";

        image->SetBitmap(nullptr);
        footer.reset();
        panel.reset();
        header.reset();
        root.reset();
        TObject::Free(image);
    }
    SetBackend(nullptr);
}

}  // namespace
