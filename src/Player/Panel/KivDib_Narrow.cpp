// TKivDib: narrowing columns, the plain and the planned forms (see
// KivDib_Narrow.h).

#include "Player/Panel/KivDib_Narrow.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int32_t BytesPerPixel = 3;

struct TSpan {
    int32_t Column, First, Last;  // target column index; source columns First .. Last
};

// The runs of the walk (width at most half the source) or the area spans,
// for the target columns [0, width) that land inside [0, targetWidth) at x.
bool IsWalk(int32_t sourceWidth, int32_t width) {
    return 2 * int64_t{width} <= sourceWidth;
}

template <class TAdd>
void ForEachSpan(int32_t sourceWidth, int32_t width, TAdd add) {
    if (IsWalk(sourceWidth, width)) {
        // Runs of whole columns chosen by a Bresenham walk.
        int32_t error = 2 * width - sourceWidth - 1;
        int32_t runStart = 0, written = 0;
        for (int32_t column = 0; column < sourceWidth && written < width; ++column) {
            if (error > 0) {
                add(written++, runStart, column - 1);
                runStart = column;
                error += 2 * width - 2 * sourceWidth;
            } else {
                error += 2 * width - 2;
            }
        }
        if (written < width && runStart < sourceWidth)
            add(written, runStart, sourceWidth - 1);
        return;
    }
    // Wider targets average by area: source column i covers [i * width,
    // (i + 1) * width), target column j [j * sourceWidth, (j + 1) *
    // sourceWidth).
    for (int32_t j = 0; j < width; ++j) {
        const int64_t from = int64_t{j} * sourceWidth;
        add(j, static_cast<int32_t>(from / width),
            static_cast<int32_t>(std::min<int64_t>((from + sourceWidth - 1) / width, sourceWidth - 1)));
    }
}

// How much of source column i falls into target column j (area spans).
uint32_t Overlap(int32_t sourceWidth, int32_t width, int32_t j, int32_t i) {
    const int64_t from = int64_t{j} * sourceWidth, to = from + sourceWidth;
    return static_cast<uint32_t>(std::min<int64_t>(to, int64_t{i + 1} * width) -
                                 std::max<int64_t>(from, int64_t{i} * width));
}

bool NothingToDo(const TKivNarrowRows& rows, int32_t width) {
    return width <= 0 || rows.SourceWidth <= 0 || rows.TargetWidth <= 0 || rows.Rows <= 0 || !rows.Source ||
           !rows.Target;
}

}  // namespace

void KivNarrowColumnsPlain(const TKivNarrowRows& rows, int32_t x, int32_t width) {
    if (NothingToDo(rows, width))
        return;
    const int32_t sourceWidth = rows.SourceWidth;
    std::vector<TSpan> spans;
    ForEachSpan(sourceWidth, width, [&](int32_t index, int32_t first, int32_t last) {
        const int32_t column = x + index;
        if (column >= 0 && column < rows.TargetWidth)
            spans.push_back({column, first, last});
    });
    const bool walk = IsWalk(sourceWidth, width);
    for (int32_t y = 0; y < rows.Rows; ++y) {
        const uint8_t* src = rows.Source + y * rows.SourceStep;
        uint8_t* dst = rows.Target + y * rows.TargetStep;
        for (const TSpan& span : spans) {
            uint8_t* out = dst + static_cast<size_t>(span.Column) * BytesPerPixel;
            const uint8_t* in = src + static_cast<size_t>(span.First) * BytesPerPixel;
            if (walk) {
                const uint32_t count = static_cast<uint32_t>(span.Last - span.First + 1);
                uint32_t sum[3] = {0, 0, 0};
                for (uint32_t i = 0; i < count; ++i, in += BytesPerPixel) {
                    sum[0] += in[0];
                    sum[1] += in[1];
                    sum[2] += in[2];
                }
                for (int ch = 0; ch < BytesPerPixel; ++ch) out[ch] = static_cast<uint8_t>(sum[ch] / count);
                continue;
            }
            uint64_t sum[3] = {0, 0, 0};
            for (int32_t i = span.First; i <= span.Last; ++i, in += BytesPerPixel) {
                const uint64_t overlap = Overlap(sourceWidth, width, span.Column - x, i);
                sum[0] += overlap * in[0];
                sum[1] += overlap * in[1];
                sum[2] += overlap * in[2];
            }
            for (int ch = 0; ch < BytesPerPixel; ++ch)
                out[ch] = static_cast<uint8_t>(sum[ch] / static_cast<uint64_t>(sourceWidth));
        }
    }
}

