// The rows: look bits, the rebuilt number and caption, painted pixels,
// progress bars and the list's bookkeeping of active and open rows.

#include "Browser/ListView/MusicListViewItem.h"

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/System/Clock.h"

namespace {

using namespace ListViewTest;

class TCountingItem : public TMusicListViewItem {
public:
    using TMusicListViewItem::TMusicListViewItem;
    void Invalidate() override {
        ++Invalidations;
        TMusicListViewItem::Invalidate();
    }
    int Invalidations = 0;
};

uint32_t Slot(bool tv, int state, int column) {
    const TListViewStateTable& table = tv ? ListViewStatesTV : ListViewStatesPC;
    return ListViewPalette[ListViewSlot(table, state, column)];
}

// The toolkit's blend per channel: d + (s - d) x a / 256 rounded down, a = level x 256 div 255.
uint32_t Blend(uint32_t dst, uint32_t src, int level) {
    const int a = level * 256 / 255;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int(dst >> shift) & 0xFF, s = int(src >> shift) & 0xFF;
        out |= uint32_t(d + (((s - d) * a) >> 8)) << shift;  // rounded down
    }
    return out;
}

class MusicListViewItemTest : public KivTest {
protected:
    void TearDown() override {
        SetTVMode(false);
        KivTest::TearDown();
    }
    void MakeList(int32_t rowHeight, int32_t rows) {
        m_Skin = std::make_unique<TSyntheticSkin>(rowHeight);
        m_List = ListViewTest::MakeList(m_Skin->Bitmaps(), 300, 520, rows);
        m_List->SetFont(&m_Font);
    }
    uint32_t ImagePixel(const char* name, int32_t x = 1, int32_t y = 1) {
        return m_Skin->Bitmaps()->Find(name)->GetPixel(x, y);
    }
    TRecordingFont m_Font;
    std::unique_ptr<TSyntheticSkin> m_Skin;
    TOwned<TMusicListView> m_List;
};

TEST_F(MusicListViewItemTest, EffectiveStateFollowsPressedInvertAndDimmed) {
    MakeList(47, 1);
    TMusicListViewItem* row = m_List->GetItem(0);
    const struct {
        uint8_t Flags;
        bool Pressed, Invert, Dimmed;
        uint8_t State;
    } cases[] = {
        {0x00, false, false, false, 0x00}, {0x00, true, false, false, 0x04}, {0x04, false, true, false, 0x00},
        {0x00, true, true, false, 0x00},   {0x15, false, false, true, 0x10}, {0x1F, true, false, true, 0x1A},
        {0x0B, false, true, false, 0x0F},
    };
    for (const auto& c : cases) {
        row->SetHovered(c.Flags & lfHovered);
        row->SetMarked(c.Flags & lfMarked);
        row->SetAlternate(c.Flags & lfAlternate);
        row->SetListActive(c.Flags & lfListActive);
        if (c.Flags & lfActive)
            row->SetActive(true);
        else
            row->SetActive(false);
        row->SetPressed(c.Pressed);
        row->InvertActive = c.Invert;
        row->SetDimmed(c.Dimmed);
        EXPECT_EQ(row->GetFlags(), c.Flags);
        EXPECT_EQ(row->EffectiveState(), c.State) << int(c.Flags);
    }
}

TEST_F(MusicListViewItemTest, TheNumberIsPrintedWithThreeDigitsAndNothingForZero) {
    MakeList(47, 1);
    TMusicListViewItem* row = m_List->GetItem(0);
    const struct {
        int32_t Number;
        const char* Text;
    } cases[] = {{7, "007"}, {1234, "1234"}, {42, "042"}, {0, nullptr}, {-3, nullptr}};
    for (const auto& c : cases) {
        row->SetNumber(c.Number);
        row->SetCaption("Caption " + std::to_string(c.Number));
        m_Font.Texts.clear();
        ASSERT_TRUE(row->StateDirty());
        row->UpdateStateImage();
        EXPECT_FALSE(row->StateDirty());
        const std::vector<std::string> expected = c.Text ? std::vector<std::string>{c.Text, row->GetCaption()}
                                                         : std::vector<std::string>{row->GetCaption()};
        EXPECT_EQ(m_Font.Texts, expected) << c.Number;
        // The number column shows the state picture in every case.
        ASSERT_NE(row->NumberBitmap(), nullptr);
        EXPECT_EQ(row->NumberBitmap()->ImageWidth(), SkinNumberWidth);
    }
    // The caption image is as large as the laid-out text.
    EXPECT_EQ(row->ImageWidth(), 8 * int32_t(row->GetCaption().size()));
    EXPECT_EQ(row->ImageHeight(), 10);
}

