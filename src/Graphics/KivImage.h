#pragma once
// Unit KivImage: TKivImage, the one real window of a bitmap screen. It hosts a
// root TKivBitmap, paints the tree into the window, turns the window's mouse,
// wheel and key messages into node events, keeps the nodes that play a role
// in input (captured, focused, mouse-inside, drag source), lets hooks look at
// input first, and runs two queues of deferred callbacks on the main thread:
// posted ones (one WM_KIVCALLBACK message each, in posting order) and idle
// ones (at the loop's idle time).
//
// The window comes from the process's window backend (headless or X11) and is
// made with the control; SetBounds and SetVisible place and show it.
//
// Ownership: the root, hooks and callback owners are not owned. A callback
// item or hook joins its owner's TKivObjects list and goes when that owner
// goes. The image owns its window and its timer.
//
// Thread: main thread only.
//
// The implementation is split by concern: KivImage.cpp (window, painting,
// callbacks), KivImage_Input.cpp (mouse and key routing, hooks, tracking).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmapTypes.h"
#include "KivMediaCommunication/KivObjects.h"
#include "KivMediaCommunication/KivTimer.h"
#include "Platform/Classes/Method.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/Windowing.h"

class TKivImage;

// The private message that runs one posted callback (WM_APP + 1).
constexpr uint32_t WM_KIVCALLBACK = 0x8001;

// One queued callback. The queue that holds it (List) and the owner's list
// both know it; freeing it from either side unlinks it from the other.
class TKivCallbackItem : public TObject {
public:
    TKivCallbackItem(TKivObjects* owner, const void* ownerKey, std::vector<TKivCallbackItem*>* list,
                     const TKivCallbackMethod& method);
    ~TKivCallbackItem() override;

    bool Deferred = false;
    TKivObjects* Owner;
    const void* OwnerKey;  // the owner as the node tree names it (a node, or Owner)
    std::vector<TKivCallbackItem*>* List;
    TKivCallbackMethod Method;
    TKivBitmap* PaintNode = nullptr;  // the node whose own repaint this is (PostPaint)
};

class TKivCustomHook : public TObject {
public:
    explicit TKivCustomHook(TKivObjects* owner);
    ~TKivCustomHook() override;

    TKivImage* GetImage() const { return m_Image; }
    // Joins image's hook list (leaving the previous one); nullptr detaches.
    void SetImage(TKivImage* image);
    TKivObjects* GetOwner() const { return m_Owner; }

private:
    TKivObjects* m_Owner;
    TKivImage* m_Image = nullptr;
};

using TKivHookClickEvent = TMethod<void(TObject* sender, TKivImage* image)>;
using TKivHookMouseMoveEvent =
    TMethod<void(TObject* sender, TKivBitmap* node, TShiftState shift, int32_t x, int32_t y, bool& handled)>;
using TKivHookMouseButtonEvent = TMethod<void(TObject* sender, TKivBitmap* node, TMouseButton button,
                                              TShiftState shift, int32_t x, int32_t y, bool& handled)>;
using TKivHookMouseWheelEvent = TMethod<void(TObject* sender, TKivBitmap* node, TShiftState shift,
                                             int32_t wheelDelta, int32_t x, int32_t y, bool& handled)>;
using TKivHookMouseWheelUpDownEvent =
    TMethod<void(TObject* sender, TKivBitmap* node, TShiftState shift, int32_t x, int32_t y, bool& handled)>;
using TKivHookKeyEvent = TMethod<void(TObject* sender, TKivBitmap* node, uint16_t& key, TShiftState shift)>;
using TKivHookKeyPressEvent = TMethod<void(TObject* sender, TKivBitmap* node, char& key)>;
using TKivHookCharacterEvent =
    TMethod<void(TObject* sender, TKivBitmap* node, char32_t character, bool& handled)>;

// Mouse hooks see window coordinates and a nil node.
class TKivMouseHook : public TKivCustomHook {
public:
    using TKivCustomHook::TKivCustomHook;
    TKivHookClickEvent OnClick;
    TKivHookClickEvent OnDblClick;
    TKivHookMouseMoveEvent OnMouseMove;
    TKivHookMouseButtonEvent OnMouseDown;
    TKivHookMouseButtonEvent OnMouseUp;
    TKivHookMouseWheelEvent OnMouseWheel;
    TKivHookMouseWheelUpDownEvent OnMouseWheelDown;
    TKivHookMouseWheelUpDownEvent OnMouseWheelUp;
};