// ---- the vector form in use ----

namespace {

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KIV_NARROW_X86 1
TKivNarrowVector DetectSupported() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi"))
        return TKivNarrowVector::Avx512Vbmi;
    if (__builtin_cpu_supports("avx2"))
        return TKivNarrowVector::Avx2;
    if (__builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3"))
        return TKivNarrowVector::Sse41;
    return TKivNarrowVector::Portable;
}
#else
TKivNarrowVector DetectSupported() {
    return TKivNarrowVector::Portable;
}
#endif

const TKivNarrowVector g_Supported = DetectSupported();
std::atomic<TKivNarrowVector> g_Level{g_Supported};

}  // namespace

TKivNarrowVector KivNarrowVectorSupported() {
    return g_Supported;
}

TKivNarrowVector KivNarrowVectorLevel() {
    return g_Level.load(std::memory_order_relaxed);
}

TKivNarrowVector SetKivNarrowVectorLevel(TKivNarrowVector level) {
    const TKivNarrowVector used = std::min(level, g_Supported);
    g_Level.store(used, std::memory_order_relaxed);
    return used;
}

// ---- planning ----

namespace {

constexpr uint32_t WindowBytes = 32;
constexpr uint32_t GroupPixels = 5;
constexpr uint32_t Lanes = 16;
// The 32-bit reciprocals are exact up to this divisor, and 16-bit lane sums
// (at most 255 x divisor) stay below 65536.
constexpr int32_t VectorMaxDivisor = 256;

// The 32-bit reciprocal of each of a group's lanes: the lanes of the n
// pixels from column c on, 0 for the spare ones.
void AppendReciprocals(const TKivNarrowPlan& plan, size_t c, size_t n, uint32_t lanes,
                       std::vector<uint32_t>& out) {
    for (uint32_t lane = 0; lane < lanes; ++lane) {
        const uint32_t p = lane / BytesPerPixel;
        uint32_t reciprocal = 0;
        if (p < n) {
            const TKivNarrowColumn& column = plan.Columns[c + p];
            reciprocal =
                KivNarrowReciprocal32(plan.Uniform ? column.Count : static_cast<uint32_t>(plan.SourceWidth));
        }
        out.push_back(reciprocal);
    }
}

// Groups of up to five target pixels whose runs share one 32-byte window;
// false when a run does not fit one or the rows are too short for a window.
bool PlanGroups(TKivNarrowPlan& plan) {
    const uint32_t rowBytes = static_cast<uint32_t>(plan.SourceWidth) * BytesPerPixel;
    if (plan.SourceWidth > VectorMaxDivisor || rowBytes < WindowBytes || plan.Columns.empty())
        return false;
    const uint32_t end = plan.Columns.back().Target + BytesPerPixel;  // the call's last target byte + 1
    // Tap k of every lane reads the window moved on by k pixels, so only the
    // runs' first pixels need to share a window, whatever the runs' length.
    // The last tap's window must end inside the row: near the row's end the
    // window starts earlier, still before the group's first run.
    auto windowStart = [&](uint32_t start, uint32_t taps) -> int64_t {
        return std::min<int64_t>(start,
                                 int64_t{rowBytes} - WindowBytes - BytesPerPixel * (int64_t{taps} - 1));
    };
    size_t c = 0;
    while (c < plan.Columns.size()) {
        const uint32_t start = plan.Columns[c].Source;
        size_t n = 0;
        uint32_t taps = 0;
        int64_t window = 0;
        while (n < GroupPixels && c + n < plan.Columns.size()) {
            // Runs start further on pixel by pixel: the newest is the one
            // that must still fit.
            const TKivNarrowColumn& column = plan.Columns[c + n];
            const uint32_t moreTaps = std::max(taps, column.Count);
            const int64_t moved = windowStart(start, moreTaps);
            if (moved < 0 || column.Source + BytesPerPixel - moved > WindowBytes)
                break;
            taps = moreTaps;
            window = moved;
            ++n;
        }
        if (n == 0)
            return false;
        TKivNarrowGroup group{};
        group.Source = static_cast<uint32_t>(window);
        group.Target = plan.Columns[c].Target;
        group.Bytes = static_cast<uint32_t>(n) * BytesPerPixel;
        group.Data = static_cast<uint32_t>(plan.Controls.size() / WindowBytes);
        group.Lanes = static_cast<uint32_t>(plan.LaneReciprocals.size());
        group.Taps = taps;
        for (uint32_t tap = 0; tap < group.Taps; ++tap) {
            std::array<uint8_t, WindowBytes> control;
            control.fill(0x80);  // a set high bit makes the shuffle write 0
            std::array<uint16_t, Lanes> weights{};
            for (uint32_t lane = 0; lane < Lanes; ++lane) {
                const uint32_t p = lane / BytesPerPixel;
                if (p >= n || tap >= plan.Columns[c + p].Count)
                    continue;
                const TKivNarrowColumn& column = plan.Columns[c + p];
                const uint32_t byte = column.Source + lane % BytesPerPixel - group.Source;
                if (byte < 16)
                    control[lane] = static_cast<uint8_t>(byte);
                else
                    control[16 + lane] = static_cast<uint8_t>(byte - 16);
                weights[lane] = plan.Uniform ? 1 : plan.Weights[column.Weights + tap];
            }
            plan.Controls.insert(plan.Controls.end(), control.begin(), control.end());
            plan.LaneWeights.insert(plan.LaneWeights.end(), weights.begin(), weights.end());
        }
        AppendReciprocals(plan, c, n, Lanes, plan.LaneReciprocals);
        if (group.Target + Lanes <= end)
            plan.WholeGroups = plan.Groups.size() + 1;
        plan.Groups.push_back(group);
        c += n;
    }
    return true;
}

// Groups of up to 21 target pixels whose runs start in one 128-byte window.
bool PlanWideGroups(TKivNarrowPlan& plan) {
    constexpr uint32_t WideWindow = 128, WidePixels = 21, WideLanes = 64;
    if (plan.SourceWidth > VectorMaxDivisor || plan.Columns.empty())
        return false;
    size_t c = 0;
    while (c < plan.Columns.size()) {
        const uint32_t start = plan.Columns[c].Source;
        size_t n = 0;
        uint32_t taps = 0;
        while (n < WidePixels && c + n < plan.Columns.size() &&
               plan.Columns[c + n].Source + BytesPerPixel - start <= WideWindow)
            taps = std::max(taps, plan.Columns[c + n++].Count);
        TKivNarrowGroup group{};
        group.Source = start;
        group.Target = plan.Columns[c].Target;
        group.Taps = taps;
        group.Bytes = static_cast<uint32_t>(n) * BytesPerPixel;
        group.Data = static_cast<uint32_t>(plan.WideTapLanes.size());
        group.Lanes = static_cast<uint32_t>(plan.WideReciprocals.size());
        for (uint32_t tap = 0; tap < taps; ++tap) {
            std::array<uint8_t, WideLanes> control{};
            std::array<uint16_t, WideLanes> weights{};
            uint64_t lanes = 0;
            for (uint32_t lane = 0; lane < WideLanes; ++lane) {
                const uint32_t p = lane / BytesPerPixel;
                if (p >= n || tap >= plan.Columns[c + p].Count)
                    continue;
                const TKivNarrowColumn& column = plan.Columns[c + p];
                control[lane] = static_cast<uint8_t>(column.Source + lane % BytesPerPixel - start);
                weights[lane] = plan.Uniform ? 1 : plan.Weights[column.Weights + tap];
                lanes |= uint64_t{1} << lane;
            }
            plan.WideControls.insert(plan.WideControls.end(), control.begin(), control.end());
            plan.WideWeights.insert(plan.WideWeights.end(), weights.begin(), weights.end());
            plan.WideTapLanes.push_back(lanes);
        }
        AppendReciprocals(plan, c, n, WideLanes, plan.WideReciprocals);
        plan.WideGroups.push_back(group);
        c += n;
    }
    return true;
}

// Groups of up to 16 target bytes whose runs of equal weight lie entirely
// in one 128-byte window; false for area runs and for a run longer than a
// window. Runs follow each other along the row, so a group's first byte
// starts the window and its last byte's run ends furthest on.
bool PlanSumGroups(TKivNarrowPlan& plan) {
    constexpr uint32_t SumWindow = 128, SumLanes = 16, TapsPerLane = 4;
    if (!plan.Uniform || plan.SourceWidth > VectorMaxDivisor || plan.Columns.empty())
        return false;
    const size_t bytes = plan.Columns.size() * BytesPerPixel;
    auto runOf = [&](size_t byte) -> const TKivNarrowColumn& { return plan.Columns[byte / BytesPerPixel]; };
    auto startOf = [&](size_t byte) {
        return runOf(byte).Source + static_cast<uint32_t>(byte % BytesPerPixel);
    };
    size_t b = 0;
    while (b < bytes) {
        const uint32_t start = startOf(b);
        uint32_t n = 0, permutes = 0;
        while (n < SumLanes && b + n < bytes) {
            const uint32_t count = runOf(b + n).Count;
            if (startOf(b + n) + BytesPerPixel * (count - 1) - start >= SumWindow)
                break;
            permutes = std::max(permutes, (count + TapsPerLane - 1) / TapsPerLane);
            ++n;
        }
        if (n == 0)
            return false;
        TKivNarrowGroup group{};
        group.Source = start;
        group.Target = runOf(b).Target + static_cast<uint32_t>(b % BytesPerPixel);
        group.Taps = permutes;
        group.Bytes = n;
        group.Data = static_cast<uint32_t>(plan.SumTapLanes.size());
        group.Lanes = static_cast<uint32_t>(plan.SumReciprocals.size());
        for (uint32_t permute = 0; permute < permutes; ++permute) {
            std::array<uint8_t, SumWindow / 2> control{};
            uint64_t lanes = 0;
            for (uint32_t lane = 0; lane < n; ++lane) {
                const uint32_t count = runOf(b + lane).Count;
                for (uint32_t k = 0; k < TapsPerLane; ++k) {
                    const uint32_t tap = permute * TapsPerLane + k;
                    if (tap >= count)
                        break;
                    const uint32_t at = lane * TapsPerLane + k;
                    control[at] = static_cast<uint8_t>(startOf(b + lane) + BytesPerPixel * tap - start);
                    lanes |= uint64_t{1} << at;
                }
            }
            plan.SumControls.insert(plan.SumControls.end(), control.begin(), control.end());
            plan.SumTapLanes.push_back(lanes);
        }
        for (uint32_t lane = 0; lane < SumLanes; ++lane)
            plan.SumReciprocals.push_back(lane < n ? KivNarrowReciprocal32(runOf(b + lane).Count) : 0);
        plan.SumGroups.push_back(group);
        b += n;
    }
    return true;
}

void Plan(TKivNarrowPlan& plan, int32_t sourceWidth, int32_t width, int32_t x, int32_t targetWidth) {
    plan = TKivNarrowPlan{};
    plan.SourceWidth = sourceWidth;
    plan.Width = width;
    plan.X = x;
    plan.TargetWidth = targetWidth;
    plan.Level = KivNarrowVectorLevel();
    plan.Uniform = IsWalk(sourceWidth, width);
    ForEachSpan(sourceWidth, width, [&](int32_t index, int32_t first, int32_t last) {
        const int32_t column = x + index;
        if (column < 0 || column >= targetWidth)
            return;
        TKivNarrowColumn planned{};
        planned.Target = static_cast<uint32_t>(column) * BytesPerPixel;
        planned.Source = static_cast<uint32_t>(first) * BytesPerPixel;
        planned.Count = static_cast<uint32_t>(last - first + 1);
        planned.Weights = static_cast<uint32_t>(plan.Weights.size());
        if (plan.Uniform) {
            planned.Reciprocal = KivNarrowReciprocal(planned.Count);
        } else {
            planned.Reciprocal = KivNarrowReciprocal(static_cast<uint32_t>(sourceWidth));
            for (int32_t i = first; i <= last; ++i)
                plan.Weights.push_back(static_cast<uint16_t>(Overlap(sourceWidth, width, index, i)));
        }
        plan.Columns.push_back(planned);
    });
    if (plan.Level == TKivNarrowVector::Avx512Vbmi) {
        plan.Sums = PlanSumGroups(plan);
        if (!plan.Sums) {
            plan.SumGroups.clear();
            plan.SumControls.clear();
            plan.SumTapLanes.clear();
            plan.SumReciprocals.clear();
            plan.Wide = PlanWideGroups(plan);
        }
        return;
    }
    plan.Vector = PlanGroups(plan);
    if (!plan.Vector) {
        plan.Groups.clear();
        plan.Controls.clear();
        plan.LaneWeights.clear();
        plan.LaneReciprocals.clear();
        plan.WholeGroups = 0;
    }
}

// The plans of the last few calls: a prism turn narrows the same faces to the
// same handful of widths frame after frame, and a view is made per object.
const TKivNarrowPlan& CachedPlan(int32_t sourceWidth, int32_t width, int32_t x, int32_t targetWidth) {
    constexpr size_t Slots = 8;
    thread_local std::array<TKivNarrowPlan, Slots> plans;
    thread_local size_t next = 0;
    for (const TKivNarrowPlan& plan : plans)
        if (plan.SourceWidth == sourceWidth && plan.Width == width && plan.X == x &&
            plan.TargetWidth == targetWidth && plan.Level == KivNarrowVectorLevel())
            return plan;
    TKivNarrowPlan& plan = plans[next];
    next = (next + 1) % Slots;
    Plan(plan, sourceWidth, width, x, targetWidth);
    return plan;
}

void RowsPortable(const TKivNarrowPlan& plan, const TKivNarrowRows& rows) {
    const TKivNarrowColumn* columns = plan.Columns.data();
    const size_t count = plan.Columns.size();
    const uint16_t* weights = plan.Weights.data();
    for (int32_t y = 0; y < rows.Rows; ++y) {
        const uint8_t* src = rows.Source + y * rows.SourceStep;
        uint8_t* dst = rows.Target + y * rows.TargetStep;
        for (size_t c = 0; c < count; ++c) {
            const TKivNarrowColumn& column = columns[c];
            const uint8_t* in = src + column.Source;
            uint32_t blue = 0, green = 0, red = 0;
            if (plan.Uniform) {
                for (uint32_t i = 0; i < column.Count; ++i, in += BytesPerPixel) {
                    blue += in[0];
                    green += in[1];
                    red += in[2];
                }
            } else {
                const uint16_t* weight = weights + column.Weights;
                for (uint32_t i = 0; i < column.Count; ++i, in += BytesPerPixel) {
                    blue += uint32_t{weight[i]} * in[0];
                    green += uint32_t{weight[i]} * in[1];
                    red += uint32_t{weight[i]} * in[2];
                }
            }
            uint8_t* out = dst + column.Target;
            out[0] = static_cast<uint8_t>((blue * column.Reciprocal) >> KivNarrowShift);
            out[1] = static_cast<uint8_t>((green * column.Reciprocal) >> KivNarrowShift);
            out[2] = static_cast<uint8_t>((red * column.Reciprocal) >> KivNarrowShift);
        }
    }
}

}  // namespace

