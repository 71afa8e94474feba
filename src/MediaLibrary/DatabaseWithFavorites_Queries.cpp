// TDatabaseWithFavorites, continued: lookups between views and the favourite
// lists, the colour-list names and the repair of the colour lists.

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/DatabaseWithFavorites.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Text/TextUtils.h"

namespace {

const char* const ColorListNames[4] = {"Red", "Green", "Yellow", "Blue"};
// The colour words a user may not give another colour list, and the display
// names of the colour lists (2020 + number).
constexpr int ColorWordFirst = static_cast<int>(TTextId::ColorGreen);
constexpr int ColorListTextBase = static_cast<int>(TTextId::ColorListRed) - 1;

std::string ColorListText(int number) {
    return GetString(ColorListTextBase + number);
}

}  // namespace

bool TDatabaseWithFavorites::FindFileByChecksum(TFilesTableClass*, const std::string& checksum,
                                                TFavoriteHidden includeHidden) {
    auto* cursor = m_FileChecksumTable;
    Activate(cursor, "ChecksumIndex");
    if (!cursor->FindKey({Platform::TDbValue::Bytes(checksum)}))
        return false;
    while (cursor->IsHidden() && includeHidden == TFavoriteHidden::Exclude) {
        cursor->Next();
        if (cursor->Eof() || cursor->FieldChecksum()->AsBytes() != checksum)
            return false;
    }
    return true;
}

int TDatabaseWithFavorites::GetFileCount() {
    if (!m_FileTable)
        return 0;
    Activate(m_FileTable, "");
    return m_FileTable->RecordCount();
}

void TDatabaseWithFavorites::GetFileName(const TDbId& dbId, std::string& name) {
    TDbIdList children;
    GetChildren(dbId, children);
    if (children.Count() == 1)
        name = children[0].Name();
    else
        name.clear();
}

bool TDatabaseWithFavorites::ResolveFileId(const TDbId& dbId, int32_t& fileId) {
    return ResolveFileIdOf(dbId.FileId, dbId.ViewId, fileId);
}

bool TDatabaseWithFavorites::ResolveFileIdOf(int32_t id, int32_t viewId, int32_t& fileId) {
    fileId = 0;
    if (viewId == FavoriteViewId) {
        Activate(m_DetailsTable, "");
        if (!m_DetailsTable->FindKey({id}))
            return false;
        fileId = m_DetailsTable->FieldFileId()->AsInteger();
    } else {
        fileId = id;
    }
    return fileId != -1 && fileId != 0;
}

bool TDatabaseWithFavorites::MakeFileDbId(int32_t fileId, int32_t viewId, TDbId& dbId) {
    dbId.Make(viewId, dbId.GroupId, fileId, 0);
    if (viewId != FavoriteViewId) {
        Activate(m_FileTable, "");
        Platform::TField* column = GetCategoryField(viewId, m_FileTable);
        if (!column || !m_FileTable->FindKey({fileId}))
            return false;
        dbId.GroupId = column->AsInteger();
        dbId.SetName(m_FileTable->FieldFileName()->AsString());
        return true;
    }
    Activate(m_DetailsTable, "");
    if (!m_DetailsTable->FindKey({fileId}))
        return false;
    dbId.GroupId = m_DetailsTable->FieldMasterId()->AsInteger();
    if (!MasterRowExists(dbId.GroupId))
        return false;
    dbId.SetName(m_MastersTable->FieldName()->AsString());
    return true;
}

int32_t TDatabaseWithFavorites::GetEntryLocation(const TDbId& id) {
    if (IsFavoriteEntry(id) && id.IsGroup())
        return GetFavoriteLocation(id.GroupId);
    return 0;
}

int32_t TDatabaseWithFavorites::GetFavoriteField(int32_t masterId) {
    return MasterRowExists(masterId) ? m_MastersTable->FieldLocationType()->AsInteger() : 0;
}

bool TDatabaseWithFavorites::UpdateFavoriteLocationTypes() {
    return false;
}

