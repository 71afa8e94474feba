#pragma once
// Unit KivBitmapBlt24, continued in KivBitmapBlt24_Simd.cpp: the
// processor-specific forms of the nearest stretch's row gather and of the
// tint of a copy. Only the unit's own files and its tests include this header.
//
// Every form writes exactly the bytes of the portable one (same columns, same
// tint arithmetic); they differ in speed only. The form is chosen once from
// what the processor runs; tests lower it to compare each form in turn.

#include <cstddef>
#include <cstdint>
#include <vector>

// The gather forms, each needing the processor features its name says.
enum class TKivBlt24Vector : uint8_t {
    Portable = 0,    // plain integer moves
    Ssse3 = 1,       // a byte shuffle over a 32-byte source window per 5 pixels
    Avx2 = 2,        // the same groups, two to a 32-byte register
    Avx512Vbmi = 3,  // a two-register byte permute over 128 bytes per 21 pixels
};

// The best form this processor runs.
TKivBlt24Vector KivBlt24VectorSupported();
// The form the stretch routines use now; starts as the best supported.
TKivBlt24Vector KivBlt24VectorLevel();
// Uses level from now on, lowered to the best supported, and returns the form
// in force. Routines already running finish with the form they started with.
TKivBlt24Vector SetKivBlt24VectorLevel(TKivBlt24Vector level);

// One group of a planned row: where its window starts in the source row and
// where its first pixel goes in the target row, in bytes.
struct TKivBlt24GatherGroup {
    uint32_t Source;
    uint32_t Target;
};

// The target columns of one stretch planned as groups of whole pixels, each
// group read from one source window and written with one vector store. Built
// once per call; every row of the call samples the same columns.
class TKivBlt24RowGather {
public:
    // columns: the source byte offset of each of the dstWidth target pixels,
    // nondecreasing; srcRowBytes: how many bytes of a source row may be read;
    // color: a tint colour whose top byte is its weight (0: copy the bytes).
    // Plans with the current level, or a lower one where that pays better.
    TKivBlt24RowGather(const size_t* columns, int32_t dstWidth, size_t srcRowBytes, uint32_t color);

    // Target pixels 0 .. Pixels() - 1 are what Row writes; 0 when no vector
    // form pays (fewer than two pixels per group on average).
    int32_t Pixels() const { return m_Pixels; }
    TKivBlt24Vector Level() const { return m_Level; }

    // Writes target pixels 0 .. Pixels() - 1 of the row at target from the
    // source row at source, tinted when the weight is not 0. Bytes after those
    // pixels, up to the row's end (dstWidth pixels), may be overwritten with
    // anything: the caller writes those pixels afterwards. Nothing outside
    // the source row's srcRowBytes is read and nothing past the target row
    // is written. next is the source row the following call will read (or
    // source again): its windows are fetched into the cache meanwhile, since
    // rows a stride apart are not a stream the processor detects by itself.
    void Row(uint8_t* target, const uint8_t* source, const uint8_t* next) const;

private:
    bool Plan(TKivBlt24Vector level, const size_t* columns, int32_t dstWidth, size_t srcRowBytes);

    TKivBlt24Vector m_Level = TKivBlt24Vector::Portable;
    int32_t m_Pixels = 0;
    std::vector<TKivBlt24GatherGroup> m_Groups;
    // Avx512Vbmi only: the last groups of a row, whose window or store would
    // pass a row's end, read and write through byte masks (one per group:
    // the two 64-byte halves of the window, then the store).
    std::vector<uint64_t> m_Masks;
    size_t m_WholeGroups = 0;  // the groups before the masked ones
    // Per group the shuffle control bytes: 32 (two 16-byte halves) for Ssse3
    // and Avx2, 64 for Avx512Vbmi.
    std::vector<uint8_t> m_Indices;
    uint16_t m_Weight = 0;  // 255 - the tint weight; 0 with no tint
    bool m_Tinted = false;
    // The tint's constant term (colour byte x weight + 128) of every 16-bit
    // lane after widening a 64-byte register: 32 for the low halves of its
    // four 16-byte lanes, then 32 for the high halves. A 16-byte register
    // uses slots 0-7 and 32-39.
    uint16_t m_Bias[64] = {};
};

// One run of CopyTint: bytes bytes of d from s, each
// ((s * keep + colour * take + 128) * 257) shr 16, colour the run of the tint
// colour's bytes or nullptr for black; keep + take is 255. In the widest form
// the current level allows (a run is memory-bound once it is vectorised).
void KivBlt24TintRun(uint8_t* d, const uint8_t* s, const uint8_t* colour, size_t bytes, uint16_t keep,
                     uint16_t take);