namespace {

void PlannedRows(const TKivNarrowPlan& plan, const TKivNarrowRows& rows) {
#if KIV_NARROW_X86
    if (plan.Sums) {
        KivNarrowRowsAvx512Sums(plan, rows);
        return;
    }
    if (plan.Wide) {
        KivNarrowRowsAvx512Vbmi(plan, rows);
        return;
    }
    if (plan.Vector) {
        const TKivNarrowVector level = plan.Level;
        if (level == TKivNarrowVector::Avx2) {
            KivNarrowRowsAvx2(plan, rows);
            return;
        }
        if (level == TKivNarrowVector::Sse41) {
            KivNarrowRowsSse41(plan, rows);
            return;
        }
    }
#endif
    RowsPortable(plan, rows);
}

}  // namespace

void KivNarrowColumns(const TKivNarrowRows& rows, int32_t x, int32_t width) {
    if (NothingToDo(rows, width))
        return;
    // The reciprocals are proven for divisors below 65536; wider sources
    // (never panel artwork) take the plain form.
    if (rows.SourceWidth > 65535) {
        KivNarrowColumnsPlain(rows, x, width);
        return;
    }
    const TKivNarrowPlan& plan = CachedPlan(rows.SourceWidth, width, x, rows.TargetWidth);
    if (plan.Columns.empty())
        return;
    // Panel artwork repeats most rows (gaps, fillers, flat keys): a row equal
    // to the one above narrows to the same bytes, which this call has just
    // written one row up.
    const size_t sourceBytes = static_cast<size_t>(rows.SourceWidth) * BytesPerPixel;
    const uint32_t first = plan.Columns.front().Target;
    const size_t bytes = plan.Columns.back().Target + BytesPerPixel - first;
    auto repeated = [&](int32_t y) {
        return std::memcmp(rows.Source + y * rows.SourceStep, rows.Source + (y - 1) * rows.SourceStep,
                           sourceBytes) == 0;
    };
    int32_t y = 0;
    while (y < rows.Rows) {
        int32_t end = y + 1;
        bool repeats = false;
        while (end < rows.Rows && !(repeats = repeated(end))) ++end;
        TKivNarrowRows block = rows;
        block.Source += y * rows.SourceStep;
        block.Target += y * rows.TargetStep;
        block.Rows = end - y;
        PlannedRows(plan, block);
        for (; end < rows.Rows && (repeats || repeated(end)); ++end, repeats = false)
            std::memcpy(rows.Target + end * rows.TargetStep + first,
                        rows.Target + (end - 1) * rows.TargetStep + first, bytes);
        y = end;
    }
}

