#pragma once
// The software GDI: device-independent bitmaps of 1, 4, 8, 16 (5-5-5), 24 and
// 32 bits with colour tables, memory device contexts, blits with format
// conversion, fills, pixels and palettes, under the platform's call names so
// that the suite's drawing code reads as it always has. Failures answer
// nullptr/false/0 and set the thread's last error (GetLastError); nothing here
// raises except RaiseLastGdiError, which callers use where the suite raised.
//
// Conversions: to a format of up to 8 bits a colour takes the nearest entry of
// the target's colour table (exact entries map exactly); to 16 bits the top
// five bits of each channel are kept, and from 16 bits a channel v becomes
// (v shl 3) or (v shr 2). Raster operations work on colours (24 bits).
//
// Thread: main thread (see GdiObjects.h).
//
// The implementation is split by concern: Gdi.cpp (bitmaps, device contexts,
// palettes), Gdi_Blit.cpp (blits, fills and pixels).

#include <cstdint>
#include <memory>

#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Gdi/GdiTypes.h"

namespace Platform::Gdi {

// ---- screen ----
// Bits per pixel of the screen: 24 headless; the window backend sets the real
// depth when it connects (1, 4, 8, 16, 24 or 32; anything else is refused).
int GetScreenBitsPerPixel();
bool SetScreenBitsPerPixel(int bits);
// The desktop's device context (process-wide; ReleaseDC is a formality). It
// has no drawing surface: blits into it fail.
HDC GetScreenDC();
int ReleaseDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// The fixed system palette (GetSystemPaletteEntries answers it for every DC).
uint32_t GetSystemPaletteEntries(HDC dc, uint32_t start, uint32_t count, PALETTEENTRY* entries);

// ---- objects ----
// A DIB section from a header and its colour table (DIB_RGB_COLORS, BI_RGB).
// bits receives the pixel pointer; section and offset must be nullptr and 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, void* section,
                         uint32_t offset);
// A device bitmap compatible with dc: the screen's depth for the screen DC (or
// nullptr), else the format and colour table of the bitmap selected into dc.
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);
HBRUSH CreateSolidBrush(COLORREF color);
HPALETTE CreatePalette(const LOGPALETTE* palette);
HGDIOBJ GetStockObject(int index);
// Frees an object; refuses (false) one still selected into a DC. Stock
// objects answer true and stay.
bool DeleteObject(HGDIOBJ object);
// GetObject: for a bitmap a BITMAP, or a DIBSECTION when size allows and the
// bitmap is a DIB; for a palette its entry count (16 bits). Answers the bytes
// written, 0 on failure.
int GetObject(HGDIOBJ object, int size, void* buffer);
uint32_t GetPaletteEntries(HPALETTE palette, uint32_t start, uint32_t count, PALETTEENTRY* entries);

// ---- device contexts ----
// A memory DC holding a 1 x 1 monochrome bitmap, the white brush and the
// default palette until others are selected.
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
// Selects a bitmap, brush or font; answers the previous one, nullptr on failure
// (a bitmap can be selected into one DC at a time; palettes go through
// SelectPalette).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground);
// Answers the number of entries realised (those of the selected palette).
uint32_t RealizePalette(HDC dc);
HGDIOBJ GetCurrentObject(HDC dc, TGdiObjectKind kind);
// The colour table of the DIB selected into dc (up to 8 bits per pixel).
uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, RGBQUAD* colors);
uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const RGBQUAD* colors);
// Drawing is immediate; kept for the callers that flush before touching bits.
bool GdiFlush();

// Text state kept for the text engine.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

// ---- drawing ----
// Copies width x height pixels from (srcX, srcY) of src to (x, y) of dst with a
// ternary raster operation (the pattern is dst's brush). The rectangle is
// clipped to both bitmaps; overlapping copies inside one bitmap are safe.
bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t srcX, int32_t srcY,
            uint32_t rop);
// Scales by nearest pixel (sampling pixel centres); a negative width or height
// mirrors. Clipped to both bitmaps pixel by pixel.
bool StretchBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t srcX,
                int32_t srcY, int32_t srcWidth, int32_t srcHeight, uint32_t rop);
bool PatBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
// Fills (left, top) .. (right, bottom), right and bottom excluded.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A one-pixel frame just inside rect.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// CLR_INVALID outside the bitmap.
COLORREF GetPixel(HDC dc, int32_t x, int32_t y);
// Answers the colour actually stored, CLR_INVALID outside.
COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color);

// ---- RAII ----
struct TGdiObjectDeleter {
    void operator()(TGdiObject* object) const { DeleteObject(object); }
};
struct TGdiDCDeleter {
    void operator()(TGdiDC* dc) const { DeleteDC(dc); }
};
using TUniqueBitmap = std::unique_ptr<TGdiBitmap, TGdiObjectDeleter>;
using TUniqueBrush = std::unique_ptr<TGdiBrush, TGdiObjectDeleter>;
using TUniquePalette = std::unique_ptr<TGdiPalette, TGdiObjectDeleter>;
using TUniqueDC = std::unique_ptr<TGdiDC, TGdiDCDeleter>;

// Selects an object for a scope and restores the previous one.
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ object) : m_DC(dc), m_Old(SelectObject(dc, object)) {}
    ~TSelectObject() {
        if (m_Old)
            SelectObject(m_DC, m_Old);
    }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;
    bool Ok() const { return m_Old != nullptr; }

private:
    HDC m_DC;
    HGDIOBJ m_Old;
};

}  // namespace Platform::Gdi
