// Smoke test under a private Xvfb: a generated clip playing into the video
// node with the video footer below it, in PC and TV presentation, in one
// host window; the pictures the server shows are kept in the build tree
// (bin/VideoNodeX11Pc.bmp, bin/VideoNodeX11Tv.bmp) for a person to look at.

#include <cstdlib>
#include <memory>
#include <string>

#include "../../../Graphics/KivBitmapTestHost.h"
#include "../../../Platform/Windowing/XvfbServer.h"
#include "ClipFixtures.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"
#include "Photo/PhotoGUI/Video/VideoPlayer.h"
#include "Photo/PhotoGUI/View/PhotoViewAssets.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/X11Backend.h"
#include "Wait.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;

namespace {

class VideoNodeX11Test : public KivTest {};

// Near the clip's bottom colour (60, 120, 200 as 0x00BBGGRR), which MJPEG
// keeps within a few steps.
bool NearClipColour(uint32_t pixel) {
    const int r = int(pixel & 0xFF), g = int((pixel >> 8) & 0xFF), b = int((pixel >> 16) & 0xFF);
    return std::abs(r - 60) < 16 && std::abs(g - 120) < 16 && std::abs(b - 200) < 16;
}

TEST_F(VideoNodeX11Test, APlayingClipWithItsFooterInPcAndTv) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        Platform::TScopedFakeClock clock;
        constexpr int32_t width = 480, videoHeight = 270, footerHeight = 50;
        constexpr int32_t height = videoHeight + footerHeight;
        KivClipFixtures::TClipShape shape;
        shape.Frames = 25;
        std::string error;
        ASSERT_TRUE(KivClipFixtures::WriteClip(DriveC() + "/clip.avi", shape, error)) << error;

        TPhotoViewAssetsForm assets(nullptr);
        auto* image = new TKivImage();
        image->SetBounds(20, 20, width, height);
        TOwned<TKivBitmap> root(new TKivBitmap());
        root->SetBounds(0, 0, width, height);
        root->SetColor(0);
        root->SetFonts(assets.DisplayFonts());
        root->SetBitmaps(assets.Bitmaps());
        TOwned<TVideoNode> node(new TVideoNode());
        node->SetBounds(0, 0, width, videoHeight);
        node->SetParent(root.get());
        TOwned<TPcVideoFooter> footer(new TPcVideoFooter());
        footer->SetBounds(0, videoHeight, width, footerHeight);
        footer->SetParent(root.get());
        footer->PositionLabel()->SetCaption("0:00");
        footer->DurationLabel()->SetCaption("0:01");
        footer->TimesLabel()->SetCaption("0:00\n0:01");
        footer->SetTitle("Summer clip");
        footer->RightTitleLabel()->SetCaption("0:00 / 0:01");
        footer->Trackbar()->SetPosition(400);
        image->SetBitmap(root.get());
        image->SetVisible(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));

        TOwned<TVideoPlayer> player(new TVideoPlayer());
        player->SetVideoWindow(node.get());
        player->SetVideoRect(0, 0, width, videoHeight);
        player->Open("C:\\clip.avi");
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
            PumpMessages();
            return player->IsPlaying() && node->FramesShown() > 0;
        }));
        player->SetPosition(10 * 40 + 15);
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
            PumpMessages();
            return node->FramePositionMs() / 40 == 10;
        }));
        // 160 x 120 in 480 x 270: 360 x 270, centred.
        EXPECT_EQ(node->Picture()->Left(), 60);
        EXPECT_EQ(node->Picture()->Width(), 360);

        for (bool tv : {false, true}) {
            SCOPED_TRACE(tv ? "TV" : "PC");
            footer->SetPresent(tv);
            footer->SetStatusMode(tv ? 0 : 2);
            footer->Trackbar()->SetHeadState(tv ? VideoHeadState::Paused : VideoHeadState::Playing);
            PumpMessages();
            const KivTestSupport::TX11Screenshot shot = KivTestSupport::TakeX11Screenshot(
                *backend, *image->Window(), width, height, tv ? "VideoNodeX11Tv.bmp" : "VideoNodeX11Pc.bmp");
            ASSERT_TRUE(shot.Captured);
            EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
            EXPECT_TRUE(shot.Saved);
            EXPECT_TRUE(NearClipColour(shot.At(width / 2, videoHeight * 3 / 4, width)))
                << std::hex << shot.At(width / 2, videoHeight * 3 / 4, width);
            EXPECT_EQ(shot.At(10, videoHeight / 2, width), 0u) << "black beside the picture";
            int lit = 0;
            for (int32_t y = videoHeight; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) lit += shot.At(x, y, width) != 0;
            EXPECT_GT(lit, 40) << "the footer draws its bar and times";
        }

        player->ReleaseVideoControls();
        player.reset();
        image->SetBitmap(nullptr);
        footer.reset();
        node.reset();
        root.reset();
        TObject::Free(image);
    }
    SetBackend(nullptr);
}

}  // namespace
