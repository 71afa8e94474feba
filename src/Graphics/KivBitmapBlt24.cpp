// The 24-bit routines. Conventions shared by all of them:
// - Pixel (x, y) is at ScanLine0 - y * Stride + x * 3; bytes blue, green, red,
//   so byte 0 of a pixel carries bits 16-23 of a colour and byte 2 bits 0-7.
// - Fill, frame and copy routines walk their rectangle from the bottom row
//   (lowest address) upward; so does the nearest stretch, except that it
//   writes target rows from the top of the rectangle down when its source
//   shares memory with the target rectangle (the order shows only then); the
//   bilinear stretch writes them from the top down.
// - Mixing works per byte in unsigned (or, for differences, signed) 32-bit
//   integers with the exact rounding given at each routine.
// - Lookup tables (256 bytes each) live on the routine's stack; only FillRect
//   and a coloured CopyTint of a row longer than 4096 bytes take a scratch
//   heap block, and a nearest stretch that changes the width (or tints with a
//   vector form) keeps its column offsets and vector plan on the heap.

#include "Graphics/KivBitmapBlt24.h"

#include "Graphics/KivBitmapBlt24_Simd.h"

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int g_InitCount = 0;
struct TUnitInit {
    TUnitInit() { ++g_InitCount; }
} g_UnitInit;

inline uint8_t* PixelAt(const TKivBitmapData* d, int32_t x, int32_t y) {
    return d->ScanLine0 - static_cast<ptrdiff_t>(y) * d->Stride + static_cast<ptrdiff_t>(x) * 3;
}

