// The list's buffer moved in place after a scroll step against a full
// composition: a seeded walk of scroll steps, wheel turns, thumb moves and
// row changes over the generated PC artwork with a real font, each step's
// buffer compared with the one composing everything again gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Windowing/Headless.h"

namespace {

using namespace ListViewTest;

constexpr int32_t Width = 300, Height = 520;

class MusicListViewComposeTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        InitializeApplicationGlobal({});
        m_Manager.reset(TGraphicsManager::Create(nullptr));
        m_List.reset(new TMusicListView());
        m_List->SetBitmaps(m_Manager->GetIcons().get());
        m_List->SetFont(m_Manager->GetItemFonts()->Font(0));
        m_List->SetBounds(0, 0, Width, Height);
        m_List->BeginUpdate();
        for (int32_t i = 0; i < 60; ++i) {
            TMusicListViewItem* row = m_List->AddItem();
            row->SetCaption("Track number " + std::to_string(i + 1) + " with a long title that gets cut");
            row->SetNumber(i + 1);
        }
        m_List->EndUpdate();
        m_List->Panel()->SetTop(-m_List->Header()->Height());
        m_List->UpdateScrollBar();
    }
    void TearDown() override {
        m_List.reset();
        m_Manager.reset();
        KivTest::TearDown();
    }
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> all;
        all.reserve(size_t(Width) * Height);
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) all.push_back(m_List->GetPixel(x, y) & 0xFFFFFF);
        return all;
    }
    // The buffer as the list composes it now, and as a full composition does.
    void ExpectFullComposition(const std::string& what) {
        m_List->UpdateBuffer();
        const std::vector<uint32_t> composed = Pixels();
        m_List->Invalidate();
        m_List->UpdateBuffer();
        ASSERT_TRUE(Pixels() == composed) << what;
    }
    TOwned<TGraphicsManager> m_Manager;
    TOwned<TMusicListView> m_List;
};

TEST_F(MusicListViewComposeTest, ScrollStepsComposeAsAFullComposition) {
    const int32_t h = m_List->GetItemHeight();
    ASSERT_GT(h, 0);
    m_List->Invalidate();
    m_List->UpdateBuffer();
    std::mt19937 random(34);
    auto pick = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    const int32_t lowest = Height - m_List->Panel()->Height(), highest = 0;
    for (int step = 0; step < 120; ++step) {
        const int32_t top = m_List->Panel()->Top();
        std::string what = "step " + std::to_string(step) + ": ";
        switch (pick(0, 7)) {
            case 0:
            case 1:
                m_List->Panel()->SetTop(std::clamp(top + (pick(0, 1) ? h : -h), lowest, highest));
                what += "one row";
                break;
            case 2:
                m_List->Panel()->SetTop(std::clamp(top + pick(-Height - 10, Height + 10), lowest, highest));
                what += "a jump";
                break;
            case 3:
                m_List->MouseWheel(nullptr, 0, pick(0, 1) ? 120 : -120, 0, 0);
                what += "the wheel";
                break;
            case 4:
                m_List->Panel()->SetTop(std::clamp(top + pick(-3, 3), lowest, highest));
                m_List->UpdateScrollBar();
                what += "a few pixels with the thumb";
                break;
            case 5: {
                TMusicListViewItem* row = m_List->GetItem(pick(0, m_List->GetCount() - 1));
                row->SetMarked(!row->IsMarked());
                m_List->Panel()->SetTop(std::clamp(top - h, lowest, highest));
                what += "a row marked, then one row";
                break;
            }
            case 6: {
                TMusicListViewItem* row = m_List->GetItem(pick(0, m_List->GetCount() - 1));
                row->SetProgress(static_cast<uint16_t>(pick(0, 999)));
                row->SetActive(true);
                what += "an active row's progress";
                break;
            }
            default:
                m_List->Panel()->SetTop(pick(0, 1) ? pick(1, 40) : lowest - pick(1, 40));
                what += "past an end";
                break;
        }
        // Past the ends the panel leaves part of the list uncovered, where
        // composing again blends the thumb over what was there: nothing to
        // compare, but the next step starts from here.
        const int32_t now = m_List->Panel()->Top();
        if (now > 0 || now + m_List->Panel()->Height() < Height) {
            m_List->UpdateBuffer();
            continue;
        }
        ExpectFullComposition(what);
    }
    EXPECT_GT(m_List->MovedCompositions(), 30) << "the walk takes the in-place path often";
}

// Rows that do not paint their whole area (an open insertion gap) keep the
// in-place path away; the composition is the full one.
TEST_F(MusicListViewComposeTest, AGapInViewComposesInFull) {
    const int32_t h = m_List->GetItemHeight();
    m_List->Invalidate();
    m_List->UpdateBuffer();
    const int32_t before = m_List->MovedCompositions();
    m_List->Panel()->SetTop(m_List->Panel()->Top() - h);
    ExpectFullComposition("one row");
    EXPECT_EQ(m_List->MovedCompositions(), before + 1);
    TMusicListViewItem* row = m_List->GetItem(m_List->FirstRowReaching(-m_List->Panel()->Top()) + 2);
    row->GapAbove = 12;
    row->SetHeight(h + 12);
    m_List->UpdateBuffer();
    m_List->Panel()->SetTop(m_List->Panel()->Top() - h);
    ExpectFullComposition("one row with a gap in view");
    EXPECT_EQ(m_List->MovedCompositions(), before + 1);
}

