#include "FakePlayerModel.h"

#include <algorithm>

#include "Platform/Text/TextUtils.h"

TFakePlayerModel::TFakePlayerModel(TComponent* owner) : TPlayerClassEx(owner) {
    for (TDbId& item : m_LastPlayedColor) item.Clear();
}

void TFakePlayerModel::AfterConstruction() {
    TPlayerClassEx::AfterConstruction();
    m_Built = true;
}

// ---- the collection ----

TDbId TFakePlayerModel::AddView(int32_t viewId, const std::string& name) {
    TEntry entry{TDbId(viewId, -1, -1), ""};
    entry.Id.SetName(name);
    m_Entries.push_back(entry);
    EntriesChanged();
    return entry.Id;
}

TDbId TFakePlayerModel::AddGroup(int32_t viewId, int32_t groupId, const std::string& name) {
    TEntry entry{TDbId(viewId, groupId, -1), ""};
    entry.Id.SetName(name);
    m_Entries.push_back(entry);
    EntriesChanged();
    return entry.Id;
}

TDbId TFakePlayerModel::AddFile(int32_t viewId, int32_t groupId, int32_t fileId, const std::string& name,
                                const std::string& path, uint8_t kind) {
    TEntry entry{TDbId(viewId, groupId, fileId, kind), path};
    entry.Id.SetName(name);
    m_Entries.push_back(entry);
    EntriesChanged();
    return entry.Id;
}

void TFakePlayerModel::AddCollection(int32_t viewCount, int32_t groupCount, int32_t filesPerGroup) {
    for (int32_t view = 1; view <= viewCount; ++view) {
        AddView(view, "View " + std::to_string(view));
        int32_t fileId = 1;
        for (int32_t group = 1; group <= groupCount; ++group) {
            AddGroup(view, group, "Group " + std::to_string(group));
            for (int32_t i = 0; i < filesPerGroup; ++i, ++fileId)
                AddFile(view, group, fileId, "File " + std::to_string(fileId),
                        "C:\\Media\\G" + std::to_string(group) + "\\F" + std::to_string(fileId) + ".mp3");
        }
    }
}

void TFakePlayerModel::MapNearest(const TDbId& from, int32_t viewId, const TDbId& answer) {
    m_Nearest[{from.ViewId, from.GroupId, from.FileId, viewId}] = answer;
}

// ---- helpers ----

void TFakePlayerModel::RaiseIf(TFakeOperation operation, const char* name) const {
    if (RaisingOperations.count(operation))
        throw EFakeModelError(std::string("TFakePlayerModel.") + name + ": raised");
}

const TFakePlayerModel::TEntry* TFakePlayerModel::Find(const TDbId& dbId) const {
    for (const TEntry& entry : m_Entries)
        if (TDbId::SameIds(entry.Id, dbId))
            return &entry;
    return nullptr;
}

bool TFakePlayerModel::IsHidden(const TDbId& dbId) const {
    return m_Hidden.IndexOf(dbId, false) >= 0;
}

std::string TFakePlayerModel::Describe(const TDbId& dbId) {
    return std::to_string(dbId.ViewId) + "/" + std::to_string(dbId.GroupId) + "/" +
           std::to_string(dbId.FileId);
}

// ---- events ----

void TFakePlayerModel::FireEvent(TFakeEvent event) {
    auto fire = [this](const TNotifyEvent& handler) {
        if (handler)
            handler(this);
    };
    switch (event) {
        case TFakeEvent::DatabaseEvent2:
            fire(OnDatabaseEvent2);
            break;
        case TFakeEvent::DeviceFavoritesChanged:
            fire(OnDeviceFavoritesChanged);
            break;
        case TFakeEvent::FavoriteEntriesRemoved:
            fire(OnFavoriteEntriesRemoved);
            break;
        case TFakeEvent::ColorListsChanged:
            if (OnColorListsChanged)
                OnColorListsChanged(nullptr);
            break;
        case TFakeEvent::MediaArrived:
            fire(OnMediaArrived);
            break;
        case TFakeEvent::MediaRemoved:
            fire(OnMediaRemoved);
            break;
        case TFakeEvent::FileCopyDone:
            fire(OnFileCopyDone);
            break;
        case TFakeEvent::FileCopyFile:
            fire(OnFileCopyFile);
            break;
        case TFakeEvent::DeviceCollectionChanged:
            fire(OnDeviceCollectionChanged);
            break;
        case TFakeEvent::FileCopyProgress:
            fire(OnFileCopyProgress);
            break;
        case TFakeEvent::FileInformationReady:
            fire(OnFileInformationReady);
            break;
    }
}

