#pragma once
// Unit VirtualMusicForm: TVirtualMusicForm, the main window of every browser
// program. It hosts no standard controls: its host windows (MainImage, and
// ViewImage for the view area) carry node trees, and it owns the collection
// model, the two list panes, the bus connection and the browser's bus node.
//
// A browser program derives from it and replaces classes and hooks, never the
// order of construction: the factories take the class to instantiate as a
// callable, and an override calls the base factory with its own class. Build
// a form with TForm::Create<T>(owner): the constructor makes nothing, the
// construction sequence runs in Initialise (where the program's overrides
// are the ones called), then AfterConstruction opens the bus and the node.
//
// Virtual operations: every operation a browser program can replace is
// declared below in one list, in the order the browser programs rely on.
// Abstract ones (GetViewModeForRoot, LoadRootCategories, InitializeRoot,
// CanStepOut) are pure; operations of concerns not built yet have an empty
// or constant body and a placeholder signature until their concern lands.
//
// Re-entrance: the colour-limit warning runs a modal loop inside a model
// event. A close or destroy request of the bus is posted to the form's own
// window as a close request, which the form layer holds back until the
// outermost modal loop has ended; a colour-limit notice that arrives while
// the warning is up is taken up when it has closed. So the form is never
// freed under a handler of its own.
//
// Ownership: the form frees every component it makes (the destructor, in a
// fixed order); nodes made in a host window's tree belong to that host's
// object list and go with it. The player and the two panes are also
// published process-wide (BrowserPlayer, BrowserListViewA, BrowserListViewB)
// while the form has them.
//
// Thread: main thread only (bus commands, model events and timers are
// delivered through the main loop).
//
// Continuation files: VirtualMusicForm_Life.cpp (construction, start-up and
// shut-down), VirtualMusicForm_Warning.cpp (the colour-limit warning),
// VirtualMusicForm_Modes.cpp (display, view and presentation modes, darkness,
// menu overlay, state changes, triangle tab), VirtualMusicForm_Root.cpp (root
// entries, the model's events, the active list and small operations),
// VirtualMusicForm_Lists.cpp (loading and changing the lists, the rotate
// transition between views, the menu and footer buttons),
// VirtualMusicForm_Play.cpp (playing and locating entries, refreshing both
// panes), VirtualMusicForm_Complete.cpp (completing list changes, changed
// entries refreshed in place), VirtualMusicForm_Steps.cpp (stepping through
// the playing sequence), VirtualMusicForm_Edits.cpp (favourite-list edits,
// hiding and removing entries), VirtualMusicForm_Positions.cpp (remembered
// positions, the colour bookmark and the small operations around them),
// VirtualMusicForm_Bus.cpp (what the form does on the bus's open, close,
// hide and reactivate, the start of playing and the display notifications),
// VirtualMusicForm_Keys.cpp (the remote's keys: filter, routing and the
// list, step and play actions), VirtualMusicForm_MenuKeys.cpp (the menu,
// colour and digit keys, their timers and the menu entries),
// VirtualMusicForm_Jump.cpp (type-ahead: typed numbers and letters jump in
// the active list), VirtualMusicForm_ColourEntry.cpp (opening a colour list
// and playing its chosen entry), VirtualMusicForm_PaneEvents.cpp (the panes'
// row clicks, drags, drops, renames and marking, scroll and fade reports),
// VirtualMusicForm_PaneMenus.cpp (a row's right-click menu and its choices,
// the pane headers' view selection, the footers' buttons and new lists),
// VirtualMusicForm_Carry.cpp (carrying and moving entries into favourite and
// colour lists, delete and remove).

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Browser/Form/PopupCallbackData.h"
#include "Graphics/Forms.h"
#include "Graphics/KivBitmapTypes.h"
#include "Graphics/MusicDisplay.h"
#include "Graphics/StateHandler.h"
#include "MediaLibrary/DbId.h"
#include "Platform/Messaging/Messaging.h"
#include "SharedIpc/CustomNode.h"

enum class TKivRotateDirection : uint8_t;
class TGraphicsManager;
class TIpcPcGUISource;
class TKivIpc;
class TConfigView;
class TKivObjects;
class TMenuOverlay;
class TMusicHackForm;
class TMusicListView;
class TMusicListViewEx;
class TMusicListViewItem;
class TMusicListViewRightClickMenu;
class TMusicListFooter;
class TMusicViewModeStack;
class TMusicViewPanel;
class TPlayerClass;
class TPopUpWrngWindow;
class TFlashPlayer;
class TRandomPlay;
class TStrings;
class TTriangleForm;
class TViewImage;
// The list views' motion enums (MusicListView.h, MusicListViewItem.h).
enum class EScrollMotion : uint8_t;
enum class EFollowCursor : uint8_t;
enum class EHeaderRule : uint8_t;

// The root widget of the main host window; the form darkens the whole tree
// through it.
class TImageDisplay : public TKivDarkenBitmap {
public:
    explicit TImageDisplay(TKivObjects* objects = nullptr) : TKivDarkenBitmap(objects) {}
};

// The classes the factories instantiate.
using TViewImageClass = std::function<TViewImage*(TComponent* owner)>;
using TMainImageClass = std::function<TKivImage*(TComponent* owner)>;
using TStateHandlerClass = std::function<TStateHandler*()>;
using TListPaneClass = std::function<TMusicListViewEx*(TKivObjects* objects)>;
using TIpcSourceClass = std::function<TIpcPcGUISource*(TComponent* owner)>;
// Answers nullptr when the program's model refuses to start (it then has
// shown its own message and asked the application to terminate).
using TPlayerClassRef = std::function<TPlayerClass*(TComponent* owner)>;
// The menu overlay, the settings page (view mode 3) and the on-screen guide
// the form makes; empty: the program has none (the overlay then raises).
using TMenuOverlayClass = std::function<TMenuOverlay*(TKivObjects* objects)>;
using TConfigPageClass = std::function<TConfigView*(TKivObjects* objects)>;
using TGuideClass = std::function<TKivImage*(TComponent* owner)>;
// The model's search end: (Sender, Found).
using TSearchFinishedEvent = TMethod<void(TObject* sender, bool found)>;

// A slide of a pane or the view: out (hide) or in (show).
enum class TSlide { Out, In };

// How SelectGroupChild presents the child it plays.
struct TGroupChildChoice {
    bool Present = false;
    bool Expand = false;  // false: a group without child rows folds back
    bool Centre = false;
    bool Animate = false;
};

// ---- lists ----
// Whether a load shows its progress texts (ShowLoadProgress).
enum class TLoadProgress : uint8_t { Hidden, Shown };
// SelectItem: show the item's information only when its number changed, or always.
enum class TSelectRefresh : uint8_t { IfChanged, Always };
// Whether a view change or a shown entry moves animated.
enum class TListMotion : uint8_t { Jump, Animate };
// Whether the entry is presented (handed to SetItemActive and, inverted, to the player).
enum class TPresent : uint8_t { No, Yes };
// ShowEntryInList: open the entry's group, or leave it as it is.
enum class TOpenGroup : uint8_t { Keep, Open };
// DoChangeListView: load the list and place the selection now (Load and
// Select), or only turn to the cleared list (neither); Extra: the caller
// places the selection itself (no item update is held open).
struct TViewChange {
    bool Load = true;
    bool Select = true;
    bool Extra = false;
};
// CompleteListChange: Activate places the markers (the pane's list is the
// active one); Load loads the list first.
struct TListCompletion {
    bool Extra = false;
    bool Activate = false;
    bool Load = true;
};
// How PlayListItem scrolls to and presents the item it plays. Mode: 0 no
// scroll, 1 into view, 2 one row up, 3 one row down, 4 centred.
struct TPlayItemChoice {
    uint8_t Mode = 0;
    bool Follow = false;
    bool Animate = false;
    bool Present = false;
    bool AllowHeader = false;
};

// The program kind of a program file name, without case: 2 "KivNetMusic.exe",
// 4 "KivNetRadio.exe", 1 "KivPhoto.exe", -1 any other.
int32_t GetProgramKindFlag(const std::string& programName);

// ---- playing ----
// ShowEntry without an entry (or with none near it in the target view):
// nothing, or the first entry of the first group that has entries.
enum class TFirstIfNone : uint8_t { No, Yes };
// RefreshBothLists: pane A's changed entries in place, or every item of it
// through ApplyListChange.
enum class TItemRefresh : uint8_t { Changed, Every };
// GetMarkedDbIds: leave the list's marks or clear them afterwards.
enum class TClearMarks : uint8_t { No, Yes };
// MoveEntriesToList: select the current entry afterwards always, or only when
// the move gave it a new DbId.
enum class TSelectAfter : uint8_t { IfRemapped, Always };
// The cursor ids the play operations hand UpdateCursor: the arrow and the
// busy ("sleep") cursor.
constexpr int16_t CursorArrowId = 1;
constexpr int16_t CursorSleepId = 3;

// The entries of a group item as GetItemGroupEntries hands them out: either
// the form's own GroupEntries, borrowed (the holder never frees it), or a
// list of the holder's own, freed with it. Moving the holder moves what it
// owns; the form must outlive a borrowed list.
class TGroupEntryList {
public:
    static TGroupEntryList Borrow(const TDbIdList& list) { return TGroupEntryList(&list, nullptr); }
    static TGroupEntryList Own(std::unique_ptr<TDbIdList> list) {
        const TDbIdList* view = list.get();
        return TGroupEntryList(view, std::move(list));
    }
    const TDbIdList& Get() const { return *m_List; }
    bool Borrowed() const { return !m_Own; }
    // The entries to keep: the owned list moved out, or a copy of the
    // borrowed one.
    TDbIdList Take() { return m_Own ? std::move(*m_Own) : *m_List; }

private:
    TGroupEntryList(const TDbIdList* list, std::unique_ptr<TDbIdList> own)
        : m_Own(std::move(own)), m_List(list) {}
    std::unique_ptr<TDbIdList> m_Own;
    const TDbIdList* m_List;
};

// How ApplyCommandLine was reached: the start-up message posted at once
// (Direct) or by the initialisation timer.
enum class TCommandLineCall { Timer, Direct };
// RememberForegroundWindow: take the foreground window now, or forget it.
enum class TForegroundTake { Forget, Take };
// AppMessage: whether the message is addressed to one of the form's windows.
enum class TOwnWindow { No, Yes };

