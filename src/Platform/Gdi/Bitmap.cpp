#include "Platform/Gdi/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Gdi/BmpFile.h"

namespace Platform::Gdi {

namespace {

// Streams beyond this are refused before they are read.
constexpr int64_t MaxStreamBitmapBytes = int64_t(1) << 30;

int EffectiveBits(TPixelFormat format) {
    int bits = BitsOfPixelFormat(format);
    return bits ? bits : GetScreenBitsPerPixel();
}

HBITMAP NewDib(int32_t width, int32_t height, int bits) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = uint16_t(bits);
    if (bits <= 8) {
        uint32_t n = 1u << bits;
        info.bmiHeader.biClrUsed = n;
        if (bits == 1) {
            info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
        } else {
            for (uint32_t i = 0; i < n; ++i) {
                const PALETTEENTRY& e = SystemPalette()[i];
                info.bmiColors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
            }
        }
    }
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

}  // namespace

TPixelFormat PixelFormatOfBits(int bits) {
    switch (bits) {
        case 1:
            return pf1bit;
        case 4:
            return pf4bit;
        case 8:
            return pf8bit;
        case 16:
            return pf16bit;
        case 24:
            return pf24bit;
        case 32:
            return pf32bit;
        default:
            return pfDevice;
    }
}

int BitsOfPixelFormat(TPixelFormat format) {
    switch (format) {
        case pf1bit:
            return 1;
        case pf4bit:
            return 4;
        case pf8bit:
            return 8;
        case pf15bit:
        case pf16bit:
            return 16;
        case pf24bit:
            return 24;
        case pf32bit:
            return 32;
        default:
            return 0;
    }
}

// ---- TBrush ----

TBrush::~TBrush() {
    if (m_Handle)
        DeleteObject(m_Handle);
}

void TBrush::SetColor(COLORREF color) {
    color &= 0xFFFFFF;
    if (color == m_Color)
        return;
    m_Color = color;
    if (m_Handle) {
        DeleteObject(m_Handle);
        m_Handle = nullptr;
    }
}

HBRUSH TBrush::GetHandle() {
    if (!m_Handle)
        m_Handle = CreateSolidBrush(m_Color);
    return m_Handle;
}

// ---- TBitmap ----

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
    FreeCanvas();
    if (m_Handle)
        DeleteObject(m_Handle);
}

void TBitmap::FreeCanvas() {
    if (!m_Canvas)
        return;
    HDC dc = m_Canvas->GetHandle();
    if (m_CanvasOldBitmap)
        SelectObject(dc, m_CanvasOldBitmap);
    DeleteDC(dc);
    m_Canvas.reset();
    m_CanvasOldBitmap = nullptr;
}

void TBitmap::TakeHandle(HBITMAP handle, TPixelFormat format) {
    FreeCanvas();
    if (m_Handle)
        DeleteObject(m_Handle);
    m_Handle = handle;
    m_PixelFormat = format;
    m_Width = handle ? handle->Width() : 0;
    m_Height = handle ? handle->Height() : 0;
}

void TBitmap::Rebuild(int32_t width, int32_t height, TPixelFormat format) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_Width && height == m_Height && format == m_PixelFormat)
        return;
    if (width == 0 || height == 0) {
        TakeHandle(nullptr, format);
        m_Width = width;
        m_Height = height;
        return;
    }
    HBITMAP fresh = NewDib(width, height, EffectiveBits(format));
    if (!fresh)
        RaiseLastGdiError();
    if (m_Handle) {
        // Keep what still fits, converted to the new format.
        FreeCanvas();
        TUniqueDC from(CreateCompatibleDC(nullptr)), to(CreateCompatibleDC(nullptr));
        TSelectObject a(from.get(), m_Handle), b(to.get(), fresh);
        BitBlt(to.get(), 0, 0, std::min(width, m_Width), std::min(height, m_Height), from.get(), 0, 0,
               SRCCOPY);
    }
    TakeHandle(fresh, format);
}

void TBitmap::SetSize(int32_t width, int32_t height) {
    Rebuild(width, height, m_PixelFormat);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == m_PixelFormat)
        return;
    if (!m_Handle) {
        m_PixelFormat = format;
        if (m_Width > 0 && m_Height > 0) {
            int32_t w = m_Width, h = m_Height;
            m_Width = m_Height = 0;
            Rebuild(w, h, format);
        }
        return;
    }
    Rebuild(m_Width, m_Height, format);
}

uint8_t* TBitmap::ScanLine(int32_t row) {
    if (!m_Handle || row < 0 || row >= m_Height)
        throw EInvalidGraphic("Scan line index out of range");
    return m_Handle->Row(row);
}

TCanvas& TBitmap::GetCanvas() {
    if (!m_Handle)
        throw EInvalidGraphic("Canvas does not allow drawing");
    if (!m_Canvas) {
        HDC dc = CreateCompatibleDC(nullptr);
        m_CanvasOldBitmap = SelectObject(dc, m_Handle);
        m_Canvas = std::make_unique<TCanvas>(dc);
    }
    return *m_Canvas;
}

void TBitmap::Assign(TPersistent* persistent) {
    if (!persistent) {
        // nil clears the image, as the class library's bitmap does.
        TakeHandle(nullptr, m_PixelFormat);
        return;
    }
    auto* other = dynamic_cast<TBitmap*>(persistent);
    if (!other) {
        TPersistent::Assign(persistent);
        return;
    }
    const TBitmap& source = *other;
    if (&source == this)
        return;
    if (!source.m_Handle) {
        TakeHandle(nullptr, source.m_PixelFormat);
        m_Width = source.m_Width;
        m_Height = source.m_Height;
        return;
    }
    std::vector<uint8_t> bytes;
    if (!WriteBmp(source.m_Handle, bytes))
        RaiseLastGdiError();
    std::string error;
    HBITMAP copy = ReadBmp(bytes.data(), bytes.size(), error);
    if (!copy)
        RaiseLastGdiError();
    TakeHandle(copy, source.m_PixelFormat);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    std::string error;
    HBITMAP loaded = LoadBmpFile(fileName, error);
    if (!loaded) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_READ_FAULT)
            throw EFOpenError("Cannot open file \"" + fileName + "\". " + error);
        throw EInvalidGraphic("Bitmap image is not valid: " + error);
    }
    TakeHandle(loaded, PixelFormatOfBits(loaded->BitCount()));
}

void TBitmap::SaveToFile(const std::string& fileName) {
    if (!m_Handle)
        throw EInvalidGraphic("Cannot save an empty bitmap");
    std::string error;
    if (!SaveBmpFile(fileName, m_Handle, error))
        throw EFOpenError("Cannot create file \"" + fileName + "\". " + error);
}

void TBitmap::LoadFromStream(TStream& stream) {
    int64_t remaining = stream.Remaining();
    if (remaining < 0 || remaining > MaxStreamBitmapBytes)
        throw EInvalidGraphic("Bitmap image is not valid: too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(remaining));
    if (remaining)
        stream.ReadBuffer(bytes.data(), remaining);
    std::string error;
    HBITMAP loaded = ReadBmp(bytes.data(), bytes.size(), error);
    if (!loaded)
        throw EInvalidGraphic("Bitmap image is not valid: " + error);
    TakeHandle(loaded, PixelFormatOfBits(loaded->BitCount()));
}

void TBitmap::SaveToStream(TStream& stream) {
    if (!m_Handle)
        return;
    std::vector<uint8_t> bytes;
    if (!WriteBmp(m_Handle, bytes))
        RaiseLastGdiError();
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

}  // namespace Platform::Gdi
