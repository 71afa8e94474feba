// Unit KivGraphics: the bitmap operations the widget node uses and the colour
// functions.

#include <gtest/gtest.h>

#include <cstring>

#include "Graphics/KivBitmapBlt24.h"
#include "Graphics/KivGraphics.h"
#include "KivTest.h"

namespace {

class KivGraphicsTest : public KivTest {};

TEST_F(KivGraphicsTest, ColourFunctions) {
    EXPECT_EQ(RGBToColor(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(RGBToColor(0x112, -1, 0x3456), 0x56FF12u);  // each masked to 8 bits
    uint8_t pixel[4] = {0, 0, 0, 0x77};
    ColorToPixel24(0xAA563412, pixel);
    EXPECT_EQ(pixel[0], 0x56);  // blue first
    EXPECT_EQ(pixel[1], 0x34);
    EXPECT_EQ(pixel[2], 0x12);
    EXPECT_EQ(pixel[3], 0x77);  // nothing past the pixel
}

TEST_F(KivGraphicsTest, UnitInitialisationsRanOnce) {
    EXPECT_EQ(KivGraphicsInitCount(), 1);
    EXPECT_EQ(KivBitmapBlt24InitCount(), 1);
}

TEST_F(KivGraphicsTest, BytesPerPixelAndSizesPerFormat) {
    struct Case {
        TPixelFormat Format;
        int32_t Bytes;
        TPixelFormat After;
    } cases[] = {{pf8bit, 1, pf8bit},  {pf16bit, 2, pf16bit}, {pf24bit, 3, pf24bit}, {pf32bit, 4, pf32bit},
                 {pf1bit, 3, pf24bit}, {pf4bit, 3, pf24bit},  {pf15bit, 3, pf24bit}, {pfDevice, 3, pf24bit}};
    for (const Case& c : cases) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.Format);
        bitmap.SetSize(5, 3);
        EXPECT_EQ(TBitmapEx::BytesPerPixel(bitmap), c.Bytes) << int(c.Format);
        EXPECT_EQ(bitmap.GetPixelFormat(), c.After) << int(c.Format);
        EXPECT_EQ(TBitmapEx::ScanLineSize(bitmap), (5 * c.Bytes + 3) & ~3);
        EXPECT_EQ(TBitmapEx::ImageSize(bitmap), 3 * ((5 * c.Bytes + 3) & ~3));
    }
}

TEST_F(KivGraphicsTest, ImageBitsIsTheBottomRowAndSpansTheImage) {
    TBitmapEx bitmap;
    bitmap.SetFormat(4, 3, pf24bit);
    uint8_t* bits = bitmap.ImageBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits, bitmap.ScanLine(2));
    EXPECT_EQ(bitmap.ScanLine(0), bits + 2 * bitmap.ScanLineSize());
    // One block move of ImageSize bytes fills every row.
    std::memset(bits, 0x5A, size_t(bitmap.ImageSize()));
    EXPECT_EQ(bitmap.GetCanvas().GetHandle()->m_Bitmap->Row(0)[0], 0x5A);
    TBitmap empty;
    EXPECT_EQ(TBitmapEx::ImageBits(empty), nullptr);
}

TEST_F(KivGraphicsTest, SetFormatDropsTheImageOnlyWhenTheSizeChanges) {
    TBitmapEx bitmap;
    bitmap.SetFormat(2, 2, pf24bit);
    std::memset(bitmap.ImageBits(), 0x33, size_t(bitmap.ImageSize()));
    // Same size, new format: the pixels are converted, not dropped.
    bitmap.SetFormat(2, 2, pf32bit);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf32bit);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0x33);
    // New size: the old image goes first.
    bitmap.SetFormat(3, 1, pf32bit);
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.GetHeight(), 1);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0);
}

}  // namespace