// The start-up message (WM_USER + 1) and the progress message to the
// navigator; the migration window's progress message.
constexpr uint32_t WM_BROWSERSTART = 0x401;
constexpr uint32_t WM_NAVIGATORPROGRESS = 0x500;
constexpr uint32_t WM_MIGRATIONPROGRESS = 0x464;
// The initialisation timer's tag and delay.
constexpr intptr_t InitializationTimerTag = 1;
constexpr int64_t InitializationDelayMs = 7000;
// The player hid the browser only to show "QTunes" or "QWaves" for a
// moment (the player's hidden source name).
bool HiddenSourceKeepsEntry();

// ---- type-ahead ----
// How EnterJumpKey acts on the typed text. Mode 0: a number counts the
// entries of the current group; 1: the rows of the active list.
struct TJumpKeyOptions {
    bool LongTimeout = false;
    bool Activate = true;
    bool Animate = true;
    bool KeepOpen = false;
    uint8_t Mode = 0;
    bool Force = false;
};
// What JumpToPosition does with the child it reaches.
struct TJumpChoice {
    bool Activate = false;
    bool Select = false;
    bool Animate = false;
    bool KeepOpen = false;
    bool Force = false;
};
// The wait for a further typed character, and the long one the remote's
// digit keys ask for; how long a committed number stays shown.
constexpr int64_t JumpTimeoutMs = 500;
constexpr int64_t JumpLongTimeoutMs = 1500;
constexpr int64_t JumpShownMs = 300;
// Whether s starts with prefix, case-insensitively (full case folding of
// whole characters); an empty prefix gives false.
bool StartsWithText(std::string_view s, std::string_view prefix);

// NextView's x and y when the remote, not the mouse, asks for the next view.
constexpr int32_t ViewKeyPosition = 2147483647;

// The bus group of the browser programs.
constexpr const char* BrowserBusGroup = "KivLinkPC";
// The view of the browser's root entries; the favourites view.
constexpr int32_t RootEntriesViewId = 19;
constexpr int32_t FavouritesViewId = 7;

class TVirtualMusicForm : public TForm {
public:
    explicit TVirtualMusicForm(TComponent* owner);
    ~TVirtualMusicForm() override;

    // ---- construction and life cycle ----
    void Initialise() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // ---- of the form's life (not virtual) ----
    void GetColourListName(int32_t groupId, std::string& name);
    // Bound to the model's colour-limit event; also callable directly.
    void ColourLimitNotice(void* sender);
    void SetMargins(const TRect& rect);
    TDbId GetLastPlayed();
    void InitializationTimer(TObject* sender, int64_t time, intptr_t tag);
    // The change-only setters: each runs its operation only when the value
    // differs (ApplyDisplayMode, ChangeViewMode, DoSetViewVisible,
    // SetPresentationMode, ApplyAspectRatio, ChangeDarkness, ApplyRegionHole).
    void SetDisplayMode(uint8_t mode);
    void SetViewMode(uint8_t mode);
    void SetViewVisible(bool value);
    void SetPresentation(uint8_t mode);
    void SetAspect(uint8_t value);
    void SetDarknessLevel(uint8_t level);
    void SetRegionHole(const TRect& hole);

    // ---- panes, root entries and the active list ----
    // The pane that holds node (its parent chain); nullptr none.
    static TMusicListViewEx* FindListViewOf(TKivBitmap* node);
    // The list with an in-place rename, A first; nullptr none.
    TMusicListView* GetRenameListOwner();
    // The running program's root category names, lower-cased, in order; an
    // empty name matches nothing.
    void GetRootCategoryNames(std::vector<std::string>& names);
    void AddRootItem(TMusicListViewItem* item, const TDbIdList& entries, int32_t index);
    static bool HasItemCaption(TMusicListView* list, const std::string& name);
    // The selected item of the pane after a view switch; nullptr when none
    // was needed or possible.
    TMusicListViewItem* OpenRootEntry(TKivBitmap* item);
    void SelectPlayingItem();
    void MarkResumedStart();
    void SetResumedStart(bool value) { m_ResumedStart = value; }
    static void CopyDbIdList(const TDbIdList& source, TDbIdList& dest);
    void RevealGroupChildren(TMusicListViewItem* item);
    // The rename keyboard's answer to command; false when none is up.
    bool ScreenKeyboardCommand(uint32_t command);
    static int32_t ValidColourIndex(int32_t value) { return value >= 1 && value <= 4 ? value : 0; }
    static int32_t ColourKeyToIndex(int32_t value) { return value >= 1 && value <= 4 ? value : -1; }
    // A file of view 3 or 4 as the group it stands for; result untouched else.
    static void FileToGroupDbId(const TDbId& entry, TDbId& result);
    void SetRandomPlayState(bool on);
    static int32_t TopmostInsertAfter() { return -1; }
    void ClearFooterMessage(TObject* sender, int64_t time, intptr_t tag);

    // ---- remembered positions (not virtual) ----
    void SetPlayingItemKey(int32_t value) { m_PlayingItemKey = value; }
    void SetStartRootOverride(int32_t value) { m_StartRootOverride = value; }
    static bool IsColourGroup(int32_t groupId) { return groupId >= 1 && groupId <= 4; }

    // ---- playing (not virtual) ----
    // Asks the model to drop its current entry.
    void ClearPlayerEntry();
    // ChangeList of each pane's list with every item through ApplyListChange.
    void RefreshListViews();
    // The model's colour lists were edited.
    void ColourListsChanged(TObject* sender);
    // Plays an entry while pane A shows the root entries (no group item of it
    // is on screen); true when the model accepted the entry.
    bool PlayEntryFromRootList(const TDbId& entry, const TDbId& where);

