// The photo view in its own window on the headless backend: the footer bar's
// rectangle is the window image's NoDragRect and follows every resize; a
// drag on the footer leaves the window where it is, a drag on the photo
// moves it; the window going leaves the view alive and detached.

#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Photo/PhotoGUI/View/PhotoViewWindow.h"
#include "PhotoViewFixture.h"
#include "Platform/Windowing/Windowing.h"

using namespace Platform::Windowing;

namespace {

constexpr uint8_t AlignFill = 4;

class PhotoViewWindowedTest : public PhotoViewFixture {
protected:
    void TearDown() override {
        while (CursorShowCount() < 0) Platform::Windowing::ShowCursor(TCursorShow::Show);
        SetProcessCursor(crDefault);
        PhotoViewFixture::TearDown();
    }
    void FreeNodes() override { m_View.reset(); }

    // The left button pressed at a client point of the image, moved, released.
    void Drag(TPhotoViewWindow& window, POINT from, POINT to) {
        TWindow& image = *window.Image->Window();
        m_Backend.MouseDown(image, 0, from.x, from.y);
        Pump();
        m_Backend.MouseMove(image, to.x, to.y);
        Pump();
        m_Backend.MouseUp(image, 0, to.x, to.y);
        Pump();
    }

    TOwnedNode<TPhotoView> m_View;
};

TEST_F(PhotoViewWindowedTest, FooterIsTheNoDragRectAndTheViewOutlivesTheWindow) {
    auto* window = new TPhotoViewWindow(nullptr);
    window->SetBounds(200, 150, TPhotoViewWindow::DesignWidth, TPhotoViewWindow::DesignHeight);
    window->Show();
    Pump();
    m_View.reset(new TPhotoView());
    m_View->SetAlign(AlignFill, AlignFill);
    m_View->SetParent(window->Root);
    m_View->RequestPanelMode(uint8_t(TPhotoPanelMode::Window));
    Pump();
    const int32_t w = window->Image->Width(), h = window->Image->Height();
    ASSERT_EQ(m_View->Width(), w);
    EXPECT_EQ(window->Image->NoDragRect, Bounds(0, h - 43, w, 43));

    window->SetBounds(200, 150, 700, 500);
    Pump();
    const int32_t w2 = window->Image->Width(), h2 = window->Image->Height();
    ASSERT_EQ(m_View->Height(), h2);
    EXPECT_EQ(window->Image->NoDragRect, Bounds(0, h2 - 43, w2, 43)) << "follows the resize";

    Drag(*window, POINT{w2 / 2, h2 - 20}, POINT{w2 / 2 + 30, h2 - 10});
    EXPECT_EQ(window->Left(), 200) << "a press on the footer never drags";
    Drag(*window, POINT{w2 / 2, h2 / 2}, POINT{w2 / 2 + 30, h2 / 2 + 10});
    EXPECT_EQ(window->Left(), 230);
    EXPECT_EQ(window->Top(), 160);

    TObject::Free(window);
    Pump();
    EXPECT_EQ(m_View->GetParent(), nullptr);
    EXPECT_EQ(m_View->GetControl(), nullptr);
    // The view still works once it is back in the fixture's window.
    m_Image->SetBitmap(m_View.get());
    m_View->ShowFile(PutJpeg("after.jpg"));
    ASSERT_TRUE(PumpUntil([&] { return !m_View->GetPicture()->Loading(); }));
}

}  // namespace
