#include "Graphics/KivGraphics.h"

namespace {
int g_InitCount = 0;
struct TUnitInit {
    TUnitInit() { ++g_InitCount; }
} g_UnitInit;
}  // namespace

int KivGraphicsInitCount() {
    return g_InitCount;
}

int32_t BytesPerPixelOfFormat(TPixelFormat format) {
    switch (format) {
        case pfDevice:
            return 0;
        case pf8bit:
            return 1;
        case pf16bit:
            return 2;
        case pf24bit:
            return 3;
        case pf32bit:
            return 4;
        default:
            return -1;
    }
}

int32_t TBitmapEx::BytesPerPixel(TBitmap& bitmap) {
    int32_t bytes = BytesPerPixelOfFormat(bitmap.GetPixelFormat());
    if (bytes > 0)
        return bytes;
    bitmap.SetPixelFormat(pf24bit);
    return 3;
}

int32_t TBitmapEx::ScanLineSize(TBitmap& bitmap) {
    return (bitmap.GetWidth() * BytesPerPixel(bitmap) + 3) & ~int32_t(3);
}

int32_t TBitmapEx::ImageSize(TBitmap& bitmap) {
    return bitmap.GetHeight() * ScanLineSize(bitmap);
}

uint8_t* TBitmapEx::ImageBits(TBitmap& bitmap) {
    if (bitmap.GetEmpty() || bitmap.GetHeight() <= 0)
        return nullptr;
    return bitmap.ScanLine(bitmap.GetHeight() - 1);
}

void TBitmapEx::SetFormat(TBitmap& bitmap, int32_t width, int32_t height, TPixelFormat pixelFormat) {
    if (width != bitmap.GetWidth() || height != bitmap.GetHeight())
        bitmap.SetHeight(0);
    bitmap.SetPixelFormat(pixelFormat);
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
}

void ColorToPixel24(uint32_t color, uint8_t* pixel) {
    pixel[0] = static_cast<uint8_t>(color >> 16);
    pixel[1] = static_cast<uint8_t>(color >> 8);
    pixel[2] = static_cast<uint8_t>(color);
}

uint32_t RGBToColor(int32_t r, int32_t g, int32_t b) {
    return (static_cast<uint32_t>(r) & 0xFF) | ((static_cast<uint32_t>(g) & 0xFF) << 8) |
           ((static_cast<uint32_t>(b) & 0xFF) << 16);
}
