// The list's node tree, item access and skin tables.

#include "Browser/ListView/MusicListView.h"

#include <set>

#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"

namespace {

using namespace ListViewTest;

class MusicListViewTest : public KivTest {
protected:
    void TearDown() override {
        SetTVMode(false);
        KivTest::TearDown();
    }
};

TEST_F(MusicListViewTest, TheTreeHasItsPartsAndTheRowsFollowTheHeader) {
    TSyntheticSkin skin(47);
    auto list = MakeList(skin.Bitmaps(), 300, 520, 3);
    EXPECT_EQ(list->LeadingCount(), 2);
    EXPECT_EQ(list->Panel()->Children(0), list->Header());
    EXPECT_EQ(list->Panel()->Children(1), list->Filler());
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetItemHeight(), 52);
    // Header H - 2h, filler H - h; the header starts scrolled out of view.
    EXPECT_EQ(list->Header()->Height(), 520 - 104);
    EXPECT_EQ(list->Filler()->Height(), 520 - 52);
    EXPECT_EQ(list->Panel()->Height(), 416 + 468 + 3 * 52);
    EXPECT_FALSE(list->Header()->HeaderItem()->Visible());
    EXPECT_EQ(list->Header()->HeaderItem()->GetParent(), list->Header());
    EXPECT_EQ(list->ScrollBar()->Width(), SkinThumbWidth);
    EXPECT_EQ(list->ScrollBar()->Left(), 300 - SkinThumbWidth);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list->GetItem(i)->Top(), 416 + 52 * i) << i;
        EXPECT_EQ(list->GetItem(i)->Width(), 300) << i;
        EXPECT_EQ(list->IndexOf(list->GetItem(i)), i);
    }
    EXPECT_EQ(list->Filler()->Top(), 416 + 3 * 52);
    EXPECT_EQ(list->GetLastItem(), list->GetItem(2));
    EXPECT_EQ(list->IndexOf(list->Header()), -1);
    EXPECT_EQ(list->IndexOf(list->Filler()), -1);
    EXPECT_EQ(list->IndexOf(list->Header()->HeaderItem()), -1);
    EXPECT_THROW(list->GetItem(3), EKivFatal);
    EXPECT_THROW(list->GetItem(-1), EKivFatal);
}

TEST_F(MusicListViewTest, TheFirstVisibleRowIsFoundWithoutWalkingTheRows) {
    TSyntheticSkin skin(47);
    auto list = MakeList(skin.Bitmaps(), 300, 520, 1000);
    const struct {
        int32_t Y, Row;
    } cases[] = {{0, 0}, {416, 0}, {467, 0}, {468, 1}, {416 + 52 * 500 + 3, 500}, {416 + 52 * 1000, 1000}};
    for (const auto& c : cases) EXPECT_EQ(list->FirstRowReaching(c.Y), c.Row) << c.Y;
}

// A row that changes itself again while the rows are laid out (its resize
// handler grows it) leaves rows below it where its old height put them; the
// panel's next move must lay them out again rather than take the layout as
// settled. A layout whose rows only took their places needs no second walk.
struct TGrowOnce {
    TMusicListViewItem* Row = nullptr;
    int32_t Height = 0;
    void Resized(TObject*) {
        if (Row && Row->Height() != Height) {
            TMusicListViewItem* row = Row;
            Row = nullptr;
            row->SetHeight(Height);
        }
    }
};

TEST_F(MusicListViewTest, ARowChangedAgainDuringTheLayoutIsPlacedAgainByTheNextMove) {
    TSyntheticSkin skin(47);
    for (const int32_t grown : {0, 1}) {
        auto list = MakeList(skin.Bitmaps(), 300, 520, 3);
        TGrowOnce grow{grown ? list->GetItem(1) : nullptr, 80};
        list->GetItem(1)->OnResize = TKivNotifyEvent::Bind(&grow, &TGrowOnce::Resized);
        list->SetBounds(0, 0, 280, 520);
        TDisplayListViewPanel* panel = list->Panel();
        panel->SetTop(panel->Top() - 7);
        const int32_t h1 = grown ? 80 : 52;
        EXPECT_EQ(list->GetItem(1)->Height(), h1) << grown;
        EXPECT_EQ(list->GetItem(2)->Top(), 416 + 52 + h1) << grown;
        EXPECT_EQ(list->Filler()->Top(), 416 + 2 * 52 + h1) << grown;
        EXPECT_EQ(panel->Height(), 416 + 468 + 2 * 52 + h1) << grown;
    }
}

