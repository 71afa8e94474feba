// The vector forms of the planned narrowing (see KivDib_Narrow.h).
//
// A group is up to five target pixels (15 of 16 byte lanes) whose runs start
// in one 32-byte window of the source row. Per tap k a shuffle of the window
// moved on by k pixels brings the k-th pixel of every lane's run into the lane
// (0 where the run is shorter); the taps are summed in 16-bit lanes, weighted by their
// overlaps for area runs. A sum is at most 255 x 256, so it fits, and its
// mean is (sum x reciprocal) shr 24 in a 32-bit lane: exact, see the header.

#include "Player/Panel/KivDib_Narrow.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)

#include <immintrin.h>

#include <cstring>

namespace {

constexpr size_t ControlBytes = 32;

// Rows a stride apart (downwards in memory for a bottom-up image) are not a
// stream the processor detects by itself: the source row a few rows on is
// fetched into the cache while this one is narrowed.
inline void Prefetch(const TKivNarrowRows& rows, int32_t y) {
    constexpr int32_t Ahead = 4;
    if (y + Ahead >= rows.Rows)
        return;
    const char* next = reinterpret_cast<const char*>(rows.Source + (y + Ahead) * rows.SourceStep);
    const size_t bytes = static_cast<size_t>(rows.SourceWidth) * 3;
    for (size_t offset = 0; offset < bytes; offset += 64) _mm_prefetch(next + offset, _MM_HINT_T0);
    _mm_prefetch(next + bytes - 1, _MM_HINT_T0);
}  // per tap: low half, high half
constexpr size_t Lanes = 16;

// The 16 output bytes of one group (lane 15 and lanes past its pixels: 0).
__attribute__((target("sse4.1,ssse3"), always_inline)) inline __m128i GroupSse41(const TKivNarrowPlan& plan,
                                                                                 const TKivNarrowGroup& group,
                                                                                 const uint8_t* source) {
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* window = source + group.Source;
    const uint8_t* control = plan.Controls.data() + size_t{group.Data} * ControlBytes;
    const uint16_t* weight = plan.LaneWeights.data() + size_t{group.Data} * Lanes;
    __m128i sumLow = zero, sumHigh = zero;
    for (uint32_t tap = 0; tap < group.Taps; ++tap, control += ControlBytes, weight += Lanes, window += 3) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16));
        const __m128i bytes = _mm_or_si128(
            _mm_shuffle_epi8(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(control))),
            _mm_shuffle_epi8(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(control + 16))));
        __m128i a = _mm_unpacklo_epi8(bytes, zero), b = _mm_unpackhi_epi8(bytes, zero);
        if (!plan.Uniform) {
            a = _mm_mullo_epi16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight)));
            b = _mm_mullo_epi16(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + 8)));
        }
        sumLow = _mm_add_epi16(sumLow, a);
        sumHigh = _mm_add_epi16(sumHigh, b);
    }
    const __m128i* reciprocal =
        reinterpret_cast<const __m128i*>(plan.LaneReciprocals.data() + size_t{group.Lanes});
    // (Lambdas would not take the function's target.)
#define KIV_NARROW_MEAN(sums, quarter) \
    _mm_srli_epi32(_mm_mullo_epi32(sums, _mm_loadu_si128(reciprocal + (quarter))), KivNarrowShift32)
    const __m128i q0 = KIV_NARROW_MEAN(_mm_unpacklo_epi16(sumLow, zero), 0);
    const __m128i q1 = KIV_NARROW_MEAN(_mm_unpackhi_epi16(sumLow, zero), 1);
    const __m128i q2 = KIV_NARROW_MEAN(_mm_unpacklo_epi16(sumHigh, zero), 2);
    const __m128i q3 = KIV_NARROW_MEAN(_mm_unpackhi_epi16(sumHigh, zero), 3);
#undef KIV_NARROW_MEAN
    return _mm_packus_epi16(_mm_packus_epi32(q0, q1), _mm_packus_epi32(q2, q3));
}

// The groups whose 16-byte store would pass the call's last column.
__attribute__((target("sse4.1,ssse3"), always_inline)) inline void TailSse41(const TKivNarrowPlan& plan,
                                                                             const uint8_t* source,
                                                                             uint8_t* target) {
    for (size_t g = plan.WholeGroups; g < plan.Groups.size(); ++g) {
        const TKivNarrowGroup& group = plan.Groups[g];
        alignas(16) uint8_t bytes[Lanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), GroupSse41(plan, group, source));
        std::memcpy(target + group.Target, bytes, group.Bytes);
    }
}

}  // namespace

