// The 24-bit routine table: every routine on exact-size pixel blocks (so the
// address sanitizer sees any byte read or written outside the block), against
// the documented arithmetic and edge cases.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Graphics/KivBitmapBlt.h"
#include "Graphics/KivBitmapBlt24.h"
#include "Graphics/KivBitmapBlt24_Simd.h"
#include "KivTest.h"

namespace {

// A pf24bit block of exactly Stride * Height bytes.
struct TImage {
    std::unique_ptr<uint8_t[]> Block;
    TKivBitmapData Data;

    TImage(int32_t width, int32_t height) {
        Data.Width = width;
        Data.Height = height;
        Data.BytesPerPixel = 3;
        Data.PixelFormat = pf24bit;
        Data.Stride = (width * 3 + 3) & ~3;
        Data.Size = Data.Stride * height;
        Block.reset(new uint8_t[static_cast<size_t>(Data.Size)]);
        Data.Bits = Block.get();
        Data.ScanLine0 = Data.Bits + Data.Size - Data.Stride;
        std::memset(Block.get(), 0, static_cast<size_t>(Data.Size));
    }

    uint8_t* Px(int32_t x, int32_t y) const { return Data.ScanLine0 - y * Data.Stride + x * 3; }
    uint32_t Get(int32_t x, int32_t y) const {
        const uint8_t* p = Px(x, y);
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    void Set(int32_t x, int32_t y, uint32_t c) { ColorToPixel24(c, Px(x, y)); }
    void Fill(uint32_t c) {
        for (int y = 0; y < Data.Height; ++y)
            for (int x = 0; x < Data.Width; ++x) Set(x, y, c);
    }
    void Random(uint32_t seed) {
        std::mt19937 rng(seed);
        for (int y = 0; y < Data.Height; ++y)
            for (int x = 0; x < Data.Width; ++x) Set(x, y, rng() & 0xFFFFFF);
    }
    // Pixels only (row padding excluded).
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out;
        for (int y = 0; y < Data.Height; ++y)
            for (int x = 0; x < Data.Width; ++x) out.push_back(Get(x, y));
        return out;
    }
    TImage Clone() const {
        TImage copy(Data.Width, Data.Height);
        std::memcpy(copy.Block.get(), Block.get(), static_cast<size_t>(Data.Size));
        return copy;
    }
};

uint8_t Byte(uint32_t c, int i) {
    return uint8_t(c >> (16 - 8 * i));
}  // pixel byte order: blue, green, red

class BltRoutinesTest : public KivTest {
protected:
    const TKivBlitRoutines& R = *GetBlitRoutines24();
};

TEST_F(BltRoutinesTest, TableHoldsFourteenRoutinesAndOnlyPf24HasOne) {
    const auto* table = reinterpret_cast<void* const*>(GetBlitRoutines24());
    static_assert(sizeof(TKivBlitRoutines) == 14 * sizeof(void*));
    for (int i = 0; i < 14; ++i) EXPECT_NE(table[i], nullptr) << i;
    TKivBitmapData data;
    for (uint8_t f = pfDevice; f <= pfCustom; ++f) {
        data.PixelFormat = static_cast<TPixelFormat>(f);
        EXPECT_EQ(GetBlitRoutines(data), f == pf24bit ? GetBlitRoutines24() : nullptr) << int(f);
    }
    EXPECT_EQ(GetBlitRoutines(uint8_t(200)), nullptr);
}

TEST_F(BltRoutinesTest, GetAndSetPixelUseBlueGreenRedBytes) {
    TImage img(3, 2);
    R.SetPixel(&img.Data, 2, 1, 0xAA123456);
    const uint8_t* p = img.Px(2, 1);
    EXPECT_EQ(p[0], 0x12);
    EXPECT_EQ(p[1], 0x34);
    EXPECT_EQ(p[2], 0x56);
    EXPECT_EQ(R.GetPixel(&img.Data, 2, 1), 0x123456u);
    // Row 0 is the top row: the highest addresses of the block.
    R.SetPixel(&img.Data, 0, 0, 0x010203);
    EXPECT_EQ(img.Data.Bits[img.Data.Stride + 0], 0x01);
}

TEST_F(BltRoutinesTest, FillRectWeights) {
    struct Case {
        uint32_t Old, Color;
        uint32_t Expected;
    } cases[] = {
        {0x000000, 0xFFFFFF, 0xFFFFFF},               // weight 0: plain colour
        {0x000000, 0x80FFFFFF, 0x7F7F7F},             // weight 128, white over black: 127
        {0x123456, 0xFF000000 | 0xABCDEF, 0x123456},  // weight 255 keeps the pixel
        {0xC8C8C8, 0xFF000000 - 0x14000000, 0},       // placeholder, replaced below
    };
    // Black with weight 255 - n darkens by n/255: 200 with n = 20 -> 200 * 235 / 255 = 184.3 -> 184.
    cases[3] = {0xC8C8C8, 0xEB000000, 0xB8B8B8};
    for (const Case& c : cases) {
        TImage img(5, 4);
        img.Fill(c.Old);
        R.FillRect(&img.Data, 1, 1, 3, 2, c.Color);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                EXPECT_EQ(img.Get(x, y), inside ? c.Expected : c.Old)
                    << std::hex << c.Color << " at " << x << "," << y;
            }
    }
}

