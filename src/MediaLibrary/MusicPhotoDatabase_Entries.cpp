// TMusicPhotoDatabase: the favourite entries that stand for one browser item,
// and the paths behind a DbId.
#include <algorithm>

#include "MediaLibrary/MusicPhotoDatabase.h"

namespace {

// The item types of favourite entries that name a group rather than a file.
constexpr int32_t GroupItemTypeOfView2 = 2;
constexpr int32_t GroupItemTypeOfView3 = 3;
// An entry of a single file.
constexpr int32_t FileItemType = 1;

// The item type of the group entries of a group DbId's view; 0 for a view
// whose groups are never entries.
int32_t GroupItemType(const TDbId& dbId) {
    if (dbId.ViewId == 3)
        return GroupItemTypeOfView3;
    if (dbId.ViewId == 2)
        return GroupItemTypeOfView2;
    return 0;
}

}  // namespace

bool TMusicPhotoDatabase::FindFavoriteEntriesOf(const TDbId& dbId, int32_t masterId, TDbIdList& list) {
    list.Clear();
    auto* details = m_DetailsMasterTable;
    Activate(details, "MasterIndex");
    if (!details->FindKey({masterId}))
        return false;
    const bool group = dbId.IsGroup();
    const int32_t wanted = group ? dbId.GroupId : dbId.FileId;
    for (; !details->Eof() && details->FieldMasterId()->AsInteger() == masterId; details->Next()) {
        if (details->FieldFileId()->AsInteger() != wanted)
            continue;
        const int32_t itemType = details->FieldItemType()->AsInteger();
        int32_t kind = -1;
        if (group) {
            const int32_t groupType = GroupItemType(dbId);
            if (groupType != 0 && itemType == groupType)
                kind = itemType;
        } else if (itemType == dbId.Kind) {
            kind = itemType;
        } else if (itemType == FileItemType) {
            kind = 0;
        }
        if (kind < 0)
            continue;
        list.AddItem(FavoriteViewId, masterId, details->FieldId()->AsInteger(), "", "", 0,
                     static_cast<uint8_t>(kind));
        break;
    }
    return list.Count() > 0;
}

bool TMusicPhotoDatabase::RemoveFromFavorite(const TDbId& dbId, int32_t masterId) {
    const bool group = dbId.IsGroup();
    const int32_t value = group ? dbId.GroupId : dbId.FileId;
    const int32_t itemType = group ? GroupItemType(dbId) : dbId.Kind;
    TFavoriteBatch batch(*this);
    auto* details = m_DetailsMasterFileItemTypeTable;
    Activate(details, "MasterFileItemTypeIndex");
    int removed = 0;
    while (details->FindKey({masterId, value, itemType})) {
        details->Delete();
        ++removed;
    }
    details->Close();
    // The list's count and its favourite file follow its rows, as with every
    // other removal of entries.
    if (removed > 0) {
        Activate(m_MastersTable, "");
        if (m_MastersTable->FindKey({masterId})) {
            m_MastersTable->Edit();
            m_MastersTable->FieldRefCount()->SetAsInteger(
                std::max(0, m_MastersTable->FieldRefCount()->AsInteger() - removed));
            m_MastersTable->Post();
        }
        QueueFavoriteFiles({masterId});
    }
    batch.Commit();
    return true;
}

void TMusicPhotoDatabase::GetFilePaths(const TDbId& dbId, TStrings& paths) {
    if (dbId.IsFile()) {
        std::string path;
        GetFilePath(dbId, path);
        if (!path.empty())
            paths.Add(path);
    } else if (dbId.IsGroup() && dbId.ViewId == FavoriteViewId) {
        GetFavoriteFilePaths(dbId, paths);
    } else if (dbId.IsGroup()) {
        TDbIdList files;
        GetFileList(dbId, files);
        for (int i = 0; i < files.Count(); ++i)
            if (FindFileRow(files[i].FileId))
                paths.Add(Files()->FieldFilePath()->AsString());
    }
}

void TMusicPhotoDatabase::GetFilePathsEx(const TDbId& dbId, TStrings& paths, int32_t extra) {
    TDbIdList files;
    if (!GetEntriesEx(dbId, files, extra))
        return;
    for (int i = 0; i < files.Count(); ++i)
        if (FindFileRow(files[i].FileId))
            paths.Add(Files()->FieldFilePath()->AsString());
}
