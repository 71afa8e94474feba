// TMusicListView: clamping, the wheel, the scroll thumb and its snap, the
// scroll-track markers, and the thumb widget itself.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivBitmaps.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/Clock.h"

// ----------------------------------------------------- TMusicListViewScrollBar

TMusicListViewScrollBar::TMusicListViewScrollBar(TKivObjects* objects) : TPresentKivBitmap(objects) {
    SetTransparent(true);
    SetColor(0xFF0000);
    m_TopCap = new TKivBitmap();
    m_Body = new TKivBitmap();
    m_BottomCap = new TKivBitmap();
    for (TKivBitmap* part : {m_TopCap, m_Body, m_BottomCap}) {
        part->SetTransparent(true);
        part->SetSizeMode(smBoundsFollowImage);
    }
}

TMusicListViewScrollBar::~TMusicListViewScrollBar() {
    TObject::Free(m_TopCap);
    TObject::Free(m_Body);
    TObject::Free(m_BottomCap);
}

void TMusicListViewScrollBar::ApplyBitmaps(TKivBitmaps* value) {
    TPresentKivBitmap::ApplyBitmaps(value);
    TKivBitmaps* bitmaps = Bitmaps();
    auto share = [bitmaps](TKivBitmap* part, const char* name) {
        TKivBitmap* source = bitmaps ? bitmaps->Find(name) : nullptr;
        if (source)
            part->ShareImage(source);
        else
            part->SetImageSize(0, 0);
    };
    share(m_TopCap, "ScrollBarTopN");
    share(m_Body, "ScrollBarBodyN");
    share(m_BottomCap, "ScrollBarBottomN");
    ChangePresent(Present());
    m_PartsDirty = true;
}

void TMusicListViewScrollBar::ChangePresent(bool value) {
    TPresentKivBitmap::ChangePresent(value);
    SetWidth(value ? 0 : m_Body->ImageWidth());
}

void TMusicListViewScrollBar::DoBoundsChanged(bool moved, bool resized) {
    TPresentKivBitmap::DoBoundsChanged(moved, resized);
    if (resized && Width() > 0) {
        SetImageSize(std::max(0, Width() - 2), Height());
        m_PartsDirty = true;
        Invalidate();
    }
}

void TMusicListViewScrollBar::UpdateBuffer() {
    if (m_PartsDirty)
        BuildParts();
    TPresentKivBitmap::UpdateBuffer();
}

void TMusicListViewScrollBar::BuildParts() {
    m_PartsDirty = false;
    if (ImageWidth() <= 0 || ImageHeight() <= 0 || PixelFormat() != pf24bit)
        return;
    const TKivBitmapData& dst = GetWritableImageData();
    auto put = [&](TKivBitmap* part, int32_t y) {
        if (part->PixelFormat() != pf24bit || part->ImageWidth() <= 0 || part->ImageHeight() <= 0)
            return;
        TRect d = Bounds(0, y, part->ImageWidth(), part->ImageHeight());
        TRect s = part->GetImageRect(), c = GetImageRect();
        if (ClipBlitRects(d, s, c, part->ImageWidth(), part->ImageHeight(), ImageWidth(), ImageHeight()))
            Routines()->Copy(&dst, &part->GetImageData(), d.Left, d.Top, d.Right - d.Left, d.Bottom - d.Top,
                             s.Left, s.Top);
    };
    put(m_TopCap, 0);
    int32_t y = m_TopCap->ImageHeight();
    const int32_t body = m_Body->ImageHeight();
    if (body > 0) {
        const int32_t tiles = (Height() - m_TopCap->ImageHeight() - m_BottomCap->ImageHeight()) / body;
        for (int32_t i = 0; i < tiles; ++i, y += body) put(m_Body, y);
    }
    put(m_BottomCap, y);
}

void TMusicListViewScrollBar::BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                     const TRect& clipRect) {
    if (m_PartsDirty)
        BuildParts();
    if (PixelFormat() != pf24bit || target->PixelFormat() != PixelFormat() || ImageWidth() <= 0) {
        TPresentKivBitmap::BitBlt(target, destRect, srcRect, clipRect);
        return;
    }
    TRect d = destRect, s = srcRect, c = clipRect;
    if (ClipBlitRects(d, s, c, ImageWidth(), ImageHeight(), target->ImageWidth(), target->ImageHeight()))
        Routines()->BlendCopy(&target->GetWritableImageData(), &GetImageData(), d.Left, d.Top,
                              d.Right - d.Left, d.Bottom - d.Top, s.Left, s.Top, Opacity);
    PaintChildrenTo(target, destRect, srcRect, clipRect);
}

// -------------------------------------------------------------- scrolling

void TMusicListView::SetPanelTop(int32_t top) {
    if (m_Panel && m_Panel->Top() != top)
        m_Panel->SetTop(top);
}

