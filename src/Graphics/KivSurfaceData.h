#pragma once
// The pixels of a window's surface as a block the software routines draw
// into (KivBitmap_Paint.cpp).

#include "Graphics/KivBitmapBlt.h"
#include "Platform/Gdi/Gdi.h"

// The pixels of the 24-bit DIB selected into dc (a window's surface) as a
// block descriptor: rows counted from the top whatever the storage order, so
// the stride is negative for a top-down DIB. False for anything else.
bool KivSurfaceData(Platform::Gdi::HDC dc, TKivBitmapData& data);