TEST_F(MusicListViewTest, IndexOfDbIdMatchesGroupAndFileButNotAKind4IdInAOneRowList) {
    TSyntheticSkin skin(47);
    auto list = MakeList(skin.Bitmaps(), 300, 520, 1);
    list->GetItem(0)->SetDbId(TDbId(1, 5, 9, 4));
    EXPECT_EQ(list->IndexOfDbId(TDbId(1, 5, 9, 4)), -1);
    EXPECT_EQ(list->IndexOfDbId(TDbId(3, 5, 9, 2)), 0);  // the view does not count
    EXPECT_EQ(list->IndexOfDbId(TDbId(1, 5, 8, 2)), -1);
    list->AddItem()->SetDbId(TDbId(1, 5, 10, 4));
    EXPECT_EQ(list->IndexOfDbId(TDbId(1, 5, 10, 4)), 1);
}

TEST_F(MusicListViewTest, ClearFreesTheRowsAndShowsTheFirstRowAtTheTop) {
    TSyntheticSkin skin(47);
    auto list = MakeList(skin.Bitmaps(), 300, 520, 5);
    EXPECT_FALSE(list->IsEmpty());
    list->GetItem(0)->SetEmpty(true);
    EXPECT_TRUE(list->IsEmpty());
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(list->Panel()->Height(), 416 + 468);
}

TEST_F(MusicListViewTest, AFreedRowLeavesNoReferenceInTheList) {
    TSyntheticSkin skin(47);
    auto list = MakeList(skin.Bitmaps(), 300, 520, 3);
    TMusicListViewItem* row = list->GetItem(1);
    list->ActiveFileItem = list->ActiveGroupItem = list->ParentRowItem = row;
    list->SelectedItem = list->HoverItem = list->DropTarget = row;
    list->PreviousSelectedItem = row;
    row->SetMarked(true);
    row->SetKind(1);
    row->SetOpen(true);
    ASSERT_EQ(list->MarkedItems.size(), 1u);
    ASSERT_EQ(list->OpenItems.size(), 1u);
    TObject::Free(row);
    for (TMusicListViewItem* field :
         {list->ActiveFileItem, list->ActiveGroupItem, list->ParentRowItem, list->SelectedItem,
          list->HoverItem, list->DropTarget, list->PreviousSelectedItem})
        EXPECT_EQ(field, nullptr);
    EXPECT_TRUE(list->MarkedItems.empty());
    EXPECT_TRUE(list->OpenItems.empty());
    EXPECT_EQ(list->GetCount(), 2);
}

// The spelled-out state tables give these names (PC presentation).
TEST_F(MusicListViewTest, SkinNamesFollowTheStateTablesOfEachPresentation) {
    TSyntheticSkin skin(47);
    auto list = MakeList(skin.Bitmaps(), 300, 520, 0);
    const TMusicListViewSkin& s = list->Skin();
    const struct {
        int Kind, State;
        const char* Name;
    } states[] = {{0, 0, "TRK-2X1"},  {0, 20, "TRK-4X4"}, {0, 16, "TRK-2XB"}, {1, 0, "FAV-221"},
                  {2, 20, "FOL-44B"}, {3, 1, "YEA-225"},  {4, 6, "TRA-442"},  {5, 31, "TRA-442"}};
    for (const auto& c : states)
        EXPECT_EQ(skin.NameOf(s.StateImages[c.Kind][c.State]), c.Name) << c.Kind << c.State;
    EXPECT_EQ(skin.NameOf(s.GroupFlapImages[0]), "FLAP-22");
    EXPECT_EQ(skin.NameOf(s.ItemFlapImages[0]), "FLAP-11");
    EXPECT_EQ(skin.NameOf(s.ItemFlapImages[20]), "FLAP-BB");
    EXPECT_EQ(skin.NameOf(s.ColourFavouriteImages[0][0]), "rFAV-221");
    EXPECT_EQ(skin.NameOf(s.ColourFavouriteDimImages[3][0]), "bFAV-221-dim");
    EXPECT_EQ(skin.NameOf(s.ColourItemFlapImages[1][0]), "gFLAP-11");
    EXPECT_EQ(skin.NameOf(s.DragInsertImages[2][9]), "DragInsertC10");
    EXPECT_EQ(skin.NameOf(s.InsertUpImage), "InsertUp");
    EXPECT_EQ(skin.NameOf(s.InsertLeftImage), "InsertLeft");
    EXPECT_EQ(list->NumberWidth(), SkinNumberWidth);
    EXPECT_EQ(list->RowHeight(), 47);
    EXPECT_EQ(list->FlapWidth(), SkinFlapWidth);
    EXPECT_EQ(list->RowBuffer()->Height(), 52);
    EXPECT_EQ(list->TrackMarker()->ImageWidth(), 8);
    // Every entry of every table is found, under a name of its own prefix.
    for (int kind = 0; kind < 6; ++kind)
        for (int state = 0; state < 32; ++state) {
            const std::string name = skin.NameOf(s.StateImages[kind][state]);
            EXPECT_EQ(name.substr(0, 4), TMusicListViewItemKinds[kind]) << kind << " " << state;
            EXPECT_EQ(name.size(), 7u);
            EXPECT_EQ(name[5] == 'X', kind == 0) << name;
        }
}

