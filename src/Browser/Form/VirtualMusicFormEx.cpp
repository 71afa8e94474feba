// TVirtualMusicFormEx: life, factories and their bindings, and the small
// operations of the extended browser form.

#include "Browser/Form/VirtualMusicFormEx.h"

#include <filesystem>
#include <system_error>

#include "Browser/Form/FormQueues.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicImage.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/ListView/PopUpDeleteForm.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Browser/Nodes/SyncClient.h"
#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/FileCopyManager.h"
#include "MediaLibrary/PlayerClassEx.h"
#include "Platform/Text/TextUtils.h"
#include "SharedIpc/KivIPC.h"

namespace {

TSyncClient* g_SyncClient = nullptr;

// The bus names of the two browser programs that share the tray agent's sync
// service, and the service's own name.
constexpr const char* MusicBrowserName = "DoDivEzivu";
constexpr const char* PhotoBrowserName = "VaZozur";
constexpr const char* TrayServerName = "Tray";

bool IsExistingRegularFile(const std::string& path) {
    const std::string native = KivNativePath(path);
    if (native.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(native, ec);
}

}  // namespace

TSyncClient* CurrentSyncClient() {
    return g_SyncClient;
}

// ---- life ----

TVirtualMusicFormEx::TVirtualMusicFormEx(TComponent* owner)
    : TVirtualMusicForm(owner),
      m_CopyQueue(std::make_unique<TFileCopyQueue>(TQueueNameFold::Lower)),
      m_PendingIds(std::make_unique<TDbIdList>()) {
    g_SyncClient = nullptr;
    ResetCopyQueue();
    m_DeleteEntry.Clear();
    m_OpenGroupEntry.Clear();
}

void TVirtualMusicFormEx::Initialise() {
    TVirtualMusicForm::Initialise();
    m_DropJobs = std::make_unique<TDragNDropJobQueue>();
    m_CopyTotal = 0;
    m_CopyDone = 0;
    m_FavoriteUpdates = std::make_unique<TFavoriteUpdateQueue>();
}

void TVirtualMusicFormEx::BeforeDestruction() {
    // The flush is the program's own operation, and the program's part of
    // the form is whole only until the destructors run.
    if (m_FavoriteUpdates && m_FavoriteUpdates->Count() > 0)
        FlushFavoriteUpdates();
    FreeDeleteWindow();
    if (m_MainImage && m_MainImage->GetTimer()) {
        m_MainImage->GetTimer()->Remove(
            TKivTimerEvent::Bind(this, &TVirtualMusicFormEx::ApplyFinishedCopies));
        m_MainImage->GetTimer()->Remove(TKivTimerEvent::Bind(this, &TVirtualMusicFormEx::CopyQueueIdleTimer));
    }
    // The node and its bus client are the form's components, which the
    // inherited step frees: whatever the run's state, no other program may
    // go on seeing a copy run, and the sync client goes while its client is
    // there.
    PublishCopyState(CopyStateFinished, 100);
    if (g_SyncClient == m_SyncClient.get())
        g_SyncClient = nullptr;
    m_SyncClient.reset();
    TVirtualMusicForm::BeforeDestruction();
    m_IpcSource = nullptr;
}

TVirtualMusicFormEx::~TVirtualMusicFormEx() {
    DWriteLn("[DEFECT] TVirtualMusicFormEx Destroy");
}

// ---- factories and their bindings ----

void TVirtualMusicFormEx::CreateMainImage(const TMainImageClass& imageClass) {
    TVirtualMusicForm::CreateMainImage(imageClass);
    m_MainImageEx = dynamic_cast<TMusicImage*>(m_MainImage);
    if (!m_MainImageEx)
        return;
    TMusicImage& image = *m_MainImageEx;
    image.OnImageFilesDropped = TMusicImage::TFilesEvent::Bind(this, &TVirtualMusicFormEx::DropFiles);
    image.OnQueryOleDrag = TMusicImage::TAllowEvent::Bind(this, &TVirtualMusicFormEx::CanStartDrag);
    image.OnQueryAcceptDrop = TMusicImage::TAllowEvent::Bind(this, &TVirtualMusicFormEx::BeginDrag);
    image.OnOleDragLeave = TKivNotifyEvent::Bind(this, &TVirtualMusicFormEx::DragCancelled);
    image.OnOleDragDone = TMusicImage::TDragDoneEvent::Bind(this, &TVirtualMusicFormEx::EndDrag);
}

void TVirtualMusicFormEx::BindPane(TMusicListViewEx* pane) {
    if (!pane || !pane->List())
        return;
    TMusicListView& list = *pane->List();
    list.OnGetPopupEntries =
        TMusicListView::TItemStringsEvent::Bind(this, &TVirtualMusicFormEx::ListPopupEntries);
    list.OnFilesDropped =
        TMusicListView::TFilesDroppedEvent::Bind(this, &TVirtualMusicFormEx::DropFilesOnList);
}

void TVirtualMusicFormEx::CreateListViewA(const TListPaneClass& listClass) {
    TVirtualMusicForm::CreateListViewA(listClass);
    BindPane(m_ListViewA);
}

void TVirtualMusicFormEx::CreateListViewB(const TListPaneClass& listClass) {
    TVirtualMusicForm::CreateListViewB(listClass);
    BindPane(m_ListViewB);
}

void TVirtualMusicFormEx::CreateIpcSource(const TIpcSourceClass& nodeClass) {
    TVirtualMusicForm::CreateIpcSource(nodeClass);
    if (!m_IpcSource)
        return;
    m_IpcSource->OnCancelFileCopy = TNotifyEvent::Bind(this, &TVirtualMusicFormEx::CancelDriveCopy);
    m_IpcSource->OnSynchronizationFinished = TNotifyEvent::Bind(this, &TVirtualMusicFormEx::SyncFinished);
}

void TVirtualMusicFormEx::CreatePlayer(const TPlayerClassRef& playerClass) {
    TVirtualMusicForm::CreatePlayer(playerClass);
    m_PlayerEx = dynamic_cast<TPlayerClassEx*>(m_Player);
    if (m_PlayerEx)
        BindPlayerEx();
}

void TVirtualMusicFormEx::BindPlayerEx() {
    TPlayerClassEx& model = *m_PlayerEx;
    model.OnDragDropSearchFinished =
        TDragDropSearchDoneEvent::Bind(this, &TVirtualMusicFormEx::ProcessDroppedItems);
    model.OnEntryChanged = TNotifyEvent::Bind(this, &TVirtualMusicFormEx::EntryChanged);
    model.OnDropHint = TDropHintEvent::Bind(this, &TVirtualMusicFormEx::GetDropHint);
    model.OnFileCopyFile = TNotifyEvent::Bind(this, &TVirtualMusicFormEx::CopyFileFinished);
    model.OnFileCopyDone = TNotifyEvent::Bind(this, &TVirtualMusicFormEx::CopyRunFinished);
    model.OnFileCopyProgress = TNotifyEvent::Bind(this, &TVirtualMusicFormEx::CopyProgress);
    model.OnCopyQueueIdle = TNotifyEvent::Bind(this, &TVirtualMusicFormEx::CopyQueueIdle);
}

void TVirtualMusicFormEx::UnbindPlayerEx() {
    TPlayerClassEx& model = *m_PlayerEx;
    model.OnDragDropSearchFinished = nullptr;
    model.OnEntryChanged = nullptr;
    model.OnDropHint = nullptr;
    model.OnFileCopyFile = nullptr;
    model.OnFileCopyDone = nullptr;
    model.OnFileCopyProgress = nullptr;
    model.OnCopyQueueIdle = nullptr;
    // The program's forms hang the search restart on model events of their
    // choice; only those still pointing at this form are taken off.
    const TNotifyEvent restart = TNotifyEvent::Bind(this, &TVirtualMusicFormEx::RestartSearchWhenIdle);
    for (TNotifyEvent* event :
         {&model.OnMediaArrived, &model.OnMediaRemoved, &model.OnDeviceCollectionChanged,
          &model.OnFileInformationReady, &model.OnDatabaseEvent2})
        if (*event == restart)
            *event = nullptr;
}

void TVirtualMusicFormEx::StopPlayer() {
    if (m_PlayerEx)
        UnbindPlayerEx();
    TVirtualMusicForm::StopPlayer();
}

void TVirtualMusicFormEx::CloseIpcSource() {
    TVirtualMusicForm::CloseIpcSource();
    if (!m_IpcSource)
        return;
    m_IpcSource->OnCancelFileCopy = nullptr;
    m_IpcSource->OnSynchronizationFinished = nullptr;
}

// ---- lists ----

void TVirtualMusicFormEx::CollectPendingIds(const TDbId& listEntry) {
    m_PendingIds->Clear();
    if (!m_PlayerEx || CopyQueueIdleLine() || m_CopyQueue->GetCount() == 0)
        return;
    m_PlayerEx->GetGroupsOfPaths(listEntry, *m_CopyQueue, *m_PendingIds);
}

void TVirtualMusicFormEx::LoadAlbums(TMusicListView* list, TLoadProgress progress) {
    if (list)
        CollectPendingIds(list->ContentDbId);
    else
        m_PendingIds->Clear();
    TVirtualMusicForm::LoadAlbums(list, progress);
    if (m_ActiveListView && m_ActiveListView->ActiveGroupItem) {
        const TDbId& group = m_ActiveListView->ActiveGroupItem->DbId();
        if (group.ViewId != RootEntriesViewId)
            m_OpenGroupEntry = group;
    }
}

void TVirtualMusicFormEx::ChangeList(TMusicListViewEx* pane, const TDbIdList* changed) {
    if (pane && pane->List())
        CollectPendingIds(pane->List()->ContentDbId);
    else
        m_PendingIds->Clear();
    TVirtualMusicForm::ChangeList(pane, changed);
}

void TVirtualMusicFormEx::SetLocationOfEntries(const TDbIdList& entries, TDbIdList& files, int32_t a,
                                               int32_t b, int32_t c) {
    TVirtualMusicForm::SetLocationOfEntries(entries, files, a, b, c);
    // The favourites writer brings the lists that changed location up to date.
    for (int32_t i = 0; i < entries.Count(); ++i)
        if (entries[i].IsGroup() && entries[i].ViewId == m_RootCategories[1].ViewId)
            m_FavoriteUpdates->Add(entries[i]);
}

void TVirtualMusicFormEx::AddEntriesToList(const TDbIdList& entries, const TDbId& target, int32_t position,
                                           int32_t extra) {
    TVirtualMusicForm::AddEntriesToList(entries, target, position, extra);
}

void TVirtualMusicFormEx::MoveEntriesToList(const TDbIdList& entries, const TDbId& target, TDbIdList& newIds,
                                            TSelectAfter selectAfter) {
    TVirtualMusicForm::MoveEntriesToList(entries, target, newIds, selectAfter);
}

void TVirtualMusicFormEx::ApplyViewMode() {
    if (!m_PlayerEx || !m_ListViewA || !m_ListViewA->List())
        return;
    TMusicListView& list = *m_ListViewA->List();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        TMusicListViewItem* item = list.GetItem(i);
        if (!item || !item->DbId().IsGroup() || !item->HasChildContainer() || item->GetChildCount() <= 0)
            continue;
        const int32_t size = m_PlayerEx->GetEntrySize(item->DbId());
        if (size > 0 && size != item->GetChildCount())
            ApplyListChange(item);
    }
}

