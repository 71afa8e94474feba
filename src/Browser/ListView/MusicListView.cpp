#include "Browser/ListView/MusicListView.h"

#include <algorithm>

#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "Graphics/KivBitmaps.h"

namespace {

// Asks the cache for an object's memory ahead of its use (64-byte lines).
void PrefetchObject(const void* object, size_t size) {
    const auto* bytes = static_cast<const char*>(object);
    for (size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(bytes + offset, 1);
}

constexpr uint8_t AlignNone = 0, AlignStart = 1, AlignEnd = 3, AlignFill = 4, AlignFixedEnd = 6;

template <class T>
void FreeNode(T*& node) {
    TObject::Free(node);
    node = nullptr;
}

}  // namespace

// ------------------------------------------------------- TDisplayListViewPanel

TDisplayListViewPanel::TDisplayListViewPanel(TKivObjects* objects) : TKivBitmap(objects) {
    SetTransparent(true);
}

void TDisplayListViewPanel::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    const bool resized = width != Width() || height != Height() || SizeMode() == smBoundsFollowImage;
    if (resized) {
        m_LayoutStale = true;
        TKivBitmap::SetBounds(left, top, width, height);
        return;
    }
    const bool wasMovingOnly = m_MovingOnly;
    m_MovingOnly = !m_LayoutStale;
    try {
        TKivBitmap::SetBounds(left, top, width, height);
    } catch (...) {
        m_MovingOnly = wasMovingOnly;
        throw;
    }
    m_MovingOnly = wasMovingOnly;
}

void TDisplayListViewPanel::AlignChildren() {
    if (m_MovingOnly && !m_LayoutStale)
        return;
    if (!IsAlignDisabled() && !m_InAlign) {
        // The walk that follows reads the same children: asked for a few
        // ahead, a long list's rows come from memory while this sum runs.
        constexpr int32_t Ahead = 8;
        int32_t height = 0;
        for (int32_t i = 0; i < ChildCount(); ++i) {
            if (i + Ahead < ChildCount())
                PrefetchObject(Children(i + Ahead), sizeof(TKivBitmap));
            if (Children(i)->Visible())
                height += Children(i)->Height();
        }
        if (height != Height()) {
            m_InAlign = true;
            DisableAlign();
            SetHeight(height);
            ReleaseAlignLock();
            m_InAlign = false;
        }
    }
    // The walk below runs only without a lock and with children. It places
    // the children in order, and each one it moves reports once, in that
    // order: such reports leave the layout settled, so the next move of the
    // panel (the scroll that follows an expand) does not walk every row again
    // to confirm it. Any other report during the walk (a child changed twice,
    // or out of order, by its own handlers) leaves the layout stale.
    const bool walks = !IsAlignDisabled() && ChildCount() > 0;
    if (!walks) {
        TKivBitmap::AlignChildren();
        return;
    }
    m_LayoutStale = false;
    m_Walking = true;
    m_NextPlaced = 0;
    try {
        TKivBitmap::AlignChildren();
    } catch (...) {
        m_Walking = false;
        m_LayoutStale = true;
        throw;
    }
    m_Walking = false;
}

bool TDisplayListViewPanel::PlacedInOrder(const TKivBitmap* child) {
    for (int32_t i = m_NextPlaced; i < ChildCount(); ++i)
        if (Children(i) == child) {
            m_NextPlaced = i + 1;
            return true;
        }
    m_NextPlaced = ChildCount();
    return false;
}

void TDisplayListViewPanel::ChildChanged(TKivBitmap* child) {
    if (!m_Walking || !PlacedInOrder(child))
        m_LayoutStale = true;
    TKivBitmap::ChildChanged(child);
}

void TDisplayListViewPanel::AddChild(TKivBitmap* child) {
    m_LayoutStale = true;
    TKivBitmap::AddChild(child);
}

void TDisplayListViewPanel::RemoveChild(TKivBitmap* child) {
    m_LayoutStale = true;
    TKivBitmap::RemoveChild(child);
}