// The list in a window's tree as the screens hold it (under a transparent,
// unbuffered root, away from the corner), each step painted into the window.
// Before each paint the window's pixels are spoilt, so what the step leaves
// there is what it drew: the window shows the buffer after every step, taken
// in place or not, and the buffer is a full composition's.
class MusicListViewWindowComposeTest : public MusicListViewComposeTest {
protected:
    static constexpr int32_t Left = 17, Top = 23;
    void SetUp() override {
        Platform::Windowing::SetBackend(&m_Backend);
        MusicListViewComposeTest::SetUp();
        m_Root = new TKivBitmap();
        m_Root->SetTransparent(true);
        m_Root->SetBounds(0, 0, Width + 40, Height + 40);
        m_List->SetBounds(Left, Top, Width, Height);
        m_List->SetParent(m_Root);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, Width + 40, Height + 40);
        m_Image->SetBitmap(m_Root);
        m_Image->SetVisible(true);
        m_Image->Repaint();
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        m_List->SetParent(nullptr);
        TObject::Free(m_Root);
        TObject::Free(m_Image);
        MusicListViewComposeTest::TearDown();
        Platform::Windowing::SetBackend(nullptr);
    }
    void SpoilWindow() {
        Platform::Gdi::RECT all{0, 0, m_Image->Width(), m_Image->Height()};
        Platform::Gdi::TUniqueBrush brush(Platform::Gdi::CreateSolidBrush(0x5A17C3));
        Platform::Gdi::FillRect(m_Image->Window()->GetDC(), &all, brush.get());
    }
    std::vector<uint32_t> WindowPixels() {
        std::vector<uint32_t> all;
        all.reserve(size_t(Width) * Height);
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x)
                all.push_back(
                    Platform::Windowing::THeadlessBackend::Pixel(*m_Image->Window(), Left + x, Top + y) &
                    0xFFFFFF);
        return all;
    }
    Platform::Windowing::THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
    TKivBitmap* m_Root = nullptr;
};

TEST_F(MusicListViewWindowComposeTest, EveryStepShowsTheBufferInTheWindow) {
    const int32_t h = m_List->GetItemHeight();
    ASSERT_GT(h, 0);
    std::mt19937 random(3434);
    auto pick = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    const int32_t lowest = Height - m_List->Panel()->Height(), highest = 0;
    const int32_t movedBefore = m_List->MovedCompositions(), copiedBefore = m_List->MovesCopiedToWindow();
    for (int step = 0; step < 80; ++step) {
        const int32_t top = m_List->Panel()->Top();
        std::string what = "step " + std::to_string(step) + ": ";
        switch (pick(0, 5)) {
            case 0:
            case 1:
                m_List->Panel()->SetTop(std::clamp(top + (pick(0, 1) ? h : -h), lowest, highest));
                what += "one row";
                break;
            case 2:
                m_List->MouseWheel(nullptr, 0, pick(0, 1) ? 120 : -120, 0, 0);
                what += "the wheel";
                break;
            case 3:
                m_List->Panel()->SetTop(std::clamp(top + pick(-3, 3), lowest, highest));
                m_List->UpdateScrollBar();
                what += "a few pixels with the thumb";
                break;
            case 4: {
                TMusicListViewItem* row = m_List->GetItem(pick(0, m_List->GetCount() - 1));
                row->SetMarked(!row->IsMarked());
                m_List->Panel()->SetTop(std::clamp(top - h, lowest, highest));
                what += "a row marked, then one row";
                break;
            }
            default:
                m_List->Panel()->SetTop(std::clamp(top + pick(-Height - 10, Height + 10), lowest, highest));
                what += "a jump";
                break;
        }
        SpoilWindow();
        m_Image->Repaint();
        ASSERT_TRUE(WindowPixels() == Pixels()) << what;
        ExpectFullComposition(what);
        // What the check's own compositions left shows again.
        m_Image->Repaint();
    }
    const int32_t moved = m_List->MovedCompositions() - movedBefore;
    EXPECT_GT(moved, 20) << "the walk moves the kept lines often";
    EXPECT_EQ(m_List->MovesCopiedToWindow() - copiedBefore, moved)
        << "each move copied its lines to the window";
}

// A paint that shows only part of the list (the window cuts it) moves the
// kept lines in the buffer alone and blits what shows.
TEST_F(MusicListViewWindowComposeTest, AListTheWindowCutsMovesInItsBufferAlone) {
    m_Image->SetBounds(0, 0, Left + Width / 2, Top + Height / 2);
    m_Image->Repaint();
    const int32_t moved = m_List->MovedCompositions(), copied = m_List->MovesCopiedToWindow();
    m_List->Panel()->SetTop(m_List->Panel()->Top() - m_List->GetItemHeight());
    SpoilWindow();
    m_Image->Repaint();
    EXPECT_EQ(m_List->MovedCompositions(), moved + 1);
    EXPECT_EQ(m_List->MovesCopiedToWindow(), copied);
    for (int32_t y = 0; y < Height / 2; y += 7)
        for (int32_t x = 0; x < Width / 2; x += 5)
            ASSERT_EQ(Platform::Windowing::THeadlessBackend::Pixel(*m_Image->Window(), Left + x, Top + y) &
                          0xFFFFFF,
                      m_List->GetPixel(x, y) & 0xFFFFFF)
                << x << "," << y;
    ExpectFullComposition("one row, cut");
}

}  // namespace