void TFakePlayerModel::FireDatabaseEvent1(const std::string& text, int percent) {
    if (OnDatabaseEvent1)
        OnDatabaseEvent1(this, text, percent);
}

void TFakePlayerModel::FireColorEntryRemoved(TDbIdList& list, int32_t colorIndex) {
    if (OnColorEntryRemoved)
        OnColorEntryRemoved(this, list, colorIndex);
}

int32_t TFakePlayerModel::DragDropSearch(const std::vector<std::string>& files,
                                         const std::vector<std::string>& folders) {
    RaiseIf(TFakeOperation::DragDropSearch, "DragDropSearch");
    Calls.push_back("DragDropSearch");
    SearchedFiles = files;
    SearchedFolders = folders;
    return DragDropSearchResult;
}

// ---- the model's operations ----

void TFakePlayerModel::GetLastPlayedColorItem(uint8_t colorIndex, TDbId& dbId) {
    if (colorIndex >= 1 && colorIndex <= 4)
        dbId = m_LastPlayedColor[colorIndex - 1];
    else
        dbId.Clear();
}

void TFakePlayerModel::SetLastPlayedColorItem(uint8_t colorIndex, const TDbId& dbId) {
    if (colorIndex >= 1 && colorIndex <= 4)
        m_LastPlayedColor[colorIndex - 1] = dbId;
}

bool TFakePlayerModel::GetChildren(const TDbId& dbId, TDbIdList& list) {
    list.Clear();
    RaiseIf(TFakeOperation::GetChildren, "GetChildren");
    if (!Open)
        return false;
    if (dbId.IsView() && dbId.ViewId == HiddenViewId) {
        for (int i = 0; i < m_Hidden.Count(); ++i) list.Add(m_Hidden[i]);
        return true;
    }
    if (dbId.IsGroup()) {
        for (const size_t at : FilesOfGroup(dbId.ViewId, dbId.GroupId))
            if (!IsHidden(m_Entries[at].Id))
                list.Add(m_Entries[at].Id);
        return true;
    }
    for (const TEntry& entry : m_Entries) {
        const TDbId& id = entry.Id;
        const bool child =
            dbId.IsRoot() ? id.IsView() : dbId.IsView() && id.IsGroup() && id.ViewId == dbId.ViewId;
        if (child && !IsHidden(id))
            list.Add(id);
    }
    return true;
}

const std::vector<size_t>& TFakePlayerModel::FilesOfGroup(int32_t viewId, int32_t groupId) const {
    if (m_GroupFilesStale) {
        m_GroupFiles.clear();
        for (size_t i = 0; i < m_Entries.size(); ++i)
            if (m_Entries[i].Id.IsFile())
                m_GroupFiles[{m_Entries[i].Id.ViewId, m_Entries[i].Id.GroupId}].push_back(i);
        m_GroupFilesStale = false;
    }
    static const std::vector<size_t> none;
    const auto it = m_GroupFiles.find({viewId, groupId});
    return it == m_GroupFiles.end() ? none : it->second;
}

bool TFakePlayerModel::FindFavoriteEntriesOf(const TDbId& dbId, int32_t colorIndex, TDbIdList& list) {
    list.Clear();
    for (const TEntry& entry : m_Entries)
        if (entry.Id.IsFile() && entry.Id.ViewId == FavoriteViewId && entry.Id.GroupId == colorIndex &&
            entry.Id.FileId == dbId.FileId)
            list.Add(entry.Id);
    return list.Count() > 0;
}

bool TFakePlayerModel::ResolveFileId(const TDbId& dbId, int32_t& fileId) {
    fileId = dbId.FileId;
    return dbId.IsFile();
}

bool TFakePlayerModel::ResolveFileIdOf(int32_t id, int32_t, int32_t& fileId) {
    fileId = id;
    return true;
}

void TFakePlayerModel::GetName(const TDbId& dbId, std::string& name) {
    RaiseIf(TFakeOperation::GetName, "GetName");
    const TEntry* entry = Find(dbId);
    name = entry ? entry->Id.Name() : std::string();
}

int TFakePlayerModel::GetGroupFileCount(const TDbId& dbId) {
    TDbIdList files;
    GetChildren(TDbId(dbId.ViewId, dbId.GroupId, -1), files);
    return files.Count();
}

bool TFakePlayerModel::StartUpdateSearch() {
    Calls.push_back("StartUpdateSearch");
    return !Searching;
}