TEST_F(BltRoutinesTest, FillRectMixMatchesFormulaForEveryWeight) {
    for (uint32_t a = 1; a < 256; a += 7) {
        TImage img(256, 1);
        for (int x = 0; x < 256; ++x) img.Set(x, 0, uint32_t(x) * 0x010101);
        R.FillRect(&img.Data, 0, 0, 256, 1, (a << 24) | 0x4080C0);
        for (int x = 0; x < 256; ++x)
            for (int i = 0; i < 3; ++i) {
                uint32_t d = uint32_t(x), c = Byte(0x4080C0, i);
                uint32_t want = ((d * a + c * (255 - a) + 128) * 257) >> 16;
                ASSERT_EQ(img.Px(x, 0)[i], want) << "a=" << a << " x=" << x << " byte " << i;
            }
    }
}

TEST_F(BltRoutinesTest, FillRectRowLengthsAroundTheScratchAndBlockMoveLimits) {
    // 85 px = 255 bytes (byte loop), 86 px = 258 bytes (block move), 1365 px fits
    // the stack scratch, 1366 px and 2000 px take it from the heap.
    struct Case {
        int32_t Width;
        bool Heap;
    } cases[] = {{1, false}, {85, false}, {86, false}, {1365, false}, {1366, true}, {2000, true}};
    for (const Case& c : cases) {
        TImage img(c.Width + 2, 3);
        img.Fill(0x010101);
        uint64_t before = KivScratchHeapBlocks();
        R.FillRect(&img.Data, 1, 1, c.Width, 1, 0x00A0B0C0);
        EXPECT_EQ(KivScratchHeapBlocks() - before, c.Heap ? 1u : 0u) << c.Width;
        for (int x = 0; x < c.Width + 2; ++x) {
            ASSERT_EQ(img.Get(x, 1), (x >= 1 && x <= c.Width) ? 0xA0B0C0u : 0x010101u)
                << c.Width << " x=" << x;
            ASSERT_EQ(img.Get(x, 0), 0x010101u);
            ASSERT_EQ(img.Get(x, 2), 0x010101u);
        }
    }
}

TEST_F(BltRoutinesTest, AllocScratchUsesTheStackUpTo4096Bytes) {
    alignas(16) uint8_t stack[KivScratchStackSize];
    EXPECT_EQ(AllocScratch(4096, stack), stack);
    uint64_t before = KivScratchHeapBlocks();
    void* heap = AllocScratch(4097, stack);
    EXPECT_NE(heap, stack);
    std::memset(heap, 0xAB, 4097);  // exactly the size asked for
    EXPECT_EQ(KivScratchHeapBlocks(), before + 1);
    FreeScratch(heap, stack);
    FreeScratch(stack, stack);  // the stack buffer is left alone
}

TEST_F(BltRoutinesTest, EmptyRectanglesDrawNothing) {
    TImage img(4, 4), src(4, 4);
    img.Random(1);
    src.Random(2);
    auto before = img.Pixels();
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}, std::pair{-2, 3}}) {
        R.FillRect(&img.Data, 1, 1, w, h, 0xFFFFFF);
        R.FrameRect(&img.Data, 1, 1, w, h, 1, 1, 0xFFFFFF);
        R.Copy(&img.Data, &src.Data, 0, 0, w, h, 0, 0);
        R.BlendCopy(&img.Data, &src.Data, 0, 0, w, h, 0, 0, 128);
        R.CopyLut(&img.Data, &src.Data, 0, 0, w, h, 0, 0, 5, 5, 5);
        R.CopyTint(&img.Data, &src.Data, 0, 0, w, h, 0, 0, 0x80FFFFFF);
        R.CopyKeyed(&img.Data, &src.Data, 0, 0, w, h, 0, 0, 0);
        R.BlendKeyed(&img.Data, &src.Data, 0, 0, w, h, 0, 0, 0, 100);
        R.CopyGray(&img.Data, &src.Data, 0, 0, w, h, 0, 0, 3);
    }
    EXPECT_EQ(img.Pixels(), before);
}

TEST_F(BltRoutinesTest, FrameRectDrawsBandsAndSides) {
    struct Case {
        int32_t Side, Band;
    } cases[] = {{1, 1}, {3, 2}, {0, 1}, {2, 0}, {4, 4}};
    for (const Case& c : cases) {
        TImage img(12, 10);
        img.Fill(0x111111);
        R.FrameRect(&img.Data, 1, 2, 9, 7, c.Side, c.Band, 0xFF00FF00);  // weight byte ignored
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                bool inRect = x >= 1 && x < 10 && y >= 2 && y < 9;
                int rx = x - 1, ry = y - 2;
                bool framed = inRect && (ry < c.Band || ry >= 7 - c.Band || rx < c.Side || rx >= 9 - c.Side);
                ASSERT_EQ(img.Get(x, y), framed ? 0x00FF00u : 0x111111u)
                    << "side " << c.Side << " band " << c.Band << " at " << x << "," << y;
            }
    }
}

