#include "MediaLibrary/MusicPhotoDatabase.h"

#include <algorithm>
#include <cstdio>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "Platform/Text/TextUtils.h"

namespace {

// The colour lists' code and dependency bits, by list key 1 to 4.
struct TColorBits {
    int32_t Code;
    int32_t Dependency;
};
constexpr TColorBits ColorBits[] = {{4, 0x40}, {1, 0x01}, {2, 0x08}, {8, 0x200}};

// The entry's path on the PC when the music centre stored it under its own
// share root; '' for any other path.
std::string MapDevicePath(const std::string& path) {
    const std::string root = DeviceShareRoot;
    if (path.size() < root.size() || AnsiCompareText(path.substr(0, root.size()), root) != 0)
        return {};
    if (path.size() > root.size() && path[root.size()] != '\\')
        return {};
    return GetAbsoluteSharePath() + path.substr(root.size());
}

}  // namespace

TMusicPhotoDatabase::TMusicPhotoDatabase(TComponent* owner) : TDatabaseWithFavoritesLettersHidden(owner) {
    m_MastersEditClass = [](TDatabaseWithFavorites* db) { return new TMusicPhotoFavoriteMasterEdit(db); };
    m_DetailsEditClass = [](TDatabaseWithFavorites* db, int32_t id) {
        return new TMusicPhotoFavoriteDetailsEdit(db, id);
    };
}

void TMusicPhotoDatabase::FreeTables() {
    TDatabaseWithFavoritesLettersHidden::FreeTables();
    m_FilePathTable = m_FileLocationTable = nullptr;
    m_FoldersTable = m_FoldersPathTable = m_FoldersNameTable = nullptr;
    m_RenameFoldersTable = nullptr;
    m_FolderRows.Clear();
}

void TMusicPhotoDatabase::CreateTableFiles() {
    TDatabaseWithFavoritesLettersHidden::CreateTableFiles();
    m_FoldersTable->CreateTableFile();
    m_RenameFoldersTable->CreateTableFile();
}

void TMusicPhotoDatabase::HideFileRow(TFilesTableClass* table, THideChange change, THiddenDate date) {
    const int32_t fileId = table->FieldId()->AsInteger();
    ChangeHiddenCount(m_FoldersTable,
                      static_cast<TMusicPhotoFilesTableClass*>(table)->FieldFolderId()->AsInteger(), change);
    table->FindKey({fileId});
    TDatabaseWithFavoritesLettersHidden::HideFileRow(table, change, date);
}

// ------------------------------------------------------- favourite entries

int32_t TMusicPhotoDatabase::FileKind() const {
    if (Files()->FieldLGReferenceID()->AsInteger() != -1)
        return 3;
    return Files()->FieldLocation()->AsInteger() == DeviceLocation ? 2 : 1;
}

bool TMusicPhotoDatabase::IsEntryKindAllowed(int32_t listLocationType, int32_t fileKind) {
    switch (listLocationType) {
        case LocationTypePc:
            return fileKind == 1 || fileKind == 3;
        case LocationTypeDevice:
            return fileKind == 2 || fileKind == 3;
        case LocationTypeBoth:
            return fileKind == 3;
        default:
            return false;
    }
}

bool TMusicPhotoDatabase::FindFileByPathAndChecksum(TFilesTableClass* pathCursor, const std::string& path,
                                                    const std::string& checksum) {
    Activate(pathCursor, "PathIndex");
    if (!pathCursor->FindKey({path}))
        return false;
    const std::string stored = pathCursor->FieldChecksum()->AsBytes();
    const auto zero = [](const std::string& s) { return s.find_first_not_of('\0') == std::string::npos; };
    return stored == checksum || zero(stored) || zero(checksum);
}

bool TMusicPhotoDatabase::FindEntryFile(TFavoriteDetailsTable* details) {
    Activate(m_FileTable, "");
    if (m_FileTable->FindKey({details->FieldFileId()->AsInteger()}))
        return true;
    int32_t found = -1;
    const std::string path = details->FieldFilePath()->AsString();
    const std::string checksum = details->FieldFileChecksum()->AsBytes();
    bool repairPath = false;
    if (FindFileByPathAndChecksum(m_FilePathTable, path, checksum)) {
        found = m_FilePathTable->FieldId()->AsInteger();
    } else if (FindFileByChecksum(m_FileChecksumTable, checksum, TFavoriteHidden::Exclude)) {
        found = m_FileChecksumTable->FieldId()->AsInteger();
        repairPath = true;
    }
    if (found == -1 || !m_FileTable->FindKey({found}))
        return false;
    details->Edit();
    details->FieldFileId()->SetAsInteger(found);
    if (repairPath)
        details->FieldFilePath()->SetAsString(Files()->FieldFilePath()->AsString());
    details->Post();
    return true;
}

