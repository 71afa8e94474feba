// Mark-icon and hierarchical rows over the synthetic skin (every picture a
// solid image of its own colour): which pictures a row takes, the icon drawn
// over its flap in both geometries, the open frame, the anti-aliased disc,
// Assign, and file rows without a printed number.

#include <cmath>
#include <numbers>
#include <string>

#include "Browser/ListView/HierarchicalListView.h"
#include "Browser/ListView/MarkIconListView.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"

namespace {

using namespace ListViewTest;

constexpr uint32_t Green = 0x00FF00, Yellow = 0x00FFFF, Red = 0x0000FF, Blue = 0xFF0000;

// Rows of the class under test.
template <class TRow>
class TTestList : public TMarkIconListView {
public:
    TMusicListViewItem* CreateItem() override { return new TRow(nullptr, this); }
};

// Numbers painted as a filled box, so a test can see whether one was printed.
class TBoxFont : public TRecordingFont {
public:
    static constexpr uint32_t Ink = 0xABCDEF;
    void PaintText(TKivBitmap* target, const TKivTextRect& rect, int32_t x, int32_t y) override {
        TRecordingFont::PaintText(target, rect, x, y);
        if (target && rect.Width > 0 && rect.Height > 0)
            target->FillRect(TRect{x, y, x + rect.Width, y + rect.Height}, Ink);
    }
};

class MarkIconTest : public KivTest {
protected:
    template <class TRow>
    TRow* MakeRow(TOwned<TMusicListView>& list, const TDbId& id = TDbId(1, 1, 1)) {
        list.reset(new TTestList<TRow>());
        list->SetBitmaps(m_Skin.Bitmaps());
        list->SetFont(&m_Font);
        list->SetBounds(0, 0, 300, 400);
        auto* row = static_cast<TRow*>(list->AddItem());
        row->SetDbId(id);
        return row;
    }
    // The row painted into a buffer of one row.
    TOwned<TKivBitmap> Painted(TMusicListViewItem* row) {
        TOwned<TKivBitmap> buffer(new TKivBitmap());
        buffer->ChangeImageSize(300, row->ListView()->RowHeight(), pf24bit);
        row->UpdateStateImage();
        row->Paint(buffer.get());
        return buffer;
    }
    uint32_t SolidColourOf(TKivBitmap* picture) { return picture->GetPixel(0, 0) & 0xFFFFFF; }