TEST_F(BltRoutinesTest, CopyMovesRectanglesAndFullWidthBlocks) {
    TImage src(7, 5);
    src.Random(3);
    // A full-width copy of equal strides (one block move) and a partial one.
    TImage full(7, 5);
    R.Copy(&full.Data, &src.Data, 0, 1, 7, 3, 0, 2);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(full.Get(x, y), (y >= 1 && y < 4) ? src.Get(x, y + 1) : 0u) << x << "," << y;
    TImage part(9, 6);
    R.Copy(&part.Data, &src.Data, 2, 3, 4, 2, 1, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            bool in = x >= 2 && x < 6 && y >= 3 && y < 5;
            EXPECT_EQ(part.Get(x, y), in ? src.Get(x - 1, y - 3) : 0u) << x << "," << y;
        }
    // Whole image onto itself is unchanged.
    TImage self = src.Clone();
    R.Copy(&self.Data, &self.Data, 0, 0, 7, 5, 0, 0);
    EXPECT_EQ(self.Pixels(), src.Pixels());
}

TEST_F(BltRoutinesTest, BlendCopyAlphaCases) {
    TImage src(6, 4), dst(6, 4);
    src.Random(4);
    dst.Random(5);
    TImage copied = dst.Clone(), same = dst.Clone(), half = dst.Clone();
    R.Copy(&copied.Data, &src.Data, 1, 1, 4, 2, 1, 1);
    TImage blended = dst.Clone();
    R.BlendCopy(&blended.Data, &src.Data, 1, 1, 4, 2, 1, 1, 255);
    EXPECT_EQ(blended.Pixels(), copied.Pixels());
    R.BlendCopy(&same.Data, &src.Data, 1, 1, 4, 2, 1, 1, 0);
    EXPECT_EQ(same.Pixels(), dst.Pixels());
    // f = 128 * 256 div 255 = 128: d + floor((s - d) * 128 / 256), toward minus infinity.
    R.BlendCopy(&half.Data, &src.Data, 0, 0, 6, 4, 0, 0, 128);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int i = 0; i < 3; ++i) {
                int d = dst.Px(x, y)[i], s = src.Px(x, y)[i];
                int want = d + int(std::floor((s - d) * 128 / 256.0));
                ASSERT_EQ(half.Px(x, y)[i], want);
            }
    // Stays between d and s: 0 over 255 with alpha 1 (f = 1) gives floor(-255/256) = -1 -> 254.
    TImage a(1, 1), b(1, 1);
    a.Fill(0xFFFFFF);
    R.BlendCopy(&a.Data, &b.Data, 0, 0, 1, 1, 0, 0, 1);
    EXPECT_EQ(a.Get(0, 0), 0xFEFEFEu);
}

TEST_F(BltRoutinesTest, CopyLutOffsetsPerBytePosition) {
    TImage src(4, 2), dst(4, 2), plain(4, 2);
    src.Random(6);
    src.Set(0, 0, 0x000000);
    src.Set(1, 0, 0xFFFFFF);
    R.CopyLut(&dst.Data, &src.Data, 0, 0, 4, 2, 0, 0, 0, 0, 0);
    R.Copy(&plain.Data, &src.Data, 0, 0, 4, 2, 0, 0);
    EXPECT_EQ(dst.Pixels(), plain.Pixels());
    R.CopyLut(&dst.Data, &src.Data, 0, 0, 4, 2, 0, 0, -300, 20, 1000);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* s = src.Px(x, y);
            const uint8_t* d = dst.Px(x, y);
            EXPECT_EQ(d[0], 0);                         // blue - 300, clamped
            EXPECT_EQ(d[1], std::min(255, s[1] + 20));  // green + 20
            EXPECT_EQ(d[2], 255);                       // red + 1000, clamped
        }
}

TEST_F(BltRoutinesTest, CopyTintWeightsTheColour) {
    TImage src(256, 1);
    for (int x = 0; x < 256; ++x) src.Set(x, 0, uint32_t(x) * 0x010101);
    for (uint32_t a : {0u, 1u, 64u, 128u, 200u, 255u}) {
        TImage dst(256, 1);
        R.CopyTint(&dst.Data, &src.Data, 0, 0, 256, 1, 0, 0, a << 24);  // black
        for (int x = 0; x < 256; ++x) {
            // x * (255 - a) / 255 rounded half up (never exactly half: 255 is odd).
            uint32_t want = (2 * uint32_t(x) * (255 - a) + 255) / 510;
            ASSERT_EQ(dst.Get(x, 0), want * 0x010101) << "a=" << a << " x=" << x;
        }
    }
    // The colour's blue byte maps the first pixel byte, red the last.
    TImage one(1, 1), out(1, 1);
    R.CopyTint(&out.Data, &one.Data, 0, 0, 1, 1, 0, 0, 0xFF0000FF);  // weight 255, pure red
    EXPECT_EQ(out.Get(0, 0), 0x0000FFu);
}

