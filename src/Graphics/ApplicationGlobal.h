#pragma once
// Unit ApplicationGlobal: whether the program presents itself for mouse and
// keyboard at the PC (PC mode) or for the remote control on a television (TV
// mode), which television aspect ratio the TV layout uses, and the fixed
// colours of the browser's main window. Everything that draws asks it.
//
// InitializeApplicationGlobal runs the start-up decision once, from the
// program's command-line parameters (without the program name):
//   1. TV mode when the device services report product type 1; 4:3.
//   2. Each parameter, upper-cased, against the switches "TV", "TV43",
//      "TV169", "TV159", "TV149": a match selects TV mode and 4:3, 4:3,
//      16:9, 15:9, 14:9; a later match overrides an earlier one.
//   3. While the ratio is still 4:3, the value "AspectRatio" under the
//      current user's "Software\Arvelon\KivPlayer" decides when it exists:
//      1, 2 or 3 as such, anything else 4:3.
// Before it runs, PC mode and 4:3 hold.
//
// Thread: main thread (initialised before the windows are made).

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gdi/GdiTypes.h"

namespace Platform::Windowing {
class TWindow;
}

// Aspect ratios of the TV layout: 0 = 4:3, 1 = 16:9, 2 = 15:9, 3 = 14:9.

// The dark bars the browser form paints at its top and bottom margins.
struct TScreenBarStyle {
    int32_t Width = 0;  // -1: the full client width
    int32_t Height = 0;
    uint32_t Color = 0;
};

// The platform's 40-byte monitor information record.
struct TMonitorInfo {
    uint32_t cbSize = 0;
    Platform::Gdi::RECT rcMonitor;
    Platform::Gdi::RECT rcWork;
    uint32_t dwFlags = 0;
};
static_assert(sizeof(TMonitorInfo) == 40, "the monitor information record is 40 bytes");

// dwFlags: the primary monitor (the one whose rectangle starts at 0, 0).
constexpr uint32_t MONITORINFOF_PRIMARY = 1;

// The start-up decision (see above); may be run again (tests).
void InitializeApplicationGlobal(const std::vector<std::string>& params);

bool IsTVMode();
// The browser form switches the presentation at run time with it.
void SetTVMode(bool value);
uint8_t GetAspectRatio();
// Background colour of the main window: black, always.
uint32_t GetBackgroundColor();
// Width -1 (full client width), height 3, colour $202020.
void GetScreenBarStyle(TScreenBarStyle& bar);
// Zero-fills info and sets cbSize to 40; false when wnd is nullptr or there
// is no monitor, else the monitor nearest to the window (the largest overlap,
// else the shortest distance). The work area is the monitor rectangle: the
// window layer knows no panels.
bool GetWindowMonitorInfo(const Platform::Windowing::TWindow* wnd, TMonitorInfo& info);
