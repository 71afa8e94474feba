// TDatabaseWithFavorites, continued: the favourite files (the lists file and
// one entry file per list), their upgrade from older versions, and the
// restore of the tables from them.

#include <charconv>
#include <map>
#include <set>

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/DatabaseWithFavorites_Format.h"
#include "Platform/System/FileEnum.h"
#include "Platform/Text/TextUtils.h"

namespace {

// The file's lock for as long as the converter works on it.
class TFileLockGuard {
public:
    explicit TFileLockGuard(TMusicStringList& list) : m_List(list) {}
    ~TFileLockGuard() {
        if (m_List.IsLocked())
            m_List.UnLockFile();
    }
    TFileLockGuard(const TFileLockGuard&) = delete;
    TFileLockGuard& operator=(const TFileLockGuard&) = delete;

private:
    TMusicStringList& m_List;
};

std::string ItemValue(TObject* object) {
    auto* item = dynamic_cast<TMusicStringItem*>(object);
    return item ? item->Value : std::string();
}

}  // namespace

// ---------------------------------------------------------------- formats

bool ParseFavoriteInt(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

std::unique_ptr<TMusicStringList> NewNestedList(std::initializer_list<std::string> strings) {
    auto nested = std::make_unique<TMusicStringList>();
    for (const std::string& s : strings) nested->Add(s);
    return nested;
}

bool ReadListItem(const TMusicStringList& list, int index, TFavoriteListRecord& record) {
    auto* nested = dynamic_cast<TMusicStringList*>(list.Objects(index));
    if (!nested || nested->Count() != 3 || nested->Get(2).size() != GuidSize)
        return false;
    record.Name = list.Get(index);
    record.IdText = nested->Get(0);
    record.LocationText = nested->Get(1);
    record.Guid = nested->Get(2);
    return true;
}

bool ReadEntryItem(const TMusicStringList& list, int index, TFavoriteEntryRecord& record) {
    auto* nested = dynamic_cast<TMusicStringList*>(list.Objects(index));
    if (!nested || (nested->Count() != 2 && nested->Count() != 3) || nested->Get(1).size() != GuidSize)
        return false;
    record.FilePath = list.Get(index);
    record.Checksum = nested->Get(0);
    record.Guid = nested->Get(1);
    record.ItemType = 1;
    int32_t type = 0;
    if (nested->Count() == 3 && ParseFavoriteInt(nested->Get(2), type))
        record.ItemType = type;
    return true;
}

// ---------------------------------------------------------------- converter

void TFavoriteBackupConverter::Convert(const std::string& fileName) {
    TMusicStringList list;
    if (!list.LockFile(fileName))
        throw EKivFailed(ClassName() + ".Convert: " + fileName + " is locked");
    TFileLockGuard guard(list);
    list.LoadFromFile(fileName);
    auto tag = [&list] { return list.Count() > 0 ? list.Get(0) : std::string(); };
    if (tag() == FavoriteAlbums10) {
        list.Put(0, FavoriteAlbums11);
        for (int i = 1; i < list.Count(); ++i) {
            const std::string old = ItemValue(list.Objects(i));
            TObject* previous = list.Objects(i);
            list.PutObject(i, NewNestedList({old, "1"}).release());
            delete previous;
        }
        list.SaveToFile(fileName);
    } else if (tag() == FavoriteTitles10) {
        list.Put(0, FavoriteTitles11);
        list.SaveToFile(fileName);
    }
    if (tag() == FavoriteAlbums11) {
        list.Put(0, FavoriteAlbums12);
        for (int i = 1; i < list.Count(); ++i) {
            auto* nested = dynamic_cast<TMusicStringList*>(list.Objects(i));
            if (nested && nested->Count() == 2)
                nested->Add(NewGuidField());
        }
        list.SaveToFile(fileName);
    } else if (tag() == FavoriteTitles11) {
        list.Put(0, FavoriteTitles12);
        for (int i = 1; i < list.Count(); ++i) {
            const std::string old = ItemValue(list.Objects(i));
            TObject* previous = list.Objects(i);
            list.PutObject(i, NewNestedList({old, NewGuidField()}).release());
            delete previous;
        }
        list.SaveToFile(fileName);
    }
}

// ---------------------------------------------------------------- file names

std::string TDatabaseWithFavorites::ListsFileName() const {
    return FavoritesFolder() + "Favorites" + ".kiv";
}

std::string TDatabaseWithFavorites::EntryFileName(int32_t masterId) const {
    return FavoritesFolder() + std::to_string(masterId) + ".kiv";
}

// ---------------------------------------------------------------- file contents

void TMusicFavoriteMastersEdit::AppendListItem(TMusicStringList& list, const TFavoriteMasterItem& item,
                                               int32_t location) {
    list.AddObject(item.Name,
                   NewNestedList({std::to_string(item.Id), std::to_string(location), item.Guid}).release());
}

void TMusicFavoriteMastersEdit::FillList(TMusicStringList& list) {
    list.Clear();
    list.Add(FavoriteAlbums12);
    for (const auto& item : m_Items)
        if (item.Id != -1 && m_Database->MasterRowExists(item.Id))
            AppendListItem(list, item, m_Database->m_MastersTable->FieldLocation()->AsInteger());
}

void TMusicFavoriteMastersEdit::FillListByLocation(TMusicStringList& list, int32_t location) {
    list.Clear();
    list.Add(FavoriteAlbums12);
    const bool skipColorLists = m_Database->IsLocalColorListProduct();
    for (const auto& item : m_Items) {
        if (item.Id == -1 || (skipColorLists && item.Id >= 1 && item.Id <= 4))
            continue;
        if (m_Database->MasterRowExists(item.Id) &&
            m_Database->m_MastersTable->FieldLocation()->AsInteger() == location)
            AppendListItem(list, item, location);
    }
}

void TMusicFavoriteDetailsEdit::FillList(TMusicStringList& list) {
    list.Clear();
    if (!ListRowExists())
        return;
    list.Add(FavoriteTitles12);
    for (const auto& item : m_Items)
        list.AddObject(
            item.FilePath,
            NewNestedList({item.FileChecksum, item.Guid, std::to_string(item.ItemType)}).release());
}

void TDatabaseWithFavorites::FillEntryFileFromTables(int32_t masterId, TMusicStringList& list) {
    list.Clear();
    if (!MasterRowExists(masterId))
        return;
    list.Add(FavoriteTitles12);
    for (const auto& item : ReadDetailItems(masterId))
        list.AddObject(
            item.FilePath,
            NewNestedList({item.FileChecksum, item.Guid, std::to_string(item.ItemType)}).release());
}

void TDatabaseWithFavorites::FillListsFileFromTables(TMusicStringList& list) {
    list.Clear();
    list.Add(FavoriteAlbums12);
    for (const auto& item : ReadMasterItems())
        if (MasterRowExists(item.Id))
            list.AddObject(
                item.Name,
                NewNestedList({std::to_string(item.Id),
                               std::to_string(m_MastersTable->FieldLocation()->AsInteger()), item.Guid})
                    .release());
}

void TDatabaseWithFavorites::QueueFavoriteFiles(const std::vector<int32_t>& masterIds) {
    for (int32_t id : masterIds) {
        if (!MasterRowExists(id)) {
            QueueFile(EntryFileName(id), nullptr);
            continue;
        }
        auto entries = std::make_unique<TMusicStringList>();
        FillEntryFileFromTables(id, *entries);
        QueueFile(EntryFileName(id), std::move(entries));
    }
    auto lists = std::make_unique<TMusicStringList>();
    FillListsFileFromTables(*lists);
    QueueFile(ListsFileName(), std::move(lists));
}

// ---------------------------------------------------------------- restore

void TMusicFavoriteMastersEdit::ReplaceFromList(TMusicStringList& list) {
    Modified = true;
    TFavoriteBatch batch(*m_Database);
    auto* byGuid = m_Database->m_MastersGuidTable;
    TDatabaseWithFavorites::Activate(byGuid, "GUIDIndex");
    m_Items.clear();
    for (int i = 1; i < list.Count(); ++i) {
        TFavoriteListRecord record;
        if (!ReadListItem(list, i, record))
            continue;
        int32_t location = 0;
        if (!ParseFavoriteInt(record.LocationText, location))
            location = m_Database->DriveKind();
        if (byGuid->FindKey({Platform::TDbValue::Bytes(record.Guid)})) {
            byGuid->Edit();
        } else {
            byGuid->Insert();
            byGuid->FieldRefCount()->SetAsInteger(0);
            byGuid->FieldGUID()->SetAsBytes(record.Guid);
        }
        byGuid->FieldName()->SetAsString(record.Name);
        byGuid->FieldSequence()->SetAsInteger(i);
        byGuid->FieldLocation()->SetAsInteger(location);
        byGuid->Post();
        TFavoriteMasterItem item;
        item.Name = record.Name;
        item.Id = byGuid->FieldId()->AsInteger();
        item.Guid = byGuid->FieldGUID()->AsBytes();
        m_Items.push_back(std::move(item));
    }
    batch.Commit();
}

bool TDatabaseWithFavorites::RestoreFavoritesFromFiles() {
    // Files still queued are part of what the restore reads.
    FlushWriter();
    TFavoriteBackupConverter converter;
    TMusicStringList masters;
    const std::string listsFile = ListsFileName();
    if (KivFileExists(listsFile)) {
        try {
            converter.Convert(listsFile);
            masters.LoadFromFile(listsFile);
        } catch (const std::exception& e) {
            DWriteLn(this, std::string("RestoreFavoritesFromFiles: ") + e.what());
            return false;
        }
        // A lists file always starts with its tag; anything else is no lists
        // file of ours, and rebuilding from it would drop every list.
        if (masters.Count() == 0 || masters.Get(0) != FavoriteAlbums12) {
            DWriteLn(this, "RestoreFavoritesFromFiles: unreadable " + listsFile);
            return false;
        }
    }

    struct TKept {
        std::unique_ptr<TMusicStringList> Entries = std::make_unique<TMusicStringList>();
        std::string OldFile;  // '' when the list named no valid id
        bool Readable = true;
    };
    std::vector<TKept> kept;
    for (int i = 1; i < masters.Count(); ++i) {
        TFavoriteListRecord record;
        if (!ReadListItem(masters, i, record))
            continue;
        TKept list;
        int32_t oldId = 0;
        // The id names a file: only a plain number may reach the path.
        if (ParseFavoriteInt(record.IdText, oldId) && oldId > 0) {
            list.OldFile = EntryFileName(oldId);
            if (KivFileExists(list.OldFile)) {
                try {
                    converter.Convert(list.OldFile);
                    list.Entries->LoadFromFile(list.OldFile);
                    list.Readable = list.Entries->Count() == 0 || list.Entries->Get(0) == FavoriteTitles12;
                } catch (const std::exception& e) {
                    DWriteLn(this, std::string("RestoreFavoritesFromFiles: ") + e.what());
                    list.Readable = false;
                }
            }
        }
        kept.push_back(std::move(list));
    }

    // The entry files there are now; those not written anew go at the end.
    std::map<std::string, std::string> oldFiles;  // upper-case name -> name
    {
        Platform::TFileEnum files;
        Platform::TFileEnumEntry entry;
        if (files.Open(KivNativePath(FavoritesFolder())))
            while (files.Next(entry))
                if (!entry.IsDirectory() && entry.Name.size() > 4 &&
                    CompareText(entry.Name.substr(entry.Name.size() - 4), ".kiv") == 0)
                    oldFiles.emplace(AnsiUpperCase(FavoritesFolder() + entry.Name),
                                     FavoritesFolder() + entry.Name);
    }
    std::set<std::string> keepFiles{AnsiUpperCase(listsFile)};

    TFavoriteBatch batch(*this);
    auto editor = LeaseMasters();
    editor->ReplaceFromList(masters);
    if (editor->Count() == static_cast<int>(kept.size())) {
        for (int k = 0; k < editor->Count(); ++k) {
            TKept& list = kept[static_cast<size_t>(k)];
            const int32_t id = editor->GetItem(k).Id;
            if (!list.Readable) {
                // Its entries are unknown: the list keeps its rows and its file.
                keepFiles.insert(AnsiUpperCase(list.OldFile));
                continue;
            }
            try {
                TFavoriteBatch one(*this);
                auto details = LeaseDetails(id);
                details->MergeFromList(*list.Entries);
                auto content = std::make_unique<TMusicStringList>();
                details->FillList(*content);
                QueueFile(EntryFileName(id), std::move(content));
                one.Commit();
                keepFiles.insert(AnsiUpperCase(EntryFileName(id)));
            } catch (const std::exception& e) {
                DWriteLn(this, std::string("RestoreFavoritesFromFiles: ") + e.what());
                keepFiles.insert(AnsiUpperCase(list.OldFile));
            }
        }
    }
    editor->Store();
    editor.Release();
    for (const auto& [upper, file] : oldFiles)
        if (!keepFiles.count(upper))
            QueueFile(file, nullptr);
    batch.Commit();
    return true;
}

int TDatabaseWithFavorites::RestoreFavoritesIfEmpty() {
    Activate(m_MastersTable, "");
    const int count = m_MastersTable->RecordCount();
    if (count > 0)
        return count;
    RestoreFavoritesFromFiles();
    Activate(m_MastersTable, "");
    return m_MastersTable->RecordCount();
}