// The tint is computed in lanes, not looked up: every byte value at every
// weight must still be the table's, for black (the darkness of the panes) and
// for colours, on rows short and past the stack scratch.
TEST_F(BltRoutinesTest, CopyTintIsTheTintTableForEveryByteAndWeight) {
    auto table = [](uint32_t i, uint32_t c, uint32_t a) {
        return ((i * (255 - a) + c * a + 128) * 257) >> 16;
    };
    // 257 px: every byte value, and a row whose end no vector width divides.
    TImage src(257, 1);
    for (int x = 0; x < 257; ++x)
        src.Set(x, 0, uint32_t(x & 255) << 16 | uint32_t(255 - (x & 255)) << 8 | uint32_t(x * 7 & 255));
    const TKivBlt24Vector best = KivBlt24VectorSupported();
    for (int level = 0; level <= int(best); ++level) {
        SetKivBlt24VectorLevel(TKivBlt24Vector(level));
        for (uint32_t color : {0x000000u, 0xFF8001u, 0x123456u})
            for (uint32_t a = 1; a < 256; ++a) {
                TImage dst(257, 1);
                R.CopyTint(&dst.Data, &src.Data, 0, 0, 257, 1, 0, 0, color | a << 24);
                for (int x = 0; x < 257; ++x) {
                    const uint32_t s = src.Get(x, 0);
                    uint32_t want = 0;
                    for (int shift : {0, 8, 16})
                        want |= table((s >> shift) & 0xFF, (color >> shift) & 0xFF, a) << shift;
                    ASSERT_EQ(dst.Get(x, 0), want)
                        << std::hex << color << std::dec << " a=" << a << " x=" << x << " level " << level;
                }
            }
    }
    SetKivBlt24VectorLevel(best);
    // 1366 px is past the stack scratch: a coloured row takes a heap block,
    // black needs none; the rectangle lands where asked and nowhere else.
    for (uint32_t color : {0x80000000u, 0x80123456u}) {
        TImage wide(1370, 3), from(1370, 3);
        from.Random(7);
        wide.Fill(0x010203);
        const uint64_t before = KivScratchHeapBlocks();
        R.CopyTint(&wide.Data, &from.Data, 2, 1, 1366, 1, 1, 2, color);
        EXPECT_EQ(KivScratchHeapBlocks() - before, (color & 0xFFFFFF) ? 1u : 0u);
        for (int x = 0; x < 1370; ++x) {
            ASSERT_EQ(wide.Get(x, 0), 0x010203u);
            ASSERT_EQ(wide.Get(x, 2), 0x010203u);
            if (x < 2 || x >= 1368) {
                ASSERT_EQ(wide.Get(x, 1), 0x010203u) << x;
                continue;
            }
            const uint32_t s = from.Get(x - 1, 2);
            uint32_t want = 0;
            for (int shift : {0, 8, 16})
                want |= table((s >> shift) & 0xFF, (color >> shift) & 0xFF, 128) << shift;
            ASSERT_EQ(wide.Get(x, 1), want) << x;
        }
    }
}

TEST_F(BltRoutinesTest, KeyedCopiesSkipTheKeyColour) {
    TImage src(4, 1), dst(4, 1), blend(4, 1);
    src.Set(0, 0, 0x00FF00);
    src.Set(1, 0, 0x123456);
    src.Set(2, 0, 0x00FF00);
    src.Set(3, 0, 0xFFFFFF);
    dst.Fill(0x0A0B0C);
    blend.Fill(0x000000);
    R.CopyKeyed(&dst.Data, &src.Data, 0, 0, 4, 1, 0, 0, 0x00FF00);
    EXPECT_THAT(dst.Pixels(), ::testing::ElementsAre(0x0A0B0Cu, 0x123456u, 0x0A0B0Cu, 0xFFFFFFu));
    // A key with a top byte never matches.
    TImage all(4, 1);
    R.CopyKeyed(&all.Data, &src.Data, 0, 0, 4, 1, 0, 0, 0x0100FF00);
    EXPECT_EQ(all.Pixels(), src.Pixels());
    R.BlendKeyed(&blend.Data, &src.Data, 0, 0, 4, 1, 0, 0, 0x00FF00, 255);
    EXPECT_THAT(blend.Pixels(), ::testing::ElementsAre(0u, 0x123456u, 0u, 0xFFFFFFu));
    blend.Fill(0x000000);
    R.BlendKeyed(&blend.Data, &src.Data, 0, 0, 4, 1, 0, 0, 0x00FF00, 128);
    EXPECT_THAT(blend.Pixels(), ::testing::ElementsAre(0u, 0x091A2Bu, 0u, 0x7F7F7Fu));
}

// Runs of every length between keyed pixels, at an offset into both blocks:
// each pixel moves d + floor((s - d) * f / 256) toward the source, f = alpha * 256 div 255.
TEST_F(BltRoutinesTest, BlendKeyedBlendsRunsOfAnyLengthPixelByPixel) {
    constexpr uint32_t Key = 0xFF00FF;
    std::mt19937 random(7);
    TImage src(53, 4), dst(60, 5);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 53; ++x) src.Set(x, y, random() % 5 == 0 ? Key : random() & 0xFFFFFF);
    for (uint8_t alpha : {1, 96, 200, 255}) {
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 60; ++x) dst.Set(x, y, random() & 0xFFFFFF);
        TImage before(60, 5);
        std::memcpy(before.Block.get(), dst.Block.get(), size_t(dst.Data.Size));
        R.BlendKeyed(&dst.Data, &src.Data, 4, 1, 50, 3, 2, 1, Key, alpha);
        const int32_t f = int32_t(alpha) * 256 / 255;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 60; ++x) {
                uint32_t want = before.Get(x, y);
                const bool covered = x >= 4 && x < 54 && y >= 1 && y < 4;
                if (covered && src.Get(x - 2, y) != Key) {
                    want = 0;
                    for (int shift : {0, 8, 16}) {
                        const int32_t d = int32_t(before.Get(x, y) >> shift) & 0xFF,
                                      s = int32_t(src.Get(x - 2, y) >> shift) & 0xFF;
                        want |= uint32_t(d + (((s - d) * f) >> 8)) << shift;
                    }
                }
                ASSERT_EQ(dst.Get(x, y), want) << "alpha " << int(alpha) << " at " << x << "," << y;
            }
    }
}

