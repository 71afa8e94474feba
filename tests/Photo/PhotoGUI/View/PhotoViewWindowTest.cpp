// The photo view's own window on the headless backend: the hit test's table
// at the band's edges, sizing by the band and never below 90 x 90, dragging by
// the image off NoDragRect with its cursors, the frame and the inset image,
// and destruction that leaves the hosted nodes alive and detached while the
// bounds are kept for the run's next window.

#include <memory>
#include <vector>

#include "Graphics/KivBitmap.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/View/PhotoViewWindow.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Windowing.h"

using namespace Platform::Windowing;

namespace {

class PhotoViewWindowTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
    }
    void TearDown() override {
        while (CursorShowCount() < 0) Platform::Windowing::ShowCursor(TCursorShow::Show);
        SetProcessCursor(crDefault);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    TPhotoViewWindow* Make() {
        auto* window = new TPhotoViewWindow(nullptr);
        window->SetBounds(200, 150, TPhotoViewWindow::DesignWidth, TPhotoViewWindow::DesignHeight);
        window->Show();
        PumpMessages();
        return window;
    }
    TWindow& ImageWindow(TPhotoViewWindow& window) { return *window.Image->Window(); }
    // The left button pressed at a screen point of the image, dragged to
    // another, released; each step handled before the next.
    void Drag(TPhotoViewWindow& window, POINT from, POINT to, int button = 0) {
        TWindow& image = ImageWindow(window);
        POINT c = image.ScreenToClient(from);
        m_Backend.MouseDown(image, button, c.x, c.y);
        PumpMessages();
        for (POINT p : {POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, to}) {
            c = image.ScreenToClient(p);
            m_Backend.MouseMove(image, c.x, c.y);
            PumpMessages();
        }
        c = image.ScreenToClient(to);
        m_Backend.MouseUp(image, button, c.x, c.y);
        PumpMessages();
    }
    static TRect BoundsOf(TPhotoViewWindow& window) {
        return TRect{window.Left(), window.Top(), window.Left() + window.Width(),
                     window.Top() + window.Height()};
    }
    THeadlessBackend m_Backend;
};

TEST_F(PhotoViewWindowTest, HitTestTableAtTheBandsEdges) {
    constexpr int32_t w = 512, h = 417;
    struct TCase {
        int32_t X, Y;
        Platform::LRESULT Expected;
    };
    // x = 4 | 5 | W - 5 | W - 4 across y = 4 | 5 | H - 5 | H - 4.
    const TCase cases[] = {
        {4, 4, HTTOPLEFT},        {5, 4, HTTOP},
        {w - 5, 4, HTTOP},        {w - 4, 4, HTTOPRIGHT},
        {4, 5, HTLEFT},           {5, 5, HTCLIENT},
        {w - 5, 5, HTCLIENT},     {w - 4, 5, HTRIGHT},
        {4, h - 5, HTLEFT},       {5, h - 5, HTCLIENT},
        {w - 5, h - 5, HTCLIENT}, {w - 4, h - 5, HTRIGHT},
        {4, h - 4, HTBOTTOMLEFT}, {5, h - 4, HTBOTTOM},
        {w - 5, h - 4, HTBOTTOM}, {w - 4, h - 4, HTBOTTOMRIGHT},
        {-2, 200, HTLEFT},        {w + 1, 200, HTRIGHT},
        {250, -1, HTTOP},         {250, h + 1, HTBOTTOM},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TPhotoViewWindow::HitTest(c.X, c.Y, w, h), c.Expected) << c.X << ", " << c.Y;
}

