#pragma once
// Unit VideoPlayerEx: TVideoPlayerEx, the photo view's video player: the
// engine wrapper with its video panel and the overlays that carry the view's
// bars over the moving picture; TTransparentPanel, the panel.
//
// The engine draws into a toolkit node (TVideoNode), so the panel is a node
// that holds the video node, laid over the view's centre area, and the
// overlays are nodes over the panel (siblings after it, so drawn above it):
// two bar "windows" that slide in from the top and bottom edges in PC
// presentation, one status box in TV presentation. The overlays exist only
// while needed; RemoveOverlays frees them and only detaches the view's header
// and footer that they carry.
//
// AttachVideo binds the engine's frame sink (the video node), ReleaseVideo-
// Controls of the wrapper releases it. While AttachLock is above 0,
// AttachVideo does nothing; its users call AttachVideo when it returns to 0.
//
// SlideBars steps on Platform::Clock (10 ms sleeps: fake in tests) and ends a
// slide at exactly the end place, whatever ticks it saw.
//
// Ownership: the player owns the panel (and through it the video node) and
// the overlays. Thread: main thread.

#include <cstdint>

#include "Graphics/KivBitmap.h"
#include "Photo/PhotoGUI/Video/VideoPlayer.h"

class TVideoNode;

class TTransparentPanel : public TKivBitmap {
public:
    explicit TTransparentPanel(TKivObjects* objects = nullptr);
    ~TTransparentPanel() override;
    void BeforeDestruction() override;
    // Leaving the window (nullptr) fires OnDestroyWnd first.
    void SetControl(TKivBitmapHost* value) override;

    // The panel's "window handle": it is on a window.
    bool HandleAllocated() const { return GetControl() != nullptr; }
    TVideoNode* Video() const { return m_Video; }
    // The video node paints its whole area: black goes only where it is not.
    void PaintBackgroundTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                           const TRect& clipRect) override;
    void PaintBackgroundToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                             const TRect& clipRect) override;

    // Fired just before the panel leaves its window.
    TNotifyEvent OnDestroyWnd;

private:
    TRect VideoRect() const;

    TVideoNode* m_Video = nullptr;  // owned, the only child
};

class TVideoPlayerEx : public TVideoPlayer {
public:
    static constexpr uint32_t StatusFrameColor = 0x969696;
    static constexpr uint32_t BarLineColor = 0x616161;
    // A slide sleeps this long between its steps.
    static constexpr uint32_t SlideStepMs = 10;

    explicit TVideoPlayerEx(TVideoEngineFactory factory = {});
    ~TVideoPlayerEx() override;

    // With a parent: the panel takes rect and goes into parent.
    void SetPanelBounds(TKivBitmap* parent, const TRect& rect);
    virtual void PanelResized(TObject* sender);
    virtual void AttachVideo();
    virtual void DetachVideo();
    void FitVideoRect();
    void PanelDestroying(TObject* sender);
    void SetDisplay(bool value);
    bool Display() const { return m_Display; }
    void RefreshPanel();
    void CreateBarWindows();
    void CreateStatusWindow();
    void LayoutStatusWindow();
    void SlideBars(bool show);
    void RemoveOverlays();

    TTransparentPanel* Panel() const { return m_Panel; }
    TKivBitmap* StatusWindow() const { return m_StatusWindow; }
    TKivBitmap* StatusFrame() const { return m_StatusFrame; }
    TKivBitmap* StatusBox() const { return m_StatusBox; }
    TKivBitmap* TopLine() const { return m_TopLine; }
    TKivBitmap* BottomLine() const { return m_BottomLine; }
    TKivBitmap* TopBarWindow() const { return m_TopBarWindow; }
    TKivBitmap* TopBarRoot() const { return m_TopBarRoot; }
    TKivBitmap* BottomBarWindow() const { return m_BottomBarWindow; }
    TKivBitmap* BottomBarRoot() const { return m_BottomBarRoot; }

    // Duration of the next bar slide, ms; 0 jumps.
    int32_t SlideDuration = 0;
    // While above 0 AttachVideo does nothing.
    int32_t AttachLock = 0;
    // Fired after RemoveOverlays freed an overlay: what the overlays carried
    // is detached and waits for its owner to take it back.
    TNotifyEvent OnOverlaysRemoved;

private:
    void FreeOverlay(TKivBitmap*& window, TKivBitmap*& root);
    void PaintSlideStep();

    TTransparentPanel* m_Panel = nullptr;  // owned
    bool m_Display = false;
    TKivBitmap* m_StatusWindow = nullptr;  // owned, as every overlay below
    TKivBitmap* m_StatusFrame = nullptr;
    TKivBitmap* m_StatusBox = nullptr;
    TKivBitmap* m_BottomLine = nullptr;
    TKivBitmap* m_TopLine = nullptr;
    TKivBitmap* m_TopBarWindow = nullptr;
    TKivBitmap* m_TopBarRoot = nullptr;
    TKivBitmap* m_BottomBarWindow = nullptr;
    TKivBitmap* m_BottomBarRoot = nullptr;
};