int TFakePlayerModel::GetFileCount() {
    std::set<int32_t> ids;
    for (const TEntry& entry : m_Entries)
        if (entry.Id.IsFile())
            ids.insert(entry.Id.FileId);
    return static_cast<int>(ids.size());
}

void TFakePlayerModel::PlayEntry(const TDbId& dbId) {
    RaiseIf(TFakeOperation::PlayEntry, "PlayEntry");
    Calls.push_back("PlayEntry " + Describe(dbId));
    if (RefusedPlayFileIds.count(dbId.FileId))
        Refused.Add(dbId);
    else
        Played.Add(dbId);
}

bool TFakePlayerModel::OfferEntry(const TDbId& dbId, TPlayerPresents) {
    PlayEntry(dbId);
    return !RefusedPlayFileIds.count(dbId.FileId);
}

void TFakePlayerModel::AddCounterpartEntries(const TDbId& entry, TDbIdList& list, int32_t viewId) {
    for (const TEntry& e : m_Entries)
        if (e.Id.ViewId == viewId && e.Id.IsFile() && e.Id.FileId == entry.FileId)
            list.Add(e.Id);
}

bool TFakePlayerModel::IsEntryValid(const TDbId& dbId) {
    RaiseIf(TFakeOperation::IsEntryValid, "IsEntryValid");
    return Find(dbId) != nullptr && !InvalidFileIds.count(dbId.FileId);
}

bool TFakePlayerModel::IsEntryOnDevice(const TDbId& dbId) {
    return dbId.IsFile() && DeviceFileIds.count(dbId.FileId) > 0;
}

void TFakePlayerModel::FindNearestEntry(const TDbId& from, const TDbId& to, TDbId& result) {
    RaiseIf(TFakeOperation::FindNearestEntry, "FindNearestEntry");
    const auto mapped = m_Nearest.find({from.ViewId, from.GroupId, from.FileId, to.ViewId});
    if (mapped != m_Nearest.end()) {
        result = mapped->second;
        return;
    }
    for (const TEntry& entry : m_Entries)
        if (entry.Id.IsFile() && entry.Id.ViewId == to.ViewId && entry.Id.FileId == from.FileId) {
            result = entry.Id;
            return;
        }
    result.Clear();
}

bool TFakePlayerModel::DropOnFavorite(const TDbIdList& entries, const TDbId& target, int32_t,
                                      TDbIdList* newEntries) {
    RaiseIf(TFakeOperation::DropOnFavorite, "DropOnFavorite");
    Calls.push_back("DropOnFavorite " + Describe(target));
    if (!::IsFavoriteEntry(target))
        return false;
    // New entries get file ids after the largest one of the list.
    int32_t nextId = 0;
    for (const TEntry& entry : m_Entries)
        if (TDbId::SameGroup(entry.Id, target))
            nextId = std::max(nextId, entry.Id.FileId);
    for (int i = 0; i < entries.Count(); ++i) {
        const TDbId added = AddFile(target.ViewId, target.GroupId, ++nextId, entries[i].Name(),
                                    Find(entries[i]) ? Find(entries[i])->Path : "", entries[i].Kind);
        if (newEntries)
            newEntries->Add(added);
    }
    return true;
}

bool TFakePlayerModel::MoveFavoriteEntries(const TDbIdList& entries, const TDbId& target,
                                           TDbIdList* newEntries) {
    RaiseIf(TFakeOperation::MoveFavoriteEntries, "MoveFavoriteEntries");
    Calls.push_back("MoveFavoriteEntries " + Describe(target));
    if (!::IsFavoriteEntry(target))
        return false;
    for (int i = 0; i < entries.Count(); ++i)
        if (!::IsFavoriteEntry(entries[i]))
            return false;
    TDbIdList moved;
    if (!DropOnFavorite(entries, TDbId(target.ViewId, target.GroupId, -1), 0, &moved))
        return false;
    RemoveFavoriteEntries(entries);
    if (newEntries)
        for (int i = 0; i < moved.Count(); ++i) newEntries->Add(moved[i]);
    return true;
}

bool TFakePlayerModel::HideEntries(const TDbIdList& entries) {
    RaiseIf(TFakeOperation::HideEntries, "HideEntries");
    Calls.push_back("HideEntries");
    bool any = false;
    for (int i = 0; i < entries.Count(); ++i)
        if (CanHideEntry(entries[i])) {
            m_Hidden.Add(Find(entries[i])->Id);
            any = true;
        }
    return any;
}