TEST_F(MusicListViewItemTest, RowPixelsPerColumnForChosenStates) {
    for (bool tv : {false, true}) {
        SetTVMode(tv);
        MakeList(tv ? 60 : 47, 1);
        m_List->SetPresent(tv);
        TMusicListViewItem* row = m_List->GetItem(0);
        const int32_t rowHeight = tv ? 60 : 47;
        const struct {
            uint8_t Flags;
            const char* Flap;
            const char* Number;
        } cases[] = {
            {0x00, "FLAP-11", "TRK-2X1"},
            {0x14, "FLAP-BB", "TRK-4X4"},  // active in an active list
            {0x01, "FLAP-55", "TRK-2X5"},
        };
        for (const auto& c : cases) {
            row->SetHovered(c.Flags & lfHovered);
            row->SetListActive(c.Flags & lfListActive);
            row->SetActive(c.Flags & lfActive);
            row->UpdateStateImage();
            TKivBitmap* buffer = m_List->RowBuffer();
            ASSERT_EQ(buffer->ImageHeight(), rowHeight + 5);
            row->Paint(buffer);
            const std::string label = std::string(tv ? "TV " : "PC ") + std::to_string(c.Flags);
            EXPECT_EQ(buffer->GetPixel(5, 5), ImagePixel(c.Flap)) << label;
            EXPECT_EQ(buffer->GetPixel(SkinFlapWidth + 5, 5), ImagePixel(c.Number)) << label;
            // Caption column and gap below take columns 6 and 0 of the state.
            EXPECT_EQ(buffer->GetPixel(250, 2), Slot(tv, c.Flags, 6)) << label;
            EXPECT_EQ(buffer->GetPixel(250, rowHeight + 2), Slot(tv, c.Flags, 0)) << label;
        }
    }
}

TEST_F(MusicListViewItemTest, ADimmedHoveredActiveRowLooksPlainAndBlendsAt128) {
    MakeList(47, 1);
    TMusicListViewItem* row = m_List->GetItem(0);
    row->SetHovered(true);
    row->SetActive(true);
    row->SetDimmed(true);
    EXPECT_EQ(row->EffectiveState(), 0);
    row->UpdateStateImage();
    TKivBitmap* buffer = m_List->RowBuffer();
    row->Paint(buffer);
    const uint32_t ground = Slot(false, 0, 6);
    EXPECT_EQ(buffer->GetPixel(5, 5), Blend(ground, ImagePixel("FLAP-11"), 128));
    EXPECT_EQ(buffer->GetPixel(SkinFlapWidth + 5, 5), Blend(ground, ImagePixel("TRK-2X1"), 128));
}

TEST_F(MusicListViewItemTest, ProgressIsHeldBelow1000AndRepaintsOnlyWhenTheBarChanges) {
    MakeList(47, 0);
    auto* row = new TCountingItem(nullptr, m_List.get());
    row->SetParent(m_List->Panel());
    // Bar width W = scroll bar left - 2 - (flap + number) = 288 - 2 - 79 = 207.
    ASSERT_EQ(row->ProgressWidth(), 207);
    row->SetActive(true);
    const struct {
        uint16_t Value, Stored;
        bool Repaints;
    } steps[] = {
        {1000, 999, true}, {999, 999, false}, {998, 998, false},  // 206.6 and 206.8 both draw 207
        {2, 2, true},      {3, 3, true},      {4, 4, false},      // 0.6 -> 1 and 0.8 -> 1
        {0, 0, true},
    };
    for (const auto& s : steps) {
        row->Invalidations = 0;
        row->SetProgress(s.Value);
        EXPECT_EQ(row->Progress(), s.Stored) << s.Value;
        EXPECT_EQ(row->Invalidations > 0, s.Repaints) << s.Value;
    }
    TObject::Free(row);
}

TEST_F(MusicListViewItemTest, ProgressWidthsRoundHalfUp) {
    const struct {
        int32_t Value, Width, Filled;
    } cases[] = {{500, 3, 2}, {250, 2, 1}, {999, 207, 207}, {1, 207, 0}, {3, 207, 1}, {0, 207, 0}};
    for (const auto& c : cases) EXPECT_EQ(TMusicListViewItem::FilledWidth(c.Value, c.Width), c.Filled);
}