void TMusicPhotoDatabase::ListEntries(const TDbId& dbId, TDbIdList& list) {
    auto* details = m_DetailsMasterTable;
    Activate(m_FileTable, "");
    Activate(m_FilePathTable, "PathIndex");
    Activate(details, "MasterIndex");
    if (!details->FindKey({dbId.GroupId}))
        return;
    for (; !details->Eof() && details->FieldMasterId()->AsInteger() == dbId.GroupId; details->Next()) {
        TDbId entry(dbId.ViewId, dbId.GroupId, details->FieldId()->AsInteger());
        entry.Number = details->FieldSequence()->AsInteger();
        const std::string path = details->FieldFilePath()->AsString();
        int32_t found = -1;
        enum class TRepair { None, IdAndChecksum, IdAndPath } repair = TRepair::None;
        if (m_FileTable->FindKey({details->FieldFileId()->AsInteger()})) {
            found = m_FileTable->FieldId()->AsInteger();
        } else if (m_FilePathTable->FindKey({path})) {
            found = m_FilePathTable->FieldId()->AsInteger();
            repair = TRepair::IdAndChecksum;
        } else if (FindFileByChecksum(m_FileChecksumTable, details->FieldFileChecksum()->AsBytes(),
                                      TFavoriteHidden::Include)) {
            found = m_FileChecksumTable->FieldId()->AsInteger();
            repair = TRepair::IdAndPath;
        } else if (const std::string mapped = MapDevicePath(path);
                   !mapped.empty() && m_FilePathTable->FindKey({mapped})) {
            found = m_FilePathTable->FieldId()->AsInteger();
            repair = TRepair::IdAndChecksum;
        }
        std::string name;
        if (found == -1 || !m_FileTable->FindKey({found})) {
            NotAvailableName(path, name);
            entry.SetSortKey("NA");
        } else {
            name = Files()->FieldFileName()->AsString();
            if (repair != TRepair::None) {
                details->Edit();
                details->FieldFileId()->SetAsInteger(found);
                if (repair == TRepair::IdAndChecksum)
                    details->FieldFileChecksum()->SetAsBytes(Files()->FieldChecksum()->AsBytes());
                else
                    details->FieldFilePath()->SetAsString(Files()->FieldFilePath()->AsString());
                details->Post();
            }
            if (Files()->IsHidden()) {
                name += " (Hidden)";
                entry.SetSortKey("NA");
            }
        }
        entry.SetName(name);
        list.Add(entry);
    }
    list.SortByNumber();
}

bool TMusicPhotoDatabase::GetFileEntry(const TDbId& dbId, TDbIdList& list) {
    if (dbId.ViewId != FavoriteViewId) {
        list.Add(dbId);
        return true;
    }
    Activate(m_DetailsTable, "");
    if (!m_DetailsTable->FindKey({dbId.FileId}))
        return false;
    if (FindEntryFile(m_DetailsTable)) {
        list.AddItem(1, Files()->FieldFolderId()->AsInteger(), Files()->FieldId()->AsInteger(),
                     Files()->FieldFileName()->AsString(), "", 0, 0);
        return true;
    }
    std::string name;
    NotAvailableName(m_DetailsTable->FieldFilePath()->AsString(), name);
    list.AddItem(1, -1, -1, name, "", 0, 0);
    return false;
}

