#include "Graphics/KivGdiBitmap.h"

#include <cstring>
#include <mutex>

#include "Graphics/KivBitmapGlobals.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Gdi/BmpFile.h"

using namespace Platform::Gdi;

namespace {

std::mutex g_UnitLock;
bool g_Initialized = false;

struct TUnitFinalizer {
    ~TUnitFinalizer() { KivGdiBitmapFinalization(); }
};

void EnsureInitialized() {
    static std::once_flag once;
    std::call_once(once, [] {
        KivGdiBitmapInitialization();
        static TUnitFinalizer finalizer;
    });
}

// A memory DC with a bitmap selected for the length of a scope.
class TTempDC {
public:
    explicit TTempDC(HBITMAP bitmap) : m_DC(CreateCompatibleDC(nullptr)) {
        if (!m_DC)
            RaiseLastGdiError();
        m_Old = SelectObject(m_DC, bitmap);
        if (!m_Old) {
            DeleteDC(m_DC);
            RaiseLastGdiError();
        }
    }
    ~TTempDC() {
        SelectObject(m_DC, m_Old);
        DeleteDC(m_DC);
    }
    TTempDC(const TTempDC&) = delete;
    TTempDC& operator=(const TTempDC&) = delete;
    HDC Get() const { return m_DC; }

private:
    HDC m_DC;
    HGDIOBJ m_Old = nullptr;
};

RECT ToRect(const TRect& r) {
    return RECT{r.Left, r.Top, r.Right, r.Bottom};
}

}  // namespace

void KivGdiBitmapInitialization() {
    std::lock_guard<std::mutex> guard(g_UnitLock);
    if (g_Initialized)
        return;
    DWriteLn("KivGdiBitmap.Initialization");
    g_Initialized = true;
}

void KivGdiBitmapFinalization() {
    std::lock_guard<std::mutex> guard(g_UnitLock);
    if (!g_Initialized)
        return;
    DWriteLn("KivGdiBitmap.Finalization");
    g_Initialized = false;
}

// ---- free functions ----

TPixelFormat BitsToPixelFormat(int32_t bits) {
    return PixelFormatOfBits(bits);
}

int32_t PixelFormatToBits(TPixelFormat format) {
    return BitsOfPixelFormat(format);
}

TPixelFormat ScreenPixelFormat() {
    HDC screen = GetScreenDC();
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(screen);
    return BitsToPixelFormat(bits);
}

// ---- TKivMemoryBitmap ----

TKivMemoryBitmap::~TKivMemoryBitmap() {
    SetSize(0);
}

