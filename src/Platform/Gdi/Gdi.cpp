// Objects, device contexts and palettes of the software GDI.

#include "Platform/Gdi/Gdi.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <utility>

namespace Platform::Gdi {

namespace {

std::atomic<int> g_ScreenBits{24};

bool IsValidBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Stock objects are static, never deleted, selectable into any number of DCs.
struct TStockObjects {
    TGdiBrush WhiteBrush{RGB(255, 255, 255), false, true};
    TGdiBrush BlackBrush{RGB(0, 0, 0), false, true};
    TGdiBrush NullBrush{0, true, true};
    TGdiPalette DefaultPalette{std::vector<PALETTEENTRY>(SystemPalette(), SystemPalette() + 16), true};
    // What a fresh memory DC holds until a bitmap is selected.
    TGdiBitmap MonoBitmap{1, 1, 1, false, false, true};
};

// Stock objects and the screen DC outlive every static destructor that may
// still delete a DC at exit, so they are never freed.
TStockObjects& Stock() {
    static TStockObjects* stock = new TStockObjects;
    return *stock;
}

TGdiDC& ScreenDC() {
    static TGdiDC* screen = new TGdiDC(true);
    return *screen;
}

template <class T>
T* Fail(uint32_t code) {
    SetLastError(code);
    return nullptr;
}

bool CheckDC(HDC dc) {
    if (IsLiveDC(dc))
        return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

void Select(TGdiObject*& slot, TGdiObject* object) {
    if (slot)
        slot->RemoveSelect();
    slot = object;
    if (slot)
        slot->AddSelect();
}

template <class T>
T* SelectTyped(T*& slot, T* object) {
    T* old = slot;
    TGdiObject* s = slot;
    Select(s, object);
    slot = static_cast<T*>(s);
    return old;
}

}  // namespace

// ---- screen ----

int GetScreenBitsPerPixel() {
    return g_ScreenBits.load();
}

bool SetScreenBitsPerPixel(int bits) {
    if (!IsValidBitCount(bits))
        return false;
    g_ScreenBits.store(bits);
    return true;
}

HDC GetScreenDC() {
    return &ScreenDC();
}

int ReleaseDC(HDC dc) {
    return dc == &ScreenDC() ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!CheckDC(dc))
        return 0;
    int bits = GetScreenBitsPerPixel();
    switch (index) {
        case BITSPIXEL:
            return bits;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return bits <= 8 ? (1 << bits) : -1;
        case SIZEPALETTE:
            return bits <= 8 ? SystemPaletteSize : 0;
        case RASTERCAPS:
            return bits <= 8 ? RC_PALETTE : 0;
        default:
            return 0;
    }
}

uint32_t GetSystemPaletteEntries(HDC dc, uint32_t start, uint32_t count, PALETTEENTRY* entries) {
    if (dc && !CheckDC(dc))
        return 0;
    if (!entries)
        return SystemPaletteSize;
    if (start >= uint32_t(SystemPaletteSize))
        return 0;
    uint32_t n = std::min<uint32_t>(count, SystemPaletteSize - start);
    std::memcpy(entries, SystemPalette() + start, n * sizeof(PALETTEENTRY));
    return n;
}

// ---- objects ----

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, uint32_t usage, void** bits, void* section,
                         uint32_t offset) {
    if (bits)
        *bits = nullptr;
    if (dc && !CheckDC(dc))
        return nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || offset)
        return Fail<TGdiBitmap>(ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || !IsValidBitCount(h.biBitCount) ||
        h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return Fail<TGdiBitmap>(ERROR_INVALID_PARAMETER);
    bool topDown = h.biHeight < 0;
    int32_t height = topDown ? -h.biHeight : h.biHeight;
    if (TGdiBitmap::StrideOf(h.biWidth, h.biBitCount) < 0)
        return Fail<TGdiBitmap>(ERROR_INVALID_PARAMETER);
    auto bitmap = std::make_unique<TGdiBitmap>(h.biWidth, height, h.biBitCount, topDown, true);
    if (!bitmap->Bits())
        return Fail<TGdiBitmap>(ERROR_NOT_ENOUGH_MEMORY);
    if (h.biBitCount <= 8) {
        uint32_t max = 1u << h.biBitCount;
        uint32_t n = h.biClrUsed ? std::min(h.biClrUsed, max) : max;
        auto& table = bitmap->ColorTable();
        table.assign(info->bmiColors, info->bmiColors + n);
        bitmap->ColorTableChanged();
    }
    if (bits)
        *bits = bitmap->Bits();
    return bitmap.release();
}

HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height) {
    if (dc && !CheckDC(dc))
        return nullptr;
    if (width <= 0 || height <= 0)
        return Fail<TGdiBitmap>(ERROR_INVALID_PARAMETER);
    const TGdiBitmap* model = (dc && !dc->IsScreen()) ? dc->m_Bitmap : nullptr;
    int bitCount = model ? model->BitCount() : GetScreenBitsPerPixel();
    if (TGdiBitmap::StrideOf(width, bitCount) < 0)
        return Fail<TGdiBitmap>(ERROR_INVALID_PARAMETER);
    auto bitmap = std::make_unique<TGdiBitmap>(width, height, bitCount, false, false);
    if (!bitmap->Bits())
        return Fail<TGdiBitmap>(ERROR_NOT_ENOUGH_MEMORY);
    if (bitCount <= 8) {
        if (model) {
            bitmap->ColorTable() = model->ColorTable();
        } else {
            size_t n = size_t(1) << bitCount;
            auto& table = bitmap->ColorTable();
            for (size_t i = 0; i < n && i < size_t(SystemPaletteSize); ++i) {
                const PALETTEENTRY& e = SystemPalette()[i];
                table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
            }
        }
        bitmap->ColorTableChanged();
    }
    return bitmap.release();
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return new TGdiBrush(color, false);
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
        palette->palNumEntries > 256)
        return Fail<TGdiPalette>(ERROR_INVALID_PARAMETER);
    return new TGdiPalette(
        std::vector<PALETTEENTRY>(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries));
}

HGDIOBJ GetStockObject(int index) {
    switch (index) {
        case WHITE_BRUSH:
            return &Stock().WhiteBrush;
        case BLACK_BRUSH:
            return &Stock().BlackBrush;
        case NULL_BRUSH:
            return &Stock().NullBrush;
        case DEFAULT_PALETTE:
            return &Stock().DefaultPalette;
        default:
            return Fail<TGdiObject>(ERROR_INVALID_PARAMETER);
    }
}

