#pragma once
// Unit VirtualMusicFormEx: TVirtualMusicFormEx, the browser form with the file
// side, base of the photo program's forms. To TVirtualMusicForm it adds the
// copy queue towards the music centre's media drive with its progress on the
// bus, deletion after a confirmation pop-up, the favourite update queue, the
// sync batch for the tray agent and the entries whose files still wait in the
// copy queue.
//
// Construction: TForm::Create<T>(owner) as for the base. The copy queue (with
// its placeholder line) and PendingIds exist before the inherited steps run,
// since the factories and the first list loads use them; the other queues
// follow. The destructor publishes the finished copy state (State 2, Percent
// 100) so that no other program sees a copy running after the form went.
//
// Events: the model's copy and entry events, the main image's file-drag events,
// both panes' popup-entry and file-drop events and the node's "cancel copy" and
// "synchronisation finished" commands are bound by the factories and unbound
// by StopPlayer and CloseIpcSource, exactly those, so that nothing reaches the
// form while it shuts down.
//
// Virtual operations: the base operations this class replaces come first, in
// the base's order, then its own. Operations of concerns not built yet keep
// the base's placeholder.
//
// Ownership: the queues, PendingIds, the sync client and the delete pop-up
// belong to the form; MainImageEx and PlayerEx are typed views of the base's
// MainImage and Player. Thread: main thread only.
//
// Continuation files: VirtualMusicFormEx.cpp (life, factories, bindings, the
// small operations), VirtualMusicFormEx_Delete.cpp (deletion with its pop-up),
// VirtualMusicFormEx_Copy.cpp (the copy run, its progress and the sync batch),
// VirtualMusicFormEx_Carry.cpp (the colour-list decisions of a held colour key).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "KivMediaCommunication/KivTimer.h"
#include "MediaLibrary/DbId.h"
#include "MediaLibrary/SearchEngineWrapper.h"
#include "Platform/Classes/Strings.h"

enum class EDeleteLayout : uint8_t;
class TDragNDropJobQueue;
class TFavoriteUpdateQueue;
class TFileCopyQueue;
class TMusicImage;
class TPlayerClassEx;
class TPopUpDeleteWindow;
class TSyncClient;

// The copy queue's placeholder line while no copy run is active.
constexpr const char* CopyQueuePlaceholder = "NULL";
// The timers of the copy run: the batched database update of finished files
// and the re-check of a copier that still has work.
constexpr intptr_t ApplyCopiesTimerTag = 0x6601;
constexpr int64_t ApplyCopiesDelayMs = 3000;
constexpr intptr_t CopyIdleTimerTag = 0x6602;
constexpr int64_t CopyIdleRecheckMs = 2000;
// The published copy states.
constexpr int32_t CopyStateRunning = 1;
constexpr int32_t CopyStateFinished = 2;

// The progress of a copy run in percent: done files plus the running file's
// share, over the run's total, rounded half to even and kept within 0..100.
// queued counts the queue's lines, the placeholder not among them.
int32_t CopyRunPercent(int32_t total, int32_t queued, int32_t filePercent);

// The sync client the current form made; nullptr while there is none.
TSyncClient* CurrentSyncClient();

class TVirtualMusicFormEx : public TVirtualMusicForm {
public:
    explicit TVirtualMusicFormEx(TComponent* owner);
    ~TVirtualMusicFormEx() override;
    // The inherited steps, then the drop jobs and the favourite update queue.
    void Initialise() override;
    // Flushes the queued favourite updates while the program's form is whole.
    void BeforeDestruction() override;

    // ---- virtual operations: the base's, replaced ----
    bool IsInColourFavourites(int32_t colour) override;
    void AddToColourList(int32_t colour, const TDbId& entry) override;
    void ColourListAction1(int32_t colour, const TDbId& entry) override;
    void ColourListAction2(int32_t colour, const TDbId& entry) override;
    void ColourListAction3(int32_t colour, const TDbId& entry) override;
    void ShowColourList(int32_t colour) override;
    void ColourKeyLongPress(int32_t colour) override;
    // LastPlayedFile := the model's entry of the last command-line word that
    // names an existing regular file; other words are skipped.
    void ProcessCommandLine() override;
    void AppDeactivated(TObject* sender) override;