// T[i] = i + offset, clamped to 0 .. 255.
void MakeOffsetTable(uint8_t* table, int32_t offset) {
    for (int i = 0; i < 256; ++i) {
        int64_t v = int64_t(i) + offset;
        table[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

// T[i] = ((i * (255 - a) + c * a + 128) * 257) shr 16: a is the weight of c.
void MakeTintTable(uint8_t* table, uint32_t c, uint32_t a) {
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(((i * (255 - a) + c * a + 128) * 257) >> 16);
}

// d + floor((s - d) * f / 256), f = (alpha * 256) div 255; stays between d and s.
inline uint8_t Blend(uint8_t d, uint8_t s, int32_t f) {
    return static_cast<uint8_t>(int32_t(d) + (((int32_t(s) - int32_t(d)) * f) >> 8));
}

inline uint32_t ColorOf(const uint8_t* p) {
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Writes count pixels of the colour's three bytes.
inline void PutPixels(uint8_t* p, int32_t count, uint8_t b0, uint8_t b1, uint8_t b2) {
    for (int32_t i = 0; i < count; ++i, p += 3) {
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
    }
}

uint32_t GetPixel24(const TKivBitmapData* data, int32_t x, int32_t y) {
    return ColorOf(PixelAt(data, x, y));
}

void SetPixel24(const TKivBitmapData* data, int32_t x, int32_t y, uint32_t color) {
    ColorToPixel24(color, PixelAt(data, x, y));
}

void FillRect24(const TKivBitmapData* data, int32_t x, int32_t y, int32_t width, int32_t height,
                uint32_t color) {
    if (width <= 0 || height <= 0)
        return;
    alignas(16) uint8_t stackBuffer[KivScratchStackSize];
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    auto* row = static_cast<uint8_t*>(AllocScratch(rowBytes, stackBuffer));
    ColorToPixel24(color, row);
    // Repeat the first pixel by doubling the filled part.
    for (size_t filled = 3; filled < rowBytes;) {
        size_t n = filled < rowBytes - filled ? filled : rowBytes - filled;
        std::memcpy(row + filled, row, n);
        filled += n;
    }
    const uint32_t a = color >> 24;
    for (int32_t r = y + height - 1; r >= y; --r) {
        uint8_t* p = PixelAt(data, x, r);
        if (a != 0) {
            // The blend fits 16 bits (255 * 255 + 128), and (v + (v >> 8)) >> 8
            // equals (v * 257) >> 16 over that range: kept in 16-bit lanes the
            // loop vectorises twice as wide, which the darkness of whole
            // panes (a fill of black at every fade frame) needs.
            const uint16_t keep = static_cast<uint16_t>(a), take = static_cast<uint16_t>(255 - a);
            for (size_t i = 0; i < rowBytes; ++i) {
                const uint16_t v = static_cast<uint16_t>(p[i] * keep + row[i] * take + 128);
                p[i] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
            }
        } else if (rowBytes < 256) {
            for (size_t i = 0; i < rowBytes; ++i) p[i] = row[i];
        } else {
            std::memcpy(p, row, rowBytes);
        }
    }
    FreeScratch(row, stackBuffer);
}

void FrameRect24(const TKivBitmapData* data, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t sideWidth, int32_t bandHeight, uint32_t color) {
    if (width <= 0 || height <= 0)
        return;
    // Bands wider than the rectangle stay inside it.
    if (sideWidth > width)
        sideWidth = width;
    if (bandHeight > height)
        bandHeight = height;
    if (sideWidth < 0)
        sideWidth = 0;
    if (bandHeight < 0)
        bandHeight = 0;
    const uint8_t b0 = uint8_t(color >> 16), b1 = uint8_t(color >> 8), b2 = uint8_t(color);
    for (int32_t r = height - 1; r >= 0; --r) {
        uint8_t* p = PixelAt(data, x, y + r);
        if (r < bandHeight || r >= height - bandHeight) {
            PutPixels(p, width, b0, b1, b2);
        } else {
            PutPixels(p, sideWidth, b0, b1, b2);
            PutPixels(p + static_cast<ptrdiff_t>(width - sideWidth) * 3, sideWidth, b0, b1, b2);
        }
    }
}

void Copy24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY, int32_t width,
            int32_t height, int32_t srcX, int32_t srcY) {
    if (width <= 0 || height <= 0)
        return;
    if (dst->Width == width && src->Width == width && dst->Stride == src->Stride) {
        std::memmove(PixelAt(dst, dstX, dstY + height - 1), PixelAt(src, srcX, srcY + height - 1),
                     static_cast<size_t>(dst->Stride) * static_cast<size_t>(height));
        return;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int32_t r = height - 1; r >= 0; --r)
        std::memmove(PixelAt(dst, dstX, dstY + r), PixelAt(src, srcX, srcY + r), rowBytes);
}

void BlendCopy24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                 int32_t width, int32_t height, int32_t srcX, int32_t srcY, uint8_t alpha) {
    if (width <= 0 || height <= 0 || alpha == 0)
        return;
    // Alpha 255 gives f = 256, which is the source exactly.
    if (alpha == 255)
        return Copy24(dst, src, dstX, dstY, width, height, srcX, srcY);
    const int32_t f = (int32_t(alpha) * 256) / 255;
    const int32_t rowBytes = width * 3;
    for (int32_t r = height - 1; r >= 0; --r) {
        uint8_t* d = PixelAt(dst, dstX, dstY + r);
        const uint8_t* s = PixelAt(src, srcX, srcY + r);
        for (int32_t i = 0; i < rowBytes; ++i) d[i] = Blend(d[i], s[i], f);
    }
}

void CopyLut24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
               int32_t width, int32_t height, int32_t srcX, int32_t srcY, int32_t offset0, int32_t offset1,
               int32_t offset2) {
    if (offset0 == 0 && offset1 == 0 && offset2 == 0)
        return Copy24(dst, src, dstX, dstY, width, height, srcX, srcY);
    if (width <= 0 || height <= 0)
        return;
    uint8_t t0[256], t1[256], t2[256];
    MakeOffsetTable(t0, offset0);
    MakeOffsetTable(t1, offset1);
    MakeOffsetTable(t2, offset2);
    for (int32_t r = height - 1; r >= 0; --r) {
        uint8_t* d = PixelAt(dst, dstX, dstY + r);
        const uint8_t* s = PixelAt(src, srcX, srcY + r);
        for (int32_t i = 0; i < width; ++i, d += 3, s += 3) {
            d[0] = t0[s[0]];
            d[1] = t1[s[1]];
            d[2] = t2[s[2]];
        }
    }
}

void CopyTint24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                int32_t width, int32_t height, int32_t srcX, int32_t srcY, uint32_t color) {
    const uint32_t a = color >> 24;
    if (a == 0)
        return Copy24(dst, src, dstX, dstY, width, height, srcX, srcY);
    if (width <= 0 || height <= 0)
        return;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const uint16_t keep = static_cast<uint16_t>(255 - a), take = static_cast<uint16_t>(a);
    alignas(16) uint8_t stackBuffer[KivScratchStackSize];
    // Black adds nothing: the darkness needs no colour row.
    uint8_t* colour = nullptr;
    if ((color & 0xFFFFFF) != 0) {
        colour = static_cast<uint8_t*>(AllocScratch(rowBytes, stackBuffer));
        ColorToPixel24(color, colour);
        for (size_t filled = 3; filled < rowBytes;) {
            size_t n = filled < rowBytes - filled ? filled : rowBytes - filled;
            std::memcpy(colour + filled, colour, n);
            filled += n;
        }
    }
    // The blend of FillRect24 with the source in place of the target: the
    // tint table's bytes, computed in 16-bit lanes (KivBitmapBlt24_Simd).
    for (int32_t r = height - 1; r >= 0; --r)
        KivBlt24TintRun(PixelAt(dst, dstX, dstY + r), PixelAt(src, srcX, srcY + r), colour, rowBytes, keep,
                        take);
    if (colour)
        FreeScratch(colour, stackBuffer);
}

