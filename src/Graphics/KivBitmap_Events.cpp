// TKivBitmap: input events, hit testing and coordinate maps.
//
// A child of a buffered node lies at its position plus the node's image
// offset (the buffer is shown there, see KivBitmap_Paint.cpp); the hit test,
// the offsets and the point maps all add that offset.

#include "Graphics/KivBitmap.h"
#include "Platform/Windowing/Windowing.h"

// ---- Do operations: each fires its event when assigned ----

void TKivBitmap::DoImageChange() {
    if (OnImageChange)
        OnImageChange(this);
}
void TKivBitmap::DoClick(TShiftState shift, int32_t x, int32_t y) {
    if (OnClick)
        OnClick(this, shift, x, y);
}
void TKivBitmap::DoDblClick(TShiftState shift, int32_t x, int32_t y) {
    if (OnDblClick)
        OnDblClick(this, shift, x, y);
}
void TKivBitmap::DoMouseMove(TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}
void TKivBitmap::DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}
void TKivBitmap::DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}
void TKivBitmap::DoMouseInside(TKivBitmap* previous) {
    if (OnMouseInside)
        OnMouseInside(this, previous);
}
void TKivBitmap::DoMouseOutside(TKivBitmap* next) {
    if (OnMouseOutside)
        OnMouseOutside(this, next);
}
void TKivBitmap::DoCapture(TKivBitmap* previous) {
    if (OnCapture)
        OnCapture(this, previous);
}
void TKivBitmap::DoCaptureRelease(TKivBitmap* next) {
    if (OnCaptureRelease)
        OnCaptureRelease(this, next);
}
void TKivBitmap::DoMouseWheel(TShiftState shift, int32_t wheelDelta, int32_t x, int32_t y) {
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, x, y);
}
void TKivBitmap::DoMouseWheelDown(TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseWheelDown)
        OnMouseWheelDown(this, shift, x, y);
}
void TKivBitmap::DoMouseWheelUp(TShiftState shift, int32_t x, int32_t y) {
    if (OnMouseWheelUp)
        OnMouseWheelUp(this, shift, x, y);
}
void TKivBitmap::DoDragEnter(TKivBitmap* other, TKivBitmap* previous) {
    if (OnDragEnter)
        OnDragEnter(this, other, previous);
}
void TKivBitmap::DoDragLeave(TKivBitmap* other, TKivBitmap* next) {
    if (OnDragLeave)
        OnDragLeave(this, other, next);
}
void TKivBitmap::DoDragOver(TKivBitmap* other, TShiftState shift, int32_t x, int32_t y, int32_t grabX,
                            int32_t grabY) {
    if (OnDragOver)
        OnDragOver(this, other, shift, x, y, grabX, grabY);
}
void TKivBitmap::DoDragDrop(TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                            int32_t grabX, int32_t grabY) {
    if (OnDragDrop)
        OnDragDrop(this, other, button, shift, x, y, grabX, grabY);
}
void TKivBitmap::DoEnter(TKivBitmap* previous) {
    if (OnEnter)
        OnEnter(this, previous);
}
void TKivBitmap::DoExit(TKivBitmap* next) {
    if (OnExit)
        OnExit(this, next);
}
void TKivBitmap::DoKeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}
void TKivBitmap::DoKeyUp(uint16_t& key, TShiftState shift) {
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}
void TKivBitmap::DoKeyPress(char& key) {
    if (OnKeyPress)
        OnKeyPress(this, key);
}
void TKivBitmap::DoNotify(uint8_t a, uint8_t b, int32_t c, int32_t d) {
    if (OnNotify)
        OnNotify(this, a, b, c, d);
}

// ---- hit testing ----

bool TKivBitmap::ContainsPoint(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < m_Width && y < m_Height;
}

bool TKivBitmap::PointInImage(int32_t x, int32_t y) const {
    return x >= m_ImageLeft && y >= m_ImageTop && x < m_ImageLeft + m_ImageDrawWidth &&
           y < m_ImageTop + m_ImageDrawHeight;
}

bool TKivBitmap::FindAt(int32_t x, int32_t y, int32_t& originX, int32_t& originY, TKivBitmap*& node,
                        bool mouse) {
    int32_t lx = x - m_Left, ly = y - m_Top;
    if (!m_Visible || !ContainsPoint(lx, ly))
        return false;
    int32_t childOffsetX = m_Left, childOffsetY = m_Top;
    int32_t cx = lx, cy = ly;
    // Children of a buffered node are seen only where its buffer is shown.
    bool childrenShown = true;
    if (m_Buffered) {
        if (m_Transparent && !PointInImage(lx, ly))
            return false;
        childrenShown = PointInImage(lx, ly);
        cx -= m_ImageLeft;
        cy -= m_ImageTop;
        childOffsetX += m_ImageLeft;
        childOffsetY += m_ImageTop;
    }
    if (childrenShown) {
        TChildrenLock lock(this);
        for (int32_t i = m_ChildCount - 1; i >= 0; --i) {
            TKivBitmap* child = m_Children[size_t(i)];
            if (!child->m_Visible || (mouse && child->m_IgnoreMouse))
                continue;
            if (child->FindAt(cx, cy, originX, originY, node, mouse)) {
                originX += childOffsetX;
                originY += childOffsetY;
                return true;
            }
        }
    }
    originX = m_Left;
    originY = m_Top;
    node = this;
    return m_Transparent ? PointInImage(lx, ly) : true;
}

bool TKivBitmap::FindNodeAt(int32_t x, int32_t y, int32_t& originX, int32_t& originY, TKivBitmap*& node) {
    return FindAt(x, y, originX, originY, node, false);
}

