#pragma once
// Unit MusicListView: TMusicListView, the scrolling list of every browser and
// photo screen, with its parts: the scrolled panel (header, rows, filler), the
// shared one-row scratch buffer the rows paint through, the scroll thumb and
// the two scroll-track markers.
//
// Layout: with H the list height, h the row height, the header is H - 2h high
// and the filler H - h, so the panel scrolls from "header fully shown, first
// row two rows above the bottom" to "last row at the top, filler below it".
// The panel top T is 0 or negative; scrolling only moves T, never re-lays out
// the rows.
//
// The class is split by concern: MusicListView.cpp (tree, item access,
// updates), MusicListView_Skin.cpp (skin tables), MusicListView_Scroll.cpp
// (clamping, wheel, thumb, snap, markers), MusicListView_Motion.cpp (fades,
// cursor glide, the shared eased loop), MusicListView_Active.cpp (the focused
// look, hover, the cursor brought to the list), MusicListView_Selection.cpp
// (the selection, its steps and its anchor, the parent row),
// MusicListView_Marking.cpp (the marked rows), MusicListView_Drag.cpp (the
// list's and the filler's drag hooks, drag notifications, the pending drop),
// MusicListView_Popup.cpp (the list's one pop-up menu), MusicListView_Rename.cpp
// (renaming a row where it stands), MusicListView_Compose.cpp (the buffer
// moved in place after a scroll).
//
// Ownership: the list owns its parts, the rows (freed from the last to the
// first by Clear and on destruction) and its working lists; the skin bitmaps
// belong to the Bitmaps collection and are only referenced.
// Thread: main thread, like every node. Animations block the caller and run
// on Platform::Clock(), so tests drive them with the fake clock.

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Graphics/KivBitmap.h"
#include "Graphics/MusicDisplay.h"
#include "MediaLibrary/DbId.h"

class TDisplayListViewEdit;
class TMusicListView;
class TMusicListViewItem;
class TMusicListViewRightClickMenu;
class TScreenKeyboard;
enum class TInputKeyKind;

// The list-view base; adds nothing.
class TDisplayListView : public TPresentKivDarkenBitmap {
public:
    explicit TDisplayListView(TKivObjects* objects = nullptr) : TPresentKivDarkenBitmap(objects) {}
};

// The scrolled panel: its height is always the sum of its visible children's
// heights; while the host window drags something, every point below its top
// within its width is inside, so a drop below the last row lands on it.
class TDisplayListViewPanel : public TKivBitmap {
public:
    explicit TDisplayListViewPanel(TKivObjects* objects = nullptr);
    // A move alone (a scroll step) leaves the rows where they are: they are
    // laid out against the panel's size only, so the walk over every row is
    // skipped while the last layout left nothing to change.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void AlignChildren() override;
    void ChildChanged(TKivBitmap* child) override;
    bool ContainsPoint(int32_t x, int32_t y) const override;
    // The children before the rows (the list's header and filler).
    void SetLeadingCount(int32_t value) { m_LeadingCount = value; }
    // The first row (counted from 0 after the leading children) whose flowed
    // area reaches below panel coordinate y, found by binary search on the
    // flowed tops; the row count when none.
    int32_t FirstRowReaching(int32_t y) const;
    // Paints the leading children and only the rows that meet the painted
    // band, so rows outside the clip cost nothing per frame.
    void PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                         const TRect& clipRect) override;

protected:
    void AddChild(TKivBitmap* child) override;
    void RemoveChild(TKivBitmap* child) override;

private:
    void PaintChild(TKivBitmap* child, TKivBitmap* target, const TRect& destRect, const TRect& srcRect);
    bool m_InAlign = false;
    // Set by every change a layout may have to follow, cleared by a layout
    // walk that changed nothing: a walk on a move is skipped only then, when
    // it would change nothing either.
    bool m_LayoutStale = true;
    bool m_MovingOnly = false;
    // During a layout walk: the index after the last child that reported
    // its placement.
    bool PlacedInOrder(const TKivBitmap* child);
    bool m_Walking = false;
    int32_t m_NextPlaced = 0;
    int32_t m_LeadingCount = 0;
};

