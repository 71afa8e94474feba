#include "MediaLibrary/DatabaseWithFavorites.h"

#include <algorithm>
#include <set>
#include <utility>

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "Platform/Text/TextUtils.h"

// ---------------------------------------------------------------- predicates

bool IsFavoriteEntry(const TDbId& id) {
    return (id.IsGroup() || id.IsFile()) && id.ViewId == FavoriteViewId;
}

bool IsFavoriteView(const TDbId& id) {
    return id.IsView() && id.ViewId == FavoriteViewId;
}

bool IsColorListEntry(const TDbId& id) {
    return IsFavoriteEntry(id) && id.GroupId >= 1 && id.GroupId <= 4;
}

bool IsColorList(const TDbId& id) {
    return id.IsGroup() && id.ViewId == FavoriteViewId && id.GroupId >= 1 && id.GroupId <= 4;
}

bool IsHiddenEntry(const TDbId& id) {
    return (id.IsGroup() || id.IsFile()) && id.ViewId == HiddenViewId;
}

std::string NewGuidField() {
    uint8_t bytes[GuidSize];
    GUIDToBytes(CreateGUID(), bytes);
    return std::string(reinterpret_cast<const char*>(bytes), GuidSize);
}

std::string ColorListGuidField(int number) {
    const TGUID* guids[] = {&CP_RED_GUID, &CP_GREEN_GUID, &CP_YELLOW_GUID, &CP_BLUE_GUID};
    if (number < 1 || number > 4)
        return {};
    uint8_t bytes[GuidSize];
    GUIDToBytes(*guids[number - 1], bytes);
    return std::string(reinterpret_cast<const char*>(bytes), GuidSize);
}

// ---------------------------------------------------------------- TGuidList

