#include "Browser/Form/LayeredWindow.h"

bool IsLayeredWindowSupported() {
    return Platform::Windowing::Backend().IsLayeredWindowSupported();
}

bool UpdateLayeredWindowSafe(Platform::Windowing::TWindow* window, uint8_t alpha) {
    if (!window || !IsLayeredWindowSupported())
        return false;
    return window->SetOpacity(alpha);
}
