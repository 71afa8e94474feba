// A list pane with the generated artwork in an X11 window under a private
// Xvfb, in PC and TV presentation, inactive and active: the server shows
// exactly what the pane composed. The pictures are kept in the build tree
// (bin/ListPaneX11-<PC|TV>-<Inactive|Active>.bmp) for a person to look at.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../../Platform/Windowing/XvfbServer.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "ListPaneTestSupport.h"
#include "Platform/Windowing/X11Backend.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;

namespace {

using namespace ListPaneTest;

class MusicListViewExX11Test : public KivTest {
protected:
    void TearDown() override {
        SetTVMode(false);
        InitializeApplicationGlobal({});
        KivTest::TearDown();
    }
};

TEST_F(MusicListViewExX11Test, PaneShowsAsComposedInBothPresentationsActiveAndInactive) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    constexpr int32_t Width = 320, Height = 600;
    for (const bool tv : {false, true}) {
        InitializeApplicationGlobal({});
        SetTVMode(tv);
        TOwned<TGraphicsManager> manager(TGraphicsManager::Create(nullptr));
        manager->SetMode(tv ? 1 : 0);
        std::array<std::vector<uint32_t>, 2> shots;
        for (const bool active : {false, true}) {
            const std::string name = std::string("ListPaneX11-") + (tv ? "TV" : "PC") + "-" +
                                     (active ? "Active" : "Inactive") + ".bmp";
            TOwned<TTestPane> pane(new TTestPane());
            pane->SetBounds(0, 0, Width, Height);
            pane->SetColors(manager->GetDisplayColors().get());
            pane->SetFonts(manager->GetDisplayFonts().get());
            pane->SetBitmaps(manager->GetIcons().get());
            TMusicListView* list = pane->List();
            list->SetFont(manager->GetItemFonts()->Font(0));
            list->BeginUpdate();
            for (int i = 0; i < 12; ++i) {
                TMusicListViewItem* row = list->AddItem();
                row->SetCaption("Track " + std::to_string(i + 1));
                row->SetNumber(i + 1);
            }
            list->EndUpdate();
            TMusicListHeader* header = pane->Header();
            header->SetViews({0, 1, 2}, {"Favourites", "Folders", "Years"});
            header->SetView(0);
            header->SetCaption("Favourites");
            header->CapacityLabel()->SetPercent(40);
            pane->Footer()->CapacityBar()->SetPercent(40);
            pane->SetPresent(tv);

            auto* image = new TKivImage();
            image->SetBounds(0, 0, Width, Height);
            image->SetBitmap(pane.get());
            image->SetVisible(true);
            ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
            PumpMessages();
            if (active)
                list->SetFocus();
            EXPECT_EQ(pane->ListActive(), active);
            EXPECT_EQ(pane->Color(), active ? 0u : TMusicListViewEx::InactiveColor);
            EXPECT_EQ(pane->FrameLines()[0] != nullptr, tv) << "frame lines only while presented";
            PumpMessages();
            image->Repaint();

            const KivTestSupport::TX11Screenshot shot =
                KivTestSupport::TakeX11Screenshot(*backend, *image->Window(), Width, Height, name);
            EXPECT_TRUE(shot.Captured) << name;
            EXPECT_EQ(shot.Differences, 0) << name << ": the server shows what the pane composed";
            EXPECT_TRUE(shot.Saved) << name;
            shots[active ? 1 : 0] = shot.Pixels;

            image->SetBitmap(nullptr);
            pane.reset();
            TObject::Free(image);
        }
        EXPECT_NE(shots[0], shots[1]) << "the inactive pane looks grey";
    }
    SetBackend(nullptr);
}

}  // namespace
