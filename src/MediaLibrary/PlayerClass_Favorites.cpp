// Editing the favourite lists through the database's editors. Every editing
// operation opens the editors at its start and frees them at its end, on
// every path (TEditorsGuard), so a failure never leaves an editor open.
//
// Items added to a list:
// - a favourite entry (view 7 file): a copy of the entry of its own list;
// - an id of kind 2 or 3 (an album- or artist-like group shown as an item,
//   its group in FileId), or a group of kind 2 or 3: a group item of that
//   kind, named after the group;
// - any other file: a file item for its file id.

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Classes/Exception.h"

namespace {

// The three errors of the adding operations; raised and caught inside them.
class EFavoriteEdit : public EKivException {
public:
    using EKivException::EKivException;
};

// The place in front of the first list or entry (never raises).
bool IsBeforeFirstPlace(const TDbId& id) {
    if (id.IsView())
        return id.ViewId != 0;
    return (id.IsGroup() || id.IsFile()) && id.IsBeforeFirst();
}

}  // namespace

class TPlayerClass::TEditorsGuard {
public:
    explicit TEditorsGuard(TDatabaseWithFavorites& database) : m_Database(database) {}
    ~TEditorsGuard() { m_Database.FreeFavoriteEditors(); }
    TEditorsGuard(const TEditorsGuard&) = delete;
    TEditorsGuard& operator=(const TEditorsGuard&) = delete;

private:
    TDatabaseWithFavorites& m_Database;
};

// An entry added by this operation: its list, its place when added and its
// identity, by which its stored id is found after the commit.
struct TPlayerClass::TAddedEntry {
    int32_t MasterId;
    int Index;
    std::string Guid;
};

TMusicFavoriteDetailsEdit* TPlayerClass::OpenDetails(int32_t masterId) {
    if (masterId < 0)
        return nullptr;
    try {
        return m_Database->EditFavoriteDetails(masterId);
    } catch (const EAbort&) {
        // The list is gone (or deleted in the open masters editor).
        return nullptr;
    }
}

void TPlayerClass::AddGroupItem(TMusicFavoriteDetailsEdit& details, uint8_t kind, int32_t groupId, int index,
                                std::vector<TAddedEntry>& added) {
    std::string name;
    m_Database->GetName(TDbId(kind, groupId, -1), name);
    const int at = details.AddPath(groupId, name, kind, index);
    added.push_back({details.MasterId(), at, details.GetItem(at).Guid});
}

// False when the item adds nothing (an entry no longer in its list, or an id
// of no addable shape).
bool TPlayerClass::AddItem(TMusicFavoriteDetailsEdit& details, const TDbId& item, int index,
                           std::vector<TAddedEntry>& added) {
    if (item.IsFile() && item.ViewId == FavoriteViewId) {
        TMusicFavoriteDetailsEdit* source = OpenDetails(item.GroupId);
        const int from = source ? source->IndexOfId(item.FileId) : -1;
        if (from < 0)
            return false;
        // A copy: the source may be the target list itself.
        const TFavoriteDetailItem entry = source->GetItem(from);
        const int at = details.AddCopy(entry, index);
        added.push_back({details.MasterId(), at, details.GetItem(at).Guid});
        return true;
    }
    if ((item.IsFile() || item.IsGroup()) && (item.Kind == 2 || item.Kind == 3)) {
        AddGroupItem(details, item.Kind, item.IsGroup() ? item.GroupId : item.FileId, index, added);
        return true;
    }
    if (!item.IsFile())
        return false;
    const int at = details.AddFile(item.FileId, index);
    added.push_back({details.MasterId(), at, details.GetItem(at).Guid});
    return true;
}

// After the commit: one id per added entry, in order, with its stored key.
void TPlayerClass::ReportAdded(const std::vector<TAddedEntry>& added, TDbIdList* newEntries) {
    if (!newEntries)
        return;
    for (const TAddedEntry& entry : added) {
        TMusicFavoriteDetailsEdit* details = OpenDetails(entry.MasterId);
        if (!details)
            continue;
        int index = entry.Index;
        if (index >= details->Count() || details->GetItem(index).Guid != entry.Guid) {
            index = -1;
            for (int i = 0; i < details->Count(); ++i)
                if (details->GetItem(i).Guid == entry.Guid)
                    index = i;
        }
        if (index >= 0)
            newEntries->AddItem(FavoriteViewId, entry.MasterId, details->GetItem(index).Id, "", "", 0, 0);
    }
}

bool TPlayerClass::IsAcceptableListName(const TDbId& list) {
    if (!IsColorList(list))
        return true;
    // The colour's own text is the list's colour, whatever Number it carries.
    TDbId probe = list;
    probe.Number = list.GroupId;
    return m_Database->IsDeletableFavoriteList(probe);
}