TEST_F(BltRoutinesTest, CopyGrayAveragesAndOffsets) {
    TImage src(3, 1), dst(3, 1);
    src.Set(0, 0, 0x0A1420);  // 10 + 20 + 32 = 62 -> 20
    src.Set(1, 0, 0xFFFFFF);
    src.Set(2, 0, 0x000001);  // 1 div 3 = 0
    R.CopyGray(&dst.Data, &src.Data, 0, 0, 3, 1, 0, 0, 0);
    EXPECT_THAT(dst.Pixels(), ::testing::ElementsAre(0x141414u, 0xFFFFFFu, 0u));
    R.CopyGray(&dst.Data, &src.Data, 0, 0, 3, 1, 0, 0, 10);
    EXPECT_THAT(dst.Pixels(), ::testing::ElementsAre(0x1E1E1Eu, 0xFFFFFFu, 0x0A0A0Au));
}

// The source pixel of target (i, j) for nearest scaling, computed by
// multiplication rather than accumulation.
uint32_t NearestSource(const TImage& src, int32_t i, int32_t j, int32_t dw, int32_t dh) {
    int64_t stepX = (int64_t(src.Data.Width) << 16) / dw, stepY = (int64_t(src.Data.Height) << 16) / dh;
    return src.Get(int32_t((i * stepX) >> 16), int32_t((j * stepY) >> 16));
}

TEST_F(BltRoutinesTest, StretchNearestScalesTheWholeSource) {
    TImage src(5, 3);
    src.Random(7);
    struct Case {
        int32_t W, H;
    } cases[] = {{10, 6}, {3, 2}, {5, 3}, {1, 1}, {13, 7}};
    for (const Case& c : cases) {
        TImage dst(c.W + 2, c.H + 1);
        dst.Fill(0x555555);
        // SrcX/SrcY/SrcWidth/SrcHeight are not used.
        R.StretchNearest(&dst.Data, &src.Data, 1, 1, c.W, c.H, 99, 99, 1, 1, 0);
        for (int y = 0; y < c.H + 1; ++y)
            for (int x = 0; x < c.W + 2; ++x) {
                bool in = x >= 1 && x <= c.W && y >= 1;
                ASSERT_EQ(dst.Get(x, y), in ? NearestSource(src, x - 1, y - 1, c.W, c.H) : 0x555555u)
                    << c.W << "x" << c.H << " at " << x << "," << y;
            }
        TImage off(c.W, c.H);
        R.StretchNearest(&off.Data, &src.Data, 0, 0, c.W, c.H, 0, 0, 0, 0, -40);
        for (int x = 0; x < c.W; ++x) {
            uint32_t s = NearestSource(src, x, 0, c.W, c.H), d = off.Get(x, 0);
            for (int i = 0; i < 3; ++i) ASSERT_EQ(Byte(d, i), std::max(0, int(Byte(s, i)) - 40));
        }
    }
}

TEST_F(BltRoutinesTest, StretchNearestTintWeightZeroIsPlain) {
    TImage src(4, 4), plain(7, 5), tinted(7, 5), black(7, 5);
    src.Random(8);
    R.StretchNearest(&plain.Data, &src.Data, 0, 0, 7, 5, 0, 0, 4, 4, 0);
    R.StretchNearestTint(&tinted.Data, &src.Data, 0, 0, 7, 5, 0, 0, 4, 4, 0x00FFFFFF);
    EXPECT_EQ(tinted.Pixels(), plain.Pixels());
    R.StretchNearestTint(&black.Data, &src.Data, 0, 0, 7, 5, 0, 0, 4, 4, 0xFF000000);
    for (uint32_t p : black.Pixels()) EXPECT_EQ(p, 0u);
}

// The plain form of nearest scaling: per pixel, per byte, through tables
// built from the documented formulas. The routines must match it exactly.
void ReferenceStretchNearest(const TImage& dst, const TImage& src, int32_t dstX, int32_t dstY, int32_t dw,
                             int32_t dh, bool tint, uint32_t value) {
    uint8_t tables[3][256];
    for (int k = 0; k < 3; ++k)
        for (uint32_t i = 0; i < 256; ++i) {
            if (tint) {
                const uint32_t a = value >> 24, c = Byte(value, k);
                tables[k][i] = uint8_t(((i * (255 - a) + c * a + 128) * 257) >> 16);
            } else {
                tables[k][i] = uint8_t(std::clamp(int32_t(i) + int32_t(value), 0, 255));
            }
        }
    for (int32_t j = 0; j < dh; ++j)
        for (int32_t i = 0; i < dw; ++i) {
            const uint32_t s = NearestSource(src, i, j, dw, dh);
            uint8_t* d = dst.Px(dstX + i, dstY + j);
            for (int k = 0; k < 3; ++k) d[k] = tables[k][Byte(s, k)];
        }
}

// Puts one form of the nearest stretch's gather in force for a scope.
class TVectorForm {
public:
    explicit TVectorForm(TKivBlt24Vector form) : m_Previous(KivBlt24VectorLevel()) {
        EXPECT_EQ(SetKivBlt24VectorLevel(form), form);
    }
    ~TVectorForm() { SetKivBlt24VectorLevel(m_Previous); }
    TVectorForm(const TVectorForm&) = delete;
    TVectorForm& operator=(const TVectorForm&) = delete;

private:
    TKivBlt24Vector m_Previous;
};

