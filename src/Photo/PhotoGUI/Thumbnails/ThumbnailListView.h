#pragma once
// Unit ThumbnailListView: list rows that show a thumbnail of their file.
// TThumbnailListView is the photo browser's list; the form hands it the
// collection model's thumbnail container. TThumbnailListViewItem holds one
// record of that container with one lock of its own, draws a framed
// placeholder until the record is ready and then the picture, and withdraws
// its request when it goes away before the thumbnail was made.
//
// The thumbnail cell of a row is its number column: from the flap's width,
// the number column's width wide and one row high. A descendant's row paint
// (PaintProgress) calls PaintThumbnail to fill it.
//
// Records and the store: a record may go back to the store (and be freed) at
// its last unlock, so a row clears its field before that unlock and never
// reads the record afterwards. A row unlocks its record through the store it
// locked it in and keeps that store alive meanwhile, so a row that outlives
// the list's container (or sees it replaced) never unlocks into the wrong
// store or touches a freed one.
//
// WaitingItems: the rows that hold a record they requested themselves (not a
// record taken over by Assign); the form finds the rows to repaint there when
// the container announces a finished record. A row knows its place in the
// list, so joining and leaving cost the same in a list of any size; the order
// of the rows in it is not kept.
//
// Scaled copies: a box that differs from the thumbnail's edge shows the
// record smoothly scaled. A row keeps its scaled picture while it holds the
// same record and the box keeps its size, so a repaint is a plain copy; the
// list bounds the bytes all rows keep (ScaledCopyBudget) and drops the copies
// of the rows drawn longest ago first.
//
// Ownership: as TMarkIconListView / THierarchicalListViewItem; the list owns
// WaitingItems (not the rows in it). Thread: main thread, like every node.

#include <cstdint>
#include <vector>

#include "Browser/ListView/HierarchicalListView.h"
#include "Browser/ListView/MarkIconListView.h"
#include "Photo/PhotoGUI/Thumbnails/ThumbnailContainer.h"

class TThumbnailListViewItem;

class TThumbnailListView : public TMarkIconListView {
public:
    explicit TThumbnailListView(TKivObjects* objects = nullptr);
    ~TThumbnailListView() override;
    // Frees the rows while the container and WaitingItems are still there.
    void BeforeDestruction() override;

    // A new TThumbnailListViewItem of the list (not yet parented).
    TMusicListViewItem* CreateItem() override;

    // The rows that hold a record they requested themselves, in no order.
    const std::vector<TThumbnailListViewItem*>& WaitingItems() const { return m_WaitingItems; }
    // The thumbnail container; nil until the form sets it.
    IThumbnailContainer* Container() const { return m_Container.get(); }
    // Takes a reference of its own (nil drops it). Rows keep the store they
    // locked their records in, so a change does not strand their locks.
    void SetContainer(IThumbnailContainer* value);

    // The thumbnail cell of a row, in row coordinates: left offset, width
    // and height in pixels (the number column, one row high).
    int32_t ThumbnailCellLeft() const { return FlapWidth(); }
    int32_t ThumbnailCellWidth() const { return NumberWidth(); }
    int32_t ThumbnailCellHeight() const { return RowHeight(); }

    // The bytes of scaled thumbnails all rows of the list keep at most.
    static constexpr size_t ScaledCopyBudget = size_t(4) << 20;
    // The bytes of scaled thumbnails the rows keep now.
    size_t ScaledCopyBytes() const { return m_ScaledBytes; }

private:
    friend class TThumbnailListViewItem;
    void AddWaitingItem(TThumbnailListViewItem* item);
    void RemoveWaitingItem(TThumbnailListViewItem* item);
    // The row's scaled copy was just drawn: it becomes the newest, and the
    // oldest copies of other rows go while the budget is exceeded.
    void KeepScaled(TThumbnailListViewItem* item);
    // Frees the row's scaled copy (nothing when it has none).
    void DropScaled(TThumbnailListViewItem* item);
    void UnlinkScaled(TThumbnailListViewItem* item);

    std::vector<TThumbnailListViewItem*> m_WaitingItems;
    // The rows with a scaled copy, newest first, and the bytes they keep.
    TThumbnailListViewItem* m_ScaledNewest = nullptr;
    TThumbnailListViewItem* m_ScaledOldest = nullptr;
    size_t m_ScaledBytes = 0;
    TKivThumbnailsRef<IThumbnailContainer> m_Container;
    bool m_Destroying = false;
};