// ---------------------------------------------------------------- drop and move

bool TPlayerClass::DropOnFavorite(const TDbIdList& entries, const TDbId& target, int32_t,
                                  TDbIdList* newEntries) {
    if (!::IsFavoriteEntry(target))
        return false;
    TDbIdList files, groups;
    for (int i = 0; i < entries.Count(); ++i) {
        if (entries[i].IsFile())
            files.Add(entries[i]);
        else if (entries[i].IsGroup())
            groups.Add(entries[i]);
    }
    if (target.IsFile())
        return InsertIntoFavorite(entries, target, newEntries);
    if (files.Count() > 0)
        return AddFilesToFavorite(files, target, newEntries);
    if (groups.Count() > 0)
        return AddGroupsToFavorite(groups, target, newEntries);
    return true;
}

bool TPlayerClass::MoveFavoriteEntries(const TDbIdList& entries, const TDbId& target, TDbIdList* newEntries) {
    const bool onFavorite = ::IsFavoriteEntry(target);
    if ((!onFavorite && !IsFavoriteView(target)) || entries.Count() == 0)
        return false;
    TDbIdList files, lists;
    for (int i = 0; i < entries.Count(); ++i) {
        if (!::IsFavoriteEntry(entries[i]))
            continue;
        if (entries[i].IsFile())
            files.Add(entries[i]);
        else
            lists.Add(entries[i]);
    }
    if (files.Count() == 0 && lists.Count() == 0)
        return true;
    if (onFavorite) {
        if (!MoveFavoriteLists(lists, target))
            return false;
        // Moving lists alone succeeded: there are no entries to drop and take
        // away, whose "nothing to remove" must not turn it into a failure.
        if (files.Count() == 0)
            return true;
        return DropOnFavorite(files, target, 0, newEntries) && RemoveFavoriteEntries(files);
    }
    // Onto the favourites view itself: the drop refuses a view target, so
    // this answers False and changes nothing.
    return DropOnFavorite(entries, target, 0, newEntries) && RemoveFavoriteEntries(entries);
}

bool TPlayerClass::RemoveFavoriteEntries(const TDbIdList& entries) {
    std::vector<TDbId> lists, items;
    TDbIdList examined;
    for (int i = 0; i < entries.Count(); ++i) {
        const TDbId& entry = entries[i];
        if (!::IsFavoriteEntry(entry))
            continue;
        examined.Add(entry);
        if (entry.IsGroup())
            lists.insert(lists.begin(), entry);
        else
            items.push_back(entry);
    }
    if (lists.empty() && items.empty())
        return false;
    if (!OpenDatabase())
        return false;
    TEditorsGuard guard(*m_Database);
    TMusicFavoriteMastersEdit* masters = m_Database->EditFavoriteMasters();
    if (!masters)
        return false;
    // Lists first: a list cannot be deleted while its entries are edited.
    for (const TDbId& list : lists) {
        const int index = masters->IndexOfId(list.GroupId);
        if (index >= 0) {
            masters->Delete(index);
            masters->Modified = true;
        }
    }
    for (const TDbId& item : items) {
        TMusicFavoriteDetailsEdit* details = OpenDetails(item.GroupId);
        const int index = details ? details->IndexOfId(item.FileId) : -1;
        if (index >= 0) {
            details->Delete(index);
            details->Modified = true;
        }
    }
    // The last item is looked at as often as there are items; a handler that
    // takes nothing away sees the same item again.
    const int rounds = examined.Count();
    for (int k = 0; k < rounds && examined.Count() > 0; ++k) {
        const TDbId last = examined[examined.Count() - 1];
        if (IsColorListEntry(last) && OnColorEntryRemoved)
            OnColorEntryRemoved(this, examined, last.GroupId);
    }
    if (OnFavoriteEntriesRemoved)
        OnFavoriteEntriesRemoved(this);
    m_Database->CommitFavoriteEditors();
    return true;
}

// ---------------------------------------------------------------- lists

bool TPlayerClass::RenameFavoriteList(const TDbId& dbId) {
    TDbIdList lists;
    lists.Add(dbId);
    return RenameFavoriteLists(&lists);
}

