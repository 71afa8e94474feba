#pragma once
// The photo view with a video player: the headless window and fake clock of
// PhotoViewFixture, and the scripted engine of tests/Support behind the
// view's player.

#include <memory>
#include <string>

#include "FakeVideoEngine.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Photo/PhotoGUI/View/PhotoViewEx.h"
#include "Photo/PhotoGUI/View/VideoPlayerEx.h"
#include "PhotoViewFixture.h"

class PhotoViewVideoFixture : public PhotoViewFixture {
protected:
    void SetUp() override {
        PhotoViewFixture::SetUp();
        m_Script = std::make_shared<KivFakeVideo::TFakeVideoScript>();
    }
    void FreeNodes() override { m_View.reset(); }

    // A view of class T on the window, its player on the scripted engine.
    template <class T = TPhotoView>
    T* MakeView() {
        auto* view = new T();
        m_View.reset(view);
        auto script = m_Script;
        view->VideoEngineFactory = [script] { return KivFakeVideo::MakeFakeVideoEngine(script); };
        view->SetBounds(0, 0, ImageWidth, ImageHeight);
        view->SlideshowQuery = [this] { return m_Slideshow; };
        view->OnAlreadyShown = TNotifyEvent::Bind(&m_Recorder, &TViewRecorder::AlreadyShown);
        m_Image->SetBitmap(view);
        Pump();
        return view;
    }

    // ShowItem of a video, the source opened and the player ready: playing
    // from the start.
    void OpenAndStart(const std::string& name) {
        m_View->ShowItem(name);
        m_Script->FireSource(m_Script->LastSource(), Platform::Video::SourceOpened);
        m_Script->FirePlayer(Platform::Video::PlayerReady);
        m_Script->FirePlayer(Platform::Video::PlayerPlaying);
        Pump();
    }

    // A mouse move on the window, delivered.
    void MouseMove(int32_t x, int32_t y) {
        m_Backend.MouseMove(*m_Image->Window(), x, y);
        Pump();
    }

    TVideoPlayerEx* Player() const { return m_View->GetVideoPlayer(); }
    TPcVideoFooter* Footer() const { return m_View->VideoFooter(); }

    std::shared_ptr<KivFakeVideo::TFakeVideoScript> m_Script;
    TOwnedNode<TPhotoView> m_View;
    bool m_Slideshow = false;
};