void CopyKeyed24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                 int32_t width, int32_t height, int32_t srcX, int32_t srcY, uint32_t key) {
    if (width <= 0 || height <= 0)
        return;
    for (int32_t r = height - 1; r >= 0; --r) {
        uint8_t* d = PixelAt(dst, dstX, dstY + r);
        const uint8_t* s = PixelAt(src, srcX, srcY + r);
        for (int32_t i = 0; i < width; ++i, d += 3, s += 3) {
            if (ColorOf(s) == key)
                continue;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

void BlendKeyed24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                  int32_t width, int32_t height, int32_t srcX, int32_t srcY, uint32_t key, uint8_t alpha) {
    if (width <= 0 || height <= 0)
        return;
    const int32_t f = (int32_t(alpha) * 256) / 255;
    for (int32_t r = height - 1; r >= 0; --r) {
        uint8_t* d = PixelAt(dst, dstX, dstY + r);
        const uint8_t* s = PixelAt(src, srcX, srcY + r);
        // Each run of pixels other than the key is blended byte by byte, a
        // loop the compiler can vectorise; the bytes are those of the pixels.
        for (int32_t i = 0; i < width;) {
            if (ColorOf(s + 3 * i) == key) {
                ++i;
                continue;
            }
            int32_t end = i + 1;
            while (end < width && ColorOf(s + 3 * end) != key) ++end;
            uint8_t* runD = d + 3 * i;
            const uint8_t* runS = s + 3 * i;
            const int32_t bytes = (end - i) * 3;
            for (int32_t k = 0; k < bytes; ++k) runD[k] = Blend(runD[k], runS[k], f);
            i = end;
        }
    }
}

void CopyGray24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                int32_t width, int32_t height, int32_t srcX, int32_t srcY, int32_t offset) {
    if (width <= 0 || height <= 0)
        return;
    uint8_t table[256];
    if (offset != 0)
        MakeOffsetTable(table, offset);
    for (int32_t r = height - 1; r >= 0; --r) {
        uint8_t* d = PixelAt(dst, dstX, dstY + r);
        const uint8_t* s = PixelAt(src, srcX, srcY + r);
        for (int32_t i = 0; i < width; ++i, d += 3, s += 3) {
            uint8_t g = static_cast<uint8_t>((uint32_t(s[0]) + s[1] + s[2]) / 3);
            if (offset != 0)
                g = table[g];
            d[0] = d[1] = d[2] = g;
        }
    }
}

// One pixel's three bytes. Stretch rows use this rather than a four-byte move
// so nothing past the pixel is touched, whatever follows it in memory.
inline void CopyPixel(uint8_t* d, const uint8_t* s) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Tints rows in place; byte k of a row takes the weight of colour byte
// k mod 3. With v = i * (255 - a) + c * a + 128 (at most 65153, so it fits
// 16 bits), (v * 257) shr 16 is exactly what MakeTintTable stores, so the
// vector form and the tables give the same bytes. The constants are set up
// once per routine call, not per row.
class TTintRows {
public:
    TTintRows(const uint8_t* const tables[3], uint32_t color) : m_Tables{tables[0], tables[1], tables[2]} {
#if defined(__SSE2__)
        const uint32_t a = color >> 24;
        const uint32_t channel[3] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
        // The constant term for each 16-bit lane of a 48-byte block.
        alignas(16) uint16_t bias[48];
        for (int i = 0; i < 48; ++i) bias[i] = static_cast<uint16_t>(channel[i % 3] * a + 128);
        for (int i = 0; i < 6; ++i)
            m_Bias[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(bias + 8 * i));
        m_Weight = _mm_set1_epi16(static_cast<int16_t>(255 - a));
#else
        (void)color;
#endif
    }

    void Apply(uint8_t* row, size_t count) const {
        size_t k = 0;
#if defined(__SSE2__)
        const __m128i scale = _mm_set1_epi16(257);
        const __m128i zero = _mm_setzero_si128();
        for (; k + 48 <= count; k += 48) {
            for (int part = 0; part < 3; ++part) {
                auto* p = reinterpret_cast<__m128i*>(row + k + 16 * size_t(part));
                const __m128i bytes = _mm_loadu_si128(p);
                __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
                lo = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(lo, m_Weight), m_Bias[2 * part]), scale);
                hi = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(hi, m_Weight), m_Bias[2 * part + 1]),
                                     scale);
                _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
            }
        }
