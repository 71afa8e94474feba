// The photo view image: it answers for its presentation layer, the layer
// follows the window's size once entered, and a picture fading in it blends on
// its own without entering the layer (the software device is not accelerated).

#include <memory>
#include <string>

#include "KivTest.h"
#include "Photo/PhotoGUI/CrossFadeKivBitmap.h"
#include "Photo/PhotoGUI/PhotoViewImage.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "Screenshot.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

class PhotoViewImageTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_View = new TPhotoViewImage();
        m_View->SetBounds(0, 0, 200, 100);
        m_View->SetVisible(true);
        PumpMessages();
    }
    void TearDown() override {
        TObject::Free(m_View);
        SetBackend(nullptr);
        KivTest::TearDown();
    }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TPhotoViewImage* m_View = nullptr;
};

}  // namespace

TEST_F(PhotoViewImageTest, TheViewImageAnswersForItsLayerWhichFollowsTheWindow) {
    IKivD3DConnector* connector = QueryKivD3DConnector(m_View);
    ASSERT_EQ(connector, &m_View->Connector());
    EXPECT_EQ(&connector->GetControl(), m_View);
    EXPECT_FALSE(connector->IsAccelerated());
    auto* plain = new TKivImage();
    EXPECT_EQ(QueryKivD3DConnector(plain), nullptr);
    EXPECT_EQ(QueryKivD3DConnector(nullptr), nullptr);
    TObject::Free(plain);

    m_View->SetBounds(0, 0, 150, 90);
    PumpMessages();
    EXPECT_EQ(connector->GetRenderTarget(), nullptr) << "nothing before EnterD3D";
    connector->EnterD3D();
    ASSERT_NE(connector->GetRenderTarget(), nullptr);
    EXPECT_EQ(connector->GetRenderTarget()->Width(), 150);
    m_View->SetBounds(0, 0, 120, 80);
    PumpMessages();
    ASSERT_NE(connector->GetRenderTarget(), nullptr);
    EXPECT_EQ(connector->GetRenderTarget()->Width(), 120);
    EXPECT_EQ(connector->GetRenderTarget()->Height(), 80);
    // Still the browser's view image: layout notices reach subscribers.
    m_View->BeginLayoutChange();
    EXPECT_EQ(m_View->LayoutChangeCount(), 1);
    m_View->EndLayoutChange();
    // Freed while entered: the layer lets go of the window first.
}

TEST_F(PhotoViewImageTest, APictureFadesInTheViewImageWithoutEnteringItsLayer) {
    std::vector<uint32_t> black(64 * 48, 0), white(64 * 48, 0xFFFFFF);
    KivTestSupport::WriteFile(DriveC() + "/black.bmp", KivTestSupport::BmpOf(black, 64, 48));
    KivTestSupport::WriteFile(DriveC() + "/white.bmp", KivTestSupport::BmpOf(white, 64, 48));
    auto picture = std::make_unique<TCrossFadeKivBitmap>();
    picture->SetBounds(0, 0, 64, 48);
    m_View->SetBitmap(picture.get());
    auto pump = [&](const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            PumpMessages();
            Platform::ProcessMessages();
            return condition();
        });
    };
    picture->ShowPhoto("C:\\black.bmp");
    ASSERT_TRUE(pump([&] { return !picture->Loading(); }));
    pump([] { return true; });  // the toolkit composes the black photo
    picture->SetCrossFade(true);
    picture->ShowPhoto("C:\\white.bmp");
    ASSERT_TRUE(pump([&] { return picture->Fading(); }));
    EXPECT_EQ(THeadlessBackend::Pixel(*m_View->Window(), 10, 10) & 0xFFFFFF, 0x050505u);
    for (int step = 0; picture->Fading() && step < 200; ++step) {
        m_Clock->Advance(CrossFadeFrameMs);
        pump([] { return true; });
    }
    EXPECT_GT(picture->FadeFrameCount(), 1u);
    EXPECT_EQ(m_View->Connector().GetDirectDraw(), nullptr);
    pump([] { return true; });
    EXPECT_EQ(THeadlessBackend::Pixel(*m_View->Window(), 10, 10) & 0xFFFFFF, 0xFFFFFFu);
    m_View->SetBitmap(nullptr);
    picture.reset();
    EXPECT_TRUE(pump([] { return Platform::Imaging::PhotoPlayerDetail::PhotoDecodesPending() == 0; }));
}
