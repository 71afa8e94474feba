// Drags of the process's file list to other programs on X11 (XDND source).
// The drag grabs pointer and keyboard, finds the XdndAware window under the
// pointer (through its XdndProxy where it names one), asks the continue
// query at every step, and never waits on the target without a bound: a
// status that does not come counts as a refusal, and a drop without
// XdndFinished within the time-out ends as not dropped.

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "Platform/Windowing/UriList.h"
#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

namespace {

// Window trees deeper than this under a top-level window are not searched.
constexpr int MaxDepth = 8;
constexpr int StepMs = 20;

uint64_t SteadyMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

TDragResult ResultOf(TDropEffects effect) {
    if (effect & DropEffectLink)
        return TDragResult::Link;
    if (effect & DropEffectCopy)
        return TDragResult::Copy;
    if (effect & DropEffectMove)
        return TDragResult::Move;
    return TDragResult::NotDropped;
}

}  // namespace

TDropEffects TX11FileTransfer::EffectOf(Atom action) {
    if (action == m_ActionLink)
        return DropEffectLink;
    if (action == m_ActionMove)
        return DropEffectMove;
    if (action == m_ActionCopy)
        return DropEffectCopy;
    return DropEffectNone;
}

::Window TX11FileTransfer::AwareWindowAt(int rootX, int rootY, ::Window& proxy, int& version) {
    Display* d = m_Backend.Dpy();
    ::Window root = m_Backend.Root();
    ::Window w = root;
    for (int depth = 0; depth < MaxDepth; ++depth) {
        int x = 0, y = 0;
        ::Window child = 0;
        TErrorTrap trap(d);
        XTranslateCoordinates(d, root, w, rootX, rootY, &x, &y, &child);
        if (trap.Failed() || child == None)
            return 0;
        w = child;
        std::vector<unsigned long> aware = m_Backend.Property32(w, m_XdndAware, XA_ATOM);
        if (aware.empty())
            continue;
        if (aware[0] < 3)
            return 0;
        version = static_cast<int>(std::min<unsigned long>(aware[0], 5));
        proxy = w;
        std::vector<unsigned long> named = m_Backend.Property32(w, m_Backend.AtomOf("XdndProxy"), XA_WINDOW);
        if (!named.empty()) {
            // A proxy counts only when it names itself, as the protocol asks.
            std::vector<unsigned long> own = m_Backend.Property32(static_cast<::Window>(named[0]),
                                                                  m_Backend.AtomOf("XdndProxy"), XA_WINDOW);
            if (!own.empty() && own[0] == named[0])
                proxy = static_cast<::Window>(named[0]);
        }
        return w;
    }
    return 0;
}

void TX11FileTransfer::SendToTarget(Atom type, long l1, long l2, long l3, long l4) {
    Display* d = m_Backend.Dpy();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_Drag.Target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(m_Window);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    TErrorTrap trap(d);
    XSendEvent(d, m_Drag.Proxy, False, NoEventMask, &event);
    if (trap.Failed())
        m_Drag.Target = 0;
}

void TX11FileTransfer::SendPosition(int rootX, int rootY, TDragKeyState keys) {
    TDropEffects offered = m_Drag.Files->SourceEffects();
    // The usual modifiers: Ctrl+Shift links, Shift moves, else a copy.
    TDropEffects wanted = (keys & DragKeyCtrl) && (keys & DragKeyShift) ? DropEffectLink
                          : (keys & DragKeyShift)                       ? DropEffectMove
                                                                        : DropEffectCopy;
    if (!(offered & wanted))
        wanted = (offered & DropEffectCopy)   ? DropEffectCopy
                 : (offered & DropEffectLink) ? DropEffectLink
                                              : DropEffectMove;
    Atom action = wanted == DropEffectLink   ? m_ActionLink
                  : wanted == DropEffectMove ? m_ActionMove
                                             : m_ActionCopy;
    SendToTarget(m_XdndPosition, 0, (static_cast<long>(rootX) << 16) | (rootY & 0xFFFF), CurrentTime,
                 static_cast<long>(action));
    m_Drag.AwaitingStatus = true;
    m_Drag.StatusDeadline = SteadyMs() + PeerTimeoutMs;
    m_Drag.PositionPending = false;
}

bool TX11FileTransfer::HandleSourceMessage(XClientMessageEvent& message) {
    if (!m_Drag.Files || message.window != m_Window || message.format != 32)
        return false;
    if (message.message_type != m_XdndStatus && message.message_type != m_XdndFinished)
        return false;
    if (static_cast<::Window>(message.data.l[0]) != m_Drag.Target || !m_Drag.Target)
        return true;
    if (message.message_type == m_XdndStatus) {
        m_Drag.AwaitingStatus = false;
        TDropEffects effect = EffectOf(static_cast<Atom>(message.data.l[4]));
        m_Drag.Accepted = (message.data.l[1] & 1) ? (effect ? effect : DropEffectCopy) : DropEffectNone;
    } else {
        m_Drag.Finished = true;
        if (m_Drag.Version >= 5)
            m_Drag.FinishedEffect =
                (message.data.l[1] & 1) ? EffectOf(static_cast<Atom>(message.data.l[2])) : DropEffectNone;
        else
            m_Drag.FinishedEffect = m_Drag.Accepted;
    }
    return true;
}

