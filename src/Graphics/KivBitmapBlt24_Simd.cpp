// The vector forms of the nearest stretch's row gather and of the tint of a
// copy (see KivBitmapBlt24_Simd.h). A stretch is bound by instructions per pixel once
// its rows are read in address order: one shuffle places up to 5 (Ssse3),
// 10 (Avx2) or 21 (Avx512Vbmi) pixels, and the tint is applied to the
// register before the store instead of in a second pass over the row.
//
// Tint arithmetic per byte: v = i * (255 - a) + c * a + 128 is at most 65153,
// so it is exact in a 16-bit lane, and (v * 257) shr 16 is the high half of
// an unsigned 16-bit multiply: the bytes of the unit's tint tables exactly.

#include "Graphics/KivBitmapBlt24_Simd.h"

#include <atomic>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KIV_BLT24_X86 1
#include <immintrin.h>
#endif

namespace {

#if KIV_BLT24_X86
TKivBlt24Vector DetectSupported() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        return TKivBlt24Vector::Avx512Vbmi;
    if (__builtin_cpu_supports("avx2"))
        return TKivBlt24Vector::Avx2;
    if (__builtin_cpu_supports("ssse3"))
        return TKivBlt24Vector::Ssse3;
    return TKivBlt24Vector::Portable;
}
#else
TKivBlt24Vector DetectSupported() {
    return TKivBlt24Vector::Portable;
}
#endif

const TKivBlt24Vector g_Supported = DetectSupported();
std::atomic<TKivBlt24Vector> g_Level{g_Supported};

// What one group of a form reads, writes and holds.
struct TForm {
    size_t Window;      // source bytes one group may read
    size_t Store;       // target bytes one group's store writes
    int32_t MaxPixels;  // whole pixels in a store
    size_t IndexBytes;  // shuffle control bytes per group
};

TForm FormOf(TKivBlt24Vector level) {
    if (level == TKivBlt24Vector::Avx512Vbmi)
        return {128, 64, 21, 64};
    return {32, 16, 5, 32};
}

#if KIV_BLT24_X86
// Groups first .. count - 1, one at a time.
__attribute__((target("ssse3"))) void RowSsse3(uint8_t* target, const uint8_t* source, const uint8_t* next,
                                               const TKivBlt24GatherGroup* group, size_t first, size_t count,
                                               const uint8_t* indices, const uint16_t* bias, uint16_t weight,
                                               bool tinted) {
    const __m128i zero = _mm_setzero_si128(), scale = _mm_set1_epi16(257),
                  factor = _mm_set1_epi16(static_cast<int16_t>(weight));
    const __m128i biasLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bias));
    const __m128i biasHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bias + 32));
    indices += 32 * first;
    for (size_t g = first; g < count; ++g, indices += 32) {
        const uint8_t* window = source + group[g].Source;
        _mm_prefetch(reinterpret_cast<const char*>(next + group[g].Source), _MM_HINT_T0);
        const __m128i low = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices)));
        const __m128i high =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + 16)));
        __m128i pixels = _mm_or_si128(low, high);
        if (tinted) {
            __m128i lo = _mm_unpacklo_epi8(pixels, zero), hi = _mm_unpackhi_epi8(pixels, zero);
            lo = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(lo, factor), biasLow), scale);
            hi = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(hi, factor), biasHigh), scale);
            pixels = _mm_packus_epi16(lo, hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + group[g].Target), pixels);
    }
}