bool TGuidList::Find(const std::string& s, int& index) const {
    int low = 0, high = Count() - 1;
    bool found = false;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = CompareText(Get(mid), s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (GetDuplicates() != TDuplicates::dupAccept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

int TGuidList::IndexOf(const std::string& s) const {
    int index = -1;
    return Find(s, index) ? index : -1;
}

void TGuidList::SortList() {
    CustomSort([](TStringList& list, int a, int b) { return CompareText(list[a], list[b]); });
}

// ---------------------------------------------------------------- TFavoriteBatch

TFavoriteBatch::TFavoriteBatch(TDatabaseWithFavorites& database)
    : m_Database(database), m_PendingMark(database.m_Pending.size()) {
    m_Database.Engine().StartTransaction();
    ++m_Database.m_BatchDepth;
}

TFavoriteBatch::~TFavoriteBatch() {
    if (!m_Open)
        return;
    try {
        m_Database.CancelCursorEdits();
        m_Database.Engine().Rollback();
    } catch (const std::exception&) {
        // The connection is gone; closing it has rolled the work back.
    }
    --m_Database.m_BatchDepth;
    auto& pending = m_Database.m_Pending;
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(m_PendingMark), pending.end());
}

void TFavoriteBatch::Commit() {
    m_Database.Engine().Commit();
    m_Open = false;
    if (--m_Database.m_BatchDepth == 0) {
        auto pending = std::move(m_Database.m_Pending);
        m_Database.m_Pending.clear();
        for (auto& file : pending) m_Database.m_Writer->Add(file.FileName, std::move(file.Content));
    }
}

namespace {

// Places items by their stored Sequence: at Sequence - 1 (0 for none), or at
// the next free place after it when that one is taken; gaps are removed.
template <class TItem>
std::vector<TItem> PlaceBySequence(std::vector<std::pair<int32_t, TItem>>& rows) {
    // Places are kept as a set, not as an array: a stored Sequence may be huge.
    std::set<int64_t> taken;
    std::vector<std::pair<int64_t, size_t>> places;
    places.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        int64_t place = rows[r].first > 0 ? rows[r].first - 1 : 0;
        for (auto it = taken.find(place); it != taken.end() && *it == place; ++it) ++place;
        taken.insert(place);
        places.emplace_back(place, r);
    }
    std::sort(places.begin(), places.end());
    std::vector<TItem> items;
    items.reserve(rows.size());
    for (const auto& place : places) items.push_back(std::move(rows[place.second].second));
    return items;
}

std::string DetailsClassError(const TObject* editor, const char* operation, const char* text) {
    return editor->ClassName() + "." + operation + ": " + text;
}

}  // namespace

// ---------------------------------------------------------------- masters editor

TMusicFavoriteMastersEdit::TMusicFavoriteMastersEdit(TDatabaseWithFavorites* database)
    : m_Database(database) {
    TFavoriteBatch batch(*database);
    if (database->m_MastersEditor)
        throw EKivFatal(database->ClassName() +
                        ".EditFavoriteMasters: Favorite masteres is already beeing edited");
    m_Items = database->ReadMasterItems();
    database->m_MastersEditor = this;
    batch.Commit();
}

TMusicFavoriteMastersEdit::~TMusicFavoriteMastersEdit() {
    if (m_Database->m_MastersEditor == this)
        m_Database->m_MastersEditor = nullptr;
}

const TFavoriteMasterItem& TMusicFavoriteMastersEdit::GetItem(int index) const {
    return m_Items.at(static_cast<size_t>(index));
}

int TMusicFavoriteMastersEdit::Add(const std::string& name, int index) {
    TFavoriteMasterItem item;
    item.Name = name;
    item.Guid = NewGuidField();
    if (index < 0 || index > Count())
        index = Count();
    m_Items.insert(m_Items.begin() + index, std::move(item));
    return index;
}

bool TMusicFavoriteMastersEdit::RowLocationIs(int32_t id, int32_t location) {
    return id != -1 && m_Database->GetFavoriteLocation(id) == location;
}

void TMusicFavoriteMastersEdit::Delete(int index) {
    TFavoriteMasterItem item = GetItem(index);
    if (item.Id != -1) {
        for (auto* details : m_Database->m_DetailsEditors)
            if (details->MasterId() == item.Id)
                throw EKivFatal(DetailsClassError(
                    this, "Delete",
                    "It is not allowed to delete a master when it's details are beeing edited"));
        if (RowLocationIs(item.Id, DeviceLocation))
            DeviceListsChanged = true;
        m_Deleted.push_back(item);
    }
    m_Items.erase(m_Items.begin() + index);
}

void TMusicFavoriteMastersEdit::Move(int fromIndex, int toIndex) {
    TFavoriteMasterItem item = GetItem(fromIndex);
    if (toIndex < 0 || toIndex >= Count())
        toIndex = Count() - 1;
    m_Items.erase(m_Items.begin() + fromIndex);
    m_Items.insert(m_Items.begin() + toIndex, item);
    if (RowLocationIs(item.Id, DeviceLocation))
        DeviceListsChanged = true;
}

int TMusicFavoriteMastersEdit::IndexOfId(int32_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (m_Items[static_cast<size_t>(i)].Id == id)
            return i;
    return -1;
}

void TMusicFavoriteMastersEdit::SetName(int index, const std::string& name) {
    TFavoriteMasterItem& item = m_Items.at(static_cast<size_t>(index));
    if (item.Name == name)
        return;
    item.Name = name;
    if (RowLocationIs(item.Id, DeviceLocation))
        DeviceListsChanged = true;
}

void TMusicFavoriteMastersEdit::WriteDeletions() {
    for (const TFavoriteMasterItem& item : m_Deleted) {
        m_Database->QueueFile(m_Database->EntryFileName(item.Id), nullptr);
        if (m_Database->MasterRowExists(item.Id))
            m_Database->DeleteListRows(item.Id);
    }
    m_Deleted.clear();
}

void TMusicFavoriteMastersEdit::Store() {
    auto items = m_Items;
    auto deleted = m_Deleted;
    try {
        Modified = false;
        TFavoriteBatch batch(*m_Database);
        auto* table = m_Database->m_MastersTable;
        TDatabaseWithFavorites::Activate(table, "");
        TDatabaseWithFavorites::Activate(m_Database->m_DetailsMasterTable, "MasterIndex");
        WriteDeletions();
        for (size_t i = 0; i < m_Items.size(); ++i) {
            TFavoriteMasterItem& item = m_Items[i];
            const auto sequence = static_cast<int64_t>(i + 1);
            if (item.Id == -1) {
                table->Insert();
                table->FieldRefCount()->SetAsInteger(0);
                table->FieldName()->SetAsString(item.Name);
                table->FieldSequence()->SetAsInteger(sequence);
                table->FieldLocation()->SetAsInteger(m_Database->DriveKind());
                table->FieldGUID()->SetAsBytes(item.Guid);
                table->FieldLocationType()->SetAsInteger(LocationTypePc);
                table->Post();
                item.Id = table->FieldId()->AsInteger();
            } else if (table->FindKey({item.Id})) {
                table->Edit();
                table->FieldName()->SetAsString(item.Name);
                table->FieldSequence()->SetAsInteger(sequence);
                table->FieldGUID()->SetAsBytes(item.Guid);
                if (table->FieldLocationType()->IsNull())
                    table->FieldLocationType()->SetAsInteger(
                        table->FieldLocation()->AsInteger() == DeviceLocation ? LocationTypeDevice
                                                                              : LocationTypePc);
                table->Post();
            }
        }
        auto list = std::make_unique<TMusicStringList>();
        FillList(*list);
        m_Database->QueueFile(m_Database->ListsFileName(), std::move(list));
        batch.Commit();
    } catch (...) {
        m_Items = std::move(items);
        m_Deleted = std::move(deleted);
        Modified = true;
        throw;
    }
}

// ---------------------------------------------------------------- details editor

TMusicFavoriteDetailsEdit::TMusicFavoriteDetailsEdit(TDatabaseWithFavorites* database, int32_t masterId)
    : m_Database(database), m_MasterId(masterId) {
    TFavoriteBatch batch(*database);
    if (masterId == -1)
        throw EKivFatal(DetailsClassError(
            this, "Create",
            "It is not allowed to edit a detail when it's master has not been stored in the database"));
    if (auto* masters = database->m_MastersEditor)
        for (const auto& item : masters->Deleted())
            if (item.Id == masterId)
                throw EAbort();
    if (!database->MasterRowExists(masterId))
        throw EAbort();
    m_Items = database->ReadDetailItems(masterId);
    database->m_DetailsEditors.push_back(this);
    batch.Commit();
}

TMusicFavoriteDetailsEdit::~TMusicFavoriteDetailsEdit() {
    auto& editors = m_Database->m_DetailsEditors;
    editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
}

void TMusicFavoriteDetailsEdit::ExpandGroupEntry(uint8_t, int32_t, TStrings&) {}

void TMusicFavoriteDetailsEdit::FillEntryFromFile(int32_t, TFavoriteDetailItem&) {}

int TMusicFavoriteDetailsEdit::AddFile(int32_t fileId, int index) {
    TFavoriteDetailItem entry;
    entry.FileId = fileId;
    FillEntryFromFile(fileId, entry);
    return Insert(std::move(entry), index);
}

const TFavoriteDetailItem& TMusicFavoriteDetailsEdit::GetItem(int index) const {
    return m_Items.at(static_cast<size_t>(index));
}

int TMusicFavoriteDetailsEdit::IndexOfId(int32_t id) const {
    for (int i = 0; i < Count(); ++i)
        if (m_Items[static_cast<size_t>(i)].Id == id)
            return i;
    return -1;
}

int TMusicFavoriteDetailsEdit::Insert(TFavoriteDetailItem entry, int index) {
    entry.Id = -1;
    entry.Guid = NewGuidField();
    if (index < 0 || index > Count())
        index = Count();
    m_Items.insert(m_Items.begin() + index, std::move(entry));
    return index;
}

int TMusicFavoriteDetailsEdit::AddPath(int32_t fileId, const std::string& filePath, uint8_t itemType,
                                       int index) {
    TFavoriteDetailItem entry;
    entry.FileId = fileId;
    entry.FilePath = filePath;
    entry.ItemType = itemType;
    return Insert(std::move(entry), index);
}

int TMusicFavoriteDetailsEdit::AddCopy(const TFavoriteDetailItem& entry, int index) {
    return AddCopyWithType(entry, index, (entry.ItemType == 2 || entry.ItemType == 3) ? entry.ItemType : 1);
}

int TMusicFavoriteDetailsEdit::AddCopyWithType(const TFavoriteDetailItem& entry, int index,
                                               uint8_t itemType) {
    TFavoriteDetailItem copy = entry;
    copy.ItemType = itemType;
    return Insert(std::move(copy), index);
}

void TMusicFavoriteDetailsEdit::Delete(int index) {
    const TFavoriteDetailItem& item = GetItem(index);
    if (item.Id != -1)
        m_Deleted.push_back(item);
    m_Items.erase(m_Items.begin() + index);
}

bool TMusicFavoriteDetailsEdit::ListRowExists() {
    return m_Database->MasterRowExists(m_MasterId);
}

bool TMusicFavoriteDetailsEdit::RowHolds(const TFavoriteDetailItem& item, int64_t sequence) const {
    auto it = m_Stored.find(item.Id);
    if (it == m_Stored.end())
        return false;
    const TStoredRow& stored = it->second;
    if (stored.Sequence != sequence || stored.Row.FileChecksum != item.FileChecksum ||
        stored.Row.Guid != item.Guid || stored.Row.ItemType != item.ItemType)
        return false;
    if (item.ItemType == 2 || item.ItemType == 3 || item.FileId != 0)
        return stored.Row.FileId == item.FileId && stored.Row.FilePath == item.FilePath;
    return true;
}

void TMusicFavoriteDetailsEdit::Remember(Platform::TTable* cursor) {
    auto* row = static_cast<TFavoriteDetailsTable*>(cursor);
    TStoredRow& stored = m_Stored[row->FieldId()->AsInteger()];
    stored.Sequence = row->FieldSequence()->AsInteger();
    stored.Row.FileId = row->FieldFileId()->AsInteger();
    stored.Row.FilePath = row->FieldFilePath()->AsString();
    stored.Row.FileChecksum = row->FieldFileChecksum()->AsBytes();
    stored.Row.Guid = row->FieldGUID()->AsBytes();
    stored.Row.ItemType = static_cast<uint8_t>(row->FieldItemType()->AsInteger());
}

void TMusicFavoriteDetailsEdit::Store() {
    auto items = m_Items;
    auto deleted = m_Deleted;
    auto stored = m_Stored;
    try {
        Modified = false;
        TFavoriteBatch batch(*m_Database);
        auto* masters = m_Database->m_MastersTable;
        if (!ListRowExists()) {
            batch.Commit();
            return;
        }
        const std::string listGuid = masters->FieldGUID()->AsBytes();
        masters->Edit();
        masters->FieldRefCount()->SetAsInteger(Count());
        masters->Post();

        auto* table = m_Database->m_DetailsTable;
        TDatabaseWithFavorites::Activate(table, "");
        for (const auto& item : m_Deleted) {
            m_Stored.erase(item.Id);
            if (table->FindKey({item.Id}))
                table->Delete();
        }
        m_Deleted.clear();
        for (size_t i = 0; i < m_Items.size(); ++i) {
            TFavoriteDetailItem& item = m_Items[i];
            const auto sequence = static_cast<int64_t>(i + 1);
            if (item.Id != -1 && RowHolds(item, sequence))
                continue;
            if (item.Id == -1) {
                table->Insert();
                table->FieldMasterId()->SetAsInteger(m_MasterId);
                table->FieldFileId()->SetAsInteger(item.FileId);
                table->FieldFilePath()->SetAsString(item.FilePath);
                table->FieldFileChecksum()->SetAsBytes(item.FileChecksum);
                table->FieldSequence()->SetAsInteger(sequence);
                table->FieldGUID()->SetAsBytes(item.Guid);
                table->FieldItemType()->SetAsInteger(item.ItemType);
                table->Post();
                item.Id = table->FieldId()->AsInteger();
                Remember(table);
            } else if (table->FindKey({item.Id})) {
                table->Edit();
                table->FieldFileChecksum()->SetAsBytes(item.FileChecksum);
                table->FieldSequence()->SetAsInteger(sequence);
                table->FieldGUID()->SetAsBytes(item.Guid);
                table->FieldItemType()->SetAsInteger(item.ItemType);
                // An unbound file entry keeps the file columns of its row.
                if (item.ItemType == 2 || item.ItemType == 3 || item.FileId != 0) {
                    table->FieldFileId()->SetAsInteger(item.FileId);
                    table->FieldFilePath()->SetAsString(item.FilePath);
                }
                table->Post();
                Remember(table);
            }
        }
        auto list = std::make_unique<TMusicStringList>();
        FillList(*list);
        m_Database->QueueFile(m_Database->EntryFileName(m_MasterId), std::move(list));
        if (ProductType() == 1 && LogColourChange && m_MasterId >= 1 && m_MasterId <= 4)
            m_Database->UpdateColoredChangeLog(listGuid, TChangeLogEdit::Add);
        batch.Commit();
    } catch (...) {
        m_Stored = std::move(stored);
        m_Items = std::move(items);
        m_Deleted = std::move(deleted);
        Modified = true;
        throw;
    }
}

void TMusicPhotoFavoriteDetailsEdit::PrefetchFiles(const std::vector<int32_t>& fileIds) {
    m_Prefetched.clear();
    auto* files = dynamic_cast<TMusicPhotoFilesTableClass*>(Database()->m_FileTable);
    if (!files || fileIds.empty())
        return;
    TDatabaseWithFavorites::Activate(files, "");
    const std::vector<std::string> fields = {files->FieldId()->FieldName(),
                                             files->FieldFilePath()->FieldName(),
                                             files->FieldChecksum()->FieldName()};
    const std::vector<Platform::TDbValue> keys(fileIds.begin(), fileIds.end());
    files->ForEachRowOfKeys(fields, keys, [&](const std::vector<Platform::TDbValue>& row) {
        const auto id = static_cast<int32_t>(Platform::DbValueToInteger(row[0], fields[0]));
        m_Prefetched.try_emplace(
            id, TFileValues{Platform::DbValueToString(row[1]), Platform::DbValueToBytes(row[2])});
    });
}

void TMusicPhotoFavoriteDetailsEdit::FillEntryFromFile(int32_t fileId, TFavoriteDetailItem& entry) {
    if (auto it = m_Prefetched.find(fileId); it != m_Prefetched.end()) {
        entry.FilePath = std::move(it->second.Path);
        entry.FileChecksum = std::move(it->second.Checksum);
        m_Prefetched.erase(it);
        return;
    }
    auto* files = dynamic_cast<TMusicPhotoFilesTableClass*>(Database()->m_FileTable);
    if (!files)
        return;
    TDatabaseWithFavorites::Activate(files, "");
    if (files->FindKey({fileId})) {
        entry.FilePath = files->FieldFilePath()->AsString();
        entry.FileChecksum = files->FieldChecksum()->AsBytes();
    }
}

// ---------------------------------------------------------------- database

TDatabaseWithFavorites::TDatabaseWithFavorites(TComponent* owner)
    : TDatabaseClass(owner),
      m_MastersEditClass([](TDatabaseWithFavorites* db) { return new TMusicFavoriteMastersEdit(db); }),
      m_DetailsEditClass(
          [](TDatabaseWithFavorites* db, int32_t id) { return new TMusicFavoriteDetailsEdit(db, id); }),
      m_Writer(std::make_unique<TMusicFavoriteThread>(this)) {}

TDatabaseWithFavorites::~TDatabaseWithFavorites() {
    FreeFavoriteEditors();
    OnFavoritesChanged.Clear();
    OnColorListsRepaired.Clear();
    // Flushes every queued file.
    m_Writer.reset();
}

void TDatabaseWithFavorites::BeforeDestruction() {
    if (!m_DetailsEditors.empty())
        DWriteLn(this, ClassName() + ".Destroy: " + std::to_string(m_DetailsEditors.size()) +
                           " favorite details editors has not been destroyed");
    if (m_MastersEditor)
        DWriteLn(this, ClassName() + ".Destroy: Favorite masters editor has not been destroyed");
    FreeFavoriteEditors();
    TDatabaseClass::BeforeDestruction();
}

void TDatabaseWithFavorites::SetDirectory(const std::string& value) {
    TDatabaseClass::SetDirectory(value);
    try {
        if (ProductType() == 1)
            m_DriveKind = DeviceLocation;
        else
            m_DriveKind = TDriveKindClass().GetDriveKind(Directory().empty() ? '\0' : Directory()[0]);
    } catch (const std::exception&) {
        m_DriveKind = LocalLocation;
    }
}

void TDatabaseWithFavorites::FreeTables() {
    TDatabaseClass::FreeTables();
    m_FileTable = m_FileChecksumTable = nullptr;
    m_MastersTable = m_MastersGuidTable = nullptr;
    m_DetailsTable = m_DetailsMasterTable = m_DetailsMasterFileItemTypeTable = m_DetailsGuidTable = nullptr;
}

void TDatabaseWithFavorites::CreateTableFiles() {
    m_FileTable->CreateTableFile();
    m_MastersTable->CreateTableFile();
    m_DetailsTable->CreateTableFile();
}

void TDatabaseWithFavorites::CloseDatabase() {
    TDatabaseClass::CloseDatabase();
    FlushWriter();
}

void TDatabaseWithFavorites::FlushWriter() {
    m_Writer.reset();
    m_Writer = std::make_unique<TMusicFavoriteThread>(this);
}

void TDatabaseWithFavorites::CancelCursorEdits() {
    Platform::TTable* cursors[] = {m_FileTable,
                                   m_FileChecksumTable,
                                   m_MastersTable,
                                   m_MastersGuidTable,
                                   m_DetailsTable,
                                   m_DetailsMasterTable,
                                   m_DetailsMasterFileItemTypeTable,
                                   m_DetailsGuidTable};
    for (auto* cursor : cursors)
        if (cursor && (cursor->State() == Platform::TDataSetState::dsEdit ||
                       cursor->State() == Platform::TDataSetState::dsInsert))
            cursor->Cancel();
}

void TDatabaseWithFavorites::QueueFile(const std::string& fileName, std::unique_ptr<TStrings> content) {
    if (m_BatchDepth > 0)
        m_Pending.push_back({fileName, std::move(content)});
    else
        m_Writer->Add(fileName, std::move(content));
}

void TDatabaseWithFavorites::Activate(Platform::TTable* table, const std::string& indexName) {
    if (!table->Active())
        table->Open();
    if (table->IndexName() != indexName)
        table->SetIndexName(indexName);
}

bool TDatabaseWithFavorites::IsLocalColorListProduct() const {
    return AnsiCompareText(GetProductName(), LocalColorListProduct) == 0;
}

std::vector<TFavoriteMasterItem> TDatabaseWithFavorites::ReadMasterItems() {
    auto* table = m_MastersTable;
    Activate(table, "");
    std::vector<std::pair<int32_t, TFavoriteMasterItem>> rows;
    for (table->First(); !table->Eof(); table->Next()) {
        TFavoriteMasterItem item;
        item.Id = table->FieldId()->AsInteger();
        item.Name = table->FieldName()->AsString();
        item.Guid = table->FieldGUID()->AsBytes();
        rows.emplace_back(table->FieldSequence()->AsInteger(), std::move(item));
    }
    return PlaceBySequence(rows);
}

std::vector<TFavoriteDetailItem> TDatabaseWithFavorites::ReadDetailItems(int32_t masterId) {
    auto* table = m_DetailsMasterTable;
    Activate(table, "MasterIndex");
    std::vector<std::pair<int32_t, TFavoriteDetailItem>> rows;
    if (table->FindKey({masterId}))
        for (; !table->Eof() && table->FieldMasterId()->AsInteger() == masterId; table->Next()) {
            TFavoriteDetailItem item;
            item.Id = table->FieldId()->AsInteger();
            item.FileId = table->FieldFileId()->AsInteger();
            item.FilePath = table->FieldFilePath()->AsString();
            item.FileChecksum = table->FieldFileChecksum()->AsBytes();
            item.Guid = table->FieldGUID()->AsBytes();
            const int32_t type = table->FieldItemType()->AsInteger();
            item.ItemType = (type == 2 || type == 3) ? static_cast<uint8_t>(type) : 1;
            rows.emplace_back(table->FieldSequence()->AsInteger(), std::move(item));
        }
    return PlaceBySequence(rows);
}

bool TDatabaseWithFavorites::MasterRowExists(int32_t masterId) {
    Activate(m_MastersTable, "");
    return m_MastersTable->FindKey({masterId});
}

void TDatabaseWithFavorites::DeleteListRows(int32_t masterId) {
    std::vector<int32_t> ids;
    auto* byMaster = m_DetailsMasterTable;
    Activate(byMaster, "MasterIndex");
    if (byMaster->FindKey({masterId}))
        for (; !byMaster->Eof() && byMaster->FieldMasterId()->AsInteger() == masterId; byMaster->Next())
            ids.push_back(byMaster->FieldId()->AsInteger());
    Activate(m_DetailsTable, "");
    for (int32_t id : ids)
        if (m_DetailsTable->FindKey({id}))
            m_DetailsTable->Delete();
    if (MasterRowExists(masterId))
        m_MastersTable->Delete();
}

TMusicFavoriteMastersEdit* TDatabaseWithFavorites::EditFavoriteMasters() {
    if (m_MastersEditor)
        return m_MastersEditor;
    return m_MastersEditClass(this);
}

TMusicFavoriteDetailsEdit* TDatabaseWithFavorites::EditFavoriteDetails(int32_t masterId) {
    for (auto* editor : m_DetailsEditors)
        if (editor->MasterId() == masterId)
            return editor;
    return m_DetailsEditClass(this, masterId);
}

TFavoriteEditorLease<TMusicFavoriteMastersEdit> TDatabaseWithFavorites::LeaseMasters() {
    const bool owned = m_MastersEditor == nullptr;
    return {EditFavoriteMasters(), owned};
}

TFavoriteEditorLease<TMusicFavoriteDetailsEdit> TDatabaseWithFavorites::LeaseDetails(int32_t masterId) {
    bool owned = true;
    for (auto* editor : m_DetailsEditors)
        if (editor->MasterId() == masterId)
            owned = false;
    return {EditFavoriteDetails(masterId), owned};
}

void TDatabaseWithFavorites::FreeFavoriteEditors() {
    while (!m_DetailsEditors.empty()) TObject::Free(m_DetailsEditors.back());
    if (m_MastersEditor)
        TObject::Free(m_MastersEditor);
}

void TDatabaseWithFavorites::CommitFavoriteEditors() {
    int count = 0;
    TStringList offlineIds;
    const bool pcWithCentre = ProductType() == 2;
    const bool reachable = pcWithCentre && IsKivLinkMediaDriveAvaliable();
    const auto editors = m_DetailsEditors;
    for (auto* editor : editors) {
        if (!editor->Modified)
            continue;
        editor->LogColourChange = true;
        editor->Store();
        const int32_t id = editor->MasterId();
        if (pcWithCentre && !reachable && GetFavoriteField(id) == LocationTypeBoth &&
            offlineIds.IndexOf(std::to_string(id)) < 0)
            offlineIds.Add(std::to_string(id));
        if (GetFavoriteLocation(id) == DeviceLocation)
            ++count;
    }
    if (m_MastersEditor && m_MastersEditor->Modified) {
        count += m_MastersEditor->DeviceListsChanged ? 1 : 0;
        m_MastersEditor->Store();
    }
    if (offlineIds.Count() > 0)
        AddListsToChangeLog(offlineIds);
    if (count >= 1 && OnFavoritesChanged && (!pcWithCentre || reachable))
        OnFavoritesChanged(this);
}

bool TDatabaseWithFavorites::SetFavoriteLocation(const TDbId& list, int32_t location) {
    if (!IsFavoriteEntry(list) || !list.IsGroup())
        return false;
    bool result = false;
    {
        TFavoriteBatch batch(*this);
        if (!MasterRowExists(list.GroupId))
            return false;
        m_MastersTable->Edit();
        m_MastersTable->FieldLocation()->SetAsInteger(location);
        m_MastersTable->Post();
        auto masters = LeaseMasters();
        const int index = masters->IndexOfId(list.GroupId);
        if (index >= 0) {
            masters->m_Items[static_cast<size_t>(index)].Guid = NewGuidField();
            auto details = LeaseDetails(list.GroupId);
            for (auto& entry : details->m_Items) entry.Guid = NewGuidField();
            details->Store();
            masters->Store();
            result = true;
        }
        batch.Commit();
    }
    if (result && OnFavoritesChanged)
        OnFavoritesChanged(this);
    return result;
}

bool TDatabaseWithFavorites::SetFavoriteLocationType(const TDbId& list, int32_t value) {
    if (!IsFavoriteEntry(list) || !list.IsGroup() || !MasterRowExists(list.GroupId))
        return false;
    m_MastersTable->Edit();
    m_MastersTable->FieldLocationType()->SetAsInteger(value);
    m_MastersTable->Post();
    return true;
}

void TDatabaseWithFavorites::RenewEntryGuids(int32_t masterId) {
    TFavoriteBatch batch(*this);
    auto* details = m_DetailsMasterTable;
    Activate(details, "MasterIndex");
    TMusicFavoriteDetailsEdit* open = nullptr;
    for (auto* editor : m_DetailsEditors)
        if (editor->MasterId() == masterId)
            open = editor;
    if (details->FindKey({masterId}))
        for (; !details->Eof() && details->FieldMasterId()->AsInteger() == masterId; details->Next()) {
            const std::string guid = NewGuidField();
            details->Edit();
            details->FieldGUID()->SetAsBytes(guid);
            details->Post();
            // An open editor would otherwise store the old identities back.
            if (open) {
                const int index = open->IndexOfId(details->FieldId()->AsInteger());
                if (index >= 0)
                    open->m_Items[static_cast<size_t>(index)].Guid = guid;
            }
        }
    QueueFavoriteFiles({masterId});
    batch.Commit();
}

int32_t TDatabaseWithFavorites::GetFavoriteLocation(int32_t masterId) {
    return MasterRowExists(masterId) ? m_MastersTable->FieldLocation()->AsInteger() : 0;
}

void TDatabaseWithFavorites::ResetDatabaseAndBackup() {
    try {
        DeleteFiles(Directory() + BackupFolderName + "*.*");
        RecreateDatabase();
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("ResetDatabaseAndBackup: ") + e.what());
    }
}