bool TPlayerClass::RenameFavoriteLists(const TDbIdList* lists) {
    if (!lists || lists->Count() == 0 || !m_Database)
        return false;
    std::vector<TDbId> accepted;
    for (int i = 0; i < lists->Count(); ++i) {
        const TDbId& list = (*lists)[i];
        if (::IsFavoriteEntry(list) && list.IsGroup() && IsAcceptableListName(list))
            accepted.push_back(list);
    }
    if (accepted.empty() || !OpenDatabase())
        return false;
    TEditorsGuard guard(*m_Database);
    TMusicFavoriteMastersEdit* masters = m_Database->EditFavoriteMasters();
    if (!masters)
        return false;
    const bool centreAway = ProductType() == 2 && !m_MediaDriveAvailable;
    TStringList ids;
    for (const TDbId& list : accepted) {
        const int index = masters->IndexOfId(list.GroupId);
        if (index < 0)
            continue;
        if (masters->GetItem(index).Name != list.Name()) {
            masters->SetName(index, list.Name());
            masters->Modified = true;
        }
        const std::string id = std::to_string(list.GroupId);
        if (centreAway && m_Database->GetFavoriteField(list.GroupId) == LocationTypeBoth &&
            ids.IndexOf(id) < 0)
            ids.Add(id);
    }
    m_Database->CommitFavoriteEditors();
    if (ids.Count() > 0)
        m_Database->AddListsToChangeLog(ids);
    return true;
}

bool TPlayerClass::MoveFavoriteLists(const TDbIdList& lists, const TDbId& target) {
    if (!::IsFavoriteEntry(target) || !OpenDatabase())
        return false;
    TEditorsGuard guard(*m_Database);
    TMusicFavoriteMastersEdit* masters = m_Database->EditFavoriteMasters();
    if (!masters)
        return false;
    int position = 0;
    bool append = false;
    if (!IsBeforeFirstPlace(target)) {
        const int index = masters->IndexOfId(target.GroupId);
        append = index >= 0 && index == masters->Count() - 1;
        position = index + 1;
    }
    bool typeThree = false;
    for (int k = 0; k < lists.Count(); ++k) {
        const TDbId& list = lists[k];
        const int index = (::IsFavoriteEntry(list) && list.IsGroup()) ? masters->IndexOfId(list.GroupId) : -1;
        if (index < 0)
            continue;
        if (!typeThree && m_Database->GetFavoriteField(list.GroupId) == LocationTypeBoth)
            typeThree = true;
        if (append) {
            // Behind the last list: each moved list goes to the end in turn,
            // so they keep their order.
            masters->Move(index, -1);
        } else {
            if (index < position)
                --position;
            masters->Move(index, position);
            ++position;
        }
        masters->Modified = true;
    }
    m_Database->CommitFavoriteEditors();
    if (typeThree && ProductType() == 2 && !m_MediaDriveAvailable) {
        TStringList ids;
        for (int i = 0; i < masters->Count(); ++i) {
            const int32_t id = masters->GetItem(i).Id;
            if (id != -1 && m_Database->GetFavoriteField(id) == LocationTypeBoth)
                ids.Add(std::to_string(id));
        }
        if (ids.Count() > 0)
            m_Database->AddListsToChangeLog(ids);
    }
    return true;
}

void TPlayerClass::CreateFavorite(const TDbId& after, const std::string& name, TDbId& newList) {
    newList.Clear();
    if (!OpenDatabase())
        return;
    const bool owned = m_Database->MastersEditor() == nullptr;
    TMusicFavoriteMastersEdit* editor = m_Database->EditFavoriteMasters();
    if (!editor)
        return;
    TFavoriteEditorLease<TMusicFavoriteMastersEdit> masters(editor, owned);
    auto taken = [&](const std::string& candidate) {
        for (int i = 0; i < masters->Count(); ++i)
            if (masters->GetItem(i).Name == candidate)
                return true;
        return false;
    };
    std::string chosen = name;
    // Up to 998 numbered names are tried; the 999th is taken unchecked.
    for (int n = 1; taken(chosen); ++n) {
        chosen = name + " " + std::to_string(n);
        if (n == 999)
            break;
    }
    const int position = after.IsGroup() ? masters->IndexOfId(after.GroupId) + 1 : -1;
    const int index = masters->Add(chosen, position);
    masters->Store();
    newList.Make(FavoriteViewId, masters->GetItem(index).Id, -1, 0);
    newList.SetName(chosen);
}

// ---------------------------------------------------------------- adding

bool TPlayerClass::InsertIntoFavorite(const TDbIdList& entries, const TDbId& targetEntry,
                                      TDbIdList* newEntries) {
    if (entries.Count() == 0 || !OpenDatabase())
        return false;
    TDbIdList items;
    for (int i = 0; i < entries.Count(); ++i) {
        const TDbId& entry = entries[i];
        if (entry.IsFile()) {
            items.Add(entry);
        } else if (entry.IsGroup() && !entry.IsBeforeFirst()) {
            if (entry.Kind == 2 || entry.Kind == 3) {
                items.Add(entry);
            } else {
                TDbIdList children;
                m_Database->GetChildren(entry, children);
                for (int k = 0; k < children.Count(); ++k) items.Add(children[k]);
            }
        }
    }
    TEditorsGuard guard(*m_Database);
    TMusicFavoriteDetailsEdit* details = OpenDetails(targetEntry.GroupId);
    if (!details)
        return false;
    int position = 0;
    if (!IsBeforeFirstPlace(targetEntry)) {
        const int index = details->IndexOfId(targetEntry.FileId);
        if (index < 0)
            return false;
        position = index + 1;
    }
    std::vector<TAddedEntry> added;
    for (int i = 0; i < items.Count(); ++i)
        if (AddItem(*details, items[i], position, added))
            ++position;
    details->Modified = true;
    m_Database->CommitFavoriteEditors();
    ReportAdded(added, newEntries);
    return true;
}

