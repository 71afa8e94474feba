#pragma once
// The objects behind the software GDI's handles. Handles are typed pointers to
// these objects; every live object and device context is registered, so a stale
// or foreign handle is refused with ERROR_INVALID_HANDLE instead of being
// followed. The text engine (a separate unit) derives its font object from
// TGdiFont and draws through the pixel helpers at the end of this header.
//
// Thread: GDI objects belong to the thread that uses them (the main thread);
// only the registry itself is guarded, so a check from another thread is safe.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Classes/Exception.h"
#include "Platform/Gdi/GdiTypes.h"

namespace Platform::Gdi {

enum class TGdiObjectKind { Bitmap, Brush, Palette, Font };

class TGdiObject {
public:
    virtual ~TGdiObject();
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;

    TGdiObjectKind Kind() const { return m_Kind; }
    // Stock objects live as long as the process; DeleteObject leaves them alone.
    bool IsStock() const { return m_Stock; }
    // Number of device contexts this object is selected into.
    int SelectCount() const { return m_SelectCount; }
    void AddSelect() { ++m_SelectCount; }
    void RemoveSelect() { --m_SelectCount; }

protected:
    // Registers the object as a live handle.
    TGdiObject(TGdiObjectKind kind, bool stock);

private:
    TGdiObjectKind m_Kind;
    bool m_Stock;
    int m_SelectCount = 0;
};

// A bitmap: a device-independent bitmap (DIB section) or a device bitmap that
// only GDI calls reach (bmBits nullptr). Rows are 4-byte aligned; Row(y) takes
// y counted from the top whatever the storage order.
class TGdiBitmap : public TGdiObject {
public:
    // Allocates width x height pixels of bitCount bits, zeroed. Raises nothing:
    // Bits() is nullptr when the memory could not be had (checked by the creator).
    TGdiBitmap(int32_t width, int32_t height, int bitCount, bool topDown, bool isDib, bool stock = false);

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    int BitCount() const { return m_BitCount; }
    int32_t Stride() const { return m_Stride; }
    bool IsDib() const { return m_IsDib; }
    bool TopDown() const { return m_TopDown; }
    uint8_t* Bits() const { return m_Bits.get(); }
    size_t ImageSize() const { return static_cast<size_t>(m_Stride) * static_cast<size_t>(m_Height); }
    uint8_t* Row(int32_t y) const {
        return m_Bits.get() +
               static_cast<size_t>(m_TopDown ? y : m_Height - 1 - y) * static_cast<size_t>(m_Stride);
    }

    // The colour table of formats up to 8 bits (2, 16 or 256 entries at most).
    std::vector<RGBQUAD>& ColorTable() { return m_ColorTable; }
    const std::vector<RGBQUAD>& ColorTable() const { return m_ColorTable; }
    // Drops the cached nearest-colour answers after the table changed.
    void ColorTableChanged();
    // The table index whose colour is nearest to quad (0x00RRGGBB, blue low).
    uint8_t NearestIndex(uint32_t quad);

    // Bytes per row for a width and bit count, or -1 beyond the limits.
    static int64_t StrideOf(int32_t width, int bitCount);

private:
    int32_t m_Width;
    int32_t m_Height;
    int m_BitCount;
    int32_t m_Stride;
    bool m_TopDown;
    bool m_IsDib;
    std::unique_ptr<uint8_t[]> m_Bits;
    std::vector<RGBQUAD> m_ColorTable;
    // Recent nearest-colour answers (quad -> index), a small direct-mapped cache.
    std::vector<uint64_t> m_NearestCache;
};

class TGdiBrush : public TGdiObject {
public:
    TGdiBrush(COLORREF color, bool isNull, bool stock = false)
        : TGdiObject(TGdiObjectKind::Brush, stock), m_Color(color & 0xFFFFFF), m_Null(isNull) {}
    COLORREF Color() const { return m_Color; }
    bool IsNull() const { return m_Null; }

private:
    COLORREF m_Color;
    bool m_Null;
};

class TGdiPalette : public TGdiObject {
public:
    TGdiPalette(std::vector<PALETTEENTRY> entries, bool stock = false)
        : TGdiObject(TGdiObjectKind::Palette, stock), m_Entries(std::move(entries)) {}
    std::vector<PALETTEENTRY>& Entries() { return m_Entries; }

private:
    std::vector<PALETTEENTRY> m_Entries;
};

// The seam for the text engine: it derives its font objects from this class
// (registered like every GDI object, selected with SelectObject, freed with
// DeleteObject).
class TGdiFont : public TGdiObject {
protected:
    TGdiFont() : TGdiObject(TGdiObjectKind::Font, false) {}
};

// A device context: the screen's (no drawing surface here; the window backend
// owns window surfaces) or a memory DC with one bitmap, brush, palette and font
// selected and the text state that the text engine reads.
class TGdiDC {
public:
    explicit TGdiDC(bool screen);
    ~TGdiDC();
    TGdiDC(const TGdiDC&) = delete;
    TGdiDC& operator=(const TGdiDC&) = delete;

    bool IsScreen() const { return m_Screen; }

    TGdiBitmap* m_Bitmap = nullptr;
    TGdiBrush* m_Brush = nullptr;
    TGdiPalette* m_Palette = nullptr;
    TGdiFont* m_Font = nullptr;
    COLORREF m_TextColor = 0;
    COLORREF m_BkColor = 0xFFFFFF;
    int m_BkMode = OPAQUE;

private:
    bool m_Screen;
};

using HGDIOBJ = TGdiObject*;
using HBITMAP = TGdiBitmap*;
using HBRUSH = TGdiBrush*;
using HPALETTE = TGdiPalette*;
using HFONT = TGdiFont*;
using HDC = TGdiDC*;

// Handle checks against the registry of live objects.
bool IsLiveObject(const TGdiObject* object);
bool IsLiveDC(const TGdiDC* dc);

// The thread's last GDI error (as the platform's GetLastError for GDI calls).
uint32_t GetLastError();
void SetLastError(uint32_t code);

// The platform's last-error exception.
class EGdiError : public Exception {
public:
    EGdiError(uint32_t code, std::string message) : Exception(std::move(message)), m_Code(code) {}
    uint32_t Code() const { return m_Code; }

private:
    uint32_t m_Code;
};
// Raises EGdiError with the thread's last error: "System Error. Code: %d.\n%s".
[[noreturn]] void RaiseLastGdiError();
std::string SysErrorMessage(uint32_t code);

// The fixed system palette of the software screen: 16 base colours (0-15 in the
// order of 4-bit images), a 6 x 6 x 6 colour cube (16-231) and 24 greys (232-255).
const PALETTEENTRY* SystemPalette();
inline constexpr int SystemPaletteSize = 256;

// Pixel helpers for the blit code and the text engine. A "quad" is a colour as
// a little-endian RGBQUAD: blue in bits 0-7, green 8-15, red 16-23.
inline uint32_t QuadFromColorRef(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ColorRefFromQuad(uint32_t q) {
    return QuadFromColorRef(q);
}
// Reads count pixels of row y from column x into out (caller clips).
void DecodeRow(const TGdiBitmap& bitmap, int32_t x, int32_t y, int32_t count, uint32_t* out);
// Writes count pixels into row y from column x (caller clips).
void EncodeRow(TGdiBitmap& bitmap, int32_t x, int32_t y, int32_t count, const uint32_t* in);
uint32_t DecodePixel(const TGdiBitmap& bitmap, int32_t x, int32_t y);
void EncodePixel(TGdiBitmap& bitmap, int32_t x, int32_t y, uint32_t quad);

}  // namespace Platform::Gdi