bool TDisplayListViewPanel::ContainsPoint(int32_t x, int32_t y) const {
    TKivBitmapHost* host = GetControl();
    // The point is in the panel's own coordinates (a child container sits
    // below its row's top, so its top is no measure here).
    if (host && host->GetDragSource() != nullptr)
        return x >= 0 && x < Width() && y >= 0;
    return TKivBitmap::ContainsPoint(x, y);
}

int32_t TDisplayListViewPanel::FirstRowReaching(int32_t y) const {
    // The rows are flowed from the top in child order, so their bottoms rise
    // monotonically (a hidden row has its top where the next one starts).
    int32_t low = 0, high = std::max(0, ChildCount() - m_LeadingCount);
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        const TKivBitmap* row = Children(m_LeadingCount + mid);
        if (row->Top() + row->Height() <= y)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void TDisplayListViewPanel::PaintChild(TKivBitmap* child, TKivBitmap* target, const TRect& destRect,
                                       const TRect& srcRect) {
    if (!child->Visible())
        return;
    if (child->Dirty())
        child->UpdateBuffer();
    TRect r = Bounds(destRect.Left - srcRect.Left + child->Left(), destRect.Top - srcRect.Top + child->Top(),
                     child->Width(), child->Height());
    child->BitBlt(target, r, child->GetClientRect(), destRect);
}

void TDisplayListViewPanel::PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                            const TRect& /*clipRect*/) {
    const int32_t count = ChildCount();
    if (count == 0)
        return;
    TChildrenLock lock(this);
    for (int32_t i = 0; i < std::min(m_LeadingCount, count); ++i)
        PaintChild(Children(i), target, destRect, srcRect);
    // The band of the panel that lands in destRect, in panel coordinates.
    const int32_t bandTop = srcRect.Top, bandBottom = srcRect.Top + (destRect.Bottom - destRect.Top);
    for (int32_t i = m_LeadingCount + FirstRowReaching(bandTop); i < count; ++i) {
        TKivBitmap* row = Children(i);
        if (row->Top() >= bandBottom)
            break;
        PaintChild(row, target, destRect, srcRect);
    }
}

// -------------------------------------------------------- TMusicListViewHeader

TMusicListViewHeader::TMusicListViewHeader(TMusicListView* listView) : m_ListView(listView) {
    SetIgnoreMouse(true);
    m_HeaderItem = listView->CreateItem();
    m_HeaderItem->SetAlign(AlignFill, AlignStart);
    m_HeaderItem->SetVisible(false);
    m_HeaderItem->SetParent(this);
}

TMusicListViewHeader::~TMusicListViewHeader() {
    FreeNode(m_HeaderItem);
}

// ----------------------------------------------------------- TLGMarkerIcon

TLGMarkerIcon::TLGMarkerIcon(TKivObjects* objects) : TKivBitmap(objects) {
    SetTransparent(true);
    SetSizeMode(smBoundsFollowImage);
    SetAlign(AlignFixedEnd, AlignNone);
    SetImageAlign(AlignEnd, AlignStart);
    SetIgnoreMouse(true);
    SetMarginRight(0);
}

void TLGMarkerIcon::BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                           const TRect& clipRect) {
    if (PixelFormat() != pf24bit || target->PixelFormat() != pf24bit || ImageWidth() <= 0 ||
        ImageHeight() <= 0)
        return;
    TRect d = destRect, s = srcRect, c = clipRect;
    if (!ClipBlitRects(d, s, c, ImageWidth(), ImageHeight(), target->ImageWidth(), target->ImageHeight()))
        return;
    const uint32_t key = GetPixel(0, 0);
    Routines()->CopyKeyed(&target->GetWritableImageData(), &GetImageData(), d.Left, d.Top, d.Right - d.Left,
                          d.Bottom - d.Top, s.Left, s.Top, key);
}

// ------------------------------------------------------------- TMusicListView