int TMusicPhotoDatabase::RepairFavoriteEntry(TFavoriteMastersTable* masters, TFavoriteDetailsTable* details,
                                             bool& changed, int32_t listLocationType) {
    if (!FindEntryFile(details) || IsEntryKindAllowed(listLocationType, FileKind())) {
        details->Next();
        return 1;
    }
    if (listLocationType == LocationTypeBoth)
        changed = true;
    const int32_t masterId = details->FieldMasterId()->AsInteger();
    details->Delete();
    // Only this list's colour leaves the file; the others stay.
    const int32_t number = masterId >= 1 && masterId <= 4 ? masterId : 0;
    m_FileTable->Edit();
    if (number != 0) {
        const TColorBits bits = ColorBits[number - 1];
        Files()->FieldColorFavCode()->SetAsInteger(Files()->FieldColorFavCode()->AsInteger() & ~bits.Code);
        Files()->FieldColorFavDependency()->SetAsInteger(Files()->FieldColorFavDependency()->AsInteger() &
                                                         ~bits.Dependency);
    }
    m_FileTable->Post();
    if (masters->FindKey({masterId})) {
        masters->Edit();
        masters->FieldRefCount()->SetAsInteger(masters->FieldRefCount()->AsInteger() - 1);
        masters->Post();
    }
    return 0;
}

void TMusicPhotoDatabase::ValidateFavorites(bool skipMarked) {
    bool changed = false;
    std::vector<int32_t> touched;
    {
        TFavoriteBatch batch(*this);
        auto* masters = m_MastersTable;
        auto* details = m_DetailsMasterTable;
        Activate(masters, "");
        Activate(details, "MasterIndex");
        std::vector<std::pair<int32_t, int32_t>> lists;  // key, location type
        for (masters->First(); !masters->Eof(); masters->Next())
            if (masters->FieldRefCount()->AsInteger() != 0)
                lists.emplace_back(masters->FieldId()->AsInteger(),
                                   masters->FieldLocationType()->AsInteger());
        for (auto [id, locationType] : lists) {
            if (skipMarked && locationType == LocationTypeBoth)
                continue;
            // Older databases leave the location type empty: such a list
            // keeps its entries rather than losing all of them.
            if (locationType < LocationTypePc || locationType > LocationTypeBoth)
                continue;
            int kept = 0, seen = 0;
            if (details->FindKey({id}))
                while (!details->Eof() && details->FieldMasterId()->AsInteger() == id) {
                    ++seen;
                    kept += RepairFavoriteEntry(masters, details, changed, locationType);
                }
            if (kept != seen)
                touched.push_back(id);
        }
        if (!touched.empty())
            QueueFavoriteFiles(touched);
        batch.Commit();
    }
    RelinkFavoriteEntries();
    if (changed && OnFavoritesChanged)
        OnFavoritesChanged(this);
}

void TMusicPhotoDatabase::RemoveFileFromFavorites(int32_t fileId, int32_t itemType) {
    std::vector<int32_t> touched;
    TFavoriteBatch batch(*this);
    auto* details = m_DetailsMasterFileItemTypeTable;
    Activate(details, "MasterFileItemTypeIndex");
    Activate(m_MastersTable, "");
    std::vector<int32_t> lists;
    for (m_MastersTable->First(); !m_MastersTable->Eof(); m_MastersTable->Next())
        lists.push_back(m_MastersTable->FieldId()->AsInteger());
    for (int32_t id : lists) {
        bool any = false;
        while (details->FindKey({id, fileId, itemType})) {
            details->Delete();
            if (m_MastersTable->FindKey({id})) {
                m_MastersTable->Edit();
                m_MastersTable->FieldRefCount()->SetAsInteger(m_MastersTable->FieldRefCount()->AsInteger() -
                                                              1);
                m_MastersTable->Post();
            }
            FavoritesChangePending = true;
            any = true;
        }
        if (any)
            touched.push_back(id);
    }
    if (!touched.empty())
        QueueFavoriteFiles(touched);
    batch.Commit();
}

void TMusicPhotoDatabase::GetFavoriteFilePaths(const TDbId& listDbId, TStrings& paths) {
    if (listDbId.ViewId != FavoriteViewId)
        return;
    TDbIdList entries;
    ListEntries(listDbId, entries);
    for (int i = 0; i < entries.Count(); ++i) {
        TDbIdList files;
        if (!GetFileEntry(entries[i], files) || files.Count() != 1)
            continue;
        if (!m_FileTable->FindKey({files[0].FileId}))
            continue;
        const std::string path = Files()->FieldFilePath()->AsString();
        if (paths.IndexOf(path) < 0)
            paths.Add(path);
    }
}