namespace {

// A 64-bit mix of a row's bytes, for finding candidates only: rows are
// compared byte for byte before one stands in for another.
uint64_t RowHash(const uint8_t* row, size_t bytes) {
    uint64_t hash = 0x9E3779B97F4A7C15u ^ bytes;
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, row + i, sizeof word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 29;
    }
    for (; i < bytes; ++i) hash = (hash ^ row[i]) * 0x100000001B3u;
    return hash;
}

}  // namespace

void KivMapSameRows(const uint8_t* source, ptrdiff_t step, size_t bytes, int32_t rows,
                    std::vector<int32_t>& same) {
    same.assign(static_cast<size_t>(std::max(rows, 0)), 0);
    std::unordered_map<uint64_t, int32_t> firstOf;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* row = source + y * step;
        // Most repeats follow the row they repeat: no hash needed.
        if (y > 0 && std::memcmp(row, row - step, bytes) == 0) {
            same[static_cast<size_t>(y)] = same[static_cast<size_t>(y - 1)];
            continue;
        }
        const auto [found, added] = firstOf.try_emplace(RowHash(row, bytes), y);
        const int32_t first = found->second;
        // A hash shared by different bytes leaves the row its own.
        same[static_cast<size_t>(y)] =
            !added && std::memcmp(row, source + first * step, bytes) == 0 ? first : y;
    }
}