// Whether DrawThumbnail draws the row as marked.
enum class EThumbnailMark : uint8_t { Plain, Marked };

class TThumbnailListViewItem : public THierarchicalListViewItem {
public:
    // The half-opaque cover of a marked row's thumbnail.
    static constexpr uint32_t MarkedCoverAlpha = 0x7F;

    TThumbnailListViewItem(TKivObjects* objects, TMusicListView* listView);
    // Destroy: withdraws the request of an own record that is not ready and
    // that only the request and this row hold (LockCount 2 or less), then
    // unlocks the record.
    ~TThumbnailListViewItem() override;
    // Leaves WaitingItems (own records only), then the base's.
    void BeforeDestruction() override;

    // The row's list as a thumbnail list; nil in any other list.
    TThumbnailListView* ThumbnailListView() const { return m_ThumbnailListView; }
    // The record shown (one lock of this row on it), nil when none.
    PKivThumbnail Thumbnail() const { return m_Thumbnail; }
    // The record was taken over from another row by Assign, not requested.
    bool Borrowed() const { return m_Borrowed; }
    // True inside BeginResize ... EndResize and BeginChildUpdate ...
    // EndChildUpdate, for descendants to consult.
    bool Updating() const { return m_Updating; }

    void BeginResize() override;
    void EndResize() override;
    void BeginChildUpdate() override;
    void EndChildUpdate() override;
    // The base's; from another thumbnail row also its record, Borrowed when
    // that record differs from this row's.
    void Assign(TPersistent* source) override;
    // The base's inside the container's cancel batch (closed also when the
    // base raises), so the withdrawn requests of the freed children are
    // handled together at the end.
    void Collapse() override;
    // A new TThumbnailListViewItem of the row's list, not yet parented.
    TMusicListViewItem* CreateChild() override;
    // The thumbnail cell into target (the row buffer) in the look of state:
    // a frame 1 (PC) or 2 (TV) pixels wide in the state's colour, the
    // thumbnail or its placeholder inside it.
    virtual void PaintThumbnail(TKivBitmap* target, uint8_t state);

    // Another record for the row (nothing when it is the current one): the
    // old one unlocked, the new one locked (none without a container); an
    // own record puts the row into WaitingItems, nil or a borrowed one takes
    // it out; the row's look is repainted.
    void SetThumbnail(PKivThumbnail value);
    // The row has a record and the record's image is complete.
    bool IsThumbnailReady() const;
    // A row can be dragged only once its thumbnail is ready.
    bool DragAllowed() const override;
    // The record (or the placeholder) into target at (x, y), in the box that
    // leaves the same margin on the far sides of the cell; only with a
    // container. Nothing of the box is drawn outside target.
    void DrawThumbnail(const TKivBitmapData& target, int32_t x, EThumbnailMark mark, int32_t y);
    // The row keeps the record scaled to its box (for tests and benchmarks).
    bool HasScaledCopy() const { return !m_Scaled.empty(); }

private:
    friend class TThumbnailListView;
    // Unlocks the row's record: the field is cleared first (the record may
    // go back to the store at this unlock).
    void ReleaseThumbnail();
    // Joins WaitingItems with a record of its own, leaves it otherwise.
    void UpdateWaiting();
    // The record's image (source) scaled to width x height, made when the
    // row has no copy of that size.
    TKivBitmapData ScaledImage(const TKivBlitRoutines* routines, const TKivBitmapData& source, int32_t width,
                               int32_t height);

    TThumbnailListView* m_ThumbnailListView;  // not owned
    PKivThumbnail m_Thumbnail = nullptr;
    bool m_Borrowed = false;
    bool m_Updating = false;
    // The store the record is locked in, kept alive while the lock lasts.
    TKivThumbnailsRef<IThumbnailContainer> m_Store;
    // The row's place in the list's WaitingItems, -1 when not in it.
    int32_t m_WaitingIndex = -1;
    // The record scaled to the box last drawn (24 bits, rows padded to 4
    // bytes) and its size; empty when none. Linked into the list's copies.
    std::vector<uint8_t> m_Scaled;
    int32_t m_ScaledWidth = 0;
    int32_t m_ScaledHeight = 0;
    TThumbnailListViewItem* m_ScaledNewer = nullptr;
    TThumbnailListViewItem* m_ScaledOlder = nullptr;
};