TEST_F(PhotoViewWindowTest, LooksAsDesignedWithTheImageInsetInAGreyFrame) {
    TPhotoViewWindow* window = Make();
    EXPECT_EQ(window->Caption(), "PhotoViewWindow");
    EXPECT_TRUE(window->WindowStyles().Borderless);
    EXPECT_TRUE(window->WindowStyles().ToolWindow) << "no task-bar entry";
    EXPECT_EQ(window->Width(), 516);
    EXPECT_EQ(window->Height(), 421);
    TWindow& image = ImageWindow(*window);
    EXPECT_EQ(image.Parent(), window->Window());
    EXPECT_EQ(image.GetBoundsRect().left, 2);
    EXPECT_EQ(image.GetBoundsRect().top, 2);
    EXPECT_EQ(window->Image->Width(), 512);
    EXPECT_EQ(window->Image->Height(), 417);
    EXPECT_EQ(window->Root->Width(), 512);
    EXPECT_EQ(window->Root->Height(), 417);
    const TWindow& host = *window->Window();
    EXPECT_EQ(THeadlessBackend::Pixel(host, 0, 0), TPhotoViewWindow::FrameColor);
    EXPECT_EQ(THeadlessBackend::Pixel(host, 515, 420), TPhotoViewWindow::FrameColor);
    EXPECT_EQ(THeadlessBackend::Pixel(host, 258, 0), TPhotoViewWindow::FrameColor);
    EXPECT_EQ(THeadlessBackend::Pixel(host, 1, 1), 0u) << "black between the frame and the image";

    // The image and its root follow the window's size.
    window->SetBounds(200, 150, 300, 200);
    PumpMessages();
    EXPECT_EQ(window->Image->Width(), 296);
    EXPECT_EQ(window->Root->Height(), 196);
    EXPECT_EQ(THeadlessBackend::Pixel(*window->Window(), 299, 199), TPhotoViewWindow::FrameColor);

    Platform::TMessage own{window->Handle(), 0, 0, 0, 0};
    Platform::TMessage ownImage{window->Image->Handle(), 0, 0, 0, 0};
    Platform::TMessage other{window->Handle() + 1000, 0, 0, 0, 0};
    EXPECT_TRUE(window->IsOwnWindow(own));
    EXPECT_TRUE(window->IsOwnWindow(ownImage));
    EXPECT_FALSE(window->IsOwnWindow(other));
    TObject::Free(window);
}

TEST_F(PhotoViewWindowTest, DraggingTheImageMovesTheWindowButNotFromNoDragRectNorWithTheRightButton) {
    TPhotoViewWindow* window = Make();
    int moved = 0;
    struct TCounter {
        int* Count;
        void Moved(TObject*) { ++*Count; }
    } counter{&moved};
    window->OnMoved = TNotifyEvent::Bind(&counter, &TCounter::Moved);
    // The image spans screen (202, 152) .. (714, 569); its footer is NoDragRect.
    window->Image->NoDragRect = TRect{0, 377, 512, 417};

    TWindow& image = ImageWindow(*window);
    POINT press{402, 302};
    POINT c = image.ScreenToClient(press);
    m_Backend.MouseDown(image, 0, c.x, c.y);
    PumpMessages();
    EXPECT_TRUE(window->Dragging);
    EXPECT_EQ(window->DragStartX, 200);
    EXPECT_EQ(window->DragStartY, 150);
    EXPECT_EQ(ProcessCursor(), TPhotoViewWindow::CursorArrowMouseDown);
    for (POINT p : {POINT{422, 312}, POINT{462, 342}}) {
        c = image.ScreenToClient(p);
        m_Backend.MouseMove(image, c.x, c.y);
        PumpMessages();
    }
    c = image.ScreenToClient(POINT{462, 342});
    m_Backend.MouseUp(image, 0, c.x, c.y);
    PumpMessages();
    EXPECT_FALSE(window->Dragging);
    EXPECT_EQ(ProcessCursor(), TPhotoViewWindow::CursorArrow);
    EXPECT_EQ(BoundsOf(*window), (TRect{260, 190, 776, 611}));
    EXPECT_GE(moved, 1) << "OnMoved";

    struct TCase {
        const char* What;
        POINT From;
        int Button;
    };
    const TCase still[] = {{"a press in NoDragRect", {500, 190 + 2 + 390}, 0},
                           {"the right button", {500, 400}, 1}};
    for (const TCase& s : still) {
        Drag(*window, s.From, POINT{s.From.x - 100, s.From.y - 80}, s.Button);
        EXPECT_EQ(BoundsOf(*window), (TRect{260, 190, 776, 611})) << s.What;
        EXPECT_FALSE(window->Dragging) << s.What;
    }
    TObject::Free(window);
}

