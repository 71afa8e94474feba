#pragma once
// TAppBar: a top-level window kept as a bar at a screen edge. The window is a
// dock (_NET_WM_WINDOW_TYPE_DOCK on X11), above normal windows, without a
// task-bar entry. It floats or docks at the left or right edge; docked with a
// reserved strip (the desktop shrinks), maximised windows leave that strip
// free (_NET_WM_STRUT_PARTIAL), otherwise it lies over them and keeps only
// the column it shows while hidden.
//
// Where the bar's window sits, how wide it is and how it slides belong to
// its owner: the bar runs the owner's poll on its slide timer, tells it when
// an application runs full screen, and answers what the desktop says about
// the edges.
//
// What X11 does not have (docs/windowing.md): no other program holds an
// auto-hiding bar at an edge (EdgeTaken answers false), and nothing ever
// forces a bar docked (the forced-to-docked notice never comes).
//
// The full-screen state is read when the owner asks (CheckFullScreen) and on
// every poll, not on a timer of its own: an idle bar wakes nobody. Where the
// window manager keeps a full-screen state (X11: _NET_WM_STATE_FULLSCREEN
// listed in _NET_SUPPORTED) that state decides, so a maximised window that
// happens to fill the monitor is no full-screen program; elsewhere the
// foreground window covering its monitor exactly counts.
//
// Thread: the window's thread.

#include <cstdint>

#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

class TAppBarListener {
public:
    virtual ~TAppBarListener() = default;
    // The slide timer ran out (every SlideTimerMs while it runs).
    virtual void AppBarPoll() = 0;
    // The desktop docked a floating bar by force.
    virtual void AppBarForcedToDocked() = 0;
    // The foreground window began or stopped covering its monitor.
    virtual void AppBarFullScreenApp(bool fullScreen) = 0;
};

enum class TAppBarPlace { Floating, Docked };

// What the window manager says of the foreground window: Unknown where it
// keeps no full-screen state (or there is no manager or no foreground
// window), else whether the foreground window is in it.
enum class TFullScreenHint { Unknown, FullScreen, Windowed };
// X11Backend_AppBar.cpp; Unknown on every other backend.
TFullScreenHint ForegroundFullScreenHint(TBackend& backend);

class TAppBar : private TMessageHandler {
public:
    static constexpr uint32_t SlideTimerMs = 400;

    // window and listener outlive the bar. Makes window a dock above the
    // others without a task-bar entry; do it before the window is shown.
    TAppBar(TWindow& window, TAppBarListener& listener);
    ~TAppBar() override;
    TAppBar(const TAppBar&) = delete;
    TAppBar& operator=(const TAppBar&) = delete;

    void SetPlace(TAppBarPlace place);
    TAppBarPlace Place() const { return m_Place; }
    void SetEdge(TStrutEdge edge);
    TStrutEdge Edge() const { return m_Edge; }
    // The strip maximised windows leave free at the docked edge; 0 gives it
    // back (the bar then lies over them).
    void ReserveStrip(int32_t width);
    int32_t ReservedStrip() const { return m_Strip; }
    // Whether another program's auto-hiding bar holds edge 0 (left) or 1 (right).
    bool EdgeTaken(int edge) const;

    void SetSlideTimer(bool enabled);
    bool SlideTimerRunning() const { return m_SlideTimer; }
    // Reads the foreground window's state now; tells the listener of a change.
    void CheckFullScreen();
    bool FullScreenApp() const { return m_FullScreen; }

private:
    void HandleMessage(TMessage& message) override;
    void ApplyRole();

    TWindow& m_Window;
    TAppBarListener& m_Listener;
    TMessageWindow m_Timer;
    TAppBarPlace m_Place = TAppBarPlace::Floating;
    TStrutEdge m_Edge = TStrutEdge::Right;
    int32_t m_Strip = 0;
    bool m_SlideTimer = false;
    bool m_FullScreen = false;
};

}  // namespace Platform::Windowing