TMusicListView::TMusicListView(TKivObjects* objects) : TDisplayListView(objects) {
    SetBuffered(true);
    SetTransparent(true);
    AsyncPaint = true;
    OnMouseWheel = TKivMouseWheelEvent::Bind(this, &TMusicListView::MouseWheel);

    m_RowBuffer = new TKivBitmap();
    m_RowBuffer->SetVisible(false);
    m_RowBuffer->SetTransparent(true);
    m_RowBuffer->SetSizeMode(smImageFollowsBounds);
    m_RowBuffer->SetAlign(AlignFill, AlignNone);
    m_RowBuffer->SetHeight(60);

    m_Panel = new TDisplayListViewPanel();
    m_Panel->SetAlign(AlignFill, AlignNone);
    m_Panel->OnMouseWheel = TKivMouseWheelEvent::Bind(this, &TMusicListView::MouseWheel);

    m_Header = new TMusicListViewHeader(this);
    m_Header->SetAlign(AlignFill, AlignStart);
    m_Header->SetColor(BackgroundColour(EListLook::Inactive));
    m_Header->OnMouseWheel = TKivMouseWheelEvent::Bind(this, &TMusicListView::MouseWheel);

    m_Filler = new TKivBitmap();
    m_Filler->SetAlign(AlignFill, AlignEnd);
    m_Filler->SetColor(BackgroundColour(EListLook::Inactive));
    m_Filler->OnMouseWheel = TKivMouseWheelEvent::Bind(this, &TMusicListView::MouseWheel);
    m_Filler->OnDragEnter = TKivDragEvent::Bind(this, &TMusicListView::FillerDragEnter);
    m_Filler->OnDragLeave = TKivDragEvent::Bind(this, &TMusicListView::FillerDragLeave);
    m_Filler->OnDragDrop = TKivDragDropEvent::Bind(this, &TMusicListView::FillerDragDrop);

    m_ScrollBar = new TMusicListViewScrollBar();
    m_ScrollBar->SetMarginRight(0);
    m_ScrollBar->SetAlign(AlignEnd, AlignNone);
    m_ScrollBar->OnMouseMove = TKivMouseEvent::Bind(this, &TMusicListView::ThumbMouseMove);
    m_ScrollBar->OnMouseDown = TKivMouseButtonEvent::Bind(this, &TMusicListView::ThumbMouseDown);
    m_ScrollBar->OnMouseUp = TKivMouseButtonEvent::Bind(this, &TMusicListView::ThumbMouseUp);
    m_ScrollBar->OnCaptureRelease = TKivNodeEvent::Bind(this, &TMusicListView::ThumbCaptureRelease);
    m_ScrollBar->OnMouseWheel = TKivMouseWheelEvent::Bind(this, &TMusicListView::MouseWheel);

    m_ThumbMarker = new TLGMarkerIcon();
    m_TrackMarker = new TLGMarkerIcon();

    m_Panel->SetHeight(InitialPanelHeight);
    m_RowBuffer->SetParent(this);
    m_Panel->SetParent(this);
    m_TrackMarker->SetParent(this);
    m_ScrollBar->SetParent(this);
    m_ThumbMarker->SetParent(m_ScrollBar);
    m_Header->SetParent(m_Panel);
    m_Filler->SetParent(m_Panel);
    m_LeadingCount = m_Panel->ChildCount();
    m_Panel->SetLeadingCount(m_LeadingCount);
    ParentDbId.Clear();
    m_Panel->OnResize = TKivNotifyEvent::Bind(this, &TMusicListView::PanelResized);
    RightClickMenuClass = DefaultRightClickMenuClass();
    RegisterList(this);
}

TMusicListView::~TMusicListView() {
    if (!m_Destroying)
        BeforeDestruction();
}

void TMusicListView::BeforeDestruction() {
    if (m_Destroying)
        return;
    EndRename();
    m_Destroying = true;
    m_Panel->OnResize = {};
    FreePopupMenu();
    ForgetList(this);
    // The rows first: their indexes count the header among the panel's children.
    Clear();
    FreeNode(m_Header);
    FreeNode(m_ThumbMarker);
    FreeNode(m_TrackMarker);
    FreeNode(m_ScrollBar);
    FreeNode(m_Filler);
    FreeNode(m_Panel);
    FreeNode(m_RowBuffer);
    ClearSkin();
    TDisplayListView::BeforeDestruction();
}

void TMusicListView::PanelResized(TObject* /*sender*/) {
    ClampScroll();
}

int32_t TMusicListView::GetCount() const {
    return m_Panel ? m_Panel->ChildCount() - m_LeadingCount : 0;
}

