// TKivBitmap: bounds, size modes and the layout of children and images.

#include <cmath>

#include "Graphics/KivBitmap.h"

void TKivBitmap::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (m_SizeMode == smBoundsFollowImage) {
        if (m_HorzAlign != 4)
            width = m_Image.Width + m_PaddingLeft + m_PaddingRight;
        if (m_VertAlign != 4)
            height = m_Image.Height + m_PaddingTop + m_PaddingBottom;
    }
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    const bool moved = left != m_Left || top != m_Top;
    const bool resized = width != m_Width || height != m_Height;
    if (!moved && !resized)
        return;
    const TRect before = GetBoundsRect();
    m_Left = left;
    m_Top = top;
    m_Width = width;
    m_Height = height;
    if (m_Parent) {
        // The two places change, not the whole parent.
        if (m_Visible) {
            m_Parent->ReportChildArea(before);
            m_Parent->ReportChildArea(GetBoundsRect());
        }
        TAreaHold hold(m_Parent);
        m_Parent->ChildChanged(this);
    } else if (m_Control)
        m_Control->Invalidate();
    if (m_SizeMode == smImageFollowsBounds)
        ChangeImageSize(m_Image.Width, m_Image.Height, m_Image.PixelFormat);
    AlignImage();
    AlignChildren();
    DoBoundsChanged(moved, resized);
}

void TKivBitmap::SetSizeMode(uint8_t value) {
    m_SizeMode = value;
    if (value == smBoundsFollowImage)
        SetBounds(m_Left, m_Top, m_Width, m_Height);
    else if (value == smImageFollowsBounds)
        ChangeImageSize(m_Image.Width, m_Image.Height, m_Image.PixelFormat);
}

void TKivBitmap::SetVisible(bool value) {
    if (value == m_Visible)
        return;
    m_Visible = value;
    if (m_Parent) {
        TAreaHold hold(m_Parent);
        m_Parent->ChildChanged(this);
    }
    InvalidateParent();
}

void TKivBitmap::DoBoundsChanged(bool moved, bool resized) {
    if (moved && OnMove)
        OnMove(this);
    if (resized && OnResize)
        OnResize(this);
    if (m_TrackingCount > 0)
        WalkTracking(nullptr, moved, resized);
}

void TKivBitmap::WalkTracking(TKivBitmap* sender, bool moved, bool resized) {
    TChildrenLock lock(this);
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (child->m_TrackParentBounds)
            child->ParentBoundsChanged(sender, moved, resized);
        if (child->m_TrackingCount > 0)
            child->WalkTracking(sender, moved, resized);
    }
}

void TKivBitmap::ParentBoundsChanged(TKivBitmap*, bool, bool) {}

void TKivBitmap::SetTrackParentBounds(bool value) {
    if (value == m_TrackParentBounds)
        return;
    m_TrackParentBounds = value;
    AddTrackingToAncestors(value ? 1 : -1);
}

void TKivBitmap::AddTrackingToAncestors(int32_t delta) {
    for (TKivBitmap* p = m_Parent; p; p = p->m_Parent) p->m_TrackingCount += delta;
}

void TKivBitmap::SetAlign(uint8_t horz, uint8_t vert) {
    SetAlignEx(horz, vert, m_HorzFactor, m_VertFactor);
}

void TKivBitmap::SetAlignEx(uint8_t horz, uint8_t vert, float horzFactor, float vertFactor) {
    if (horz == m_HorzAlign && vert == m_VertAlign && horzFactor == m_HorzFactor &&
        vertFactor == m_VertFactor)
        return;
    m_HorzAlign = horz;
    m_VertAlign = vert;
    m_HorzFactor = horzFactor;
    m_VertFactor = vertFactor;
    if (m_Parent) {
        // What moves reports its places.
        TAreaHold hold(m_Parent);
        m_Parent->ChildChanged(this);
    } else if (m_Control)
        m_Control->Invalidate();
}

void TKivBitmap::SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left == m_MarginLeft && top == m_MarginTop && right == m_MarginRight && bottom == m_MarginBottom)
        return;
    m_MarginLeft = left;
    m_MarginTop = top;
    m_MarginRight = right;
    m_MarginBottom = bottom;
    if (m_Parent) {
        TAreaHold hold(m_Parent);
        m_Parent->ChildChanged(this);
    }
}

void TKivBitmap::SetPadding(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left == m_PaddingLeft && top == m_PaddingTop && right == m_PaddingRight && bottom == m_PaddingBottom)
        return;
    m_PaddingLeft = left;
    m_PaddingTop = top;
    m_PaddingRight = right;
    m_PaddingBottom = bottom;
    if (m_SizeMode == smBoundsFollowImage)
        SetBounds(m_Left, m_Top, m_Width, m_Height);
    else if (m_SizeMode == smImageFollowsBounds)
        ChangeImageSize(m_Image.Width, m_Image.Height, m_Image.PixelFormat);
    AlignImage();
}

void TKivBitmap::SetImageAlign(uint8_t horz, uint8_t vert) {
    if (horz == m_ImageAlignHorz && vert == m_ImageAlignVert)
        return;
    m_ImageAlignHorz = horz;
    m_ImageAlignVert = vert;
    AlignImage();
}

