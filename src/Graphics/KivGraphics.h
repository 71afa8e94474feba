#pragma once
// Unit KivGraphics: the bitmap class's operations that the widget node uses to
// move pixels between its own storage and class-library bitmaps, and the two
// colour functions of the browser's widgets.
//
// Colours are 32-bit values with red in bits 0-7, green 8-15, blue 16-23 and a
// weight in bits 24-31 whose meaning each drawing operation states; a 24-bit
// pixel is stored blue, green, red.

#include <cstdint>

#include "Platform/Gdi/Bitmap.h"

// The class library's bitmap names, as the suite's code spells them.
using TBitmap = Platform::Gdi::TBitmap;
using TPixelFormat = Platform::Gdi::TPixelFormat;
using enum Platform::Gdi::TPixelFormat;

// Bytes of one pixel of a pixel block: pfDevice 0 (no block), pf8bit 1,
// pf16bit 2, pf24bit 3, pf32bit 4; -1 for formats a block cannot have.
int32_t BytesPerPixelOfFormat(TPixelFormat format);

// A TBitmap with no overrides. Its operations work on any TBitmap (the static
// forms); the member forms apply them to this bitmap.
class TBitmapEx : public TBitmap {
public:
    // pf8bit 1, pf16bit 2, pf24bit 3, pf32bit 4; any other format is first
    // switched to pf24bit (converting the pixels) and then gives 3.
    static int32_t BytesPerPixel(TBitmap& bitmap);
    // (Width * BytesPerPixel + 3) and not 3.
    static int32_t ScanLineSize(TBitmap& bitmap);
    // Height * ScanLineSize.
    static int32_t ImageSize(TBitmap& bitmap);
    // The lowest address of the bottom-up block (the bottom row); nullptr for
    // an empty bitmap.
    static uint8_t* ImageBits(TBitmap& bitmap);
    // When width or height differ, drops the old image first (height 0); then
    // sets the format, the width and the height in that order.
    static void SetFormat(TBitmap& bitmap, int32_t width, int32_t height, TPixelFormat pixelFormat);

    int32_t BytesPerPixel() { return BytesPerPixel(*this); }
    int32_t ScanLineSize() { return ScanLineSize(*this); }
    int32_t ImageSize() { return ImageSize(*this); }
    uint8_t* ImageBits() { return ImageBits(*this); }
    void SetFormat(int32_t width, int32_t height, TPixelFormat pixelFormat) {
        SetFormat(*this, width, height, pixelFormat);
    }
};

// Writes bits 16-23, 8-15 and 0-7 of color into the three bytes at pixel.
void ColorToPixel24(uint32_t color, uint8_t* pixel);
// R or G shl 8 or B shl 16, each masked to 8 bits.
uint32_t RGBToColor(int32_t r, int32_t g, int32_t b);

// How many times the unit's initialisation ran (the unit does nothing else at
// start-up).
int KivGraphicsInitCount();