TDragResult TX11FileTransfer::RunDrag(TDragDropFilesEx& files) {
    Display* d = m_Backend.Dpy();
    ::Window root = m_Backend.Root();
    if (XGrabPointer(d, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime) != GrabSuccess)
        return TDragResult::NoDrag;
    XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    m_Drag = {};
    m_Drag.Files = &files;
    m_Drag.UriList = FormatFileList(files.Files(), TFileListFormat::UriList);
    XSetSelectionOwner(d, m_XdndSelection, m_Window, CurrentTime);
    std::vector<Atom> actions;
    for (auto [effect, atom] :
         {std::pair{DropEffectCopy, m_ActionCopy}, std::pair{DropEffectMove, m_ActionMove},
          std::pair{DropEffectLink, m_ActionLink}})
        if (files.SourceEffects() & effect)
            actions.push_back(atom);
    XChangeProperty(d, m_Window, m_XdndActionList, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(actions.data()), static_cast<int>(actions.size()));

    int lastX = -1, lastY = -1;
    TDragResult result = TDragResult::NotDropped;
    auto serve = [&] {
        XEvent event;
        while (XCheckTypedEvent(d, KeyPress, &event))
            if (XLookupKeysym(&event.xkey, 0) == XK_Escape)
                m_Drag.Escape = true;
        m_Backend.Drain();
    };
    for (;;) {
        serve();
        ::Window rootReturn = 0, child = 0;
        int rootX = 0, rootY = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(d, root, &rootReturn, &child, &rootX, &rootY, &wx, &wy, &mask);
        TDragKeyState keys = KeyState();
        if (m_Drag.AwaitingStatus && SteadyMs() > m_Drag.StatusDeadline) {
            m_Drag.AwaitingStatus = false;
            m_Drag.Accepted = DropEffectNone;
        }
        TDragContinue next = files.SourceContinue(m_Drag.Escape, keys);
        if (next == TDragContinue::Cancel) {
            if (m_Drag.Target)
                SendToTarget(m_XdndLeave, 0, 0, 0, 0);
            break;
        }
        if (next == TDragContinue::Drop) {
            if (m_Drag.Target && m_Drag.Accepted != DropEffectNone) {
                SendToTarget(m_XdndDrop, 0, CurrentTime, 0, 0);
                uint64_t deadline = SteadyMs() + PeerTimeoutMs;
                while (!m_Drag.Finished && m_Drag.Target && SteadyMs() < deadline) {
                    serve();
                    if (m_Drag.Finished)
                        break;
                    pollfd fd{ConnectionNumber(d), POLLIN, 0};
                    ::poll(&fd, 1, StepMs);
                }
                if (m_Drag.Finished)
                    result = ResultOf(m_Drag.FinishedEffect);
            } else if (m_Drag.Target) {
                SendToTarget(m_XdndLeave, 0, 0, 0, 0);
            }
            break;
        }
        if (rootX != lastX || rootY != lastY) {
            lastX = rootX;
            lastY = rootY;
            ::Window proxy = 0;
            int version = 0;
            ::Window target = AwareWindowAt(rootX, rootY, proxy, version);
            if (target != m_Drag.Target) {
                if (m_Drag.Target)
                    SendToTarget(m_XdndLeave, 0, 0, 0, 0);
                m_Drag.Target = target;
                m_Drag.Proxy = proxy;
                m_Drag.Version = version;
                m_Drag.Accepted = DropEffectNone;
                m_Drag.AwaitingStatus = false;
                if (target)
                    SendToTarget(m_XdndEnter, static_cast<long>(version) << 24, static_cast<long>(m_UriList),
                                 0, 0);
            }
            if (m_Drag.Target)
                m_Drag.PositionPending = true;
        }
        // One position at a time: the next waits for the status of the last.
        if (m_Drag.Target && m_Drag.PositionPending && !m_Drag.AwaitingStatus)
            SendPosition(rootX, rootY, keys);
        files.SourceFeedback(m_Drag.Accepted);
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        ::poll(&fd, 1, StepMs);
    }
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
    if (XGetSelectionOwner(d, m_XdndSelection) == m_Window)
        XSetSelectionOwner(d, m_XdndSelection, None, CurrentTime);
    XDeleteProperty(d, m_Window, m_XdndActionList);
    XFlush(d);
    m_Drag = {};
    return result;
}

}  // namespace Platform::Windowing::X11