// Every form this processor runs, the portable one first.
std::vector<TKivBlt24Vector> SupportedForms() {
    std::vector<TKivBlt24Vector> forms;
    for (uint8_t level = 0; level <= static_cast<uint8_t>(KivBlt24VectorSupported()); ++level)
        forms.push_back(static_cast<TKivBlt24Vector>(level));
    return forms;
}

// One stretch of a random sw x sh source onto a random target of iw x ih at
// (dx, dy) against the plain form. kind 0: tint weight 0, 1: weight 255, 2:
// the weight of value, 3: offset value (clamped to -300 .. 300).
::testing::AssertionResult StretchMatchesThePlainForm(const TKivBlitRoutines& routines, int32_t sw,
                                                      int32_t sh, int32_t dw, int32_t dh, int32_t dx,
                                                      int32_t dy, int32_t iw, int32_t ih, int kind,
                                                      uint32_t value, uint32_t seed) {
    TImage src(sw, sh), dst(iw, ih);
    src.Random(seed);
    dst.Random(seed + 1000);
    TImage want = dst.Clone();
    if (kind == 0)
        value &= 0x00FFFFFF;
    else if (kind == 1)
        value |= 0xFF000000;
    if (kind == 3) {
        const int32_t offset = int32_t(value % 601) - 300;
        routines.StretchNearest(&dst.Data, &src.Data, dx, dy, dw, dh, 0, 0, sw, sh, offset);
        ReferenceStretchNearest(want, src, dx, dy, dw, dh, false, uint32_t(offset));
    } else {
        routines.StretchNearestTint(&dst.Data, &src.Data, dx, dy, dw, dh, 0, 0, sw, sh, value);
        ReferenceStretchNearest(want, src, dx, dy, dw, dh, true, value);
    }
    if (dst.Pixels() == want.Pixels())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << sw << "x" << sh << " onto " << dw << "x" << dh << " at " << dx << "," << dy << " in " << iw
           << "x" << ih << ", kind " << kind << ", value " << value;
}

TEST_F(BltRoutinesTest, StretchNearestMatchesThePlainFormOnRandomShapes) {
    // Widths that are multiples of 4 leave no row padding, so the sanitizer
    // sees any byte read past a source row or written past the target one.
    // Every gather form the processor runs sees the same shapes.
    for (TKivBlt24Vector form : SupportedForms()) {
        TVectorForm inForce(form);
        std::mt19937 rng(20);
        auto pick = [&](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
        };
        for (int round = 0; round < 300; ++round) {
            const int32_t sw = round % 3 == 0 ? 4 * pick(1, 30) : pick(1, 120), sh = pick(1, 12);
            const int32_t dw = round % 5 == 0 ? sw : (round % 3 == 1 ? 4 * pick(1, 40) : pick(1, 160));
            const int32_t dh = round % 7 == 0 ? sh : pick(1, 24);
            const int32_t dx = pick(0, 3), dy = pick(0, 2);
            const int32_t iw = round % 2 == 0 ? dx + dw : dx + dw + pick(0, 5), ih = dy + dh + pick(0, 2);
            ASSERT_TRUE(StretchMatchesThePlainForm(R, sw, sh, dw, dh, dx, dy, iw, ih, round % 4, rng(),
                                                   uint32_t(round)))
                << "form " << int(form) << ", round " << round;
        }
    }
}

TEST_F(BltRoutinesTest, StretchNearestMatchesThePlainFormAroundTheGatherLimits) {
    // Scales where a vector group's pixel count changes (5 per 32-byte window
    // up to 29/12 source pixels a target pixel, 21 per 128 bytes up to
    // 125/60, two per window up to 29/3 and 125/3, below which the plan does
    // not pay), 1:1 and enlarged rows, the transition's halved faces, target
    // widths around one store (5 and 21 pixels), odd widths and offsets. The
    // target image ends with the rectangle on the right so a write past a
    // row's end shows in the next row's pixels outside it.
    struct Case {
        int32_t Sw, Dw;
    } cases[] = {{100, 48}, {125, 60}, {126, 60}, {100, 47}, {121, 50},  {145, 60},  {146, 60},   {97, 10},
                 {96, 10},  {417, 10}, {419, 10}, {420, 10}, {43, 1},    {43, 2},    {11, 5},     {10, 5},
                 {43, 43},  {44, 44},  {7, 21},   {64, 85},  {133, 100}, {400, 300}, {1663, 831}, {1663, 832},
                 {11, 4},   {11, 6},   {13, 6},   {43, 21},  {45, 22},   {47, 23},   {129, 64},   {128, 64}};
    for (TKivBlt24Vector form : SupportedForms()) {
        TVectorForm inForce(form);
        uint32_t seed = 0;
        for (const Case& c : cases)
            for (int32_t dx : {0, 1, 2})
                for (int kind = 0; kind < 4; ++kind, ++seed)
                    ASSERT_TRUE(StretchMatchesThePlainForm(R, c.Sw, 3, c.Dw, 4, dx, 1, dx + c.Dw, 6, kind,
                                                           0x9E3779B9u * (seed + 1), seed))
                        << "form " << int(form);
    }
}