__attribute__((target("sse4.1,ssse3"))) void KivNarrowRowsSse41(const TKivNarrowPlan& plan,
                                                                const TKivNarrowRows& rows) {
    for (int32_t y = 0; y < rows.Rows; ++y) {
        const uint8_t* source = rows.Source + y * rows.SourceStep;
        uint8_t* target = rows.Target + y * rows.TargetStep;
        Prefetch(rows, y);
        // In order: a store's spare byte is the next group's first.
        for (size_t g = 0; g < plan.WholeGroups; ++g) {
            const TKivNarrowGroup& group = plan.Groups[g];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + group.Target),
                             GroupSse41(plan, group, source));
        }
        TailSse41(plan, source, target);
    }
}

namespace {

__attribute__((target("avx2"), always_inline)) inline __m256i Load2(const void* high, const void* low) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

}  // namespace

__attribute__((target("avx2"))) void KivNarrowRowsAvx2(const TKivNarrowPlan& plan,
                                                       const TKivNarrowRows& rows) {
    const size_t pairs = plan.WholeGroups / 2;
    const __m256i zero = _mm256_setzero_si256();
    const uint8_t* controls = plan.Controls.data();
    const uint16_t* weights = plan.LaneWeights.data();
    const uint32_t* reciprocals = plan.LaneReciprocals.data();
    for (int32_t y = 0; y < rows.Rows; ++y) {
        const uint8_t* source = rows.Source + y * rows.SourceStep;
        uint8_t* target = rows.Target + y * rows.TargetStep;
        Prefetch(rows, y);
        for (size_t pair = 0; pair < pairs; ++pair) {
            // Group a in the low 128 bits, group b in the high ones; the
            // shuffles stay within each half.
            const TKivNarrowGroup& a = plan.Groups[2 * pair];
            const TKivNarrowGroup& b = plan.Groups[2 * pair + 1];
            const uint8_t* controlA = controls + size_t{a.Data} * ControlBytes;
            const uint8_t* controlB = controls + size_t{b.Data} * ControlBytes;
            const uint16_t* weightA = weights + size_t{a.Data} * Lanes;
            const uint16_t* weightB = weights + size_t{b.Data} * Lanes;
            __m256i sumLow = zero, sumHigh = zero;
            const uint32_t taps = a.Taps > b.Taps ? a.Taps : b.Taps;
            for (uint32_t tap = 0; tap < taps; ++tap) {
                // A group with fewer taps adds zeros: a control with every
                // high bit set.
                const bool moreA = tap < a.Taps, moreB = tap < b.Taps;
                const uint8_t* ca = moreA ? controlA + tap * ControlBytes : nullptr;
                const uint8_t* cb = moreB ? controlB + tap * ControlBytes : nullptr;
                alignas(32) static constexpr uint8_t Silent[ControlBytes] = {
                    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
                if (!ca)
                    ca = Silent;
                if (!cb)
                    cb = Silent;
                // Tap k reads the window k pixels on; a silent group keeps
                // its first window, which lies inside the row.
                const uint8_t* wa = source + a.Source + (moreA ? 3 * tap : 0);
                const uint8_t* wb = source + b.Source + (moreB ? 3 * tap : 0);
                const __m256i low = Load2(wb, wa), high = Load2(wb + 16, wa + 16);
                const __m256i bytes = _mm256_or_si256(_mm256_shuffle_epi8(low, Load2(cb, ca)),
                                                      _mm256_shuffle_epi8(high, Load2(cb + 16, ca + 16)));
                __m256i lo = _mm256_unpacklo_epi8(bytes, zero), hi = _mm256_unpackhi_epi8(bytes, zero);
                if (!plan.Uniform) {
                    // A silent tap's bytes are 0 whatever its weight.
                    const uint16_t* fa = weightA + (moreA ? tap : 0) * Lanes;
                    const uint16_t* fb = weightB + (moreB ? tap : 0) * Lanes;
                    lo = _mm256_mullo_epi16(lo, Load2(fb, fa));
                    hi = _mm256_mullo_epi16(hi, Load2(fb + 8, fa + 8));
                }
                sumLow = _mm256_add_epi16(sumLow, lo);
                sumHigh = _mm256_add_epi16(sumHigh, hi);
            }
            const uint32_t* ra = reciprocals + a.Lanes;
            const uint32_t* rb = reciprocals + b.Lanes;
#define KIV_NARROW_MEAN(sums, quarter)                                                         \
    _mm256_srli_epi32(_mm256_mullo_epi32(sums, Load2(rb + 4 * (quarter), ra + 4 * (quarter))), \
                      KivNarrowShift32)
            const __m256i q0 = KIV_NARROW_MEAN(_mm256_unpacklo_epi16(sumLow, zero), 0);
            const __m256i q1 = KIV_NARROW_MEAN(_mm256_unpackhi_epi16(sumLow, zero), 1);
            const __m256i q2 = KIV_NARROW_MEAN(_mm256_unpacklo_epi16(sumHigh, zero), 2);
            const __m256i q3 = KIV_NARROW_MEAN(_mm256_unpackhi_epi16(sumHigh, zero), 3);
#undef KIV_NARROW_MEAN
            const __m256i out = _mm256_packus_epi16(_mm256_packus_epi32(q0, q1), _mm256_packus_epi32(q2, q3));
            // Group a first: its spare byte is group b's first.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + a.Target), _mm256_castsi256_si128(out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + b.Target), _mm256_extracti128_si256(out, 1));
        }
        for (size_t g = 2 * pairs; g < plan.WholeGroups; ++g) {
            const TKivNarrowGroup& group = plan.Groups[g];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + group.Target),
                             GroupSse41(plan, group, source));
        }
        TailSse41(plan, source, target);
    }
}