void TMusicListView::ClampScroll() {
    if (m_Destroying || m_LayoutLock > 0 || !m_Panel)
        return;
    const int32_t H = Height(), h = GetItemHeight(), P = m_Panel->Height();
    int32_t T = std::min(m_Panel->Top(), 0);
    if (P - (H - 2 * h) < -T)
        T = (H - 2 * h) - P;
    if (P < H - T)
        T = H - P;
    SetPanelTop(T);
    UpdateScrollBar();
}

void TMusicListView::MouseWheel(TObject* /*sender*/, TShiftState /*shift*/, int32_t wheelDelta, int32_t /*x*/,
                                int32_t /*y*/) {
    if (!m_Panel)
        return;
    const int32_t H = Height(), h = GetItemHeight(), P = m_Panel->Height(), T = m_Panel->Top();
    const int32_t HH = m_Header->Height(), F = m_Filler->Height();
    const int32_t step = (h * wheelDelta * 2) / 120;
    int32_t next = T + step;
    if (P - (H - next) + F < 0)
        next = H - P - F;
    else if (next > 0)
        next = 0;
    const bool headerWould = HH > -next, headerNow = HH > -T;
    const bool endWould = P - (H - next) < F - h, endNow = P - (H - T) < F - h;
    const bool acts =
        (!(endWould && endNow) && wheelDelta < 0) || (!(headerWould && headerNow) && wheelDelta > 0);
    if (!acts)
        return;
    if (headerWould && !headerNow)
        next = -HH;
    if (endWould && !endNow)
        next = H - P + F - h;
    SetPanelTop(next);
    UpdateScrollBar();
}

void TMusicListView::UpdateScrollBar() {
    if (!m_Panel || Height() == 0 || m_LayoutLock > 0)
        return;
    const int32_t H = Height(), h = GetItemHeight(), P = m_Panel->Height(), T = m_Panel->Top();
    const int32_t HH = m_Header->Height(), F = m_Filler->Height();
    const int32_t R = P - HH - F - H + h;
    int32_t thumbHeight = 0, thumbTop = 0;
    bool visible = false;
    if (R <= 0) {
        if (HH > -T) {
            thumbHeight = H * 99 / 100;
            visible = true;
        } else if (T - H + P < F - h && T != -HH) {
            thumbHeight = H * 99 / 100;
            thumbTop = H - thumbHeight;
            visible = true;
        }
    } else {
        thumbHeight = std::max(H - R / 10, 2 * m_ScrollBar->Width());
        thumbTop = ((T + HH) * -(H - thumbHeight)) / R;
        thumbTop = std::clamp(thumbTop, 0, std::max(0, H - thumbHeight));
        visible = true;
    }
    if (visible)
        m_ScrollBar->SetBounds(m_ScrollBar->Left(), thumbTop, m_ScrollBar->Width(), thumbHeight);
    else
        m_ScrollBar->SetTop(0);
    m_ScrollBar->SetVisible(visible);
    UpdateScrollFlags();
    ApplyMarkerRule();
}

void TMusicListView::ApplyMarkerRule() {
    m_TrackMarker->SetVisible(false);
    m_ThumbMarker->SetVisible(false);
    if (m_ScrollBar->Visible() && TrackMarkersEnabled && ContentDbId.ViewId == 1 && !m_MarkerBusy)
        PlaceMarkers();
}

void TMusicListView::UpdateScrollFlags() {
    // Scrolling moves the row from under the editor; the remote's keyboard
    // rename stays.
    if (!m_RenameKeyboard)
        EndRename();
    const int32_t H = Height(), P = m_Panel->Height(), T = m_Panel->Top();
    const bool above = T < -m_Header->Height();
    const bool below = H - P + m_Filler->Height() < T;
    const bool changed = above != m_MoreAbove || below != m_MoreBelow;
    m_MoreAbove = above;
    m_MoreBelow = below;
    if (changed && OnScrollStateChange)
        OnScrollStateChange(this);
}

void TMusicListView::ScrollItemTo(TMusicListViewItem* item, int32_t y, EScrollMotion motion) {
    if (!item || item->GetParent() != m_Panel)
        return;
    const int32_t target = y - item->Top();
    if (motion == EScrollMotion::Animate) {
        BeginLayout();
        EasePanelBy(target - m_Panel->Top(), 300);
        EndLayout();
    } else {
        SetPanelTop(target);
        UpdateScrollBar();
    }
}

