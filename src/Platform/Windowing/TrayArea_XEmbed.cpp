// The tray icon in the X system tray (XEmbed). The area keeps a display
// connection of its own, watched by the loop of the thread that made it, so
// the tray needs nothing from the windowing backend. Add makes a small window
// and asks the owner of _NET_SYSTEM_TRAY_S<screen> to dock it; Delete destroys
// the window. A tray manager that starts announces itself with MANAGER on the
// root window: the icon it lost with the old one is then added again through
// the listener. The tip is a window of our own, shown while the pointer is
// over the icon.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Windowing/TrayArea.h"
#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing {
namespace {

constexpr long SystemTrayRequestDock = 0;
constexpr long XEmbedMapped = 1;
constexpr int IconSize = 22;
// Two presses closer than this make a double click.
constexpr unsigned long DoubleClickMs = 500;

constexpr uint32_t ClickMsg = WM_USER + 1;
constexpr uint32_t RestartMsg = WM_USER + 2;

struct TDisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using TDisplayPtr = std::unique_ptr<Display, TDisplayClose>;

// Blends ARGB over the tray's grey: the manager's own background is unknown.
uint32_t OverGrey(uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    const uint32_t grey = 0x40;
    auto mix = [&](uint32_t channel) { return (channel * alpha + grey * (255 - alpha)) / 255; };
    return (mix((argb >> 16) & 0xFF) << 16) | (mix((argb >> 8) & 0xFF) << 8) | mix(argb & 0xFF);
}

class TXEmbedTrayArea final : public TTrayArea, private TMessageHandler {
public:
    TXEmbedTrayArea(TTrayListener& listener, TDisplayPtr display);
    ~TXEmbedTrayArea() override;
    bool Start();

    const char* Name() const override { return "XEmbed"; }
    bool Add(const TTrayIconData& data) override;
    bool Modify(const TTrayIconData& data) override;
    bool Delete(uint32_t id) override;

private:
    void HandleMessage(TMessage& message) override;
    void ReadEvents();
    void HandleEvent(const XEvent& event);
    void PostClick(TTrayClick click, int x, int y);
    void Draw();
    void ShowTip(int x, int y);
    void HideTip();
    void DestroyIcon();

