// The photo view's mouse watch on a headless window and the fake clock: what
// counts as activity (X for moves, Y for any mouse message, left presses),
// the bars' timer, the cursor that hides only during a running slideshow,
// and the watch handed back before the view goes.

#include <string>
#include <vector>

#include "Graphics/Forms.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "PhotoViewFixture.h"
#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;

namespace {

// The application handler in place before the view's watch.
class TEarlierHandler : public TObject {
public:
    void Message(Platform::TMessage& message, bool&) {
        if (message.Msg >= W::WM_MOUSEMOVE && message.Msg <= W::WM_MOUSEWHEEL)
            ++Seen;
    }
    int Seen = 0;
};

class PhotoViewInactivityTest : public PhotoViewFixture {
protected:
    void SetUp() override {
        PhotoViewFixture::SetUp();
        Application().OnMessage = TApplicationMessageEvent::Bind(&m_Earlier, &TEarlierHandler::Message);
        m_View.reset(new TPhotoView());
        m_View->SetBounds(0, 0, ImageWidth, ImageHeight);
        m_View->SlideshowQuery = [this] { return m_Slideshow; };
        m_Image->SetBitmap(m_View.get());
        Pump();
        m_StartCount = W::CursorShowCount();
    }
    void TearDown() override {
        PhotoViewFixture::TearDown();
        Application().OnMessage = TApplicationMessageEvent();
    }
    void FreeNodes() override { m_View.reset(); }

    W::TWindow& Window() { return *m_Image->Window(); }
    void Move(int32_t x, int32_t y) {
        m_Backend.MouseMove(Window(), x, y);
        Pump();
    }

    TEarlierHandler m_Earlier;
    TOwnedNode<TPhotoView> m_View;
    bool m_Slideshow = false;
    int32_t m_StartCount = 0;
};

// Kept as the watch always was: a move counts when its X changed, any mouse
// message when its Y changed, a left press or release always; an unchanged
// point never does. The earlier handler sees every message.
TEST_F(PhotoViewInactivityTest, ActivityRule) {
    m_View->SetMouseWatch(true);
    EXPECT_TRUE(m_View->HookInstalled());
    EXPECT_EQ(TPhotoView::MouseWatcher(), m_View.get());
    Move(50, 60);  // the first point is only stored
    EXPECT_FALSE(m_View->BarsShown());
    Move(50, 60);
    EXPECT_FALSE(m_View->BarsShown()) << "a message at the same point";
    m_Backend.MouseDown(Window(), 1, 80, 60);  // right press: X moved, not a move
    Pump();
    EXPECT_FALSE(m_View->BarsShown()) << "X counts for moves only";
    m_Backend.MouseUp(Window(), 1, 80, 60);
    Pump();
    Move(81, 60);
    EXPECT_TRUE(m_View->BarsShown()) << "a move along X";

    m_View->ShowBars(false);
    m_Backend.MouseDown(Window(), 1, 81, 70);  // any message with a new Y
    Pump();
    EXPECT_TRUE(m_View->BarsShown()) << "Y counts for any message";
    m_Backend.MouseUp(Window(), 1, 81, 70);
    Pump();

    m_View->ShowBars(false);
    m_Backend.MouseDown(Window(), 0, 81, 70);  // a left press at the same point
    Pump();
    EXPECT_TRUE(m_View->BarsShown());
    m_Backend.MouseUp(Window(), 0, 81, 70);
    Pump();
    EXPECT_GE(m_Earlier.Seen, 8) << "the message went on to the handler before";
}

// The bars hide StatusbarTimeout after the last activity; the cursor hides
// then too, but only while a slideshow runs; activity brings it back.
TEST_F(PhotoViewInactivityTest, BarsAndCursorTimers) {
    const int32_t timeout = m_View->StatusbarTimeoutMs();
    ASSERT_EQ(timeout, 5000);
    m_View->SetMouseWatch(true);
    m_View->SetMouseWatch(false);  // shows the cursor again
    EXPECT_GT(W::CursorShowCount(), 0);
    m_View->SetMouseWatch(true);
    EXPECT_LT(W::CursorShowCount(), 0) << "watching starts with the cursor hidden";
    Move(10, 10);
    Move(20, 10);
    EXPECT_TRUE(m_View->BarsShown());
    EXPECT_GT(W::CursorShowCount(), 0) << "activity shows the cursor";
    EXPECT_TRUE(m_View->CursorTimerPending());
    EXPECT_TRUE(m_View->BarsTimerPending());
    Tick(uint64_t(timeout) - 1);
    EXPECT_TRUE(m_View->BarsShown());
    Tick(1);
    EXPECT_FALSE(m_View->BarsShown());
    EXPECT_GT(W::CursorShowCount(), 0) << "no slideshow: the cursor stays";

    m_Slideshow = true;
    Move(30, 10);
    EXPECT_GT(W::CursorShowCount(), 0);
    Tick(uint64_t(timeout));
    EXPECT_LT(W::CursorShowCount(), 0) << "a running slideshow hides the cursor";
    Move(40, 10);
    EXPECT_GT(W::CursorShowCount(), 0);
    m_View->SetMouseWatch(false);
}

// TV: the cursor counter is never touched by the view.
TEST_F(PhotoViewInactivityTest, TelevisionLeavesTheCursorCounterAlone) {
    m_View->SetPresent(true);
    const int32_t before = W::CursorShowCount();
    m_View->SetMouseWatch(true);
    m_Slideshow = true;
    Move(10, 10);
    Move(20, 10);
    Tick(10000);
    EXPECT_EQ(W::CursorShowCount(), before);
    m_View->SetMouseWatch(false);
}

// Only one view watches; a view that goes hands the handler back first, so
// no later mouse message reaches it (ASan would catch one that did).
TEST_F(PhotoViewInactivityTest, WatchIsHandedBackBeforeTheViewGoes) {
    m_View->SetMouseWatch(true);
    {
        TOwnedNode<TPhotoView> second(new TPhotoView());
        second->SetMouseWatch(true);
        EXPECT_EQ(TPhotoView::MouseWatcher(), second.get());
        EXPECT_FALSE(m_View->HookInstalled()) << "the watch moved to the second view";
    }
    EXPECT_EQ(TPhotoView::MouseWatcher(), nullptr);
    EXPECT_EQ(Application().OnMessage, TApplicationMessageEvent::Bind(&m_Earlier, &TEarlierHandler::Message));

    m_View->SetMouseWatch(true);
    m_Image->SetBitmap(nullptr);
    m_View.reset();
    EXPECT_EQ(TPhotoView::MouseWatcher(), nullptr);
    EXPECT_EQ(Application().OnMessage, TApplicationMessageEvent::Bind(&m_Earlier, &TEarlierHandler::Message));
    const int seen = m_Earlier.Seen;
    Move(5, 5);
    Move(6, 9);
    EXPECT_EQ(m_Earlier.Seen, seen + 2);
    EXPECT_GT(W::CursorShowCount(), 0) << "the cursor is shown again";
}

}  // namespace
