// The X server's screen saver held off through the screen-saver extension.

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "Platform/Windowing/ScreenSaver.h"

namespace Platform::Windowing {

struct TScreenSaverSuspension::TImpl {
    Display* Connection = nullptr;
};

TScreenSaverSuspension::TScreenSaverSuspension() : m_Impl(std::make_unique<TImpl>()) {}

TScreenSaverSuspension::~TScreenSaverSuspension() {
    Resume();
}

bool TScreenSaverSuspension::Suspend() {
    if (m_Impl->Connection != nullptr)
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Suspend came with version 1.1 of the extension.
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase) ||
        !XScreenSaverQueryVersion(display, &major, &minor) || (major < 1 || (major == 1 && minor < 1))) {
        XCloseDisplay(display);
        return false;
    }
    XScreenSaverSuspend(display, True);
    XSync(display, False);
    m_Impl->Connection = display;
    return true;
}

bool TScreenSaverSuspension::Resume() {
    Display* display = m_Impl->Connection;
    if (display == nullptr)
        return true;
    m_Impl->Connection = nullptr;
    XScreenSaverSuspend(display, False);
    XSync(display, False);
    // Closing the connection alone would end the suspension too; the explicit
    // request keeps the order plain for a server that counts suspensions.
    XCloseDisplay(display);
    return true;
}

bool TScreenSaverSuspension::Suspended() const {
    return m_Impl->Connection != nullptr;
}

}  // namespace Platform::Windowing