    TTrayListener& m_Listener;
    TDisplayPtr m_Display;
    TMessageWindow m_Window;
    int m_Watch = 0;
    int m_Screen = 0;
    ::Window m_Root = 0;
    ::Window m_Icon = 0;
    ::Window m_Tip = 0;
    ::Window m_Manager = 0;
    Atom m_TrayAtom = 0;
    Atom m_OpcodeAtom = 0;
    Atom m_ManagerAtom = 0;
    Atom m_InfoAtom = 0;
    TTrayIconData m_Data;
    bool m_Shown = false;
    ::Time m_LastPress = 0;
    bool m_HaveLastPress = false;
};

TXEmbedTrayArea::TXEmbedTrayArea(TTrayListener& listener, TDisplayPtr display)
    : m_Listener(listener), m_Display(std::move(display)) {
    Display* d = m_Display.get();
    // The manager's windows are another program's and may go at any time:
    // errors about them are counted, never fatal.
    X11::InstallErrorHandler();
    m_Screen = DefaultScreen(d);
    m_Root = RootWindow(d, m_Screen);
    m_TrayAtom = XInternAtom(d, ("_NET_SYSTEM_TRAY_S" + std::to_string(m_Screen)).c_str(), False);
    m_OpcodeAtom = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
    m_ManagerAtom = XInternAtom(d, "MANAGER", False);
    m_InfoAtom = XInternAtom(d, "_XEMBED_INFO", False);
}

TXEmbedTrayArea::~TXEmbedTrayArea() {
    if (m_Watch != 0)
        RemoveFdWatch(m_Watch);
    HideTip();
    DestroyIcon();
    XFlush(m_Display.get());
}

bool TXEmbedTrayArea::Start() {
    if (!m_Window.Create(*this))
        return false;
    // MANAGER comes to the root window with StructureNotifyMask.
    XSelectInput(m_Display.get(), m_Root, StructureNotifyMask);
    XFlush(m_Display.get());
    m_Watch = AddFdWatch(ConnectionNumber(m_Display.get()), [this] { ReadEvents(); });
    return m_Watch != 0;
}

bool TXEmbedTrayArea::Add(const TTrayIconData& data) {
    if (m_Shown)
        return false;
    Display* d = m_Display.get();
    m_Data = data;
    m_Manager = XGetSelectionOwner(d, m_TrayAtom);
    if (m_Manager == None)
        return false;
    // The manager going away takes the icon with it.
    XSelectInput(d, m_Manager, StructureNotifyMask);
    const int width = data.Icon.Empty() ? IconSize : data.Icon.Width;
    const int height = data.Icon.Empty() ? IconSize : data.Icon.Height;
    m_Icon = XCreateSimpleWindow(d, m_Root, 0, 0, width, height, 0, 0, 0x404040);
    XSelectInput(d, m_Icon,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                     StructureNotifyMask);
    XStoreName(d, m_Icon, data.Title.c_str());
    long info[2] = {0, XEmbedMapped};
    XChangeProperty(d, m_Icon, m_InfoAtom, m_InfoAtom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(info), 2);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = m_Manager;
    request.xclient.message_type = m_OpcodeAtom;
    request.xclient.format = 32;
    request.xclient.data.l[0] = CurrentTime;
    request.xclient.data.l[1] = SystemTrayRequestDock;
    request.xclient.data.l[2] = static_cast<long>(m_Icon);
    XSendEvent(d, m_Manager, False, NoEventMask, &request);
    XFlush(d);
    m_Shown = true;
    return true;
}

bool TXEmbedTrayArea::Modify(const TTrayIconData& data) {
    if (!m_Shown || data.Id != m_Data.Id)
        return false;
    m_Data = data;
    XStoreName(m_Display.get(), m_Icon, data.Title.c_str());
    Draw();
    if (m_Tip != 0 && data.Tip.empty())
        HideTip();
    XFlush(m_Display.get());
    return true;
}

bool TXEmbedTrayArea::Delete(uint32_t id) {
    if (!m_Shown || id != m_Data.Id)
        return false;
    HideTip();
    DestroyIcon();
    XFlush(m_Display.get());
    m_Shown = false;
    return true;
}

void TXEmbedTrayArea::DestroyIcon() {
    if (m_Icon != 0)
        XDestroyWindow(m_Display.get(), m_Icon);
    m_Icon = 0;
}

void TXEmbedTrayArea::ReadEvents() {
    Display* d = m_Display.get();
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        HandleEvent(event);
    }
}

void TXEmbedTrayArea::PostClick(TTrayClick click, int x, int y) {
    PostMessage(m_Window.Handle(), ClickMsg, static_cast<WPARAM>(click), MakeLParam(x, y));
}

void TXEmbedTrayArea::HandleEvent(const XEvent& event) {
    switch (event.type) {
        case ClientMessage:
            if (event.xclient.window == m_Root && event.xclient.message_type == m_ManagerAtom &&
                static_cast<Atom>(event.xclient.data.l[1]) == m_TrayAtom)
                PostMessage(m_Window.Handle(), RestartMsg, 0, 0);
            break;
        case DestroyNotify:
            // The icon, embedded in the manager's window, goes with it; a new manager will announce itself.
            if (event.xdestroywindow.window == m_Icon && m_Icon != 0) {
                m_Icon = 0;
                HideTip();
                m_Shown = false;
            } else if (event.xdestroywindow.window == m_Manager && m_Manager != 0) {
                m_Manager = 0;
                HideTip();
                DestroyIcon();
                m_Shown = false;
            }
            break;
        case Expose:
            if (event.xexpose.window == m_Icon && event.xexpose.count == 0)
                Draw();
            break;
        case ButtonPress:
            if (event.xbutton.window == m_Icon && event.xbutton.button == Button1) {
                HideTip();
                // The second press of a double click reports the double click, as the shell does.
                if (m_HaveLastPress && event.xbutton.time - m_LastPress < DoubleClickMs) {
                    m_HaveLastPress = false;
                    PostClick(TTrayClick::Double, event.xbutton.x_root, event.xbutton.y_root);
                } else {
                    m_HaveLastPress = true;
                    m_LastPress = event.xbutton.time;
                }
            }
            break;
        case ButtonRelease:
            if (event.xbutton.window != m_Icon)
                break;
            if (event.xbutton.button == Button1)
                PostClick(TTrayClick::Left, event.xbutton.x_root, event.xbutton.y_root);
            else if (event.xbutton.button == Button3)
                PostClick(TTrayClick::Right, event.xbutton.x_root, event.xbutton.y_root);
            break;
        case EnterNotify:
            if (event.xcrossing.window == m_Icon)
                ShowTip(event.xcrossing.x_root, event.xcrossing.y_root);
            break;
        case LeaveNotify:
            if (event.xcrossing.window == m_Icon)
                HideTip();
            break;
        default:
            break;
    }
}

