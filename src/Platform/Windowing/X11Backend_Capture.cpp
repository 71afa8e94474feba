// TX11Backend continued: the screen capture, an XGetImage of the root window
// (what is on the screen, every program's windows included).

#include <algorithm>

#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

bool TX11Backend::CaptureScreenRect(const RECT& rect, TScreenImage& image) {
    int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    TScreenImage result;
    result.Width = width;
    result.Height = height;
    result.Stride = (width * 3 + 3) & ~3;
    result.Bits.assign(static_cast<size_t>(result.Stride) * static_cast<size_t>(height), 0);
    RECT screen = GetScreenRect();
    int32_t left = std::max(rect.left, screen.left), right = std::min(rect.right, screen.right);
    int32_t top = std::max(rect.top, screen.top), bottom = std::min(rect.bottom, screen.bottom);
    if (left < right && top < bottom) {
        XImage* shot = XGetImage(Dpy(), Root(), left, top, static_cast<unsigned>(right - left),
                                 static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
        if (!shot)
            return false;
        for (int32_t y = top; y < bottom; ++y) {
            uint8_t* dst = result.Bits.data() + static_cast<size_t>(y - rect.top) * result.Stride +
                           (left - rect.left) * 3;
            for (int32_t x = left; x < right; ++x, dst += 3) {
                uint32_t color = ColorRefOf(XGetPixel(shot, x - left, y - top));
                dst[0] = static_cast<uint8_t>(color >> 16);
                dst[1] = static_cast<uint8_t>(color >> 8);
                dst[2] = static_cast<uint8_t>(color);
            }
        }
        XDestroyImage(shot);
    }
    image = std::move(result);
    return true;
}

}  // namespace Platform::Windowing::X11