// The area above the first row; holds the hidden HeaderItem.
class TMusicListViewHeader : public TKivBitmap {
public:
    explicit TMusicListViewHeader(TMusicListView* listView);
    ~TMusicListViewHeader() override;
    TMusicListView* ListView() const { return m_ListView; }
    TMusicListViewItem* HeaderItem() const { return m_HeaderItem; }
    bool ShowRows = false;

private:
    TMusicListView* m_ListView;
    TMusicListViewItem* m_HeaderItem = nullptr;  // owned
};

// The scroll thumb: top cap, whole body tiles, bottom cap, drawn onto the list
// at opacity 200 of 255.
class TMusicListViewScrollBar : public TPresentKivBitmap {
public:
    static constexpr uint8_t Opacity = 200;
    explicit TMusicListViewScrollBar(TKivObjects* objects = nullptr);
    ~TMusicListViewScrollBar() override;
    void ApplyBitmaps(TKivBitmaps* value) override;
    void ChangePresent(bool value) override;
    void DoBoundsChanged(bool moved, bool resized) override;
    void UpdateBuffer() override;
    void BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                const TRect& clipRect) override;
    bool PartsDirty() const { return m_PartsDirty; }

private:
    void BuildParts();
    TKivBitmap* m_TopCap;
    TKivBitmap* m_Body;
    TKivBitmap* m_BottomCap;
    bool m_PartsDirty = false;
};

// A triangle on the scroll track: a keyed copy whose key colour is the
// image's top-left pixel; draws nothing unless both sides are 24-bit.
class TLGMarkerIcon : public TKivBitmap {
public:
    explicit TLGMarkerIcon(TKivObjects* objects = nullptr);
    void BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                const TRect& clipRect) override;
};

// The skin tables, indexed as the list and its rows need them; every entry a
// bitmap of the Bitmaps collection or nullptr.
struct TMusicListViewSkin {
    static constexpr int KindCount = 6, StateCount = 32, ColourCount = 4, InsertKinds = 4, InsertFrames = 10;
    std::array<std::array<TKivBitmap*, StateCount>, KindCount> StateImages{};
    std::array<TKivBitmap*, StateCount> GroupFlapImages{}, ItemFlapImages{};
    std::array<std::array<TKivBitmap*, StateCount>, ColourCount> ColourFavouriteImages{},
        ColourFavouriteDimImages{}, ColourGroupFlapImages{}, ColourItemFlapImages{};
    std::array<std::array<TKivBitmap*, InsertFrames>, InsertKinds> DragInsertImages{};
    TKivBitmap* InsertUpImage = nullptr;
    TKivBitmap* InsertLeftImage = nullptr;
    TKivBitmap* MarkerImage = nullptr;
};

enum class EListLook : uint8_t { Inactive, Active };
enum class EScrollMotion : uint8_t { Jump, Animate };
enum class EGlideAxis : uint8_t { Horizontal = 0, Vertical = 1, Both = 2 };
// Whether a step past the last (first) row continues at the other end.
enum class EWrap : uint8_t { Stop, Around };
// Whether a marking change reports through OnMarkChange.
enum class EMarkNotify : uint8_t { Notify, Silent };
// Which marks survive marking a file row: all, or those under the same parent.
enum class EMarkScope : uint8_t { Any, SameParentOnly };
// The parent row's arrow: up (leave the level) or left (back to the group).
enum class EParentArrow : uint8_t { Up, Left };
// Whether the cursor glides to the list only from inside its column.
enum class EGlideForce : uint8_t { IfInColumn, Always };
// How an eased loop ends: once the time is up, or also as soon as the easing
// reports the whole distance.
enum class EEaseEnd : uint8_t { AtDuration, AtDistance };