    // ---- own: deletion (continued in _Delete) ----
    // The pop-up about the focused list's selected entry: fixed width, one line.
    virtual void ConfirmDeleteGroup();
    // Queues the favourite lists' files of location kind 3 for the drive.
    virtual void QueueFavoriteFilesForDrive();
    // The pop-up with the screen's width and the caption on a second line.
    void ConfirmDeleteItems() override;
    // Go pressed while the pop-up is up: deletes when its first button has the
    // focus look; always closes the pop-up and leaves the confirm state.
    virtual void ExecuteDelete();
    virtual void RelayoutDeleteWindow();

    // ---- the base's, replaced ----
    void IdleMouseCheck() override;
    bool CanHideCursor() override;
    void RefreshHover() override;
    void DoKeyDown() override { TVirtualMusicForm::DoKeyDown(); }
    void DoKeyUp() override { TVirtualMusicForm::DoKeyUp(); }
    void CollectDroppedFiles() override { TVirtualMusicForm::CollectDroppedFiles(); }
    void PreparePopupMenu(TObject* sender, TMusicListViewItem* item) override {
        TVirtualMusicForm::PreparePopupMenu(sender, item);
    }
    void ExecuteMenuChoice(TMusicListView* list, TMusicListViewItem* item, const TDbIdList* entries,
                           int32_t choice) override {
        TVirtualMusicForm::ExecuteMenuChoice(list, item, entries, choice);
    }
    void SetLocationOfEntries(const TDbIdList& entries, TDbIdList& files, int32_t a, int32_t b,
                              int32_t c) override;
    void CreateMainImage(const TMainImageClass& imageClass) override;
    void CreateListViewA(const TListPaneClass& listClass) override;
    void CreateListViewB(const TListPaneClass& listClass) override;
    void CreateIpcSource(const TIpcSourceClass& nodeClass) override;
    void CreatePlayer(const TPlayerClassRef& playerClass) override;
    void StopPlayer() override;
    void CloseIpcSource() override;
    void LoadAlbums(TMusicListView* list, TLoadProgress progress) override;
    int32_t GetDropMode() override { return -1; }
    void ChangeList(TMusicListViewEx* pane, const TDbIdList* changed) override;
    void AddEntriesToList(const TDbIdList& entries, const TDbId& target, int32_t position,
                          int32_t extra) override;
    void MoveEntriesToList(const TDbIdList& entries, const TDbId& target, TDbIdList& newIds,
                           TSelectAfter selectAfter) override;
    void ApplyViewMode() override;

