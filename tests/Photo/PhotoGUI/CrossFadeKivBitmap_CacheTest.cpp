// A photo decoded ahead (the picture's cache on the simulated music centre)
// is shown from inside ShowPhoto: it fades as a photo decoded then does.

#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivImage.h"
#include "Photo/PhotoGUI/CrossFadeKivBitmap.h"
#include "Pictures/PictureFixture.h"
#include "Platform/Windowing/Headless.h"

namespace {

class CrossFadeKivBitmapCacheTest : public PictureFixture {
protected:
    void SetUp() override {
        PictureFixture::SetUp();
        Platform::Windowing::SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 64, 48);
        m_Image->SetVisible(true);
        auto picture = std::make_unique<TCrossFadeKivBitmap>();
        m_Fade = picture.get();
        m_Picture = std::move(picture);
        m_Picture->SetBounds(0, 0, 64, 48);
        m_Picture->OnLoaded = TNotifyEvent::Bind(&m_Recorder, &TPictureRecorder::Loaded);
        m_Picture->SetReadAhead(TReadAhead::On);
        m_Picture->CacheCapacity = 2;
        m_Image->SetBitmap(m_Fade);
        Platform::Windowing::PumpMessages();
    }
    void TearDown() override {
        if (m_Image)
            m_Image->SetBitmap(nullptr);
        PictureFixture::TearDown();
        if (m_Image)
            TObject::Free(m_Image);
        Platform::Windowing::SetBackend(nullptr);
    }

    Platform::Windowing::THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
    TCrossFadeKivBitmap* m_Fade = nullptr;
};

}  // namespace

TEST_F(CrossFadeKivBitmapCacheTest, APhotoDecodedAheadFadesToo) {
    const std::string a = PutTranscoded("a.jpg", 1);
    const std::string b = PutTranscoded("b.jpg", 2);
    m_Picture->SetReadAheadList({a, b});
    Show(a);
    Tick(ReadAheadDelayMs);
    ASSERT_TRUE(Pump([&] { return EntryDecoded(Cache("b.jpg.PNG")); }));

    m_Recorder.Log.clear();
    m_Fade->SetCrossFade(true);
    m_Picture->ShowPhoto(b);
    EXPECT_TRUE(m_Fade->Fading()) << "no decode: the fade starts within the call";
    EXPECT_EQ(m_Fade->FadeFrameCount(), 1u);
    EXPECT_TRUE(m_Recorder.Log.empty()) << "the loaded event waits for the fade";
    for (int step = 0; m_Fade->Fading() && step < 200; ++step) Tick(CrossFadeFrameMs);
    EXPECT_FALSE(m_Fade->Fading());
    EXPECT_GE(m_Fade->FadeFrameCount(), 40u);
    EXPECT_EQ(m_Recorder.Log, std::vector<std::string>{"loaded"});
    EXPECT_EQ(m_Picture->GetFileName(), Cache("b.jpg.PNG"));
}