// ---- colour lists ----

void TVirtualMusicFormEx::RunColourListAction(int32_t action, int32_t colour, const TDbId& entry) {
    if (!m_PlayerEx)
        return;
    TDbIdList added;
    TDbIdList removed;
    int32_t first = 0;
    int32_t second = 0;
    int32_t third = 0;
    m_PlayerEx->EditColourList(action, colour, entry, added, removed, first, second, third);
    m_PlayerEx->ColourListsEdited(added, ColourKeyToIndex(colour), 0);
    RefreshListViews();
}

void TVirtualMusicFormEx::ColourListAction1(int32_t colour, const TDbId& entry) {
    RunColourListAction(1, colour, entry);
}

void TVirtualMusicFormEx::ColourListAction2(int32_t colour, const TDbId& entry) {
    RunColourListAction(2, colour, entry);
}

void TVirtualMusicFormEx::ColourListAction3(int32_t colour, const TDbId& entry) {
    RunColourListAction(3, colour, entry);
}

// ---- start and the application ----

void TVirtualMusicFormEx::ProcessCommandLine() {
    m_LastPlayedFile.Clear();
    if (!m_PlayerEx)
        return;
    // The words come from whoever started the program: only a word naming
    // an existing regular file is taken for one.
    for (const std::string& param : Application().Params()) {
        if (!IsExistingRegularFile(param))
            continue;
        TDbId entry;
        m_PlayerEx->GetCommandLineEntry(param, entry);
        m_LastPlayedFile = entry;
    }
}

