#pragma once
// The desktop's notification area: one icon of the program, with a tip, and
// the clicks on it. One interface, three backends:
//
//   StatusNotifier  the StatusNotifierItem protocol on the user's session bus
//                   (TrayArea_StatusNotifier.cpp): used where a watcher
//                   (org.kde.StatusNotifierWatcher) answers. Activate is a
//                   left click, ContextMenu(x, y) a right click at (x, y); the
//                   protocol has no double click.
//   XEmbed          the X system tray (TrayArea_XEmbed.cpp): a small window
//                   docked into the owner of _NET_SYSTEM_TRAY_S<screen>, with a
//                   tip window of its own; left, double and right clicks.
//   headless        a fake that records what it was told and clicks on demand
//                   (THeadlessTrayArea, for tests and where no desktop runs).
//
// A tray area holds at most one icon. Add, Modify and Delete answer whether
// the desktop took the change. When the desktop's side restarts (a new
// watcher, a new tray manager announcing itself) the icon it held is gone:
// the area tells its listener TrayRestarted, and the owner adds it again.
//
// Clicks and restarts reach the listener from the message loop of the thread
// that made the area, never from inside a call on the area.
//
// Thread: an area belongs to the thread that made it, which runs a message
// loop (Platform/Messaging).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

// An icon's pixels: Width x Height, rows top-down, each pixel 0xAARRGGBB.
struct TTrayImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;

    bool Empty() const {
        return Width <= 0 || Height <= 0 || Pixels.size() != size_t(Width) * size_t(Height);
    }
    bool operator==(const TTrayImage&) const = default;
};

struct TTrayIconData {
    uint32_t Id = 0;
    TTrayImage Icon;
    // The tip shown over the icon; empty shows none.
    std::string Tip;
    // The program's name as the desktop lists it.
    std::string Title;

    bool operator==(const TTrayIconData&) const = default;
};

enum class TTrayClick { Left, Double, Right };

class TTrayListener {
public:
    virtual ~TTrayListener() = default;
    // screen: where the pointer was (the position the desktop gave, if any).
    virtual void TrayClick(uint32_t id, TTrayClick click, POINT screen) = 0;
    // The desktop's side came back without the icon.
    virtual void TrayRestarted() = 0;
};

class TTrayArea {
public:
    virtual ~TTrayArea() = default;
    virtual const char* Name() const = 0;
    virtual bool Add(const TTrayIconData& data) = 0;
    virtual bool Modify(const TTrayIconData& data) = 0;
    virtual bool Delete(uint32_t id) = 0;
};

struct TTrayOptions {
    // The session bus in D-Bus form. Empty: DBUS_SESSION_BUS_ADDRESS or the
    // user's bus in XDG_RUNTIME_DIR.
    std::string SessionBusAddress;
    // The X display for the XEmbed backend. Empty: DISPLAY.
    std::string Display;
    // The name the desktop shows for the item.
    std::string Who = "Kiv";
};

// The StatusNotifierItem backend; null when the bus cannot be reached or no
// watcher owns its name.
std::unique_ptr<TTrayArea> CreateStatusNotifierTrayArea(TTrayListener& listener, const TTrayOptions& options);
// The XEmbed backend; null when the display cannot be opened. Without a tray
// manager it waits for one to announce itself (Add answers false meanwhile).
std::unique_ptr<TTrayArea> CreateXEmbedTrayArea(TTrayListener& listener, const TTrayOptions& options);

// What CreateTrayArea makes; a test installs a maker of fakes.
using TTrayAreaMaker = std::function<std::unique_ptr<TTrayArea>(TTrayListener& listener)>;
// Installs the process's maker; an empty one restores the default.
void SetTrayAreaMaker(TTrayAreaMaker maker);

// The process's choice: the installed maker; else StatusNotifier where a
// watcher answers, XEmbed where the windowing backend is X11, else headless.
std::unique_ptr<TTrayArea> CreateTrayArea(TTrayListener& listener, const TTrayOptions& options = {});

// The fake: keeps the icon it was given and counts the calls. Accepting false
// makes the desktop refuse every call.
class THeadlessTrayArea final : public TTrayArea, private TMessageHandler {
public:
    explicit THeadlessTrayArea(TTrayListener& listener);
    ~THeadlessTrayArea() override;

    const char* Name() const override { return "headless"; }
    bool Add(const TTrayIconData& data) override;
    bool Modify(const TTrayIconData& data) override;
    bool Delete(uint32_t id) override;

    bool Accepting = true;
    bool Shown() const { return m_Shown; }
    const TTrayIconData& Data() const { return m_Data; }
    int Adds() const { return m_Adds; }
    int Modifies() const { return m_Modifies; }
    int Deletes() const { return m_Deletes; }
    int Calls() const { return m_Adds + m_Modifies + m_Deletes; }

    // A click on the shown icon (posted: the listener hears it from the loop).
    void Click(TTrayClick click, POINT screen);
    // The desktop restarted: the icon is gone (posted like a click).
    void Restart();

private:
    void HandleMessage(TMessage& message) override;

    TTrayListener& m_Listener;
    TMessageWindow m_Window;
    TTrayIconData m_Data;
    bool m_Shown = false;
    int m_Adds = 0;
    int m_Modifies = 0;
    int m_Deletes = 0;
};

}  // namespace Platform::Windowing