TEST_F(PhotoViewWindowTest, TheCursorStaysHiddenOrNoCanDoThroughADrag) {
    TPhotoViewWindow* window = Make();
    Platform::Windowing::ShowCursor(TCursorShow::Hide);
    SetProcessCursor(crNone);
    Drag(*window, POINT{400, 300}, POINT{420, 310});
    EXPECT_EQ(ProcessCursor(), crNone) << "a hidden cursor is left alone";
    EXPECT_EQ(window->Left(), 220) << "the drag itself works";
    Platform::Windowing::ShowCursor(TCursorShow::Show);

    TWindow& image = ImageWindow(*window);
    POINT c = image.ScreenToClient(POINT{400, 300});
    m_Backend.MouseDown(image, 0, c.x, c.y);
    PumpMessages();
    SetProcessCursor(TPhotoViewWindow::CursorNoCanDo);
    m_Backend.MouseUp(image, 0, c.x, c.y);
    PumpMessages();
    EXPECT_EQ(ProcessCursor(), TPhotoViewWindow::CursorNoCanDo) << "no-can-do outlives the release";
    TObject::Free(window);
}

TEST_F(PhotoViewWindowTest, TheEdgeBandSizesTheWindowNeverBelowTheMinimum) {
    TPhotoViewWindow* window = Make();
    // The image's x = 4 (screen 206) is the left band; its x = 5 is not.
    Drag(*window, POINT{206, 300}, POINT{176, 300});
    EXPECT_EQ(BoundsOf(*window), (TRect{170, 150, 716, 571}));
    EXPECT_FALSE(window->Dragging) << "the band's press is the window layer's, not the image's";
    Drag(*window, POINT{177 + 5, 300}, POINT{197 + 5, 300});
    EXPECT_EQ(window->Width(), 546) << "x = 5 drags the window instead";
    EXPECT_EQ(window->Left(), 190);
    // The bottom-right corner pulled past the top-left one.
    const TRect b = BoundsOf(*window);
    Drag(*window, POINT{b.Right - 3, b.Bottom - 3}, POINT{0, 0});
    EXPECT_EQ(BoundsOf(*window), (TRect{b.Left, b.Top, b.Left + 90, b.Top + 90}));
    EXPECT_EQ(window->Image->Width(), 86);
    EXPECT_EQ(window->Root->Width(), 86);
    TObject::Free(window);
}

TEST_F(PhotoViewWindowTest, DestroyingLeavesTheHostedNodesAliveAndDetachedAndKeepsTheBounds) {
    TRect saved{1, 1, 1, 1};
    TPhotoViewWindow::GetSavedBounds(saved);
    EXPECT_TRUE(TPhotoViewWindow::IsEmptyRect(saved)) << "the run's first window";
    EXPECT_FALSE(TPhotoViewWindow::IsEmptyRect(TRect{0, 0, 0, 1}));

    TPhotoViewWindow* window = Make();
    auto* view = new TKivBitmap();
    auto* second = new TKivBitmap();
    view->SetParent(window->Root);
    second->SetParent(window->Root);
    window->SetBounds(40, 30, 300, 250);
    // Freed mid-drag: the arrow comes back.
    TWindow& image = ImageWindow(*window);
    m_Backend.MouseDown(image, 0, 100, 100);
    PumpMessages();
    ASSERT_TRUE(window->Dragging);
    TObject::Free(window);

    EXPECT_EQ(view->GetParent(), nullptr);
    EXPECT_EQ(second->GetParent(), nullptr);
    EXPECT_EQ(ProcessCursor(), TPhotoViewWindow::CursorArrow);
    TPhotoViewWindow::GetSavedBounds(saved);
    EXPECT_EQ(saved, (TRect{40, 30, 340, 280}));
    // The nodes work on their own (ASan would see a freed one).
    view->SetBounds(0, 0, 10, 10);
    EXPECT_EQ(view->Width(), 10);
    TObject::Free(second);
    TObject::Free(view);

    // The next window's saved bounds are the last one's.
    TPhotoViewWindow* next = Make();
    next->SetBounds(5, 6, 200, 100);
    TObject::Free(next);
    TPhotoViewWindow::GetSavedBounds(saved);
    EXPECT_EQ(saved, (TRect{5, 6, 205, 106}));
}

}  // namespace
