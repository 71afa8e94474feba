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

// Part of a nearest stretch of the whole of src onto a drawWidth x drawHeight
// picture: the width x height pixels from (partLeft, partTop) of that picture,
// written at (dstX, dstY) of dst. Each pixel is the one the whole stretch puts
// there, so parts drawn one by one add up to the whole. The caller clips the
// part to the picture and the target rectangle to dst.
void StretchNearestPart24(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                          int32_t width, int32_t height, int32_t drawWidth, int32_t drawHeight,
                          int32_t partLeft, int32_t partTop);

// How many times the unit's initialisation ran.
int KivBitmapBlt24InitCount();