void TVirtualMusicFormEx::AppDeactivated(TObject* sender) {
    TVirtualMusicForm::AppDeactivated(sender);
    if (m_MainImageEx && !m_MainImageEx->OleDragPending())
        m_MainImageEx->SetDragSource(nullptr, 0, 0);
}

void TVirtualMusicFormEx::IdleMouseCheck() {
    if (m_MainImageEx && m_MainImageEx->IsDragActive())
        return;
    TVirtualMusicForm::IdleMouseCheck();
}

bool TVirtualMusicFormEx::CanHideCursor() {
    return TVirtualMusicForm::CanHideCursor() || (m_MainImageEx && m_MainImageEx->IsDragActive());
}

void TVirtualMusicFormEx::RefreshHover() {
    TVirtualMusicForm::RefreshHover();
    if (m_MainImageEx)
        m_MainImageEx->SetOleDragPending(false);
}

// ---- bus commands and model events ----

void TVirtualMusicFormEx::StartUpdateSearch() {
    if (!m_Player)
        return;
    UpdateCursor(CursorSleepId);
    m_Player->StartUpdateSearch();
    UpdateCursor(CursorArrowId);
}

void TVirtualMusicFormEx::CancelDriveCopy(TObject*) {
    if (m_PlayerEx && m_PlayerEx->FileCopyManager())
        m_PlayerEx->FileCopyManager()->Cancel();
}