// Key hooks see the focused node; setting Key to 0 ends the routing.
class TKivKeyHook : public TKivCustomHook {
public:
    using TKivCustomHook::TKivCustomHook;
    TKivHookKeyEvent OnKeyDown;
    TKivHookKeyEvent OnKeyUp;
    TKivHookKeyPressEvent OnKeyPress;
    // The typed character as its code point, before it becomes a key press
    // of the glyph fonts' code page (text editors need the character itself);
    // Handled ends the routing, and no key press follows.
    TKivHookCharacterEvent OnCharacter;
};

class TKivImage : public TKivCustomControl, public TKivBitmapHost, public Platform::TMessageHandler {
public:
    explicit TKivImage(TComponent* owner = nullptr, TKivObjects* objects = nullptr);
    ~TKivImage() override;
    // Frees the queues and hooks; raises EKivFatal "%s.Destroy: Failed to
    // detach %s.Bitmap" when a root is still attached afterwards.
    void BeforeDestruction() override;

    // ---- the window ----
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    void SetVisible(bool value);
    bool GetVisible() const { return m_Visible; }
    void SetEnabled(bool value) { m_Enabled = value; }
    bool GetEnabled() const { return m_Enabled; }
    // Fills the client area that the root leaves uncovered (0x00BBGGRR).
    void SetColor(uint32_t value);
    uint32_t GetColor() const { return m_Color; }
    int32_t Width() const;
    int32_t Height() const;
    Platform::TWindowHandle Handle() const { return m_Window ? m_Window->Handle() : 0; }
    Platform::Windowing::TWindow* Window() const { return m_Window.get(); }
    // Takes the keyboard focus when showing and enabled.
    void SetFocus();

    // ---- the tree ----
    void SetBitmap(TKivBitmap* value);
    TKivBitmap* GetBitmap() const override { return m_Bitmap; }
    void ClearBitmap() override { m_Bitmap = nullptr; }
    TKivBitmap* GetCaptured() const override { return m_Captured; }
    TKivBitmap* GetFocused() const override { return m_Focused; }
    TKivBitmap* GetMouseInside() const override { return m_MouseInside; }
    TKivBitmap* GetDragSource() const override { return m_DragSource; }
    void SetCaptured(TKivBitmap* node) override;
    void SetFocusedNode(TKivBitmap* node) override;
    void SetMouseInside(TKivBitmap* node) override;
    void SetDragSource(TKivBitmap* node, int32_t grabX, int32_t grabY) override;
    int32_t GrabX() const { return m_GrabX; }
    int32_t GrabY() const { return m_GrabY; }

    // Invalidate and Repaint paint the whole window; the tree's changes
    // (InvalidateRect, InvalidateMarked) paint the union of their areas
    // only, onto the surface that still holds the last paint.
    void Invalidate() override;
    void InvalidateRect(const TRect& rect) override;
    void InvalidateMarked() override;
    void Repaint() override;
    void PaintInvalid() override;
    bool HasInvalidAreas() const override { return !m_InvalidAreas.empty() || m_PaintAll; }
    bool IsWindowVisible() const override;
    TRect GetClientRect() const override;
    void PaintToCanvas(TKivBitmap* source, const TRect& destRect, const TRect& srcRect) override;
    void SetWindowCursor(int16_t cursor) override;
    TPoint ClientToScreen(const TPoint& p) const override;
    TPoint ScreenToClient(const TPoint& p) const override;

    // ---- callbacks ----
    void PostCallback(TKivObjects* owner, const TKivCallbackMethod& method);
    void PostIdleCallback(TKivObjects* owner, const TKivCallbackMethod& method);
    // Frees every queued item of owner and method (posted and idle), so that
    // none of them runs.
    void RemoveCallbacks(TKivObjects* owner, const TKivCallbackMethod& method);
    // The node tree's forms: the owner is a node.
    void PostCallback(const void* owner, const TKivCallbackMethod& method) override;
    void PostPaint(TKivBitmap* node, const TKivCallbackMethod& method) override;
    void RemoveCallbacks(const void* owner) override;
    int PostedCount() const { return static_cast<int>(m_PostedCallbacks.size()); }
    int IdleCount() const { return static_cast<int>(m_IdleCallbacks.size()); }

