#pragma once
// Unit MusicListViewItem: TMusicListViewItem, one row of TMusicListView: flap
// column, number column (a state picture with a three-digit number), caption
// (word-wrapped in one row height, cut with "...") and thin progress bars.
//
// Look: five look bits (0 hovered, 1 marked, 2 active, 3 alternate, 4 list
// active) give the effective state 0-31 that picks every colour and picture
// from the list's state tables. A row keeps no composed picture: it paints
// into the list's shared RowBuffer and copies the clipped part into the
// panel. Its own image holds only the caption text, rebuilt (RenderState)
// when a look change marked it dirty and the row is about to show.
//
// Split by concern: MusicListViewItem.cpp (life cycle, setters, active and
// open bookkeeping), MusicListViewItem_Paint.cpp (RenderState, Paint and its
// parts, compositing), MusicListViewItem_Children.cpp (child rows and their
// layout), MusicListViewItem_Expand.cpp (expand and fold animations),
// MusicListViewItem_Scroll.cpp (visibility, scrolling the row into place,
// the cursor on the row), MusicListViewItem_Mouse.cpp (hover, press, click,
// marking gestures, the right-click menu, drag start, hit area, drops and
// insertion gaps, the rename hooks).
//
// Child rows: a group row holds its entries in ChildContainer, a panel placed
// at the row top (the row's own height) that stacks them. The row's height
// decides how much of it shows: the row top alone (folded; the state right
// after children are added) or the row top plus the container (expanded).
// Expanded and folded are read from the heights, never stored.
//
// Ownership: a row owns its NumberBitmap; it borrows the list's pictures.
// Freeing a row drops every reference the list holds to it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Browser/ListView/MusicListView.h"

// The item base; adds nothing.
class TDisplayListViewItem : public TKivBitmap {
public:
    explicit TDisplayListViewItem(TKivObjects* objects = nullptr) : TKivBitmap(objects) {}
};

// Look bits of Flags.
enum : uint8_t {
    lfHovered = 0x01,
    lfMarked = 0x02,
    lfActive = 0x04,
    lfAlternate = 0x08,
    lfListActive = 0x10,
};

enum class EParentRowSlide : uint8_t { In, Reverse };
// Whether a scroll drags the mouse pointer along with the row.
enum class EFollowCursor : uint8_t { No, Yes };
// Whether an expand first scrolls the row to the top.
enum class EScrollFirst : uint8_t { No, Yes };
// Whether a fold keeps the row at least one row below the list's top.
enum class EKeepVisible : uint8_t { No, Yes };
// Whether a scroll may uncover the list's header above the first row.
enum class EHeaderRule : uint8_t { Hidden, Allowed };
// Where a row lies against the list window (GetVisibility).
enum EItemVisibility : int32_t {
    ivFull = 0,       // own row fully visible
    ivOutside = 1,    // entirely above or below
    ivCutTop = 2,     // cut at the top edge
    ivCutBottom = 3,  // cut at the bottom edge
};

class TMusicListViewItem : public TDisplayListViewItem {
public:
    static constexpr uint16_t MaxProgress = 999;
    static constexpr uint8_t DefaultDimAlpha = 128;

    TMusicListViewItem(TKivObjects* objects, TMusicListView* listView);
    ~TMusicListViewItem() override;
    void BeforeDestruction() override;

    TMusicListView* ListView() const { return m_ListView; }
    const TDbId& DbId() const { return m_DbId; }
    void SetDbId(const TDbId& value) { m_DbId = value; }

    // ---- look state ----
    uint8_t GetFlags() const { return m_Flags; }
    uint8_t EffectiveState() const;
    bool IsActive() const { return (m_Flags & lfActive) != 0; }
    bool IsListActive() const { return (m_Flags & lfListActive) != 0; }
    bool IsAlternate() const { return (m_Flags & lfAlternate) != 0; }
    bool IsHovered() const { return (m_Flags & lfHovered) != 0; }
    bool IsMarked() const { return (m_Flags & lfMarked) != 0; }
    const std::string& GetCaption() const { return m_Caption; }
    uint8_t Kind() const { return m_Kind; }
    int32_t Number() const { return m_Number; }
    bool Empty() const { return m_Empty; }
    bool Open() const { return m_Open; }
    bool Dimmed() const { return m_Dimmed; }
    bool Shaded() const { return m_Shaded; }
    bool MarkerShown() const { return m_MarkerShown; }
    bool Pressed() const { return m_Pressed; }
    bool StateDirty() const { return m_StateDirty; }
    uint16_t Progress() const { return m_Progress; }
    uint16_t PlayProgress() const { return m_PlayProgress; }
    uint8_t GetDimAlpha() const { return m_DimAlpha; }
    // Whether a descendant draws its own picture in place of the number
    // picture; never while a list drag ghost is the window's drag source and
    // the list opens insertion gaps, since the gap picture takes that place.
    bool HasPicture() const;
    TKivBitmap* NumberBitmap() const { return m_NumberBitmap; }
    int32_t GetProgressThickness() const;
    // The row whose child container holds this row, else nil.
    virtual TMusicListViewItem* GetParentItem() const;
    bool HasChildContainer() const { return m_ChildContainer != nullptr; }
    TDisplayListViewPanel* ChildContainer() const { return m_ChildContainer; }
    bool HasOpenContent() const;
    uint8_t LocationType = 0;
    bool InvertActive = false;
    // Insertion gaps the row drag code opens above and below the row while a
    // list drag ghost moves over it: height in pixels, picture set 0-3 and the
    // tick the opening started. Unless the row is empty, a gap above pushes
    // the row's own picture down.
    bool GapAboveOpen = false;
    bool GapBelowOpen = false;
    int32_t GapAbove = 0, GapAboveKind = 0, GapAboveTick = 0;
    int32_t GapBelow = 0, GapBelowKind = 0, GapBelowTick = 0;

