// Blits, fills and pixels of the software GDI. Every operation clips to the
// bitmaps involved first and then works row by row: equal formats move bytes,
// everything else decodes rows into colours (quads) and encodes them into the
// target's format.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Gdi/Gdi.h"

namespace Platform::Gdi {

namespace {

inline uint8_t RopCode(uint32_t rop) {
    return static_cast<uint8_t>(rop >> 16);
}
inline bool RopUsesSource(uint8_t code) {
    return ((code >> 2) ^ code) & 0x33;
}
inline bool RopUsesDest(uint8_t code) {
    return ((code >> 1) ^ code) & 0x55;
}

// The truth table of a ternary raster operation applied bitwise; bit i of code
// answers for pattern = i bit 2, source = bit 1, destination = bit 0.
inline uint32_t ApplyRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    switch (code) {
        case 0xCC:
            return s;
        case 0xF0:
            return p;
        case 0x00:
            return 0;
        case 0xFF:
            return 0xFFFFFF;
        default:
            break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1))
            continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r & 0xFFFFFF;
}

TGdiBitmap* DrawTarget(HDC dc) {
    if (!IsLiveDC(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The stock 1 x 1 bitmap of a fresh DC is shared by every DC: drawing on
    // it is refused rather than let DCs see each other's pixels.
    if (dc->IsScreen() || !dc->m_Bitmap || dc->m_Bitmap->IsStock()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return dc->m_Bitmap;
}

uint32_t BrushQuad(HDC dc) {
    return (dc->m_Brush && !dc->m_Brush->IsNull()) ? QuadFromColorRef(dc->m_Brush->Color()) : 0;
}

bool SameTables(const TGdiBitmap& a, const TGdiBitmap& b) {
    if (a.BitCount() > 8)
        return true;
    const auto& ta = a.ColorTable();
    const auto& tb = b.ColorTable();
    return ta.size() == tb.size() && std::memcmp(ta.data(), tb.data(), ta.size() * sizeof(RGBQUAD)) == 0;
}

// Clips a span [pos, pos + len) to [0, limit); moves other by the same amount.
inline void ClipSpan(int64_t& pos, int64_t& len, int64_t& other, int64_t limit) {
    if (pos < 0) {
        len += pos;
        other -= pos;
        pos = 0;
    }
    if (pos + len > limit)
        len = limit - pos;
}

bool Blit(HDC dstDC, int32_t x, int32_t y, int32_t width, int32_t height, HDC srcDC, int32_t srcX,
          int32_t srcY, uint32_t rop) {
    TGdiBitmap* dst = DrawTarget(dstDC);
    if (!dst)
        return false;
    uint8_t code = RopCode(rop);
    bool useSource = RopUsesSource(code);
    TGdiBitmap* src = nullptr;
    if (useSource) {
        src = DrawTarget(srcDC);
        if (!src)
            return false;
    }
    if (width <= 0 || height <= 0)
        return true;
    int64_t dx = x, dy = y, w = width, h = height, sx = srcX, sy = srcY;
    ClipSpan(dx, w, sx, dst->Width());
    ClipSpan(dy, h, sy, dst->Height());
    if (src) {
        ClipSpan(sx, w, dx, src->Width());
        ClipSpan(sy, h, dy, src->Height());
    }
    if (w <= 0 || h <= 0)
        return true;
    const int32_t cx = int32_t(w), cy = int32_t(h);
    const int32_t x0 = int32_t(dx), y0 = int32_t(dy), sx0 = int32_t(sx), sy0 = int32_t(sy);

    // Equal formats: move bytes. Rows are walked away from the overlap when
    // source and target are the same bitmap; memmove handles a row's overlap.
    if (code == 0xCC && src->BitCount() == dst->BitCount() && dst->BitCount() >= 8 &&
        SameTables(*src, *dst)) {
        const size_t bpp = size_t(dst->BitCount() / 8);
        const size_t bytes = size_t(cx) * bpp;
        bool downward = !(src == dst && y0 > sy0);
        for (int32_t i = 0; i < cy; ++i) {
            int32_t row = downward ? i : cy - 1 - i;
            std::memmove(dst->Row(y0 + row) + size_t(x0) * bpp, src->Row(sy0 + row) + size_t(sx0) * bpp,
                         bytes);
        }
        return true;
    }

    uint32_t pattern = BrushQuad(dstDC);
    bool useDest = RopUsesDest(code);
    std::vector<uint32_t> srcRows;
    if (src == dst) {
        // The same bitmap: take the source rectangle first.
        srcRows.resize(size_t(cx) * size_t(cy));
        for (int32_t i = 0; i < cy; ++i)
            DecodeRow(*src, sx0, sy0 + i, cx, srcRows.data() + size_t(i) * size_t(cx));
    }
    std::vector<uint32_t> s(static_cast<size_t>(cx)), d(static_cast<size_t>(cx));
    for (int32_t i = 0; i < cy; ++i) {
        const uint32_t* srow = s.data();
        if (src == dst)
            srow = srcRows.data() + size_t(i) * size_t(cx);
        else if (src)
            DecodeRow(*src, sx0, sy0 + i, cx, s.data());
        if (useDest)
            DecodeRow(*dst, x0, y0 + i, cx, d.data());
        for (int32_t j = 0; j < cx; ++j)
            d[size_t(j)] = ApplyRop(code, pattern, src ? srow[j] : 0, d[size_t(j)]);
        EncodeRow(*dst, x0, y0 + i, cx, d.data());
    }
    return true;
}

// The source index for target index k of n target pixels over m source pixels,
// sampling at pixel centres.
inline int64_t StretchIndex(int64_t k, int64_t n, int64_t m) {
    return ((2 * k + 1) * m) / (2 * n);
}

}  // namespace

bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t srcX, int32_t srcY,
            uint32_t rop) {
    return Blit(dst, x, y, width, height, src, srcX, srcY, rop);
}

bool PatBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
    if (RopUsesSource(RopCode(rop))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return Blit(dst, x, y, width, height, nullptr, 0, 0, rop);
}

bool StretchBlt(HDC dstDC, int32_t x, int32_t y, int32_t width, int32_t height, HDC srcDC, int32_t srcX,
                int32_t srcY, int32_t srcWidth, int32_t srcHeight, uint32_t rop) {
    if (width == srcWidth && height == srcHeight && width > 0 && height > 0)
        return Blit(dstDC, x, y, width, height, srcDC, srcX, srcY, rop);
    TGdiBitmap* dst = DrawTarget(dstDC);
    if (!dst)
        return false;
    uint8_t code = RopCode(rop);
    if (!RopUsesSource(code))
        return Blit(dstDC, x, y, width, height, nullptr, 0, 0, rop);
    TGdiBitmap* src = DrawTarget(srcDC);
    if (!src)
        return false;
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0)
        return true;

    const int64_t dw = width < 0 ? -int64_t(width) : width, dh = height < 0 ? -int64_t(height) : height;
    const int64_t sw = srcWidth < 0 ? -int64_t(srcWidth) : srcWidth;
    const int64_t sh = srcHeight < 0 ? -int64_t(srcHeight) : srcHeight;
    const int64_t dx0 = width < 0 ? int64_t(x) + width : x, dy0 = height < 0 ? int64_t(y) + height : y;
    const int64_t sx0 = srcWidth < 0 ? int64_t(srcX) + srcWidth : srcX;
    const int64_t sy0 = srcHeight < 0 ? int64_t(srcY) + srcHeight : srcY;
    const bool mirrorX = (width < 0) != (srcWidth < 0), mirrorY = (height < 0) != (srcHeight < 0);

    const int64_t left = std::max<int64_t>(dx0, 0), right = std::min<int64_t>(dx0 + dw, dst->Width());
    const int64_t top = std::max<int64_t>(dy0, 0), bottom = std::min<int64_t>(dy0 + dh, dst->Height());
    if (left >= right || top >= bottom)
        return true;
    const int32_t cx = int32_t(right - left);

    // Source column of every target column; -1 where it falls outside.
    std::vector<int32_t> columns(static_cast<size_t>(cx));
    bool anyOutside = false;
    for (int32_t i = 0; i < cx; ++i) {
        int64_t k = left + i - dx0;
        if (mirrorX)
            k = dw - 1 - k;
        int64_t s = sx0 + StretchIndex(k, dw, sw);
        columns[size_t(i)] = (s >= 0 && s < src->Width()) ? int32_t(s) : -1;
        anyOutside |= columns[size_t(i)] < 0;
    }
    // The same bitmap: read the whole source first.
    std::vector<uint32_t> snapshot;
    if (src == dst) {
        snapshot.resize(size_t(src->Width()) * size_t(src->Height()));
        for (int32_t r = 0; r < src->Height(); ++r)
            DecodeRow(*src, 0, r, src->Width(), snapshot.data() + size_t(r) * size_t(src->Width()));
    }
    const uint32_t pattern = BrushQuad(dstDC);
    const bool readDest = RopUsesDest(code) || anyOutside;
    std::vector<uint32_t> srow(static_cast<size_t>(src->Width())), d(static_cast<size_t>(cx));
    for (int64_t ty = top; ty < bottom; ++ty) {
        int64_t k = ty - dy0;
        if (mirrorY)
            k = dh - 1 - k;
        int64_t sr = sy0 + StretchIndex(k, dh, sh);
        if (sr < 0 || sr >= src->Height())
            continue;
        const uint32_t* row = srow.data();
        if (src == dst)
            row = snapshot.data() + size_t(sr) * size_t(src->Width());
        else
            DecodeRow(*src, 0, int32_t(sr), src->Width(), srow.data());
        if (readDest)
            DecodeRow(*dst, int32_t(left), int32_t(ty), cx, d.data());
        for (int32_t i = 0; i < cx; ++i) {
            int32_t c = columns[size_t(i)];
            if (c >= 0)
                d[size_t(i)] = ApplyRop(code, pattern, row[c], d[size_t(i)]);
        }
        EncodeRow(*dst, int32_t(left), int32_t(ty), cx, d.data());
    }
    return true;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    TGdiBitmap* dst = DrawTarget(dc);
    if (!dst || !rect)
        return 0;
    if (!IsLiveObject(brush) || brush->Kind() != TGdiObjectKind::Brush) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (brush->IsNull())
        return 1;
    int64_t left = std::max<int64_t>(rect->left, 0), right = std::min<int64_t>(rect->right, dst->Width());
    int64_t top = std::max<int64_t>(rect->top, 0), bottom = std::min<int64_t>(rect->bottom, dst->Height());
    if (left >= right || top >= bottom)
        return 1;
    const int32_t cx = int32_t(right - left);
    std::vector<uint32_t> colors(size_t(cx), QuadFromColorRef(brush->Color()));
    EncodeRow(*dst, int32_t(left), int32_t(top), cx, colors.data());
    if (dst->BitCount() >= 8) {
        // Whole bytes: the first row is the model of the others.
        const size_t bpp = size_t(dst->BitCount() / 8);
        const uint8_t* model = dst->Row(int32_t(top)) + size_t(left) * bpp;
        for (int64_t y = top + 1; y < bottom; ++y)
            std::memcpy(dst->Row(int32_t(y)) + size_t(left) * bpp, model, size_t(cx) * bpp);
    } else {
        for (int64_t y = top + 1; y < bottom; ++y)
            EncodeRow(*dst, int32_t(left), int32_t(y), cx, colors.data());
    }
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect)
        return 0;
    if (rect->left >= rect->right || rect->top >= rect->bottom)
        return 1;
    const RECT bands[4] = {{rect->left, rect->top, rect->right, rect->top + 1},
                           {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                           {rect->left, rect->top, rect->left + 1, rect->bottom},
                           {rect->right - 1, rect->top, rect->right, rect->bottom}};
    for (const RECT& band : bands)
        if (!FillRect(dc, &band, brush))
            return 0;
    return 1;
}

COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
    TGdiBitmap* bitmap = DrawTarget(dc);
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->Height())
        return CLR_INVALID;
    return ColorRefFromQuad(DecodePixel(*bitmap, x, y));
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color) {
    TGdiBitmap* bitmap = DrawTarget(dc);
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->Height())
        return CLR_INVALID;
    EncodePixel(*bitmap, x, y, QuadFromColorRef(color));
    return ColorRefFromQuad(DecodePixel(*bitmap, x, y));
}

}  // namespace Platform::Gdi
