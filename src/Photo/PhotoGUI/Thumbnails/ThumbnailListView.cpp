#include "Photo/PhotoGUI/Thumbnails/ThumbnailListView.h"

#include <algorithm>
#include <utility>

namespace {

// Bytes of a 24-bit pixel block with rows padded to 4 bytes.
size_t PixelBlockSize(int32_t width, int32_t height) {
    return size_t((width * 3 + 3) & ~3) * size_t(height);
}

// bits as a pixel block: width x height pixels at 24 bits, rows bottom-up,
// each padded to 4 bytes (a record's image, a scaled copy).
TKivBitmapData PixelBlock(uint8_t* bits, int32_t width, int32_t height) {
    TKivBitmapData data;
    data.Width = width;
    data.Height = height;
    data.BytesPerPixel = 3;
    data.Stride = (width * 3 + 3) & ~3;
    data.Size = data.Stride * height;
    data.PixelFormat = pf24bit;
    data.Bits = bits;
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

void TThumbnailListView::UnlinkScaled(TThumbnailListViewItem* item) {
    (item->m_ScaledNewer ? item->m_ScaledNewer->m_ScaledOlder : m_ScaledNewest) = item->m_ScaledOlder;
    (item->m_ScaledOlder ? item->m_ScaledOlder->m_ScaledNewer : m_ScaledOldest) = item->m_ScaledNewer;
    item->m_ScaledNewer = item->m_ScaledOlder = nullptr;
}

void TThumbnailListView::KeepScaled(TThumbnailListViewItem* item) {
    if (m_ScaledNewest != item) {
        if (item->m_ScaledNewer || item->m_ScaledOlder || m_ScaledOldest == item)
            UnlinkScaled(item);
        else
            m_ScaledBytes += item->m_Scaled.size();
        item->m_ScaledOlder = m_ScaledNewest;
        (m_ScaledNewest ? m_ScaledNewest->m_ScaledNewer : m_ScaledOldest) = item;
        m_ScaledNewest = item;
    }
    // The row just drawn keeps its copy even alone over the budget.
    while (m_ScaledBytes > ScaledCopyBudget && m_ScaledOldest != item) DropScaled(m_ScaledOldest);
}

void TThumbnailListView::DropScaled(TThumbnailListViewItem* item) {
    if (item->m_Scaled.empty())
        return;
    UnlinkScaled(item);
    m_ScaledBytes -= item->m_Scaled.size();
    std::vector<uint8_t>().swap(item->m_Scaled);
    item->m_ScaledWidth = item->m_ScaledHeight = 0;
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
    if (m_ThumbnailListView)
        m_ThumbnailListView->DropScaled(this);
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
        const TKivBitmapData source = PixelBlock(m_Thumbnail->Image(), edge, edge);
        if (edge == width && edge == height) {
            routines->Copy(&target, &source, x, y, width, height, 0, 0);
        } else {
            const TKivBitmapData scaled = ScaledImage(routines, source, width, height);
            routines->Copy(&target, &scaled, x, y, width, height, 0, 0);
        }
    }
    if (marked)
        FillClipped(routines, target, x, y, width, height,
                    StateColour(EStateTable::Plain, GetFlags() | lfActive, 2) | (MarkedCoverAlpha << 24));
}

TKivBitmapData TThumbnailListViewItem::ScaledImage(const TKivBlitRoutines* routines,
                                                   const TKivBitmapData& source, int32_t width,
                                                   int32_t height) {
    if (m_Scaled.empty() || m_ScaledWidth != width || m_ScaledHeight != height) {
        m_ThumbnailListView->DropScaled(this);
        m_Scaled.resize(PixelBlockSize(width, height));
        m_ScaledWidth = width;
        m_ScaledHeight = height;
        const TKivBitmapData scaled = PixelBlock(m_Scaled.data(), width, height);
        routines->StretchBilinear(&scaled, &source, 0, 0, width, height, 0, 0, source.Width, source.Height,
                                  0);
    }
    m_ThumbnailListView->KeepScaled(this);
    return PixelBlock(m_Scaled.data(), width, height);
}
