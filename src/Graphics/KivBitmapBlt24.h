#pragma once
// Unit KivBitmapBlt24: the software routines of 24-bit pixels (blue, green,
// red). Arithmetic, rounding and the order in which rows are walked are part
// of the contract (see KivBitmapBlt24.cpp); the stretch routines scale the
// whole source image and take their steps in 64-bit fixed point. The unit
// continues in KivBitmapBlt24_Simd.cpp (the vector forms of the nearest
// stretch's row gather, KivBitmapBlt24_Simd.h).

#include "Graphics/KivBitmapBlt.h"

// The static table of the 14 routines.
const TKivBlitRoutines* GetBlitRoutines24();

// How many times the unit's initialisation ran.
int KivBitmapBlt24InitCount();