class TMusicListView : public TDisplayListView {
public:
    static constexpr int32_t InitialPanelHeight = 65536;
    static constexpr int32_t FrameMs = 10;
    static constexpr int32_t FadeDurationMs = 500;
    static constexpr int32_t GlideDurationMs = 500;
    static constexpr int32_t GlideStepMs = 10;

    explicit TMusicListView(TKivObjects* objects = nullptr);
    ~TMusicListView() override;
    void BeforeDestruction() override;

    // ---- tree and item access ----
    TKivBitmap* RowBuffer() const { return m_RowBuffer; }
    TDisplayListViewPanel* Panel() const { return m_Panel; }
    TMusicListViewHeader* Header() const { return m_Header; }
    TKivBitmap* Filler() const { return m_Filler; }
    TMusicListViewScrollBar* ScrollBar() const { return m_ScrollBar; }
    TLGMarkerIcon* TrackMarker() const { return m_TrackMarker; }
    TLGMarkerIcon* ThumbMarker() const { return m_ThumbMarker; }
    int32_t LeadingCount() const { return m_LeadingCount; }

    int32_t GetCount() const;
    // Raises the toolkit's child-index error for an index outside the rows.
    TMusicListViewItem* GetItem(int32_t index) const;
    TMusicListViewItem* GetLastItem() const;
    int32_t IndexOf(const TKivBitmap* item) const;
    // -1 at once for a one-row list asked for a Kind-4 id; else the first row
    // with the same GroupId and FileId.
    int32_t IndexOfDbId(const TDbId& dbId) const;
    bool IsEmpty() const;
    int32_t GetItemHeight() const { return m_RowBuffer ? m_RowBuffer->Height() : 0; }
    // The first row whose flowed area reaches below panel coordinate y (a
    // binary search over the flowed tops); GetCount() when none.
    int32_t FirstRowReaching(int32_t y) const;

    // A new row of the list (not yet parented); the caller parents it.
    virtual TMusicListViewItem* CreateItem();
    // CreateItem parented to the panel, after the existing rows.
    TMusicListViewItem* AddItem();
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    void BeginLayout() { ++m_LayoutLock; }
    void EndLayout();
    int32_t LayoutLock() const { return m_LayoutLock; }

    // ---- skin ----
    void ApplyBitmaps(TKivBitmaps* value) override;
    const TMusicListViewSkin& Skin() const { return m_Skin; }
    int32_t NumberWidth() const { return m_NumberWidth; }
    int32_t RowHeight() const { return m_RowHeight; }
    int32_t FlapWidth() const { return m_FlapWidth; }
    int32_t TextMargin() const { return m_TextMargin; }
    int32_t RowGap() const { return m_RowGap; }