// Up to 21 pixels a group: per tap one permute picks the lanes' bytes from
// the 128-byte window moved on by that many pixels (zero lanes masked out);
// the window's bytes past the row are masked off, never read.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void KivNarrowRowsAvx512Vbmi(
    const TKivNarrowPlan& plan, const TKivNarrowRows& rows) {
    // The masked forms throughout: GCC 12 warns of the others' undefined
    // upper lanes.
    constexpr __mmask32 All32 = ~__mmask32{0};
    const uint32_t rowBytes = static_cast<uint32_t>(rows.SourceWidth) * 3;
    const uint8_t* controls = plan.WideControls.data();
    const uint64_t* tapLanes = plan.WideTapLanes.data();
    const uint16_t* weights = plan.WideWeights.data();
    const uint32_t* reciprocals = plan.WideReciprocals.data();
    for (int32_t y = 0; y < rows.Rows; ++y) {
        const uint8_t* source = rows.Source + y * rows.SourceStep;
        uint8_t* target = rows.Target + y * rows.TargetStep;
        Prefetch(rows, y);
        for (const TKivNarrowGroup& group : plan.WideGroups) {
            __m512i sum0 = _mm512_setzero_si512(), sum1 = _mm512_setzero_si512();
            for (uint32_t tap = 0; tap < group.Taps; ++tap) {
                // Some run has a pixel at this tap, so the window starts
                // inside the row.
                const uint32_t offset = group.Source + 3 * tap, left = rowBytes - offset;
                const __mmask64 lowMask = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
                const __mmask64 highMask = left >= 128 ? ~__mmask64{0}
                                           : left > 64 ? (__mmask64{1} << (left - 64)) - 1
                                                       : 0;
                const __m512i low = _mm512_maskz_loadu_epi8(lowMask, source + offset);
                const __m512i high = _mm512_maskz_loadu_epi8(highMask, source + offset + 64);
                const size_t at = size_t{group.Data} + tap;
                const __m512i bytes = _mm512_maskz_permutex2var_epi8(
                    tapLanes[at], low, _mm512_loadu_si512(controls + at * 64), high);
                __m512i a = _mm512_maskz_cvtepu8_epi16(All32, _mm512_maskz_extracti64x4_epi64(0xF, bytes, 0));
                __m512i b = _mm512_maskz_cvtepu8_epi16(All32, _mm512_maskz_extracti64x4_epi64(0xF, bytes, 1));
                if (!plan.Uniform) {
                    a = _mm512_mullo_epi16(a, _mm512_loadu_si512(weights + at * 64));
                    b = _mm512_mullo_epi16(b, _mm512_loadu_si512(weights + at * 64 + 32));
                }
                sum0 = _mm512_add_epi16(sum0, a);
                sum1 = _mm512_add_epi16(sum1, b);
            }
            const uint32_t* reciprocal = reciprocals + group.Lanes;
#define KIV_NARROW_MEAN(sums, half, quarter)                                                          \
    _mm512_maskz_cvtepi32_epi8(                                                                       \
        0xFFFF, _mm512_maskz_srli_epi32(                                                              \
                    0xFFFF,                                                                           \
                    _mm512_mullo_epi32(_mm512_maskz_cvtepu16_epi32(                                   \
                                           0xFFFF, _mm512_maskz_extracti64x4_epi64(0xF, sums, half)), \
                                       _mm512_loadu_si512(reciprocal + 16 * (quarter))),              \
                    KivNarrowShift32))
            __m512i out = _mm512_zextsi128_si512(KIV_NARROW_MEAN(sum0, 0, 0));
            out = _mm512_mask_inserti32x4(out, 0xFFFF, out, KIV_NARROW_MEAN(sum0, 1, 1), 1);
            out = _mm512_mask_inserti32x4(out, 0xFFFF, out, KIV_NARROW_MEAN(sum1, 0, 2), 2);
            out = _mm512_mask_inserti32x4(out, 0xFFFF, out, KIV_NARROW_MEAN(sum1, 1, 3), 3);
#undef KIV_NARROW_MEAN
            const __mmask64 store = group.Bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << group.Bytes) - 1;
            _mm512_mask_storeu_epi8(target + group.Target, store, out);
        }
    }
}

