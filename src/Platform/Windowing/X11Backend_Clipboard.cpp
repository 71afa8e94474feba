// The file-list clipboard on X11: the CLIPBOARD selection offering TARGETS,
// text/uri-list and x-special/gnome-copied-files, with INCR for lists larger
// than one request. Another program's data is untrusted: every wait on it is
// bounded, its size too, and a requestor window that goes away mid-transfer
// only ends that transfer.

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "Platform/Windowing/UriList.h"
#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

namespace {

// Larger replies go by INCR: well below the 256 KiB a request may carry
// without big requests.
constexpr std::size_t IncrChunk = 64 * 1024;
// A whole transfer may take this many steps' time-outs at most, so that a
// peer trickling bytes cannot hold the program.
constexpr int TransferSteps = 10;

uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

struct TMatch {
    ::Window Window;
    int Type;
    Atom Property;
};

Bool Matches(Display*, XEvent* event, XPointer arg) {
    const auto* match = reinterpret_cast<const TMatch*>(arg);
    if (event->type != match->Type)
        return False;
    if (event->type == SelectionNotify)
        return event->xselection.requestor == match->Window;
    return event->xproperty.window == match->Window && event->xproperty.atom == match->Property &&
           event->xproperty.state == PropertyNewValue;
}

}  // namespace

uint64_t TX11FileTransfer::TransferDeadline() {
    return NowMs() + static_cast<uint64_t>(PeerTimeoutMs) * TransferSteps;
}

TFileTransfer* TX11Backend::FileTransfer() {
    if (!m_FileTransfer)
        m_FileTransfer = std::make_unique<TX11FileTransfer>(*this);
    return m_FileTransfer.get();
}

TX11FileTransfer::TX11FileTransfer(TX11Backend& backend) : m_Backend(backend) {
    Display* d = backend.Dpy();
    m_Clipboard = backend.AtomOf("CLIPBOARD");
    m_Targets = backend.AtomOf("TARGETS");
    m_UriList = backend.AtomOf("text/uri-list");
    m_CopiedFiles = backend.AtomOf("x-special/gnome-copied-files");
    m_Incr = backend.AtomOf("INCR");
    m_Property = backend.AtomOf("_KIV_SELECTION");
    m_XdndAware = backend.AtomOf("XdndAware");
    m_XdndEnter = backend.AtomOf("XdndEnter");
    m_XdndPosition = backend.AtomOf("XdndPosition");
    m_XdndStatus = backend.AtomOf("XdndStatus");
    m_XdndLeave = backend.AtomOf("XdndLeave");
    m_XdndDrop = backend.AtomOf("XdndDrop");
    m_XdndFinished = backend.AtomOf("XdndFinished");
    m_XdndSelection = backend.AtomOf("XdndSelection");
    m_XdndTypeList = backend.AtomOf("XdndTypeList");
    m_XdndActionList = backend.AtomOf("XdndActionList");
    m_ActionCopy = backend.AtomOf("XdndActionCopy");
    m_ActionMove = backend.AtomOf("XdndActionMove");
    m_ActionLink = backend.AtomOf("XdndActionLink");
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    m_Window = XCreateWindow(d, backend.Root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                             CWEventMask, &attributes);
}

TX11FileTransfer::~TX11FileTransfer() {
    if (m_Window)
        XDestroyWindow(m_Backend.Dpy(), m_Window);
}

bool TX11FileTransfer::SetClipboardFiles(const std::vector<std::string>& paths) {
    Display* d = m_Backend.Dpy();
    m_UriListText = FormatFileList(paths, TFileListFormat::UriList);
    m_CopiedText = FormatFileList(paths, TFileListFormat::CopiedFiles);
    XSetSelectionOwner(d, m_Clipboard, m_Window, CurrentTime);
    m_Owner = XGetSelectionOwner(d, m_Clipboard) == m_Window;
    return m_Owner;
}

bool TX11FileTransfer::WaitFor(XEvent& event, int type, Atom property, uint64_t deadline) {
    Display* d = m_Backend.Dpy();
    TMatch match{m_Window, type, property};
    for (;;) {
        if (XCheckIfEvent(d, &event, Matches, reinterpret_cast<XPointer>(&match)))
            return true;
        uint64_t now = NowMs();
        if (now >= deadline)
            return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<uint64_t>(deadline - now, 100)));
    }
}

TX11FileTransfer::TConversion TX11FileTransfer::Convert(Atom selection, Atom target, Time time,
                                                        std::string& data, uint64_t deadline) {
    Display* d = m_Backend.Dpy();
    XDeleteProperty(d, m_Window, m_Property);
    XConvertSelection(d, selection, target, m_Property, m_Window, time);
    XEvent event;
    if (!WaitFor(event, SelectionNotify, 0, std::min(deadline, NowMs() + PeerTimeoutMs)))
        return TConversion::Silent;
    if (event.xselection.property == None)
        return TConversion::Refused;
    // Changes of the property before the answer (the owner writing it) are
    // not chunks of a transfer.
    XEvent stale;
    while (XCheckTypedWindowEvent(d, m_Window, PropertyNotify, &stale)) {
    }
    auto read = [&](Atom& type, std::string& bytes) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(d, m_Window, m_Property, 0, static_cast<long>(MaxFileListBytes / 4 + 1), True,
                               AnyPropertyType, &type, &format, &count, &after, &value) != Success)
            return false;
        bool ok = after == 0 && (type == m_Incr || format == 8);
        if (ok && format == 8)
            bytes.assign(reinterpret_cast<const char*>(value), count);
        if (value)
            XFree(value);
        return ok;
    };
    Atom type = None;
    std::string bytes;
    if (!read(type, bytes))
        return TConversion::Refused;
    if (type != m_Incr) {
        data = std::move(bytes);
        return TConversion::Done;
    }
    // The read deleted the property, which starts the transfer.
    data.clear();
    for (;;) {
        if (!WaitFor(event, PropertyNotify, m_Property, std::min(deadline, NowMs() + PeerTimeoutMs)))
            return TConversion::Silent;
        if (!read(type, bytes))
            return TConversion::Refused;
        if (bytes.empty())
            return TConversion::Done;
        if (data.size() + bytes.size() > MaxFileListBytes)
            return TConversion::Refused;
        data += bytes;
    }
}

