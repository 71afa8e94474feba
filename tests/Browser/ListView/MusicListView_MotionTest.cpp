// The fades of a hosted list and the cursor glide, on the fake clock and the
// headless window system.

#include <vector>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

namespace {

using namespace ListViewTest;
using namespace Platform::Windowing;

constexpr uint32_t Background = 0x00203040;

struct TStepLog {
    std::vector<int32_t> Alphas;
    std::vector<int32_t> Args;
    void Step(TObject* /*sender*/, int32_t alpha, int32_t arg) {
        Alphas.push_back(alpha);
        Args.push_back(arg);
    }
};

class MusicListViewMotionTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_List = MakeList(m_Skin.Bitmaps(), 300, 260, 5);
        m_List->SetColor(Background);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 300, 260);
        m_Image->SetBitmap(m_List.get());
        m_Image->SetVisible(true);
        PumpMessages();
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        m_List.reset();
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TSyntheticSkin m_Skin{47};
    TOwned<TMusicListView> m_List;
    TKivImage* m_Image = nullptr;
};

TEST_F(MusicListViewMotionTest, FadesRunFrom0To255Over500MsAndPaintTheWindow) {
    for (bool fadeIn : {true, false}) {
        TStepLog log;
        m_List->OnFadeInStep = TMusicListView::TFadeStepEvent::Bind(&log, &TStepLog::Step);
        m_List->OnFadeOutStep = TMusicListView::TFadeStepEvent::Bind(&log, &TStepLog::Step);
        const uint64_t start = m_Clock->Ticks();
        if (fadeIn)
            m_List->FadeIn(7);
        else
            m_List->FadeOut(9);
        EXPECT_EQ(m_Clock->Ticks() - start, 500u) << fadeIn;
        ASSERT_GE(log.Alphas.size(), 2u);
        EXPECT_EQ(log.Alphas.front(), 0);
        EXPECT_EQ(log.Alphas.back(), 255);
        EXPECT_TRUE(std::is_sorted(log.Alphas.begin(), log.Alphas.end()));
        EXPECT_EQ(log.Alphas[25], 25 * 10 * 255 / 500);
        EXPECT_EQ(log.Args.front(), fadeIn ? 7 : 9);
        // The last frame: the list itself after a fade-in, its background after a fade-out.
        const uint32_t expected = fadeIn ? m_List->GetPixel(150, 250) : Background;
        EXPECT_EQ(THeadlessBackend::Pixel(*m_Image->Window(), 150, 250) & 0xFFFFFF, expected & 0xFFFFFF)
            << fadeIn;
    }
}

TEST_F(MusicListViewMotionTest, TheGlideReachesItsPointAlongTheLineOrStopsForTheUser) {
    m_Backend.SetCursorPos(POINT{10, 10});
    m_List->GlideCursorTo(TPoint{110, 60}, EGlideAxis::Both, EScrollMotion::Animate);
    EXPECT_EQ(m_Backend.GetCursorPos().x, 110);
    EXPECT_EQ(m_Backend.GetCursorPos().y, 60);

    m_List->GlideCursorTo(TPoint{500, 500}, EGlideAxis::Vertical, EScrollMotion::Jump);
    EXPECT_EQ(m_Backend.GetCursorPos().x, 110);  // the vertical axis keeps x
    EXPECT_EQ(m_Backend.GetCursorPos().y, 500);

    // The user moves the mouse 100 ms into the glide: it stops there at once.
    const uint64_t start = m_Clock->Ticks();
    const int token = m_Clock->AddListener([&](uint64_t now) {
        if (now - start >= 100 && now - start < 110)
            m_Backend.SetCursorPos(POINT{7, 7});
    });
    m_List->GlideCursorTo(TPoint{110, 0}, EGlideAxis::Both, EScrollMotion::Animate);
    m_Clock->RemoveListener(token);
    EXPECT_EQ(m_Backend.GetCursorPos().x, 7);
    EXPECT_EQ(m_Backend.GetCursorPos().y, 7);
    EXPECT_LT(m_Clock->Ticks() - start, 200u);
}

TEST_F(MusicListViewMotionTest, TheListsColumnReachesDownTheWholeScreen) {
    // The list is 300 x 260 at the window's (0, 0); the screen is 1080 px high.
    const struct {
        int32_t X, Y;
        bool In;
    } cases[] = {{10, 10, true},  {299, 1000, true}, {300, 10, false},
                 {-1, 10, false}, {10, -1, false},   {10, 1080, false}};
    for (const auto& c : cases)
        EXPECT_EQ(m_List->IsScreenPointInColumn(TPoint{c.X, c.Y}), c.In) << c.X << "," << c.Y;
    m_List->SetVisible(false);
    EXPECT_FALSE(m_List->IsScreenPointInColumn(TPoint{10, 10}));
}

TEST_F(MusicListViewMotionTest, TheCursorIsBroughtToTheListsMiddleHeight) {
    const struct {
        int32_t X, Y;
        EGlideForce Force;
        int32_t ToX, ToY;
    } cases[] = {
        {50, 20, EGlideForce::IfInColumn, 50, 130},   // in the column: vertically only
        {50, 120, EGlideForce::IfInColumn, 50, 120},  // within half a row of the middle
        {400, 20, EGlideForce::IfInColumn, 400, 20},  // outside, not forced
        {400, 20, EGlideForce::Always, 150, 130},     // outside, forced: the centre
    };
    for (const auto& c : cases) {
        m_Backend.SetCursorPos(POINT{c.X, c.Y});
        m_List->GlideCursorToList(EScrollMotion::Animate, c.Force);
        EXPECT_EQ(m_Backend.GetCursorPos().x, c.ToX) << c.X << "," << c.Y;
        EXPECT_EQ(m_Backend.GetCursorPos().y, c.ToY) << c.X << "," << c.Y;
    }
}

TEST_F(MusicListViewMotionTest, TheHoveredRowAndTheCursorOnARowFollowTheWindow) {
    TMusicListViewItem* first = m_List->GetItem(0);
    TMusicListViewItem* second = m_List->GetItem(1);
    ASSERT_EQ(first->GetTopInList(), 0);
    m_List->HoverItem = second;
    m_Image->SetMouseInside(second);
    EXPECT_EQ(m_List->GetHoverItem(), second);
    m_Image->SetMouseInside(first);
    EXPECT_EQ(m_List->GetHoverItem(), first);
    // A hover row that is no longer the window's mouse-inside node is dropped.
    m_List->HoverItem = second;
    EXPECT_EQ(m_List->GetHoverItem(), nullptr);
    EXPECT_EQ(m_List->HoverItem, nullptr);

    m_Backend.SetCursorPos(POINT{10, 10});
    // The pointer moves onto the row's middle height and the row becomes the hovered node.
    second->MoveCursorToItem(EScrollMotion::Jump);
    EXPECT_EQ(m_Backend.GetCursorPos().x, 10);
    EXPECT_EQ(m_Backend.GetCursorPos().y, second->GetTopInList() + m_List->GetItemHeight() / 2);
    EXPECT_EQ(m_Image->GetMouseInside(), second);
}

}  // namespace
