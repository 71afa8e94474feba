#pragma once
// The keyboard's media keys (XF86Audio Mute, LowerVolume, RaiseVolume, Next,
// Prev, Stop, Play) as the application commands 8 to 14.
//
// Without a grab a media key reaches the focused window as its key messages
// followed by WM_APPCOMMAND (LParam: the command in the high word). A grab
// takes chosen keys for the whole desktop, whichever window has the focus,
// and posts each press to a message window instead (X11: a passive grab on
// the root window; another client's grab of the same key refuses it).

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Messaging/Messaging.h"

namespace Platform::Windowing {

constexpr uint32_t WM_APPCOMMAND = 0x0319;

enum class TMediaCommand : uint16_t {
    Mute = 8,
    VolumeDown = 9,
    VolumeUp = 10,
    Next = 11,
    Previous = 12,
    Stop = 13,
    Play = 14,
};

// WM_APPCOMMAND's LParam for a command (no device, no key state bits).
inline LPARAM AppCommandLParam(TMediaCommand command) {
    return static_cast<LPARAM>(static_cast<uint32_t>(command) << 16);
}
// The command of WM_APPCOMMAND's LParam: the high word without its top bit.
inline uint16_t AppCommandOf(LPARAM lParam) {
    return static_cast<uint16_t>((static_cast<uint32_t>(lParam) >> 16) & 0x7FFF);
}

// Held media keys; the grab ends with the object. Thread: the thread that
// made it, which runs the backend's loop.
class TMediaKeyGrab {
public:
    virtual ~TMediaKeyGrab() = default;
};

// Grabs commands on the process's backend: each press posts msg with WParam
// 0 and LParam the command to target. nullptr when the backend has no such
// grab or any of the keys is refused (nothing is held then).
std::unique_ptr<TMediaKeyGrab> GrabMediaKeys(const std::vector<TMediaCommand>& commands, TWindowHandle target,
                                             uint32_t msg);

}  // namespace Platform::Windowing