void TXEmbedTrayArea::Draw() {
    if (m_Icon == 0 || m_Data.Icon.Empty())
        return;
    Display* d = m_Display.get();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, m_Icon, &attributes) || attributes.width <= 0 || attributes.height <= 0)
        return;
    const TTrayImage& icon = m_Data.Icon;
    const int width = attributes.width;
    const int height = attributes.height;
    // The icon centred, cut where the manager gave less room.
    XImage* image =
        XCreateImage(d, attributes.visual, attributes.depth, ZPixmap, 0, nullptr, width, height, 32, 0);
    if (image == nullptr)
        return;
    image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line) * size_t(height), 1));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return;
    }
    const int offsetX = (width - icon.Width) / 2;
    const int offsetY = (height - icon.Height) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = x - offsetX;
            const int sy = y - offsetY;
            uint32_t argb = 0;
            if (sx >= 0 && sy >= 0 && sx < icon.Width && sy < icon.Height)
                argb = icon.Pixels[size_t(sy) * size_t(icon.Width) + size_t(sx)];
            XPutPixel(image, x, y, OverGrey(argb));
        }
    GC gc = XCreateGC(d, m_Icon, 0, nullptr);
    XPutImage(d, m_Icon, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(d, gc);
    XDestroyImage(image);  // frees the pixels too
}

void TXEmbedTrayArea::ShowTip(int x, int y) {
    if (m_Data.Tip.empty() || m_Tip != 0)
        return;
    Display* d = m_Display.get();
    XFontStruct* font = XQueryFont(d, XGContextFromGC(DefaultGC(d, m_Screen)));
    const int ascent = font ? font->ascent : 10;
    const int lineHeight = font ? font->ascent + font->descent : 13;
    const int textWidth = font ? XTextWidth(font, m_Data.Tip.data(), static_cast<int>(m_Data.Tip.size()))
                               : static_cast<int>(m_Data.Tip.size()) * 6;
    if (font != nullptr)
        XFreeFontInfo(nullptr, font, 0);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFFFFE1;
    attributes.border_pixel = 0;
    m_Tip =
        XCreateWindow(d, m_Root, x + 8, y + 16, textWidth + 8, lineHeight + 4, 1, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel | CWBorderPixel, &attributes);
    XMapRaised(d, m_Tip);
    GC gc = XCreateGC(d, m_Tip, 0, nullptr);
    XSetForeground(d, gc, 0x000000);
    XDrawString(d, m_Tip, gc, 4, 2 + ascent, m_Data.Tip.data(), static_cast<int>(m_Data.Tip.size()));
    XFreeGC(d, gc);
    XFlush(d);
}

void TXEmbedTrayArea::HideTip() {
    if (m_Tip == 0)
        return;
    XDestroyWindow(m_Display.get(), m_Tip);
    m_Tip = 0;
}

void TXEmbedTrayArea::HandleMessage(TMessage& message) {
    if (message.Msg == ClickMsg && m_Shown)
        m_Listener.TrayClick(m_Data.Id, static_cast<TTrayClick>(message.WParam),
                             POINT{LoWord16(message.LParam), HiWord16(message.LParam)});
    else if (message.Msg == RestartMsg)
        m_Listener.TrayRestarted();
}

}  // namespace

std::unique_ptr<TTrayArea> CreateXEmbedTrayArea(TTrayListener& listener, const TTrayOptions& options) {
    TDisplayPtr display(XOpenDisplay(options.Display.empty() ? nullptr : options.Display.c_str()));
    if (!display)
        return {};
    auto area = std::make_unique<TXEmbedTrayArea>(listener, std::move(display));
    if (!area->Start())
        return {};
    return area;
}

}  // namespace Platform::Windowing