bool TKivBitmap::FindMouseTargetAt(int32_t x, int32_t y, int32_t& originX, int32_t& originY,
                                   TKivBitmap*& node) {
    return FindAt(x, y, originX, originY, node, true);
}

bool TKivBitmap::IsCaptured() const {
    return m_Control && m_Control->GetCaptured() == this;
}

bool TKivBitmap::IsFocused() const {
    return m_Control && m_Control->GetFocused() == this;
}

void TKivBitmap::SetFocus() {
    if (m_Control)
        m_Control->SetFocusedNode(this);
}

// ---- coordinate maps ----

namespace {

// Where a child's coordinates start inside its parent: the child's position,
// plus the image offset of a buffered parent.
TPoint ChildOrigin(const TKivBitmap* parent, const TKivBitmap* child) {
    TPoint o{child->Left(), child->Top()};
    if (parent->Buffered()) {
        o.X += parent->ImageLeft();
        o.Y += parent->ImageTop();
    }
    return o;
}

}  // namespace

bool TKivBitmap::GetOffsetTo(int32_t& x, int32_t& y, const TKivBitmap* ancestor) const {
    int32_t ox = 0, oy = 0;
    const TKivBitmap* node = this;
    while (node) {
        if (node->m_Parent) {
            TPoint o = ChildOrigin(node->m_Parent, node);
            ox += o.X;
            oy += o.Y;
        } else {
            ox += node->m_Left;
            oy += node->m_Top;
        }
        if (ancestor && node == ancestor)
            break;
        node = node->m_Parent;
    }
    if (ancestor && node != ancestor)
        return false;
    x = ox;
    y = oy;
    return true;
}

bool TKivBitmap::GetScreenOffset(int32_t& x, int32_t& y) const {
    if (!m_Control)
        return false;
    int32_t ox = 0, oy = 0;
    GetOffsetTo(ox, oy, nullptr);
    TPoint p = m_Control->ClientToScreen(TPoint{ox, oy});
    x = p.X;
    y = p.Y;
    return true;
}

TPoint TKivBitmap::PointToChild(const TPoint& p, const TKivBitmap* child) const {
    if (!child || child->m_Parent != this)
        Fatal(Format("PointToChild: %s is not a child of this object",
                     {child ? child->ClassName() : std::string("nil")}));
    TPoint o = ChildOrigin(this, child);
    return TPoint{p.X - o.X, p.Y - o.Y};
}

TPoint TKivBitmap::PointToParent(const TPoint& p, const TKivBitmap* child) const {
    if (!child || child->m_Parent != this)
        Fatal(Format("PointToParent: %s is not a child of this object",
                     {child ? child->ClassName() : std::string("nil")}));
    TPoint o = ChildOrigin(this, child);
    return TPoint{p.X + o.X, p.Y + o.Y};
}

TPoint TKivBitmap::PointToDescendant(const TPoint& p, const TKivBitmap* node) const {
    if (node == this)
        return p;
    // The path from node up to this node, at most 254 nodes.
    constexpr int MaxPath = 254;
    const TKivBitmap* path[MaxPath];
    int count = 0;
    const TKivBitmap* n = node;
    while (n && n != this) {
        if (count == MaxPath)
            Fatal("PointToChild: Path to deep");
        path[count++] = n;
        n = n->m_Parent;
    }
    if (!n)
        Fatal("PointToChild: Bitmap is not a child");
    TPoint r = p;
    const TKivBitmap* parent = this;
    for (int i = count - 1; i >= 0; --i) {
        r = parent->PointToChild(r, path[i]);
        parent = path[i];
    }
    return r;
}

TPoint TKivBitmap::PointToAncestor(const TPoint& p, const TKivBitmap* ancestor) const {
    TPoint r = p;
    const TKivBitmap* node = this;
    while (node != ancestor) {
        if (!node->m_Parent) {
            if (!ancestor)
                return r;
            Fatal(Format("PointToAncestor: %s is not an ancestor of this object", {ancestor->ClassName()}));
        }
        r = node->m_Parent->PointToParent(r, node);
        node = node->m_Parent;
    }
    return r;
}

TPoint TKivBitmap::PointToControl(const TPoint& p) const {
    if (!m_Control)
        Fatal("PointToControl: Not attached to a control");
    const TKivBitmap* root = this;
    while (root->m_Parent) root = root->m_Parent;
    TPoint r = PointToAncestor(p, nullptr);
    return TPoint{r.X + root->m_Left, r.Y + root->m_Top};
}

TPoint TKivBitmap::ControlToPoint(const TPoint& p) const {
    if (!m_Control)
        Fatal("ControlToPoint: Not attached to a control");
    const TKivBitmap* root = this;
    while (root->m_Parent) root = root->m_Parent;
    return root->PointToDescendant(TPoint{p.X - root->m_Left, p.Y - root->m_Top}, this);
}

TPoint TKivBitmap::PointToScreen(const TPoint& p) const {
    if (!m_Control)
        Fatal("PointToScreen: Not attached to a control");
    return m_Control->ClientToScreen(PointToControl(p));
}

TPoint TKivBitmap::ScreenToPoint(const TPoint& p) const {
    if (!m_Control)
        Fatal("ScreenToPoint: Not attached to a control");
    return ControlToPoint(m_Control->ScreenToClient(p));
}

TShiftState KeyDataToShiftState(uint32_t keyData) {
    using namespace Platform::Windowing;
    uint32_t keys = Backend().GetShiftState();
    return KeyStateToShiftState(keyData, (keys & ShiftShift) ? -1 : 0, (keys & ShiftCtrl) ? -1 : 0);
}
