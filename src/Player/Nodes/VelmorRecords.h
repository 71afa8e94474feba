#pragma once
// The records of the bus node "Velmor": fixed layout, little-endian Int32
// fields, checked by static_asserts. Readers take them out of payloads with
// RecordFromPayload (SystemRecords.h) after checking the command's minimum size.

#include <cstddef>
#include <cstdint>

#include "Player/Nodes/SystemRecords.h"

// Property "GUI" and notification "OnGUI": where KivPlayer's windows are.
// Window handles are the desktop's window ids (32 bits on both backends).
struct TVelmorGUI {
    int32_t PanelShown;      // 1 while the panel is shown, 0 while hidden
    int32_t MainWindow;      // the main form's window
    int32_t TriangleWindow;  // the panel's triangle tab; 0 until the panel exists
    int32_t Reserved[14];    // 0
    int32_t Valid;           // always 1
};
static_assert(sizeof(TVelmorGUI) == 72);
static_assert(offsetof(TVelmorGUI, TriangleWindow) == 8);
static_assert(offsetof(TVelmorGUI, Valid) == 68);

// Reply of "EdgeWindows" and notification "OnEdgeWindows": the auto-hide bars
// on the left, top, right and bottom screen edges (0: none).
struct TVelmorEdgeWindows {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};
static_assert(sizeof(TVelmorEdgeWindows) == 16);

// Payload of "SetForegroundWindow" (at least 4 bytes) and its answer (4 bytes:
// 1 given, 0 not).
struct TVelmorWindowHandle {
    int32_t Window;
};
static_assert(sizeof(TVelmorWindowHandle) == 4);