TEST_F(MusicListViewTest, TVSkinHasTallerRowsAndNoColourFlaps) {
    SetTVMode(true);
    TSyntheticSkin skin(60);
    TOwned<TMusicListView> list(new TMusicListView());
    list->SetPresent(true);
    list->SetBitmaps(skin.Bitmaps());
    EXPECT_EQ(list->RowBuffer()->Height(), 65);
    EXPECT_EQ(skin.NameOf(list->Skin().StateImages[0][1]), "TRK-2X5");  // TV state 1 "15225W5"
    EXPECT_EQ(list->Skin().ColourItemFlapImages[0][0], nullptr);
    EXPECT_EQ(list->ScrollBar()->Width(), 0);
}

TEST_F(MusicListViewTest, MissingNamesLeaveNilEntriesAndNoSkinClearsAll) {
    TSyntheticSkin skin(47, {"FLAP-BB", "InsertUp"});
    auto list = MakeList(skin.Bitmaps(), 300, 520, 0);
    EXPECT_EQ(list->Skin().ItemFlapImages[16], nullptr);  // PC state 16 "BB22B3B"
    EXPECT_NE(list->Skin().ItemFlapImages[0], nullptr);
    EXPECT_EQ(list->Skin().InsertUpImage, nullptr);
    list->SetBitmaps(nullptr);
    EXPECT_EQ(list->Skin().StateImages[0][0], nullptr);
    EXPECT_EQ(list->Skin().GroupFlapImages[0], nullptr);
    EXPECT_EQ(list->NumberWidth(), 0);
    EXPECT_EQ(list->RowHeight(), 0);
    EXPECT_EQ(list->FlapWidth(), 0);
}

}  // namespace

namespace {

class TPaintCountingItem : public TMusicListViewItem {
public:
    TPaintCountingItem(TMusicListView* list, int* paints)
        : TMusicListViewItem(nullptr, list), m_Paints(paints) {}
    void BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                const TRect& clipRect) override {
        ++*m_Paints;
        TMusicListViewItem::BitBlt(target, destRect, srcRect, clipRect);
    }

private:
    int* m_Paints;
};

TEST_F(MusicListViewTest, OnlyTheRowsInViewArePaintedAndRebuilt) {
    TSyntheticSkin skin(47);
    auto list = MakeList(skin.Bitmaps(), 300, 520, 0);
    TRecordingFont font;
    list->SetFont(&font);
    int paints = 0;
    list->BeginUpdate();
    for (int i = 0; i < 2000; ++i) {
        auto* row = new TPaintCountingItem(list.get(), &paints);
        row->SetCaption("Row " + std::to_string(i));
        row->SetParent(list->Panel());
    }
    list->EndUpdate();
    list->Panel()->SetTop(-416 - 52 * 1000 - 20);  // row 1000 partly out at the top
    list->Invalidate();
    list->UpdateBuffer();
    // Rows 1000..1010 meet the 520 px window; nothing else is touched.
    EXPECT_EQ(paints, 11);
    EXPECT_EQ(font.Texts.size(), 11u);
    EXPECT_EQ(font.Texts.front(), "Row 1000");
    EXPECT_TRUE(list->GetItem(999)->StateDirty());
    EXPECT_FALSE(list->GetItem(1005)->StateDirty());
}

}  // namespace