void TDatabaseWithFavorites::FindNearestEntry(const TDbId& from, const TDbId& toView, TDbId& result) {
    result.Clear();
    if (from.IsRoot() || toView.IsRoot())
        return;
    if (toView.ViewId == FavoriteViewId) {
        FindNearestFavorite(from, toView, result);
        return;
    }
    Activate(m_FileTable, "");
    Platform::TField* column = GetCategoryField(toView.ViewId, m_FileTable);
    if (!column)
        return;
    TDbIdList children;
    GetChildren(from, children);
    if (children.Count() != 1)
        return;
    const TDbId child = children[0];
    Activate(m_FileTable, "");
    if (!m_FileTable->FindKey({child.FileId}))
        return;
    // A hidden file is found only in the hidden-items view.
    if (m_FileTable->IsHidden() && column != m_FileTable->FieldHiddenId())
        return;
    result.Make(toView.ViewId, column->AsInteger(), child.FileId, 0);
    result.SetName(child.Name());
}

void TDatabaseWithFavorites::FindNearestFavorite(const TDbId& from, const TDbId& toView, TDbId& result) {
    if (toView.ViewId != FavoriteViewId)
        throw EKivFatal(ClassName() + ".FindNearestFavorite: ToView must be favorite view");
    if (!from.IsValid())
        throw EKivFatal(ClassName() + ".FindNearestFavorite: FromView is not vaild");
    if (!toView.IsValid())
        throw EKivFatal(ClassName() + ".FindNearestFavorite: ToView is not valid");
    if (from.ViewId == FavoriteViewId) {
        result = toView;
        return;
    }
    Activate(m_FileTable, "");
    if (!m_FileTable->FindKey({from.FileId})) {
        result.Clear();
        return;
    }
    const std::string checksum = m_FileTable->FieldChecksum()->AsBytes();
    result.Clear();
    result.Make(FavoriteViewId, toView.GroupId, toView.FileId, 0);
    if (result.IsFile()) {
        Activate(m_DetailsTable, "");
        if (m_DetailsTable->FindKey({result.FileId})) {
            result.GroupId = m_DetailsTable->FieldMasterId()->AsInteger();
            if (m_DetailsTable->FieldFileId()->AsInteger() == from.FileId)
                return;
        }
        result.FileId = -1;
    }
    TDbIdList lists;
    GetChildren(TDbId(FavoriteViewId, -1, -1), lists);
    if (result.IsGroup()) {
        // The target list is searched first.
        for (int i = 0; i < lists.Count(); ++i)
            if (lists[i].GroupId == result.GroupId)
                lists[i].Number = -1;
        lists.SortByNumber();
        result.GroupId = -1;
    }
    TDbId byChecksum;
    auto* details = m_DetailsMasterTable;
    Activate(details, "MasterIndex");
    for (int i = 0; i < lists.Count(); ++i) {
        const int32_t listId = lists[i].GroupId;
        if (!details->FindKey({listId}))
            continue;
        for (; !details->Eof() && details->FieldMasterId()->AsInteger() == listId; details->Next()) {
            if (details->FieldFileId()->AsInteger() == from.FileId) {
                result.Make(FavoriteViewId, listId, details->FieldId()->AsInteger(), 0);
                return;
            }
            if (byChecksum.IsRoot() && details->FieldFileChecksum()->AsBytes() == checksum)
                byChecksum.Make(FavoriteViewId, listId, details->FieldId()->AsInteger(), 0);
        }
    }
    if (byChecksum.IsRoot())
        result.Clear();
    else
        result.Make(byChecksum.ViewId, byChecksum.GroupId, byChecksum.FileId, 0);
}

// ---------------------------------------------------------------- colour-list names

bool TDatabaseWithFavorites::IsDeletableFavoriteList(const TDbId& id) {
    if (!IsColorListEntry(id))
        return true;
    const std::string name = AnsiUpperCase(id.Name());
    bool colourWord = false;
    for (int text = ColorWordFirst; text < ColorWordFirst + 4; ++text)
        if (name == AnsiUpperCase(GetString(text)))
            colourWord = true;
    if (!colourWord)
        return true;
    return name == AnsiUpperCase(ColorListText(id.Number));
}

void TDatabaseWithFavorites::GetColorListDisplayName(const TDbId& id, const std::string& name,
                                                     std::string& result) {
    if (id.Number < 1 || id.Number > 4)
        return;
    const std::string text = ColorListText(id.Number);
    result = AnsiUpperCase(name) == AnsiUpperCase(text) ? text : name;
}

