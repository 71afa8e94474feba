// Another desktop program for the file-transfer tests, written on bare Xlib
// so that it shares no code with the suite: it owns or reads the CLIPBOARD
// selection with text/uri-list. Arguments: the display and a folder whose
// files its lists name. Commands on standard input, one a line:
//   own <n>     own CLIPBOARD with n names ("<folder>/file <i> é.jpg"); lists
//               over 4096 bytes go by INCR; answers "owned"
//   own-silent  own CLIPBOARD and never answer; answers "owned"
//   own-die     own CLIPBOARD, begin an INCR transfer and end itself with
//               SIGKILL after the first chunk; answers "owned"
//   read        read CLIPBOARD as text/uri-list; answers "read <lines> <first> <last>"
//               or "read 0" when nothing came
//   names <a>|<b>...  the names (below the folder) of the next drag
//   drag <window> <copy|move|link> <step>...  drags the names over the window
//               with XDND 5, holding button 1 (pressed over the peer's own
//               window) and the modifiers each step names; steps: enter,
//               pos:<root x>,<root y>,<keys> (keys: 4 Shift, 8 Ctrl), leave,
//               drop. Answers "status <accept> <action>" per position,
//               "finished <success> <action>" after a drop, then "done"
//   target <copy|link|nofinish>  the peer's window (40x40 at 400,300) takes
//               drops: it accepts with a copy or a link (nofinish: a copy,
//               and never sends XdndFinished); a drop reads the list and
//               prints "dropped <lines> <first> <last>"
//   quit        the program ends

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Chunk = 4096;

enum class TMode { Idle, Answer, Silent, Die };

Display* g_Display = nullptr;
Window g_Window = 0;
Window g_Handle = 0;  // the mapped window the drag's button goes down on
Atom g_Clipboard, g_Targets, g_UriList, g_Incr, g_Property;
std::vector<std::string> g_Names;
std::string g_TargetMode;  // "" until a target command
Window g_DragSource = 0;
TMode g_Mode = TMode::Idle;
std::string g_Data;
// The INCR transfer being fed.
Window g_Requestor = 0;
Atom g_RequestorProperty = 0;
std::size_t g_Offset = 0;

std::string Escape(const std::string& path) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Own(TMode mode) {
    g_Mode = mode;
    XSetSelectionOwner(g_Display, g_Clipboard, g_Window, CurrentTime);
    XSync(g_Display, False);
    Say("owned");
}

Atom A(const char* name) {
    return XInternAtom(g_Display, name, False);
}

std::string AtomName(Atom atom) {
    if (atom == None)
        return "none";
    char* name = XGetAtomName(g_Display, atom);
    std::string out = name ? name : "?";
    if (name)
        XFree(name);
    return out;
}

void SendDnd(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = A(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(g_Window);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(g_Display, target, False, NoEventMask, &event);
    XFlush(g_Display);
}

void HoldKeys(long keys) {
    static long held = 0;
    auto set = [&](long bit, const char* keysym) {
        if ((keys & bit) != (held & bit))
            XTestFakeKeyEvent(g_Display, XKeysymToKeycode(g_Display, XStringToKeysym(keysym)),
                              (keys & bit) != 0, CurrentTime);
    };
    set(4, "Shift_L");
    set(8, "Control_L");
    if ((keys & 1) != (held & 1))
        XTestFakeButtonEvent(g_Display, 1, (keys & 1) != 0, CurrentTime);
    held = keys;
    XSync(g_Display, False);
}

void Answer(const XSelectionRequestEvent& request) {
    if (g_Mode == TMode::Silent)
        return;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.target == g_Targets) {
        Atom targets[] = {g_Targets, g_UriList};
        XChangeProperty(g_Display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(targets), 2);
        reply.xselection.property = request.property;
    } else if (request.target == g_UriList) {
        if (g_Data.size() <= Chunk && g_Mode != TMode::Die) {
            XChangeProperty(g_Display, request.requestor, request.property, g_UriList, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(g_Data.data()),
                            static_cast<int>(g_Data.size()));
        } else {
            XSelectInput(g_Display, request.requestor, PropertyChangeMask);
            long size = static_cast<long>(g_Data.size());
            XChangeProperty(g_Display, request.requestor, request.property, g_Incr, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&size), 1);
            g_Requestor = request.requestor;
            g_RequestorProperty = request.property;
            g_Offset = 0;
        }
        reply.xselection.property = request.property;
    }
    XSendEvent(g_Display, request.requestor, False, 0, &reply);
    XFlush(g_Display);
}

