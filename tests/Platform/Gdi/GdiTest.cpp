// The software GDI: objects, DCs, blits between every pair of formats, fills,
// pixels, palettes and the text seam.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <vector>

#include "KivTest.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Gdi/GdiText.h"

using namespace Platform::Gdi;

namespace {

class GdiTest : public KivTest {};

// A DIB with the table the suite gives each depth: 1 bit black and white, 4 and
// 8 bits the first 16 or 256 system colours.
HBITMAP MakeDib(int32_t width, int32_t height, int bits) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = uint16_t(bits);
    if (bits <= 8) {
        uint32_t n = 1u << bits;
        info.bmiHeader.biClrUsed = n;
        for (uint32_t i = 0; i < n; ++i) {
            const PALETTEENTRY& e = SystemPalette()[i];
            info.bmiColors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
        if (bits == 1)
            info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    }
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

// A memory DC with a bitmap selected, both freed at the end.
struct TCanvasDC {
    TUniqueBitmap Bitmap;
    TUniqueDC DC;
    HGDIOBJ Old = nullptr;
    TCanvasDC(int32_t w, int32_t h, int bits) : Bitmap(MakeDib(w, h, bits)), DC(CreateCompatibleDC(nullptr)) {
        Old = SelectObject(DC.get(), Bitmap.get());
    }
    ~TCanvasDC() { SelectObject(DC.get(), Old); }
    HDC operator*() const { return DC.get(); }
};

bool Representable(COLORREF c, int bits) {
    auto in5 = [](uint8_t v) { return v == uint8_t(((v >> 3) << 3) | (v >> 5)); };
    switch (bits) {
        case 1:
            return c == 0 || c == 0xFFFFFF;
        case 4:
        case 8: {
            int n = bits == 4 ? 16 : 256;
            for (int i = 0; i < n; ++i) {
                const PALETTEENTRY& e = SystemPalette()[i];
                if (RGB(e.peRed, e.peGreen, e.peBlue) == c)
                    return true;
            }
            return false;
        }
        case 16:
            return in5(GetRValue(c)) && in5(GetGValue(c)) && in5(GetBValue(c));
        default:
            return true;
    }
}

TEST_F(GdiTest, DibIsBottomUpWithFourByteStride) {
    TUniqueBitmap dib(MakeDib(5, 3, 24));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->Stride(), 16);
    EXPECT_EQ(dib->Row(2), dib->Bits());  // the bottom row comes first
    EXPECT_EQ(dib->Row(0), dib->Bits() + 32);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(dib.get(), int(sizeof ds), &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 5);
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(ds.dsBm.bmBits, dib->Bits());
    EXPECT_EQ(ds.dsBmih.biSizeImage, 48u);
    for (auto [w, bits, stride] : {std::tuple{1, 1, 4}, std::tuple{33, 1, 8}, std::tuple{9, 4, 8},
                                   std::tuple{5, 8, 8}, std::tuple{3, 16, 8}, std::tuple{3, 32, 12}}) {
        TUniqueBitmap b(MakeDib(w, 2, bits));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Stride(), stride) << w << "x" << bits;
    }
}