bool TX11FileTransfer::GetClipboardFiles(std::vector<std::string>& paths) {
    Display* d = m_Backend.Dpy();
    ::Window owner = XGetSelectionOwner(d, m_Clipboard);
    if (owner == None)
        return false;
    if (m_Owner && owner == m_Window) {
        paths = ParseFileList(m_CopiedText, TFileListFormat::CopiedFiles).Paths;
        return !paths.empty();
    }
    uint64_t deadline = TransferDeadline();
    for (auto [target, format] : {std::pair{m_CopiedFiles, TFileListFormat::CopiedFiles},
                                  std::pair{m_UriList, TFileListFormat::UriList}}) {
        std::string data;
        TConversion result = Convert(m_Clipboard, target, CurrentTime, data, deadline);
        if (result == TConversion::Silent)
            return false;
        if (result == TConversion::Done) {
            paths = ParseFileList(data, format).Paths;
            return !paths.empty();
        }
    }
    return false;
}

void TX11FileTransfer::Answer(const XSelectionRequestEvent& request) {
    Display* d = m_Backend.Dpy();
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Clients older than the conventions name no property: the target is used.
    Atom property = request.property == None ? request.target : request.property;
    // What the selection holds in the asked form; null: refused.
    const std::string* data = nullptr;
    bool offersTargets = false;
    if (m_Drag.Files && request.selection == m_XdndSelection) {
        offersTargets = true;
        if (request.target == m_UriList)
            data = &m_Drag.UriList;
    } else if (m_Owner && request.selection == m_Clipboard) {
        offersTargets = true;
        if (request.target == m_UriList)
            data = &m_UriListText;
        else if (request.target == m_CopiedFiles)
            data = &m_CopiedText;
    }
    TErrorTrap trap(d);
    bool incr = false;
    if (offersTargets && request.target == m_Targets) {
        Atom targets[] = {m_Targets, m_UriList, m_CopiedFiles};
        XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(targets), request.selection == m_Clipboard ? 3 : 2);
        reply.xselection.property = property;
    } else if (data) {
        if (data->size() <= IncrChunk) {
            XChangeProperty(d, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data->data()),
                            static_cast<int>(data->size()));
        } else {
            // The requestor deletes the property for every next chunk.
            XSelectInput(d, request.requestor, PropertyChangeMask);
            long size = static_cast<long>(data->size());
            XChangeProperty(d, request.requestor, property, m_Incr, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            incr = true;
        }
        reply.xselection.property = property;
    }
    XSendEvent(d, request.requestor, False, 0, &reply);
    if (trap.Failed() || !incr)
        return;
    m_Outgoing.push_back({request.requestor, property, request.target, *data, 0, NowMs() + PeerTimeoutMs});
}

void TX11FileTransfer::FeedIncr(TOutgoing& out) {
    Display* d = m_Backend.Dpy();
    std::size_t chunk = std::min(IncrChunk, out.Data.size() - out.Offset);
    TErrorTrap trap(d);
    XChangeProperty(d, out.Requestor, out.Property, out.Type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(out.Data.data() + out.Offset),
                    static_cast<int>(chunk));
    bool failed = trap.Failed();
    out.Offset += chunk;
    out.Deadline = NowMs() + PeerTimeoutMs;
    // The empty chunk ends the transfer; a gone requestor ends it too.
    if (failed || chunk == 0)
        out.Requestor = 0;
}

bool TX11FileTransfer::HandleEvent(XEvent& event) {
    uint64_t now = NowMs();
    // A requestor that stopped reading is forgotten after the time-out.
    std::erase_if(m_Outgoing,
                  [now](const TOutgoing& out) { return out.Requestor == 0 || now > out.Deadline; });
    switch (event.type) {
        case KeyPress:
            // While our drag holds the keyboard, its keys are the drag's.
            if (!m_Drag.Files)
                return false;
            if (XLookupKeysym(&event.xkey, 0) == XK_Escape)
                m_Drag.Escape = true;
            return true;
        case SelectionRequest:
            if (event.xselectionrequest.owner != m_Window)
                return false;
            Answer(event.xselectionrequest);
            return true;
        case SelectionClear:
            if (event.xselectionclear.window != m_Window)
                return false;
            if (event.xselectionclear.selection == m_Clipboard) {
                m_Owner = false;
                m_UriListText.clear();
                m_CopiedText.clear();
            }
            return true;
        case PropertyNotify: {
            if (event.xproperty.window == m_Window)
                return true;
            if (event.xproperty.state != PropertyDelete)
                return false;
            for (auto& out : m_Outgoing) {
                if (out.Requestor == event.xproperty.window && out.Property == event.xproperty.atom) {
                    FeedIncr(out);
                    return true;
                }
            }
            return false;
        }
        case SelectionNotify:
            return event.xselection.requestor == m_Window;
        case ClientMessage:
            return HandleSourceMessage(event.xclient) || HandleDnd(event.xclient);
        default:
            return false;
    }
}

}  // namespace Platform::Windowing::X11