TEST_F(BltRoutinesTest, StretchNearestPartIsThatPartOfTheWholeStretch) {
    // Parts of a stretched picture written one at a time (as a window paints
    // changed areas) against the whole stretch, with every gather form:
    // shrunk, enlarged, and one side kept (a 1:1 row read from the part's
    // left), with parts at the picture's edges, one pixel wide or high, and
    // whole. The target is exactly the part's size at the right and bottom
    // so a byte written past it shows under the sanitizer, and the pixels
    // round it must stay.
    struct Case {
        int32_t Sw, Sh, Dw, Dh;
    } cases[] = {{128, 72, 191, 99}, {400, 300, 125, 60}, {64, 40, 64, 97},
                 {97, 10, 10, 31},   {7, 5, 43, 21},      {320, 180, 479, 248}};
    std::mt19937 rng(41);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    for (TKivBlt24Vector form : SupportedForms()) {
        TVectorForm inForce(form);
        for (const Case& c : cases) {
            TImage src(c.Sw, c.Sh), whole(c.Dw, c.Dh);
            src.Random(uint32_t(c.Sw * 7 + c.Dw));
            R.StretchNearest(&whole.Data, &src.Data, 0, 0, c.Dw, c.Dh, 0, 0, c.Sw, c.Sh, 0);
            for (int round = 0; round < 12; ++round) {
                int32_t left = pick(0, c.Dw - 1), top = pick(0, c.Dh - 1);
                int32_t w = pick(1, c.Dw - left), h = pick(1, c.Dh - top);
                if (round == 0)
                    left = top = 0, w = c.Dw, h = c.Dh;
                else if (round == 1)
                    left = c.Dw - 1, w = 1;
                else if (round == 2)
                    top = c.Dh - 1, h = 1;
                const int32_t dx = pick(0, 3), dy = pick(0, 2);
                TImage dst(dx + w, dy + h);
                dst.Random(uint32_t(round));
                TImage want = dst.Clone();
                for (int32_t j = 0; j < h; ++j)
                    for (int32_t i = 0; i < w; ++i) want.Set(dx + i, dy + j, whole.Get(left + i, top + j));
                StretchNearestPart24(&dst.Data, &src.Data, dx, dy, w, h, c.Dw, c.Dh, left, top);
                ASSERT_EQ(dst.Pixels(), want.Pixels())
                    << "form " << int(form) << ", " << c.Sw << "x" << c.Sh << " drawn " << c.Dw << "x" << c.Dh
                    << ", part " << left << "," << top << " " << w << "x" << h;
            }
        }
    }
}

TEST_F(BltRoutinesTest, StretchNearestFromItsOwnBlockReadsEachRowBeforeOverwritingIt) {
    // The source is rows 5 .. 14 of the target's own block, enlarged onto
    // rows 0 .. 14: written from the top down, no target row reaches a
    // source row before it has been read, so the result is the stretch of
    // the rows as they were.
    for (TKivBlt24Vector form : SupportedForms()) {
        TVectorForm inForce(form);
        for (uint32_t color : {0x00000000u, 0x80336699u}) {
            TImage block(12, 15);
            block.Random(30);
            TImage before = block.Clone();
            TKivBitmapData rows = block.Data;
            rows.Height = 10;
            rows.ScanLine0 = block.Data.ScanLine0 - 5 * block.Data.Stride;
            rows.Bits = rows.ScanLine0 - 9 * block.Data.Stride;
            rows.Size = 10 * block.Data.Stride;
            R.StretchNearestTint(&block.Data, &rows, 0, 0, 12, 15, 0, 0, 12, 10, color);
            TImage source(12, 10), want(12, 15);
            for (int32_t y = 0; y < 10; ++y)
                for (int32_t x = 0; x < 12; ++x) source.Set(x, y, before.Get(x, y + 5));
            ReferenceStretchNearest(want, source, 0, 0, 12, 15, true, color);
            ASSERT_EQ(block.Pixels(), want.Pixels()) << "form " << int(form) << ", colour " << color;
        }
    }
}

TEST_F(BltRoutinesTest, StretchNearestTintIsTheFormulaForEveryByteColourAndWeight) {
    // Every source byte (a 256-pixel grey ramp, copied 1:1) against every
    // colour byte and weight; the three colour bytes differ so each position
    // of a pixel sees each colour byte. Every gather form the processor runs
    // tints, each in its own lanes: the portable one and the one in use see
    // every colour byte, the ones between every third (the sanitizer build
    // would take too long otherwise).
    TImage src(256, 1), dst(256, 1);
    for (uint32_t i = 0; i < 256; ++i) src.Set(int32_t(i), 0, i * 0x010101u);
    const std::vector<TKivBlt24Vector> forms = SupportedForms();
    const TKivBlt24Vector previous = KivBlt24VectorLevel();
    uint8_t want[256 * 3];
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c) {
            const uint32_t color = (a << 24) | (c << 16) | (((c + 85) & 0xFF) << 8) | ((c + 170) & 0xFF);
            for (uint32_t i = 0; i < 256; ++i)
                for (int k = 0; k < 3; ++k)
                    want[3 * i + k] =
                        uint8_t(a == 0 ? i : ((i * (255 - a) + Byte(color, k) * a + 128) * 257) >> 16);
            for (TKivBlt24Vector form : forms) {
                if (form != forms.front() && form != forms.back() && c % 3 != 0)
                    continue;
                SetKivBlt24VectorLevel(form);
                R.StretchNearestTint(&dst.Data, &src.Data, 0, 0, 256, 1, 0, 0, 256, 1, color);
                const uint8_t* row = dst.Px(0, 0);
                if (std::memcmp(row, want, sizeof want) == 0)
                    continue;
                SetKivBlt24VectorLevel(previous);
                const size_t at = size_t(std::mismatch(row, row + sizeof want, want).first - row);
                FAIL() << "form " << int(form) << ", byte " << at / 3 << " colour "
                       << int(Byte(color, int(at % 3))) << " weight " << a << ": " << int(row[at]) << " not "
                       << int(want[at]);
            }
        }
    SetKivBlt24VectorLevel(previous);
}

