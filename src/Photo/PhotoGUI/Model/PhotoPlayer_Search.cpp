// TPhotoVideoPlayer, continued: the media searches, the merge of their
// results into the photo database, the synchronous update of single paths,
// the file-information reader's results, the information view's saved
// details, and the channel's file-changed property.

#include <algorithm>
#include <exception>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivPhotoTag.h"
#include "Photo/PhotoGUI/Model/PhotoPlayer.h"
#include "Platform/Text/TextUtils.h"

namespace {

constexpr int32_t FavoriteView = 7;

std::vector<std::string> ToVector(const TStrings& list) {
    std::vector<std::string> items;
    items.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
}

void ToList(const std::vector<std::string>& items, TStrings& list) {
    list.Clear();
    for (const std::string& item : items) list.Add(item);
}

// The found items in the merge's order (path, without regard to case).
std::vector<TMusicFileItem> SortedCopies(const std::vector<TMusicFileItem*>& items) {
    std::vector<TMusicFileItem> found;
    found.reserve(items.size());
    for (const TMusicFileItem* item : items)
        if (item)
            found.push_back(*item);
    std::stable_sort(found.begin(), found.end(), [](const TMusicFileItem& a, const TMusicFileItem& b) {
        return AnsiCompareText(a.Path, b.Path) < 0;
    });
    return found;
}

// The paths the merge of found over known will add, rewrite or drop; both
// sorted as the merge walks them.
std::vector<std::string> ChangedPaths(const TMusicFileRecords& known,
                                      const std::vector<TMusicFileItem>& found) {
    std::vector<std::string> paths;
    size_t k = 0, f = 0;
    while (k < known.size() || f < found.size()) {
        const int order = k >= known.size()   ? 1
                          : f >= found.size() ? -1
                                              : AnsiCompareText(known[k].Path, found[f].Path);
        if (order == 0) {
            if (!SameFileStamp(known[k], found[f]))
                paths.push_back(found[f].Path);
            ++k;
            ++f;
        } else if (order < 0) {
            paths.push_back(known[k++].Path);
        } else {
            paths.push_back(found[f++].Path);
        }
    }
    return paths;
}

// Frees the items handed over, from the last to the first, and empties the
// list, on whatever path the holder leaves.
class TItemsOwner {
public:
    explicit TItemsOwner(std::vector<TMusicFileItem*>& items) : m_Items(items) {}
    ~TItemsOwner() {
        for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it) delete *it;
        m_Items.clear();
    }
    TItemsOwner(const TItemsOwner&) = delete;
    TItemsOwner& operator=(const TItemsOwner&) = delete;

private:
    std::vector<TMusicFileItem*>& m_Items;
};

}  // namespace

// ---------------------------------------------------------------- the wrapper and its events

void TPhotoVideoPlayer::BindSearchEngine() {
    TSearchEngineWrapper& engine = *m_SearchEngine;
    engine.TaggerClass = [] { return std::unique_ptr<TKivTagger>(new TKivPhotoTag); };
    engine.OnSearchStopped = TSearchNotifyEvent::Bind(this, &TPhotoVideoPlayer::SearchStopped);
    engine.OnCompleteSearchDone = TSearchNotifyEvent::Bind(this, &TPhotoVideoPlayer::SearchUpdateDone);
    engine.OnUpdateSearchDone = TSearchNotifyEvent::Bind(this, &TPhotoVideoPlayer::SearchUpdateDone);
    engine.OnSearchProgress = TSearchProgressEvent::Bind(this, &TPhotoVideoPlayer::SearchProgress);
    engine.OnRemainingTime = TRemainingTimeEvent::Bind(this, &TPhotoVideoPlayer::RemainingTime);
    engine.OnDragDropSearchDone =
        TDragDropSearchDoneEvent::Bind(this, &TPhotoVideoPlayer::DragDropSearchDone);
    engine.OnFileInformationReady = TSearchNotifyEvent::Bind(this, &TPlayerClassEx::DoFileInformationReady);
}

void TPhotoVideoPlayer::SearchStopped(TObject*) {
    FinishSearch();
}

void TPhotoVideoPlayer::SearchUpdateDone(TObject*) {
    m_Updating = true;
    bool changed = false;
    try {
        changed = ApplySearchResults();
    } catch (...) {
        m_Updating = false;
        throw;
    }
    if (changed)
        FireDatabaseChanged();
    m_Updating = false;
    FinishSearch();
}