    // ---- input ----
    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    virtual void KeyPress(char& key);
    // Offers a typed code point to the key hooks; answers whether one took it.
    bool OfferCharacter(char32_t character);
    void AddHook(TKivCustomHook* hook);
    void RemoveHook(TKivCustomHook* hook);
    void RequestMouseInsideCheck() { m_RecheckMouseInside = true; }
    bool MouseTracking() const { return m_MouseTracking; }
    TKivTimer* GetTimer();
    int16_t GetDefaultCursor() const { return m_DefaultCursor; }
    void SetDefaultCursor(int16_t value);
    uint32_t PaintCount() const { return m_PaintCount; }
    // The areas the last paint drew (client coordinates) and their pixels.
    const std::vector<TRect>& LastPaintAreas() const { return m_LastPaintAreas; }
    int64_t LastPaintPixels() const { return m_LastPaintPixels; }

    // Sees every message of the window first (the form over the window
    // handles activation and close requests); Handled ends its routing.
    TMethod<void(Platform::TMessage& message, bool& handled)> OnWindowMessage;

    TNotifyEvent OnPaint;
    TNotifyEvent OnMouseInside;
    TNotifyEvent OnMouseOutside;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    void HandleMessage(Platform::TMessage& message) override;

private:
    enum class TMouseKind { Move, Down, Up, Wheel };

    void Paint();
    void MouseEvent(TMouseKind kind, TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                    int32_t wheelDelta, bool isDouble);
    bool OfferToHooks(TMouseKind kind, TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                      int32_t wheelDelta);
    void NodeWheel(TKivBitmap* node, TShiftState shift, int32_t delta, int32_t x, int32_t y);
    void WindowClick(bool isDouble);
    void StartMouseTracking();
    void StopMouseTracking();
    void MouseLeavePoll(TObject* sender, int64_t time, intptr_t tag);
    void MouseLeave();
    void CheckMouseInside();
    bool RunIdle();
    void RunPostedCallback();
    void Resize();
    void FreeItems(std::vector<TKivCallbackItem*>& list);
    void BeginHookIteration() { ++m_HookIterations; }
    void EndHookIteration();
    TShiftState CurrentShift() const;
    bool AnyButtonDown() const;

    std::unique_ptr<Platform::Windowing::TWindow> m_Window;
    int m_IdleToken = 0;
    std::unique_ptr<TKivTimer> m_Timer;
    int32_t m_LastLeft = 0;
    int32_t m_LastTop = 0;
    int32_t m_LastWidth = 0;
    int32_t m_LastHeight = 0;
    std::vector<TKivCustomHook*> m_Hooks;
    bool m_HooksPackPending = false;
    int32_t m_HookIterations = 0;
    std::vector<TKivCallbackItem*> m_PostedCallbacks;
    std::vector<TKivCallbackItem*> m_IdleCallbacks;
    TKivBitmap* m_Bitmap = nullptr;
    TKivBitmap* m_Captured = nullptr;
    TKivBitmap* m_Focused = nullptr;
    TKivBitmap* m_MouseInside = nullptr;
    TKivBitmap* m_DragSource = nullptr;
    int32_t m_GrabX = 0;
    int32_t m_GrabY = 0;
    bool m_RecheckMouseInside = false;
    bool m_MouseTracking = false;
    uint32_t m_PaintCount = 0;
    // The next paint: everything, or the union of the reported areas.
    bool m_PaintAll = true;
    static constexpr size_t MaxInvalidAreas = 8;
    static void AddArea(std::vector<TRect>& areas, TRect area);
    std::vector<TRect> m_InvalidAreas;
    std::vector<TRect> m_LastPaintAreas;
    int64_t m_LastPaintPixels = 0;
    int32_t m_PaintedWidth = -1;
    int32_t m_PaintedHeight = -1;
    // While the tree is drawn: what drawing marks is no change.
    bool m_Drawing = false;
    int16_t m_DefaultCursor = 0;
    uint32_t m_Color = 0x000000;
    bool m_Visible = false;
    bool m_Enabled = true;
    bool m_PressedInWindow = false;
    bool m_Destroyed = false;
};
