#pragma once
// Unit FontManager: three process-wide platform fonts, made on first use in
// the order "Verdana", "Arial", "KivFontX" (all else the platform's defaults)
// and freed at process exit. TFontManager hands out two of them; the "Arial"
// one has no accessor. KivFontX is the suite's own screen face; the text
// engine draws it with DejaVu Sans (its fallback face).
//
// Thread: main thread.

#include <cstdint>

#include "Platform/Gdi/TextEngine.h"

class TFontManager {
public:
    static Platform::Gdi::TFont* GetVerdana();
    static Platform::Gdi::TFont* GetKivFontX();
};

// The font height of a size in points on the suite's 96-pixel-per-inch screen
// (negative: a character height), rounded as the platform rounds it.
int32_t FontHeightOfPoints(int32_t points);