void TMusicPhotoDatabase::ApplyGroupColorCode(int32_t, int32_t, int32_t, int32_t) {}

void TMusicPhotoDatabase::ApplyFavoriteToFiles() {
    try {
        for (int32_t number = 1; number <= 4; ++number) {
            Activate(m_MastersTable, "");
            if (!m_MastersTable->FindKey({number}) ||
                m_MastersTable->FieldGUID()->AsBytes() != ColorListGuidField(number))
                continue;
            TDbIdList entries;
            ListEntries(TDbId(FavoriteViewId, number, -1), entries);
            const TColorBits bits = ColorBits[number - 1];
            auto* details = m_DetailsMasterTable;
            Activate(details, "MasterIndex");
            for (bool more = details->FindKey({number});
                 more && !details->Eof() && details->FieldMasterId()->AsInteger() == number;
                 details->Next()) {
                const int32_t itemType = details->FieldItemType()->AsInteger();
                const int32_t fileId = details->FieldFileId()->AsInteger();
                if (itemType == 2 || itemType == 3) {
                    ApplyGroupColorCode(number, bits.Code, fileId, itemType);
                    continue;
                }
                Activate(m_FileTable, "");
                if (!m_FileTable->FindKey({fileId}))
                    continue;
                const int32_t code = Files()->FieldColorFavCode()->AsInteger() | bits.Code;
                const int32_t dependency = Files()->FieldColorFavDependency()->AsInteger() | bits.Dependency;
                const int32_t linked = Files()->FieldLGReferenceID()->AsInteger();
                m_FileTable->Edit();
                Files()->FieldColorFavCode()->SetAsInteger(code);
                Files()->FieldColorFavDependency()->SetAsInteger(dependency);
                m_FileTable->Post();
                if (linked != -1 && m_FileTable->FindKey({linked})) {
                    m_FileTable->Edit();
                    Files()->FieldColorFavCode()->SetAsInteger(code);
                    Files()->FieldColorFavDependency()->SetAsInteger(dependency);
                    m_FileTable->Post();
                }
            }
        }
    } catch (const std::exception&) {
        std::fputs("Failed to update files Table\n", stderr);
    }
}

int TMusicPhotoDatabase::GetGroupFileCount(const TDbId& dbId) {
    Activate(m_MastersTable, "");
    return m_MastersTable->FindKey({dbId.GroupId}) ? m_MastersTable->FieldRefCount()->AsInteger() : 0;
}

bool TMusicPhotoDatabase::DeleteFirstEntry(const TDbId& listDbId) {
    auto* details = m_DetailsMasterTable;
    Activate(details, "MasterIndex");
    if (details->FindKey({listDbId.GroupId})) {
        TDbIdList entry;
        entry.AddItem(FavoriteViewId, details->FieldMasterId()->AsInteger(), details->FieldId()->AsInteger(),
                      "", "", 0, static_cast<uint8_t>(details->FieldItemType()->AsInteger()));
        ApplyColorListEntries(entry, listDbId.GroupId, TColorListChange::Clear);
    }
    bool deleted = false;
    TFavoriteBatch batch(*this);
    Activate(details, "MasterIndex");
    if (details->FindKey({listDbId.GroupId})) {
        details->Delete();
        deleted = true;
    }
    Activate(m_MastersTable, "");
    if (m_MastersTable->FindKey({listDbId.GroupId})) {
        m_MastersTable->Edit();
        if (deleted)
            m_MastersTable->FieldRefCount()->SetAsInteger(m_MastersTable->FieldRefCount()->AsInteger() - 1);
        m_MastersTable->Post();
    }
    if (deleted)
        QueueFavoriteFiles({listDbId.GroupId});
    batch.Commit();
    return deleted;
}

bool TMusicPhotoDatabase::ResolveEntryInView(const TDbId& dbId, TDbIdList& list, int32_t viewId) {
    TDbIdList files;
    const bool found = GetFileEntry(dbId, files) && files.Count() == 1;
    if (!found) {
        list.AddItem(viewId, -1, -1, files.Count() > 0 ? files[files.Count() - 1].Name() : "", "", 0, 0);
        return false;
    }
    Platform::TField* column = GetCategoryField(viewId, m_FileTable);
    if (!column || !FindFileRow(files[0].FileId))
        return false;
    list.AddItem(viewId, column->AsInteger(), files[0].FileId, files[0].Name(), "", 0, 0);
    return true;
}

