// The photo view under a private Xvfb with a photo, its bars and the text
// lines: PC embedded, PC in its own window and television, each kept in the
// build tree (bin/PhotoViewPcEmbeddedX11.bmp, bin/PhotoViewWindowedX11.bmp,
// bin/PhotoViewTvX11.bmp) for a person to look at, and compared with what the
// toolkit composed.

#include <memory>
#include <string>

#include "../../../Platform/Windowing/XvfbServer.h"
#include "Graphics/KivImage.h"
#include "ImageFixtures.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Settings/PhotoConfigRegistryEditor.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Photo/PhotoGUI/View/PhotoViewWindow.h"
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

// Counts the view's loaded notices.
class TLoadCount : public TObject {
public:
    void Loaded(TObject*) { ++Count; }
    int Count = 0;
};

// Shows path in view and runs the loop until it is shown.
bool ShowAndWait(TPhotoView& view, TLoadCount& counter, const std::string& path) {
    view.OnLoaded = TNotifyEvent::Bind(&counter, &TLoadCount::Loaded);
    const int before = counter.Count;
    view.ShowFile(path);
    return KivTestSupport::WaitUntil([&] {
        PumpMessages();
        Platform::ProcessMessages();
        return counter.Count > before;
    });
}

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
            TLoadCount counter;
            image->SetBitmap(view.get());
            image->SetVisible(true);
            ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
            ASSERT_TRUE(ShowAndWait(*view, counter, "C:\\view.jpg"));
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

// In its own window the view has the short PC bars with their lines.
TEST_F(PhotoViewX11Test, PcWindowed) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    KivTestSupport::WriteFile(DriveC() + "/view.jpg", KivImageFixtures::MakeJpeg(800, 600, 3, 22));
    {
        auto* window = new TPhotoViewWindow(nullptr);
        window->SetBounds(30, 20, TPhotoViewWindow::DesignWidth, TPhotoViewWindow::DesignHeight);
        std::unique_ptr<TPhotoView, TFree<TPhotoView>> view(new TPhotoView());
        view->SetAlign(4, 4);
        view->SetParent(window->Root);
        view->RequestPanelMode(uint8_t(TPhotoPanelMode::Window));
        view->SetCaption("Holiday 2026");
        view->SetInfoText("Windowed");
        TLoadCount counter;
        window->Show();
        ASSERT_TRUE(X11WaitMapped(*backend, *window->Image->Window(), 10000));
        ASSERT_TRUE(ShowAndWait(*view, counter, "C:\\view.jpg"));
        window->Image->Repaint();
        PumpMessages();
        const int32_t width = window->Image->Width(), height = window->Image->Height();
        const KivTestSupport::TX11Screenshot shot = KivTestSupport::TakeX11Screenshot(
            *backend, *window->Image->Window(), width, height, "PhotoViewWindowedX11.bmp");
        ASSERT_TRUE(shot.Captured);
        EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
        EXPECT_TRUE(shot.Saved);
        EXPECT_EQ(shot.At(width / 2, 43 - 2, width), 0x616161u) << "the header's line";
        int white = 0;
        for (int32_t y = 43; y < 43 + 30; ++y)
            for (int32_t x = 0; x < width; ++x) white += shot.At(x, y, width) == 0xFFFFFF;
        EXPECT_GT(white, 20) << "the info line";
        TObject::Free(window);
        EXPECT_EQ(view->GetParent(), nullptr);
        view.reset();
        EXPECT_TRUE(KivTestSupport::WaitUntil(
            [] { return Platform::Imaging::PhotoPlayerDetail::PhotoDecodesPending() == 0; }));
    }
    SetBackend(nullptr);
}

TEST_F(PhotoViewX11Test, PcEmbedded) {
    Shoot(false, "PhotoViewPcEmbeddedX11.bmp");
}

TEST_F(PhotoViewX11Test, Television) {
    Shoot(true, "PhotoViewTvX11.bmp");
}

}  // namespace