    // ---- own ----
    // Hooks of the right-click menu; none of them applies in this program.
    virtual bool MenuEntryHook1() { return false; }
    virtual bool MenuEntryHook2() { return false; }
    virtual bool MenuEntryHook3() { return false; }
    virtual bool MenuEntryHook4() { return false; }
    virtual bool MenuEntryHook5() { return false; }
    virtual bool MenuEntryHook6() { return false; }
    virtual bool MenuEntryHook7() { return false; }
    virtual bool MenuEntryHook8() { return false; }
    virtual void SpareHookA() {}
    virtual void SpareHookB() {}
    // Bus command "ipcCancelFileCopy".
    virtual void CancelDriveCopy(TObject* sender);
    // Bus command "ipcSynchronizationFinished": an update search.
    virtual void SyncFinished(TObject* sender);
    virtual bool IsDropHandledElsewhere() { return false; }
    virtual int32_t GetDropEffectMask() { return 0; }
    virtual int32_t GetGroupDropMask() { return 0; }
    // A pane list's popup entries: the model's strings for the item's entry.
    virtual void ListPopupEntries(TObject* sender, TMusicListViewItem* item,
                                  std::vector<std::string>& strings);
    virtual void DropFilesOnList(TObject* sender, TShiftState shift, TMusicListViewItem* item,
                                 const std::vector<std::string>& files);
    virtual void HandleDrop() {}
    virtual void AddDroppedFiles() {}
    virtual void DropFiles(TObject* sender, TShiftState shift, const std::vector<std::string>& files);
    virtual void CanStartDrag(TObject* sender, bool& allow);
    virtual void BeginDrag(TObject* sender, bool& allow);
    virtual void DragCancelled(TObject* sender);
    virtual void EndDrag(TObject* sender, bool notDropped, bool escaped);
    virtual void FadeDragWindow() {}
    // The model's entry-changed event.
    virtual void EntryChanged(TObject* sender);
    // The model asks for the drop hint text; the photo forms build it.
    virtual void GetDropHint(TObject* sender, std::string& hint);
    virtual void ProcessDroppedItems(TObject* sender, const TStringArray& files, const TStringArray& folders);
    virtual void RunDropSearch() {}
    virtual void StartDropSearch() {}
    // The copier's queue ran empty (continued in _Copy).
    virtual void CopyRunFinished(TObject* sender);
    // Files of entry changed on disk (the photo forms' editing view).
    virtual void FilesChanged(const std::vector<std::string>& paths, const TDbId& entry, bool flag);
    virtual void CopySelectionToClipboard() {}
    virtual void PasteFromClipboard() {}
    // Before entries are deleted (continued in _Delete).
    virtual void BeforeDelete(const TDbIdList& entries);
    virtual int32_t GetGroupLocationType(const TDbId& entry);
    virtual int32_t GetFileLocationKind(const TDbId& entry);
    // The update search, unless the model is searching.
    virtual void RestartSearchWhenIdle(TObject* sender);
    // Applies the queued favourite updates; every program supplies it.
    virtual void FlushFavoriteUpdates() = 0;
    virtual void CurrentEntryDeleted(const TDbId& position);
    virtual void CurrentEntryDeleting(const TDbId& position);

    // ---- the base's operations with a body of this class ----
    bool SpareQuery() override { return false; }
    void CloseDeleteWindowIfShown() override;
    void RefreshListIfShowing(TMusicListViewEx* pane, const TDbIdList& entries) override;

    // ---- the copy run (continued in _Copy), bound to the model's events ----
    void QueueItemsForDriveCopy(const TDbIdList& entries, uint8_t operation);
    void QueueFilesForDriveCopy(const TFileCopyQueue& queue);
    // A file of the run is done.
    void CopyFileFinished(TObject* sender);
    // The copier reports the running file's percentage (the model's CopyPercent).
    void CopyProgress(TObject* sender);
    // Timer: applies the finished files to the database.
    void ApplyFinishedCopies(TObject* sender, int64_t time, intptr_t tag);
    // The copier still has work: re-checks later, else restarts the search.
    void CopyQueueIdle(TObject* sender);
    void CopyQueueIdleTimer(TObject* sender, int64_t time, intptr_t tag);
    // The model's file-information event (bound by the photo forms).
    void FileInformationArrived(TObject* sender);
    // Hands the linked file pairs to the tray agent as one batch.
    void SendSyncBatch();
    // The tray agent's sync client, made once the bus is open.
    void CreateSyncClient();