    TSyntheticSkin m_Skin{47};
    TBoxFont m_Font;
};

TEST_F(MarkIconTest, ColourMaskPicksFlapsAndBrackets) {
    TOwned<TMusicListView> list;
    auto* row = MakeRow<TMarkIconListViewItem>(list);
    const uint8_t s = row->EffectiveState();

    // Green and red: two corners, the plain flap (no single colour).
    row->ColourMask = cmkGreen | cmkRed;
    EXPECT_EQ(m_Skin.NameOf(row->GetItemFlapImage(s)).rfind("FLAP-", 0), 0u);
    TOwned<TKivBitmap> shot = Painted(row);
    EXPECT_EQ(shot->GetPixel(8, 11) & 0xFFFFFF, Green);
    EXPECT_EQ(shot->GetPixel(9, 18) & 0xFFFFFF, Green);
    EXPECT_EQ(shot->GetPixel(8, 33) & 0xFFFFFF, Red);
    EXPECT_EQ(shot->GetPixel(15, 32) & 0xFFFFFF, Red);
    const uint32_t flap = SolidColourOf(row->GetItemFlapImage(s));
    EXPECT_EQ(shot->GetPixel(24, 11) & 0xFFFFFF, flap) << "no yellow corner";
    EXPECT_EQ(shot->GetPixel(24, 33) & 0xFFFFFF, flap) << "no blue corner";
    EXPECT_EQ(shot->GetPixel(0, 0) & 0xFFFFFF, flap) << "the outer ring is the flap's own";

    // Blue alone in PC presentation: the blue flap and its bracket.
    row->ColourMask = cmkBlue;
    EXPECT_EQ(m_Skin.NameOf(row->GetItemFlapImage(s)).rfind("bFLAP-", 0), 0u);
    shot = Painted(row);
    EXPECT_EQ(shot->GetPixel(3, 3) & 0xFFFFFF, SolidColourOf(row->GetItemFlapImage(s)));
    EXPECT_EQ(shot->GetPixel(17, 32) & 0xFFFFFF, Blue);
    EXPECT_EQ(shot->GetPixel(24, 26) & 0xFFFFFF, Blue);
    EXPECT_EQ(shot->GetPixel(8, 11) & 0xFFFFFF, SolidColourOf(row->GetItemFlapImage(s)));

    // A colour-list row takes the coloured state picture, the dim one for a variant.
    row->SetKind(1);
    EXPECT_EQ(m_Skin.NameOf(row->GetStateImage(s)).rfind("bFAV-", 0), 0u);
    struct TVariant {
        bool Answer;
        bool IsVariant(const TDbId&) { return Answer; }
    } variant{true};
    row->OnIsVariant = TMarkIconListViewItem::TIsVariantEvent::Bind(&variant, &TVariant::IsVariant);
    const std::string dim = m_Skin.NameOf(row->GetStateImage(s));
    EXPECT_EQ(dim.substr(dim.size() - 4), "-dim");
    row->ColourMask = cmkBlue | cmkYellow;
    EXPECT_EQ(m_Skin.NameOf(row->GetStateImage(s)).rfind("FAV-", 0), 0u);
}

TEST_F(MarkIconTest, TVGeometryKeepsThePlainFlapAndPCBarAndDisc) {
    TOwned<TMusicListView> list;
    auto* row = MakeRow<TMarkIconListViewItem>(list);
    list->SetPresent(true);
    const uint8_t s = row->EffectiveState();
    row->ColourMask = cmkGreen | cmkYellow | cmkRed | cmkBlue;
    row->SetMarkIcon(miBar);
    EXPECT_EQ(m_Skin.NameOf(row->GetItemFlapImage(s)).rfind("FLAP-", 0), 0u);
    row->ColourMask = cmkYellow;
    EXPECT_EQ(m_Skin.NameOf(row->GetItemFlapImage(s)).rfind("FLAP-", 0), 0u) << "never coloured in TV";
    row->ColourMask = cmkGreen | cmkYellow | cmkRed | cmkBlue;
    TOwned<TKivBitmap> shot = Painted(row);
    struct TPoint2 {
        int32_t X, Y;
        uint32_t Colour;
    };
    const uint32_t bar = TMusicListViewItem::StateColour(TMusicListViewItem::EStateTable::Plain, s, 5);
    const TPoint2 points[] = {{1, 20, Green}, {2, 25, Green}, {9, 20, Yellow}, {14, 25, Yellow},
                              {1, 32, Red},   {6, 37, Red},   {9, 37, Blue},   {14, 32, Blue},
                              {7, 20, bar},   {25, 24, bar},  {16, 20, bar}};
    for (const TPoint2& p : points)
        EXPECT_EQ(shot->GetPixel(p.X, p.Y) & 0xFFFFFF, p.Colour) << p.X << "," << p.Y;
    // Not the PC corners.
    EXPECT_NE(shot->GetPixel(8, 11) & 0xFFFFFF, Green);
}

TEST_F(MarkIconTest, OpenContentDrawsTheRedFrameInsteadOfTheBars) {
    TOwned<TMusicListView> list;
    auto* row = MakeRow<TMarkIconListViewItem>(list);
    row->SetOpen(true);
    row->SetPlayProgress(500);
    TOwned<TKivBitmap> shot = Painted(row);
    const int32_t left = SkinFlapWidth, right = SkinFlapWidth + SkinNumberWidth - 1, bottom = 46;
    for (const auto& [x, y] :
         {std::pair{left, 10}, std::pair{right, 10}, std::pair{40, 0}, std::pair{40, bottom}})
        EXPECT_EQ(shot->GetPixel(x, y) & 0xFFFFFF, TMarkIconListViewItem::OpenFrameColour) << x << "," << y;
    EXPECT_NE(shot->GetPixel(left - 1, 10) & 0xFFFFFF, TMarkIconListViewItem::OpenFrameColour);
    EXPECT_NE(shot->GetPixel(200, bottom) & 0xFFFFFF, TMarkIconListViewItem::OpenFrameColour)
        << "no progress bar";
    // A group row frames the flap column too.
    row->SetKind(2);
    shot = Painted(row);
    EXPECT_EQ(shot->GetPixel(0, 10) & 0xFFFFFF, TMarkIconListViewItem::OpenFrameColour);
}

TEST_F(MarkIconTest, DiscIsAntiAliasedByCoverage) {
    TOwned<TKivBitmap> target(new TKivBitmap());
    target->ChangeImageSize(32, 47, pf24bit);
    target->FillRect(target->GetImageRect(), 0x000000);
    DrawMarkIcon(target.get(), 0xFFFFFF, 0, EMarkGeometry::PC, miDisc);
    // The disc of (11, 17, 10, 10): centre (16, 22), radius 5.
    double covered = 0;
    for (int32_t y = 0; y < 47; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const double level = (target->GetPixel(x, y) & 0xFF) / 255.0;
            covered += level;
            // The pixel centre's distance from the disc's centre.
            const double centre = std::hypot(x + 0.5 - 16.0, y + 0.5 - 22.0);
            if (centre <= 5.0 - 0.75) {
                EXPECT_EQ(level, 1.0) << x << "," << y;
            } else if (centre >= 5.0 + 0.75) {
                EXPECT_EQ(level, 0.0) << x << "," << y;
            } else if (std::fabs(centre - 5.0) < 0.25) {
                EXPECT_TRUE(level > 0.2 && level < 0.8) << "an edge pixel is blended: " << x << "," << y;
            }
        }
    EXPECT_NEAR(covered, std::numbers::pi * 25.0, 1.0) << "the disc's area within a pixel";
    // All on: the bar's outline is hollow.
    target->FillRect(target->GetImageRect(), 0x000000);
    DrawMarkIcon(target.get(), 0xFFFFFF, 0, EMarkGeometry::PC, miBar);
    EXPECT_EQ(target->GetPixel(7, 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(target->GetPixel(25, 24) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(target->GetPixel(16, 22) & 0xFFFFFF, 0u);
    EXPECT_EQ(target->GetPixel(26, 22) & 0xFFFFFF, 0u);
}

TEST_F(MarkIconTest, MissingFlapDrawsNoIconAndAssignCopiesOnlyTheMark) {
    TOwned<TMusicListView> list;
    auto* row = MakeRow<TMarkIconListViewItem>(list);
    row->SetMarkIcon(miBar | miDisc);
    row->ColourMask = cmkGreen;
    TOwned<TKivBitmap> buffer(new TKivBitmap());
    buffer->ChangeImageSize(300, 47, pf24bit);
    buffer->FillRect(buffer->GetImageRect(), 0x123456);
    list->SetBitmaps(nullptr);  // no flap picture at all
    row->PaintMarkIcon(buffer.get(), row->EffectiveState());
    EXPECT_EQ(buffer->GetPixel(8, 11) & 0xFFFFFF, 0x123456u);

    TOwned<TMusicListView> other;
    auto* copy = MakeRow<TMarkIconListViewItem>(other);
    copy->ColourMask = cmkBlue;
    copy->Assign(row);
    EXPECT_EQ(copy->MarkIcon(), miBar | miDisc);
    EXPECT_EQ(copy->ColourMask, cmkBlue);
}

TEST_F(MarkIconTest, HierarchicalFileRowsPrintNoNumber) {
    struct TCase {
        const char* Name;
        TDbId Id;
        bool Printed;
    };
    const TCase cases[] = {{"file row of kind 2", TDbId(1, 1, 1, 2), false},
                           {"file row of kind 4", TDbId(1, 1, 1, 4), false},
                           {"file row of kind 0 (not a thumbnail row)", TDbId(1, 1, 1, 0), true}};
    for (const TCase& c : cases) {
        TOwned<TMusicListView> list;
        auto* row = MakeRow<THierarchicalListViewItem>(list, c.Id);
        row->SetNumber(12);
        TOwned<TKivBitmap> shot = Painted(row);
        int ink = 0;
        for (int32_t y = 0; y < 47; ++y)
            for (int32_t x = SkinFlapWidth; x < SkinFlapWidth + SkinNumberWidth; ++x)
                ink += (shot->GetPixel(x, y) & 0xFFFFFF) == TBoxFont::Ink;
        EXPECT_EQ(ink > 0, c.Printed) << c.Name;
    }
    // A file row keeps the plain-row flap whatever its kind.
    TOwned<TMusicListView> list;
    auto* row = MakeRow<THierarchicalListViewItem>(list, TDbId(1, 1, 1, 3));
    row->SetKind(2);
    TOwned<TKivBitmap> shot = Painted(row);
    EXPECT_EQ(shot->GetPixel(3, 3) & 0xFFFFFF, SolidColourOf(row->GetItemFlapImage(row->EffectiveState())));
}

}  // namespace
