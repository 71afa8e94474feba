// The photo pane under a private Xvfb with the generated artwork: generated
// photos and a video clip, their thumbnails made by the store with the real
// thumbnailer, in PC and TV presentation, inactive and active. The server
// shows exactly what the pane composed, the video row carries its strip, and
// the pictures are kept in the build tree
// (bin/PhotoListX11-<PC|TV>-<Inactive|Active>.bmp) for a person to look at.

#include <array>
#include <string>
#include <vector>

#include "../../../Platform/Windowing/XvfbServer.h"
#include "ClipFixtures.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "ImageFixtures.h"
#include "Photo/PhotoGUI/Thumbnails/PhotoListView.h"
#include "Platform/Windowing/X11Backend.h"
#include "ThumbnailsFixture.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;
using namespace KivImageFixtures;

namespace {

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

class PhotoListViewX11Test : public ThumbnailsTest {
protected:
    void TearDown() override {
        SetTVMode(false);
        InitializeApplicationGlobal({});
        ThumbnailsTest::TearDown();
    }
};

TEST_F(PhotoListViewX11Test, PaneOfPhotosAndAVideoInBothPresentationsActiveAndInactive) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    std::vector<std::string> keys = {
        Put("beach.jpg", MakeJpeg(400, 240, 3, 21)), Put("tower.jpg", MakeJpeg(200, 360, 3, 22)),
        Put("fog.jpg", MakeJpeg(300, 300, 1, 23)),   Put("garden.png", MakePng(120, 80, 6, 8)),
        Put("lake.jpg", MakeJpeg(640, 480, 3, 24)),  Put("city.bmp", MakeBmp(160, 100, 24)),
    };
    KivClipFixtures::TClipShape shape;
    shape.Solid = true;
    std::string error;
    ASSERT_TRUE(KivClipFixtures::WriteClip(NativeOf("party.avi"), shape, error)) << error;
    const std::string videoKey = "C:\\photos\\party.avi";
    keys.push_back(videoKey);

    auto store = MakeStore();
    std::vector<PKivThumbnail> records;
    for (const auto& key : keys) {
        records.push_back(store->GetThumbnail(key));
        store->Lock(records.back());
    }
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == keys.size(); }));
    for (size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(IsThumbnailReady(records[i])) << keys[i];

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
            const std::string name = std::string("PhotoListX11-") + (tv ? "TV" : "PC") + "-" +
                                     (active ? "Active" : "Inactive") + ".bmp";
            TOwned<TPhotoListViewEx> pane(new TPhotoListViewEx());
            pane->SetBounds(0, 0, Width, Height);
            pane->SetColors(manager->GetDisplayColors().get());
            pane->SetFonts(manager->GetDisplayFonts().get());
            pane->SetBitmaps(manager->GetIcons().get());
            TPhotoListView* list = pane->PhotoList();
            list->SetFont(manager->GetItemFonts()->Font(0));
            list->SetContainer(store.get());
            list->BeginUpdate();
            std::vector<TPhotoListViewItem*> rows;
            for (size_t i = 0; i < keys.size(); ++i) {
                auto* row = static_cast<TPhotoListViewItem*>(list->AddItem());
                row->SetCaption(keys[i].substr(keys[i].rfind('\\') + 1));
                row->SetDbId(TDbId(1, 1, int32_t(i), 2));
                row->IsVideo = keys[i] == videoKey;
                row->SetThumbnail(records[i]);
                rows.push_back(row);
            }
            list->EndUpdate();
            TPhotoListHeader* header = pane->PhotoHeader();
            header->SetViews({0, 1, 2, 3}, {"All photos", "Favourites", "Folders", "Years"});
            header->SetView(0);
            header->SetCaption("All photos");
            header->CapacityLabel()->SetPercent(40);
            pane->Footer()->SetDisplayMode(1);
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
            PumpMessages();
            image->Repaint();

            const KivTestSupport::TX11Screenshot shot =
                KivTestSupport::TakeX11Screenshot(*backend, *image->Window(), Width, Height, name);
            ASSERT_TRUE(shot.Captured) << name;
            EXPECT_EQ(shot.Differences, 0) << name << ": the server shows what the pane composed";
            EXPECT_TRUE(shot.Saved) << name;
            shots[active ? 1 : 0] = shot.Pixels;

            // The video row's top band: a bar at its left edge, a white hole 3 columns on.
            int32_t rowX = 0, rowY = 0;
            TPhotoListViewItem* video = rows.back();
            ASSERT_TRUE(video->GetOffsetTo(rowX, rowY, nullptr));
            const int32_t m = tv ? 2 : 1;
            const int32_t x = rowX + list->ThumbnailCellLeft() + m, y = rowY + m + 4;
            if (y + 9 < Height) {
                EXPECT_EQ(shot.At(x + 3, y, Width), 0xFFFFFFu) << name;
                EXPECT_EQ(shot.At(x, y, Width), TPhotoListViewItem::StripColour(video->EffectiveState()))
                    << name;
            }

            image->SetBitmap(nullptr);
            pane.reset();
            TObject::Free(image);
        }
        EXPECT_NE(shots[0], shots[1]) << "the inactive pane looks grey";
    }
    SetBackend(nullptr);
    for (PKivThumbnail record : records) store->UnLock(record);
}

}  // namespace