void TKivMemoryBitmap::Release() {
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void TKivMemoryBitmap::SetSize(int32_t newSize) {
    if (newSize < 0)
        newSize = 0;
    if (newSize == m_Size)
        return;
    m_Data.reset();
    m_Size = newSize;
    // Zeroed, so row padding and pixels nobody painted never carry old heap
    // contents into a saved stream or collection.
    if (newSize != 0)
        m_Data.reset(new uint8_t[static_cast<size_t>(newSize)]());
}

// ---- TKivGdiBitmap ----

TKivGdiBitmap::TKivGdiBitmap() {
    EnsureInitialized();
    m_Header.biSize = sizeof(BITMAPINFOHEADER);
    m_Header.biPlanes = 1;
}

TKivGdiBitmap::~TKivGdiBitmap() {
    SetSize(0, 0, false, m_PixelFormat);
    FreeColorTable();
}

void TKivGdiBitmap::Release() {
    if (--m_RefCount == 0)
        delete this;
}

void TKivGdiBitmap::SetSize(int32_t width, int32_t height, bool keepContents, TPixelFormat pixelFormat) {
    FreeDC();
    FreePalette();
    m_PixelFormat = pixelFormat;
    m_Header.biWidth = width;
    m_Header.biHeight = height;
    m_Header.biBitCount = uint16_t(PixelFormatToBits(pixelFormat));
    if (m_Header.biBitCount == 0)
        m_PixelFormat = pfDevice;
    m_Stride = int32_t(((int64_t(m_Header.biBitCount) * width + 31) >> 3) & ~int64_t(3));
    const int32_t absHeight = height < 0 ? -height : height;
    m_Header.biSizeImage = uint32_t(int64_t(absHeight) * m_Stride);

    HBITMAP old = m_Handle;
    m_Handle = nullptr;
    m_Bits = nullptr;
    HBITMAP fresh = nullptr;
    if (width == 0 || height == 0) {
        m_Empty = true;
    } else {
        m_Empty = false;
        if (!keepContents && old) {
            DeleteObject(old);
            old = nullptr;
        }
        if (m_PixelFormat != pfDevice) {
            m_Header.biCompression = BI_RGB;
            BITMAPINFO info{};
            if (m_Header.biBitCount > 8) {
                FreeColorTable();
                info.bmiHeader = m_Header;
            } else {
                RGBQUAD* table = GetColorTable();
                info.bmiHeader = m_Header;
                std::memcpy(info.bmiColors, table, 256 * sizeof(RGBQUAD));
            }
            void* bits = nullptr;
            fresh = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            m_Bits = static_cast<uint8_t*>(bits);
        } else {
            HDC screen = GetScreenDC();
            fresh = CreateCompatibleBitmap(screen, width, absHeight);
            ReleaseDC(screen);
        }
        if (!fresh) {
            uint32_t error = GetLastError();
            if (old)
                DeleteObject(old);
            m_Empty = true;
            SetLastError(error);
            RaiseLastGdiError();
        }
    }
    if (keepContents && old) {
        if (fresh) {
            TTempDC from(old), to(fresh);
            BitBlt(to.Get(), 0, 0, width, absHeight, from.Get(), 0, 0, SRCCOPY);
        }
        DeleteObject(old);
    } else if (old) {
        // An empty size frees the old bitmap too.
        DeleteObject(old);
    }
    m_Handle = fresh;
}

uint8_t* TKivGdiBitmap::GetBits() {
    GdiFlush();
    return m_Bits;
}

HDC TKivGdiBitmap::GetDC() {
    if (!m_DC) {
        HDC dc = CreateCompatibleDC(nullptr);
        if (!dc)
            RaiseLastGdiError();
        m_DC = dc;
        if (m_Handle)
            m_OldBitmap = SelectObject(m_DC, m_Handle);
        if (m_Palette) {
            m_OldPalette = SelectPalette(m_DC, m_Palette, false);
            RealizePalette(m_DC);
        }
    }
    return m_DC;
}

void TKivGdiBitmap::FreeDC() {
    if (!m_DC)
        return;
    if (m_OldBitmap)
        SelectObject(m_DC, m_OldBitmap);
    if (m_OldPalette)
        SelectPalette(m_DC, m_OldPalette, false);
    DeleteDC(m_DC);
    m_DC = nullptr;
    m_OldBitmap = nullptr;
    m_OldPalette = nullptr;
}

RGBQUAD* TKivGdiBitmap::GetColorTable() {
    if (!m_ColorTable) {
        m_ColorTable = std::make_unique<RGBQUAD[]>(256);
        PALETTEENTRY entries[256];
        HDC screen = GetScreenDC();
        uint32_t n = GetSystemPaletteEntries(screen, 0, 256, entries);
        ReleaseDC(screen);
        m_Header.biClrUsed = n;
        m_Header.biClrImportant = 0;
        for (uint32_t i = 0; i < n; ++i)
            m_ColorTable[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    }
    return m_ColorTable.get();
}

void TKivGdiBitmap::FreeColorTable() {
    m_ColorTable.reset();
}

HPALETTE TKivGdiBitmap::GetPalette() {
    if (!m_Palette) {
        RGBQUAD* table = GetColorTable();
        LOGPALETTE logical;
        logical.palVersion = 0x300;
        uint32_t n = m_Header.biClrUsed > 256 ? 256 : m_Header.biClrUsed;
        logical.palNumEntries = uint16_t(n);
        for (uint32_t i = 0; i < n; ++i)
            logical.palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
        m_Palette = CreatePalette(&logical);
        if (m_Palette && m_DC) {
            m_OldPalette = SelectPalette(m_DC, m_Palette, false);
            RealizePalette(m_DC);
        }
    }
    return m_Palette;
}

void TKivGdiBitmap::FreePalette() {
    if (!m_Palette)
        return;
    if (m_DC && m_OldPalette) {
        SelectPalette(m_DC, m_OldPalette, false);
        m_OldPalette = nullptr;
    }
    DeleteObject(m_Palette);
    m_Palette = nullptr;
}

void TKivGdiBitmap::TakeColorTable(const RGBQUAD* colors, uint32_t count) {
    if (m_PixelFormat == pfDevice || PixelFormatToBits(m_PixelFormat) > 8 || count == 0)
        return;
    RGBQUAD* table = GetColorTable();
    std::memcpy(table, colors, count * sizeof(RGBQUAD));
    m_Header.biClrUsed = count;
    SetDIBColorTable(GetDC(), 0, count, table);
}

void TKivGdiBitmap::AssignFromHandle(HBITMAP bitmap) {
    DIBSECTION section{};
    if (!GetObject(bitmap, int(sizeof section), &section))
        RaiseLastGdiError();
    const TPixelFormat format =
        m_KeepPixelFormat ? m_PixelFormat : BitsToPixelFormat(section.dsBm.bmBitsPixel);
    const int32_t height = section.dsBm.bmHeight < 0 ? -section.dsBm.bmHeight : section.dsBm.bmHeight;
    SetSize(section.dsBm.bmWidth, height, false, format);
    if (m_Empty)
        return;
    TTempDC temp(bitmap);
    m_Header.biClrUsed = section.dsBmih.biClrUsed;
    m_Header.biClrImportant = section.dsBmih.biClrImportant;
    HPALETTE oldPalette = nullptr;
    if (m_Header.biClrUsed != 0) {
        RGBQUAD* table = GetColorTable();
        uint32_t n = GetDIBColorTable(temp.Get(), 0, 256, table);
        m_Header.biClrUsed = n;
        if (m_PixelFormat != pfDevice)
            SetDIBColorTable(GetDC(), 0, n, table);
        HPALETTE palette = GetPalette();
        if (palette) {
            oldPalette = SelectPalette(temp.Get(), palette, false);
            RealizePalette(temp.Get());
        }
    }
    BitBlt(GetDC(), 0, 0, GetWidth(), GetHeight(), temp.Get(), 0, 0, SRCCOPY);
    if (oldPalette)
        SelectPalette(temp.Get(), oldPalette, false);
}

void TKivGdiBitmap::LoadFromFile(const std::string& fileName) {
    const std::string native = KivNativePath(fileName);
    HBITMAP loaded =
        LoadImageA(nullptr, native.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (loaded) {
        TUniqueBitmap owner(loaded);
        AssignFromHandle(loaded);
        return;
    }
    // The class library's bitmap reports why the file is refused.
    TBitmap bitmap;
    bitmap.LoadFromFile(native);
    AssignFromHandle(bitmap.GetHandle());
}

void TKivGdiBitmap::SaveToFile(const std::string& fileName) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(m_PixelFormat);
    bitmap.SetSize(GetWidth(), GetHeight());
    if (!bitmap.GetEmpty()) {
        HDC target = bitmap.GetCanvas().GetHandle();
        // Formats of up to 8 bits keep this bitmap's own colours.
        if (m_ColorTable && PixelFormatToBits(m_PixelFormat) <= 8 && m_PixelFormat != pfDevice)
            SetDIBColorTable(target, 0, m_Header.biClrUsed, m_ColorTable.get());
        BitBlt(target, 0, 0, GetWidth(), GetHeight(), GetDC(), 0, 0, SRCCOPY);
    }
    bitmap.SaveToFile(KivNativePath(fileName));
}

void TKivGdiBitmap::Assign(TPersistent* source) {
    if (!source || source == this)
        return;
    if (auto* bitmap = dynamic_cast<TBitmap*>(source))
        return AssignFromBitmap(bitmap);
    if (auto* gdi = dynamic_cast<TKivGdiBitmap*>(source))
        return AssignFromGdiBitmap(gdi);
    TPersistent::Assign(source);
}

void TKivGdiBitmap::AssignFromGdiBitmap(TKivGdiBitmap* source) {
    if (!source || source == this)
        return;
    SetSize(source->GetWidth(), source->GetHeight(), false,
            m_KeepPixelFormat ? m_PixelFormat : source->GetPixelFormat());
    if (m_Empty || source->GetEmpty())
        return;
    if (source->m_ColorTable && source->GetPixelFormat() == m_PixelFormat)
        TakeColorTable(source->m_ColorTable.get(), source->m_Header.biClrUsed);
    BitBlt(GetDC(), 0, 0, GetWidth(), GetHeight(), source->GetDC(), 0, 0, SRCCOPY);
}

void TKivGdiBitmap::AssignFromBitmap(TBitmap* source) {
    if (!source)
        return;
    SetSize(source->GetWidth(), source->GetHeight(), false,
            m_KeepPixelFormat ? m_PixelFormat : source->GetPixelFormat());
    if (m_Empty || source->GetEmpty())
        return;
    HDC from = source->GetCanvas().GetHandle();
    if (source->GetPixelFormat() == m_PixelFormat) {
        RGBQUAD colors[256];
        uint32_t n = GetDIBColorTable(from, 0, 256, colors);
        if (n)
            TakeColorTable(colors, n);
    }
    BitBlt(GetDC(), 0, 0, GetWidth(), GetHeight(), from, 0, 0, SRCCOPY);
}

void TKivGdiBitmap::FillRect(const TRect& rect, uint32_t color) {
    TKivGdiLockGuard lock;
    TBrush* brush = SharedBrush();
    brush->SetColor(color & 0xFFFFFF);
    RECT r = ToRect(rect);
    Platform::Gdi::FillRect(GetDC(), &r, brush->GetHandle());
}

void TKivGdiBitmap::FrameRect(const TRect& rect, int32_t sideWidth, int32_t bandHeight, uint32_t color) {
    TKivGdiLockGuard lock;
    TBrush* brush = SharedBrush();
    brush->SetColor(color & 0xFFFFFF);
    HDC dc = GetDC();
    if (sideWidth == 1 && bandHeight == 1) {
        RECT r = ToRect(rect);
        Platform::Gdi::FrameRect(dc, &r, brush->GetHandle());
        return;
    }
    const RECT bands[4] = {
        {rect.Left, rect.Top, rect.Left + sideWidth, rect.Bottom},
        {rect.Right - sideWidth, rect.Top, rect.Right, rect.Bottom},
        {rect.Left, rect.Top, rect.Right, rect.Top + bandHeight},
        {rect.Left, rect.Bottom - bandHeight, rect.Right, rect.Bottom},
    };
    for (const RECT& band : bands) Platform::Gdi::FillRect(dc, &band, brush->GetHandle());
}

void TKivGdiBitmap::Rotate(int32_t mode) {
    const int32_t w = GetWidth(), h = GetHeight();
    TKivGdiBitmapRef temp = TKivGdiBitmapRef::Make();
    temp->SetSize(w, h, false, m_PixelFormat);
    if (mode < 1 || mode > 3)
        return;
    if (m_Empty)
        return;
    // The turned copy keeps this image's own colours.
    if (m_ColorTable)
        temp->TakeColorTable(m_ColorTable.get(), m_Header.biClrUsed);
    HDC from = GetDC();
    HDC to = temp->GetDC();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            COLORREF c = GetPixel(from, x, y);
            switch (mode) {
                case 1:
                    SetPixel(to, h - 1 - y, x, c);
                    break;
                case 2:
                    SetPixel(to, w - 1 - x, h - 1 - y, c);
                    break;
                default:
                    SetPixel(to, y, w - 1 - x, c);
                    break;
            }
        }
    }
    AssignFromGdiBitmap(temp.get());
}