TMusicListViewItem* TMusicListView::GetItem(int32_t index) const {
    // A negative index would reach the header or the filler.
    return static_cast<TMusicListViewItem*>(
        m_Panel->Children(index < 0 ? m_Panel->ChildCount() : m_LeadingCount + index));
}

TMusicListViewItem* TMusicListView::GetLastItem() const {
    return GetCount() > 0 ? GetItem(GetCount() - 1) : nullptr;
}

int32_t TMusicListView::IndexOf(const TKivBitmap* item) const {
    if (!m_Panel || !item || item->GetParent() != m_Panel)
        return -1;
    const int32_t index = m_Panel->IndexOfChild(item) - m_LeadingCount;
    return index >= 0 ? index : -1;
}

int32_t TMusicListView::IndexOfDbId(const TDbId& dbId) const {
    const int32_t count = GetCount();
    if (count == 1 && dbId.Kind == 4)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        const TDbId& id = GetItem(i)->DbId();
        if (id.GroupId == dbId.GroupId && id.FileId == dbId.FileId)
            return i;
    }
    return -1;
}

bool TMusicListView::IsEmpty() const {
    return GetCount() == 0 || GetItem(0)->Empty();
}

int32_t TMusicListView::FirstRowReaching(int32_t y) const {
    return m_Panel ? m_Panel->FirstRowReaching(y) : 0;
}

TMusicListViewItem* TMusicListView::CreateItem() {
    auto* item = new TMusicListViewItem(nullptr, this);
    item->OnItemActivated = OnItemActivated;
    return item;
}

TMusicListViewItem* TMusicListView::AddItem() {
    TMusicListViewItem* item = CreateItem();
    item->SetAlign(AlignFill, AlignStart);
    item->SetParent(m_Panel);
    item->OnItemActivated = OnItemActivated;
    return item;
}

void TMusicListView::Clear() {
    BeginUpdate();
    while (GetCount() > 0) {
        TMusicListViewItem* item = GetLastItem();
        // The rows go last to first: fetching the memory of the row two places
        // ahead while this one goes hides the cache misses of a list larger
        // than the caches.
        if (GetCount() > 2)
            PrefetchObject(GetItem(GetCount() - 3), sizeof(TMusicListViewItem));
        TObject::Free(item);
    }
    EndUpdate();
    if (m_Panel && m_Header)
        SetPanelTop(-m_Header->Height());
}

void TMusicListView::BeginUpdate() {
    ++m_UpdateCount;
    if (m_Panel)
        m_Panel->DisableAlign();
}

void TMusicListView::EndUpdate() {
    if (m_UpdateCount == 0)
        return;
    --m_UpdateCount;
    if (m_Panel)
        m_Panel->EnableAlign();
}

void TMusicListView::EndLayout() {
    if (m_LayoutLock > 0 && --m_LayoutLock == 0)
        UpdateScrollBar();
}

void TMusicListView::ForgetItem(TMusicListViewItem* item) {
    auto drop = [item](TMusicListViewItem*& field) {
        if (field == item)
            field = nullptr;
    };
    drop(ActiveGroupItem);
    drop(ActiveFileItem);
    drop(ParentRowItem);
    // A selected row that goes leaves no selection; it becomes the previous
    // one only for the moment, as the line below hands that to its parent.
    if (SelectedItem == item) {
        SelectedItem = nullptr;
        if (m_ItemUpdateCount == 0)
            PreviousSelectedItem = item;
    }
    drop(HoverItem);
    drop(DropTarget);
    drop(m_PopupItem);
    drop(m_RenameItem);
    if (PreviousSelectedItem == item)
        PreviousSelectedItem = item->GetParentItem();
    std::erase(MarkedItems, item);
    std::erase(OpenItems, item);
}

void TMusicListView::DoBoundsChanged(bool moved, bool resized) {
    if (resized && m_Header && m_Filler) {
        const int32_t h = GetItemHeight();
        m_Header->SetHeight(std::max(0, Height() - 2 * h));
        m_Filler->SetHeight(std::max(0, Height() - h));
        SetPanelTop(-m_Header->Height());
    }
    TDisplayListView::DoBoundsChanged(moved, resized);
}

bool TMusicListView::PointInImage(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < Width() && y < Height();
}