void Feed() {
    std::size_t n = std::min(Chunk, g_Data.size() - g_Offset);
    XChangeProperty(g_Display, g_Requestor, g_RequestorProperty, g_UriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(g_Data.data() + g_Offset), static_cast<int>(n));
    XSync(g_Display, False);
    g_Offset += n;
    if (g_Mode == TMode::Die)
        raise(SIGKILL);
    if (n == 0)
        g_Requestor = 0;
}

std::string ReadSelection(Atom selection);
void SendDnd(Window target, const char* type, long l1, long l2, long l3, long l4);

void HandleDrop(XClientMessageEvent& message);

void HandleEvent(XEvent& event) {
    if (event.type == ClientMessage && event.xclient.window == g_Handle && !g_TargetMode.empty()) {
        HandleDrop(event.xclient);
        return;
    }
    if (event.type == SelectionRequest)
        Answer(event.xselectionrequest);
    else if (event.type == PropertyNotify && event.xproperty.window == g_Requestor &&
             event.xproperty.atom == g_RequestorProperty && event.xproperty.state == PropertyDelete)
        Feed();
}

// Waits up to 20 s for an event of the type on the peer's window.
bool WaitEvent(XEvent& event, int type, Atom message = None) {
    for (int i = 0; i < 2000; ++i) {
        while (XPending(g_Display) > 0) {
            XNextEvent(g_Display, &event);
            if (event.type == type && event.xany.window == g_Window &&
                (type != PropertyNotify || event.xproperty.state == PropertyNewValue) &&
                (type != ClientMessage || event.xclient.message_type == message))
                return true;
            HandleEvent(event);
        }
        pollfd fd{ConnectionNumber(g_Display), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    return false;
}

std::string ReadProperty(Atom& type) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    XGetWindowProperty(g_Display, g_Window, g_Property, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                       &count, &after, &value);
    std::string out;
    if (value && format == 8)
        out.assign(reinterpret_cast<char*>(value), count);
    if (value)
        XFree(value);
    return out;
}

std::string ReadSelection(Atom selection) {
    XConvertSelection(g_Display, selection, g_UriList, g_Property, g_Window, CurrentTime);
    XEvent event;
    std::string data;
    if (WaitEvent(event, SelectionNotify) && event.xselection.property != None) {
        Atom type = None;
        data = ReadProperty(type);
        if (type == g_Incr) {
            data.clear();
            while (WaitEvent(event, PropertyNotify)) {
                std::string part = ReadProperty(type);
                if (part.empty())
                    break;
                data += part;
            }
        }
    }
    std::vector<std::string> lines;
    std::istringstream in(data);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    if (lines.empty())
        return "0";
    return std::to_string(lines.size()) + " " + lines.front() + " " + lines.back();
}

void Read() {
    Say("read " + ReadSelection(g_Clipboard));
}

void Drag(std::istringstream& words) {
    unsigned long target = 0;
    std::string action, step;
    words >> target >> action;
    Atom actionAtom = action == "link"   ? A("XdndActionLink")
                      : action == "move" ? A("XdndActionMove")
                                         : A("XdndActionCopy");
    g_Data.clear();
    for (const auto& name : g_Names) g_Data += Escape(name) + "\r\n";
    g_Mode = TMode::Answer;
    XSetSelectionOwner(g_Display, A("XdndSelection"), g_Window, CurrentTime);
    XWarpPointer(g_Display, None, g_Handle, 0, 0, 0, 0, 5, 5);
    HoldKeys(1);
    while (words >> step) {
        XEvent event;
        if (step == "enter") {
            SendDnd(target, "XdndEnter", 5L << 24, static_cast<long>(g_UriList), 0, 0);
        } else if (step.rfind("pos:", 0) == 0) {
            int x = 0, y = 0;
            long keys = 0;
            std::sscanf(step.c_str() + 4, "%d,%d,%ld", &x, &y, &keys);
            HoldKeys(keys | 1);
            SendDnd(target, "XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
                    static_cast<long>(actionAtom));
            if (WaitEvent(event, ClientMessage, A("XdndStatus")))
                Say("status " + std::to_string(event.xclient.data.l[1] & 1) + " " +
                    AtomName(static_cast<Atom>(event.xclient.data.l[4])));
            else
                Say("status timeout");
        } else if (step == "leave") {
            SendDnd(target, "XdndLeave", 0, 0, 0, 0);
        } else if (step == "drop") {
            SendDnd(target, "XdndDrop", 0, CurrentTime, 0, 0);
            if (WaitEvent(event, ClientMessage, A("XdndFinished")))
                Say("finished " + std::to_string(event.xclient.data.l[1] & 1) + " " +
                    AtomName(static_cast<Atom>(event.xclient.data.l[2])));
            else
                Say("finished timeout");
        }
    }
    HoldKeys(0);
    Say("done");
}

void Reply(Window source, const char* type, long l1, long l2, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = source;
    event.xclient.message_type = A(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(g_Handle);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[4] = l4;
    XSendEvent(g_Display, source, False, NoEventMask, &event);
    XFlush(g_Display);
}

void HandleDrop(XClientMessageEvent& message) {
    Atom type = message.message_type;
    auto source = static_cast<Window>(message.data.l[0]);
    Atom action = g_TargetMode == "link" ? A("XdndActionLink") : A("XdndActionCopy");
    if (type == A("XdndEnter")) {
        g_DragSource = source;
    } else if (type == A("XdndPosition") && source == g_DragSource) {
        Reply(source, "XdndStatus", 1 | 2, 0, static_cast<long>(action));
    } else if (type == A("XdndLeave")) {
        Say("left");
    } else if (type == A("XdndDrop") && source == g_DragSource) {
        Say("dropped " + ReadSelection(A("XdndSelection")));
        if (g_TargetMode != "nofinish")
            Reply(source, "XdndFinished", 1, static_cast<long>(action), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    g_Display = XOpenDisplay(argv[1]);
    if (!g_Display)
        return 1;
    std::string folder = argv[2];
    g_Clipboard = XInternAtom(g_Display, "CLIPBOARD", False);
    g_Targets = XInternAtom(g_Display, "TARGETS", False);
    g_UriList = XInternAtom(g_Display, "text/uri-list", False);
    g_Incr = XInternAtom(g_Display, "INCR", False);
    g_Property = XInternAtom(g_Display, "PEER_SELECTION", False);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    g_Window = XCreateWindow(g_Display, DefaultRootWindow(g_Display), 0, 0, 1, 1, 0, CopyFromParent,
                             InputOnly, CopyFromParent, CWEventMask, &attributes);
    XSetWindowAttributes handle{};
    handle.override_redirect = True;
    g_Handle = XCreateWindow(g_Display, DefaultRootWindow(g_Display), 400, 300, 40, 40, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect, &handle);
    XMapWindow(g_Display, g_Handle);
    XSync(g_Display, False);
    Say("ready");
    std::string pending;
    for (;;) {
        while (XPending(g_Display) > 0) {
            XEvent event;
            XNextEvent(g_Display, &event);
            HandleEvent(event);
        }
        pollfd fds[2] = {{0, POLLIN, 0}, {ConnectionNumber(g_Display), POLLIN, 0}};
        poll(fds, 2, 100);
        if (!(fds[0].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[256];
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::istringstream words(line);
            std::string command;
            words >> command;
            if (command == "own") {
                int count = 0;
                words >> count;
                g_Data.clear();
                for (int i = 0; i < count; ++i)
                    g_Data += Escape(folder + "/file " + std::to_string(i) + " \xC3\xA9.jpg") + "\r\n";
                Own(TMode::Answer);
            } else if (command == "own-silent") {
                Own(TMode::Silent);
            } else if (command == "own-die") {
                g_Data.assign(3 * Chunk, '#');
                Own(TMode::Die);
            } else if (command == "names") {
                std::string rest;
                std::getline(words >> std::ws, rest);
                g_Names.clear();
                std::istringstream parts(rest);
                for (std::string name; std::getline(parts, name, '|');)
                    g_Names.push_back(folder + "/" + name);
            } else if (command == "target") {
                words >> g_TargetMode;
                long version = 5;
                XChangeProperty(g_Display, g_Handle, A("XdndAware"), XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&version), 1);
                XSync(g_Display, False);
                Say("target");
            } else if (command == "drag") {
                Drag(words);
            } else if (command == "read") {
                Read();
            } else if (command == "quit") {
                XCloseDisplay(g_Display);
                return 0;
            }
        }
    }
    XCloseDisplay(g_Display);
    return 0;
}