    // ---- the bus (not virtual) ----
    // Source activations that carried an activation record.
    int32_t OpenCount() const { return m_OpenCount; }
    // The start-playing step: at once from IpcOpen, or its timer's callback.
    void StartPlayingCallback(TObject* sender, int64_t time, intptr_t tag);
    // The source node's Pause key.
    void IpcPause(TObject* sender, int32_t senderId, int32_t extra, int32_t phase);
    void IpcOverScanChanged(TObject* sender, std::span<const uint8_t> payload);
    // The bus's update request: StartDatabaseUpdate as a key press.
    void DatabaseUpdateRequested(TObject* sender, std::span<const uint8_t> payload);
    // The navigator's display timed out (dark) or came back.
    void IpcDisplayTimeout(TObject* sender, bool dark);
    // Used by the form's close.
    void ResetViewsForClose();
    // The first opening's callback: the navigator's intro and the start view
    // (TV presentation only).
    void FirstOpenCallback();
    // ---- remote keys (not virtual) ----
    // The source node's key events: each filters the key (IsKeyAccepted),
    // refreshes the hover and hands the key to its action.
    void IpcStepUp(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    void IpcStepDown(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    void IpcWind(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    void IpcRewind(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    void IpcStop(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    void IpcExit(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    void IpcRandom(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    // The remote's Repeat key is taken and does nothing.
    void IpcRepeat(TObject*, int32_t, int32_t, int32_t) {}
    // The on-screen source's "Info": toggles the information view.
    void IpcInfo(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    // 1 in PC presentation; in TV 3 (a remote key) for the origins -1, 0, 1,
    // 2, 5 and 6, else 1.
    int32_t GetKeySenderClass(int32_t origin) const;
    // The key acts on the lists at once, past the guide, settings page and
    // keyboard.
    bool IsDirectListKey(uint32_t command, int32_t origin);
    // From the root entries back to the playing list, selection on the
    // playing marker.
    void ReturnToPlayingList();
    // Wind and Rewind without an overlay: close the open groups, page the
    // focused list, or step to the next (previous) group.
    void PageForward(int32_t origin);
    void PageBack(int32_t origin);
    // The pane of the active list shows the root entries.
    void ShowRootList();
    // ReadListModeSetting while the keys are live.
    void RefreshListModeSetting();
    // Set by every step key; the ticks (32-bit, they wrap) of the last step
    // in each direction, 0 before the first.
    bool KeyNavigated() const { return m_KeyNavigated; }
    uint32_t LastStepUpTick() const { return m_LastStepUpTick; }
    uint32_t LastStepDownTick() const { return m_LastStepDownTick; }
    // The guide's movie player while the guide is up; nullptr else.
    TFlashPlayer* GuidePlayer() const;

    // ---- menu, colour and digit keys (not virtual) ----
    // The keyboard's list-options key: filtered with cmListOptions.
    void KeyListOptions(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    // Closes the menu; the lists hide again when it opened over hidden ones.
    void CloseMenu();
    // The form's timers on the main image's timer, one pending of each kind:
    // scheduling first cancels the pending one. The colour timer's tag: 2
    // toggle the menu, 3 start carrying; the number entry's: the colour 1-4.
    void ScheduleMenu(int32_t delayMs);
    void CancelMenuTimer();
    bool IsMenuTimerPending() const;
    void ScheduleColourAction(int32_t delayMs, int32_t tag);
    void CancelColourTimer();
    bool IsColourTimerPending() const;
    bool IsColourTimerPendingEx(int32_t tag) const;
    void ScheduleNumberEntry(int32_t delayMs, int32_t colour);
    void CancelNumberEntryTimer();
    bool IsNumberEntryTimerPending() const;
    bool IsNumberEntryTimerPendingEx(int32_t tag) const;

    // ---- colour-list entries (not virtual) ----
    // Opens colour list colour (1 red .. 4 blue) in the active list, which
    // must show the favourites view, and plays its entry number (1-based;
    // -1: the one that played last, else the first playable one).
    // viewChanged: the caller has just turned the list to that view.
    void ShowColourListEntry(uint8_t colour, int32_t number, bool viewChanged);

    // ---- list-pane events (not virtual) ----
    // Posted by ItemRenamed: the on-screen keyboard's state ends.
    void LeaveKeyboardState();
    // Offers the focused list's selected entry for deletion (the extended
    // form's confirmation) while no overlay is up.
    void ConfirmDeleteSelected();
    // Above 0 while a drop on a row (or a favourite change of the carry
    // mode) is being carried out.
    int32_t DropDepth() const { return m_DropDepth; }

    // ---- pane menus, header and footer (not virtual) ----
    // Runs the oldest posted menu choice, then frees it.
    void RunMenuChoice();
    void NewMenuItemChosen();
    // The footer's three "New" captions: the product, product type 2, both.
    void SetNewMenuCaptions(TMusicListFooter* footer);
    // Menu choices posted and not yet run; the drag-in menu's pending choice
    // (nullptr before the first drop).
    int32_t PendingMenuChoices() const { return static_cast<int32_t>(m_MenuChoiceData.size()); }
    TDragItemPopupMenuExitCallbackData* DragInChoiceData() const { return m_DragInChoiceData.get(); }
    // ---- carrying entries into lists (not virtual) ----
    // Leaves the carry and move modes: the focused list's parent row goes,
    // both panes reload from the model (a half-done move leaves no trace);
    // else only the on-screen keyboard is left.
    void CancelCarryMode();
    // The focused list's selected entry (a group: its children) into colour
    // list colour (1 red .. 4 blue), the list's row opened at its new entry.
    void MoveToColourList(int32_t colour);
    // The keyboard's Delete and the menu's remove entry: filtered with every
    // command bit, the hover refreshed, then DeleteSelection resp. RemoveSelection.
    void KeyDelete(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    void KeyRemove(TObject* sender, int32_t origin, int32_t extra, int32_t phase);

    // ---- type-ahead (not virtual) ----
    const std::string& JumpText() const { return m_JumpText; }
    const std::string& JumpTextShown() const { return m_JumpTextShown; }
    int32_t JumpNumber() const { return m_JumpNumber; }
    uint8_t JumpMode() const { return m_JumpMode; }
    // The low 32 bits of the tick count at the last committed jump (0 before one).
    uint32_t LastJumpTick() const { return m_LastJumpTick; }

    // ---- the colour-limit warning ----
    void ShowColourLimitWarning();
    void WarningButtonChosen(TObject* sender);
    void WarningClosed(TObject* sender);

    // ---- virtual operations ----
    virtual int32_t GetRootViewOfIndex(int32_t /*index*/) { return -1; }
    virtual void ViewChangeHook(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/) {}
    // List must be given.
    virtual void SetActiveListView(TMusicListView* list);
    // CurrentPosition is already in colour list colour (1 red .. 4 blue).
    virtual bool IsInColourFavourites(int32_t /*colour*/) { return false; }
    // Whether the last played entry is presented when playing starts again.
    virtual bool PresentStartEntry() { return false; }
    // nullptr without a model.
    virtual TRandomPlay* CreateRandomPlay(TPlayerClass* player);
    virtual void AfterSettingsClosed() {}
    // CurrentPosition, when a file, into colour list colour.
    virtual void AddCurrentToColourList(int32_t colour);
    // False (and the list left empty) when the model has no root entries.
    virtual bool LoadRootEntries(TMusicListView* list);
    virtual int32_t GetSelectViewId();
    // Keeps a set key while the active list shows no playing group; else
    // the key follows CurrentPosition's view.
    virtual void UpdatePlayingItemKey();
    virtual void EnterFirstChild(int32_t viewId);
    virtual bool DefersStartMessage() { return false; }
    virtual bool IsItemHandledElsewhere(TMusicListViewItem* /*item*/) { return false; }
    virtual bool SpareQuery() { return false; }
    virtual void PlayItem(TMusicListViewItem* item);
    virtual void RefreshItem(TMusicListViewItem* item);
    virtual void ExpandGroupItem(TMusicListViewItem* item);
    // Entry, reference and list are for the browser programs; an index
    // outside the group's children (other than -1) does nothing.
    virtual void SelectGroupChild(const TDbId& entry, const TDbId& reference, TMusicListView* list,
                                  const TGroupChildChoice& choice, int32_t index,
                                  TMusicListViewItem* groupItem);
    virtual void BeforeRemoteSelect(TMusicListViewItem* /*item*/) {}
    // True in view modes 0 and 1.
    virtual bool CanShowTriangle();
    // The inner list of the pane that has the focus, A first; nullptr none.
    virtual TMusicListView* GetFocusedList();
    // The base name of new lists (text 1165).
    virtual void GetNewListName(std::string& name);
    virtual void SetSelectTarget(const TDbId& entry) { m_SelectTarget = entry; }
    virtual void AppendDbIds(const TDbIdList& source, TDbIdList& dest);
    // The model's HideEntries.
    virtual void HideEntriesInPlayer(const TDbIdList& entries);
    // A digit while a colour-number entry runs (a number-entry callback is
    // pending); false: none runs and the digit takes its normal way.
    virtual bool AppendColourNumberDigit(TObject* sender, int32_t origin, int32_t digit, int32_t phase);
    // The entry that stands for fileId under the program's playing key while
    // pane A shows the root entries; false: none (entry left as it is).
    virtual bool FindEntryByKey(int32_t /*fileId*/, int32_t /*key*/, TDbId& /*entry*/) { return false; }
    // A move gave the current entry a new DbId (entry); the answer is not read.
    virtual int32_t CurrentEntryRemapped(const TDbId& /*entry*/) { return 0; }
    virtual void BeforeKeyAction() {}
    virtual void BeforeShowLists() {}
    // Tells the model which colour lists the removal emptied.
    virtual void AfterFavouritesRemoved(const TDbIdList& entries);
    virtual void SaveLastPosition(const TDbId& entry);
    // The first root category of the entry's view; 2 when none is.
    virtual int32_t GetRootIndexOf(const TDbId& entry);
    virtual bool IsRandomPlayOn() { return m_RandomPlay != nullptr; }
    virtual uint8_t GetFullscreenViewMode() { return 0; }
    virtual int32_t GetGuiViewKind() { return 0; }
    // True: a played row does not become LastActiveGroup/LastActiveFile.
    virtual bool SuppressLastActiveCopy(const TDbId& /*entry*/) { return false; }
    // The change-only setters of the list B location and the busy state.
    virtual void SetLocation(uint8_t value);
    virtual void SetBusyState(bool value);
    virtual void ApplyDisplayMode(uint8_t mode);
    virtual void ApplyLocationSelection(uint8_t value);
    virtual void SetPresentationMode(uint8_t mode);
    virtual void ChangeViewMode(uint8_t mode);
    virtual void UpdateViewModeLayout();
    virtual void DoSetViewVisible(bool value);
    virtual void SetBusy(bool value);
    virtual void ChangeDarkness(uint8_t level);
    virtual void SetDarkness(uint8_t level);
    virtual void ApplyRegionHole(const TRect& hole);
    virtual void ApplyAspectRatio(uint8_t value);
    virtual void SetRandomPlay(bool on);
    // Runs the fade to the end on the clock; ends at the final level.
    virtual void FadeDarkness(int32_t durationMs);
    // Raises EKivFatal without MenuOverlayClass.
    virtual void ShowMenuOverlay(bool show);
    virtual void MenuOverlayCreated() {}
    virtual void StateChanged(TObject* sender, uint32_t oldStates, uint32_t newStates);
    virtual void PopupStateEntered(uint32_t state, uint32_t newStates);
    virtual void PopupStateLeft(uint32_t state, uint32_t newStates);
    virtual void CenterViewBitmap();
    virtual void ToggleButtonDown(TObject* sender);
    virtual void ReleaseButton(TObject* sender);
    virtual void DragOverMainImage(TObject* sender, TKivBitmap* source);
    virtual void DropOnMainImage();
    virtual void DropOnMainImageAlt();
    virtual void TriangleActivated(TObject* sender);
    virtual void OpenFromTriangle();
    virtual void TriangleTimer(TObject* sender, int64_t time, intptr_t tag);
    virtual void TriangleHidden(TObject* sender);
    virtual void TriangleShown(TObject*) {}
    virtual void TriangleClosed(TObject* sender);
    virtual void TriangleMoved(TObject* sender);
    virtual void GuiStateChanged(TObject*) {}
    virtual void DoGuiStateChanged() {}
    virtual void NavigatorClosed(TObject*) {}
    virtual void DoNavigatorClosed() {}
    virtual void GuideOpened(TObject*) {}
    virtual void GuideClosed(TObject*) {}
    virtual void ToggleViewMode(uint8_t mode);
    // The player front end opened or activated the source.
    virtual void IpcOpen(TObject* sender);
    // ModeThree is for the browser programs.
    virtual void ToggleDisplayMode(TObject* sender, bool showLists, bool modeThree);
    virtual void SwitchDisplayOutput(TObject* /*sender*/, uint8_t /*value*/) {}
    virtual void StartPlayingIfIdle();
    virtual void DoInitializePlaying(bool playLast);
    // Pane A's list turns to root category index (not reloaded: the caller
    // loads it) and its header selects that view; an index outside the root
    // categories does nothing.
    virtual void SelectRootCategory(int32_t index);
    virtual void ApplyStartRootRequest();
    // PlayingItemKey := CurrentPosition's view.
    virtual void StorePlayingItemKey();
    virtual int32_t GetViewModeForRoot(int32_t kind) = 0;
    virtual void ShowStartView();
    // A position without a playing group on screen is not kept.
    virtual void ForgetUnmarkedPosition();
    virtual void IpcDeactivateSound(TObject* sender);
    virtual void DoDeactivateSound();
    virtual void IpcClose(TObject* sender);
    virtual void DoIpcClose();
    virtual void IpcDestroy(TObject* sender);
    virtual void DoIpcDestroy();
    // Payload: the 29-byte record; value: its first integer.
    virtual void IpcReactivate(TObject* sender, int32_t value, std::span<const uint8_t> payload);
    virtual void DoReactivate(TObject* sender, int32_t firstValue, std::span<const uint8_t> payload);
    virtual void IpcHide(TObject* sender, std::span<const uint8_t> payload, int32_t& reply);
    virtual void EnterBusyState(TObject* sender, std::span<const uint8_t> payload, int32_t& reply);
    virtual void DoMinimize(TObject* sender);
    virtual void IpcAudioVideo(TObject* sender, std::span<const uint8_t> payload);
    virtual void DoAudioVideo(TObject* sender, std::span<const uint8_t> payload);
    virtual void DoOverScanChanged(TObject* sender, std::span<const uint8_t> payload);
    virtual void SetDisplayTimeout(TObject* sender, bool dark);
    // The display time-out timer's callback.
    virtual void ClearDisplayTimeout(TObject* sender, int64_t time, intptr_t tag);
    // A key action (keyboard, the photo browser, the bus's update request).
    virtual void StartDatabaseUpdate(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                     uint32_t command);
    virtual void RunDatabaseUpdate();
    virtual void IpcSiblingSource(TObject* sender, uint32_t clientId);
    virtual void DoSiblingSource(uint32_t /*clientId*/) {}
    // False while the keys are off; while hidden only Select and Stop pass,
    // or any key of origin 3.
    virtual bool IsKeyAccepted(uint32_t command, int32_t origin, int32_t extra, int32_t phase);
    virtual void DoStepUp(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    virtual void DoStepDown(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    virtual void DoWind(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    virtual void DoRewind(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    virtual void DoRewindLong(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                              uint32_t command);
    virtual void DoWindLong(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    // Phase 3 holds Select: DoSelectLong on the active list's selection.
    virtual void IpcPlay(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    virtual void DoPlay(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    // Picks the focused list's selection up (stCarry, or stMove inside the
    // favourites); in either mode it drops what is carried.
    virtual void DoSelectLong(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                              uint32_t command);
    virtual void DoStop(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    virtual void DoStopOverlay(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                               uint32_t command);
    virtual void DoExit(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    virtual void LongExitAction(TObject* /*sender*/, int32_t /*origin*/, int32_t /*extra*/, int32_t /*phase*/,
                                uint32_t /*command*/) {}
    // Posts ShowListOptions once per message burst (phase 0 only).
    virtual void PostListOptions(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                 uint32_t command);
    // The option menu of the pane that holds the focused list.
    virtual void ShowListOptions();
    // Opens the pane's option menu at (x, y); 2147483647 each: its default
    // place. Nothing in the base form.
    virtual void OpenListOptions(TMusicListViewEx* /*pane*/, int32_t /*x*/, int32_t /*y*/) {}
    // The source node's Menu key (no key filter).
    virtual void DoMenu(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    // The lists hidden, or shown again in the remembered display mode.
    virtual void ToggleListDisplay(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                   uint32_t command);
    virtual void LongMenuAction(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                uint32_t command);
    virtual void ToggleInfoView();
    // Phase 0 only. Delete: favourites leave their lists (a colour list is
    // emptied), other entries are hidden. Remove: favourites leave their lists.
    virtual void DeleteSelection(TObject* sender, int32_t phase, int32_t extra);
    virtual void RemoveSelection(TObject* sender, int32_t phase, int32_t extra);
    // The delete confirmation of the extended form; nothing in the base.
    virtual void ConfirmDeleteItems() {}
    virtual void DoRandom(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    // Phase 0 only: the marked entries (or the current file) into pane B's list.
    virtual void AddMarkedToListB(TObject* sender, int32_t phase, int32_t extra);
    // Code: 0 blue, 1 green, 2 red, 3 yellow. Nothing while GetJumpRootKind
    // answers -1 (the base form).
    virtual void JumpToRoot(uint8_t code, bool animate);
    // The view of the root a colour key jumps to; -1 none.
    virtual int32_t GetJumpRootKind(uint8_t /*code*/) { return -1; }
    // Tag 2 toggles the menu, tag 3 starts carrying; others nothing.
    virtual void ColourTimerFired(int32_t tag);
    // Enters stMenu (the overlay shows) over lists shown for it.
    virtual void ShowMenu();
    virtual void IpcBlue(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    virtual void DoBlueAction(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                              uint32_t command);
    virtual void IpcGreen(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    virtual void DoGreenAction(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                               uint32_t command);
    virtual void IpcRed(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    virtual void DoRedAction(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    virtual void IpcYellow(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    virtual void DoYellowAction(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                uint32_t command);
    // Entry into colour list colour; nothing in the base.
    virtual void AddToColourList(int32_t /*colour*/, const TDbId& /*entry*/) {}
    // The colour-list actions on an entry (colour 1 red .. 4 blue).
    virtual void ColourListAction1(int32_t /*colour*/, const TDbId& /*entry*/) {}
    virtual void ColourListAction2(int32_t /*colour*/, const TDbId& /*entry*/) {}
    virtual void ColourListAction3(int32_t /*colour*/, const TDbId& /*entry*/) {}
    // Opens colour list colour's row at the focused list's selection; nothing in the base.
    virtual void ShowColourList(int32_t /*colour*/) {}
    // A held colour key on the focused list's selection; nothing in the base.
    virtual void ColourKeyLongPress(int32_t /*colour*/) {}
    // A held colour key: drops the carried entries, else ColourLongPressAction.
    virtual void PlayFromBlue(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                              uint32_t command);
    virtual void PlayFromGreen(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                               uint32_t command);
    virtual void PlayFromRed(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t command);
    virtual void PlayFromYellow(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                uint32_t command);
    // Colour: 1 red .. 4 blue: adds to, or moves into, that colour list.
    virtual void ColourLongPressAction(int32_t colour);
    virtual void RecenterFocusedList();
    virtual void SelectNextMarked();
    virtual void ListChangedHook() {}
    virtual void ConfigWindowOpened(TObject*) {}
    virtual void DoConfigWindowOpened() {}
    virtual void ConfigWindowClosed(TObject*) {}
    virtual void DoConfigWindowClosed() {}
    virtual void ConfigurationChanged(TObject*) {}
    virtual void DoConfigurationChanged() {}
    // Keyboard keys another program forwarded; handled: the action used the key.
    virtual void IpcKeyDown(TObject* sender, const TKivKeyRecord* key, bool& handled);
    virtual void IpcKeyUp(TObject* sender, const TKivKeyRecord* key, bool& handled);
    virtual void IpcKeyPress(TObject* sender, const TKivKeyRecord* key, bool& handled);
    virtual void IpcKeyDeadPress(TObject* sender, const TKivKeyRecord* key, bool& handled);
    // The source node's digit keys (no key filter); extra: the digit.
    virtual void IpcDigit(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    virtual void DoAlbumKeyJump(TObject* sender, int32_t origin, int32_t extra, int32_t phase);
    // Menu entries 3 to 12 (digit + 3): 0 run and keep the menu, 1 run then
    // close it, 2 close it then run.
    virtual int32_t GetMenuButtonState(int32_t button);
    virtual void ExecuteMenuButton(int32_t button);
    // The darkness of the display timeout (device setting 24).
    virtual void ReadListModeSetting();
    virtual bool MustStayAwake() { return false; }
    virtual void AppMessageHook(Platform::TMessage&, bool&) {}
    virtual void AppMessage(Platform::TMessage&, bool&, TOwnWindow) {}
    virtual void ProcessCommandLine() { m_LastPlayedFile.Clear(); }
    virtual void AppActivated(TObject*) {}
    virtual void AppDeactivated(TObject*) {}
    virtual void ModelEventA(TObject* sender, const std::string& text, int percent);
    virtual void ModelEventB(TObject* sender);
    // During a drag the change waits (DeferredDatabaseChanged, one queued).
    virtual void DatabaseChanged(TObject* sender);
    virtual void DeferredDatabaseChanged(TObject* sender, int64_t time, intptr_t tag);
    virtual void SearchFinished(TObject* sender, bool found);
    virtual void SearchStarted(TSearchFinishedEvent& onFinished, bool& proceed);
    virtual void CloseDeleteWindowIfShown() {}
    // Leaves both untouched in the base form.
    virtual void GetRandomHistoryLimits(int32_t& /*maxGroups*/, int32_t& /*maxFiles*/) {}
    virtual void CreatePendingFavourite();
    virtual void ShowPendingFavourite(TMusicListView* list);
    virtual void RememberForegroundWindow(TForegroundTake) {}
    virtual void RestoreForegroundWindow() {}
    virtual void SetWindowRegion() {}
    virtual void ActivateForm() {}
    virtual void ArrangeWindows() {}
    virtual int32_t GetInsertAfterWindow() { return 0; }
    virtual void ArrangeEdgeWindows() {}
    virtual void ArrangeTriangleForm() {}
    virtual void ArrangeExtraWindows() {}
    virtual void SetPaneWidth() {}
    virtual void LayoutForm() {}
    virtual void MouseActivity(TObject*, TShiftState, int32_t, int32_t) {}
    virtual void WakeOnMouseMove() {}
    virtual void IdleMouseCheck() {}
    virtual void HackFormNotify(TObject*) {}
    virtual bool CanHideCursor() { return false; }
    virtual void RefreshHover() {}
    virtual void DoKeyDown() {}
    virtual void DoKeyUp() {}
    virtual void DoKeyPress() {}
    virtual void ScheduleIdleCheck() {}
    virtual void CancelIdleCheck() {}
    virtual void SlideInListA(TSlide) {}
    virtual void SlideInListB(TSlide) {}
    virtual void SlideInPanel(TSlide) {}
    virtual void SlideView(TSlide) {}
    virtual void DrawSlideStepA() {}
    virtual void DrawSlideStepB() {}
    virtual void DrawSlideStepPanel() {}
    virtual void DrawSlideStepView() {}
    virtual void CollectDroppedFiles() {}
    // ---- list-pane events (bound when the panes are made) ----
    // A click on a row (sender: the row), also the remote's select on one.
    virtual void ActivateListItem(TObject* item, TShiftState shift, int32_t x, int32_t y);
    // The footer buttons a drag of the list's marked rows may reach.
    virtual void DragStarted(TObject* list);
    virtual void DragEnded(TObject* list);
    // sourceList's marked rows dropped on item of list (below: after it).
    virtual void DropOnItem(TObject* list, TMusicListViewItem* item, bool below, TMusicListView* sourceList);
    // The text the in-place editor starts with.
    virtual void GetEditText(TObject* list, TMusicListViewItem* item, std::string& text);
    // A favourite list's new name: trimmed and cut to 100 characters; an
    // empty or unchanged text changes nothing.
    virtual void ItemRenamed(TObject* list, TMusicListViewItem* item, std::string& text);
    // The right-click menu of a row (the list's OnPopupShow): which of the
    // default menu's entries it offers.
    virtual void PreparePopupMenu(TObject* sender, TMusicListViewItem* item);
    // Entries: indexes 0-29 of the default menu, shown exactly.
    virtual void SetPopupEntries(TMusicListViewRightClickMenu* menu, TMusicListViewItem* item,
                                 const std::vector<int32_t>& entries);
    // The list's OnPopupClosed: the choice is taken (with the marked entries)
    // and posted, or, for the drag-in menu, CollectDroppedFiles is posted.
    virtual void PopupClosed(TObject* sender, TMusicListViewItem* item);
    // Entries nullptr: the item's own DbId. A choice outside 0-29 does nothing.
    virtual void ExecuteMenuChoice(TMusicListView* list, TMusicListViewItem* item, const TDbIdList* entries,
                                   int32_t choice);
    virtual void CanDragItem(TObject* list, TMusicListViewItem* item, bool& allow);
    // Accept: no marked row of the dragging list is a hidden entry.
    virtual void HasNoHiddenItems(TObject* list, TMusicListViewItem* item, TKivBitmap* source, bool& accept);
    virtual void HasValidItem(TObject* list, TMusicListViewItem* item, bool& allow);
    virtual void MarksChanged(TObject* list);
    virtual void ScrollStateChanged(TObject* list);
    virtual void FadeInStep(TObject* /*list*/, int32_t /*level*/, int32_t /*arg*/) {}
    // Level 0..255: the header's view icon follows the fade frame by frame.
    virtual void FadeOutStep(TObject* list, int32_t level, int32_t arg);
    // The header's view selector: the pane of sender turns to the next view
    // of its header that CanSelectView accepts, each tried once. x and y
    // both ViewKeyPosition: the remote asked, not the mouse.
    virtual void NextView(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    virtual bool CanSelectView(bool fromMouse, int32_t view);
    virtual void ViewSelected(TObject* sender);
    // Sender: the footer (its ChosenIndex names the location), its "New"
    // button, or nullptr (only the captions are set). Arg is not read.
    virtual void NewPlaylist(TObject* sender, int32_t arg);
    virtual void CanShowNewMenu(TObject* sender, bool& allow);
    virtual void CanShowViewMenu(TObject* sender, bool& allow);
    // The footer buttons' clicks.
    virtual void DeleteClicked(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    virtual void HideClicked(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    virtual void UnhideClicked(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    virtual void HideEditClicked(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    virtual void HideListClicked(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    virtual void ShowListClicked(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    virtual void ShowEditClicked(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    // A favourite list's location (a, b): (0, 1) and (0, 2) the networked
    // drive, (1, 2) the device; files receives the files concerned. C is for
    // the browser programs.
    virtual void SetLocationOfEntry(const TDbId& entry, TDbIdList& files, int32_t a, int32_t b, int32_t c);
    virtual void SetLocationOfEntries(const TDbIdList& entries, TDbIdList& files, int32_t a, int32_t b,
                                      int32_t c);
    virtual void CollectFiles(const TDbId& entry, TDbIdList& list);
    // Cursor: the suite's cursor id (CursorArrowId, CursorSleepId ...); 0 the
    // screen's current one.
    virtual void UpdateCursor(int16_t /*cursor*/ = 0) {}
    // ---- type-ahead ----
    // Appends one typed character (whole, as UTF-8) to JumpText; key is set
    // to 0 once taken.
    virtual void EnterJumpKey(char32_t& key, const TJumpKeyOptions& options);
    // Tag 1: the number falls due; tag 0: the text; any other tag only ends
    // the entry.
    virtual void JumpTimeout(TObject* sender, int64_t time, intptr_t tag);
    // Ends the display of a committed number.
    virtual void ClearJumpText(TObject* sender, int64_t time, intptr_t tag);
    // True: the program shows (restores) the typed text itself, not pane A's header.
    virtual bool DisplayJumpText(const std::string& /*text*/) { return false; }
    virtual bool RestoreJumpText() { return false; }
    // Makes sure the active list has an open group; true when it has one.
    virtual bool PrepareJumpGroup(bool force);
    // Selects child childIndex of top-level row groupIndex (-1: the open or
    // selected group) of the active list; true when an entry was selected.
    virtual bool JumpToPosition(int32_t groupIndex, int32_t childIndex, const TJumpChoice& choice);
    virtual void JumpToNumberInGroup(int32_t number, bool force);
    virtual void CommitJumpNumber(bool force);
    // The group whose name starts with the longest part of text; true when
    // one was selected.
    virtual bool JumpToText(const std::string& text);
    // The same among the children of the group that starts with text's
    // first character (the view of single titles).
    virtual bool JumpToTextInGroups(const std::string& text);
    // The base marks the item as the playing one.
    virtual void SetItemActive(TMusicListViewItem* item, TPresent present);
    virtual void LoadRootCategories(TMusicListViewEx* list) = 0;
    virtual void InitializeRoot() = 0;
    virtual int32_t GetItemGroupCount(const TDbId& entry);
    // A row clicked that handles its own click is centred while the view stays.
    virtual bool KeepItemInPlace(int32_t /*oldViewId*/, int32_t /*newViewId*/) { return true; }
    virtual bool OffersGroupEntries() { return true; }
    // Number -1: none.
    virtual void ColourListEntryJump(int32_t colour, int32_t number);
    // The entry of colour list colour that played last; the root id when none.
    virtual void GetLastPlayedColourEntry(int32_t colour, TDbId& entry);
    // Asked before a list change places the selection (select true, index
    // -1); true: the program placed it and the change leaves it.
    virtual bool TakeOverSelection(bool /*select*/, int32_t /*index*/) { return false; }
    virtual bool IsPlaybackView() { return false; }
    // Keeps the colour list and file that play now, and hands them to the
    // model.
    virtual void RecordColourBookmark();
    // Once per tick of the play timer; flag: nothing was found to play.
    virtual void PlayTimerTick(bool /*flag*/) {}
    virtual bool IsItemOwnClick(TMusicListViewItem* /*item*/) { return false; }
    virtual void CreateViewImage(const TViewImageClass& imageClass);
    virtual void CreateHackForm();
    virtual void CreateTriangleForm();
    virtual void CreateGraphicsManager();
    virtual void CreateStateHandler(const TStateHandlerClass& handlerClass);
    virtual void CreateMainImage(const TMainImageClass& imageClass);
    virtual void CreateImageDisplay();
    virtual void CreateViewBitmap();
    virtual void CreateViewPanel();
    virtual void CreateListViewA(const TListPaneClass& listClass);
    virtual void CreateListViewB(const TListPaneClass& listClass);
    virtual void CreateFooterBitmap();
    virtual void CreateIpcBus();
    virtual void CreateIpcSource(const TIpcSourceClass& nodeClass);
    virtual void CreatePlayer(const TPlayerClassRef& playerClass);
    virtual void StopPlayer();
    virtual void CloseIpcSource();
    virtual void ApplyCommandLine(TCommandLineCall call);
    virtual bool PlayColourListEntry(const TDbId& /*entry*/, bool /*flag*/) { return true; }
    virtual int32_t PlayFileEntry() { return 0; }
    // The colour (1 red .. 4 blue) of the active list's playing group; -1 none.
    virtual int32_t GetPlayingColour();
    virtual void ResolveEntries(TDbIdList& /*entries*/) {}
    virtual bool HasUsableSelection(TMusicListView* list);
    // The form's state as lines of text: appends the active list's view.
    virtual void FormatPlayingNumber(TStrings& strings);
    // Line 5 of at least 6 is the start root override; a line that is no
    // number leaves it.
    virtual void ReadStartRootOverride(const TStrings& strings);
    // The carried entry is a file.
    virtual bool HasFileCarried(const TDbId& entry) { return entry.IsFile(); }
    // Runs before a group item folds; the thumbnail browser refreshes its thumbnails.
    virtual void UpdateListItem(TMusicListViewItem* /*item*/) {}
    // Refills list from its ContentDbId; one placeholder row when the view is empty.
    virtual void LoadAlbums(TMusicListView* list, TLoadProgress progress);
    // Loads a group row's children (a placeholder child when it has none).
    virtual void RefreshListView(TMusicListViewItem* group);
    // Keeps the list's position for the view it shows (FormListA/FormListB).
    virtual void RememberViewPosition(TMusicListView* list);
    virtual void UpdateInfoTexts(const TDbId& position, const TDbId& group);
    // The photo browser shows text and detail while show is Shown.
    virtual void ShowLoadProgress(const std::string& /*text*/, const std::string& /*detail*/,
                                  TLoadProgress /*show*/) {}
    virtual void InitPlayingItemKey();
    virtual bool CanKeepListPosition() { return true; }
    virtual void PrepareViewChange() {}
    // The player's entry of to's view nearest to from; the root id without a player.
    virtual void FindNearestEntry(const TDbId& from, const TDbId& to, TDbId& entry);
    // Before a pane turns to the playing position's view (viewId).
    virtual void BeforeShowView(int32_t /*viewId*/) {}
    virtual void AfterCreateHook(TMusicListViewEx*) {}
    virtual int32_t GetRootIndexOfEntry(const TDbId& entry) { return GetRootIndexOf(entry); }
    virtual int32_t GetStartRootIndex() { return 2; }
    virtual bool IsInCurrentGroup(const TDbId& entry, TMusicListViewItem* item);
    // A top-level row from entries[index]; with no entries the placeholder row (text 1062).
    virtual void InitListItem(TMusicListViewItem* item, const TDbIdList& entries, int32_t index,
                              uint8_t kind);
    virtual void InitPlaceholderItem(TMusicListViewItem* item, const TDbIdList& entries, int32_t index,
                                     uint8_t kind);
    virtual void ResetPlayingViewHook() { ResetPlayingView(); }
    // A child row of a group from entries[index]; with no entries the placeholder child.
    virtual void AddListItem(TMusicListViewItem* child, const TDbIdList& entries, int32_t index,
                             uint8_t kind);
    // groupId is for the browser programs; override, when given, stands for
    // entries in pane A's view refresh.
    virtual void RefreshBothLists(const TDbIdList& entries, int32_t groupId, TItemRefresh refresh,
                                  const TDbIdList* override);
    virtual void RefreshBothListsVariant(const TDbIdList& entries);
    // list := the children of group (empty without a player).
    virtual void GetGroupEntries(const TDbId& group, TDbIdList& list);
    // list := the children of group (empty without a player); flag is for
    // the browser programs.
    virtual void GetGroupEntriesEx(const TDbId& group, TDbIdList& list, int32_t flag);
    // The number of entries a typed jump number can address: the playing
    // group's, or (unless force) those of a selected group that is not playing.
    virtual int32_t GetJumpEntryCount(bool force);
    // GroupEntries itself when the item's group is CurrentGroup's, else a
    // new list of the group's entries (empty without an item).
    virtual TGroupEntryList GetItemGroupEntries(TMusicListViewItem* groupItem);
    virtual void PrepareView(int32_t /*viewId*/) {}
    virtual bool RemovalAffectsCurrent(const TDbIdList& /*entries*/) { return false; }
    virtual bool CanAddToColourList(const TDbId& /*entry*/) { return true; }
    // The number-entry timer's end: jumps to the typed entry of the colour list.
    virtual void CommitColourNumber(int32_t colour);
    // Whether random play may pick the next entry while the playing file
    // belongs to viewId.
    virtual bool CanRandomInView(int32_t /*viewId*/) { return true; }
    // RemoveEntries calls it after each pane it refreshed.
    virtual void AfterListRefresh() {}
    virtual int32_t GetDropMode() { return 0; }
    virtual void ListChangeCompleted(const TDbId& /*entry*/) {}
    // Brings the pane's list up to date in place: rows are kept (found by id),
    // reordered, made or freed; open groups named in changed (may be nullptr)
    // refresh their children.
    virtual void ChangeList(TMusicListViewEx* pane, const TDbIdList* changed);
    // The same for a group row's children.
    virtual void ApplyListChange(TMusicListViewItem* group);
    // ChangeList when entries belong to the view the pane shows.
    virtual void RefreshListIfShowing(TMusicListViewEx* pane, const TDbIdList& entries);
    // Re-initialises in place the child items of pane A that show changed
    // entries; entries nullptr or empty: nothing.
    virtual void RefreshChangedEntries(int32_t viewId, const TDbIdList* entries);
    virtual void ShowItemInfo() {}
    virtual void OnLastPlayedStarted(const TDbId&) {}
    virtual void UpdateMarkButtons();
    virtual void UpdateFooterStates();
    // Re-reads the current group, updates the texts and hands CurrentPosition
    // to the player; a current entry its group no longer holds is cleared.
    virtual void SelectItem(TSelectRefresh refresh = TSelectRefresh::IfChanged);
    virtual void ShowListTitle(TMusicListViewEx* pane);
    virtual void SetHeaderTab(TMusicListViewEx* pane);
    virtual void UpdateMenuButtons();
    virtual void ShowPlayingHeader();
    // Selects a first row when the list has no selection.
    virtual void SelectDefaultItem(TMusicListView* list);
    // Shows CurrentPosition in pane A while the active list lies in the other pane.
    virtual void ShowEntryInList(TOpenGroup open, TListMotion motion, TMusicListViewEx* pane);
    virtual void ShowInPlayingView(const TDbId& entry, TListMotion motion, TMusicListViewEx* pane);
    // Loads a pane that a view change turned without loading, then places the
    // markers and the selection. An item update that the view change opened
    // on the list is closed here, also when a step raises.
    virtual void CompleteListChange(const TDbId& target, TPresent present, TMusicListViewEx* pane,
                                    const TListCompletion& completion);
    // Result := the entry of view that stands for entry (a group for its first
    // child); the root id when there is none.
    virtual void FindEntryInView(const TDbId& entry, const TDbId& view, TDbId& result);
    virtual bool NeedsViewSwitch(const TDbId& entry, TMusicListViewEx* pane);
    // Pane must show view (the playing position's view) in TV resp. PC
    // presentation; both show it through ShowViewInPane.
    virtual void ShowViewInPaneTv(bool inLists, const TDbId& view, bool scroll, TMusicListViewEx* pane);
    virtual void ShowViewInPanePc(bool inLists, const TDbId& view, bool scroll, TMusicListViewEx* pane);
    // Turns pane to entry's view unless it shows it already; large views
    // (the thresholds) load after the transition.
    virtual void ShowPlayingView(const TDbId& entry, TListMotion motion, TMusicListViewEx* pane,
                                 TPresent present);
    // Switches pane's list to target with the rotate transition.
    virtual void DoChangeListView(const TDbId& target, TMusicListViewEx* pane, const TViewChange& change);
    // Turns pane to entry's view unless it shows it already.
    virtual void ShowViewInPane(const TDbId& entry, TListMotion motion, TMusicListViewEx* pane);
    // DoChangeListView with loading; the caller's Extra is passed on.
    virtual void ChangeListViewTo(const TDbId& target, bool extra, TMusicListViewEx* pane);
    // Select: the entry to select afterwards (the root id: none).
    virtual void ChangeListViewUp(const TDbId& target, const TDbId& select, TMusicListViewEx* pane,
                                  TPresent present);
    virtual void ChangeListViewBack(const TDbId& target, TMusicListViewEx* pane, TPresent present);
    // Refill without the prism: the list fades out and in.
    virtual void ReloadListView(const TDbId& target, TMusicListViewEx* pane);
    virtual void ReloadListViewAt(const TDbId& target, TMusicListViewEx* pane);
    virtual void SwitchPaneFocus();
    virtual void ResetPlayingView();
    virtual void StopPlayback();
    virtual bool CanStepOut() = 0;
    virtual bool IsEntryPlayable(const TDbId& entry) { return entry.FileId != -1; }
    // The play operations: the entry becomes current and goes to the model;
    // an entry the model refuses passes to the next one of its group.
    virtual void PlayEntryInGroup(const TDbId& entry, int32_t number, const TDbId& group);
    virtual void PlayGroupEntry(const TDbId& entry, int32_t number, TMusicListViewItem* groupItem);
    // PlayListItem for an item that names a file, without the header.
    virtual void PlayFileItem(TMusicListViewItem* item, const TPlayItemChoice& choice);
    virtual void PlayListItem(TMusicListViewItem* item, const TPlayItemChoice& choice);
    virtual void ForwardPlay();
    // True when entry (or, FirstIfNone, the first entry of where) is shown
    // and current.
    virtual bool ShowEntry(const TDbId& entry, const TDbId& where, TFirstIfNone firstIfNone, TPresent present,
                           EScrollMotion motion);
    // ---- stepping through the playing sequence ----
    // InLists: work through the panes (switch a pane to the playing view,
    // mark, scroll); clear: on GroupEntries and the model alone.
    // ContinueWithGroup: at a group's end go on into the neighbouring group.
    // FoldGroups: fold the group left, open the one entered. Wrap: wrap
    // inside the group. FollowRandom: the next entry comes from random play
    // when it is on. PassOn goes unchanged to PlayListItem.
    // An entry random play picked while Wrap is clear; nothing in the base.
    virtual void PlayRandomEntry(bool /*inLists*/, bool /*collapseOld*/, bool /*expandNew*/,
                                 bool /*keepFileCentred*/, bool /*scroll*/, bool /*animate*/,
                                 const TDbId& /*entry*/) {}
    // The playing list does not hold the playing position's view: may a
    // pane turn to it anyway?
    virtual bool CanShowForeignView() { return false; }
    // The playing position lies in another view than the playing list's.
    virtual bool IsPositionOutsideActiveList();
    virtual bool CanShowPositionView(bool inLists);
    // Reserved is for the browser programs; the base does not read it.
    virtual void PlayNextEntry(bool inLists, bool continueWithGroup, bool foldGroups, bool wrap,
                               bool followRandom, bool scroll, bool animate, bool passOn,
                               bool reserved = false);
    virtual void PlayPreviousEntry(bool inLists, bool continueWithGroup, bool foldGroups, bool scroll,
                                   bool animate, bool passOn, bool wrap);
    virtual void PlayNextGroup(bool inLists, bool collapseOld, bool expandNew, bool keepFileCentred,
                               bool scroll, bool animate);
    // The group steps of the keys: PlayNextGroup's (resp. PlayPreviousGroup's)
    // flags, then the form's step level and a flag, both for the browser
    // programs (the base forwards the six flags and ignores them).
    virtual void PlayNextGroupDefault(bool inLists, bool collapseOld, bool expandNew, bool keepFileCentred,
                                      bool scroll, bool animate, int32_t stepLevel, bool extra);
    // FromEnd: enter the previous group at its last entry.
    virtual void PlayPreviousGroup(bool inLists, bool collapseOld, bool expandNew, bool fromEnd, bool scroll,
                                   bool animate);
    virtual void PlayPreviousGroupDefault(bool inLists, bool collapseOld, bool expandNew, bool fromEnd,
                                          bool scroll, bool animate, int32_t stepLevel, bool extra);
    // Only while random play is on: a random group (GroupJump) or the next entry.
    virtual void PlayRandomGroup(bool inLists, bool foldGroups, bool scroll, bool animate, bool passOn,
                                 bool groupJump);
    virtual int32_t AfterStartGroupAtPath() { return 0; }
    // A group step entered a group whose first child is neither a file nor
    // a colour-list entry.
    virtual void StartGroupAtPath(const TDbIdList& /*startPath*/) {}
    // A step met a target that is not an entry of the group (a file of kind
    // 2 to 4, or a kind-4 item at the group's edge); parent may be nullptr.
    virtual void StepToTargetForward(const TDbId& /*target*/, TMusicListViewItem* /*parent*/) {}
    virtual void StepToTargetBackward(const TDbId& /*target*/, TMusicListViewItem* /*parent*/) {}
    // Random play is on but may not pick in the playing file's view.
    virtual void StepToRandomTarget(const TDbId& /*target*/, TMusicListViewItem* /*parent*/) {}
    // Shows in list the entry of its view that stands for entry; choice's
    // Present, Expand, Centre and Animate go on to SelectGroupChild.
    virtual void ShowCounterpart(const TDbId& entry, const TDbId& reference, TMusicListView* list,
                                 const TGroupChildChoice& choice);
    // The root id when random play is off or the group has no entries.
    virtual void GetRandomEntry(int32_t origin, TDbId& entry);
    // dbIds := the DbIds of list's marked items in marked order (list may be nullptr).
    virtual void GetMarkedDbIds(TMusicListView* list, TClearMarks clearMarks, TDbIdList& dbIds);
    // Puts entries into a favourite list; a view as target makes a new list
    // named after the first entry's group. Extra goes to the model only when
    // the target is no favourite entry.
    virtual void AddEntriesToList(const TDbIdList& entries, const TDbId& target, int32_t position,
                                  int32_t extra);
    // Moves favourite entries; newIds receives their new DbIds from the model.
    virtual void MoveEntriesToList(const TDbIdList& entries, const TDbId& target, TDbIdList& newIds,
                                   TSelectAfter selectAfter);
    virtual void AddToListAndRefresh(const TDbIdList& entries, const TDbId& target, int32_t position);
    virtual void MoveToListAndRefresh(const TDbIdList& entries, const TDbId& target);
    // Favourites leave their lists, other hideable entries are hidden; the
    // next surviving entry of the playing group plays when the current one went.
    virtual void RemoveEntries(const TDbIdList& entries);
    virtual void ReplayListItem(TMusicListViewItem* item, const TPlayItemChoice& choice);
    // Appends entry's group (FileId -1, kind 0) to list, duplicates included.
    virtual void AddGroupDbId(const TDbId& entry, TDbIdList& list);
    virtual void ApplyViewMode() {}
    virtual void EmptyListEditHook() {}
    virtual void RemoveFromFavourites(const TDbIdList& entries);
    // The entries of the first list go through RemoveFromFavourites.
    virtual void EmptyFavouriteList(const TDbIdList& lists);
    virtual void HideListEntries(const TDbIdList& entries);
    virtual void UnhideListEntries(const TDbIdList& entries);
    // Writes the names the DbIds carry into their favourite lists.
    virtual void RenameLists(const TDbIdList& lists);
    // newList := a new empty favourite list after after (the root id when none was made).
    virtual void CreateListAfter(const TDbId& after, TDbId& newList);
    // The colour list random play keeps to (GroupId 1..4); the root id: none.
    virtual void GetRandomScope(TDbId& entry);
    virtual int32_t GetLoadTitlesThreshold() { return -1; }
    virtual int32_t GetLoadAlbumsThreshold() { return -1; }

    // ---- state for the browser program and its tests ----
    TPlayerClass* Player() const { return m_Player; }
    TMusicListViewEx* ListViewA() const { return m_ListViewA; }
    TMusicListViewEx* ListViewB() const { return m_ListViewB; }
    TIpcPcGUISource* IpcSource() const { return m_IpcSource; }
    TKivIpc* Ipc() const { return m_Ipc; }
    TStateHandler* StateHandler() const { return m_StateHandler; }
    TKivImage* MainImage() const { return m_MainImage; }
    TViewImage* ViewImage() const { return m_ViewImage; }
    TMusicHackForm* HackForm() const { return m_HackForm; }
    TTriangleForm* TriangleForm() const { return m_TriangleForm; }
    TGraphicsManager* GraphicsManager() const { return m_GraphicsManager; }
    TImageDisplay* ImageDisplay() const { return m_ImageDisplay; }
    TKivBitmap* ViewBitmap() const { return m_ViewBitmap; }
    TMusicViewPanel* ViewPanel() const { return m_ViewPanel; }
    TKivBitmap* FooterBitmap() const { return m_FooterBitmap; }
    TPopUpWrngWindow* WarningWindow() const { return m_WarningWindow; }
    bool KeysEnabled() const { return m_KeysEnabled; }
    bool Initialised() const { return m_Initialised; }
    bool Closing() const { return m_Closing; }
    uint8_t DisplayMode() const { return m_DisplayMode; }
    uint8_t PreviousDisplayMode() const { return m_PreviousDisplayMode; }
    uint8_t ViewMode() const { return m_ViewMode; }
    bool ViewVisible() const { return m_ViewVisible; }
    uint8_t PresentationMode() const { return m_PresentationMode; }
    uint8_t Darkness() const { return m_Darkness; }
    bool Busy() const { return m_Busy; }
    TMenuOverlay* MenuOverlay() const { return m_MenuOverlay; }
    TConfigView* ConfigPage() const { return m_ConfigPage; }
    TKivImage* GuideObject() const { return m_GuideObject; }
    TMusicViewModeStack* ViewModeStack() const { return m_ViewModeStack; }
    TRandomPlay* RandomPlay() const { return m_RandomPlay; }
    TMusicListView* ActiveListView() const { return m_ActiveListView; }
    const TDbId& PendingFavourite() const { return m_PendingFavourite; }
    // The on-screen input (keyboard or settings page) and the keyboard are up.
    bool OnScreenInput() const { return m_OnScreenInput; }
    bool KeyboardShown() const { return m_KeyboardShown; }

    // The program's album-key-jump setting: a digit on the favourites root
    // counts the rows of the list instead of the entries of a group.
    bool AlbumKeyJump = false;

    // The program's classes (set before the first use).
    TMenuOverlayClass MenuOverlayClass;
    TConfigPageClass ConfigPageClass;
    TGuideClass GuideClass;

protected:
    void DoClose(TCloseAction& action) override;
    void WndProc(Platform::TMessage& message, bool& handled) override;
    // A close request through the form's own window (held back during a
    // modal loop).
    void PostCloseRequest();
    // Posts msg to the navigator window found at construction, if any.
    void NotifyNavigator(uint32_t step);

    // ---- components (owned unless said) ----
    TPlayerClass* m_Player = nullptr;
    TMusicListViewEx* m_ListViewA = nullptr;  // in the main host's object list
    TMusicListViewEx* m_ListViewB = nullptr;
    TIpcPcGUISource* m_IpcSource = nullptr;
    TKivIpc* m_Ipc = nullptr;
    TStateHandler* m_StateHandler = nullptr;
    TKivImage* m_MainImage = nullptr;
    TMusicHackForm* m_HackForm = nullptr;
    TTriangleForm* m_TriangleForm = nullptr;
    TGraphicsManager* m_GraphicsManager = nullptr;
    TImageDisplay* m_ImageDisplay = nullptr;  // in the main host's object list
    TViewImage* m_ViewImage = nullptr;
    TKivBitmap* m_ViewBitmap = nullptr;  // in the view host's object list
    TMusicViewPanel* m_ViewPanel = nullptr;
    TKivBitmap* m_FooterBitmap = nullptr;
    TMusicViewModeStack* m_ViewModeStack = nullptr;
    TRandomPlay* m_RandomPlay = nullptr;
    TKivObjects* m_MainObjects = nullptr;         // the main host's object list
    TKivObjects* m_ViewObjects = nullptr;         // the view host's object list
    TPopUpWrngWindow* m_WarningWindow = nullptr;  // the last warning's window

    // ---- entries and positions ----
    std::array<TDbId, 6> m_RootCategories;
    TDbId m_SelectTarget;
    TDbId m_SecondTarget;
    TDbId m_CurrentPosition;
    TDbId m_CurrentGroup;
    TMusicListView* m_ActiveListView = nullptr;  // not owned
    TDbId m_LastPlayedItem;
    TDbId m_LastPlayedFile;
    TDbId m_PendingFavourite;
    TDbId m_LastActiveGroup;
    TDbId m_LastActiveFile;
    // Colour (GroupId 1..4) and file that played last from a colour list;
    // all ids 0 until one has played.
    TDbId m_ColourBookmark{0, 0, 0};
    bool m_AnimationsEnabled = true;
    bool m_DeferredChangeQueued = false;
    int32_t m_PlayingItemKey = -1;
    int32_t m_StartRootOverride = -1;
    int32_t m_PlayingIndex = -1;
    int32_t m_PendingIndex = -1;
    // Working lists of the list helpers and the stepping through a group.
    TDbIdList m_GroupEntries;
    TDbIdList m_ActiveListEntries;
    TDbIdList m_WorkEntriesA;
    TDbIdList m_WorkEntriesB;
    // Where playing starts, for a browser program to fill (empty in the base).
    TDbIdList m_StartPath;
    // Handed by the keys to the Default group steps (0 in the base).
    int32_t m_StepLevel = 0;

    // ---- type-ahead ----
    // The characters typed so far (empty: no entry pending), and the copy
    // taken at each key; the colour-number entry collects its digits here too.
    std::string m_JumpText;
    std::string m_JumpTextShown;
    // m_JumpText as a decimal number; -1 when it is none.
    int32_t m_JumpNumber = -1;
    bool m_JumpActivate = false;
    bool m_JumpAnimate = false;
    bool m_JumpKeepOpen = false;
    uint8_t m_JumpMode = 0;
    uint32_t m_LastJumpTick = 0;
    // ShowColourListEntry's step that opens the colour list's group row;
    // false: the group holds no entry to choose (it is then selected).
    bool OpenColourGroup(TMusicListViewItem* group);

    // ---- keys ----
    bool m_KeyNavigated = false;
    uint32_t m_LastStepUpTick = 0;
    uint32_t m_LastStepDownTick = 0;

    // ---- presentation ----
    uint8_t m_DisplayMode = 0;
    uint8_t m_PreviousDisplayMode = 0;
    uint8_t m_ViewMode = 0;
    bool m_ViewVisible = false;
    bool m_Busy = false;
    uint8_t m_LocationSelection = 0;
    TRect m_RegionHole{};
    TMenuOverlay* m_MenuOverlay = nullptr;  // in the main host's object list
    TConfigView* m_ConfigPage = nullptr;    // in the view host's object list
    TKivImage* m_GuideObject = nullptr;     // owned
    bool m_PendingColourRequest = false;
    int32_t m_PendingColourIndex = -1;
    bool m_OnScreenInput = false;
    bool m_KeyboardShown = false;
    // Random play draws over the whole collection's history.
    bool m_RandomHistory = false;
    TMusicListView* m_DragSource = nullptr;  // the list of a drag over the main image
    uint8_t m_PresentationMode = 0;
    uint8_t m_AspectRatio = 0;
    uint8_t m_Darkness = 255;
    int32_t m_TimeoutDarkness = 0;
    TRect m_Margins{};

    // ---- the bus ----
    int32_t m_OpenCount = 0;

    // ---- switches and life ----
    bool m_DebugMode = false;
    bool m_PlayDebug = false;
    bool m_AfterInstall = false;
    bool m_KeysEnabled = false;
    bool m_FreshStart = true;
    bool m_ResumedStart = false;
    bool m_StartFlag = false;
    bool m_Initialised = false;
    bool m_Closing = false;
    bool m_Shown = false;
    bool m_MenuRequest = false;
    Platform::Windowing::TDesktopWindow m_Navigator = 0;  // found at construction; 0 none

    // ---- colour lists ----
    // Red, green, yellow, blue changed since the last change-log entry.
    std::array<bool, 4> m_PendingColourChange{};
    uint8_t m_ColourWarningCode = 0;  // 13 red .. 16 blue; 0 no warning open
    std::string m_ColourWarningName;
    bool m_InColourNotice = false;
    bool m_ColourNoticeAgain = false;
    // A close request that came while a colour-limit notice ran.
    bool m_CloseAfterNotice = false;

    // ---- lists ----
    // While above 0 the play operations leave the host window's repaint to
    // the outermost caller.
    int32_t m_PaintLock = 0;
    // The last view change: frames painted and how long it ran on the clock.
    int32_t m_TransitionFrames = 0;
    int64_t m_TransitionMs = 0;
    // Sees every frame of a view change right after it was painted (tests
    // keep a strip of them); frame holds the prism at elapsed ms.
    std::function<void(TKivBitmap& frame, int64_t elapsed)> m_OnTransitionFrame;
    // The steps of a view change (DoChangeListView, ChangeListViewBack);
    // loadLine is the debug line written before the load.
    void ChangeView(const TDbId& target, TMusicListViewEx* pane, const TViewChange& change,
                    const char* loadLine, TKivRotateDirection direction);
    void PlaceViewSelection(TMusicListView* list, const TDbId& target, const TDbId& selectAfter);
    // After a view change: the current entry opened and selected in the
    // active list, else the selection centred.
    void ShowCurrentAfterChange(TMusicListView* list, const TDbId& target);
    // The prism from outgoing to pane's live list over durationMs (nothing at 0).
    void RunTransition(TMusicListViewEx* pane, TKivBitmap* outgoing, TKivRotateDirection direction,
                       int32_t durationMs);
    // ReloadListView's steps: loadLine nullptr writes none.
    void Reload(const TDbId& content, TMusicListViewEx* pane, const TDbId& select, const char* loadLine);

    // ---- playing ----
    // While set (a slideshow step) the play operations keep the cursor.
    bool m_SuppressBusyCursor = false;
    // The walk of PlayGroupEntry (groupItem given) and PlayEntryInGroup
    // (groupItem nullptr) over the group's entries until one is accepted.
    void PlayInGroup(TDbId entry, int32_t number, const TDbId& group, TMusicListViewItem* groupItem);
    // The user holds the left button down while the form or the node's panel
    // window is in front: a refused entry is then not skipped.
    bool PointerHeldOverForm() const;
    // The list's active group and active item lose their playing marks.
    static void ClearPlayingMarkers(TMusicListView* list);
    // Repaints the list's host window at once unless PaintLock is raised.
    void RepaintListHost(TMusicListView* list);
    // Random play starts over in a new group.
    void ResetRandomPlay();

    // ---- stepping ----
    // The flags of an entry step (PlayNextEntry, PlayPreviousEntry).
    struct TEntryStep {
        bool InLists, ContinueWithGroup, FoldGroups, Wrap, FollowRandom, Scroll, Animate, PassOn, Reserved;
        bool Forward;
    };
    // The flags of a group step; Forward: PlayNextGroup (KeepFileCentred
    // read), else PlayPreviousGroup (FromEnd read).
    struct TGroupStep {
        bool InLists, CollapseOld, ExpandNew, KeepFileCentred, FromEnd, Scroll, Animate;
        bool Forward;
    };
    // How a step turns a pane to the playing position's view: the call of
    // the presentation, or the TV call and, while list A still marks no
    // group, the PC call (ListA: only list A is asked; else neither may the
    // playing list be list B's).
    enum class TViewTurn : uint8_t { Presentation, TvThenPc, TvThenPcListA };
    // Raised while a step repeats after it turned a pane to the playing
    // position's view: a view that still marks nothing ends the step there.
    bool m_StepViewTurned = false;
    // Where the last entry step left the playing file among its group's
    // rows (checked before use): a step in a long group finds it at once.
    int32_t m_StepChildHint = -1;
    // The entry a step aims at when no file of the lists is marked.
    TDbId StepTarget() const;
    void StepEntry(const TEntryStep& step);
    void StepWithoutMarks(const TEntryStep& step, const TDbId& target);
    void StepInOpenGroup(const TEntryStep& step, TMusicListViewItem* group, TMusicListViewItem* file);
    void StepInClosedGroup(const TEntryStep& step, TMusicListViewItem* group, const TDbId& target);
    // The InLists-clear walk over GroupEntries from index; a refused entry
    // is skipped, one pass at most.
    void StepThroughGroupEntries(const TEntryStep& step, int32_t index, bool wrapped, bool fromRandom);
    // Random play's say in a forward step: false when it has none (off, or
    // not followed); true with index set, or with the step handed to a hook
    // (index then -2).
    bool RandomStepIndex(const TEntryStep& step, const TDbId& target, TMusicListViewItem* parent,
                         int32_t& index);
    void PlayStepChild(const TEntryStep& step, TMusicListViewItem* child);
    void StepToTarget(const TEntryStep& step, const TDbId& target, TMusicListViewItem* parent);
    void StepPastGroup(const TEntryStep& step);
    // Turns pane to view and runs repeat; once per step.
    void TurnViewAndRepeat(TViewTurn turn, bool inLists, const TDbId& view, bool scroll,
                           TMusicListViewEx* pane, const std::function<void()>& repeat);
    void StepGroup(const TGroupStep& step);
    // The next (previous) group from the row at start that has entries;
    // closed: the row was closed when chosen. nullptr: none to step to.
    TMusicListViewItem* FindStepGroup(TMusicListView* list, int32_t start, bool forward, bool& closed);
    // Folds old (may be nullptr or item), opens and marks item, plays its
    // first (FromEnd: last) entry.
    void EnterStepGroup(const TGroupStep& step, TMusicListViewItem* item, TMusicListViewItem* old,
                        bool closed);

    // ---- keys ----
    // The step keys after the overlays: the on-screen selection, or a step
    // of the playing position (up: forward).
    void StepKey(int32_t origin, bool up);
    // Wind (open) and Rewind (close) on the selected group in the carry and
    // move modes.
    void CarryGroupKey(bool open);
    void PageKey(int32_t origin, bool forward);

    // ---- list edits ----
    // Which entries an operation of the removal family takes.
    enum class TRemoval : uint8_t { All, Favourites, Hideables };
    void RunRemoval(const TDbIdList& entries, TRemoval removal);
    // [group, playing child, the children after it] of the active list, or
    // empty when it plays no child of its open group.
    TDbIdList TakePlayingTail() const;
    // Plays the first child of the tail's group that list still holds, when
    // the current entry went; hooked: through ReplayListItem.
    void ReplayTail(TMusicListView* list, const TDbIdList& tail, bool hooked);
    // A favourite list (a group of the favourites, not the place before the
    // first one) that can take a name.
    bool IsNamedFavouriteList(const TDbId& entry);
    // The changed groups of a favourite edit; a view as target is replaced
    // by a new list named after the first entry's group.
    void PrepareFavouriteTarget(const TDbIdList& entries, TDbId& target, TDbIdList& changed);
    void RefreshAfterFavouriteEdit(const TDbIdList& changed, bool select);
    // After a new list was made after after: the panes showing its view
    // refreshed, the list opened in pane B when it shows there.
    void ShowCreatedList(const TDbId& after, const TDbId& newList);

    // ---- pane menus ----
    // Each closed right-click menu's choice, owned until its posted run
    // (oldest first), so that a second menu never overwrites a pending one.
    // ItemId: the row's DbId when the menu closed; a row that went or changed
    // before the run drops the choice.
    struct TMenuChoice {
        std::unique_ptr<TListItemPopupMenuExitCallbackData> Data;
        TDbId ItemId;
    };
    std::deque<TMenuChoice> m_MenuChoiceData;
    std::unique_ptr<TDragItemPopupMenuExitCallbackData> m_DragInChoiceData;

    // ---- menu, colour and digit keys ----
    // A notice in the pane's header, cleared and hidden after NoticeMs.
    void ShowHeaderNotice(TMusicListViewEx* pane, int32_t textId);
    void HeaderNoticeTimer(TObject* sender, int64_t time, intptr_t tag);
    // The colour keys' shared steps: the filter, the menu and the settings
    // page left, then the held or the plain action.
    // actionClosesMenu: the plain action handles a shown menu itself.
    void ColourKey(uint32_t command, int32_t origin, int32_t extra, int32_t phase, bool actionClosesMenu,
                   const std::function<void()>& held, const std::function<void()>& plain);
    // The held colour key's shared steps; colour 1 red .. 4 blue.
    void ColourHeld(TObject* sender, int32_t colour, int32_t origin, int32_t extra, int32_t phase);
    // The number of entries the player has in colour list colour.
    int32_t ColourListCount(int32_t colour);
    // The timers' callbacks: each cancels its timer, then runs its operation.
    void MenuTimerCallback(TObject* sender, int64_t time, intptr_t tag);
    void ColourTimerCallback(TObject* sender, int64_t time, intptr_t tag);
    void NumberEntryTimerCallback(TObject* sender, int64_t time, intptr_t tag);
    // Yellow twice: pane A's selection into the list at pane B's selection.
    void CopySelectionToListB();
    // Carrying (or moving) the focused list's selected entry starts.
    void StartCarry(TObject* sender, int32_t origin, int32_t extra);
    // Button 11: the selected favourite leaves its list, else the file is
    // offered for deletion.
    void RemoveOrDelete();

    // ---- list-pane events ----
    int32_t m_DropDepth = 0;
    // Binds the events of pane's list, header and footer (and the drag
    // events of its Hide and Delete buttons) to the form's operations.
    void BindPaneEvents(TMusicListViewEx* pane, bool paneA);
    // The drop's list operations, after the target was settled; false: the
    // drop changed nothing.
    bool DropReorder(const TDbIdList& entries, const TDbId& target, TDbIdList& newIds);
    bool DropAdd(const TDbIdList& entries, const TDbId& target, TDbIdList& newIds);

    // ---- carrying entries into lists ----
    // Select in the carry or move mode: the carried entry goes where list's
    // selection is.
    void DropCarried(TMusicListView* list);
    // Both panes brought back to what the model holds (pane B from its own
    // view, else from pane A's entries).
    void ReloadPanesFromPlayer();

private:
    void ViewLayoutChanged(void* data, bool changing);
    // A pane of listClass in the main host's object list, bound and looked.
    TMusicListViewEx* MakePane(const TListPaneClass& listClass, const char* factory);
    void MainImageMouseInside(TObject* sender);
    void MainImageMouseOutside(TObject* sender);
    void MainImageClick(TObject* sender);
    void BindIpcSource();
    void UnbindIpcSource();
    void BindPlayer();
    void UnbindPlayer();
    void RunColourLimitNotice(void* sender);
    // ChangeList (pane, nil) and ApplyListChange for each of its items.
    void RefreshPane(TMusicListViewEx* pane);
    // The drag events of a footer button, handed to the main image's drag
    // operations.
    void ButtonDragEnter(TObject* sender, TKivBitmap* other, TKivBitmap* hovered);
    void ButtonDragLeave(TObject* sender, TKivBitmap* other, TKivBitmap* hovered);
    void ButtonDragDrop(TObject* sender, TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x,
                        int32_t y, int32_t grabX, int32_t grabY);
    // Pane B's "New" button and its menu's entries.
    void NewButtonClicked(TObject* sender, TShiftState shift, int32_t x, int32_t y);
    void NewMenuItemClicked(TObject* sender);
};

// The process-wide references of the running browser form (nullptr when none).
TPlayerClass* BrowserPlayer();
TMusicListViewEx* BrowserListViewA();
TMusicListViewEx* BrowserListViewB();