    // ---- state, for the program's forms and tests ----
    TFileCopyQueue& CopyQueue() const { return *m_CopyQueue; }
    const TDbIdList& PendingIds() const { return *m_PendingIds; }
    TDragNDropJobQueue& DropJobs() const { return *m_DropJobs; }
    TFavoriteUpdateQueue& FavoriteUpdates() const { return *m_FavoriteUpdates; }
    int32_t CopyTotal() const { return m_CopyTotal; }
    int32_t CopyDone() const { return m_CopyDone; }
    TMusicImage* MainImageEx() const { return m_MainImageEx; }
    TPlayerClassEx* PlayerEx() const { return m_PlayerEx; }
    TSyncClient* SyncClient() const { return m_SyncClient.get(); }
    TPopUpDeleteWindow* DeleteWindow() const { return m_DeleteWindow; }
    const TDbId& DeleteEntry() const { return m_DeleteEntry; }
    const TDbId& OpenGroupEntry() const { return m_OpenGroupEntry; }

protected:
    // Whether the copy queue holds only the placeholder line.
    bool CopyQueueIdleLine() const;
    // Adds path with operation unless a line of that name is queued already;
    // keeps the name set in step.
    bool AddToCopyQueue(const std::string& path, uint8_t operation);
    // Empties the copy queue and its name set and puts the placeholder back.
    void ResetCopyQueue();
    // Publishes the copy state on the source node.
    void PublishCopyState(int32_t state, int32_t percent);
    // The model's update search with the busy cursor.
    void StartUpdateSearch();

    std::unique_ptr<TFileCopyQueue> m_CopyQueue;
    // The copy queue's names, folded as the queue compares them, so that the
    // duplicate test does not walk the queue.
    std::unordered_set<std::string> m_CopyQueueNames;
    std::unique_ptr<TDbIdList> m_PendingIds;
    std::unique_ptr<TDragNDropJobQueue> m_DropJobs;
    std::unique_ptr<TFavoriteUpdateQueue> m_FavoriteUpdates;
    int32_t m_CopyTotal = 0;
    int32_t m_CopyDone = 0;
    TMusicImage* m_MainImageEx = nullptr;  // the base's MainImage
    TPlayerClassEx* m_PlayerEx = nullptr;  // the base's Player
    std::unique_ptr<TSyncClient> m_SyncClient;
    TPopUpDeleteWindow* m_DeleteWindow = nullptr;  // owned while shown
    TDbId m_DeleteEntry;
    // The active list's open group after the last load (not in the root view).
    TDbId m_OpenGroupEntry;
    // ExecuteDelete is running: a close or timer that arrives meanwhile waits.
    bool m_InDelete = false;

    // ---- deletion and the copy run (continued in _Delete and _Copy) ----
    // A close request that comes while ExecuteDelete pumps is held back.
    void WndProc(Platform::TMessage& message, bool& handled) override;
    // The focused list's selected entry may be asked about (selected set).
    bool CanOfferDelete(TMusicListViewItem*& selected);
    // The rows and file paths the pop-up asks about, taken before the answer.
    void TakeDeleteTargets();
    void OpenDeleteWindow(TMusicListViewItem* selected, EDeleteLayout layout);
    // Leaves the confirm state and frees the pop-up (nothing when none).
    void ReleaseDeleteWindow();
    // Frees the pop-up alone (the form's destructor).
    void FreeDeleteWindow();
    void RunDelete();
    bool IsInCopyQueue(const std::string& path) const;
    // Deletes the first count lines with their names.
    void DeleteCopyQueueLines(int32_t count);
    void ScheduleCopyTimer(const TKivTimerEvent& event, int64_t delayMs, intptr_t tag);
    void ApplyFinishedCopiesNow();
    // The copy timers that fired during a deletion run now.
    void ResumeDeferredCopyTimers();
    TDbIdList m_DeleteEntries;
    std::vector<std::string> m_DeletePaths;
    bool m_CloseAfterDelete = false;
    bool m_ApplyAfterDelete = false;
    bool m_IdleCheckAfterDelete = false;

private:
    void BindPlayerEx();
    void UnbindPlayerEx();
    void BindPane(TMusicListViewEx* pane);
    void CollectPendingIds(const TDbId& listEntry);
    void RunColourListAction(int32_t action, int32_t colour, const TDbId& entry);
};
