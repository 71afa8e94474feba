#include "Photo/PhotoGUI/Thumbnails/ThumbnailListView.h"

#include <algorithm>
#include <utility>

namespace {

// The record's image as a pixel block: edge x edge pixels at 24 bits, rows
// bottom-up, each padded to 4 bytes.
TKivBitmapData RecordImage(PKivThumbnail thumbnail, int32_t edge) {
    TKivBitmapData data;
    data.Width = edge;
    data.Height = edge;
    data.BytesPerPixel = 3;
    data.Stride = (edge * 3 + 3) & ~3;
    data.Size = data.Stride * edge;
    data.PixelFormat = pf24bit;
    data.Bits = thumbnail->Image();
    data.ScanLine0 = data.Bits + static_cast<ptrdiff_t>(data.Size - data.Stride);
    return data;
}

// Fills the part of (x, y, width, height) that lies in target.
void FillClipped(const TKivBlitRoutines* routines, const TKivBitmapData& target, int32_t x, int32_t y,
                 int32_t width, int32_t height, uint32_t colour) {
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    const int32_t right = std::min(x + width, target.Width), bottom = std::min(y + height, target.Height);
    if (right > left && bottom > top)
        routines->FillRect(&target, left, top, right - left, bottom - top, colour);
}

}  // namespace

// ---------------------------------------------------------- TThumbnailListView

TThumbnailListView::TThumbnailListView(TKivObjects* objects) : TMarkIconListView(objects) {}

TThumbnailListView::~TThumbnailListView() {
    BeforeDestruction();
}

void TThumbnailListView::BeforeDestruction() {
    if (m_Destroying)
        return;
    m_Destroying = true;
    // The base frees the rows; they still find WaitingItems and the container.
    TMarkIconListView::BeforeDestruction();
}

TMusicListViewItem* TThumbnailListView::CreateItem() {
    auto* item = new TThumbnailListViewItem(nullptr, this);
    item->OnItemActivated = OnItemActivated;
    return item;
}

void TThumbnailListView::SetContainer(IThumbnailContainer* value) {
    m_Container = TKivThumbnailsRef<IThumbnailContainer>(value);
}

void TThumbnailListView::AddWaitingItem(TThumbnailListViewItem* item) {
    if (item->m_WaitingIndex >= 0)
        return;
    item->m_WaitingIndex = static_cast<int32_t>(m_WaitingItems.size());
    m_WaitingItems.push_back(item);
}

void TThumbnailListView::RemoveWaitingItem(TThumbnailListViewItem* item) {
    const int32_t index = item->m_WaitingIndex;
    if (index < 0)
        return;
    // The last row takes the leaving row's place.
    TThumbnailListViewItem* last = m_WaitingItems.back();
    m_WaitingItems[size_t(index)] = last;
    last->m_WaitingIndex = index;
    m_WaitingItems.pop_back();
    item->m_WaitingIndex = -1;
}

// ------------------------------------------------------ TThumbnailListViewItem

TThumbnailListViewItem::TThumbnailListViewItem(TKivObjects* objects, TMusicListView* listView)
    : THierarchicalListViewItem(objects, listView),
      m_ThumbnailListView(dynamic_cast<TThumbnailListView*>(listView)) {}

TThumbnailListViewItem::~TThumbnailListViewItem() {
    // A plain delete skipped BeforeDestruction: the row leaves the list here.
    if (m_ThumbnailListView)
        m_ThumbnailListView->RemoveWaitingItem(this);
    if (m_Thumbnail && !m_Borrowed && !::IsThumbnailReady(m_Thumbnail) && m_Thumbnail->LockCount <= 2)
        m_Store->Cancel(m_Thumbnail);
    ReleaseThumbnail();
}

void TThumbnailListViewItem::BeforeDestruction() {
    // Every row in the list leaves it, whatever it holds now: a row left
    // there would be found by the form after it is gone.
    if (m_ThumbnailListView)
        m_ThumbnailListView->RemoveWaitingItem(this);
    THierarchicalListViewItem::BeforeDestruction();
}

void TThumbnailListViewItem::BeginResize() {
    THierarchicalListViewItem::BeginResize();
    m_Updating = true;
}

void TThumbnailListViewItem::EndResize() {
    m_Updating = false;
    THierarchicalListViewItem::EndResize();
}

void TThumbnailListViewItem::BeginChildUpdate() {
    THierarchicalListViewItem::BeginChildUpdate();
    m_Updating = true;
}

void TThumbnailListViewItem::EndChildUpdate() {
    m_Updating = false;
    THierarchicalListViewItem::EndChildUpdate();
}

void TThumbnailListViewItem::Assign(TPersistent* source) {
    THierarchicalListViewItem::Assign(source);
    if (auto* other = dynamic_cast<TThumbnailListViewItem*>(source)) {
        m_Borrowed = other->m_Thumbnail != m_Thumbnail;
        SetThumbnail(other->m_Thumbnail);
        // The same record again ends a loan: the row waits for it as its own.
        UpdateWaiting();
    }
}

