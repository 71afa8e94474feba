#pragma once
// Internal helpers of the area shared by the bus backend and the folder reader.

#include <cstdint>

namespace Platform {

// The level bits of a battery flag for a charge of percent (-1: unknown).
uint8_t BatteryLevelFlag(int percent, bool charging);

}  // namespace Platform
