// The writes into a 24-bit platform bitmap that bypass the platform's own
// drawing must leave the pixels the platform would.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "Player/Panel/KivDib.h"

namespace {

constexpr int32_t Width = 11, Height = 7;

std::vector<uint8_t> Pixels(Platform::Gdi::TBitmap& bitmap) {
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        bytes.insert(bytes.end(), row, row + bitmap.GetWidth() * 3);
    }
    return bytes;
}

void Prepare(TKivDibBitmap& bitmap, uint32_t seed) {
    bitmap.SetPixelFormat(Platform::Gdi::pf24bit);
    bitmap.SetSize(Width, Height);
    std::mt19937 random(seed);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t i = 0; i < Width * 3; ++i) bitmap.ScanLine(y)[i] = static_cast<uint8_t>(random());
}

struct TFillCase {
    int32_t X, Y, Width, Height;
};

// Inside, over each edge, wholly outside, empty and negative sizes.
const TFillCase Rects[] = {{2, 1, 4, 3},         {-3, 2, 6, 2}, {1, -2, 3, 5}, {8, 5, 10, 10},
                           {-5, -5, 30, 30},     {11, 0, 3, 3}, {0, 7, 3, 3},  {-4, 0, 4, 3},
                           {3, 3, 0, 2},         {3, 3, 2, -1}, {0, 0, 1, 1},  {10, 6, 1, 1},
                           {0, 0, Width, Height}};

}  // namespace

TEST(KivDibBitmap, FillBitmapRectFillsAsThePlatformFill) {
    for (const uint32_t color : {0x00000000u, 0x00123456u, 0xFF0080FFu}) {
        for (const TFillCase& r : Rects) {
            SCOPED_TRACE(testing::Message() << std::hex << color << std::dec << " at " << r.X << ", " << r.Y
                                            << " size " << r.Width << " x " << r.Height);
            TKivDibBitmap direct, platform;
            Prepare(direct, 7);
            Prepare(platform, 7);
            FillBitmapRect(direct, r.X, r.Y, r.Width, r.Height, color);
            platform.GetCanvas().GetBrush().SetColor(color);
            platform.GetCanvas().FillRect(Platform::Gdi::RECT{r.X, r.Y, r.X + r.Width, r.Y + r.Height});
            ASSERT_EQ(Pixels(direct), Pixels(platform));
        }
    }
}

// Drawing into the platform bitmap writes what drawing into a TKivDib of the
// same pixels writes, copied or blended, clipped at every edge.
TEST(KivDibBitmap, DrawIntoABitmapWritesWhatDrawIntoADibWrites) {
    TKivDib source;
    source.SetSize(6, 5);
    std::mt19937 random(11);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t i = 0; i < 18; ++i) source.Row(y)[i] = static_cast<uint8_t>(random());
    for (const int32_t transparency : {0, 100, 256}) {
        source.SetTransparency(transparency);
        for (const TFillCase& r : Rects) {
            SCOPED_TRACE(testing::Message() << "T " << transparency << " at " << r.X << ", " << r.Y);
            TKivDibBitmap bitmap;
            Prepare(bitmap, 3);
            TKivDib dib;
            dib.AssignBitmap(bitmap);
            source.Draw(&bitmap, r.X, r.Y, 6, 5, 1, 0);
            source.Draw(&dib, r.X, r.Y, 6, 5, 1, 0);
            TKivDibBitmap expected;
            Prepare(expected, 3);
            for (int32_t y = 0; y < Height; ++y) std::memcpy(expected.ScanLine(y), dib.Row(y), Width * 3);
            ASSERT_EQ(Pixels(bitmap), Pixels(expected));
        }
    }
    // A placeholder fills through the same bytes.
    TKivDibEmpty gap;
    gap.SetSize(4, 2);
    gap.SetColor(0x00112233);
    TKivDibBitmap bitmap, expected;
    Prepare(bitmap, 5);
    Prepare(expected, 5);
    gap.Draw(&bitmap, 9, 6, 4, 2, 0, 0);
    expected.GetCanvas().GetBrush().SetColor(0x00112233);
    expected.GetCanvas().FillRect(Platform::Gdi::RECT{9, 6, 13, 8});
    EXPECT_EQ(Pixels(bitmap), Pixels(expected));
}

// Whole rows of an image as wide as the bitmap go as one block; a bitmap one
// pixel wider has the same row stride and keeps its last column.
TEST(KivDibBitmap, DrawOfWholeRowsKeepsEveryOtherPixel) {
    TKivDib source;
    source.SetSize(Width, 5);
    std::mt19937 random(13);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t i = 0; i < Width * 3; ++i) source.Row(y)[i] = static_cast<uint8_t>(random());
    for (const int32_t bitmapWidth : {Width, Width + 1}) {
        ASSERT_EQ(KivBitmapStride(bitmapWidth, 24), TKivDib::StrideOf(Width));
        for (const int32_t destY : {-2, 0, 1, 2, 5, 6}) {
            SCOPED_TRACE(testing::Message() << "width " << bitmapWidth << " at " << destY);
            TKivDibBitmap bitmap, expected;
            for (TKivDibBitmap* b : {&bitmap, &expected}) {
                b->SetPixelFormat(Platform::Gdi::pf24bit);
                b->SetSize(bitmapWidth, Height);
                for (int32_t y = 0; y < Height; ++y)
                    for (int32_t i = 0; i < bitmapWidth * 3; ++i)
                        b->ScanLine(y)[i] = static_cast<uint8_t>(y * 31 + i);
            }
            for (int32_t y = 0; y < 5; ++y)
                if (destY + y >= 0 && destY + y < Height)
                    std::memcpy(expected.ScanLine(destY + y), std::as_const(source).Row(y), Width * 3);
            source.Draw(&bitmap, 0, destY, Width, 5, 0, 0);
            ASSERT_EQ(Pixels(bitmap), Pixels(expected));
        }
    }
}