    // ---- layout and scrolling ----
    // Composing the whole buffer right after the panel alone moved (a scroll
    // step), the kept pixels are moved and only the exposed band and the
    // areas of the thumb and the track marker are painted again; the buffer
    // ends as a full composition leaves it. Anything else composes in full.
    void PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                         const TRect& clipRect) override;
    // A whole blit into the window's pixels that composes such a step first
    // copies each kept line there as it is moved (while it is in the cache),
    // then only the areas painted again: one pass over the list instead of
    // two. The window ends with the buffer's pixels, as a plain blit leaves it.
    void BitBltToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                    const TRect& clipRect) override;
    void DrawToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                  const TRect& clipRect) override;
    // How many compositions moved the buffer in place (for tests and diagnostics).
    int32_t MovedCompositions() const { return m_MovedCompositions; }
    // How many of them copied the kept lines straight into a window's pixels.
    int32_t MovesCopiedToWindow() const { return m_MovesCopiedToWindow; }
    void DoBoundsChanged(bool moved, bool resized) override;
    bool PointInImage(int32_t x, int32_t y) const override;
    void ChangePresent(bool value) override;
    void ClampScroll();
    void MouseWheel(TObject* sender, TShiftState shift, int32_t wheelDelta, int32_t x, int32_t y);
    void UpdateScrollBar();
    void UpdateScrollFlags();
    void ThumbMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void ThumbMouseMove(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    void ThumbMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    void ThumbCaptureRelease(TObject* sender, TKivBitmap* next);
    void PlaceMarkers();
    // Scrolls so that item's top lands at list coordinate y (clamped by the
    // scroll range unless the header may show).
    void ScrollItemTo(TMusicListViewItem* item, int32_t y, EScrollMotion motion);
    bool ThumbDragging() const { return m_ThumbDragging; }
    bool MoreAbove() const { return m_MoreAbove; }
    bool MoreBelow() const { return m_MoreBelow; }
    bool MarkerBusy() const { return m_MarkerBusy; }
    // How long the last eased loop ran, on Platform::Clock() (for tests and
    // diagnostics).
    int64_t LastAnimationMs() const { return m_LastAnimationMs; }
    int32_t LastAnimationDurationMs() const { return m_LastAnimationDurationMs; }
    // The easing of every animation: the offset reached after elapsed of
    // duration ms over distance. KivAccelerate unless a test replaces it.
    using TEasing = int (*)(int64_t elapsed, int64_t duration, int distance);
    TEasing Easing = nullptr;

    // ---- fades and glide ----
    // The list's image with its background colour fading out (in) resp. in
    // (out) over 500 ms, painted straight to the host window at the list's
    // place; OnFadeInStep / OnFadeOutStep after every frame with the level
    // 0-255, the last one 255. The widget tree is not changed.
    void FadeIn(int32_t arg);
    void FadeOut(int32_t arg);
    // Moves the mouse cursor to a screen point, in 500 ms along a straight
    // line when animated; stops as soon as the user moves the mouse.
    void GlideCursorTo(TPoint point, EGlideAxis axis, EScrollMotion motion);

    // ---- the focused look ----
    // Header and filler take the background of the inactive or active look;
    // the header row and every row follow with their list-active bit.
    virtual void SetActive(bool value);
    bool Active() const { return m_Active; }
    // The list looks active while it holds the keyboard focus.
    void DoEnter(TKivBitmap* previous) override;
    void DoExit(TKivBitmap* next) override;
    // The header and filler background of a look.
    static uint32_t BackgroundColour(EListLook look);

    // ---- state the rows read ----
    TDbId ContentDbId;
    TDbId ParentDbId;
    bool InsertGapsEnabled = true;
    bool ParentRowArrowLeft = false;
    bool ParentRowFirst = false;
    int32_t ParentRowOffset = 0;
    TMusicListViewItem* ParentRowItem = nullptr;
    TMusicListViewItem* SelectedItem = nullptr;
    TMusicListViewItem* PreviousSelectedItem = nullptr;
    TMusicListViewItem* ActiveGroupItem = nullptr;
    TMusicListViewItem* ActiveFileItem = nullptr;
    TMusicListViewItem* HoverItem = nullptr;
    TMusicListViewItem* DropTarget = nullptr;
    bool DropBelow = false;
    // The list whose rows were dropped (not owned); cleared when that list
    // goes (see ForgetList).
    TMusicListView* DropSourceList = nullptr;
    std::vector<TMusicListViewItem*> MarkedItems;
    std::vector<TMusicListViewItem*> OpenItems;
    // The browser form's position memory for this list, never read by the
    // list itself: entry i of FormListB is the last position in the view at
    // entry i of FormListA.
    TDbIdList FormListA;
    TDbIdList FormListB;
    // Whether a networked media drive marks positions on the scroll track
    // (product type 2 with the drive available); the browser form sets it.
    bool TrackMarkersEnabled = false;

    using TItemActivatedEvent = TMethod<void(int32_t viewId)>;
    using TFadeStepEvent = TMethod<void(TObject* sender, int32_t alpha, int32_t arg)>;
    TFadeStepEvent OnFadeInStep;
    TFadeStepEvent OnFadeOutStep;
    TKivNotifyEvent OnScrollStateChange;
    TItemActivatedEvent OnItemActivated;

    // A row going away drops every reference the list holds to it.
    void ForgetItem(TMusicListViewItem* item);

    // ---- drag and drop ----
    // The row's drag started: OnDragStart.
    void DoDragStarted();
    // Posted by the ghost at the drag's end: OnDragEnd, then the host's file
    // list is emptied.
    void DoDragEnded();
    // Posted by the row that took a drop: takes and clears the drop record,
    // then OnDropOnItem; nothing unless target and source are both set.
    void DoPendingDrop();
    void DoDragEnter(TKivBitmap* other, TKivBitmap* previous) override;
    void DoDragLeave(TKivBitmap* other, TKivBitmap* next) override;
    void DoDragDrop(TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                    int32_t grabX, int32_t grabY) override;
    void FillerDragEnter(TObject* sender, TKivBitmap* other, TKivBitmap* hovered);
    void FillerDragLeave(TObject* sender, TKivBitmap* other, TKivBitmap* hovered);
    void FillerDragDrop(TObject* sender, TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x,
                        int32_t y, int32_t grabX, int32_t grabY);
    // A list going away leaves no pending drop naming it in any other list.
    static void ForgetList(TMusicListView* list);
    // The cursor every window of the process shows during a drag (the
    // toolkit's cursor ids: 4 drop possible, 10 refused, 0 each window its own).
    static constexpr int16_t CursorDrag = 4, CursorNoCanDo = 10, CursorDefault = 0;
    static void SetScreenCursor(int16_t cursor);
    static int16_t ScreenCursor();

    // ---- pop-up menu ----
    using TRightClickMenuClass = TMusicListViewRightClickMenu* (*)(TMusicListView* list);
    // The class of the right-click menu (the default menu after construction).
    TRightClickMenuClass RightClickMenuClass = nullptr;
    static TRightClickMenuClass DefaultRightClickMenuClass();
    TMusicListViewRightClickMenu* PopupMenu() const { return m_PopupMenu; }
    TMusicListViewItem* PopupItem() const { return m_PopupItem; }
    void CreatePopupMenu(TRightClickMenuClass menuClass);
    void CreateRightClickMenu();
    // A new right-click menu for every new row.
    void SetPopupItem(TMusicListViewItem* item);
    void ShowDragInMenu();
    // Closes and frees the menu, reporting OnPopupClosed; nothing at all
    // without a menu.
    virtual void ClosePopupMenu();
    // Queues ClosePopupMenu once on the host window (nothing without one).
    void PostClosePopupMenu();
    void FreePopupMenu();
    void DoGetColourListName(int32_t index, std::string& name);

    // ---- in-place rename ----
    // The row under rename, its editor (made on the first rename, freed when
    // the rename ends) and, in TV presentation, the on-screen keyboard.
    TMusicListViewItem* RenameItem() const { return m_RenameItem; }
    TDisplayListViewEdit* RenameEditor() const { return m_RenameEditor; }
    TScreenKeyboard* RenameKeyboard() const { return m_RenameKeyboard; }
    // Starts the rename of item, moves it to item (the row before reports its
    // result first), or, for nullptr, ends it; nothing for the row already
    // under rename. A pending posted end is dropped.
    void SetRenameItem(TMusicListViewItem* item);
    void EndRename();
    // The posted form of EndRename (what the editor's and keyboard's events post).
    void EndRenameCallback();
    virtual TScreenKeyboard* CreateScreenKeyboard(int32_t width, int32_t height);
    // The shown keyboard's height, else the height reserved for one.
    int32_t GetKeyboardHeight() const;
    // The toolkit's dimming; the editor's background follows it, each colour
    // component times (255 - value) div 255.
    void SetDarken(uint8_t value) override;
    // Alt with the keyboard shown: the remote's commands; Return accepts,
    // Escape cancels (both end the rename, posted); control keys except
    // backspace are swallowed.
    void EditorKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
    void EditorKeyUp(TObject* sender, uint16_t& key, TShiftState shift);
    // Losing the focus ends the rename unless the keyboard is shown.
    void EditorExit(TObject* sender, TKivBitmap* next);
    void KeyboardKey(TObject* keyboard, uint16_t key, TInputKeyKind kind);
    void KeyboardAccept(TObject* keyboard);
    // Colours of record 20 of the extended state table.
    static uint32_t RenameTextColour();
    static uint32_t RenameBackgroundColour();
    // The toolkit's cursor id of the editor.
    static constexpr int16_t CursorBeam = 13;

    // ---- animation ----
    // Runs apply(offset) with the eased offset for distance every frame
    // (at most FrameMs apart on Platform::Clock()), repainting after each,
    // until the time is up (or, AtDistance, the offset reaches distance);
    // the last call is always apply(distance). Returns the elapsed ms.
    int64_t EaseBy(int32_t distance, int32_t durationMs, EEaseEnd end,
                   const std::function<void(int32_t)>& apply);
    // round((1 - e^(-0.0002 d)) x k) + 300: the duration of a move over d px.
    static int32_t MoveDurationMs(int32_t distance, int32_t k);

    // ---- selection (TV presentation only) ----
    static constexpr int32_t NoAnchor = INT32_MAX;
    // The view of the root entries: it never re-selects after an item update.
    static constexpr int32_t RootEntriesViewId = 19;
    static constexpr int32_t FavouritesViewId = 7;
    virtual void SetSelectedItem(TMusicListViewItem* item);
    // One step down (up); nothing without a selection.
    virtual void SelectNext(EScrollMotion motion, EWrap wrap);
    virtual void SelectPrevious(EScrollMotion motion, EWrap wrap);
    // Nothing on lists of fewer than 4 rows; the target is the last child of
    // the row at index (nil without children).
    virtual void SelectIndex(int32_t index);
    // Bracket every change that moves rows; the selection keeps its height in
    // the list (anchorY NoAnchor: the height remembered at the first Begin).
    virtual void BeginItemUpdate();
    virtual void EndItemUpdate(int32_t anchorY = NoAnchor);
    int32_t ItemUpdateCount() const { return m_ItemUpdateCount; }
    int32_t AnchorTop() const { return m_AnchorTop; }
    virtual TMusicListViewItem* GetSelectTarget();
    void SetParentDbId(const TDbId& dbId, EParentArrow arrow);
    bool IsUnderParentDbId(const TDbId& dbId) const;
    void SetParentRowItem(bool value);
    bool IsParentRowFirst() const { return ParentRowFirst; }
    void SetParentRowFirst(bool value);
    // In list coordinates; 0 without a parent row.
    int32_t GetParentRowTop() const;
    // Where a node of the list lies in it (0, 0 at the list's top left);
    // (0, 0) for a node outside the list.
    TPoint OffsetInList(const TKivBitmap* node) const;
    int32_t TopInList(const TKivBitmap* node) const;
    // Visible and hosted in a shown window: animations only run then.
    bool IsShowing() const;
    // Asks the host window to find the node under the pointer again.
    void RecheckHover();
    bool KeepSelectionPosition = true;

    // ---- marking ----
    void MarkItem(TMusicListViewItem* item, EMarkNotify notify, EMarkScope scope);
    void UnmarkItem(TMusicListViewItem* item);
    void UnmarkAll();
    void MarkAllSiblings();
    int32_t GetMarkedCount() const { return static_cast<int32_t>(MarkedItems.size()); }
    // Raises the toolkit's list index error outside 0 .. count - 1.
    TMusicListViewItem* GetMarkedItem(int32_t index) const;
    int32_t MarkLock = 0;

    // ---- focus, hover and the cursor ----
    // True while the list node holds the keyboard focus (the rename editor
    // counts once it exists).
    bool HasFocusOrEditing() const;
    // HoverItem while it is still the window's mouse-inside node, else nil
    // (and HoverItem is cleared).
    TMusicListViewItem* GetHoverItem();
    void GlideCursorToList(EScrollMotion motion, EGlideForce force);
    // The list is visible and the point lies in its column: its width, from
    // its top down by the height of the screen.
    bool IsScreenPointInColumn(TPoint screenPoint) const;

    // ---- events ----
    using TItemEvent = TMethod<void(TObject* sender, TMusicListViewItem* item)>;
    using TItemTextEvent = TMethod<void(TObject* sender, TMusicListViewItem* item, std::string& text)>;
    using TItemAllowEvent = TMethod<void(TObject* sender, TMusicListViewItem* item, bool& allow)>;
    using TDropOnItemEvent =
        TMethod<void(TObject* sender, TMusicListViewItem* item, bool below, TMusicListView* sourceList)>;
    using TCanDropEvent =
        TMethod<void(TObject* sender, TMusicListViewItem* item, TKivBitmap* source, bool& accept)>;
    using TItemStringsEvent =
        TMethod<void(TObject* sender, TMusicListViewItem* item, std::vector<std::string>& strings)>;
    using TFilesDroppedEvent = TMethod<void(TObject* sender, TShiftState shift, TMusicListViewItem* item,
                                            const std::vector<std::string>& files)>;
    using TColourListNameEvent = TMethod<void(int32_t index, std::string& name)>;
    using TSelectTargetEvent = TMethod<TMusicListViewItem*()>;
    using TSkipEntryUnderEvent = TMethod<bool(const TDbId& entry, const TDbId& parent)>;
    using TSkipEntryEvent = TMethod<bool(const TDbId& entry)>;
    TKivMouseEvent OnItemClick;
    TKivNotifyEvent OnDragStart;
    TKivNotifyEvent OnDragEnd;
    TDropOnItemEvent OnDropOnItem;
    TItemTextEvent OnGetEditText;
    TItemTextEvent OnItemRenamed;
    TItemEvent OnPopupClosed;
    TItemEvent OnPopupShow;
    TItemAllowEvent OnCanDrag;
    TCanDropEvent OnCanDrop;
    TItemAllowEvent OnCanPopup;
    TItemStringsEvent OnGetPopupEntries;
    TFilesDroppedEvent OnFilesDropped;
    TKivNotifyEvent OnMarkChange;
    TColourListNameEvent OnGetColourListName;
    TSelectTargetEvent OnGetSelectTarget;
    TSkipEntryUnderEvent OnSkipEntryUnder;
    TSkipEntryEvent OnSkipEntry;

protected:
    // A part joining or leaving (the rename editor, the screen keyboard) may
    // draw into the buffer on its own: the record of the last composition
    // no longer holds.
    void AddChild(TKivBitmap* child) override;
    void RemoveChild(TKivBitmap* child) override;
    // A composition that moves the kept lines builds on the buffer: it is not
    // cleared first.
    bool KeepsBufferFor(const TRect& area) override;
    // A step that moves the kept lines composes in BitBltToDC, with the surface.
    bool ComposesWhileDrawn() override;

private:
    static void RegisterList(TMusicListView* list);
    TMusicListViewItem* LastDropRow() const;
    void SetPanelTop(int32_t top);
    void ApplyMarkerRule();
    void EasePanelBy(int32_t distance, int32_t durationMs);
    void StepSelection(TMusicListViewItem* target, EScrollMotion motion);
    TMusicListViewItem* ItemAtAnchor(int32_t y) const;
    void SetRowsHigh(TMusicListViewItem* item, int32_t rows);
    enum class EStepDirection : uint8_t { Down, Up };
    enum class ESkipRule : uint8_t { Both, UnderParentOnly };
    bool SkipEntry(const TMusicListViewItem* item, EStepDirection direction) const;
    // The first row from index on (in direction, wrapping) that the skip
    // events let through; at most one round.
    int32_t SkipFrom(int32_t index, EStepDirection direction, ESkipRule rule) const;
    void NotifyMarkChange();
    void ClearSkin();
    enum class EFade : uint8_t { In, Out };
    void Fade(int32_t arg, EFade direction);
    void PanelResized(TObject* sender);
    void PostEndRename();
    TKivCallbackMethod EndRenameMethod();
    // The editor holds the window focus (or is taking it).
    bool EditorHasFocus() const;
    // How far the kept lines move for the next whole composition; 0 when it
    // cannot move them.
    int32_t ScrollShift() const;
    bool ScrollComposed();
    bool PanelCoversView(int32_t panelTop) const;
    void NoteComposed();

    TKivBitmap* m_RowBuffer = nullptr;
    TDisplayListViewPanel* m_Panel = nullptr;
    TMusicListViewHeader* m_Header = nullptr;
    TKivBitmap* m_Filler = nullptr;
    TMusicListViewScrollBar* m_ScrollBar = nullptr;
    TLGMarkerIcon* m_TrackMarker = nullptr;
    TLGMarkerIcon* m_ThumbMarker = nullptr;
    int32_t m_LeadingCount = 0;
    int32_t m_TextMargin = 4;
    int32_t m_RowGap = 5;
    int32_t m_NumberWidth = 0;
    int32_t m_RowHeight = 0;
    int32_t m_FlapWidth = 0;
    int32_t m_LayoutLock = 0;
    int32_t m_UpdateCount = 0;
    bool m_ThumbDragging = false;
    TPoint m_ThumbGrab{};
    bool m_MoreAbove = false;
    bool m_MoreBelow = false;
    bool m_MarkerBusy = false;
    bool m_Destroying = false;
    bool m_Active = false;
    int32_t m_ItemUpdateCount = 0;
    int32_t m_AnchorTop = NoAnchor;
    int64_t m_LastAnimationMs = 0;
    int32_t m_LastAnimationDurationMs = 0;
    TMusicListViewSkin m_Skin;
    TMusicListViewRightClickMenu* m_PopupMenu = nullptr;  // owned
    TMusicListViewItem* m_PopupItem = nullptr;
    TMusicListViewItem* m_RenameItem = nullptr;
    TDisplayListViewEdit* m_RenameEditor = nullptr;  // owned
    TScreenKeyboard* m_RenameKeyboard = nullptr;     // owned
    bool m_EditorTakingFocus = false;
    // The list's parts as the buffer was last composed in full.
    struct TComposedPart {
        TKivBitmap* Node = nullptr;
        bool Visible = false;
        TRect Bounds{};
    };
    static constexpr int32_t ComposedParts = 4;
    std::array<TComposedPart, ComposedParts> m_Composed{};
    TPoint m_ComposedSize{};
    bool m_ComposedValid = false;
    int32_t m_MovedCompositions = 0;
    int32_t m_MovesCopiedToWindow = 0;
    // The window's pixels a whole blit is filling (BitBltToDC), and what the
    // move left for the blit to copy: the exposed band and the old and new
    // areas of the thumb and the track marker.
    struct TSurfaceCopy {
        TKivBitmapData Surface{};
        TPoint Origin{};
        bool Active = false;
        bool LinesCopied = false;
        std::array<TRect, 5> Areas{};
        int32_t AreaCount = 0;
    };
    TSurfaceCopy m_SurfaceCopy;
};
