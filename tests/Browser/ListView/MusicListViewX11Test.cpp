// Twenty rows with the generated PC artwork in an X11 window under a private
// Xvfb: the server shows exactly what the list composed. The picture is kept
// in the build tree (bin/ListViewX11.bmp) for a person to look at.

#include <memory>
#include <string>
#include <vector>

#include "../../Platform/Windowing/XvfbServer.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"

using namespace Platform::Windowing;

namespace {

using namespace ListViewTest;

class MusicListViewX11Test : public KivTest {
protected:
    void TearDown() override {
        InitializeApplicationGlobal({});
        KivTest::TearDown();
    }
};

TEST_F(MusicListViewX11Test, TwentyRowsShowAsComposed) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        InitializeApplicationGlobal({});
        TOwned<TGraphicsManager> manager(TGraphicsManager::Create(nullptr));
        constexpr int32_t Width = 400, Height = 600;
        TOwned<TMusicListView> list(new TMusicListView());
        list->SetBitmaps(manager->GetIcons().get());
        list->SetFont(manager->GetItemFonts()->Font(0));
        list->SetBounds(0, 0, Width, Height);
        list->BeginUpdate();
        for (int i = 0; i < 20; ++i) {
            TMusicListViewItem* row = list->AddItem();
            row->SetCaption("Track number " + std::to_string(i + 1) + " of the list");
            row->SetNumber(i + 1);
            row->SetAlternate(i % 2 == 1);
        }
        list->EndUpdate();
        list->GetItem(2)->SetActive(true);
        list->GetItem(2)->SetProgress(400);
        list->GetItem(4)->SetHovered(true);
        list->GetItem(5)->SetMarked(true);
        list->Panel()->SetTop(-list->Header()->Height());
        list->UpdateScrollBar();

        auto* image = new TKivImage();
        image->SetBounds(0, 0, Width, Height);
        image->SetBitmap(list.get());
        image->SetVisible(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        PumpMessages();
        image->Repaint();

        std::vector<uint32_t> shown;
        ASSERT_TRUE(X11CaptureWindow(*backend, *image->Window(), shown));
        ASSERT_EQ(shown.size(), size_t(Width) * Height);
        int differences = 0, fromList = 0;
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                const uint32_t pixel = shown[size_t(y) * Width + size_t(x)];
                if (pixel != THeadlessBackend::Pixel(*image->Window(), x, y))
                    ++differences;
                if (pixel != (list->GetPixel(x, y) & 0xFFFFFF))
                    ++fromList;
            }
        EXPECT_EQ(differences, 0) << "the server shows what the window composed";
        EXPECT_EQ(fromList, 0) << "and that is the list's buffer";
        // The first row's flap column is not the caption background.
        EXPECT_NE(shown[size_t(20) * Width + 5], shown[size_t(20) * Width + 300]);

        TOwned<TKivBitmap> shot(new TKivBitmap());
        shot->ChangeImageSize(Width, Height, pf24bit);
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) shot->SetPixel(x, y, shown[size_t(y) * Width + size_t(x)]);
        shot->SaveToFile(Platform::ExecutableFolder() + "/ListViewX11.bmp");

        image->SetBitmap(nullptr);
        list.reset();
        TObject::Free(image);
    }
    SetBackend(nullptr);
}

}  // namespace
