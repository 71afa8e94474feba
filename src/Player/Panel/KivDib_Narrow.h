#pragma once
// Unit KivDib, continued in KivDib_Narrow.cpp and KivDib_NarrowSimd.cpp:
// narrowing the columns of 24-bit rows, the work of a prism turn and of every
// view. Only the unit's own files, its tests and its benchmark include this
// header.
//
// The planned form writes exactly the bytes of the plain one: the same runs
// of source columns and the same integer means. It plans the runs once per
// call instead of per row and divides by multiplying with a reciprocal that
// rounds like the division for every sum a run can have. The vector forms
// differ from the portable one in speed only; the form is chosen once from
// what the processor runs, and tests lower it to compare each form in turn.

#include <cstddef>
#include <cstdint>
#include <vector>

// Rows of 24-bit pixels: the first row and the step in bytes to the next one
// (negative for bottom-up images walked from the top).
struct TKivNarrowRows {
    const uint8_t* Source = nullptr;
    ptrdiff_t SourceStep = 0;
    int32_t SourceWidth = 0;
    uint8_t* Target = nullptr;
    ptrdiff_t TargetStep = 0;
    int32_t TargetWidth = 0;
    int32_t Rows = 0;
};

// The whole source width narrowed (or widened) to width columns written to
// target columns [x, x + width), clipped to the target; width 0 draws
// nothing. Up to half the source width the columns are runs chosen by a
// Bresenham walk, each the integer mean of its columns; wider targets
// average by area. This is the reference form: one division per byte.
void KivNarrowColumnsPlain(const TKivNarrowRows& rows, int32_t x, int32_t width);
// The same bytes through a plan of the runs, in the current vector form.
void KivNarrowColumns(const TKivNarrowRows& rows, int32_t x, int32_t width);

// The source's row map: same[y] is the first row whose bytes equal row y's
// (y itself for a row not seen before), for rows 0 .. rows - 1 of bytes
// bytes each, step bytes apart.
void KivMapSameRows(const uint8_t* source, ptrdiff_t step, size_t bytes, int32_t rows,
                    std::vector<int32_t>& same);
// KivNarrowColumns with the source's row map (at least rows.Rows entries,
// as KivMapSameRows makes it for that source): a row equal to an earlier one
// takes the bytes that row was narrowed to in this call instead of being
// compared and narrowed again. The same bytes as KivNarrowColumns.
void KivNarrowColumnsMapped(const TKivNarrowRows& rows, int32_t x, int32_t width, const int32_t* same);

// The forms of the planned narrowing, each needing the processor features
// its name says.
enum class TKivNarrowVector : uint8_t {
    Portable = 0,    // integer sums and reciprocal multiplies, a pixel at a time
    Sse41 = 1,       // per 5 pixels and run pixel a byte shuffle of a 32-byte window
    Avx2 = 2,        // the same groups, two to a 32-byte register
    Avx512Vbmi = 3,  // up to 21 pixels a group, a two-register byte permute of a 128-byte window;
                     // runs of equal weight: 16 bytes a group, four taps a 32-bit lane a permute
};

// The best form this processor runs.
TKivNarrowVector KivNarrowVectorSupported();
// The form in use now; starts as the best supported.
TKivNarrowVector KivNarrowVectorLevel();
// Uses level from now on, lowered to the best supported, and returns the form
// in force.
TKivNarrowVector SetKivNarrowVectorLevel(TKivNarrowVector level);

// floor(sum / divisor) as (sum x KivNarrowReciprocal(divisor)) shr
// KivNarrowShift, exact for divisor 1 .. 65535 and every sum up to 255 x
// divisor (a run of bytes, or bytes weighted by overlaps that add up to the
// divisor). The vector forms use the 32-bit KivNarrowReciprocal32 (shift 24),
// exact for divisors up to 256 with the same bound on the sum.
constexpr int KivNarrowShift = 40;
constexpr uint64_t KivNarrowReciprocal(uint32_t divisor) {
    return ((uint64_t{1} << KivNarrowShift) + divisor - 1) / divisor;
}
constexpr int KivNarrowShift32 = 24;
constexpr uint32_t KivNarrowReciprocal32(uint32_t divisor) {
    return static_cast<uint32_t>(((uint64_t{1} << KivNarrowShift32) + divisor - 1) / divisor);
}

