#pragma once
// What the narrowing tests compare with: the plain form's bytes, and a guard
// that sets the vector form for a test's duration.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Player/Panel/KivDib.h"
#include "Player/Panel/KivDib_Narrow.h"

namespace PanelTest {

// Sets the vector form for a test's duration and restores the best one.
class TNarrowLevel {
public:
    explicit TNarrowLevel(TKivNarrowVector level) : m_Used(SetKivNarrowVectorLevel(level)) {}
    ~TNarrowLevel() { SetKivNarrowVectorLevel(KivNarrowVectorSupported()); }
    TNarrowLevel(const TNarrowLevel&) = delete;
    TNarrowLevel& operator=(const TNarrowLevel&) = delete;
    TKivNarrowVector Used() const { return m_Used; }

private:
    TKivNarrowVector m_Used;
};

// Every row of source over every row of target that both have, top down.
inline TKivNarrowRows RowsOf(const TKivDib& source, TKivDib& target) {
    TKivNarrowRows rows;
    rows.Source = source.Row(0);
    rows.SourceStep = -static_cast<ptrdiff_t>(source.GetStride());
    rows.SourceWidth = source.GetWidth();
    rows.Target = target.Row(0);
    rows.TargetStep = -static_cast<ptrdiff_t>(target.GetStride());
    rows.TargetWidth = target.GetWidth();
    rows.Rows = std::min(source.GetHeight(), target.GetHeight());
    return rows;
}

inline std::vector<uint8_t> Bytes(const TKivDib& dib) {
    const uint8_t* bits = dib.Row(dib.GetHeight() - 1);
    return {bits, bits + dib.GetBufferSize()};
}

// The plain form into a copy of target's current pixels.
inline std::vector<uint8_t> Plain(const TKivDib& source, const TKivDib& target, int32_t x, int32_t width) {
    TKivDib copy;
    copy.Assign(&target);
    KivNarrowColumnsPlain(RowsOf(source, copy), x, width);
    return Bytes(copy);
}

}  // namespace PanelTest