TEST_F(GdiTest, CreateDibSectionRefusesBadHeaders) {
    struct Case {
        const char* Name;
        int32_t Width, Height;
        uint16_t Bits, Planes;
        uint32_t Compression;
        uint32_t Error;
    } cases[] = {
        {"bit count 2", 4, 4, 2, 1, BI_RGB, ERROR_INVALID_PARAMETER},
        {"width 0", 0, 4, 24, 1, BI_RGB, ERROR_INVALID_PARAMETER},
        {"negative width", -4, 4, 24, 1, BI_RGB, ERROR_INVALID_PARAMETER},
        {"height 0", 4, 0, 24, 1, BI_RGB, ERROR_INVALID_PARAMETER},
        {"lowest height", 4, INT32_MIN, 24, 1, BI_RGB, ERROR_INVALID_PARAMETER},
        {"two planes", 4, 4, 24, 2, BI_RGB, ERROR_INVALID_PARAMETER},
        {"run-length", 4, 4, 8, 1, BI_RLE8, ERROR_INVALID_PARAMETER},
        {"too wide", 70000, 1, 24, 1, BI_RGB, ERROR_INVALID_PARAMETER},
        {"too large", 60000, 60000, 32, 1, BI_RGB, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const Case& c : cases) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = c.Width;
        info.bmiHeader.biHeight = c.Height;
        info.bmiHeader.biBitCount = c.Bits;
        info.bmiHeader.biPlanes = c.Planes;
        info.bmiHeader.biCompression = c.Compression;
        void* bits = reinterpret_cast<void*>(1);
        SetLastError(0);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.Name;
        EXPECT_EQ(bits, nullptr) << c.Name;
        EXPECT_EQ(GetLastError(), c.Error) << c.Name;
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST_F(GdiTest, TopDownDibRowsAndClampedColourTable) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = -3;
    info.bmiHeader.biBitCount = 1;
    info.bmiHeader.biClrUsed = 256;  // more than one bit can index
    TUniqueBitmap b(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Row(0), b->Bits());
    EXPECT_EQ(b->ColorTable().size(), 2u);
}

TEST_F(GdiTest, SelectionRulesAndHandleChecks) {
    TUniqueDC dc(CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    HGDIOBJ mono = GetCurrentObject(dc.get(), TGdiObjectKind::Bitmap);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(static_cast<HBITMAP>(mono)->BitCount(), 1);
    // Nothing is drawn on the shared stock bitmap.
    EXPECT_EQ(SetPixel(dc.get(), 0, 0, RGB(255, 255, 255)), CLR_INVALID);
    HBITMAP bitmap = MakeDib(4, 4, 24);
    EXPECT_EQ(SelectObject(dc.get(), bitmap), mono);
    // One DC at a time, and no deletion while selected.
    TUniqueDC other(CreateCompatibleDC(nullptr));
    EXPECT_EQ(SelectObject(other.get(), bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_TRUE(IsLiveObject(bitmap));
    EXPECT_EQ(SelectObject(dc.get(), mono), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    // A stale handle is refused, not followed.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SelectObject(dc.get(), bitmap), nullptr);
    // Stock objects stay.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(IsLiveObject(GetStockObject(WHITE_BRUSH)));
    // Deleting a DC deselects what it held.
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    SelectObject(dc.get(), brush);
    EXPECT_FALSE(DeleteObject(brush));
    dc.reset();
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteDC(GetScreenDC()));
}

TEST_F(GdiTest, BitBltBetweenEveryPairOfFormatsRoundTrips) {
    const int formats[] = {1, 4, 8, 16, 24, 32};
    // Candidate colours: the system palette, greys of 5-bit steps and random ones.
    std::vector<COLORREF> pool;
    for (int i = 0; i < 256; ++i)
        pool.push_back(RGB(SystemPalette()[i].peRed, SystemPalette()[i].peGreen, SystemPalette()[i].peBlue));
    for (int v = 0; v < 32; ++v) {
        uint8_t c = uint8_t((v << 3) | (v >> 2));
        pool.push_back(RGB(c, uint8_t(255 - c), c));
    }
    std::mt19937 rng(42);
    for (int i = 0; i < 64; ++i) pool.push_back(rng() & 0xFFFFFF);
    const int32_t w = 13, h = 5;
    for (int a : formats)
        for (int b : formats) {
            std::vector<COLORREF> colors;
            for (COLORREF c : pool)
                if (Representable(c, a) && Representable(c, b))
                    colors.push_back(c);
            ASSERT_GE(colors.size(), 2u);
            TCanvasDC original(w, h, 24), first(w + 5, h + 2, a), second(w + 1, h, b), back(w, h, 24);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    SetPixel(*original, x, y, colors[size_t(y * w + x) % colors.size()]);
            // Odd offsets exercise the packing of 1 and 4 bit rows.
            ASSERT_TRUE(BitBlt(*first, 3, 1, w, h, *original, 0, 0, SRCCOPY));
            ASSERT_TRUE(BitBlt(*second, 1, 0, w, h, *first, 3, 1, SRCCOPY));
            ASSERT_TRUE(BitBlt(*back, 0, 0, w, h, *second, 1, 0, SRCCOPY));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(GetPixel(*back, x, y), GetPixel(*original, x, y))
                        << a << " -> " << b << " at " << x << "," << y;
        }
}

TEST_F(GdiTest, ConversionsToFewerBitsPickTheNearestColour) {
    TCanvasDC src(3, 1, 24), eight(3, 1, 8), sixteen(3, 1, 16), mono(3, 1, 1);
    SetPixel(*src, 0, 0, RGB(250, 5, 5));
    SetPixel(*src, 1, 0, RGB(100, 100, 100));
    SetPixel(*src, 2, 0, RGB(0x13, 0x57, 0x9B));
    BitBlt(*eight, 0, 0, 3, 1, *src, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(*eight, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(*eight, 1, 0), RGB(102, 102, 102));
    BitBlt(*sixteen, 0, 0, 3, 1, *src, 0, 0, SRCCOPY);
    // 0x13 -> 2 -> 0x10, 0x57 -> 10 -> 0x52, 0x9B -> 19 -> 0x9C.
    EXPECT_EQ(GetPixel(*sixteen, 2, 0), RGB(0x10, 0x52, 0x9C));
    BitBlt(*mono, 0, 0, 3, 1, *src, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(*mono, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(*mono, 1, 0), RGB(0, 0, 0));
}

TEST_F(GdiTest, BitBltClipsAndHandlesOverlap) {
    TCanvasDC dst(4, 4, 24), src(4, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(*src, x, y, RGB(x, y, 9));
    // Partly outside both bitmaps: only the part inside both is copied.
    ASSERT_TRUE(BitBlt(*dst, -1, 2, 4, 4, *src, 0, -1, SRCCOPY));
    EXPECT_EQ(GetPixel(*dst, 0, 3), RGB(1, 0, 9));
    EXPECT_EQ(GetPixel(*dst, 2, 3), RGB(3, 0, 9));
    EXPECT_EQ(GetPixel(*dst, 0, 2), RGB(0, 0, 0));  // its source row lies outside
    EXPECT_EQ(GetPixel(*dst, 3, 3), RGB(0, 0, 0));
    // Overlapping copy inside one bitmap, in both directions.
    ASSERT_TRUE(BitBlt(*src, 1, 1, 3, 3, *src, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(*src, 3, 3), RGB(2, 2, 9));
    EXPECT_EQ(GetPixel(*src, 1, 1), RGB(0, 0, 9));
    ASSERT_TRUE(BitBlt(*src, 0, 0, 3, 3, *src, 1, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(*src, 0, 0), RGB(0, 0, 9));
    EXPECT_EQ(GetPixel(*src, 2, 2), RGB(2, 2, 9));
    // The same in a format that goes through colour conversion.
    TCanvasDC four(8, 1, 4);
    for (int x = 0; x < 8; ++x)
        SetPixel(*four, x, 0,
                 RGB(SystemPalette()[x].peRed, SystemPalette()[x].peGreen, SystemPalette()[x].peBlue));
    COLORREF third = GetPixel(*four, 2, 0);
    ASSERT_TRUE(BitBlt(*four, 3, 0, 5, 1, *four, 1, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(*four, 4, 0), third);
    EXPECT_FALSE(BitBlt(GetScreenDC(), 0, 0, 1, 1, *four, 0, 0, SRCCOPY));
}

TEST_F(GdiTest, RasterOperations) {
    TCanvasDC dst(1, 1, 24), src(1, 1, 24);
    SetPixel(*src, 0, 0, RGB(0xF0, 0x0F, 0x55));
    HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
    HGDIOBJ oldBrush = SelectObject(*dst, brush);
    struct Case {
        uint32_t Rop;
        COLORREF Expected;
    } cases[] = {
        {SRCCOPY, RGB(0xF0, 0x0F, 0x55)},
        {SRCPAINT, RGB(0xFC, 0x3F, 0x55)},
        {SRCAND, RGB(0x30, 0x00, 0x00)},
        {SRCINVERT, RGB(0xCC, 0x3F, 0x55)},
        {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xAA)},
        {BLACKNESS, 0},
        {WHITENESS, 0xFFFFFF},
        {PATCOPY, RGB(0x11, 0x22, 0x33)},
        {DSTINVERT, RGB(0xC3, 0xCF, 0xFF)},
    };
    for (const Case& c : cases) {
        SetPixel(*dst, 0, 0, RGB(0x3C, 0x30, 0x00));
        ASSERT_TRUE(BitBlt(*dst, 0, 0, 1, 1, *src, 0, 0, c.Rop)) << std::hex << c.Rop;
        EXPECT_EQ(GetPixel(*dst, 0, 0), c.Expected) << std::hex << c.Rop;
    }
    SetPixel(*dst, 0, 0, 0);
    EXPECT_TRUE(PatBlt(*dst, 0, 0, 1, 1, PATCOPY));
    EXPECT_EQ(GetPixel(*dst, 0, 0), RGB(0x11, 0x22, 0x33));
    EXPECT_FALSE(PatBlt(*dst, 0, 0, 1, 1, SRCCOPY));
    SelectObject(*dst, oldBrush);
    DeleteObject(brush);
}

TEST_F(GdiTest, StretchBltScalesAndMirrors) {
    TCanvasDC src(2, 2, 24), big(4, 4, 24), small(1, 1, 24), mirror(2, 2, 24);
    SetPixel(*src, 0, 0, RGB(1, 0, 0));
    SetPixel(*src, 1, 0, RGB(2, 0, 0));
    SetPixel(*src, 0, 1, RGB(3, 0, 0));
    SetPixel(*src, 1, 1, RGB(4, 0, 0));
    ASSERT_TRUE(StretchBlt(*big, 0, 0, 4, 4, *src, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(*big, 1, 1), RGB(1, 0, 0));
    EXPECT_EQ(GetPixel(*big, 2, 1), RGB(2, 0, 0));
    EXPECT_EQ(GetPixel(*big, 3, 3), RGB(4, 0, 0));
    ASSERT_TRUE(StretchBlt(*small, 0, 0, 1, 1, *big, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(GetPixel(*small, 0, 0), RGB(4, 0, 0));  // centre sample (2, 2)
    ASSERT_TRUE(StretchBlt(*mirror, 2, 0, -2, 2, *src, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(*mirror, 0, 0), RGB(2, 0, 0));
    EXPECT_EQ(GetPixel(*mirror, 1, 1), RGB(3, 0, 0));
    // Parts outside either bitmap are skipped.
    ASSERT_TRUE(StretchBlt(*big, -2, -2, 8, 8, *src, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(*big, 0, 0), RGB(1, 0, 0));
    EXPECT_EQ(GetPixel(*big, 3, 3), RGB(4, 0, 0));
    ASSERT_TRUE(StretchBlt(*big, 0, 0, 4, 4, *big, 0, 0, 2, 2, SRCCOPY));  // from itself
}

TEST_F(GdiTest, FillFrameAndPixels) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        TCanvasDC c(9, 7, bits);
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        RECT all{-5, -5, 50, 50};
        EXPECT_EQ(FillRect(*c, &all, white), 1);
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        RECT inner{2, 1, 6, 4};
        FillRect(*c, &inner, black);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                bool in = x >= 2 && x < 6 && y >= 1 && y < 4;
                ASSERT_EQ(GetPixel(*c, x, y), in ? 0u : 0xFFFFFFu) << bits << " at " << x << "," << y;
            }
        RECT frame{0, 0, 9, 7};
        FillRect(*c, &frame, white);
        FrameRect(*c, &frame, black);
        EXPECT_EQ(GetPixel(*c, 0, 3), 0u);
        EXPECT_EQ(GetPixel(*c, 8, 6), 0u);
        EXPECT_EQ(GetPixel(*c, 1, 1), 0xFFFFFFu);
        EXPECT_EQ(GetPixel(*c, 9, 0), CLR_INVALID);
        EXPECT_EQ(GetPixel(*c, 0, -1), CLR_INVALID);
        EXPECT_EQ(SetPixel(*c, -1, 0, 0), CLR_INVALID);
        DeleteObject(white);
    }
    TCanvasDC eight(1, 1, 8);
    EXPECT_EQ(SetPixel(*eight, 0, 0, RGB(250, 250, 250)), RGB(255, 255, 255));  // nearest table colour
}

TEST_F(GdiTest, PalettesAndColourTables) {
    PALETTEENTRY system[256];
    EXPECT_EQ(GetSystemPaletteEntries(GetScreenDC(), 0, 256, system), 256u);
    EXPECT_EQ(system[0].peRed, 0);
    EXPECT_EQ(system[15].peRed, 255);
    EXPECT_EQ(GetSystemPaletteEntries(GetScreenDC(), 250, 10, system), 6u);
    LOGPALETTE logical;
    logical.palNumEntries = 3;
    for (int i = 0; i < 3; ++i) logical.palPalEntry[i] = PALETTEENTRY{uint8_t(i), 0, 0, 0};
    TUniquePalette palette(CreatePalette(&logical));
    ASSERT_TRUE(palette);
    TUniqueDC dc(CreateCompatibleDC(nullptr));
    HPALETTE old = SelectPalette(dc.get(), palette.get(), false);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(dc.get()), 3u);
    EXPECT_FALSE(DeleteObject(palette.get()));  // still selected
    SelectPalette(dc.get(), old, false);
    logical.palVersion = 0x200;
    EXPECT_EQ(CreatePalette(&logical), nullptr);
    // DIB colour tables through the DC.
    TCanvasDC c(2, 1, 8);
    RGBQUAD colors[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    EXPECT_EQ(SetDIBColorTable(*c, 254, 5, colors), 2u);
    RGBQUAD back[256];
    EXPECT_EQ(GetDIBColorTable(*c, 0, 256, back), 256u);
    EXPECT_EQ(back[255].rgbRed, 6);
    EXPECT_EQ(SetPixel(*c, 0, 0, RGB(6, 5, 4)), RGB(6, 5, 4));
    EXPECT_EQ(c.Bitmap->Row(0)[0], 255);
    EXPECT_EQ(SetDIBColorTable(GetScreenDC(), 0, 1, colors), 0u);
}

TEST_F(GdiTest, ScreenDepthAndCompatibleBitmaps) {
    EXPECT_EQ(GetScreenBitsPerPixel(), 24);
    EXPECT_EQ(GetDeviceCaps(GetScreenDC(), BITSPIXEL), 24);
    EXPECT_FALSE(SetScreenBitsPerPixel(7));
    EXPECT_TRUE(SetScreenBitsPerPixel(16));
    TUniqueBitmap screen(CreateCompatibleBitmap(GetScreenDC(), 3, 2));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->BitCount(), 16);
    EXPECT_FALSE(screen->IsDib());
    BITMAP bm{};
    EXPECT_EQ(GetObject(screen.get(), int(sizeof(DIBSECTION)), &bm), int(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmBits, nullptr);
    SetScreenBitsPerPixel(24);
    // Compatible with a memory DC: the selected bitmap's format.
    TCanvasDC eight(1, 1, 8);
    TUniqueBitmap like(CreateCompatibleBitmap(*eight, 2, 2));
    EXPECT_EQ(like->BitCount(), 8);
    EXPECT_EQ(like->ColorTable().size(), 256u);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 5), nullptr);
}

class TFakeTextEngine : public TGdiTextEngine {
public:
    int DrawTextEx(HDC, std::string& text, RECT& rect, uint32_t) override {
        rect.right = rect.left + int32_t(text.size());
        return 10;
    }
    bool TextOut(HDC, int32_t, int32_t, const std::string&) override { return true; }
    bool GetTextExtentPoint32(HDC, const std::string& text, SIZE& size) override {
        size = SIZE{int32_t(text.size()), 10};
        return true;
    }
};

TEST_F(GdiTest, TextGoesToTheInstalledEngine) {
    TCanvasDC c(4, 4, 24);
    std::string text = "abc";
    RECT rect{0, 0, 100, 100};
    SetLastError(0);
    EXPECT_EQ(DrawTextEx(*c, text, rect, DT_CALCRECT), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(TextOut(*c, 0, 0, text));
    TFakeTextEngine engine;
    SetTextEngine(&engine);
    EXPECT_EQ(DrawTextEx(*c, text, rect, DT_CALCRECT), 10);
    EXPECT_EQ(rect.right, 3);
    SIZE size;
    EXPECT_TRUE(GetTextExtentPoint32(*c, text, size));
    EXPECT_EQ(size.cx, 3);
    SetTextEngine(nullptr);
    EXPECT_EQ(SetTextColor(*c, RGB(1, 2, 3)), 0u);
    EXPECT_EQ(GetTextColor(*c), RGB(1, 2, 3));
    EXPECT_EQ(SetBkMode(*c, TRANSPARENT), OPAQUE);
}

}  // namespace
