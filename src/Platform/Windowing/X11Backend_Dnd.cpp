// Drops from other programs on X11 (XDND version 5, target side). The
// enter handler runs at the first position, which is where XDND first names
// a point; the key state is the server's at each message. The dropped list
// is fetched with the same bounded conversion as a paste, so a source that
// never answers ends the drop with nothing.

#include <X11/Xatom.h>

#include <algorithm>

#include "Platform/Windowing/UriList.h"
#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

namespace {

constexpr long XdndVersion = 5;
// Sources list at most a few dozen types; more is not a file drag.
constexpr long MaxTypes = 256;

}  // namespace

void TX11FileTransfer::Register(TWindow& window, TDragDropFilesEx* files) {
    Display* d = m_Backend.Dpy();
    ::Window w = m_Backend.XWindowOf(&window);
    if (!w)
        return;
    if (files) {
        long version = XdndVersion;
        XChangeProperty(d, w, m_XdndAware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&version), 1);
        m_DropTargets[w] = files;
    } else {
        XDeleteProperty(d, w, m_XdndAware);
        m_DropTargets.erase(w);
        if (m_Incoming.Target == w)
            m_Incoming = {};
    }
    XFlush(d);
}

TDropEffects TX11FileTransfer::OfferedEffects(Atom action) {
    auto effectOf = [this](Atom a) -> TDropEffects {
        if (a == m_ActionCopy)
            return DropEffectCopy;
        if (a == m_ActionMove)
            return DropEffectMove;
        if (a == m_ActionLink)
            return DropEffectLink;
        return DropEffectNone;
    };
    TDropEffects offered = effectOf(action);
    for (unsigned long a : m_Backend.Property32(m_Incoming.Source, m_XdndActionList, XA_ATOM))
        offered |= effectOf(static_cast<Atom>(a));
    // "Ask" and private actions still move files somewhere: a copy is what we take.
    return offered == DropEffectNone && action != None ? DropEffectCopy : offered;
}

Atom TX11FileTransfer::ActionOf(TDropEffects effect) {
    if (effect & DropEffectLink)
        return m_ActionLink;
    if (effect & DropEffectCopy)
        return m_ActionCopy;
    return None;
}

TDragKeyState TX11FileTransfer::KeyState() {
    ::Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(m_Backend.Dpy(), m_Backend.Root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
    TDragKeyState keys = 0;
    if (mask & Button1Mask)
        keys |= DragKeyLeft;
    if (mask & Button3Mask)
        keys |= DragKeyRight;
    if (mask & Button2Mask)
        keys |= DragKeyMiddle;
    if (mask & ShiftMask)
        keys |= DragKeyShift;
    if (mask & ControlMask)
        keys |= DragKeyCtrl;
    return keys;
}

void TX11FileTransfer::SendStatus(TDropEffects effect) {
    Display* d = m_Backend.Dpy();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_Incoming.Source;
    event.xclient.message_type = m_XdndStatus;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(m_Incoming.Target);
    // Bit 1: positions are wanted everywhere in the window.
    event.xclient.data.l[1] = (effect != DropEffectNone ? 1 : 0) | 2;
    event.xclient.data.l[4] = static_cast<long>(ActionOf(effect));
    TErrorTrap trap(d);
    XSendEvent(d, m_Incoming.Source, False, NoEventMask, &event);
    trap.Failed();
}

void TX11FileTransfer::SendFinished(::Window source, ::Window target, TDropEffects effect) {
    Display* d = m_Backend.Dpy();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = source;
    event.xclient.message_type = m_XdndFinished;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(target);
    event.xclient.data.l[1] = effect != DropEffectNone ? 1 : 0;
    event.xclient.data.l[2] = static_cast<long>(ActionOf(effect));
    TErrorTrap trap(d);
    XSendEvent(d, source, False, NoEventMask, &event);
    trap.Failed();
}

bool TX11FileTransfer::HandleDnd(XClientMessageEvent& message) {
    auto found = m_DropTargets.find(message.window);
    if (found == m_DropTargets.end() || message.format != 32)
        return false;
    Atom type = message.message_type;
    if (type != m_XdndEnter && type != m_XdndPosition && type != m_XdndLeave && type != m_XdndDrop)
        return false;
    TDragDropFilesEx& files = *found->second;
    auto source = static_cast<::Window>(message.data.l[0]);
    if (type == m_XdndEnter) {
        if (m_Incoming.Target && m_Incoming.Positioned)
            m_DropTargets[m_Incoming.Target]->TargetLeave();
        m_Incoming = {};
        m_Incoming.Source = source;
        m_Incoming.Target = message.window;
        m_Incoming.Version = static_cast<int>((static_cast<unsigned long>(message.data.l[1]) >> 24) & 0xFF);
        std::vector<unsigned long> types;
        if (message.data.l[1] & 1)
            types = m_Backend.Property32(source, m_XdndTypeList, XA_ATOM);
        else
            types = {static_cast<unsigned long>(message.data.l[2]),
                     static_cast<unsigned long>(message.data.l[3]),
                     static_cast<unsigned long>(message.data.l[4])};
        if (types.size() > static_cast<std::size_t>(MaxTypes))
            types.clear();
        m_Incoming.HasUriList = std::find(types.begin(), types.end(), m_UriList) != types.end();
        return true;
    }
    // Messages of another drag than the one entered are not ours to answer.
    if (source != m_Incoming.Source || message.window != m_Incoming.Target)
        return true;
    if (type == m_XdndPosition) {
        auto packed = static_cast<unsigned long>(message.data.l[2]);
        int rootX = static_cast<int>((packed >> 16) & 0xFFFF), rootY = static_cast<int>(packed & 0xFFFF);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_Backend.Dpy(), m_Backend.Root(), message.window, rootX, rootY, &x, &y,
                              &child);
        m_Incoming.Point = POINT{x, y};
        TDropEffects offered =
            m_Incoming.HasUriList ? OfferedEffects(static_cast<Atom>(message.data.l[4])) : 0;
        TDragKeyState keys = KeyState();
        bool own = source == m_Window || m_Backend.OwnWindow(source) != nullptr;
        if (!m_Incoming.Positioned) {
            m_Incoming.Positioned = true;
            m_Incoming.Answered = files.TargetEnter(keys, m_Incoming.Point, offered, own);
        } else {
            m_Incoming.Answered = files.TargetOver(keys, m_Incoming.Point, offered);
        }
        SendStatus(m_Incoming.Answered);
        return true;
    }
    if (type == m_XdndLeave) {
        if (m_Incoming.Positioned)
            files.TargetLeave();
        m_Incoming = {};
        return true;
    }
    // The drop.
    TIncoming drop = m_Incoming;
    m_Incoming = {};
    std::vector<std::string> paths;
    if (drop.Positioned && drop.Answered != DropEffectNone && m_Drag.Files && drop.Source == m_Window) {
        // The process's own drag: its list is at hand, and asking the
        // selection of ourselves here would wait for our own answer.
        paths = m_Drag.Files->Files();
    } else if (drop.Positioned && drop.Answered != DropEffectNone) {
        std::string data;
        auto time = static_cast<Time>(static_cast<unsigned long>(message.data.l[2]));
        if (Convert(m_XdndSelection, m_UriList, time, data, TransferDeadline()) == TConversion::Done)
            paths = ParseFileList(data, TFileListFormat::UriList).Paths;
    }
    TDropEffects taken = drop.Positioned ? files.TargetDrop(std::move(paths), KeyState(), drop.Point) : 0;
    SendFinished(drop.Source, drop.Target, taken);
    return true;
}

}  // namespace Platform::Windowing::X11
