// The photo view under a private Xvfb with a photo, its bars and the text
// lines: PC embedded and television, each kept in the build tree
// (bin/PhotoViewPcEmbeddedX11.bmp, bin/PhotoViewTvX11.bmp) for a person to
// look at, and compared with what the toolkit composed.

#include <memory>
#include <string>

#include "../../../Platform/Windowing/XvfbServer.h"
#include "Graphics/KivImage.h"
#include "ImageFixtures.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Settings/PhotoConfigRegistryEditor.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/X11Backend.h"
#include "Wait.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;

namespace {

template <class T>
struct TFree {
    void operator()(T* o) const { TObject::Free(o); }
};

class PhotoViewX11Test : public KivTest {
protected:
    void Shoot(bool television, const std::string& fileName) {
        TXvfbServer server;
        if (!server.Available())
            GTEST_SKIP() << server.Why();
        auto backend = CreateX11Backend(server.Display().c_str());
        ASSERT_TRUE(backend);
        SetBackend(backend.get());
        KivTestSupport::WriteFile(DriveC() + "/view.jpg", KivImageFixtures::MakeJpeg(800, 600, 3, 21));
        {
            constexpr int32_t width = 640, height = 420;
            auto* image = new TKivImage();
            image->SetBounds(10, 10, width, height);
            std::unique_ptr<TPhotoView, TFree<TPhotoView>> view(new TPhotoView());
            view->SetBounds(0, 0, width, height);
            // Television takes ShowInfo from the settings: the bars are wanted.
            TPhotoConfigRegistryEditor().WriteValue(PhotoSetting::ShowInfo, TConfigValue(true));
            view->SetPresent(television);
            if (!television)
                view->SetEmbedded(true);
            view->SetCaption("Holiday 2026");
            view->SetTitle("12 / 40");
            view->SetRightText("2026-07-14");
            view->SetInfoText("Lake shore, evening");
            int loaded = 0;
            struct TCount : TObject {
                int* Count;
                void Loaded(TObject*) { ++*Count; }
            } counter;
            counter.Count = &loaded;
            view->OnLoaded = TNotifyEvent::Bind(&counter, &TCount::Loaded);
            image->SetBitmap(view.get());
            image->SetVisible(true);
            ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
            view->ShowFile("C:\\view.jpg");
            ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
                PumpMessages();
                Platform::ProcessMessages();
                return loaded > 0;
            }));
            image->Repaint();
            PumpMessages();

            const KivTestSupport::TX11Screenshot shot =
                KivTestSupport::TakeX11Screenshot(*backend, *image->Window(), width, height, fileName);
            ASSERT_TRUE(shot.Captured);
            EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
            EXPECT_TRUE(shot.Saved);
            // The photo fills the centre with colour; the text line has white.
            int coloured = 0, white = 0;
            const int32_t bar = view->HeaderBar()->Height();
            for (int32_t y = bar; y < height - bar; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t p = shot.At(x, y, width);
                    coloured += p != 0;
                    white += p == 0xFFFFFF;
                }
            EXPECT_GT(coloured, width * (height - 2 * bar) / 2);
            EXPECT_GT(white, 20);

            image->SetBitmap(nullptr);
            view.reset();
            EXPECT_TRUE(KivTestSupport::WaitUntil(
                [] { return Platform::Imaging::PhotoPlayerDetail::PhotoDecodesPending() == 0; }));
            TObject::Free(image);
        }
        SetBackend(nullptr);
    }
};

TEST_F(PhotoViewX11Test, PcEmbedded) {
    Shoot(false, "PhotoViewPcEmbeddedX11.bmp");
}

TEST_F(PhotoViewX11Test, Television) {
    Shoot(true, "PhotoViewTvX11.bmp");
}

}  // namespace