    void SetActive(bool value);
    void SetCaption(const std::string& value);
    void SetKind(uint8_t value);
    void SetListActive(bool value);
    void SetAlternate(bool value);
    void SetHovered(bool value);
    void SetMarked(bool value);
    void SetEmpty(bool value);
    void SetNumber(int32_t value);
    void SetOpen(bool value);
    void SetDimmed(bool value);
    void SetShaded(bool value);
    void SetMarkerShown(bool value);
    void SetHasPicture(bool value) { m_HasPictureFlag = value; }
    void SetPressed(bool value);
    void SetProgress(uint16_t value);
    void SetPlayProgress(uint16_t value);
    // The row top of this row and of every child row (the container moves
    // with it; an expanded row stays expanded, a folded one folded).
    virtual void SetItemHeight(int32_t value);
    // Copies the look and id of source (nothing for nullptr).
    void Assign(TPersistent* source) override;

    // ---- painting ----
    // The pictures of a state; descendants swap in variants (coloured rows).
    virtual TKivBitmap* GetStateImage(uint8_t state) const;
    virtual TKivBitmap* GetGroupFlapImage(uint8_t state) const;
    virtual TKivBitmap* GetItemFlapImage(uint8_t state) const;
    // A colour of the plain-row (Plain) or group-row (Group) state table for
    // state, column 0-6.
    enum class EStateTable : uint8_t { Plain, Group };
    static uint32_t StateColour(EStateTable table, uint8_t state, int column);
    void InvalidateState();
    void UpdateStateImage();
    // Rebuilds the number picture and the caption image for state.
    void RenderState(TKivBitmap* rowBuffer, uint8_t state);
    // The row into target (the row buffer).
    void Paint(TKivBitmap* target);
    virtual void PaintProgress(TKivBitmap* target, uint8_t state);
    void PaintMarker(TKivBitmap* target, uint8_t state);
    void PaintInsertImage(TKivBitmap* target, TKivBitmap* picture);
    // The frame of gap picture set kind for a gap height pixels high: the
    // frame before the first of frames 1-9 taller than the gap, else the
    // last; nullptr without a list or for a missing set or frame.
    TKivBitmap* GapPicture(int32_t kind, int32_t height) const;
    // The parent row (arrow and the name of the list's ParentDbId) into
    // target, in the looks of the raw Flags.
    void PaintParentRow(TKivBitmap* target);
    // Slides the parent row's arrow over the number column (reverse: out of
    // it) in durationMs on Platform::Clock(), repainting the list each step;
    // the offset is 0 again at the end. Only for the list's ParentRowItem.
    void SlideParentRow(EParentRowSlide direction, int32_t durationMs);
    // Filled width of a bar of width over value 0-999, rounded half up.
    static int32_t FilledWidth(int32_t value, int32_t width);
    // The bar width W of PaintProgress.
    int32_t ProgressWidth() const;