// The Ssse3 groups two at a time, one in each 16-byte lane of a 32-byte
// register; each lane is stored on its own, the first lane first.
__attribute__((target("avx2"))) void RowAvx2(uint8_t* target, const uint8_t* source, const uint8_t* next,
                                             const TKivBlt24GatherGroup* group, size_t count,
                                             const uint8_t* indices, const uint16_t* bias, uint16_t weight,
                                             bool tinted) {
    const __m256i zero = _mm256_setzero_si256(), scale = _mm256_set1_epi16(257),
                  factor = _mm256_set1_epi16(static_cast<int16_t>(weight));
    const __m256i biasLow =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bias)));
    const __m256i biasHigh =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bias + 32)));
    const auto half = [](const uint8_t* p) { return reinterpret_cast<const __m128i*>(p); };
    size_t g = 0;
    for (; g + 2 <= count; g += 2, indices += 64) {
        const uint8_t* first = source + group[g].Source;
        const uint8_t* second = source + group[g + 1].Source;
        _mm_prefetch(reinterpret_cast<const char*>(next + group[g].Source), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(next + group[g + 1].Source), _MM_HINT_T0);
        const __m256i low = _mm256_shuffle_epi8(_mm256_loadu2_m128i(half(second), half(first)),
                                                _mm256_loadu2_m128i(half(indices + 32), half(indices)));
        const __m256i high = _mm256_shuffle_epi8(_mm256_loadu2_m128i(half(second + 16), half(first + 16)),
                                                 _mm256_loadu2_m128i(half(indices + 48), half(indices + 16)));
        __m256i pixels = _mm256_or_si256(low, high);
        if (tinted) {
            __m256i lo = _mm256_unpacklo_epi8(pixels, zero), hi = _mm256_unpackhi_epi8(pixels, zero);
            lo = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(lo, factor), biasLow), scale);
            hi = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(hi, factor), biasHigh), scale);
            pixels = _mm256_packus_epi16(lo, hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + group[g].Target),
                         _mm256_castsi256_si128(pixels));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + group[g + 1].Target),
                         _mm256_extracti128_si256(pixels, 1));
    }
    RowSsse3(target, source, next, group, g, count, indices - 32 * g, bias, weight, tinted);
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i Tint512(__m512i pixels, __m512i factor,
                                                                   __m512i biasLow, __m512i biasHigh) {
    const __m512i zero = _mm512_setzero_si512(), scale = _mm512_set1_epi16(257);
    __m512i lo = _mm512_unpacklo_epi8(pixels, zero), hi = _mm512_unpackhi_epi8(pixels, zero);
    lo = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(lo, factor), biasLow), scale);
    hi = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(hi, factor), biasHigh), scale);
    return _mm512_packus_epi16(lo, hi);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void RowAvx512(
    uint8_t* target, const uint8_t* source, const uint8_t* next, const TKivBlt24GatherGroup* group,
    size_t wholeCount, size_t count, const uint8_t* indices, const uint64_t* masks, const uint16_t* bias,
    uint16_t weight, bool tinted) {
    const __m512i factor = _mm512_set1_epi16(static_cast<int16_t>(weight));
    const __m512i biasLow = _mm512_loadu_si512(bias), biasHigh = _mm512_loadu_si512(bias + 32);
    size_t g = 0;
    for (; g < wholeCount; ++g, indices += 64) {
        const uint8_t* window = source + group[g].Source;
        _mm_prefetch(reinterpret_cast<const char*>(next + group[g].Source), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(next + group[g].Source + 64), _MM_HINT_T0);
        __m512i pixels = _mm512_permutex2var_epi8(_mm512_loadu_si512(window), _mm512_loadu_si512(indices),
                                                  _mm512_loadu_si512(window + 64));
        if (tinted)
            pixels = Tint512(pixels, factor, biasLow, biasHigh);
        _mm512_storeu_si512(target + group[g].Target, pixels);
    }
    for (; g < count; ++g, indices += 64, masks += 3) {
        const uint8_t* window = source + group[g].Source;
        __m512i pixels =
            _mm512_permutex2var_epi8(_mm512_maskz_loadu_epi8(masks[0], window), _mm512_loadu_si512(indices),
                                     _mm512_maskz_loadu_epi8(masks[1], window + 64));
        if (tinted)
            pixels = Tint512(pixels, factor, biasLow, biasHigh);
        _mm512_mask_storeu_epi8(target + group[g].Target, masks[2], pixels);
    }
}