void TDatabaseWithFavorites::LocalizeColorListName(const std::string& name, int number, std::string& result) {
    result = name;
    if (number >= 1 && number <= 4 && AnsiUpperCase(name) == AnsiUpperCase(ColorListNames[number - 1]))
        result = ColorListText(number);
}

// ---------------------------------------------------------------- colour-list repair

void TDatabaseWithFavorites::InsertColorList(int number, int32_t key) {
    const bool local = IsLocalColorListProduct();
    auto* table = m_MastersTable;
    Activate(table, "");
    table->Insert();
    if (key > 0)
        table->FieldId()->SetAsInteger(key);
    table->FieldRefCount()->SetAsInteger(0);
    table->FieldName()->SetAsString(ColorListNames[number - 1]);
    table->FieldSequence()->SetAsInteger(number);
    table->FieldLocation()->SetAsInteger(local ? LocalLocation : DeviceLocation);
    table->FieldLocationType()->SetAsInteger(local ? LocationTypePc : LocationTypeBoth);
    table->FieldGUID()->SetAsBytes(ColorListGuidField(number));
    table->Post();
}

void TDatabaseWithFavorites::SwapFavoriteLists(int32_t otherKey, int number) {
    struct TRow {
        int32_t RefCount = 0;
        std::string Name;
        int32_t Location = 0;
        int32_t LocationType = 0;
        std::string Guid;
    };
    auto read = [this](int32_t key) {
        TRow row;
        if (!MasterRowExists(key))
            throw EKivFatal(ClassName() + ".SwapFavoriteLists: list " + std::to_string(key) + " is missing");
        row.RefCount = m_MastersTable->FieldRefCount()->AsInteger();
        row.Name = m_MastersTable->FieldName()->AsString();
        row.Location = m_MastersTable->FieldLocation()->AsInteger();
        row.LocationType = m_MastersTable->FieldLocationType()->AsInteger();
        row.Guid = m_MastersTable->FieldGUID()->AsBytes();
        return row;
    };
    const TRow other = read(otherKey);
    const TRow colour = read(number);
    const bool local = IsLocalColorListProduct();

    MasterRowExists(otherKey);
    m_MastersTable->Edit();
    m_MastersTable->FieldRefCount()->SetAsInteger(colour.RefCount);
    m_MastersTable->FieldName()->SetAsString(colour.Name);
    m_MastersTable->FieldLocation()->SetAsInteger(colour.Location);
    m_MastersTable->FieldLocationType()->SetAsInteger(colour.LocationType);
    m_MastersTable->FieldGUID()->SetAsBytes(colour.Guid);
    m_MastersTable->Post();

    MasterRowExists(number);
    m_MastersTable->Edit();
    m_MastersTable->FieldRefCount()->SetAsInteger(other.RefCount);
    m_MastersTable->FieldName()->SetAsString(other.Name);
    m_MastersTable->FieldGUID()->SetAsBytes(other.Guid);
    m_MastersTable->FieldLocation()->SetAsInteger(local ? LocalLocation : other.Location);
    m_MastersTable->FieldLocationType()->SetAsInteger(local ? LocationTypePc : other.LocationType);
    m_MastersTable->Post();

    ReassignEntries(number, otherKey, TReassign::Swap);
}

void TDatabaseWithFavorites::RekeyFavoriteList(int32_t oldKey, int32_t newKey) {
    if (!MasterRowExists(oldKey))
        return;
    m_MastersTable->Edit();
    m_MastersTable->FieldId()->SetAsInteger(newKey);
    m_MastersTable->Post();
    ReassignEntries(oldKey, newKey, TReassign::Move);
}

void TDatabaseWithFavorites::ReassignEntries(int32_t fromId, int32_t toId, TReassign mode) {
    auto* table = m_DetailsTable;
    Activate(table, "");
    if (mode == TReassign::Swap) {
        for (table->First(); !table->Eof(); table->Next()) {
            const int32_t master = table->FieldMasterId()->AsInteger();
            if (master != fromId && master != toId)
                continue;
            table->Edit();
            table->FieldMasterId()->SetAsInteger(master == fromId ? toId : fromId);
            table->Post();
        }
        return;
    }
    std::vector<int32_t> ids;
    auto* byMaster = m_DetailsMasterTable;
    Activate(byMaster, "MasterIndex");
    if (byMaster->FindKey({fromId}))
        for (; !byMaster->Eof() && byMaster->FieldMasterId()->AsInteger() == fromId; byMaster->Next())
            ids.push_back(byMaster->FieldId()->AsInteger());
    for (int32_t id : ids)
        if (table->FindKey({id})) {
            table->Edit();
            table->FieldMasterId()->SetAsInteger(toId);
            table->Post();
        }
}

