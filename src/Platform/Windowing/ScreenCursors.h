#pragma once
// The screen cursor table: the images a program puts under its own cursor ids
// (positive ids; the class library's negative ids stay the backends' own).
// A window whose cursor is such an id shows that image: the X11 backend makes
// an Xcursor from the ARGB pixels, the headless backend has nothing to show
// and the table itself is the record of what was loaded (id and name).
//
// Thread: main thread (the windows' thread).

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Windowing {

struct TCursorImage {
    std::string Name;  // the resource name it was loaded under
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t HotX = 0;
    int32_t HotY = 0;
    // Width x Height pixels, rows top first, 0xAARRGGBB (not premultiplied).
    std::vector<uint32_t> Argb;
};

// Stores image under id, replacing an earlier one. False (and nothing stored)
// for an id below 1, an empty image, a pixel count that does not match the
// size, or a hot spot outside the image.
bool SetScreenCursor(int16_t id, TCursorImage image);
// The image under id, nullptr when none is stored. Valid until the id is set
// again or cleared.
const TCursorImage* GetScreenCursor(int16_t id);
// Counts every change of the table, so that a backend that made a native
// cursor from an entry knows when to make it again.
uint64_t ScreenCursorSerial();
// The ids stored, ascending.
std::vector<int16_t> ScreenCursorIds();
void ClearScreenCursors();

}  // namespace Platform::Windowing