    void DoBoundsChanged(bool moved, bool resized) override;
    void PaintImageTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                      const TRect& clipRect) override;
    void BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                const TRect& clipRect) override;
    // While one lives, a plain row paints into the row buffer only the
    // columns its copy keeps (the rest of the scratch buffer is left as it
    // was): a list repainting a narrow band of itself then pays for the band
    // alone. The kept columns come out as a whole-row paint leaves them.
    class TNarrowRowPaint {
    public:
        TNarrowRowPaint();
        ~TNarrowRowPaint();
        TNarrowRowPaint(const TNarrowRowPaint&) = delete;
        TNarrowRowPaint& operator=(const TNarrowRowPaint&) = delete;
    };

    TMusicListView::TItemActivatedEvent OnItemActivated;

    // ---- child rows ----
    void EnsureChildContainer();
    // A new child row after the others; the row stays folded.
    TMusicListViewItem* AddChild();
    // A new row of this row's list, not yet parented; descendants return
    // their own row class.
    virtual TMusicListViewItem* CreateChild();
    // Frees child; the container goes with its last child.
    void RemoveChildItem(TMusicListViewItem* child);
    // Frees every child row; the row is one row high again (two as the
    // list's parent row).
    virtual void Collapse();
    // Batch changes of the child rows: one re-layout at the end; the height
    // is not refitted.
    void BeginUpdate();
    void EndUpdate();
    void RefitHeight();
    // Height := container top + container height.
    void FitHeightToChildren();
    virtual void BeginResize();
    virtual void EndResize();
    virtual void BeginChildUpdate();
    virtual void EndChildUpdate();
    virtual int32_t GetChildCount() const;
    // Raises EKivFatal "<class>.Items[<index>]: Index out of bounds" without
    // children, the toolkit's index error outside them.
    virtual TMusicListViewItem* GetChild(int32_t index) const;
    virtual TMusicListViewItem* GetLastChild() const;
    virtual bool IsChildListEmpty() const;
    int32_t IndexOfChild(const TMusicListViewItem* child) const;
    // The first child with the same GroupId and FileId, else -1.
    int32_t IndexOfChildDbId(const TDbId& dbId) const;
    // The container top: the height of the row's own part.
    int32_t RowTop() const;
    bool IsExpanded() const;

    // ---- mouse, drag and drop (PC presentation) ----
    void DoMouseInside(TKivBitmap* previous) override;
    void DoMouseOutside(TKivBitmap* next) override;
    virtual void MouseEnter();
    virtual void MouseLeave();
    void DoCaptureRelease(TKivBitmap* next) override;
    void DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void DoMouseMove(TShiftState shift, int32_t x, int32_t y) override;
    // Without a drag only the caption row is hit; during a drag the area is
    // shifted down by half a row, so the pointer between two rows picks the
    // row the drop goes under.
    bool ContainsPoint(int32_t x, int32_t y) const override;
    bool PointInImage(int32_t x, int32_t y) const override;
    void DoDragEnter(TKivBitmap* other, TKivBitmap* previous) override;
    void DoDragLeave(TKivBitmap* other, TKivBitmap* next) override;
    void DoDragDrop(TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                    int32_t grabX, int32_t grabY) override;
    // ---- rename hooks ----
    // Asks the list to rename this row where it stands.
    void BeginRename();
    // OnGetEditText fills text; the caption is cleared so that the editor
    // alone shows the text.
    void FetchEditText(std::string& text);
    // OnItemRenamed with newText ('' when cancelled), then the caption shows
    // the id's name (the owner renames the id when it takes the name).
    void FinishRename(const std::string& newText);
    // Whether the row may be dragged at all; a descendant holds a row back
    // until it is ready to be dragged.
    virtual bool DragAllowed() const { return true; }
    // The list's queries; each refuses without its event (CanDrag also
    // without DragAllowed).
    bool CanDrag();
    bool CanDrop(TKivBitmap* source);
    bool CanPopup();
    // The strings the owner attaches to the row (file paths for a drag out).
    void GetPopupEntries(std::vector<std::string>& entries);
    enum class EGapSide : uint8_t { Above, Below };
    enum class EGapMotion : uint8_t { Immediate, Animate };
    // A gap opens with the picture set of the source ghost's marked count;
    // Immediate reaches its full height at the next step.
    void OpenInsertGap(EGapSide side, EGapMotion motion, TKivBitmap* source);
    void CloseInsertGap(EGapSide side, EGapMotion motion);
    // One step of the gaps (each adds the whole time since its start again,
    // so a gap accelerates); the next follows GapFrameMs later on the
    // window's timer until the gaps are settled. Ticks are compared as
    // wrapping 32-bit values.
    void AnimateInsertGaps();
    static constexpr int32_t GapFrameMs = 10;
    bool ModifierHandled() const { return m_ModifierHandled; }
    // The drag threshold: a move of more than this many pixels on either
    // axis from the press starts a drag.
    static constexpr int32_t DragThreshold = 4;
    static constexpr uint32_t GapStepDivisor = 30;
    static constexpr uint32_t GapImmediateMs = 10000;

    // ---- expand and fold ----
    void Expand(EScrollMotion motion);
    // Opens the children under the row; the rows below move down.
    void ExpandEx(TPoint point, EFollowCursor follow, EScrollFirst scrollFirst, EScrollMotion motion);
    // Opens the children; the row and what lies above move up.
    void ExpandKeepingBelow(EScrollMotion motion);
    void Fold(EScrollMotion motion);
    // Closes the children; the rows below move up. durationMs 0: by distance.
    void FoldEx(TPoint point, EFollowCursor follow, EKeepVisible keepVisible, EScrollMotion motion,
                int32_t durationMs);
    // Closes the children; the row and what lies above move down.
    void FoldKeepingBelow(EScrollMotion motion, int32_t durationMs);
    static constexpr int32_t ExpandK = 2800, FoldK = 2700, KeepingBelowK = 2200, ScrollK = 2200;
    // The picture an expand or fold moves (a snapshot of the children that
    // fit, or the container itself); nil outside an animation. For tests.
    TKivBitmap* AnimatedPicture() const { return m_AnimatedPicture; }

    // ---- position and scrolling (list coordinates) ----
    int32_t GetTopInList() const;
    int32_t GetSpaceBelowTop() const;
    virtual int32_t GetVisibility() const;
    virtual bool IsFullyVisible() const;
    virtual bool IsAboveView() const;
    virtual bool IsBelowView() const;
    virtual bool IsUnderCursor() const;
    virtual void ScrollTo(int32_t targetY, TPoint point, EFollowCursor follow, EScrollMotion motion,
                          EHeaderRule header, int32_t extra);
    virtual void ScrollToEx(int32_t targetY, TPoint point, EFollowCursor follow, EScrollMotion motion,
                            EHeaderRule header);
    void ScrollToTop(TPoint point, EFollowCursor follow, EScrollMotion motion);
    void ScrollToCenter(TPoint point, EFollowCursor follow, EScrollMotion motion);
    void ScrollBelowFirstRow(TPoint point, EFollowCursor follow, EScrollMotion motion);
    void ScrollIntoView(TPoint point, EFollowCursor follow, EScrollMotion motion);
    void ScrollRowUp(TPoint point, EFollowCursor follow, EScrollMotion motion, EHeaderRule header);
    void ScrollRowDown(TPoint point, EFollowCursor follow, EScrollMotion motion, EHeaderRule header);
    // The list's selection moves to this row, which lands where it was.
    void MoveSelectionHere(TPoint point, EFollowCursor follow, EScrollMotion motion);
    void MoveCursorToItem(EScrollMotion motion);
    void MoveCursorToPoint(TPoint point, EScrollMotion motion);
    // While a scroll follows the pointer: when the pointer is within 4 px of
    // point, moves it to the row's screen position + offset and answers true;
    // else false (the user took the mouse).
    bool KeepCursorOnItem(TPoint offset, TPoint& point);

