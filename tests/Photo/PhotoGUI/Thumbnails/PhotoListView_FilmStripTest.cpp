// The film strip painter on a bare 24-bit image: the band's pattern pixel
// by pixel, the bottom copy, and nothing painted outside the band, also where
// the last bar would run past the band's right edge.

#include <gtest/gtest.h>

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Thumbnails/PhotoListView.h"

namespace {

constexpr uint32_t Sentinel = 0x123456, White = 0xFFFFFF, StripGrey = 0x616161;

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};

class PhotoListViewFilmStripTest : public KivTest {
protected:
    void TearDown() override {
        SetTVMode(false);
        KivTest::TearDown();
    }
    static std::unique_ptr<TKivBitmap, TFree> Canvas(int32_t width, int32_t height) {
        std::unique_ptr<TKivBitmap, TFree> image(new TKivBitmap());
        image->ChangeImageSize(width, height, pf24bit);
        image->FillRect(image->GetImageRect(), Sentinel);
        return image;
    }
    static uint32_t At(TKivBitmap& image, int32_t x, int32_t y) { return image.GetPixel(x, y) & 0xFFFFFF; }
};

// The pattern of a band: two edge rows at top and bottom, 3-column bars every
// 6 columns from the left edge, white holes between.
uint32_t Expected(const TRect& band, int32_t x, int32_t y, uint32_t colour) {
    if (x < band.Left || x >= band.Right || y < band.Top || y >= band.Bottom)
        return Sentinel;
    if (y < band.Top + 2 || y >= band.Bottom - 2)
        return colour;
    return (x - band.Left) % 6 < 3 ? colour : White;
}

TEST_F(PhotoListViewFilmStripTest, TopBandPatternAndItsCopyAndNothingElse) {
    struct TCase {
        const char* Name;
        int32_t CellLeft, CellWidth, CellHeight, Inset;
    };
    // 58 - 2 = 56 columns: the last bar starts at 54 and would run to 57.
    const TCase cases[] = {{"PC", 10, 58, 58, 1}, {"TV", 20, 62, 62, 2}, {"narrow", 0, 9, 30, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto image = Canvas(c.CellLeft + c.CellWidth + 6, c.CellHeight + 4);
        const TRect band = Bounds(c.CellLeft + c.Inset, c.Inset, c.CellWidth - 2 * c.Inset, 9);
        const int32_t copyTop = c.CellHeight - 9 - c.Inset;
        PaintFilmStrip(image.get(), band, StripGrey, copyTop);
        auto want = [&](int32_t x, int32_t y) {
            const bool inBottom = y >= copyTop && y < copyTop + 9;
            return inBottom ? Expected(band, x, y - copyTop + band.Top, StripGrey)
                            : Expected(band, x, y, StripGrey);
        };
        for (int32_t y = 0; y < image->ImageHeight(); ++y)
            for (int32_t x = 0; x < image->ImageWidth(); ++x)
                ASSERT_EQ(At(*image, x, y), want(x, y)) << "x " << x << " y " << y;
        // Nothing right of the band, in any row.
        for (int32_t y = 0; y < image->ImageHeight(); ++y) EXPECT_EQ(At(*image, band.Right, y), Sentinel);
    }
}

TEST_F(PhotoListViewFilmStripTest, BandsThatWouldOverlapShowTheTopOneOnly) {
    auto image = Canvas(40, 14);
    const TRect band = Bounds(1, 1, 30, 9);
    PaintFilmStrip(image.get(), band, StripGrey, 14 - 9 - 1);
    for (int32_t y = 10; y < 14; ++y) EXPECT_EQ(At(*image, 1, y), Sentinel) << y;
    EXPECT_EQ(At(*image, 1, 1), StripGrey);
}

TEST_F(PhotoListViewFilmStripTest, StripGreyIsSlotTwoOfTheStateWithoutItsActiveBit) {
    for (const bool tv : {false, true}) {
        SetTVMode(tv);
        TListViewStateTable table{};
        GetListViewStates(table);
        for (uint8_t state = 0; state < 32; ++state) {
            const uint8_t row = uint8_t(state & ~lfActive);
            EXPECT_EQ(TPhotoListViewItem::StripColour(state), ListViewPalette[ListViewSlot(table, row, 2)])
                << int(state);
            EXPECT_EQ(TPhotoListViewItem::StripColour(state), TPhotoListViewItem::StripColour(row));
        }
    }
    // The palette is the seven greys.
    const uint8_t greys[] = {0, 70, 150, 160, 240, 97, 255};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(ListViewPalette[i], greys[i] * 0x010101u) << i;
}

}  // namespace
