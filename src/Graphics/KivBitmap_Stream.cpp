// TKivBitmap: the node stream.
//
// Layout (integers 32-bit little-endian, signed), 29 bytes of header, not
// padded: magic 0xFF439ECF, Left, Top, Width, Height, ImageWidth, ImageHeight,
// one byte PixelFormat (6 = pf24bit); then the image block as it lies in
// memory: ImageHeight rows of (ImageWidth * bytes per pixel + 3) and not 3
// bytes, bottom row first.

#include <algorithm>

#include "Graphics/KivBitmap.h"
#include "Graphics/KivGraphics.h"

using Platform::Gdi::HDC;
using Platform::Gdi::RECT;

namespace {

constexpr uint32_t StreamMagic = 0xFF439ECFu;
constexpr int HeaderSize = 29;

int32_t GetLE32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

void PutLE32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

}  // namespace

void TKivBitmap::SaveToStream(TStream& stream) {
    if (m_Image.PixelFormat == pfDevice)
        SetPixelFormat(ScreenPixelFormat());
    const TKivBitmapData& data = GetImageData();
    uint8_t header[HeaderSize];
    PutLE32(header + 0, static_cast<int32_t>(StreamMagic));
    PutLE32(header + 4, m_Left);
    PutLE32(header + 8, m_Top);
    PutLE32(header + 12, m_Width);
    PutLE32(header + 16, m_Height);
    PutLE32(header + 20, data.Width);
    PutLE32(header + 24, data.Height);
    header[28] = static_cast<uint8_t>(data.PixelFormat);
    stream.WriteBuffer(header, HeaderSize);
    if (data.Size > 0)
        stream.WriteBuffer(data.Bits, data.Size);
}

void TKivBitmap::LoadFromStream(TStream& stream) {
    uint8_t header[HeaderSize];
    stream.ReadBuffer(header, HeaderSize);
    if (static_cast<uint32_t>(GetLE32(header)) != StreamMagic)
        Fatal("LoadFromStream: Invalid graphic format");
    const int32_t left = GetLE32(header + 4), top = GetLE32(header + 8);
    const int32_t width = GetLE32(header + 12), height = GetLE32(header + 16);
    const int32_t imageWidth = GetLE32(header + 20), imageHeight = GetLE32(header + 24);
    const uint8_t format = header[28];
    const int bpp =
        (format <= static_cast<uint8_t>(pfCustom) ? BytesPerPixelOfFormat(static_cast<TPixelFormat>(format))
                                                  : -1);
    // The header decides how much is allocated: it must describe an image
    // that the rest of the stream actually holds.
    if (bpp < 0 || imageWidth < 0 || imageHeight < 0 || width < 0 || height < 0)
        Fatal("LoadFromStream: Invalid graphic format");
    const int64_t stride = (int64_t(imageWidth) * bpp + 3) & ~int64_t(3);
    const int64_t remaining = stream.Remaining();
    if (imageHeight > 0 && stride > std::min<int64_t>(remaining, INT32_MAX) / imageHeight)
        throw EReadError("Stream read error");
    // A device-format image has no bytes of its own to read; keep it empty.
    if (bpp == 0 && (imageWidth != 0 || imageHeight != 0))
        Fatal("LoadFromStream: Invalid graphic format");

    SetSizeMode(smIndependent);
    ChangeImageSize(imageWidth, imageHeight, static_cast<TPixelFormat>(format));
    if (m_Image.Size > 0) {
        const TKivBitmapData& data = GetWritableImageData();
        stream.ReadBuffer(data.Bits, data.Size);
    }
    SetBounds(left, top, width, height);
    Invalidate();
}