bool TFakePlayerModel::UnhideEntries(const TDbIdList& entries) {
    RaiseIf(TFakeOperation::UnhideEntries, "UnhideEntries");
    Calls.push_back("UnhideEntries");
    bool any = false;
    for (int i = 0; i < entries.Count(); ++i) {
        const int index = m_Hidden.IndexOf(entries[i], false);
        if (index >= 0) {
            m_Hidden.Delete(index);
            any = true;
        }
    }
    return any;
}

bool TFakePlayerModel::RemoveFavoriteEntries(const TDbIdList& entries) {
    RaiseIf(TFakeOperation::RemoveFavoriteEntries, "RemoveFavoriteEntries");
    Calls.push_back("RemoveFavoriteEntries");
    const size_t before = m_Entries.size();
    for (int i = 0; i < entries.Count(); ++i) {
        const TDbId& gone = entries[i];
        if (!::IsFavoriteEntry(gone))
            continue;
        // A list goes with its entries.
        std::erase_if(m_Entries, [&](const TEntry& entry) {
            return gone.IsGroup() ? TDbId::SameGroup(entry.Id, gone) && !entry.Id.IsView()
                                  : TDbId::SameIds(entry.Id, gone);
        });
    }
    if (m_Entries.size() == before)
        return false;
    EntriesChanged();
    return true;
}

bool TFakePlayerModel::CanHideEntry(const TDbId& dbId) {
    return (dbId.IsGroup() || dbId.IsFile()) && !::IsHiddenEntry(dbId) && !::IsFavoriteEntry(dbId) &&
           !IsHidden(dbId) && Find(dbId) != nullptr;
}

void TFakePlayerModel::GetDbIdOfPath(const std::string& path, int32_t viewId, TDbId& dbId) {
    RaiseIf(TFakeOperation::GetDbIdOfPath, "GetDbIdOfPath");
    for (const TEntry& entry : m_Entries)
        if (entry.Id.IsFile() && (viewId == -1 || entry.Id.ViewId == viewId) && !entry.Path.empty() &&
            AnsiSameText(entry.Path, path)) {
            dbId = entry.Id;
            return;
        }
    dbId.Clear();
}

int32_t TFakePlayerModel::GetGroupLocationType(const TDbId& dbId) {
    const auto it = GroupLocationTypes.find({dbId.ViewId, dbId.GroupId});
    return it == GroupLocationTypes.end() ? 1 : it->second;
}

int32_t TFakePlayerModel::GetFileLocationKind(const TDbId& dbId) {
    const auto it = FileLocationKinds.find(dbId.FileId);
    return it == FileLocationKinds.end() ? 1 : it->second;
}

int32_t TFakePlayerModel::GetFileColorFavCode(const TDbId& dbId) {
    const auto it = FileColorCodes.find(dbId.FileId);
    return it == FileColorCodes.end() ? 0 : it->second;
}

int32_t TFakePlayerModel::GetColorFavoriteMask(const TDbId& dbId) {
    const auto it = ColorMasks.find({dbId.ViewId, dbId.GroupId});
    return it == ColorMasks.end() ? 0 : it->second;
}

void TFakePlayerModel::GetFilePath(const TDbId& dbId, std::string& path) {
    const TEntry* entry = dbId.IsFile() ? Find(dbId) : nullptr;
    path = entry ? entry->Path : std::string();
}

namespace {

// Path lies below folder (whole components, without case).
bool IsBelow(const std::string& path, std::string folder) {
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return path.size() > folder.size() && AnsiSameText(path.substr(0, folder.size()), folder);
}

}  // namespace

bool TFakePlayerModel::GetFolderFilePaths(const std::string& folderPath, std::vector<std::string>& paths) {
    paths.clear();
    if (folderPath.empty())
        return true;
    const std::string folder = folderPath.back() == '\\' ? folderPath : folderPath + '\\';
    std::set<std::string> seen;
    for (const TEntry& entry : m_Entries)
        if (entry.Id.IsFile() && IsBelow(entry.Path, folder) &&
            entry.Path.find('\\', folder.size()) == std::string::npos &&
            seen.insert(AnsiLowerCase(entry.Path)).second)
            paths.push_back(entry.Path);
    return true;
}

bool TFakePlayerModel::GetFilePathsUnder(const std::string& prefix, std::vector<std::string>& paths,
                                         TTableLock) {
    paths.clear();
    std::set<std::string> seen;
    for (const TEntry& entry : m_Entries)
        if (entry.Id.IsFile() && IsBelow(entry.Path, prefix) && seen.insert(AnsiLowerCase(entry.Path)).second)
            paths.push_back(entry.Path);
    return true;
}
