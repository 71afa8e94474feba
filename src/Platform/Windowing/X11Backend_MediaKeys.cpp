// Media keys held for the whole desktop: passive grabs of their key codes on
// the root window, with every combination of the lock modifiers, so Caps Lock
// or Num Lock do not let a press slip past.

#include <X11/XF86keysym.h>

#include <algorithm>

#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

namespace {

KeySym KeySymOf(TMediaCommand command) {
    switch (command) {
        case TMediaCommand::Mute:
            return XF86XK_AudioMute;
        case TMediaCommand::VolumeDown:
            return XF86XK_AudioLowerVolume;
        case TMediaCommand::VolumeUp:
            return XF86XK_AudioRaiseVolume;
        case TMediaCommand::Next:
            return XF86XK_AudioNext;
        case TMediaCommand::Previous:
            return XF86XK_AudioPrev;
        case TMediaCommand::Stop:
            return XF86XK_AudioStop;
        case TMediaCommand::Play:
            return XF86XK_AudioPlay;
    }
    return NoSymbol;
}

class TX11MediaKeyGrab : public TMediaKeyGrab {
public:
    TX11MediaKeyGrab(TX11Backend& backend, TWindowHandle target) : m_Backend(backend), m_Target(target) {}
    ~TX11MediaKeyGrab() override { Release(); }

    // True when every key was grabbed; a refusal releases what was taken.
    bool Grab(const std::vector<TMediaCommand>& commands, uint32_t msg) {
        Display* d = m_Backend.Dpy();
        TErrorTrap trap(d);
        for (TMediaCommand command : commands) {
            const KeyCode code = XKeysymToKeycode(d, KeySymOf(command));
            if (code == 0)
                continue;  // the keyboard has no such key
            for (unsigned int mods : Modifiers())
                XGrabKey(d, code, mods, m_Backend.Root(), False, GrabModeAsync, GrabModeAsync);
            m_Codes.push_back(code);
            m_Backend.MediaGrabKeys().push_back({code, static_cast<uint16_t>(command), m_Target, msg});
        }
        if (trap.Failed()) {
            Release();
            return false;
        }
        return !m_Codes.empty();
    }

private:
    std::vector<unsigned int> Modifiers() const {
        const unsigned int num = m_Backend.NumLockMask();
        return {0, LockMask, num, num | LockMask};
    }
    void Release() {
        Display* d = m_Backend.Dpy();
        TErrorTrap trap(d);
        for (unsigned int code : m_Codes)
            for (unsigned int mods : Modifiers())
                XUngrabKey(d, static_cast<int>(code), mods, m_Backend.Root());
        trap.Failed();
        auto& keys = m_Backend.MediaGrabKeys();
        keys.erase(
            std::remove_if(keys.begin(), keys.end(), [&](const auto& k) { return k.Target == m_Target; }),
            keys.end());
        m_Codes.clear();
    }

    TX11Backend& m_Backend;
    TWindowHandle m_Target;
    std::vector<unsigned int> m_Codes;
};

}  // namespace

uint16_t MediaCommandOf(KeySym sym) {
    switch (sym) {
        case XF86XK_AudioMute:
            return 8;
        case XF86XK_AudioLowerVolume:
            return 9;
        case XF86XK_AudioRaiseVolume:
            return 10;
        case XF86XK_AudioNext:
            return 11;
        case XF86XK_AudioPrev:
            return 12;
        case XF86XK_AudioStop:
            return 13;
        case XF86XK_AudioPlay:
            return 14;
        default:
            return 0;
    }
}

std::unique_ptr<TMediaKeyGrab> TX11Backend::GrabMediaKeys(const std::vector<TMediaCommand>& commands,
                                                          TWindowHandle target, uint32_t msg) {
    auto grab = std::make_unique<TX11MediaKeyGrab>(*this, target);
    if (!grab->Grab(commands, msg))
        return nullptr;
    return grab;
}

bool TX11Backend::HandleMediaKey(const XEvent& event) {
    if ((event.type != KeyPress && event.type != KeyRelease) || event.xkey.window != m_Root)
        return false;
    for (const TMediaGrabKey& key : m_MediaGrabKeys)
        if (key.KeyCode == event.xkey.keycode) {
            if (event.type == KeyPress)
                Platform::PostMessage(key.Target, key.Msg, 0, static_cast<LPARAM>(key.Command));
            return true;
        }
    return false;
}

}  // namespace Platform::Windowing::X11
