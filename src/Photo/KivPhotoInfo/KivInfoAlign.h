#pragma once
// The toolkit's alignment codes as the info panels use them (internal to
// kiv_photoinfo): 0 not aligned, 1 from the left (top), 2 centred, 3 from
// the right (bottom), 4 filling.

#include <cstdint>

namespace KivInfoAlign {
constexpr uint8_t AlignNone = 0;
constexpr uint8_t AlignStart = 1;
constexpr uint8_t AlignCentre = 2;
constexpr uint8_t AlignEnd = 3;
constexpr uint8_t AlignFill = 4;
}  // namespace KivInfoAlign