void KivNarrowColumnsMapped(const TKivNarrowRows& rows, int32_t x, int32_t width, const int32_t* same) {
    if (NothingToDo(rows, width))
        return;
    if (!same || rows.SourceWidth > 65535) {
        KivNarrowColumns(rows, x, width);
        return;
    }
    const TKivNarrowPlan& plan = CachedPlan(rows.SourceWidth, width, x, rows.TargetWidth);
    if (plan.Columns.empty())
        return;
    const uint32_t first = plan.Columns.front().Target;
    const size_t bytes = plan.Columns.back().Target + BytesPerPixel - first;
    // A row repeats one that lies above it, narrowed already in this call.
    auto repeats = [&](int32_t y) { return same[y] >= 0 && same[y] < y; };
    int32_t y = 0;
    while (y < rows.Rows) {
        int32_t end = y;
        while (end < rows.Rows && !repeats(end)) ++end;
        if (end > y) {
            TKivNarrowRows block = rows;
            block.Source += y * rows.SourceStep;
            block.Target += y * rows.TargetStep;
            block.Rows = end - y;
            PlannedRows(plan, block);
        }
        const int32_t copyFrom = end;
        while (end < rows.Rows && repeats(end)) ++end;
#if KIV_NARROW_X86
        if (plan.Level == TKivNarrowVector::Avx512Vbmi && bytes <= 128) {
            KivCopyRowsAvx512(rows.Target + first, rows.TargetStep, bytes, same, copyFrom, end);
            y = end;
            continue;
        }
#endif
        for (int32_t row = copyFrom; row < end; ++row)
            std::memcpy(rows.Target + row * rows.TargetStep + first,
                        rows.Target + same[row] * rows.TargetStep + first, bytes);
        y = end;
    }
}