// The tint of a run of bytes (CopyTint): 32 (Avx2) or 64 (Avx512) bytes a
// step, widened to 16-bit lanes; the rest of the run goes to the portable
// loop. colour nullptr is black: the constant term is then only the rounding.
__attribute__((target("avx2"))) size_t TintRunAvx2(uint8_t* d, const uint8_t* s, const uint8_t* colour,
                                                   size_t bytes, uint16_t keep, uint16_t take) {
    const __m256i zero = _mm256_setzero_si256(), scale = _mm256_set1_epi16(257),
                  factor = _mm256_set1_epi16(static_cast<int16_t>(keep)),
                  weight = _mm256_set1_epi16(static_cast<int16_t>(take)), round = _mm256_set1_epi16(128);
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i biasLow = round, biasHigh = round;
        if (colour) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + i));
            biasLow = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(c, zero), weight), round);
            biasHigh = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(c, zero), weight), round);
        }
        __m256i lo = _mm256_unpacklo_epi8(pixels, zero), hi = _mm256_unpackhi_epi8(pixels, zero);
        lo = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(lo, factor), biasLow), scale);
        hi = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(hi, factor), biasHigh), scale);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

__attribute__((target("avx512f,avx512bw"))) size_t TintRunAvx512(uint8_t* d, const uint8_t* s,
                                                                 const uint8_t* colour, size_t bytes,
                                                                 uint16_t keep, uint16_t take) {
    const __m512i zero = _mm512_setzero_si512(), factor = _mm512_set1_epi16(static_cast<int16_t>(keep)),
                  weight = _mm512_set1_epi16(static_cast<int16_t>(take)), round = _mm512_set1_epi16(128);
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        __m512i biasLow = round, biasHigh = round;
        if (colour) {
            const __m512i c = _mm512_loadu_si512(colour + i);
            biasLow = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(c, zero), weight), round);
            biasHigh = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(c, zero), weight), round);
        }
        _mm512_storeu_si512(d + i, Tint512(_mm512_loadu_si512(s + i), factor, biasLow, biasHigh));
    }
    return i;
}
#endif

}  // namespace

TKivBlt24Vector KivBlt24VectorSupported() {
    return g_Supported;
}

TKivBlt24Vector KivBlt24VectorLevel() {
    return g_Level.load(std::memory_order_relaxed);
}

TKivBlt24Vector SetKivBlt24VectorLevel(TKivBlt24Vector level) {
    if (static_cast<uint8_t>(level) > static_cast<uint8_t>(g_Supported))
        level = g_Supported;
    g_Level.store(level, std::memory_order_relaxed);
    return level;
}

TKivBlt24RowGather::TKivBlt24RowGather(const size_t* columns, int32_t dstWidth, size_t srcRowBytes,
                                       uint32_t color) {
    const uint32_t a = color >> 24;
    m_Tinted = a != 0;
    m_Weight = static_cast<uint16_t>(m_Tinted ? 255 - a : 0);
    const uint32_t channel[3] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
    // Groups start on whole pixels, so byte b of every 16-byte lane is colour
    // byte b mod 3 of its pixel (16 mod 3 shifts the pattern lane by lane).
    for (int lane = 0; lane < 4; ++lane)
        for (int i = 0; i < 8; ++i) {
            const int lowByte = 16 * lane + i, highByte = lowByte + 8;
            const int lowSlot = lane * 8 + i, highSlot = 32 + lane * 8 + i;
            m_Bias[lowSlot] = static_cast<uint16_t>(channel[lowByte % 3] * a + 128);
            m_Bias[highSlot] = static_cast<uint16_t>(channel[highByte % 3] * a + 128);
        }
    for (auto level = KivBlt24VectorLevel(); level != TKivBlt24Vector::Portable;
         level = static_cast<TKivBlt24Vector>(static_cast<uint8_t>(level) - 1))
        if (Plan(level, columns, dstWidth, srcRowBytes))
            return;
    m_Groups.clear();
    m_Indices.clear();
    m_Pixels = 0;
}