TEST_F(MusicListViewItemTest, ActivatingAndOpeningKeepTheListsReferences) {
    MakeList(47, 3);
    TMusicListViewItem* a = m_List->GetItem(0);
    TMusicListViewItem* b = m_List->GetItem(1);
    TMusicListViewItem* group = m_List->GetItem(2);
    group->SetKind(1);
    a->SetActive(true);
    EXPECT_EQ(m_List->ActiveFileItem, a);
    b->SetActive(true);
    EXPECT_EQ(m_List->ActiveFileItem, b);
    EXPECT_FALSE(a->IsActive());
    group->SetActive(true);
    EXPECT_EQ(m_List->ActiveGroupItem, group);
    EXPECT_EQ(m_List->ActiveFileItem, b);
    group->SetActive(false);  // b's id is no file entry: the group takes b with it
    EXPECT_EQ(m_List->ActiveGroupItem, nullptr);
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(m_List->ActiveFileItem, nullptr);

    group->SetOpen(true);
    group->SetOpen(true);
    EXPECT_EQ(m_List->OpenItems.size(), 1u);
    a->SetOpen(true);
    a->SetPlayProgress(500);
    a->SetOpen(false);
    EXPECT_EQ(a->PlayProgress(), 0);
    group->SetOpen(false);
    EXPECT_TRUE(m_List->OpenItems.empty());
}

TEST_F(MusicListViewItemTest, AssignCopiesTheLookAndTheId) {
    MakeList(47, 2);
    TMusicListViewItem* source = m_List->GetItem(0);
    TMusicListViewItem* copy = m_List->GetItem(1);
    source->SetCaption("Source");
    source->SetDbId(TDbId(1, 2, 3, 2));
    source->SetMarkerShown(true);
    source->SetActive(true);
    source->SetProgress(300);
    copy->Assign(source);
    EXPECT_EQ(copy->GetCaption(), "Source");
    EXPECT_TRUE(TDbId::SameIds(copy->DbId(), source->DbId()));
    EXPECT_TRUE(copy->MarkerShown());
    EXPECT_TRUE(copy->IsActive());
    EXPECT_EQ(copy->Progress(), 300);
    EXPECT_EQ(copy->PlayProgress(), 0);
    copy->Assign(nullptr);
    EXPECT_EQ(copy->GetCaption(), "Source");
}

TEST_F(MusicListViewItemTest, TheParentRowShowsItsArrowAndTheNameAbove) {
    MakeList(47, 1);
    TMusicListViewItem* row = m_List->GetItem(0);
    m_List->ParentRowItem = row;
    m_List->ParentDbId = TDbId(1, 4, -1, 0);
    m_List->ParentDbId.SetName("Up one level");
    TKivBitmap* buffer = m_List->RowBuffer();
    const struct {
        bool ArrowLeft;
        const char* Arrow;
    } cases[] = {{false, "InsertUp"}, {true, "InsertLeft"}};
    for (const auto& c : cases) {
        m_List->ParentRowArrowLeft = c.ArrowLeft;
        m_Font.Texts.clear();
        row->PaintParentRow(buffer);
        EXPECT_EQ(buffer->GetPixel(SkinFlapWidth + SkinNumberWidth + 2, 2), ImagePixel(c.Arrow)) << c.Arrow;
        EXPECT_EQ(buffer->GetPixel(250, 2), Slot(false, 0, 6));
        EXPECT_EQ(m_Font.Texts, std::vector<std::string>{"Up one level"});
    }
    // Composed, the row is two rows high: its own row, then the parent row.
    m_List->Panel()->SetTop(-m_List->Header()->Height());
    m_List->Invalidate();
    m_List->UpdateBuffer();
    EXPECT_EQ(m_List->GetPixel(SkinFlapWidth + 5, 5), ImagePixel("TRK-2X1"));
    EXPECT_EQ(m_List->GetPixel(SkinFlapWidth + SkinNumberWidth + 2, 52 + 2), ImagePixel("InsertLeft"));
}

TEST_F(MusicListViewItemTest, TheParentRowSlideEndsOnTimeAtOffsetZero) {
    Platform::TScopedFakeClock clock;
    MakeList(47, 1);
    TMusicListViewItem* row = m_List->GetItem(0);
    row->SlideParentRow(EParentRowSlide::In, 200);  // not the parent row: nothing
    EXPECT_EQ(m_List->ParentRowOffset, 0);
    m_List->ParentRowItem = row;
    for (bool arrives : {true, false}) {
        if (!arrives)
            m_List->Easing = [](int64_t, int64_t, int distance) { return distance / 3; };
        const uint64_t start = clock->Ticks();
        row->SlideParentRow(EParentRowSlide::Reverse, 200);
        EXPECT_LE(clock->Ticks() - start, 200u) << arrives;
        EXPECT_EQ(m_List->ParentRowOffset, 0) << arrives;
    }
}

}  // namespace
