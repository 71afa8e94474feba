// TPhotoListViewEx, TPhotoListView and TPhotoListViewItem: the photo pane,
// its list and its thumbnail rows with the film strip of a video.

#include "Photo/PhotoGUI/Thumbnails/PhotoListView.h"

#include <algorithm>
#include <cstring>

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "Photo/PhotoGUI/View/PriorityManager.h"

namespace {

// The manager's Leave at the end of a scope, also when the work raises.
class TLeaveAtEnd {
public:
    TLeaveAtEnd() = default;
    ~TLeaveAtEnd() { PriorityManager().Leave(); }
    TLeaveAtEnd(const TLeaveAtEnd&) = delete;
    TLeaveAtEnd& operator=(const TLeaveAtEnd&) = delete;
};

// Enter, then begin; a begin that raises leaves again, since no end follows it.
template <class TBegin>
void EnterAndBegin(TBegin begin) {
    PriorityManager().Enter();
    try {
        begin();
    } catch (...) {
        PriorityManager().Leave();
        throw;
    }
}

}  // namespace

// ---- film strip ----

void PaintFilmStrip(TKivBitmap* target, const TRect& band, uint32_t colour, int32_t copyTop) {
    if (!target || target->PixelFormat() != pf24bit || !target->Routines())
        return;
    const TRect image = target->GetImageRect();
    // Every fill stays inside the band, and the band inside the image: the
    // last bar ends at the band's right edge, not a column past it.
    const TRect r{std::max(band.Left, image.Left), std::max(band.Top, image.Top),
                  std::min(band.Right, image.Right), std::min(band.Bottom, image.Bottom)};
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    // The band in the bars' colour, then the white gaps of the rows between
    // the edge rows written straight into the pixels: a row of a video costs
    // about as much as a photo's. White is 0xFF in every byte of a pixel.
    const TKivBitmapData& data = target->GetWritableImageData();
    const TKivBlitRoutines* routines = target->Routines();
    routines->FillRect(&data, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, colour);
    const int32_t edge = TPhotoListViewItem::StripEdgeRows;
    const int32_t step = TPhotoListViewItem::StripStep, bar = TPhotoListViewItem::StripBar;
    for (int32_t y = std::max(r.Top, band.Top + edge); y < std::min(r.Bottom, band.Bottom - edge); ++y) {
        uint8_t* row = data.Row(y);
        for (int32_t x = band.Left + bar; x < r.Right; x += step) {
            const int32_t left = std::max(x, r.Left), right = std::min(x + step - bar, r.Right);
            if (right > left)
                std::memset(row + ptrdiff_t(left) * 3, 0xFF, size_t(right - left) * 3);
        }
    }
    target->Invalidate();

    // The bottom band is the top one's copy: its rows where they fit.
    TRect d = Bounds(r.Left, copyTop + (r.Top - band.Top), r.Right - r.Left, r.Bottom - r.Top);
    TRect s = r, c = image;
    if (d.Top < r.Bottom && d.Bottom > r.Top)
        return;  // overlapping bands: a thumbnail too small for two strips shows one
    if (TKivBitmap::ClipBlitRects(d, s, c, target->ImageWidth(), target->ImageHeight(), target->ImageWidth(),
                                  target->ImageHeight()))
        target->Routines()->Copy(&target->GetWritableImageData(), &target->GetImageData(), d.Left, d.Top,
                                 d.Right - d.Left, d.Bottom - d.Top, s.Left, s.Top);
}

// ---- TPhotoListViewItem ----

TPhotoListViewItem::TPhotoListViewItem(TKivObjects* objects, TMusicListView* listView)
    : TThumbnailListViewItem(objects, listView) {}

TMusicListViewItem* TPhotoListViewItem::CreateChild() {
    auto* child = new TPhotoListViewItem(nullptr, ListView());
    child->OnItemActivated = OnItemActivated;
    return child;
}

void TPhotoListViewItem::Assign(TPersistent* source) {
    TThumbnailListViewItem::Assign(source);
    if (auto* photo = dynamic_cast<TPhotoListViewItem*>(source))
        IsVideo = photo->IsVideo;
}

void TPhotoListViewItem::BeginResize() {
    EnterAndBegin([this] { TThumbnailListViewItem::BeginResize(); });
}

void TPhotoListViewItem::EndResize() {
    // The priority comes back also when the base's end fails.
    TLeaveAtEnd leave;
    TThumbnailListViewItem::EndResize();
}

void TPhotoListViewItem::BeginChildUpdate() {
    EnterAndBegin([this] { TThumbnailListViewItem::BeginChildUpdate(); });
}

void TPhotoListViewItem::EndChildUpdate() {
    TLeaveAtEnd leave;
    TThumbnailListViewItem::EndChildUpdate();
}

void TPhotoListViewItem::ScrollTo(int32_t targetY, TPoint point, EFollowCursor follow, EScrollMotion motion,
                                  EHeaderRule header, int32_t extra) {
    TPriorityBracket bracket;
    TThumbnailListViewItem::ScrollTo(targetY, point, follow, motion, header, extra);
}

uint32_t TPhotoListViewItem::StripColour(uint8_t state) {
    TListViewStateTable table{};
    GetListViewStates(table);
    const uint8_t slot = ListViewSlot(table, (state & ~lfActive) & 0x1F, 2);
    return slot < ListViewPalette.size() ? ListViewPalette[slot] : 0;
}

void TPhotoListViewItem::PaintProgress(TKivBitmap* target, uint8_t state) {
    if (Kind() == 0) {
        PaintThumbnail(target, state);
        TThumbnailListView* list = ThumbnailListView();
        if (IsVideo && list) {
            const int32_t m = IsTVMode() ? 2 : 1;
            const int32_t x0 = list->ThumbnailCellLeft(), w = list->ThumbnailCellWidth(),
                          h = list->ThumbnailCellHeight();
            const TRect band = Bounds(x0 + m, m, w - 2 * m, StripHeight);
            PaintFilmStrip(target, band, StripColour(state), h - StripHeight - m);
        }
    }
    if (Kind() < 4)
        TMarkIconListViewItem::PaintProgress(target, state);
}

// ---- TPhotoListView ----

TMusicListViewItem* TPhotoListView::CreateItem() {
    auto* item = new TPhotoListViewItem(nullptr, this);
    item->OnItemActivated = OnItemActivated;
    return item;
}

// ---- TPhotoListViewEx ----

TPhotoListViewEx::TPhotoListViewEx(TKivObjects* objects) : TMusicListViewEx(objects) {
    CreateParts();
}

TMusicListHeaderClass TPhotoListViewEx::GetHeaderClass() const {
    return [](TKivObjects* objects) -> TMusicListHeader* { return new TPhotoListHeader(objects); };
}

TMusicListViewClass TPhotoListViewEx::GetListClass() const {
    return [](TKivObjects* objects) -> TMusicListView* { return new TPhotoListView(objects); };
}

TMusicListFooterClass TPhotoListViewEx::GetFooterClass() const {
    return [](TKivObjects* objects) -> TMusicListFooter* { return new TPhotoListFooter(objects); };
}

TPhotoListHeader* TPhotoListViewEx::PhotoHeader() const {
    return static_cast<TPhotoListHeader*>(Header());
}

TPhotoListView* TPhotoListViewEx::PhotoList() const {
    return static_cast<TPhotoListView*>(List());
}

TPhotoListFooter* TPhotoListViewEx::PhotoFooter() const {
    return static_cast<TPhotoListFooter*>(Footer());
}
