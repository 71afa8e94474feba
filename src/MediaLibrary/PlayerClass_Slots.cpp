// The collection model's forwarding slots: each makes sure the database is
// open and otherwise answers its neutral value (False, 0, a cleared id, an
// empty name) without touching the database; and the entry predicates.

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/MusicPhotoDatabase.h"
#include "MediaLibrary/PlayerClass.h"

bool TPlayerClass::GetChildren(const TDbId& dbId, TDbIdList& list) {
    return OpenDatabase() && m_Database->GetChildren(dbId, list);
}

bool TPlayerClass::FindFavoriteEntriesOf(const TDbId& dbId, int32_t masterId, TDbIdList& list) {
    if (!OpenDatabase())
        return false;
    auto* media = dynamic_cast<TMusicPhotoDatabase*>(m_Database);
    return media && media->FindFavoriteEntriesOf(dbId, masterId, list);
}

void TPlayerClass::GetName(const TDbId& dbId, std::string& name) {
    if (OpenDatabase())
        m_Database->GetName(dbId, name);
    else
        name.clear();
}

// The favourites level has three more operations in these places that answer
// False and change nothing.
bool TPlayerClass::UnnamedSlot30(const TDbId&, int32_t) {
    OpenDatabase();
    return false;
}

bool TPlayerClass::UnnamedSlot31(const TDbId&, int32_t, int32_t) {
    OpenDatabase();
    return false;
}

bool TPlayerClass::UnnamedSlot32(const TDbId&, const TDbId&) {
    OpenDatabase();
    return false;
}

int TPlayerClass::GetGroupFileCount(const TDbId& dbId) {
    return OpenDatabase() ? m_Database->GetGroupFileCount(dbId) : 0;
}

bool TPlayerClass::DeleteFirstEntry(const TDbId& listDbId) {
    return OpenDatabase() && m_Database->DeleteFirstEntry(listDbId);
}

int TPlayerClass::GetFileCount() {
    return OpenDatabase() ? m_Database->GetFileCount() : 0;
}

bool TPlayerClass::IsEntryValid(const TDbId& dbId) {
    if (IsHiddenEntry(dbId))
        return dbId.IsFile() && !dbId.IsBeforeFirst() && OpenDatabase();
    // Asked of the database as it stands, without opening it.
    return !m_Database || !m_Database->IsEntryHidden(dbId);
}

bool TPlayerClass::IsFavoriteListAvailable(const TDbId& dbId) {
    if (!::IsFavoriteEntry(dbId) || !dbId.IsGroup() || dbId.IsBeforeFirst())
        return false;
    if (!IsEntryOnDevice(dbId) || m_MediaDriveAvailable)
        return true;
    return m_Database->GetFavoriteField(dbId.GroupId) == LocationTypeBoth;
}

bool TPlayerClass::IsEntryOnDevice(const TDbId& dbId) {
    return IsFavoriteEntry(dbId) && OpenDatabase() && m_Database->GetEntryLocation(dbId) == DeviceLocation;
}

bool TPlayerClass::MarkFavoriteOnDevice(const TDbId& list) {
    return OpenDatabase() && m_Database->SetFavoriteLocation(list, DeviceLocation);
}

bool TPlayerClass::MarkFavoriteLocal(const TDbId& list) {
    return OpenDatabase() && m_Database->SetFavoriteLocation(list, LocalLocation);
}

void TPlayerClass::FindNearestEntry(const TDbId& from, const TDbId& to, TDbId& result) {
    try {
        if (OpenDatabase()) {
            m_Database->FindNearestEntry(from, to, result);
            return;
        }
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("FindNearestEntry: ") + e.what());
    }
    result.Clear();
}

bool TPlayerClass::SetFavoritesLocation(const TDbIdList& lists, uint8_t location) {
    if (!OpenDatabase())
        return false;
    for (int i = 0; i < lists.Count(); ++i) m_Database->SetFavoriteLocation(lists[i], location);
    return true;
}

bool TPlayerClass::SetFavoriteLocationType(const TDbId& list, int32_t value) {
    return OpenDatabase() && m_Database->SetFavoriteLocationType(list, value);
}

bool TPlayerClass::HideEntries(const TDbIdList& entries) {
    if (OpenDatabase()) {
        TDbIdList files;
        ExpandEntries(entries, files);
        m_Database->HideEntries(files);
    }
    return true;
}

bool TPlayerClass::UnhideEntries(const TDbIdList& entries) {
    if (OpenDatabase()) {
        TDbIdList files;
        ExpandEntries(entries, files);
        m_Database->UnhideEntries(files);
    }
    return true;
}

bool TPlayerClass::IsFavoriteEntry(const TDbId& dbId) {
    return ::IsFavoriteEntry(dbId);
}

bool TPlayerClass::CanHideEntry(const TDbId& dbId) {
    return (dbId.IsFile() || dbId.IsGroup()) && dbId.ViewId != HiddenViewId && dbId.ViewId != FavoriteViewId;
}

bool TPlayerClass::ResolveFavoriteFiles(const TDbId& dbId, TDbIdList& list, int32_t viewId) {
    return OpenDatabase() && m_Database->ResolveEntryInView(dbId, list, viewId);
}

void TPlayerClass::ExpandEntries(const TDbIdList& entries, TDbIdList& files) {
    for (int i = 0; i < entries.Count(); ++i) {
        const TDbId& entry = entries[i];
        if (entry.IsFile()) {
            files.Add(entry);
        } else if (entry.IsGroup()) {
            TDbIdList children;
            GetChildren(entry, children);
            for (int k = 0; k < children.Count(); ++k) files.Add(children[k]);
        } else if (entry.IsView()) {
            TDbIdList groups;
            GetChildren(entry, groups);
            for (int g = 0; g < groups.Count(); ++g) {
                TDbIdList children;
                GetChildren(groups[g], children);
                for (int k = 0; k < children.Count(); ++k) files.Add(children[k]);
            }
        }
    }
}

void TPlayerClass::GetKindGroupName(const TDbId& dbId, std::string& name) {
    if (dbId.Kind == 2 || dbId.Kind == 3)
        GetName(TDbId(dbId.Kind, dbId.FileId, -1), name);
}

bool TPlayerClass::OfferEntry(const TDbId& entry, TPlayerPresents) {
    PlayEntry(entry);
    return true;
}
