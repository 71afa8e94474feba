#pragma once
// Small value types of the widget toolkit and the seam through which a node
// tree talks to the window that hosts it.

#include <cstdint>

#include "Platform/Classes/Method.h"

class TKivBitmap;
class TObject;

// Rectangles are (Left, Top, Right, Bottom) with Right and Bottom exclusive.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect&) const = default;
};

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return TRect{left, top, right, bottom};
}
inline TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    return TRect{left, top, left + width, top + height};
}
inline TPoint Point(int32_t x, int32_t y) {
    return TPoint{x, y};
}

// R.Left <= P.X < R.Right and R.Top <= P.Y < R.Bottom.
inline bool PointInRect(const TPoint& p, const TRect& r) {
    return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom;
}
inline TRect OffsetRectTo(const TRect& r, int32_t dx, int32_t dy) {
    return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}
inline bool RectsEqual(const TRect& a, const TRect& b) {
    return a == b;
}
// The common part (empty when they do not meet) and the smallest rectangle
// holding both.
inline TRect IntersectRects(const TRect& a, const TRect& b) {
    return TRect{a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top,
                 a.Right < b.Right ? a.Right : b.Right, a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
}
inline TRect UnionRects(const TRect& a, const TRect& b) {
    return TRect{a.Left < b.Left ? a.Left : b.Left, a.Top < b.Top ? a.Top : b.Top,
                 a.Right > b.Right ? a.Right : b.Right, a.Bottom > b.Bottom ? a.Bottom : b.Bottom};
}

// The platform's shift-state set, as bits.
using TShiftState = uint8_t;
enum TShiftStateFlag : uint8_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};

enum TMouseButton : uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// The shift state of a key message: shift when shiftState (a key state) is
// negative, alt when bit 29 of keyData is set, ctrl when ctrlState is negative.
inline TShiftState KeyStateToShiftState(uint32_t keyData, int16_t shiftState, int16_t ctrlState) {
    TShiftState s = 0;
    if (shiftState < 0)
        s |= ssShift;
    if (keyData & (1u << 29))
        s |= ssAlt;
    if (ctrlState < 0)
        s |= ssCtrl;
    return s;
}
// The shift state of a key message with the shift and control keys as the
// window system sees them while that message is handled.
TShiftState KeyDataToShiftState(uint32_t keyData);
// Bit 0: auto-repeat (bit 30 set and bit 31 clear); bit 1: extended key (bit 24).
inline uint32_t KeyDataToKeyFlags(uint32_t keyData) {
    uint32_t flags = 0;
    if ((keyData & (1u << 30)) && !(keyData & (1u << 31)))
        flags |= 1;
    if (keyData & (1u << 24))
        flags |= 2;
    return flags;
}

// The clipboard format of a bitmap.
inline constexpr uint16_t CF_BITMAP = 2;

// A procedure of an object without arguments, as the host's callback queues
// take it.
using TKivCallbackMethod = TMethod<void()>;

// What a node tree needs of the window that hosts it (TKivImage). The window
// keeps the nodes that play a role in input and the queue of posted callbacks;
// nodes never reach the platform's window themselves.
//
// Thread: main thread only. Every node of one tree has the same host.
class TKivBitmapHost {
public:
    virtual ~TKivBitmapHost() = default;

    // The root node, or nullptr.
    virtual TKivBitmap* GetBitmap() const = 0;
    // Forgets the root without telling it (the root is detaching itself).
    virtual void ClearBitmap() = 0;

    virtual TKivBitmap* GetCaptured() const = 0;
    virtual TKivBitmap* GetFocused() const = 0;
    virtual TKivBitmap* GetMouseInside() const = 0;
    virtual TKivBitmap* GetDragSource() const = 0;
    // Role setters: the old node is told, then the new one (see the window).
    virtual void SetCaptured(TKivBitmap* node) = 0;
    virtual void SetFocusedNode(TKivBitmap* node) = 0;
    virtual void SetMouseInside(TKivBitmap* node) = 0;
    virtual void SetDragSource(TKivBitmap* node, int32_t grabX, int32_t grabY) = 0;

    // Whole client area invalid, no erase; the paint comes from the loop.
    virtual void Invalidate() = 0;
    // A changed area of the tree, in client coordinates: a host that repaints
    // by area keeps it for its next paint; others ignore it.
    virtual void InvalidateRect(const TRect&) {}
    // The root's marks changed; the changed areas came through InvalidateRect.
    // A host that ignores areas repaints everything.
    virtual void InvalidateMarked() { Invalidate(); }
    // Whether reported areas wait for the next paint.
    virtual bool HasInvalidAreas() const { return false; }
    // Paints the whole tree now.
    virtual void Repaint() = 0;
    // Paints now what is invalid: the reported areas (everything for a host
    // that ignores areas).
    virtual void PaintInvalid() { Repaint(); }
    virtual bool IsWindowVisible() const = 0;
    // The client rectangle (0, 0, width, height).
    virtual TRect GetClientRect() const = 0;
    // Draws source's area srcRect at destRect of the client area, now: the
    // window draws source with its whole subtree onto its canvas, clipped to
    // the client rectangle (PaintToCanvas).
    virtual void PaintToCanvas(TKivBitmap* source, const TRect& destRect, const TRect& srcRect) = 0;

    // Queues method to run later from the window's message loop, one per
    // message in posting order. The item belongs to owner: when owner goes
    // first (OwnerGone), the item is dropped and never runs.
    virtual void PostCallback(const void* owner, const TKivCallbackMethod& method) = 0;
    // The repaint of an asynchronous node, queued as PostCallback queues: a
    // host that repaints by area also learns which nodes wait to paint
    // themselves.
    virtual void PostPaint(TKivBitmap* node, const TKivCallbackMethod& method) { PostCallback(node, method); }
    // Drops every queued item of owner (the owner is going).
    virtual void RemoveCallbacks(const void* owner) = 0;

    virtual void SetWindowCursor(int16_t cursor) = 0;
    virtual TPoint ClientToScreen(const TPoint& p) const = 0;
    virtual TPoint ScreenToClient(const TPoint& p) const = 0;
};