void TPhotoVideoPlayer::FinishSearch() {
    // The search thread records the drives it searched completely in the
    // settings file meanwhile: they join the list loaded at the start, so
    // that saving it keeps them.
    TStringList stored;
    GetList(skGreyDrives, stored);
    TStringList& grey = m_SearchSettings->GreyDrives();
    for (int i = 0; i < stored.Count(); ++i)
        if (grey.IndexOf(stored[i]) < 0)
            grey.Add(stored[i]);
    m_SearchSettings->SaveGreyDrives();
    if (OnSearchFinished)
        OnSearchFinished(this);
}

void TPhotoVideoPlayer::SearchProgress(TObject*, const std::string& folder, int fileCount) {
    if (OnSearchProgress)
        OnSearchProgress(this, folder, fileCount);
}

void TPhotoVideoPlayer::RemainingTime(TObject*, const std::string& folder, int seconds) {
    if (OnRemainingTime)
        OnRemainingTime(this, folder, seconds);
}

void TPhotoVideoPlayer::DragDropSearchDone(TObject*, const TStringArray& files, const TStringArray& folders) {
    DWriteLn(this, "DragNDropSearchDone");
    FireDatabaseChanged();
    if (OnDragDropSearchFinished)
        OnDragDropSearchFinished(this, files, folders);
}

void TPhotoVideoPlayer::FireDatabaseChanged() {
    if (OnDatabaseChanged)
        OnDatabaseChanged(this);
}

// ---------------------------------------------------------------- starting searches

bool TPhotoVideoPlayer::StartCompleteSearch() {
    TStringList white;
    GetList(skWhiteDrives, white);
    if (m_SearchEngine->IsSearching() && m_SearchEngine->GetMode() != DragDropSearchMode)
        m_SearchEngine->Stop();
    if (m_SearchEngine->IsSearching() || !m_PhotoDatabase || !OpenDatabase())
        return false;
    m_SearchSettings->LoadGreyDrives();
    TMusicFileRecords records;
    // No grey drive yet (no complete search has run) gives every row.
    m_PhotoDatabase->GetFileRecordsUnder(ToVector(m_SearchSettings->GreyDrives()), {}, records);
    if (white.Count() == 0) {
        m_SearchEngine->SetFileRecords({});
        return StartUpdateSearch();
    }
    m_SearchEngine->SetFileRecords(records);
    return m_SearchEngine->StartCompleteSearch();
}

bool TPhotoVideoPlayer::StartUpdateSearch() {
    if (m_SearchEngine->IsSearching() || !m_PhotoDatabase || !OpenDatabase())
        return false;
    m_SearchSettings->LoadGreyDrives();
    TMusicFileRecords records;
    m_PhotoDatabase->GetAllFileRecords(records);
    m_SearchEngine->SetFileRecords(records);
    return m_SearchEngine->StartUpdateSearch();
}

bool TPhotoVideoPlayer::DragDropSearch(const std::vector<std::string>& files,
                                       const std::vector<std::string>& folders, TAddParents addParents) {
    TStringList fileList, folderList;
    ToList(files, fileList);
    ToList(folders, folderList);
    const bool recursive = addParents == TAddParents::Yes;
    m_DropHeldNoMedia = !m_SearchEngine->IsMediaFileOrFolder(&fileList, &folderList, recursive);
    if (m_SearchEngine->IsSearching() || !m_PhotoDatabase || !OpenDatabase())
        return false;
    TMusicFileRecords records;
    if (!folders.empty())
        m_PhotoDatabase->GetFileRecordsUnder(folders, {}, records);
    m_SearchEngine->SetFileRecords(records);
    return m_SearchEngine->StartDragDropSearch(&fileList, &folderList, true, recursive);
}

// ---------------------------------------------------------------- merging

bool TPhotoVideoPlayer::ApplySearchResults() {
    if (m_SearchEngine->IsSearching()) {
        DWriteLn(this, "UpdateDatabase: Search thread running...");
        return false;
    }
    const std::vector<TMusicFileItem*>* results = m_SearchEngine->GetResultList();
    bool changed = false;
    if (results && m_PhotoDatabase && OpenDatabase()) {
        const std::vector<TMusicFileItem> found = SortedCopies(*results);
        TMusicFileRecords known;
        if (m_SearchEngine->GetMode() == DragDropSearchMode) {
            // A drop adds and refreshes what it found and drops nothing: the
            // rows it compares with are those of the found paths, whatever
            // folders the walk took in.
            std::vector<std::string> paths;
            for (const TMusicFileItem& item : found) paths.push_back(item.Path);
            if (!paths.empty()) {
                m_PhotoDatabase->UnhideFilesUnderPaths(paths);
                TMusicFileRecords rows;
                m_PhotoDatabase->GetFileRecordsOf({}, {}, rows, paths);
                SortFileRecords(rows, known);
            }
        } else {
            SortFileRecords(m_SearchEngine->GetFileRecords(), known);
        }
        const std::vector<std::string> paths = ChangedPaths(known, found);
        changed = m_PhotoDatabase->ApplySearchResult(known, found) && !paths.empty();
        if (changed) {
            m_PhotoDatabase->ValidateFavorites(false);
            if (ProductType() == 1 && !paths.empty())
                PublishChangedFiles(paths);
        }
    }
    m_SearchEngine->ClearResults();
    m_SearchEngine->SetFileRecords({});
    return changed;
}

