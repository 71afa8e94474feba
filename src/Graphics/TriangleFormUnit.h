#pragma once
// Unit TriangleFormUnit: TTriangleForm, the small triangular tab at a screen
// edge by which the user calls a hidden panel in (KivPlayer's panel) or the
// browser's side bar (KivPhoto). Its base lies on the edge and its apex points
// into the screen; it grows out of the edge and shrinks back with an eased
// animation, highlights while the pointer is over it, can be dragged along
// the edge and remembers which window had the foreground, so that focus can
// be given back after a click.
//
// The window's shape is the triangle (a winding-filled polygon region), so
// the pointer and the desktop beside the sides are not covered.
//
// Animations run on Platform::Clock (GetTickCount64, 10 ms sleeps) and block
// the main thread for their duration, as the panel expects; with a fake clock
// a test runs them without waiting. The 200 ms check runs on a window timer.
//
// Settings: "ShowTriangle" under the player's key switches the tab off
// (IsTriangleDisabled). The browser's saved triangle state is a 13-byte value
// (ReadTriangleState / WriteTriangleState).
//
// Ownership: a component (freed by its owner); OwnerWindow and LastForeground
// are desktop window ids, never trusted: a window that is gone is "none".
// Thread: main thread only.

#include <array>
#include <cstdint>
#include <string>

#include "Graphics/Forms.h"
#include "Platform/Windowing/Windowing.h"

// A triangle point in client coordinates.
using TTrianglePoints = std::array<Platform::Windowing::POINT, 3>;

enum class TAnimate { No, Yes };

// The browser's saved triangle: a state byte, the top, the length (height)
// and the width of the tab.
struct TTriangleState {
    uint8_t State = 0;
    int32_t Top = 0;
    int32_t Length = 0;
    int32_t Width = 0;
};
// The value under key (a registry key path) and value name: exactly 13
// little-endian bytes, length and width within 1..10000, else false (state
// untouched). Writing creates the key.
bool ReadTriangleState(const std::string& key, const std::string& name, TTriangleState& state);
bool WriteTriangleState(const std::string& key, const std::string& name, const TTriangleState& state);

class TTriangleForm : public TForm {
public:
    // No window: OwnerWindow and LastForeground when they name none.
    static constexpr Platform::Windowing::TDesktopWindow NoWindow = 0;
    static constexpr uint32_t TimerInterval = 200;
    static constexpr uintptr_t TimerId = 1;

    explicit TTriangleForm(TComponent* owner);
    ~TTriangleForm() override;
    void BeforeDestruction() override;

    // [Base1, Apex, Base2] of a window width x height (both non-zero) for edge
    // (0 left, 1 right, 2 top, 3 bottom) and the apex as seen from the left edge.
    static TTrianglePoints GetTrianglePoints(uint8_t edge, int32_t width, int32_t height,
                                             Platform::Windowing::POINT apex);

    void SetEdge(uint8_t value) { m_Edge = value; }
    uint8_t Edge() const { return m_Edge; }
    void SetAutoHide(bool value) { m_AutoHide = value; }
    bool AutoHide() const { return m_AutoHide; }
    // Set: the window becomes 15 x 30 on the left (Edge 0) or right (Edge 1)
    // screen edge, keeping its top; a visible tab shows the full triangle.
    void SetSnapToEdge(bool value);
    bool SnapToEdge() const { return m_SnapToEdge; }

    void ShowTriangle(TAnimate animate);
    void HideTriangle(TAnimate animate);
    Platform::Windowing::POINT GetMargins() const { return Platform::Windowing::POINT{m_MarginX, m_MarginY}; }
    // LastForeground, when it is a window and not OwnerWindow, gets the foreground.
    void FocusBack();

    // "ShowTriangle" of the player's key is present and false.
    static bool IsTriangleDisabled();
    // Re-reads IsTriangleDisabled (the player's configuration changed).
    void ReadDisabled() { m_Disabled = IsTriangleDisabled(); }
    bool Disabled() const { return m_Disabled; }
    // The desktop's task bar (a dock window answers its class name).
    static bool IsShellTrayWnd(Platform::Windowing::TDesktopWindow window);

    void SetOwnerWindow(Platform::Windowing::TDesktopWindow window) { m_OwnerWindow = window; }
    Platform::Windowing::TDesktopWindow OwnerWindow() const { return m_OwnerWindow; }
    Platform::Windowing::TDesktopWindow LastForeground() const { return m_LastForeground; }
    void SetEdgeLineWidth(int32_t value) { m_EdgeLineWidth = value; }
    void SetBaseLineWidth(int32_t value) { m_BaseLineWidth = value; }
    int32_t EdgeLineWidth() const { return m_EdgeLineWidth; }
    int32_t BaseLineWidth() const { return m_BaseLineWidth; }
    const TTrianglePoints& Points() const { return m_Points; }
    bool Hot() const { return m_Hot; }
    bool Pressed() const { return m_Pressed; }
    bool Dragging() const { return m_Dragging; }

    // The browser's side: placed at the pointer's height when shown.
    void SetFollowCursor(bool value) { m_FollowCursor = value; }
    bool FollowCursor() const { return m_FollowCursor; }
    // The top the tab was last shown at; the browser resets it to -1.
    int32_t LastPosition = -1;
    // The tab takes the saved state (top, length, width) and gives it back.
    void ApplyState(const TTriangleState& state);
    TTriangleState State() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnLeave;
    TNotifyEvent OnShown;
    TNotifyEvent OnHidden;
    // Dragged along the edge to a new top.
    TNotifyEvent OnMoved;
    // The window was asked to close (it hides instead).
    TNotifyEvent OnClosed;

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override;
    void DoShow() override;
    void DoHide() override;

private:
    void ComputeMargins();
    void ApplyApex(Platform::Windowing::POINT apex);
    void ApplyFullTriangle();
    void Repaint();
    void Paint(TObject* sender);
    void TimerTick();
    void NoteForeground();
    bool PointerOverUs(Platform::Windowing::POINT screen) const;
    void MouseDown(Platform::Windowing::POINT client);
    void MouseMove(Platform::Windowing::POINT client);
    void MouseUp(Platform::Windowing::POINT client);
    void DisplayChanged();
    bool Sized() const { return Width() > 0 && Height() > 0; }
    bool SeveralMonitors() const;

    uint8_t m_Edge = 0;
    TTrianglePoints m_Points{};
    int32_t m_EdgeLineWidth = 2;
    int32_t m_BaseLineWidth = 1;
    bool m_Pressed = false;
    bool m_Dragging = false;
    bool m_Hot = false;
    bool m_AutoHide = false;
    bool m_SnapToEdge = false;
    bool m_Disabled = false;
    bool m_FollowCursor = false;
    uint8_t m_StateByte = 0;
    Platform::Windowing::POINT m_PressPoint{};
    Platform::Windowing::POINT m_PressScreen{};
    Platform::Windowing::TDesktopWindow m_LastForeground = NoWindow;
    Platform::Windowing::TDesktopWindow m_OwnerWindow = NoWindow;
    int32_t m_MarginX = 0;
    int32_t m_MarginY = 0;
};