bool TPlayerClass::AddFilesToFavorite(const TDbIdList& entries, const TDbId& targetList,
                                      TDbIdList* newEntries) {
    if (entries.Count() == 0 || !OpenDatabase())
        return false;
    TEditorsGuard guard(*m_Database);
    TMusicFavoriteMastersEdit* masters = m_Database->EditFavoriteMasters();
    if (!masters)
        return false;
    int32_t targetId = -1;
    try {
        if (IsBeforeFirstPlace(targetList)) {
            // A drop on the place for a new list.
            std::string name;
            m_Database->GetName(entries[0], name);
            const int index = masters->Add(name, 0);
            masters->Store();
            targetId = index >= 0 ? masters->GetItem(index).Id : -1;
            if (targetId == -1)
                throw EFavoriteEdit("Newly created favorite can not be added!");
        } else {
            targetId = targetList.GroupId;
            if (masters->IndexOfId(targetId) < 0)
                throw EFavoriteEdit("Target favorite cannot be found");
        }
    } catch (const EFavoriteEdit& e) {
        DWriteLn(this, std::string("AddFilesToFavorite: ") + e.what());
        return false;
    }
    TObject::Free(masters);
    TMusicFavoriteDetailsEdit* details = OpenDetails(targetId);
    if (!details)
        return false;
    if (auto* photoDetails = dynamic_cast<TMusicPhotoFavoriteDetailsEdit*>(details)) {
        // The files' paths and checksums in one read instead of one per file.
        std::vector<int32_t> fileIds;
        for (int i = 0; i < entries.Count(); ++i)
            if (entries[i].IsFile() && entries[i].ViewId != FavoriteViewId && entries[i].Kind != 2 &&
                entries[i].Kind != 3)
                fileIds.push_back(entries[i].FileId);
        photoDetails->PrefetchFiles(fileIds);
    }
    std::vector<TAddedEntry> added;
    for (int i = 0; i < entries.Count(); ++i) {
        const TDbId& entry = entries[i];
        if (entry.IsGroup()) {
            // Groups of other views are left out: only files and the album-
            // and artist-like groups make one item each.
            if (entry.ViewId == 2 || entry.ViewId == 3)
                AddGroupItem(*details, static_cast<uint8_t>(entry.ViewId), entry.GroupId, -1, added);
        } else {
            AddItem(*details, entry, -1, added);
        }
    }
    details->Modified = true;
    m_Database->CommitFavoriteEditors();
    ReportAdded(added, newEntries);
    return true;
}

bool TPlayerClass::AddGroupsToFavorite(const TDbIdList& groups, const TDbId& afterList,
                                       TDbIdList* newEntries) {
    if (groups.Count() == 0 || !OpenDatabase())
        return false;
    TEditorsGuard guard(*m_Database);
    TMusicFavoriteMastersEdit* masters = m_Database->EditFavoriteMasters();
    if (!masters)
        return false;
    int position = 0;
    try {
        if (!IsBeforeFirstPlace(afterList)) {
            const int index = masters->IndexOfId(afterList.GroupId);
            if (index < 0)
                throw EFavoriteEdit("Can not find group in database");
            position = index + 1;
        }
    } catch (const EFavoriteEdit& e) {
        DWriteLn(this, std::string("AddGroupsToFavorite: ") + e.what());
        return false;
    }
    std::vector<TAddedEntry> added;
    for (int g = 0; g < groups.Count(); ++g) {
        std::string name;
        m_Database->GetName(groups[g], name);
        const int index = masters->Add(name, position);
        masters->Store();
        const int32_t listId = masters->GetItem(index).Id;
        if (listId == -1)
            return false;
        TMusicFavoriteDetailsEdit* details = OpenDetails(listId);
        if (!details)
            continue;
        TDbIdList children;
        m_Database->GetChildren(groups[g], children);
        for (int k = 0; k < children.Count(); ++k) AddItem(*details, children[k], -1, added);
        details->Modified = true;
        ++position;
    }
    m_Database->CommitFavoriteEditors();
    ReportAdded(added, newEntries);
    return true;
}