TEST_F(BltRoutinesTest, StretchBilinearSpecialCases) {
    // Onto its own size: a plain copy (at SrcX, SrcY, which CopyLut is given).
    TImage src(6, 4), same(6, 4), copied(6, 4);
    src.Random(9);
    R.StretchBilinear(&same.Data, &src.Data, 0, 0, 6, 4, 0, 0, 6, 4, 0);
    R.Copy(&copied.Data, &src.Data, 0, 0, 6, 4, 0, 0);
    EXPECT_EQ(same.Pixels(), copied.Pixels());
    // One pixel wide: nearest.
    TImage thin(1, 5);
    thin.Random(10);
    TImage bil(3, 9), near(3, 9);
    R.StretchBilinear(&bil.Data, &thin.Data, 0, 0, 3, 9, 0, 0, 1, 5, 7);
    R.StretchNearest(&near.Data, &thin.Data, 0, 0, 3, 9, 0, 0, 1, 5, 7);
    EXPECT_EQ(bil.Pixels(), near.Pixels());
}

TEST_F(BltRoutinesTest, StretchBilinearInterpolatesWithFifteenBitWeights) {
    // Horizontal ramp 0 .. 255 over 2 pixels onto 4: X steps of (1 shl 15) div 4.
    TImage src(2, 2), dst(4, 2);
    src.Set(0, 0, 0x000000);
    src.Set(1, 0, 0xFFFFFF);
    src.Set(0, 1, 0x000000);
    src.Set(1, 1, 0xFFFFFF);
    R.StretchBilinear(&dst.Data, &src.Data, 0, 0, 4, 2, 0, 0, 2, 2, 0);
    // fx = 0, 8192, 16384, 24576 of 32768 -> 255 * fx shr 15 = 0, 63, 127, 191.
    EXPECT_THAT(std::vector<uint32_t>({dst.Get(0, 0), dst.Get(1, 0), dst.Get(2, 0), dst.Get(3, 0)}),
                ::testing::ElementsAre(0u, 0x3F3F3Fu, 0x7F7F7Fu, 0xBFBFBFu));
    // Vertical weights: 2 rows 0 and 200 onto 3 rows (a one-row target gets row 0).
    TImage col(2, 2), out(2, 3);
    col.Set(0, 0, 0);
    col.Set(1, 0, 0);
    col.Set(0, 1, 0xC8C8C8);
    col.Set(1, 1, 0xC8C8C8);
    R.StretchBilinear(&out.Data, &col.Data, 0, 0, 2, 3, 0, 0, 2, 2, 0);
    // StepY = 32768 div 3 = 10922: 200 * 10922 shr 15 = 66, 200 * 21844 shr 15 = 133.
    EXPECT_EQ(out.Get(0, 0), 0u);
    EXPECT_EQ(out.Get(0, 1), 0x424242u);
    EXPECT_EQ(out.Get(0, 2), 0x858585u);
}

TEST_F(BltRoutinesTest, StretchBilinearNeverReadsPastTheSource) {
    // Exact-size blocks: the sanitizer catches a read of column x0 + 1 or row
    // r0 + 1 past the end for any of these shapes.
    for (auto [sw, sh, dw, dh] : {std::tuple{2, 1, 7, 3}, std::tuple{3, 3, 1, 1}, std::tuple{9, 2, 2, 9},
                                  std::tuple{5, 7, 31, 17}, std::tuple{64, 1, 3, 1}}) {
        TImage src(sw, sh), dst(dw, dh);
        src.Random(11);
        R.StretchBilinear(&dst.Data, &src.Data, 0, 0, dw, dh, 0, 0, sw, sh, 3);
        SUCCEED();
    }
}

TEST_F(BltRoutinesTest, StretchStepsHoldForWideSources) {
    // 40000 x 1 source: (40000 shl 16) overflows 32 bits; 64-bit steps pick the
    // right columns.
    TImage src(40000, 1), dst(4, 1), bil(4, 1);
    for (int x = 0; x < 40000; ++x) src.Set(x, 0, uint32_t(x / 157));
    R.StretchNearest(&dst.Data, &src.Data, 0, 0, 4, 1, 0, 0, 40000, 1, 0);
    EXPECT_THAT(dst.Pixels(), ::testing::ElementsAre(0u, 10000u / 157, 20000u / 157, 30000u / 157));
    R.StretchBilinear(&bil.Data, &src.Data, 0, 0, 4, 1, 0, 0, 40000, 1, 0);
    // Column of target i: floor(i * 39999 / 4).
    EXPECT_EQ(bil.Get(0, 0), 0u);
    EXPECT_EQ(bil.Get(3, 0), uint32_t(((3 * 39999) / 4) / 157));
}

}  // namespace
