// The photo pane's rows with the generated artwork, PC and TV: a video row
// differs from the same row as a photo exactly in the film strip's two bands
// (golden pixels of the bands, nothing right of them); the row classes the
// pane makes; Assign and IsVideo; the priority bracket round resizing and
// child updates.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../Browser/ListPane/ListPaneTestSupport.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "Graphics/KivFonts.h"
#include "Photo/PhotoGUI/Thumbnails/PhotoListView.h"
#include "Photo/PhotoGUI/View/PriorityManager.h"

namespace {

using namespace ListPaneTest;

constexpr uint32_t White = 0xFFFFFF;

bool Inside(const TRect& r, int32_t x, int32_t y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

class PhotoListViewTest : public KivTest {
protected:
    void TearDown() override {
        m_Pane.reset();
        m_Manager.reset();
        SetTVMode(false);
        InitializeApplicationGlobal({});
        KivTest::TearDown();
    }
    // A pane in the presentation with the generated artwork and rows rows.
    void MakePane(bool tv, int rows) {
        m_Pane.reset();
        m_Manager.reset();
        InitializeApplicationGlobal({});
        SetTVMode(tv);
        m_Manager.reset(TGraphicsManager::Create(nullptr));
        m_Manager->SetMode(tv ? 1 : 0);
        m_Pane.reset(new TPhotoListViewEx());
        m_Pane->SetBounds(0, 0, 320, 600);
        m_Pane->SetColors(m_Manager->GetDisplayColors().get());
        m_Pane->SetFonts(m_Manager->GetDisplayFonts().get());
        m_Pane->SetBitmaps(m_Manager->GetIcons().get());
        TMusicListView* list = m_Pane->List();
        list->SetFont(m_Manager->GetItemFonts()->Font(0));
        list->BeginUpdate();
        for (int i = 0; i < rows; ++i) {
            TMusicListViewItem* row = list->AddItem();
            row->SetCaption("Photo " + std::to_string(i + 1));
            row->SetDbId(TDbId(1, 1, i, 2));  // a photo file's row
        }
        list->EndUpdate();
    }
    TPhotoListViewItem* Row(int index) {
        return dynamic_cast<TPhotoListViewItem*>(m_Pane->List()->GetItem(index));
    }
    // The row painted into a fresh row-sized 24-bit image.
    TOwned<TKivBitmap> PaintRow(TPhotoListViewItem* row) {
        TMusicListView* list = m_Pane->List();
        TOwned<TKivBitmap> image(new TKivBitmap());
        image->ChangeImageSize(list->Width(), list->RowHeight(), pf24bit);
        image->FillRect(image->GetImageRect(), 0x123456);
        row->Paint(image.get());
        return image;
    }

    TOwned<TGraphicsManager> m_Manager;
    TOwned<TPhotoListViewEx> m_Pane;
};

TEST_F(PhotoListViewTest, PaneMakesPhotoRowsAndChildRows) {
    MakePane(false, 2);
    ASSERT_NE(dynamic_cast<TPhotoListView*>(m_Pane->List()), nullptr);
    ASSERT_NE(Row(0), nullptr);
    TMusicListViewItem* child = Row(0)->AddChild();
    EXPECT_NE(dynamic_cast<TPhotoListViewItem*>(child), nullptr);
    EXPECT_EQ(child->ListView(), m_Pane->List());
}

TEST_F(PhotoListViewTest, VideoRowDiffersFromThePhotoRowExactlyInTheTwoStripBands) {
    for (const bool tv : {false, true}) {
        SCOPED_TRACE(tv ? "TV" : "PC");
        MakePane(tv, 3);
        auto* list = static_cast<TThumbnailListView*>(m_Pane->List());
        const int32_t x0 = list->ThumbnailCellLeft(), w = list->ThumbnailCellWidth(),
                      h = list->ThumbnailCellHeight();
        ASSERT_GT(w, 20);
        ASSERT_GE(h, 2 * 9 + 4);
        const int32_t m = tv ? 2 : 1;
        TPhotoListViewItem* row = Row(1);
        ASSERT_EQ(row->Kind(), 0);
        for (const bool marked : {false, true}) {
            row->SetMarked(marked);
            row->IsVideo = false;
            const auto photo = PaintRow(row);
            row->IsVideo = true;
            const auto video = PaintRow(row);
            const uint32_t colour = TPhotoListViewItem::StripColour(row->EffectiveState());
            const TRect top = Bounds(x0 + m, m, w - 2 * m, 9),
                        bottom = Bounds(x0 + m, h - 9 - m, w - 2 * m, 9);
            for (int32_t y = 0; y < photo->ImageHeight(); ++y)
                for (int32_t x = 0; x < photo->ImageWidth(); ++x) {
                    const uint32_t got = video->GetPixel(x, y) & 0xFFFFFF;
                    const bool inTop = Inside(top, x, y), inBottom = Inside(bottom, x, y);
                    if (!inTop && !inBottom) {
                        ASSERT_EQ(got, photo->GetPixel(x, y) & 0xFFFFFF) << "x " << x << " y " << y;
                        continue;
                    }
                    const int32_t by = inTop ? y - top.Top : y - bottom.Top;
                    const bool bar = by < 2 || by >= 7 || (x - top.Left) % 6 < 3;
                    ASSERT_EQ(got, bar ? colour : White) << "x " << x << " y " << y;
                }
            // The photo row shows no strip: its top band is not the strip's pattern.
            int stripLike = 0;
            for (int32_t x = top.Left; x < top.Right; ++x)
                stripLike += (photo->GetPixel(x, top.Top + 4) & 0xFFFFFF) == White;
            EXPECT_LT(stripLike, (w - 2 * m) / 3);
        }
    }
}

TEST_F(PhotoListViewTest, AssignCopiesIsVideoOnlyFromAPhotoRow) {
    MakePane(false, 2);
    TPhotoListViewItem* target = Row(0);
    TOwned<TThumbnailListViewItem> plain(new TThumbnailListViewItem(nullptr, m_Pane->List()));
    plain->SetCaption("plain");
    target->IsVideo = true;
    target->Assign(plain.get());
    EXPECT_TRUE(target->IsVideo) << "a plain thumbnail row has no IsVideo to give";
    EXPECT_EQ(target->GetCaption(), "plain");

    TPhotoListViewItem* source = Row(1);
    source->IsVideo = false;
    target->Assign(source);
    EXPECT_FALSE(target->IsVideo);
    source->IsVideo = true;
    target->Assign(source);
    EXPECT_TRUE(target->IsVideo);
}

TEST_F(PhotoListViewTest, ResizingAndChildUpdatesRunInsideThePriorityBracket) {
    MakePane(false, 1);
    TPhotoListViewItem* row = Row(0);
    TPriorityManager& manager = PriorityManager();
    manager.SetEnabled(true);
    row->BeginResize();
    const int32_t inResize = manager.Count();
    EXPECT_GT(inResize, 0);
    EXPECT_TRUE(row->Updating());
    row->BeginChildUpdate();
    EXPECT_GT(manager.Count(), inResize);
    row->EndChildUpdate();
    EXPECT_EQ(manager.Count(), inResize);
    row->EndResize();
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_FALSE(row->Updating());
    row->ScrollTo(0, TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump, EHeaderRule::Allowed, 0);
    EXPECT_EQ(manager.Count(), 0) << "the scroll's bracket is closed again";
    manager.SetEnabled(false);
}

}  // namespace