#endif
        for (; k < count; ++k) row[k] = m_Tables[k % 3][row[k]];
    }

private:
    const uint8_t* m_Tables[3];
#if defined(__SSE2__)
    __m128i m_Bias[6];
    __m128i m_Weight;
#endif
};

// Whether the source block and the target rectangle share any byte.
bool SharesMemory(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                  int32_t dstWidth, int32_t dstHeight) {
    const auto address = [](const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); };
    const uintptr_t srcLow = address(PixelAt(src, 0, src->Height - 1));
    const uintptr_t srcHigh = address(PixelAt(src, src->Width, 0));
    const uintptr_t dstLow = address(PixelAt(dst, dstX, dstY + dstHeight - 1));
    const uintptr_t dstHigh = address(PixelAt(dst, dstX + dstWidth, dstY));
    return dstLow < srcHigh && srcLow < dstHigh;
}

// Which part of the whole stretched picture the target rectangle shows: the
// picture is drawWidth x drawHeight and the rectangle starts at (left, top)
// of it. A whole stretch is the part at 0, 0 of the rectangle's own size.
struct TStretchPart {
    int32_t DrawWidth, DrawHeight, Left, Top;
};

// Nearest scaling of the whole source onto a picture of which the target
// rectangle is the given part; tables (all three or none) map the bytes, and
// a tint colour (alpha non-zero) replaces them with the tint arithmetic.
// Steps are 16.16 fixed point in 64 bits, which gives the 32-bit results
// wherever those did not overflow.
void StretchNearestCore(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                        int32_t dstWidth, int32_t dstHeight, const TStretchPart& part, const uint8_t* t0,
                        const uint8_t* t1, const uint8_t* t2, uint32_t tint = 0) {
    if (dstWidth <= 0 || dstHeight <= 0 || part.DrawWidth <= 0 || part.DrawHeight <= 0)
        return;
    const int64_t stepX = (int64_t(src->Width) << 16) / part.DrawWidth;
    const int64_t stepY = (int64_t(src->Height) << 16) / part.DrawHeight;
    const auto sourceRow = [&](int32_t j) {
        return src->ScanLine0 - static_cast<ptrdiff_t>(((int64_t(part.Top) + j) * stepY) >> 16) * src->Stride;
    };
    const size_t rowBytes = static_cast<size_t>(dstWidth) * 3;
    const uint8_t* const tables[3] = {t0, t1, t2};
    const TTintRows tintRows(tables, tint);
    const bool tinted = t0 && (tint >> 24) != 0;
    const bool sameWidth = stepX == (int64_t(1) << 16);
    // Rows go from the rectangle's bottom (the lowest address) up, so both
    // blocks are read in address order, which the processor's prefetch
    // follows. A source in the target's own memory keeps the top-down order
    // and the portable pixel order the routines have always had, since then
    // the order shows in the result.
    const bool topDown = SharesMemory(dst, src, dstX, dstY, dstWidth, dstHeight);
    const bool vector = !topDown && KivBlt24VectorLevel() != TKivBlt24Vector::Portable;
    // Every row samples the same columns: their byte offsets are worked out
    // once, and so is the vector plan of the gather when one pays (a 1:1 row
    // without tint is one move instead). Below fastCount a source pixel is
    // not its row's last (four bytes may be read) and a target pixel is at
    // least two before the row's end (eight bytes may be written; the pixels
    // after it overwrite the excess).
    std::unique_ptr<size_t[]> columns;
    std::unique_ptr<TKivBlt24RowGather> gather;
    int32_t fastCount = 0;
    if (!sameWidth || (tinted && vector)) {
        columns.reset(new size_t[static_cast<size_t>(dstWidth)]);
        int64_t accX = int64_t(part.Left) * stepX;
        for (int32_t i = 0; i < dstWidth; ++i, accX += stepX) {
            const int64_t x = accX >> 16;
            columns[static_cast<size_t>(i)] = static_cast<size_t>(x) * 3;
            if (i < dstWidth - 2 && x < src->Width - 1)
                fastCount = i + 1;
        }
        if (vector)
            gather = std::make_unique<TKivBlt24RowGather>(columns.get(), dstWidth, size_t(src->Width) * 3,
                                                          tinted ? tint : 0);
    }
    const int32_t vectorPixels = gather ? gather->Pixels() : 0;
    const uint8_t* previousRow = nullptr;
    uint8_t* previousTarget = nullptr;
    for (int32_t n = 0; n < dstHeight; ++n) {
        const int32_t j = topDown ? n : dstHeight - 1 - n;
        const uint8_t* srow = sourceRow(j);
        uint8_t* d = PixelAt(dst, dstX, dstY + j);
        // Enlarged rows repeat: the finished row next to it is the same bytes.
        if (srow == previousRow) {
            std::memmove(d, previousTarget, rowBytes);
            previousTarget = d;
            continue;
        }
        previousRow = srow;
        previousTarget = d;
        if (vectorPixels > 0) {
            const int32_t following = topDown ? j + 1 : j - 1;
            const uint8_t* next = n + 1 < dstHeight ? sourceRow(following) : srow;
            gather->Row(d, srow, next);
            // The few pixels after the vector groups come straight from the
            // source through the tables: reading back bytes that the wide
            // stores have just written would stall on every byte.
            for (int32_t i = vectorPixels; i < dstWidth; ++i) {
                const uint8_t* s = srow + columns[static_cast<size_t>(i)];
                uint8_t* p = d + static_cast<ptrdiff_t>(i) * 3;
                if (tinted) {
                    p[0] = t0[s[0]];
                    p[1] = t1[s[1]];
                    p[2] = t2[s[2]];
                } else {
                    CopyPixel(p, s);
                }
            }
            if (tinted)
                continue;
        } else if (sameWidth) {
            std::memmove(d, srow + static_cast<ptrdiff_t>(part.Left) * 3, rowBytes);
        } else {
            const size_t* column = columns.get();
            int32_t i = 0;
            for (; i + 1 < fastCount; i += 2) {
                uint32_t first, second;
                std::memcpy(&first, srow + column[i], 4);
                std::memcpy(&second, srow + column[i + 1], 4);
                const uint64_t pair = (uint64_t(first) & 0xFFFFFF) | (uint64_t(second) << 24);
                std::memcpy(d + static_cast<ptrdiff_t>(i) * 3, &pair, 8);
            }
            for (; i < dstWidth; ++i) CopyPixel(d + static_cast<ptrdiff_t>(i) * 3, srow + column[i]);
        }
        if (tinted) {
            tintRows.Apply(d, rowBytes);
        } else if (t0) {
            for (uint8_t* p = d; p < d + rowBytes; p += 3) {
                p[0] = t0[p[0]];
                p[1] = t1[p[1]];
                p[2] = t2[p[2]];
            }
        }
    }
}