void TMusicListView::ThumbMouseDown(TObject* /*sender*/, TMouseButton button, TShiftState /*shift*/,
                                    int32_t x, int32_t y) {
    if (button != mbLeft)
        return;
    const int32_t H = Height(), h = GetItemHeight(), P = m_Panel->Height(), T = m_Panel->Top();
    const int32_t HH = m_Header->Height(), F = m_Filler->Height();
    if (-T < HH) {
        if (GetCount() > 0) {
            ScrollItemTo(GetItem(0), 0, EScrollMotion::Animate);
        } else {
            SetPanelTop(-HH);
            UpdateScrollBar();
        }
    } else if (T - H + P < F - h) {
        if (GetCount() > 0) {
            ScrollItemTo(GetLastItem(), H - 2 * h, EScrollMotion::Animate);
        } else {
            SetPanelTop(F - P + H - h);
            UpdateScrollBar();
        }
    }
    m_ThumbDragging = m_ScrollBar->Visible();
    m_ThumbGrab = TPoint{x, y};
}

void TMusicListView::ThumbMouseMove(TObject* /*sender*/, TShiftState /*shift*/, int32_t /*x*/, int32_t y) {
    if (!m_ThumbDragging)
        return;
    const int32_t H = Height(), h = GetItemHeight(), P = m_Panel->Height();
    const int32_t HH = m_Header->Height(), F = m_Filler->Height();
    const int32_t thumbHeight = m_ScrollBar->Height();
    // y is in the thumb's coordinates; the grab point stays under the mouse.
    const int32_t top = std::clamp(y + (m_ScrollBar->Top() - m_ThumbGrab.Y), 0, std::max(0, H - thumbHeight));
    const int32_t C = P - HH - F - H + h, D = H - thumbHeight;
    if (D == 0) {
        SetPanelTop(-HH);
    } else {
        const int32_t offset = static_cast<int32_t>(std::lround(double(C) * top / D));
        m_ScrollBar->SetTop(top);
        SetPanelTop(-HH - offset);
    }
    UpdateScrollFlags();
    ApplyMarkerRule();
}

void TMusicListView::ThumbMouseUp(TObject* /*sender*/, TMouseButton button, TShiftState /*shift*/,
                                  int32_t /*x*/, int32_t /*y*/) {
    if (button != mbLeft)
        return;
    m_ThumbDragging = false;
    const int32_t h = GetItemHeight();
    if (h <= 0)
        return;
    const int32_t r = (-m_Panel->Top() - m_Header->Height()) % h;
    const int32_t d = r < h / 2 ? r : r - h;
    BeginLayout();
    const int32_t duration =
        static_cast<int32_t>(std::lround((1.0 - std::exp(-0.1 * std::abs(d))) * 400 + 100));
    EasePanelBy(d, duration);
    EndLayout();
}

void TMusicListView::EasePanelBy(int32_t distance, int32_t durationMs) {
    const int32_t start = m_Panel->Top();
    EaseBy(distance, durationMs, EEaseEnd::AtDistance, [&](int32_t offset) { SetPanelTop(start + offset); });
}

void TMusicListView::PlaceMarkers() {
    if (ContentDbId.ViewId != 1 || GetCount() == 0)
        return;
    TMusicListViewItem* located = nullptr;
    for (int32_t i = 0; i < GetCount() && !located; ++i)
        if (GetItem(i)->LocationType == 2)
            located = GetItem(i);
    if (!located)
        return;
    const int32_t rememberedTop = located->Top() + m_Panel->Top();
    m_MarkerBusy = true;
    ScrollItemTo(located, 0, EScrollMotion::Jump);
    const int32_t half = m_TrackMarker->Width() / 2;
    const int32_t thumbTop = m_ScrollBar->Top();
    m_TrackMarker->SetTop(half > thumbTop ? 0 : thumbTop - half);
    ScrollItemTo(located, rememberedTop, EScrollMotion::Jump);
    m_MarkerBusy = false;
    m_TrackMarker->SetVisible(true);
    const int32_t markTop = m_TrackMarker->Top(), markBottom = markTop + m_TrackMarker->Width();
    const int32_t thumbNow = m_ScrollBar->Top(), thumbBottom = thumbNow + m_ScrollBar->Height();
    if (markTop >= thumbNow || (markBottom >= thumbNow && markTop <= thumbBottom)) {
        m_ThumbMarker->SetTop(markTop - thumbNow);
        m_ThumbMarker->SetVisible(true);
    }
}

void TMusicListView::ThumbCaptureRelease(TObject* /*sender*/, TKivBitmap* /*next*/) {
    m_ThumbDragging = false;
}

void TMusicListView::ChangePresent(bool value) {
    TDisplayListView::ChangePresent(value);
    if (!value)
        SetSelectedItem(nullptr);
    BeginLayout();
    m_ScrollBar->SetPresent(value);
    m_Panel->OnResize = {};
    m_Panel->DisableAlign();
    SetPanelTop(0);
    for (int32_t i = 0; i < GetCount(); ++i) GetItem(i)->SetItemHeight(GetItemHeight());
    m_Panel->EnableAlign();
    --m_LayoutLock;
    ClampScroll();
    ++m_LayoutLock;
    m_Panel->OnResize = TKivNotifyEvent::Bind(this, &TMusicListView::PanelResized);
    EndLayout();
}