void TVirtualMusicFormEx::SyncFinished(TObject*) {
    StartUpdateSearch();
}

void TVirtualMusicFormEx::RestartSearchWhenIdle(TObject*) {
    if (m_Player && !m_Player->IsSearching())
        StartUpdateSearch();
}

void TVirtualMusicFormEx::EntryChanged(TObject*) {
    UpdateInfoTexts(m_CurrentPosition, m_CurrentGroup);
}

void TVirtualMusicFormEx::GetDropHint(TObject*, std::string&) {}

void TVirtualMusicFormEx::ListPopupEntries(TObject*, TMusicListViewItem* item,
                                           std::vector<std::string>& strings) {
    strings.clear();
    if (m_PlayerEx && item)
        m_PlayerEx->GetPopupEntries(item->DbId(), strings);
}

int32_t TVirtualMusicFormEx::GetGroupLocationType(const TDbId& entry) {
    return m_PlayerEx ? m_PlayerEx->GetGroupLocationType(entry) : 0;
}

int32_t TVirtualMusicFormEx::GetFileLocationKind(const TDbId& entry) {
    return m_PlayerEx ? m_PlayerEx->GetFileLocationKind(entry) : 0;
}

// ---- file drops and drags (their concern fills these) ----

void TVirtualMusicFormEx::DropFilesOnList(TObject*, TShiftState, TMusicListViewItem*,
                                          const std::vector<std::string>&) {}

void TVirtualMusicFormEx::DropFiles(TObject*, TShiftState, const std::vector<std::string>&) {}

void TVirtualMusicFormEx::CanStartDrag(TObject*, bool&) {}

void TVirtualMusicFormEx::BeginDrag(TObject*, bool&) {}

void TVirtualMusicFormEx::DragCancelled(TObject*) {}

void TVirtualMusicFormEx::EndDrag(TObject*, bool, bool) {}

void TVirtualMusicFormEx::ProcessDroppedItems(TObject*, const TStringArray&, const TStringArray&) {}

// ---- files changed on disk ----

