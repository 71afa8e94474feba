#pragma once
// The X server's own screen saver and display power-down (DPMS), held off
// while a program shows something the user watches without touching input.

#include <memory>

namespace Platform::Windowing {

// Suspends the X server's screen saver while Suspend holds. The server ties
// the suspension to the client connection, so this keeps a connection of its
// own to $DISPLAY: a program that dies lets the screen saver come back.
// One thread at a time.
class TScreenSaverSuspension {
public:
    TScreenSaverSuspension();
    ~TScreenSaverSuspension();
    TScreenSaverSuspension(const TScreenSaverSuspension&) = delete;
    TScreenSaverSuspension& operator=(const TScreenSaverSuspension&) = delete;

    // True when the server accepted the suspension (or it already held).
    // False without a display or without the server's screen-saver extension.
    bool Suspend();
    // Lets the screen saver run again; true when the server took the request
    // (or nothing was suspended).
    bool Resume();
    bool Suspended() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_Impl;
};

}  // namespace Platform::Windowing
