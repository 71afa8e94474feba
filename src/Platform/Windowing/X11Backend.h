#pragma once
// The X11 backend: top-level Xlib windows that show the composed 24-bit
// surface (through XShm when the server offers it, else XPutImage), with mouse
// and keyboard mapped to the window messages of Windowing.h (keysyms to
// virtual-key codes, server times to the tick clock), cursors from the cursor
// theme, and screen and monitor geometry from XRandR. The display connection
// is watched by the message loop of the thread that made the backend. The
// desktop services use EWMH where a window manager answers and fall back to
// restacking and the input focus where none runs (docs/windowing.md).
//
// The classes live in X11BackendPrivate.h; the unit continues in
// X11Backend_Input.cpp, X11Backend_Desktop.cpp, X11Backend_Probes.cpp and
// X11Backend_Shape.cpp (the input shape).
//
// Thread: the thread that made the backend, for every call.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

// nullptr when the display cannot be opened.
std::unique_ptr<TBackend> CreateX11Backend(const char* displayName);

// For smoke tests of the X11 backend (false on another backend):
// the window's pixels as shown by the server (0x00BBGGRR, rows top-down) ...
bool X11CaptureWindow(TBackend& backend, const TWindow& window, std::vector<uint32_t>& pixels);
// ... and a real click at client (x, y) through the XTest extension.
bool X11FakeClick(TBackend& backend, const TWindow& window, int32_t x, int32_t y);
// ... and a real key press and release (a keysym name such as "a", "Return",
// "Left", "F5"), after giving the window the keyboard focus.
bool X11FakeKey(TBackend& backend, TWindow& window, const char* keysymName);
// ... and one real key press or release (to hold modifiers, toggle locks).
enum class TKeyAction { Press, Release };
bool X11FakeKeyEvent(TBackend& backend, const char* keysymName, TKeyAction action);
// ... and one real press or release of the left button where the pointer is
// (a drag holds it across pointer warps).
bool X11FakeButtonEvent(TBackend& backend, TKeyAction action);
// ... and the root's children bottom first, as the server stacks them ...
bool X11RootChildren(TBackend& backend, std::vector<TDesktopWindow>& children);
// ... and the bounding shape of a window (client coordinates) ...
bool X11ShapeRectangles(TBackend& backend, const TWindow& window, std::vector<RECT>& rects);
// ... and the screen's pixels in rect (0x00BBGGRR, rows top-down), and a
// solid root background (COLORREF) to tell the root from windows.
bool X11CaptureScreen(TBackend& backend, const RECT& rect, std::vector<uint32_t>& pixels);
bool X11SetRootColour(TBackend& backend, uint32_t colour);
// ... and whether the server still knows a window id.
bool X11WindowExists(TBackend& backend, TDesktopWindow window);
// ... and what the desktop is told about a window: its _NET_WM_STATE atom
// names, whether the Motif hints ask for a frame, its WM_TRANSIENT_FOR, its
// bounds as the server has them and its place among the root's children
// (bottom 0; -1 unknown).
struct TX11WindowFacts {
    std::vector<std::string> States;
    bool Decorated = true;
    // The normal hints pin the size (smallest and largest agree): WxH, or "" when not.
    std::string FixedSize;
    unsigned long TransientFor = 0;
    bool OwnerMatches = false;
    RECT Bounds{};
    int StackIndex = -1;
};
bool X11WindowFacts(TBackend& backend, const TWindow& window, TX11WindowFacts& facts);
// Waits (up to timeoutMs of real time) until the server has mapped the window
// and delivered what it sent so far, dispatching the loop meanwhile.
bool X11WaitMapped(TBackend& backend, const TWindow& window, uint32_t timeoutMs);

}  // namespace Platform::Windowing