void TVirtualMusicFormEx::FilesChanged(const std::vector<std::string>& paths, const TDbId& entry, bool) {
    if (!m_PlayerEx)
        return;
    RefreshHover();
    UpdateCursor(CursorSleepId);
    m_PlayerEx->SetFavoritesChangePending(true);
    // The model raises no file-change event of its own, so there is nothing
    // to hold off while it applies the paths.
    m_PlayerEx->ApplyChangedFiles(paths);
    m_PlayerEx->FlushFavoritesChange();

    const TDbId& second = m_RootCategories[1];
    TMusicListView* listA = m_ListViewA ? m_ListViewA->List() : nullptr;
    const bool faded = !(m_ActiveListView && m_ActiveListView->ContentDbId.ViewId == second.ViewId) &&
                       m_CurrentPosition.GroupId != entry.GroupId && m_CurrentPosition.ViewId == entry.ViewId;
    if (faded && listA)
        listA->FadeOut(0);
    // Every way out shows the info again, fades the list back in and gives
    // the arrow back; a failed lookup must not leave the list faded out.
    auto finish = [&] {
        UpdateInfoTexts(m_CurrentPosition, m_CurrentGroup);
        if (faded && listA)
            listA->FadeIn(0);
        UpdateCursor(CursorArrowId);
    };

    const bool locatedElsewhere =
        m_CurrentPosition.ViewId == second.ViewId ||
        (m_CurrentPosition.ViewId == 1 && GetFileLocationKind(m_CurrentPosition) == 3);
    if (!locatedElsewhere) {
        int32_t current = -1;
        int32_t changed = -1;
        if (!m_PlayerEx->ResolveFileIdOf(m_CurrentPosition.FileId, m_CurrentPosition.ViewId, current) ||
            !m_PlayerEx->ResolveFileIdOf(entry.FileId, entry.ViewId, changed)) {
            finish();
            return;
        }
        if (current == changed) {
            TDbId built;
            m_PlayerEx->MakeFileDbId(current, m_CurrentPosition.ViewId, built);
            if (!built.IsFile()) {
                finish();
                return;
            }
            if (m_CurrentPosition.GroupId == 0) {
                built.Number = 0;
                built.Kind = 4;
            }
            m_CurrentPosition = built;
            m_CurrentGroup = built;
            m_CurrentGroup.FileId = -1;
        }
    }

    SelectItem(TSelectRefresh::IfChanged);
    if (m_CurrentPosition.IsRoot())
        PlayNextEntry(false, true, false, false, false, false, false, true);
    RefreshListViews();

    if (m_ActiveListView && !faded) {
        TDbId group = entry;
        group.FileId = -1;
        const int32_t index = m_ActiveListView->IndexOfDbId(group);
        TMusicListViewItem* groupItem = index >= 0 ? m_ActiveListView->GetItem(index) : nullptr;
        if (groupItem) {
            if (groupItem->HasChildContainer())
                ApplyListChange(groupItem);
            else
                RefreshListView(groupItem);
            if (!groupItem->IsExpanded())
                groupItem->Expand(EScrollMotion::Jump);
            // As after other list changes, the row below the open group is
            // centred, so the group and its files stay above it; the last
            // group is centred itself.
            TMusicListViewItem* centre =
                index + 1 < m_ActiveListView->GetCount() ? m_ActiveListView->GetItem(index + 1) : groupItem;
            centre->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
            for (int32_t i = 0; i < groupItem->GetChildCount(); ++i) {
                TMusicListViewItem* child = groupItem->GetChild(i);
                if (child && child->DbId().FileId == entry.FileId) {
                    PlayListItem(child, TPlayItemChoice{.Mode = 0, .Follow = false, .Animate = false});
                    break;
                }
            }
        }
    }
    finish();
}

// ---- the copy queue and the sync client ----

bool TVirtualMusicFormEx::CopyQueueIdleLine() const {
    return m_CopyQueue && m_CopyQueue->GetCount() == 1 && m_CopyQueue->Get(0) == CopyQueuePlaceholder;
}

bool TVirtualMusicFormEx::AddToCopyQueue(const std::string& path, uint8_t operation) {
    // The queue compares its lines without regard to case.
    return m_CopyQueue->AddUnique(path, operation);
}

void TVirtualMusicFormEx::ResetCopyQueue() {
    m_CopyQueue->Clear();
    AddToCopyQueue(CopyQueuePlaceholder, fcoCopy);
}

void TVirtualMusicFormEx::PublishCopyState(int32_t state, int32_t percent) {
    if (!m_IpcSource)
        return;
    m_IpcSource->FileCopyProgress() = {state, percent};
    m_IpcSource->PublishFileCopyProgress();
}

void TVirtualMusicFormEx::CreateSyncClient() {
    if (!m_Ipc || !m_Ipc->GetActive() || m_SyncClient || !m_IpcSource || !m_IpcSource->GetClient())
        return;
    DWriteLn("[DEFECT] Enter AfterConstruction");
    m_SyncClient = std::make_unique<TSyncClient>(m_IpcSource->GetClient(), TrayServerName);
    g_SyncClient = m_SyncClient.get();
    const uint32_t own = m_IpcSource->GetClient()->GetNameId();
    if (own != 0 && own == m_Ipc->NameToId(MusicBrowserName))
        m_SyncClient->SetSection(0);
    else if (own != 0 && own == m_Ipc->NameToId(PhotoBrowserName))
        m_SyncClient->SetSection(1);
    DWriteLn("[DEFECT] Exit AfterConstruction");
}