bool TPhotoVideoPlayer::UpdateDatabase(const std::vector<std::string>& files,
                                       const std::vector<std::string>& folders, TNotify notify) {
    if (m_SearchEngine->IsSearching())
        return false;
    OpenDatabase();
    TStringList fileList, folderList;
    ToList(files, fileList);
    ToList(folders, folderList);
    if (!m_SearchEngine->SearchNow(&fileList, &folderList))
        return false;
    const std::vector<TMusicFileItem*>* results = m_SearchEngine->GetResultList();
    if (!results || results->empty()) {
        m_SearchEngine->ClearResults();
        m_SearchEngine->SetFileRecords({});
    } else if (notify == TNotify::No) {
        ApplySearchResults();
    } else {
        FireDatabaseChanged();
    }
    return true;
}

void TPhotoVideoPlayer::GetOrAddDbIdOfPath(const std::string& path, const TDbId& within, TNotify notify,
                                           TDbId& dbId) {
    dbId.Clear();
    if (!m_PhotoDatabase || !OpenDatabase())
        return;
    m_PhotoDatabase->GetDbIdOfPath(path, within.ViewId, dbId);
    if (dbId.IsFile())
        return;
    if (!UpdateDatabase({path}, {}, TNotify::No))
        return;
    m_PhotoDatabase->GetDbIdOfPath(path, within.ViewId, dbId);
    if (notify == TNotify::Yes)
        FireDatabaseChanged();
}

void TPhotoVideoPlayer::AddPathToFolders(const std::string& path, TNotify notify, TDbId& dbId) {
    GetOrAddDbIdOfPath(path, TDbId(PhotoFolderView, -1, -1), notify, dbId);
}

void TPhotoVideoPlayer::FileInformationReady() {
    TReadFileInformation& reader = FileInfoReader();
    if (reader.Busy() || !m_PhotoDatabase || !OpenDatabase())
        return;
    if (const std::vector<TMusicFileItem*>* results = reader.GetResults()) {
        std::vector<TMusicFileItem> items;
        for (const TMusicFileItem* item : *results)
            if (item)
                items.push_back(*item);
        m_PhotoDatabase->AddFileItems(items);
    }
    if (!reader.Busy())
        reader.ClearResults();
}

bool TPhotoVideoPlayer::ApplyFileResults(const TMusicFileRecords& records,
                                         std::vector<TMusicFileItem*>& items, TDbId& dbId) {
    const TItemsOwner owner(items);
    if (!m_PhotoDatabase || !OpenDatabase())
        return false;
    TMusicFileRecords known;
    SortFileRecords(records, known);
    if (!m_PhotoDatabase->ApplySearchResult(known, SortedCopies(items)))
        return false;
    if (dbId.ViewId == FavoriteView)
        return true;
    int32_t currentFileId = -1, entryFileId = -1;
    if (!ResolveFileId(CurrentEntry, currentFileId) || !ResolveFileId(dbId, entryFileId))
        return true;
    const bool current = currentFileId == entryFileId;
    if (current && !items.empty() && items.front())
        m_CurrentTag = *items.front();
    TDbId renewed;
    if (m_PhotoDatabase->MakeFileDbId(entryFileId, dbId.ViewId, renewed)) {
        dbId = renewed;
        if (current)
            CurrentEntry = renewed;
    }
    return true;
}

// ---------------------------------------------------------------- the channel

void TPhotoVideoPlayer::SacChanged(TObject* sender, const std::string& propertyName,
                                   TKivlinkMediaSacStream& stream) {
    TPlayerClassEx::SacChanged(sender, propertyName, stream);
    std::string name;
    GetFileChangedPropertyName(name);
    if (propertyName != name)
        return;
    if (ProductType() == 1 && OnFileChanged) {
        OnFileChanged(this);
        return;
    }
    if (OnDeviceCollectionChanged)
        OnDeviceCollectionChanged(this);
}
