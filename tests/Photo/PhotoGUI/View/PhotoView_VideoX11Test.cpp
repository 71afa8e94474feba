// The photo view playing a generated clip under a private Xvfb, paused on a
// frame with the bars over it: PC (the two bars slid in over the picture)
// and television (the status box), kept in the build tree
// (bin/PhotoViewVideoPcX11.bmp, bin/PhotoViewVideoTvX11.bmp) for a person to
// look at, and compared with what the toolkit composed.

#include <memory>
#include <string>

#include "../../../Platform/Windowing/XvfbServer.h"
#include "ClipFixtures.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Settings/PhotoConfigRegistryEditor.h"
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Photo/PhotoGUI/View/VideoPlayerEx.h"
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

bool PumpUntil(const std::function<bool()>& condition) {
    return KivTestSupport::WaitUntil([&] {
        PumpMessages();
        Platform::ProcessMessages();
        return condition();
    });
}

class PhotoViewVideoX11Test : public KivTest {
protected:
    void Shoot(bool television, const std::string& fileName) {
        TXvfbServer server;
        if (!server.Available())
            GTEST_SKIP() << server.Why();
        auto backend = CreateX11Backend(server.Display().c_str());
        ASSERT_TRUE(backend);
        SetBackend(backend.get());
        KivClipFixtures::TClipShape shape;
        shape.Width = 320;
        shape.Height = 240;
        shape.Frames = 25;
        std::string error;
        ASSERT_TRUE(KivClipFixtures::WriteClip(DriveC() + "/clip.avi", shape, error)) << error;
        {
            constexpr int32_t width = 640, height = 420;
            auto* image = new TKivImage();
            image->SetBounds(10, 10, width, height);
            std::unique_ptr<TPhotoView, TFree<TPhotoView>> view(new TPhotoView());
            view->SetBounds(0, 0, width, height);
            TPhotoConfigRegistryEditor().WriteValue(PhotoSetting::ShowInfo, TConfigValue(true));
            view->SetPresent(television);
            view->SetCaption("Summer 2026");
            view->SetTitle("clip.avi");
            image->SetBitmap(view.get());
            image->SetVisible(true);
            ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
            view->ShowFile("C:\\clip.avi");
            TVideoPlayerEx* player = view->GetVideoPlayer();
            ASSERT_NE(player, nullptr);
            ASSERT_TRUE(
                PumpUntil([&] { return player->Started() && player->Panel()->Video()->FramesShown() > 0; }));
            player->Pause();
            player->SetPosition(12 * 40 + 15);
            ASSERT_TRUE(PumpUntil([&] { return player->Panel()->Video()->FramePositionMs() / 40 == 12; }));
            view->UpdateProgress(0, 1);
            view->ShowBars(true);
            ASSERT_TRUE(view->BarsShown());
            if (television)
                ASSERT_TRUE(player->StatusWindow() && player->StatusWindow()->Visible());
            else
                ASSERT_EQ(player->TopBarWindow()->Top(), 0);
            image->Repaint();
            PumpMessages();

            const KivTestSupport::TX11Screenshot shot =
                KivTestSupport::TakeX11Screenshot(*backend, *image->Window(), width, height, fileName);
            ASSERT_TRUE(shot.Captured);
            EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
            EXPECT_TRUE(shot.Saved);
            // The frame's coloured half shows in the middle of the panel.
            const TTransparentPanel* panel = player->Panel();
            int coloured = 0;
            for (int32_t y = panel->Top() + panel->Height() / 2; y < panel->Top() + panel->Height() - 110;
                 ++y)
                for (int32_t x = panel->Left() + 40; x < panel->Left() + panel->Width() - 40; ++x)
                    coloured += shot.At(x, y, width) != 0;
            EXPECT_GT(coloured, 1000);

            view->ShowBars(false);
            image->SetBitmap(nullptr);
            view.reset();
            TObject::Free(image);
        }
        SetBackend(nullptr);
    }
};

TEST_F(PhotoViewVideoX11Test, PcBarsOverTheVideo) {
    Shoot(false, "PhotoViewVideoPcX11.bmp");
}

TEST_F(PhotoViewVideoX11Test, TelevisionStatusBox) {
    Shoot(true, "PhotoViewVideoTvX11.bmp");
}

}  // namespace
