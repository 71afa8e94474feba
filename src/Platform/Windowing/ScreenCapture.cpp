// The screen capture of the backends and the direct copy of a buffer to a
// window (TBackend::CaptureScreenRect, ShowBufferRect).

#include <algorithm>
#include <cstring>

#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

namespace {

// A black image of the rectangle's size; false for an empty rectangle.
bool PrepareImage(const RECT& rect, TScreenImage& image) {
    int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return false;
    image.Width = width;
    image.Height = height;
    image.Stride = (width * 3 + 3) & ~3;
    image.Bits.assign(static_cast<size_t>(image.Stride) * static_cast<size_t>(height), 0);
    return true;
}

}  // namespace

bool TBackend::CaptureScreenRect(const RECT&, TScreenImage&) {
    return false;
}

bool THeadlessBackend::CaptureScreenRect(const RECT& rect, TScreenImage& image) {
    TScreenImage result;
    if (!PrepareImage(rect, result))
        return false;
    ++m_Captures;
    const TScreenImage& desktop = m_DesktopImage;
    int32_t left = std::max(rect.left, 0), right = std::min(rect.right, desktop.Width);
    int32_t top = std::max(rect.top, 0), bottom = std::min(rect.bottom, desktop.Height);
    if (desktop.Bits.size() >= static_cast<size_t>(desktop.Stride) * static_cast<size_t>(desktop.Height)) {
        for (int32_t y = top; y < bottom && left < right; ++y)
            std::memcpy(result.Bits.data() + static_cast<size_t>(y - rect.top) * result.Stride +
                            (left - rect.left) * 3,
                        desktop.Bits.data() + static_cast<size_t>(y) * desktop.Stride + left * 3,
                        static_cast<size_t>(right - left) * 3);
    }
    image = std::move(result);
    return true;
}

bool ShowBufferRect(TWindow& window, int32_t x, int32_t y, HDC source, int32_t srcX, int32_t srcY,
                    int32_t width, int32_t height) {
    if (!source || !window.GetDC() || width <= 0 || height <= 0)
        return false;
    if (!Platform::Gdi::BitBlt(window.GetDC(), x, y, width, height, source, srcX, srcY,
                               Platform::Gdi::SRCCOPY))
        return false;
    window.PresentNow(RECT{x, y, x + width, y + height});
    return true;
}

}  // namespace Platform::Windowing