// Runs of equal weight, 16 target bytes a group: the window is loaded once,
// and each permute puts four taps of a byte's run side by side in its 32-bit
// lane (0 where the run is shorter), which two multiply-adds by 1 sum. The
// mean comes straight from the 32-bit sums; the store writes the group's
// bytes only.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void KivNarrowRowsAvx512Sums(
    const TKivNarrowPlan& plan, const TKivNarrowRows& rows) {
    const uint32_t rowBytes = static_cast<uint32_t>(rows.SourceWidth) * 3;
    const uint8_t* controls = plan.SumControls.data();
    const uint64_t* tapLanes = plan.SumTapLanes.data();
    const uint32_t* reciprocals = plan.SumReciprocals.data();
    const __m512i byteOnes = _mm512_set1_epi8(1), wordOnes = _mm512_set1_epi16(1);
    for (int32_t y = 0; y < rows.Rows; ++y) {
        const uint8_t* source = rows.Source + y * rows.SourceStep;
        uint8_t* target = rows.Target + y * rows.TargetStep;
        Prefetch(rows, y);
        for (const TKivNarrowGroup& group : plan.SumGroups) {
            // The group's runs start in the row; the window's bytes past it
            // are masked off, never read.
            const uint32_t left = rowBytes - group.Source;
            const __mmask64 lowMask = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
            const __mmask64 highMask = left >= 128 ? ~__mmask64{0}
                                       : left > 64 ? (__mmask64{1} << (left - 64)) - 1
                                                   : 0;
            const __m512i low = _mm512_maskz_loadu_epi8(lowMask, source + group.Source);
            const __m512i high = _mm512_maskz_loadu_epi8(highMask, source + group.Source + 64);
            __m512i sum = _mm512_setzero_si512();
            for (uint32_t permute = 0; permute < group.Taps; ++permute) {
                const size_t at = size_t{group.Data} + permute;
                const __m512i bytes = _mm512_maskz_permutex2var_epi8(
                    tapLanes[at], low, _mm512_loadu_si512(controls + at * 64), high);
                sum =
                    _mm512_add_epi32(sum, _mm512_madd_epi16(_mm512_maddubs_epi16(bytes, byteOnes), wordOnes));
            }
            // The masked forms, as above.
            const __m512i mean = _mm512_maskz_srli_epi32(
                0xFFFF, _mm512_mullo_epi32(sum, _mm512_loadu_si512(reciprocals + group.Lanes)),
                KivNarrowShift32);
            const __m128i out = _mm512_maskz_cvtepi32_epi8(0xFFFF, mean);
            if (group.Bytes == 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + group.Target), out);
            else
                _mm512_mask_storeu_epi8(target + group.Target, (__mmask64{1} << group.Bytes) - 1,
                                        _mm512_zextsi128_si512(out));
        }
    }
}

// A turn frame copies a thousand or so repeated rows of about a hundred
// bytes: two masked moves a row instead of a library call a row.
__attribute__((target("avx512f,avx512bw"))) void KivCopyRowsAvx512(uint8_t* target, ptrdiff_t step,
                                                                   size_t bytes, const int32_t* same,
                                                                   int32_t from, int32_t to) {
    const __mmask64 low = bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
    const __mmask64 high = bytes >= 128 ? ~__mmask64{0} : bytes > 64 ? (__mmask64{1} << (bytes - 64)) - 1 : 0;
    for (int32_t y = from; y < to; ++y) {
        const uint8_t* row = target + same[y] * step;
        uint8_t* out = target + y * step;
        _mm512_mask_storeu_epi8(out, low, _mm512_maskz_loadu_epi8(low, row));
        _mm512_mask_storeu_epi8(out + 64, high, _mm512_maskz_loadu_epi8(high, row + 64));
    }
}

#endif