void TKivBitmap::SetImageLeft(int32_t value) {
    if (value == m_ImageLeft)
        return;
    m_ImageLeft = value;
    AlignImage();
}

void TKivBitmap::SetImageTop(int32_t value) {
    if (value == m_ImageTop)
        return;
    m_ImageTop = value;
    AlignImage();
}

void TKivBitmap::ChildChanged(TKivBitmap* child) {
    if (m_AlignLock > 0)
        return;
    if (child->m_HorzAlign == 0 && child->m_VertAlign == 0)
        Invalidate();
    else
        AlignChildren();
}

void TKivBitmap::EnableAlign() {
    if (m_AlignLock <= 0)
        return;
    if (--m_AlignLock == 0)
        AlignChildren();
}

// The free extent minus the two margins, times the factor, rounded to the
// nearest integer with halves going to the even neighbour.
int32_t TKivBitmap::RelativeSize(int32_t freeExtent, int32_t margin1, int32_t margin2, float factor) const {
    double v = double(freeExtent - margin1 - margin2) * double(factor);
    return static_cast<int32_t>(std::nearbyint(v));
}

namespace {

// One axis of AlignChildren. start/end are the free area's edges; pos/size the
// child's current position and size, replaced by the laid-out ones.
void AlignAxis(uint8_t code, bool visible, int32_t& freeStart, int32_t& freeEnd, int32_t marginStart,
               int32_t marginEnd, int32_t& pos, int32_t size) {
    switch (code) {
        case 1:
        case 8:
            pos = freeStart + marginStart;
            if (visible)
                freeStart = pos + size + marginEnd;
            break;
        case 2:
        case 9: {
            int32_t a = freeStart + marginStart;
            pos = a + (freeEnd - a - marginEnd - size) / 2;
            break;
        }
        case 3:
        case 10:
            pos = freeEnd - size - marginEnd;
            if (visible)
                freeEnd = pos - marginStart;
            break;
        case 4:
        case 5:
        case 11:
            pos = freeStart + marginStart;
            break;
        case 6:
        case 12:
            pos = freeEnd - size - marginEnd;
            break;
        default:
            break;
    }
}

}  // namespace

void TKivBitmap::AlignChildren() {
    if (m_AlignLock > 0 || m_ChildCount == 0)
        return;
    ++m_AlignLock;
    TChildrenLock lock(this);
    int32_t freeLeft = 0, freeTop = 0, freeRight = m_Width, freeBottom = m_Height;
    try {
        for (int32_t i = 0; i < m_ChildCount; ++i) {
            TKivBitmap* c = m_Children[size_t(i)];
            const uint8_t h = c->m_HorzAlign, v = c->m_VertAlign;
            int32_t width = (h >= 7 && h <= 12) ? RelativeSize(freeRight - freeLeft, c->m_MarginLeft,
                                                               c->m_MarginRight, c->m_HorzFactor)
                                                : c->m_Width;
            int32_t height = (v >= 7 && v <= 12) ? RelativeSize(freeBottom - freeTop, c->m_MarginTop,
                                                                c->m_MarginBottom, c->m_VertFactor)
                                                 : c->m_Height;
            int32_t left = c->m_Left, top = c->m_Top;
            AlignAxis(h, c->m_Visible, freeLeft, freeRight, c->m_MarginLeft, c->m_MarginRight, left, width);
            if (h == 4)
                width = freeRight - left - c->m_MarginRight;
            AlignAxis(v, c->m_Visible, freeTop, freeBottom, c->m_MarginTop, c->m_MarginBottom, top, height);
            if (v == 4)
                height = freeBottom - top - c->m_MarginBottom;
            c->SetBounds(left, top, width, height);
        }
    } catch (...) {
        --m_AlignLock;
        throw;
    }
    --m_AlignLock;
}

void TKivBitmap::AlignImage() {
    m_ImageDrawWidth = m_Image.Width;
    switch (m_ImageAlignHorz) {
        case 1:
        case 5:
            m_ImageLeft = m_PaddingLeft;
            break;
        case 2:
            m_ImageLeft = m_PaddingLeft + (m_Width - m_PaddingLeft - m_PaddingRight - m_Image.Width) / 2;
            break;
        case 3:
        case 6:
            m_ImageLeft = m_Width - m_PaddingRight - m_Image.Width;
            break;
        case 4:
            m_ImageLeft = m_PaddingLeft;
            m_ImageDrawWidth = m_Width - m_PaddingLeft - m_PaddingRight;
            break;
        default:
            break;
    }
    m_ImageDrawHeight = m_Image.Height;
    switch (m_ImageAlignVert) {
        case 1:
        case 5:
            m_ImageTop = m_PaddingTop;
            break;
        case 2:
            m_ImageTop = m_PaddingTop + (m_Height - m_PaddingTop - m_PaddingBottom - m_Image.Height) / 2;
            break;
        case 3:
        case 6:
            m_ImageTop = m_Height - m_PaddingBottom - m_Image.Height;
            break;
        case 4:
            m_ImageTop = m_PaddingTop;
            m_ImageDrawHeight = m_Height - m_PaddingTop - m_PaddingBottom;
            break;
        default:
            break;
    }
    InvalidateParent();
}
