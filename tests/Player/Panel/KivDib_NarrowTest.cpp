#include "Player/Panel/KivDib_Narrow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "NarrowFixture.h"
#include "Player/Panel/KivDib.h"

namespace {

using PanelTest::Bytes;
using PanelTest::Plain;
using PanelTest::TNarrowLevel;

void Randomize(TKivDib& dib, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (int32_t y = 0; y < dib.GetHeight(); ++y)
        for (int32_t i = 0; i < dib.GetWidth() * 3; ++i) dib.Row(y)[i] = static_cast<uint8_t>(byte(random));
}

}  // namespace

// floor(n / d) through the reciprocals, for every sum a run of d bytes (or
// bytes weighted by overlaps adding up to d) can have.
TEST(KivDibNarrow, ReciprocalsDivideExactly) {
    for (uint32_t d = 1; d <= 256; ++d) {
        const uint64_t m = KivNarrowReciprocal32(d);
        for (uint64_t n = 0; n <= 255 * d; ++n) {
            ASSERT_LT(n * m, uint64_t{1} << 32) << n << " / " << d;  // fits the 32-bit lane
            ASSERT_EQ((n * m) >> KivNarrowShift32, n / d) << n << " / " << d;
        }
    }
    // The 64-bit form: the sums next to every multiple of d, where a
    // reciprocal that rounds wrong shows first, for every d, and random ones.
    std::mt19937 random(55);
    for (uint32_t d = 1; d <= 65535; ++d) {
        const uint64_t m = KivNarrowReciprocal(d);
        for (uint64_t k = 1; k <= 255; k += (d > 4096 ? 37 : 1)) {
            for (const uint64_t n : {k * d - 1, k * d, std::min<uint64_t>(k * d + 1, 255 * d)})
                ASSERT_EQ((n * m) >> KivNarrowShift, n / d) << n << " / " << d;
        }
        const uint64_t n = std::uniform_int_distribution<uint64_t>(0, 255 * uint64_t{d})(random);
        ASSERT_EQ((n * m) >> KivNarrowShift, n / d) << n << " / " << d;
        ASSERT_EQ((255 * d * m) >> KivNarrowShift, 255u) << d;
    }
}

// Every form against the plain one on random images: source widths around
// the window and the vector limits, target widths from 1 to wider than the
// source, and positions that clip at either edge of the target.
TEST(KivDibNarrow, EveryFormWritesThePlainFormsBytes) {
    std::mt19937 random(58);
    const int32_t sourceWidths[] = {1,  2,   3,   5,   10,  11,  12,  13,  31,  68,
                                    79, 135, 136, 137, 255, 256, 257, 300, 1001};
    for (const TKivNarrowVector level : {TKivNarrowVector::Portable, TKivNarrowVector::Sse41,
                                         TKivNarrowVector::Avx2, TKivNarrowVector::Avx512Vbmi}) {
        TNarrowLevel used(level);
        if (used.Used() != level) {
            std::printf("[ note     ] vector form %d not supported here; the lower form is compared\n",
                        static_cast<int>(level));
        }
        for (const int32_t sourceWidth : sourceWidths) {
            // Rows 1, 4 and 5 repeat the row above, as most rows of panel
            // artwork do.
            TKivDib source;
            source.SetSize(sourceWidth, 6);
            Randomize(source, random);
            for (const int32_t y : {1, 4, 5})
                std::memcpy(source.Row(y), source.Row(y - 1), static_cast<size_t>(sourceWidth) * 3);
            const int32_t half = sourceWidth / 2;
            std::vector<int32_t> widths = {1,
                                           2,
                                           3,
                                           half - 1,
                                           half,
                                           half + 1,
                                           sourceWidth - 1,
                                           sourceWidth,
                                           sourceWidth + 1,
                                           2 * sourceWidth + 3};
            for (int i = 0; i < 4; ++i)
                widths.push_back(std::uniform_int_distribution<int32_t>(1, 2 * sourceWidth + 2)(random));
            for (const int32_t width : widths) {
                if (width <= 0)
                    continue;
                for (const int32_t targetWidth : {width, width + 7, std::max(1, width / 2)}) {
                    for (const int32_t x : {0, 5, -3, targetWidth - width / 3 - 1, targetWidth - 1}) {
                        SCOPED_TRACE(testing::Message()
                                     << "form " << int(used.Used()) << ": " << sourceWidth << " -> " << width
                                     << " at " << x << " in " << targetWidth);
                        TKivDib target;
                        target.SetSize(targetWidth, 7);
                        Randomize(target, random);
                        const std::vector<uint8_t> expected = Plain(source, target, x, width);
                        source.StretchColumnsTo(target, x, width);
                        ASSERT_EQ(Bytes(target), expected);
                    }
                }
            }
        }
    }
}

// The prism's own case: two faces of panel artwork width narrowed side by
// side into one rotator row after row, in every form.
TEST(KivDibNarrow, AdjacentRunsOfTwoFacesKeepTheirColumns) {
    std::mt19937 random(136);
    TKivDib front, back;
    front.SetSize(136, 40);
    back.SetSize(136, 40);
    Randomize(front, random);
    Randomize(back, random);
    for (const TKivNarrowVector level : {TKivNarrowVector::Portable, TKivNarrowVector::Sse41,
                                         TKivNarrowVector::Avx2, TKivNarrowVector::Avx512Vbmi}) {
        TNarrowLevel used(level);
        for (int32_t split = 0; split <= 79; ++split) {
            SCOPED_TRACE(testing::Message() << "form " << int(used.Used()) << ", split " << split);
            TKivDib rotator;
            rotator.SetSize(79, 40);
            Randomize(rotator, random);
            std::vector<uint8_t> expected;
            {
                TKivDib plain;
                plain.Assign(&rotator);
                // Face b first, then face a: either order must leave the
                // other's columns alone.
                TKivDib step;
                step.Assign(&plain);
                const std::vector<uint8_t> afterBack = Plain(back, step, split, 79 - split);
                std::copy(afterBack.begin(), afterBack.end(), step.Row(step.GetHeight() - 1));
                expected = Plain(front, step, 0, split);
            }
            back.StretchColumnsTo(rotator, split, 79 - split);
            front.StretchColumnsTo(rotator, 0, split);
            ASSERT_EQ(Bytes(rotator), expected);
        }
    }
}