void StretchNearest24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                      int32_t dstWidth, int32_t dstHeight, int32_t /*srcX*/, int32_t /*srcY*/,
                      int32_t /*srcWidth*/, int32_t /*srcHeight*/, int32_t offset) {
    if (offset == 0)
        return StretchNearestCore(dst, src, dstX, dstY, dstWidth, dstHeight, {dstWidth, dstHeight, 0, 0},
                                  nullptr, nullptr, nullptr);
    uint8_t table[256];
    MakeOffsetTable(table, offset);
    StretchNearestCore(dst, src, dstX, dstY, dstWidth, dstHeight, {dstWidth, dstHeight, 0, 0}, table, table,
                       table);
}

void StretchNearestTint24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                          int32_t dstWidth, int32_t dstHeight, int32_t /*srcX*/, int32_t /*srcY*/,
                          int32_t /*srcWidth*/, int32_t /*srcHeight*/, uint32_t color) {
    const uint32_t a = color >> 24;
    if (a == 0)
        return StretchNearestCore(dst, src, dstX, dstY, dstWidth, dstHeight, {dstWidth, dstHeight, 0, 0},
                                  nullptr, nullptr, nullptr);
    uint8_t t0[256], t1[256], t2[256];
    MakeTintTable(t0, (color >> 16) & 0xFF, a);
    MakeTintTable(t1, (color >> 8) & 0xFF, a);
    MakeTintTable(t2, color & 0xFF, a);
    StretchNearestCore(dst, src, dstX, dstY, dstWidth, dstHeight, {dstWidth, dstHeight, 0, 0}, t0, t1, t2,
                       color);
}