int32_t TMusicPhotoDatabase::GetEntryLocation(const TDbId& id) {
    if (IsFavoriteEntry(id) && id.IsGroup())
        return GetFavoriteLocation(id.GroupId);
    if (!id.IsFile())
        return 0;
    TDbIdList children;
    GetChildren(id, children);
    return children.Count() == 1 && FindFileRow(children[0].FileId) ? Files()->FieldLocation()->AsInteger()
                                                                    : 0;
}

int64_t TMusicPhotoDatabase::GetFavoriteSize(const TDbId& listDbId) {
    std::vector<int32_t> fileIds;
    auto* details = m_DetailsMasterTable;
    Activate(details, "MasterIndex");
    if (details->FindKey({listDbId.GroupId}))
        for (; !details->Eof() && details->FieldMasterId()->AsInteger() == listDbId.GroupId; details->Next())
            fileIds.push_back(details->FieldFileId()->AsInteger());
    int64_t size = 0;
    for (int32_t fileId : fileIds) size += GetFileSize(TDbId(1, 0, fileId));
    return size;
}

bool TMusicPhotoDatabase::GetGroupEntryPaths(int32_t, int32_t, TStrings&) {
    return false;
}

void TMusicPhotoDatabase::FindListsContainingPaths(const TDbId& dbId, const TStrings& paths,
                                                   TDbIdList& list) {
    struct TRow {
        int32_t MasterId, FileId, ItemType;
        std::string Path;
    };
    std::vector<TRow> rows;
    Activate(m_DetailsTable, "");
    for (m_DetailsTable->First(); !m_DetailsTable->Eof(); m_DetailsTable->Next())
        rows.push_back(
            {m_DetailsTable->FieldMasterId()->AsInteger(), m_DetailsTable->FieldFileId()->AsInteger(),
             m_DetailsTable->FieldItemType()->AsInteger(), m_DetailsTable->FieldFilePath()->AsString()});
    for (const TRow& row : rows) {
        bool taken = false;
        if (row.ItemType == 2 || row.ItemType == 3) {
            TStringList groupPaths;
            if (GetGroupEntryPaths(row.FileId, row.ItemType, groupPaths))
                for (int i = 0; i < groupPaths.Count() && !taken; ++i)
                    taken = paths.IndexOf(groupPaths.Get(i)) >= 0;
        } else {
            taken = paths.IndexOf(row.Path) >= 0;
        }
        if (taken)
            list.AddItem(dbId.ViewId, row.MasterId, -1, "", "", 0, 0);
    }
}

int32_t TMusicPhotoDatabase::FindDetailId(int32_t masterId, int32_t fileId, int32_t itemType) {
    Activate(m_DetailsMasterFileItemTypeTable, "MasterFileItemTypeIndex");
    return m_DetailsMasterFileItemTypeTable->FindKey({masterId, fileId, itemType})
               ? m_DetailsMasterFileItemTypeTable->FieldId()->AsInteger()
               : -1;
}

bool TMusicPhotoDatabase::ResolveFavoriteEntry(int32_t masterId, TDbIdList* list) {
    auto* details = m_DetailsMasterTable;
    if (!list || !FindFileRow(details->FieldFileId()->AsInteger()) ||
        Files()->FieldLGReferenceID()->AsInteger() != -1)
        return false;
    list->AddItem(FavoriteViewId, masterId, details->FieldId()->AsInteger(), "", "", 0, 0);
    return true;
}

void TMusicPhotoDatabase::RefreshFavoriteTypes(TDbIdList& list) {
    std::vector<int32_t> marked;
    Activate(m_MastersTable, "");
    for (m_MastersTable->First(); !m_MastersTable->Eof(); m_MastersTable->Next())
        if (m_MastersTable->FieldLocationType()->AsInteger() == LocationTypeBoth)
            marked.push_back(m_MastersTable->FieldId()->AsInteger());
    for (int32_t id : marked) {
        TDbIdList repaired;
        ListEntries(TDbId(FavoriteViewId, id, -1), repaired);
        auto* details = m_DetailsMasterTable;
        Activate(details, "MasterIndex");
        if (details->FindKey({id}))
            ResolveFavoriteEntry(id, &list);
    }
}