bool DeleteObject(HGDIOBJ object) {
    if (!IsLiveObject(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (object->IsStock())
        return true;
    if (object->SelectCount() > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    delete object;
    return true;
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
    if (!IsLiveObject(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (object->Kind() == TGdiObjectKind::Palette) {
        if (!buffer)
            return int(sizeof(uint16_t));
        if (size < int(sizeof(uint16_t)))
            return 0;
        uint16_t n = uint16_t(static_cast<TGdiPalette*>(object)->Entries().size());
        std::memcpy(buffer, &n, sizeof n);
        return int(sizeof n);
    }
    if (object->Kind() != TGdiObjectKind::Bitmap || !buffer || size < int(sizeof(BITMAP))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto* b = static_cast<TGdiBitmap*>(object);
    BITMAP bm;
    bm.bmType = 0;
    bm.bmWidth = b->Width();
    bm.bmHeight = b->Height();
    bm.bmWidthBytes = b->Stride();
    bm.bmPlanes = 1;
    bm.bmBitsPixel = uint16_t(b->BitCount());
    bm.bmBits = b->IsDib() ? b->Bits() : nullptr;
    if (b->IsDib() && size >= int(sizeof(DIBSECTION))) {
        DIBSECTION ds;
        ds.dsBm = bm;
        ds.dsBmih.biWidth = b->Width();
        ds.dsBmih.biHeight = b->TopDown() ? -b->Height() : b->Height();
        ds.dsBmih.biBitCount = uint16_t(b->BitCount());
        ds.dsBmih.biCompression = BI_RGB;
        ds.dsBmih.biSizeImage = uint32_t(b->ImageSize());
        ds.dsBmih.biClrUsed = b->BitCount() <= 8 ? uint32_t(b->ColorTable().size()) : 0;
        std::memcpy(buffer, &ds, sizeof ds);
        return int(sizeof ds);
    }
    std::memcpy(buffer, &bm, sizeof bm);
    return int(sizeof bm);
}

uint32_t GetPaletteEntries(HPALETTE palette, uint32_t start, uint32_t count, PALETTEENTRY* entries) {
    if (!IsLiveObject(palette) || palette->Kind() != TGdiObjectKind::Palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto& e = palette->Entries();
    if (!entries)
        return uint32_t(e.size());
    if (start >= e.size())
        return 0;
    uint32_t n = std::min<uint32_t>(count, uint32_t(e.size()) - start);
    std::memcpy(entries, e.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

// ---- device contexts ----

HDC CreateCompatibleDC(HDC dc) {
    if (dc && !CheckDC(dc))
        return nullptr;
    auto* memory = new TGdiDC(false);
    SelectTyped(memory->m_Bitmap, &Stock().MonoBitmap);
    SelectTyped(memory->m_Brush, &Stock().WhiteBrush);
    SelectTyped(memory->m_Palette, &Stock().DefaultPalette);
    return memory;
}

bool DeleteDC(HDC dc) {
    if (!CheckDC(dc) || dc->IsScreen())
        return false;
    SelectTyped<TGdiBitmap>(dc->m_Bitmap, nullptr);
    SelectTyped<TGdiBrush>(dc->m_Brush, nullptr);
    SelectTyped<TGdiPalette>(dc->m_Palette, nullptr);
    SelectTyped<TGdiFont>(dc->m_Font, nullptr);
    delete dc;
    return true;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!CheckDC(dc))
        return nullptr;
    if (!IsLiveObject(object))
        return Fail<TGdiObject>(ERROR_INVALID_HANDLE);
    switch (object->Kind()) {
        case TGdiObjectKind::Bitmap: {
            auto* bitmap = static_cast<TGdiBitmap*>(object);
            if (dc->IsScreen())
                return Fail<TGdiObject>(ERROR_INVALID_PARAMETER);
            if (bitmap == dc->m_Bitmap)
                return bitmap;
            if (bitmap->SelectCount() > 0 && !bitmap->IsStock())
                return Fail<TGdiObject>(ERROR_INVALID_PARAMETER);
            return SelectTyped(dc->m_Bitmap, bitmap);
        }
        case TGdiObjectKind::Brush:
            return SelectTyped(dc->m_Brush, static_cast<TGdiBrush*>(object));
        case TGdiObjectKind::Font: {
            TGdiFont* old = SelectTyped(dc->m_Font, static_cast<TGdiFont*>(object));
            // A DC without a font before answers the new one, so the caller's
            // restore is harmless; the text engine supplies its default.
            return old ? static_cast<HGDIOBJ>(old) : object;
        }
        case TGdiObjectKind::Palette:
            return Fail<TGdiObject>(ERROR_INVALID_PARAMETER);
    }
    return nullptr;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool /*forceBackground*/) {
    if (!CheckDC(dc))
        return nullptr;
    if (!IsLiveObject(palette) || palette->Kind() != TGdiObjectKind::Palette)
        return Fail<TGdiPalette>(ERROR_INVALID_HANDLE);
    return SelectTyped(dc->m_Palette, palette);
}

uint32_t RealizePalette(HDC dc) {
    if (!CheckDC(dc) || !dc->m_Palette)
        return 0;
    return uint32_t(dc->m_Palette->Entries().size());
}

HGDIOBJ GetCurrentObject(HDC dc, TGdiObjectKind kind) {
    if (!CheckDC(dc))
        return nullptr;
    switch (kind) {
        case TGdiObjectKind::Bitmap:
            return dc->m_Bitmap;
        case TGdiObjectKind::Brush:
            return dc->m_Brush;
        case TGdiObjectKind::Palette:
            return dc->m_Palette;
        case TGdiObjectKind::Font:
            return dc->m_Font;
    }
    return nullptr;
}

uint32_t GetDIBColorTable(HDC dc, uint32_t start, uint32_t count, RGBQUAD* colors) {
    if (!CheckDC(dc) || !dc->m_Bitmap || !colors)
        return 0;
    const auto& table = dc->m_Bitmap->ColorTable();
    if (!dc->m_Bitmap->IsDib() || start >= table.size())
        return 0;
    uint32_t n = std::min<uint32_t>(count, uint32_t(table.size()) - start);
    std::memcpy(colors, table.data() + start, n * sizeof(RGBQUAD));
    return n;
}

uint32_t SetDIBColorTable(HDC dc, uint32_t start, uint32_t count, const RGBQUAD* colors) {
    if (!CheckDC(dc) || !dc->m_Bitmap || !colors)
        return 0;
    TGdiBitmap* bitmap = dc->m_Bitmap;
    auto& table = bitmap->ColorTable();
    if (!bitmap->IsDib() || bitmap->IsStock() || start >= table.size())
        return 0;
    uint32_t n = std::min<uint32_t>(count, uint32_t(table.size()) - start);
    std::memcpy(table.data() + start, colors, n * sizeof(RGBQUAD));
    bitmap->ColorTableChanged();
    return n;
}

bool GdiFlush() {
    return true;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!CheckDC(dc))
        return CLR_INVALID;
    return std::exchange(dc->m_TextColor, color);
}
COLORREF GetTextColor(HDC dc) {
    return CheckDC(dc) ? dc->m_TextColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (!CheckDC(dc))
        return CLR_INVALID;
    return std::exchange(dc->m_BkColor, color);
}
COLORREF GetBkColor(HDC dc) {
    return CheckDC(dc) ? dc->m_BkColor : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
    if (!CheckDC(dc) || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->m_BkMode, mode);
}
int GetBkMode(HDC dc) {
    return CheckDC(dc) ? dc->m_BkMode : 0;
}

}  // namespace Platform::Gdi