protected:
    // The number-column and flap pictures Paint draws for state s.
    virtual void GetRowPictures(uint8_t s, TKivBitmap*& number, TKivBitmap*& flap) const;

private:
    void ChildResized(TObject* sender);
    void ContainerMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    TKivBitmap* BuildSnapshot();
    bool DragActive() const;
    void GapStep(TObject* sender, int64_t time, intptr_t tag);
    void MarkRange();
    void StartRowDrag();
    // Runs an expand (fold) over distance: apply(offset) every frame.
    void Animate(int32_t distance, int32_t durationMs, const std::function<void(int32_t)>& apply);
    void SetFlagBit(uint8_t bit, bool value);
    // Copies the top-left part of buffer the size of area to area of target.
    void CopyRow(TKivBitmap* target, TKivBitmap* buffer, const TRect& area, const TRect& clipRect);
    void PaintGap(TKivBitmap* target, TKivBitmap* buffer, const TRect& area, int32_t kind,
                  const TRect& clipRect);

    TMusicListView* m_ListView;  // not owned
    std::string m_Caption;
    bool m_StateDirty = true;
    TKivBitmap* m_NumberBitmap = nullptr;  // owned
    int32_t m_Number = 0;
    uint8_t m_Kind = 0;
    uint8_t m_Flags = 0;
    bool m_Pressed = false;
    bool m_ModifierHandled = false;
    TPoint m_PressPoint{};
    TKivObjects* m_GapSteps = nullptr;  // owned: the pending gap step goes with the row
    bool m_Empty = false;
    bool m_Open = false;
    bool m_Dimmed = false;
    bool m_Shaded = false;
    bool m_MarkerShown = false;
    bool m_Destroying = false;
    uint8_t m_DimAlpha = DefaultDimAlpha;
    TDbId m_DbId;
    uint16_t m_Progress = 0;
    uint16_t m_PlayProgress = 0;
    bool m_HasPictureFlag = false;
    TDisplayListViewPanel* m_ChildContainer = nullptr;  // owned, with the child rows
    TKivBitmap* m_AnimatedPicture = nullptr;
    int32_t m_UpdateCount = 0;
};