void TThumbnailListViewItem::Collapse() {
    TKivThumbnailsRef<IThumbnailContainer> container(m_ThumbnailListView ? m_ThumbnailListView->Container()
                                                                         : nullptr);
    if (!container) {
        THierarchicalListViewItem::Collapse();
        return;
    }
    container->BeginCancel();
    try {
        THierarchicalListViewItem::Collapse();
    } catch (...) {
        container->EndCancel();
        throw;
    }
    container->EndCancel();
}

TMusicListViewItem* TThumbnailListViewItem::CreateChild() {
    auto* child = new TThumbnailListViewItem(nullptr, ListView());
    child->OnItemActivated = OnItemActivated;
    return child;
}

void TThumbnailListViewItem::ReleaseThumbnail() {
    PKivThumbnail old = std::exchange(m_Thumbnail, nullptr);
    TKivThumbnailsRef<IThumbnailContainer> store = std::move(m_Store);
    m_Store.reset();
    // The record may go back to the store at this unlock: it is not read again.
    if (old && store && old->LockCount > 0)
        store->UnLock(old);
}

void TThumbnailListViewItem::SetThumbnail(PKivThumbnail value) {
    if (value == m_Thumbnail)
        return;
    IThumbnailContainer* container = m_ThumbnailListView ? m_ThumbnailListView->Container() : nullptr;
    ReleaseThumbnail();
    // Without a container no lock can be taken, so the row takes no record.
    if (value && container) {
        container->Lock(value);
        m_Thumbnail = value;
        m_Store = TKivThumbnailsRef<IThumbnailContainer>(container);
    }
    UpdateWaiting();
    InvalidateState();
}

void TThumbnailListViewItem::UpdateWaiting() {
    if (!m_ThumbnailListView)
        return;
    // A borrowed record was not requested by this row: the row is not
    // waiting for it (nor for the own record it may have had before).
    if (m_Thumbnail && !m_Borrowed)
        m_ThumbnailListView->AddWaitingItem(this);
    else
        m_ThumbnailListView->RemoveWaitingItem(this);
}

bool TThumbnailListViewItem::IsThumbnailReady() const {
    return m_Thumbnail && ::IsThumbnailReady(m_Thumbnail);
}

bool TThumbnailListViewItem::DragAllowed() const {
    return IsThumbnailReady();
}

void TThumbnailListViewItem::PaintThumbnail(TKivBitmap* target, uint8_t state) {
    if (!m_ThumbnailListView || !target)
        return;
    const TThumbnailListView* list = m_ThumbnailListView;
    const int32_t inset = list->Present() ? 2 : 1;
    const int32_t left = list->ThumbnailCellLeft();
    const uint32_t colour = StateColour(EStateTable::Plain, state, 2);
    target->FrameRect(TRect{left, 0, left + list->ThumbnailCellWidth(), list->ThumbnailCellHeight()}, inset,
                      inset, colour);
    DrawThumbnail(target->GetWritableImageData(), left + inset,
                  IsMarked() ? EThumbnailMark::Marked : EThumbnailMark::Plain, inset);
}

void TThumbnailListViewItem::DrawThumbnail(const TKivBitmapData& target, int32_t x, EThumbnailMark mark,
                                           int32_t y) {
    if (!m_ThumbnailListView || !m_ThumbnailListView->Container())
        return;
    const TKivBlitRoutines* routines = GetBlitRoutines(target);
    if (!routines)
        return;
    const TThumbnailListView* list = m_ThumbnailListView;
    const int32_t width = list->ThumbnailCellWidth() - 2 * (x - list->ThumbnailCellLeft());
    const int32_t height = list->ThumbnailCellHeight() - 2 * y;
    if (width <= 0 || height <= 0)
        return;
    const bool marked = mark == EThumbnailMark::Marked;
    if (!IsThumbnailReady()) {
        FillClipped(routines, target, x, y, width, height,
                    marked ? StateColour(EStateTable::Plain, EffectiveState(), 2) : 0x000000);
        return;
    }
    const bool inside = x >= 0 && y >= 0 && x + width <= target.Width && y + height <= target.Height;
    const int32_t edge = m_Store->GetHeight();
    // The record holds edge x edge pixels only in a 24-bit store of that size.
    const bool whole = edge > 0 && m_Store->GetPixelFormat() == pf24bit &&
                       uint32_t(m_Store->GetImageSize()) >= ThumbnailImageSize(edge, edge, 24);
    if (PixelFormat() == pf24bit && target.PixelFormat == pf24bit && inside && whole) {
        const TKivBitmapData source = RecordImage(m_Thumbnail, edge);
        if (edge == width && edge == height)
            routines->Copy(&target, &source, x, y, width, height, 0, 0);
        else
            routines->StretchBilinear(&target, &source, x, y, width, height, 0, 0, edge, edge, 0);
    }
    if (marked)
        FillClipped(routines, target, x, y, width, height,
                    StateColour(EStateTable::Plain, GetFlags() | lfActive, 2) | (MarkedCoverAlpha << 24));
}