void TDatabaseWithFavorites::RenumberAfterColorLists() {
    auto* table = m_MastersTable;
    Activate(table, "");
    int row = 0;
    for (table->First(); !table->Eof(); table->Next(), ++row) {
        table->Edit();
        if (row < 4)
            table->FieldSequence()->SetAsInteger(row + 1);
        else
            table->FieldSequence()->SetAsInteger(table->FieldSequence()->AsInteger() + 4);
        table->Post();
    }
}

void TDatabaseWithFavorites::CheckColorLists() {
    if (ProgressWindow != 0)
        Platform::PostMessage(ProgressWindow, ColorListProgressMessage, 0, ColorListProgressStart);
    bool changed = false;
    {
        TFavoriteBatch batch(*this);
        const bool local = IsLocalColorListProduct();
        Activate(m_MastersGuidTable, "GUIDIndex");
        Activate(m_MastersTable, "");
        if (m_MastersTable->IsEmpty()) {
            for (int n = 1; n <= 4; ++n) InsertColorList(n, n);
            changed = true;
        } else {
            bool renumber = false;
            for (int n = 1; n <= 4; ++n) {
                auto* byGuid = m_MastersGuidTable;
                Activate(byGuid, "GUIDIndex");
                if (!byGuid->FindKey({Platform::TDbValue::Bytes(ColorListGuidField(n))})) {
                    changed = renumber = true;
                    if (!MasterRowExists(n)) {
                        InsertColorList(n, n);
                    } else {
                        InsertColorList(n, 0);
                        SwapFavoriteLists(m_MastersTable->FieldId()->AsInteger(), n);
                    }
                    continue;
                }
                const int32_t key = byGuid->FieldId()->AsInteger();
                MasterRowExists(key);
                auto* row = m_MastersTable;
                const int32_t sequence = row->FieldSequence()->AsInteger();
                if (sequence != n)
                    renumber = true;
                if (sequence != n || row->FieldLocation()->AsInteger() != DeviceLocation) {
                    row->Edit();
                    row->FieldSequence()->SetAsInteger(n);
                    row->FieldLocation()->SetAsInteger(DeviceLocation);
                    row->Post();
                    changed = true;
                }
                const int32_t location = row->FieldLocation()->AsInteger();
                const int32_t locationType = row->FieldLocationType()->AsInteger();
                if (!local && (locationType != LocationTypeBoth || location != DeviceLocation)) {
                    row->Edit();
                    row->FieldLocationType()->SetAsInteger(LocationTypeBoth);
                    row->FieldLocation()->SetAsInteger(DeviceLocation);
                    row->Post();
                    changed = true;
                } else if (local && (locationType != LocationTypePc || location != LocalLocation)) {
                    row->Edit();
                    row->FieldLocationType()->SetAsInteger(LocationTypePc);
                    row->FieldLocation()->SetAsInteger(LocalLocation);
                    row->Post();
                    RemoveGroupEntriesForProduct();
                    changed = true;
                }
                if (key != n) {
                    changed = true;
                    if (!MasterRowExists(n))
                        RekeyFavoriteList(key, n);
                    else
                        SwapFavoriteLists(key, n);
                }
            }
            if (renumber)
                RenumberAfterColorLists();
        }
        if (KivSound5Connected() && UpdateFavoriteLocationTypes())
            changed = true;
        if (changed) {
            // Rewrites every favourite file from the repaired tables.
            auto masters = LeaseMasters();
            masters->Store();
            for (int i = 0; i < masters->Count(); ++i) {
                auto details = LeaseDetails(masters->GetItem(i).Id);
                details->Store();
            }
        }
        batch.Commit();
    }
    if (changed) {
        if (OnFavoritesChanged)
            OnFavoritesChanged(this);
        if (OnColorListsRepaired)
            OnColorListsRepaired(this);
    }
    CreateBackup();
    if (ProgressWindow != 0)
        Platform::PostMessage(ProgressWindow, ColorListProgressMessage, 0, ColorListProgressDone);
}