bool TKivBlt24RowGather::Plan(TKivBlt24Vector level, const size_t* columns, int32_t dstWidth,
                              size_t srcRowBytes) {
    const TForm form = FormOf(level);
    const size_t rowBytes = static_cast<size_t>(dstWidth) * 3;
    const bool masks = level == TKivBlt24Vector::Avx512Vbmi;
    const bool halves = level != TKivBlt24Vector::Avx512Vbmi;
    m_Groups.clear();
    m_Indices.clear();
    m_Masks.clear();
    m_WholeGroups = 0;
    int32_t i = 0;
    // A group ends where its next pixel leaves the window or the store is
    // full; no group reads past the source row or writes past the target row.
    // Where a whole window or store would, the Avx512Vbmi form masks the
    // bytes off (its masked loads do not touch the bytes left out); the
    // other form leaves the rest of the row to the caller.
    while (i < dstWidth) {
        const size_t base = columns[i];
        const bool whole =
            base + form.Window <= srcRowBytes && static_cast<size_t>(i) * 3 + form.Store <= rowBytes;
        if (!whole && !masks)
            break;
        if (whole)
            m_WholeGroups = m_Groups.size() + 1;
        const size_t first = m_Indices.size();
        m_Indices.resize(first + form.IndexBytes, halves ? 0x80 : 0);
        uint8_t* index = m_Indices.data() + first;
        int32_t n = 0;
        for (; n < form.MaxPixels && i + n < dstWidth && columns[i + n] + 3 <= base + form.Window; ++n)
            for (size_t k = 0; k < 3; ++k) {
                const size_t from = columns[i + n] - base + k, to = static_cast<size_t>(n) * 3 + k;
                if (halves)
                    index[from < 16 ? to : 16 + to] = static_cast<uint8_t>(from & 15);
                else
                    index[to] = static_cast<uint8_t>(from);
            }
        m_Groups.push_back({static_cast<uint32_t>(base), static_cast<uint32_t>(i) * 3});
        if (!whole) {
            const auto bytesUpTo = [](size_t count) {
                return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
            };
            const size_t readable = srcRowBytes - base;
            m_Masks.push_back(bytesUpTo(readable));
            m_Masks.push_back(readable > 64 ? bytesUpTo(readable - 64) : 0);
            m_Masks.push_back(bytesUpTo(static_cast<size_t>(n) * 3));
        }
        i += n;
    }
    m_Level = level;
    m_Pixels = i;
    // Below two pixels a group the portable pairs are as quick.
    return !m_Groups.empty() && static_cast<size_t>(m_Pixels) >= 2 * m_Groups.size();
}

void TKivBlt24RowGather::Row(uint8_t* target, const uint8_t* source, const uint8_t* next) const {
#if KIV_BLT24_X86
    if (m_Pixels == 0)
        return;
    if (m_Level == TKivBlt24Vector::Avx512Vbmi)
        RowAvx512(target, source, next, m_Groups.data(), m_WholeGroups, m_Groups.size(), m_Indices.data(),
                  m_Masks.data(), m_Bias, m_Weight, m_Tinted);
    else if (m_Level == TKivBlt24Vector::Avx2)
        RowAvx2(target, source, next, m_Groups.data(), m_Groups.size(), m_Indices.data(), m_Bias, m_Weight,
                m_Tinted);
    else
        RowSsse3(target, source, next, m_Groups.data(), 0, m_Groups.size(), m_Indices.data(), m_Bias,
                 m_Weight, m_Tinted);
#else
    (void)target;
    (void)source;
    (void)next;
#endif
}

void KivBlt24TintRun(uint8_t* d, const uint8_t* s, const uint8_t* colour, size_t bytes, uint16_t keep,
                     uint16_t take) {
    size_t done = 0;
#if KIV_BLT24_X86
    const TKivBlt24Vector level = KivBlt24VectorLevel();
    if (level == TKivBlt24Vector::Avx512Vbmi)
        done = TintRunAvx512(d, s, colour, bytes, keep, take);
    else if (level == TKivBlt24Vector::Avx2)
        done = TintRunAvx2(d, s, colour, bytes, keep, take);
#endif
    d += done;
    s += done;
    bytes -= done;
    // The same arithmetic as the vector forms: (v + (v shr 8)) shr 8 is
    // (v * 257) shr 16 over the lane's range, and the compiler widens this
    // loop into the baseline's vectors by itself.
    if (!colour) {
        for (size_t i = 0; i < bytes; ++i) {
            const uint16_t v = static_cast<uint16_t>(s[i] * keep + 128);
            d[i] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
        }
        return;
    }
    colour += done;
    for (size_t i = 0; i < bytes; ++i) {
        const uint16_t v = static_cast<uint16_t>(s[i] * keep + colour[i] * take + 128);
        d[i] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
    }
}