// Bilinear scaling with 17.15 fixed-point steps (64-bit, see above).
void StretchBilinear24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                       int32_t dstWidth, int32_t dstHeight, int32_t srcX, int32_t srcY, int32_t srcWidth,
                       int32_t srcHeight, int32_t offset) {
    if (src->Width == dstWidth && src->Height == dstHeight)
        return CopyLut24(dst, src, dstX, dstY, dstWidth, dstHeight, srcX, srcY, offset, offset, offset);
    if (src->Width == 1)
        return StretchNearest24(dst, src, dstX, dstY, dstWidth, dstHeight, srcX, srcY, srcWidth, srcHeight,
                                offset);
    if (dstWidth <= 0 || dstHeight <= 0)
        return;
    uint8_t table[256];
    if (offset != 0)
        MakeOffsetTable(table, offset);
    const int64_t stepX = (int64_t(src->Width - 1) << 15) / dstWidth;
    const int64_t stepY = (int64_t(src->Height - 1) << 15) / dstHeight;
    const int64_t lastRow = src->Height - 1;
    int64_t accY = 0;
    for (int32_t j = 0; j < dstHeight; ++j, accY += stepY) {
        const int64_t r0 = accY >> 15;
        const int64_t r1 = r0 == lastRow ? r0 : r0 + 1;
        const uint32_t fy = uint32_t(accY & 32767);
        const uint32_t wy0 = 32768 - fy, wy1 = fy;
        const uint8_t* row0 = src->ScanLine0 - static_cast<ptrdiff_t>(r0) * src->Stride;
        const uint8_t* row1 = src->ScanLine0 - static_cast<ptrdiff_t>(r1) * src->Stride;
        uint8_t* d = PixelAt(dst, dstX, dstY + j);
        int64_t accX = 0;
        for (int32_t i = 0; i < dstWidth; ++i, d += 3, accX += stepX) {
            const ptrdiff_t x0 = static_cast<ptrdiff_t>(accX >> 15) * 3;
            const uint32_t fx = uint32_t(accX & 32767);
            const uint32_t w01 = (fx * wy0) >> 15, w00 = wy0 - w01;
            const uint32_t w11 = (fx * wy1) >> 15, w10 = wy1 - w11;
            const uint8_t* p00 = row0 + x0;
            const uint8_t* p10 = row1 + x0;
            for (int k = 0; k < 3; ++k) {
                uint32_t v = (p00[k] * w00 + p00[k + 3] * w01 + p10[k] * w10 + p10[k + 3] * w11) >> 15;
                d[k] = offset != 0 ? table[v] : static_cast<uint8_t>(v);
            }
        }
    }
}

const TKivBlitRoutines g_Routines24 = {
    GetPixel24,  SetPixel24,       FillRect24,           FrameRect24,       Copy24,
    BlendCopy24, CopyLut24,        CopyTint24,           CopyKeyed24,       BlendKeyed24,
    CopyGray24,  StretchNearest24, StretchNearestTint24, StretchBilinear24,
};

}  // namespace

void StretchNearestPart24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                          int32_t width, int32_t height, int32_t drawWidth, int32_t drawHeight,
                          int32_t partLeft, int32_t partTop) {
    StretchNearestCore(dst, src, dstX, dstY, width, height, {drawWidth, drawHeight, partLeft, partTop},
                       nullptr, nullptr, nullptr);
}

const TKivBlitRoutines* GetBlitRoutines24() {
    return &g_Routines24;
}

int KivBitmapBlt24InitCount() {
    return g_InitCount;
}
