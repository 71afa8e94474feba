// Insertion gaps of a row: the choice of gap picture by gap height and the
// composed list pixels with a gap above and below a row.

#include <string>

#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"

namespace {

using namespace ListViewTest;

class MusicListViewItemGapTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetTVMode(false);
        // 300 x 260 with 47 px rows (52 with the row gap): the first row sits at the list's top.
        m_List = MakeList(m_Skin.Bitmaps(), 300, 260, 5);
    }
    uint32_t Picture(const std::string& name) { return m_Skin.Bitmaps()->Find(name)->GetPixel(1, 1); }
    uint32_t Composed(int32_t x, int32_t y) {
        m_List->Invalidate();
        m_List->UpdateBuffer();
        return m_List->GetPixel(x, y) & 0xFFFFFF;
    }
    TSyntheticSkin m_Skin{47};
    TOwned<TMusicListView> m_List;
};

TEST_F(MusicListViewItemGapTest, TheFrameBeforeTheFirstTallerOneIsChosen) {
    // The synthetic frames 1-10 are 5, 10, ... 50 px high.
    TMusicListViewItem* row = m_List->GetItem(0);
    const struct {
        int32_t Kind, Height;
        const char* Frame;
    } cases[] = {
        {0, 0, "DragInsertA1"},    {0, 9, "DragInsertA1"},  {0, 10, "DragInsertA2"},
        {1, 20, "DragInsertB4"},   {2, 49, "DragInsertC9"}, {3, 50, "DragInsertD10"},
        {3, 500, "DragInsertD10"}, {4, 20, nullptr},        {-1, 20, nullptr},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.Kind) + "/" + std::to_string(c.Height);
        TKivBitmap* picture = row->GapPicture(c.Kind, c.Height);
        EXPECT_EQ(m_Skin.NameOf(picture), c.Frame ? c.Frame : "") << label;
    }
}

TEST_F(MusicListViewItemGapTest, GapsOpenAboveAndBelowTheRowWithTheirPictures) {
    const uint32_t gapBackground = ListViewPalette[ListViewSlot(ListViewStatesPC, 0, 0)];
    // The last row at the list's top: it paints after every other row and the filler lies below it.
    TMusicListViewItem* row = m_List->GetLastItem();
    m_List->Panel()->SetTop(-row->Top());
    row->GapAbove = 20;
    row->GapAboveKind = 1;  // frame B4, 20 px high

    // Without insertion gaps the row still sits below its gap, but no gap is drawn.
    m_List->InsertGapsEnabled = false;
    EXPECT_EQ(Composed(5, 25), Picture("FLAP-11"));
    EXPECT_NE(Composed(SkinFlapWidth + 5, 5), Picture("DragInsertB4"));

    m_List->InsertGapsEnabled = true;
    // The row's own picture moves down by the gap above.
    EXPECT_EQ(Composed(5, 25), Picture("FLAP-11"));
    EXPECT_EQ(Composed(SkinFlapWidth + 5, 25), Picture("TRK-2X1"));
    // The gap: its background, the frame keyed in after the flap column.
    EXPECT_EQ(Composed(5, 5), gapBackground);
    EXPECT_EQ(Composed(SkinFlapWidth + 5, 5), Picture("DragInsertB4"));

    // A gap below starts under the row (20 + 52 px) and takes its own set.
    row->GapBelow = 10;
    row->GapBelowKind = 3;  // frame D2, 10 px high
    EXPECT_EQ(Composed(SkinFlapWidth + 5, 20 + 52 + 5), Picture("DragInsertD2"));
    EXPECT_EQ(Composed(5, 20 + 52 + 5), gapBackground);

    // An empty row keeps its place, with its gap below directly under it.
    row->SetEmpty(true);
    EXPECT_EQ(Composed(SkinFlapWidth + 5, 52 + 5), Picture("DragInsertD2"));
}

}  // namespace
