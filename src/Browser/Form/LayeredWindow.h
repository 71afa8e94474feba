#pragma once
// Translucent windows for the browser form (the drag window fades while list
// rows are dragged out of it). They exist only where the desktop composites
// windows; elsewhere both calls report false and the caller shows the window
// opaque.
//
// The window keeps drawing its own content; a layered update here sets the
// constant opacity at which the desktop blends that content, which is all the
// browser asks of the platform's layered-window call.
//
// Thread: main thread.

#include <cstdint>

#include "Platform/Windowing/Windowing.h"

// True while the windowing backend can blend windows (a compositor runs).
bool IsLayeredWindowSupported();
// Shows window at constant opacity alpha (255 opaque); false, and nothing
// changed, without a window or without layered windows.
bool UpdateLayeredWindowSafe(Platform::Windowing::TWindow* window, uint8_t alpha);
