#pragma once
// Unit PhotoViewWindow: the separate, border-less window in which the photo
// and video form can show the photo view instead of embedding it. No title
// bar and no task-bar entry; the user moves it by dragging anywhere on the
// view except its footer bar (NoDragRect) and sizes it by a 5-pixel band along
// its edges (the hit test; the window layer runs the sizing), never below
// 90 x 90. The last window's bounds are kept for the next one of the run.
//
// The view is a child node of Root, hosted by Image, a child window of the
// form inset by 2 pixels; the form paints a grey frame round it.
//
// Ownership: the window owns Image and Root; Root's children (the view) are
// the caller's and are detached, not freed, when the window goes.
//
// Thread: main thread.

#include <cstdint>

#include "Graphics/Forms.h"
#include "Graphics/KivBitmap.h"
#include "Graphics/KivImage.h"

// The host of the photo view: a toolkit image whose own mouse handlers the
// window binds (they see every press, move and release before the nodes do).
class TPhotoViewWindowImage : public TKivImage {
public:
    explicit TPhotoViewWindowImage(TComponent* owner);

    // Client coordinates; a press inside does not start a window drag. The
    // photo view keeps its footer bar's rectangle here.
    TRect NoDragRect{};

    TKivMouseButtonEvent OnMouseDown;
    TKivMouseButtonEvent OnMouseUp;
    TKivMouseEvent OnMouseMove;
    TNotifyEvent OnResize;

    void HandleMessage(Platform::TMessage& message) override;
};

class TPhotoViewWindow : public TForm {
public:
    explicit TPhotoViewWindow(TComponent* owner);
    ~TPhotoViewWindow() override;
    // Keeps the bounds for the next window, detaches Root's children so that
    // the view survives, and puts the arrow back if a drag was under way.
    void BeforeDestruction() override;

    static constexpr int32_t DesignWidth = 516;
    static constexpr int32_t DesignHeight = 421;
    static constexpr uint32_t FrameColor = 0x969696;
    static constexpr int32_t ImageInset = 2;
    static constexpr int32_t SizingBand = 5;
    static constexpr int32_t MinimumSize = 90;
    // The graphics manager's screen cursors.
    static constexpr int16_t CursorArrow = 1;
    static constexpr int16_t CursorArrowMouseDown = 2;
    static constexpr int16_t CursorNoCanDo = 10;

    // The bounds of the last window of the run to be destroyed; all zero
    // before the first one went.
    static void GetSavedBounds(TRect& rect);
    static bool IsEmptyRect(const TRect& rect);
    // Whether message was sent to this window or to its image.
    bool IsOwnWindow(const Platform::TMessage& message) const;

    // The hit test in the image's client coordinates (w x h): the window
    // layer's HT* code. Exposed for tests.
    static Platform::LRESULT HitTest(int32_t x, int32_t y, int32_t w, int32_t h);

    // Sets the bounds, then repaints.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    int32_t DragStartX = 0;
    int32_t DragStartY = 0;
    bool Dragging = false;
    TPhotoViewWindowImage* Image = nullptr;  // owned as a component
    TKivBitmap* Root = nullptr;              // owned
    TNotifyEvent OnMoved;

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override;

private:
    void ImageMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void ImageMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void ImageMouseMove(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    void ImageResize(TObject* sender);
    void PaintFrame(TObject* sender);
    void Resize();

    // The pointer (screen) and the window's corner at the press: a drag
    // follows the pointer from there.
    Platform::Windowing::POINT m_DragPointer;
    Platform::Windowing::POINT m_DragOrigin;
    bool m_Destroyed = false;
};