// ---- between the unit's files ----

#include <vector>

// One target column of a plan: the run of source pixels it averages.
struct TKivNarrowColumn {
    uint32_t Target;   // byte offset in the target row
    uint32_t Source;   // byte offset of the run's first pixel in the source row
    uint32_t Count;    // pixels in the run
    uint32_t Weights;  // index of the run's first weight (area runs only)
    uint64_t Reciprocal;
};

// Up to five target pixels whose runs start in one 32-byte source window;
// tap k reads the window k pixels on.
struct TKivNarrowGroup {
    uint32_t Source;  // byte offset of tap 0's window in the source row
    uint32_t Target;  // byte offset of the first pixel in the target row
    uint32_t Taps;    // the longest run in the group
    uint32_t Data;    // index of the group's first tap in the control tables
    uint32_t Bytes;   // target bytes the group writes (3 a pixel)
    uint32_t Lanes;   // index of the group's 16 reciprocals
};

struct TKivNarrowPlan {
    int32_t SourceWidth = 0, Width = 0, X = 0, TargetWidth = 0;
    // The form the plan was made for.
    TKivNarrowVector Level = TKivNarrowVector::Portable;
    // Every run weighs its pixels alike (the walk); otherwise by area.
    bool Uniform = true;
    std::vector<TKivNarrowColumn> Columns;
    std::vector<uint16_t> Weights;
    // The vector groups, when every run starts in a window; the last groups, whose
    // 16-byte store would pass the call's last column, go through a copy.
    bool Vector = false;
    size_t WholeGroups = 0;
    std::vector<TKivNarrowGroup> Groups;
    // Per group and tap: 16 shuffle control bytes for the window's low half,
    // 16 for its high half, and 16 lane weights.
    std::vector<uint8_t> Controls;
    std::vector<uint16_t> LaneWeights;
    std::vector<uint32_t> LaneReciprocals;
    // The same for the 64-byte form (with Wide): groups of up to 21 pixels
    // whose runs start in one 128-byte window; per tap 64 permute control
    // bytes, the mask of the lanes that have a pixel at that tap and 64 lane
    // weights; per group 64 reciprocals. Loads and stores go through byte
    // masks, so no group needs a copy.
    bool Wide = false;
    std::vector<TKivNarrowGroup> WideGroups;
    std::vector<uint8_t> WideControls;
    std::vector<uint64_t> WideTapLanes;
    std::vector<uint16_t> WideWeights;
    std::vector<uint32_t> WideReciprocals;
    // The 64-byte form's own layout for runs of equal weight (with Sums):
    // groups of up to 16 target bytes, not whole pixels, whose runs lie
    // entirely in one 128-byte window. A byte's run sits in one 32-bit lane,
    // four taps a permute, so one permute sums four taps of 16 bytes at
    // once. Per group: Taps counts the permutes; per permute 64 control
    // bytes and the mask of the bytes that have a tap; per group 16
    // reciprocals.
    bool Sums = false;
    std::vector<TKivNarrowGroup> SumGroups;
    std::vector<uint8_t> SumControls;
    std::vector<uint64_t> SumTapLanes;
    std::vector<uint32_t> SumReciprocals;
};

// The vector forms over every row (only with plan.Vector); they exist on x86
// builds only.
void KivNarrowRowsSse41(const TKivNarrowPlan& plan, const TKivNarrowRows& rows);
void KivNarrowRowsAvx2(const TKivNarrowPlan& plan, const TKivNarrowRows& rows);
void KivNarrowRowsAvx512Vbmi(const TKivNarrowPlan& plan, const TKivNarrowRows& rows);
void KivNarrowRowsAvx512Sums(const TKivNarrowPlan& plan, const TKivNarrowRows& rows);
// Rows from .. to - 1 of the target (row 0 at target, rows step apart) each
// take their first bytes bytes (at most 128) from row same[y]; AVX-512 BW.
void KivCopyRowsAvx512(uint8_t* target, ptrdiff_t step, size_t bytes, const int32_t* same, int32_t from,
                       int32_t to);
