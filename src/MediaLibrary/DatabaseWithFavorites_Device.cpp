// TDatabaseWithFavorites, continued: the favourites stream exchanged whole with
// the music centre, the merges it drives, and the two change logs (lists
// changed on the PC while the centre was away; colour lists changed on the
// centre itself).

#include <algorithm>
#include <unordered_set>

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/DatabaseWithFavorites_Format.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Text/TextUtils.h"

namespace {

// A change log holds one GUID text per list: far below this.
constexpr uint64_t MaxChangeLogSize = 1u << 20;

int IndexOfText(const TStrings& lines, const std::string& text) {
    for (int i = 0; i < lines.Count(); ++i)
        if (CompareText(lines.Get(i), text) == 0)
            return i;
    return -1;
}

// Lines of a text file; False when it exists but cannot be read.
bool ReadTextLines(const std::string& fileName, TStrings& lines) {
    lines.Clear();
    const std::string native = KivNativePath(fileName);
    if (native.empty() || !Platform::IsNativeFile(native))
        return true;
    std::vector<uint8_t> bytes;
    if (!Platform::ReadNativeFile(native, bytes, MaxChangeLogSize))
        return false;
    lines.SetText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

// The logs are text files with CR LF line ends, as the centre writes them.
std::unique_ptr<TStringList> PlainCopy(const TStrings& lines) {
    auto copy = std::make_unique<TStringList>();
    copy->SetLineBreak("\r\n");
    for (int i = 0; i < lines.Count(); ++i) copy->AddObject(lines.Get(i), lines.Objects(i));
    return copy;
}

}  // namespace

void ReadDeviceFavoritesStream(TStream& stream, std::vector<std::unique_ptr<TMusicStringList>>& lists) {
    lists.clear();
    try {
        stream.SetPosition(0);
        while (stream.GetPosition() < stream.GetSize()) {
            auto list = std::make_unique<TMusicStringList>();
            LoadCompressedStringList(stream, *list);
            const char* tag = lists.empty() ? FavoriteAlbums12 : FavoriteTitles12;
            if ((lists.empty() || list->Count() > 0) && (list->Count() == 0 || list->Get(0) != tag))
                throw EReadError("ApplyDeviceFavorites: Invalid stream");
            lists.push_back(std::move(list));
        }
    } catch (...) {
        lists.clear();
        throw;
    }
}

// ---------------------------------------------------------------- GUID texts

void TDatabaseWithFavorites::GuidTextToField(const std::string& text, std::string& field) {
    field.clear();
    if (text.empty())
        return;
    uint8_t bytes[GuidSize];
    GUIDToBytes(StringToGUID(text), bytes);
    field.assign(reinterpret_cast<const char*>(bytes), GuidSize);
}

void TDatabaseWithFavorites::FieldToGuidText(const std::string& field, std::string& text) {
    text.clear();
    if (field.size() != GuidSize)
        return;
    text = GUIDToString(BytesToGUID(reinterpret_cast<const uint8_t*>(field.data())));
}

bool TDatabaseWithFavorites::ConvertGuidByteOrder(const TStrings& source, TStrings& dest) {
    for (int i = 0; i < source.Count(); ++i) {
        TGUID guid;
        if (!TryStringToGUID(source.Get(i), guid))
            return false;
        uint8_t bytes[GuidSize];
        GUIDToBytes(guid, bytes);
        ReverseBytes4(bytes);
        ReverseBytes2(bytes + 4);
        ReverseBytes2(bytes + 6);
        dest.Add(GUIDToString(BytesToGUID(bytes)));
    }
    return true;
}

// ---------------------------------------------------------------- change logs

std::string TDatabaseWithFavorites::ChangeLogFileName() const {
    return FavoritesFolder() + "System\\FavoritesChangeLog" + ".kiv";
}

std::string TDatabaseWithFavorites::ColoredChangeLogFileName() const {
    std::string share;
    try {
        Platform::TRegistry registry;
        if (!registry.OpenKey(KivLinkMediaKey, true) || !registry.TryReadString("AbsoluteSharePath", share))
            return {};
    } catch (const std::exception&) {
        return {};
    }
    if (share.empty())
        return {};
    std::string folder = Directory();
    if (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    std::string kind =
        folder.substr(folder.find_last_of('\\') == std::string::npos ? 0 : folder.find_last_of('\\') + 1);
    kind = CompareText(kind, "KivMediaDatabase") == 0 ? std::string() : kind + "\\";
    return share + "\\System\\" + kind + "Favorites\\" + "ColoredChangeLog" + ".kiv";
}

void TDatabaseWithFavorites::LoadChangeLog(TStrings& log, TLoadErrors errors) {
    if (!ReadTextLines(ChangeLogFileName(), log)) {
        log.Clear();
        if (errors == TLoadErrors::Raise)
            throw EKivFailed(ClassName() + ".ApplyDeviceFavorites: cannot read " + ChangeLogFileName());
    }
}

void TDatabaseWithFavorites::AddListsToChangeLog(const TStrings& masterIds) {
    TStringList log;
    LoadChangeLog(log, TLoadErrors::Ignore);
    for (int i = 0; i < masterIds.Count(); ++i) {
        int32_t id = 0;
        if (!ParseFavoriteInt(masterIds.Get(i), id) || !MasterRowExists(id))
            continue;
        std::string text;
        FieldToGuidText(m_MastersTable->FieldGUID()->AsBytes(), text);
        if (!text.empty() && IndexOfText(log, text) < 0)
            log.Add(text);
    }
    WriteChangeLog(log);
}

void TDatabaseWithFavorites::RemoveChangeLogEntry(TStrings& log, const std::string& guid) {
    if (log.Count() == 0)
        LoadChangeLog(log, TLoadErrors::Ignore);
    std::string text;
    FieldToGuidText(guid, text);
    const int index = text.empty() ? -1 : IndexOfText(log, text);
    if (index >= 0)
        log.Delete(index);
}

void TDatabaseWithFavorites::WriteChangeLog(const TStrings& log) {
    if (log.Count() == 0)
        QueueFile(ChangeLogFileName(), nullptr);
    else
        QueueFile(ChangeLogFileName(), PlainCopy(log));
}

void TDatabaseWithFavorites::UpdateColoredChangeLog(const std::string& guid, TChangeLogEdit edit) {
    const std::string fileName = ColoredChangeLogFileName();
    if (fileName.empty())
        return;
    std::string share;
    {
        Platform::TRegistry registry;
        if (registry.OpenKey(KivLinkMediaKey, true))
            registry.TryReadString("AbsoluteSharePath", share);
    }
    if (!KivDirectoryExists(share + "\\System\\"))
        return;
    TStringList log;
    if (!ReadTextLines(fileName, log))
        log.Clear();
    if (edit == TChangeLogEdit::Add && !guid.empty()) {
        std::string text;
        FieldToGuidText(guid, text);
        if (text.empty() || IndexOfText(log, text) >= 0)
            return;
        log.Add(text);
    } else if (edit == TChangeLogEdit::Remove && guid.empty()) {
        log.Clear();
    } else {
        return;
    }
    // An emptied log is deleted through the writer too, so that no write of
    // it still queued brings it back.
    QueueFile(fileName, log.Count() > 0 ? PlainCopy(log) : nullptr);
}

void TDatabaseWithFavorites::ReadColorChangeFlags(int& red, int& green, int& yellow, int& blue) {
    if (!IsKivLinkMediaDriveAvaliable())
        return;
    const std::string colourFile = ColoredChangeLogFileName();
    TStringList colours, changes;
    if (colourFile.empty() || !ReadTextLines(colourFile, colours))
        colours.Clear();
    LoadChangeLog(changes, TLoadErrors::Ignore);
    std::string guidTexts[4];
    for (int n = 1; n <= 4; ++n) FieldToGuidText(ColorListGuidField(n), guidTexts[n - 1]);
    if (colours.Count() > 0 &&
        std::none_of(std::begin(guidTexts), std::end(guidTexts),
                     [&colours](const std::string& g) { return CompareText(colours.Get(0), g) == 0; })) {
        // Written by the centre with the first three groups byte-reversed.
        TStringList converted;
        if (!ConvertGuidByteOrder(colours, converted)) {
            QueueFile(colourFile, nullptr);
            return;
        }
        colours.Assign(&converted);
    }
    if (colours.Count() == 0 || changes.Count() == 0)
        return;
    int* flags[4] = {&red, &green, &yellow, &blue};
    for (int n = 0; n < 4; ++n)
        *flags[n] =
            (IndexOfText(colours, guidTexts[n]) >= 0 && IndexOfText(changes, guidTexts[n]) >= 0) ? 1 : 0;
}

// ---------------------------------------------------------------- stream out

void TDatabaseWithFavorites::SaveDeviceStream(TStream& stream, TDeviceDetails details) {
    auto masters = LeaseMasters();
    TMusicStringList list;
    masters->FillListByLocation(list, DeviceLocation);
    SaveCompressedStringList(list, stream);
    const bool skipColorLists = IsLocalColorListProduct();
    for (int i = 0; i < masters->Count(); ++i) {
        const int32_t id = masters->GetItem(i).Id;
        if (id == -1 || (skipColorLists && id >= 1 && id <= 4) || GetFavoriteLocation(id) != DeviceLocation)
            continue;
        auto editor = LeaseDetails(id);
        if (details == TDeviceDetails::Entries)
            editor->FillList(list);
        else
            editor->FillExpandedList(list);
        SaveCompressedStringList(list, stream);
    }
}

void TDatabaseWithFavorites::SaveDeviceFavorites(TStream& stream) {
    SaveDeviceStream(stream, TDeviceDetails::Entries);
}

void TDatabaseWithFavorites::SaveDeviceFavoriteFiles(TStream& stream) {
    SaveDeviceStream(stream, TDeviceDetails::ExpandedFiles);
}

void TMusicFavoriteDetailsEdit::FillExpandedList(TMusicStringList& list) {
    list.Clear();
    if (!ListRowExists())
        return;
    list.Add(FavoriteTitles12);
    for (const auto& item : m_Items) {
        if (item.ItemType != 2 && item.ItemType != 3)
            continue;
        TStringList files;
        ExpandGroupEntry(item.ItemType, item.FileId, files);
        for (int i = 0; i < files.Count(); ++i) list.Add(files.Get(i));
    }
}

// ---------------------------------------------------------------- merges

void TMusicFavoriteMastersEdit::MergeFromList(TMusicStringList& list, int32_t location) {
    Modified = true;
    TFavoriteBatch batch(*m_Database);
    // GUIDs are compared as their texts: the list compares without case,
    // which raw bytes must not go through.
    TGuidList guids;
    if (Count() > 0) {
        for (int i = 1; i < list.Count(); ++i) {
            TFavoriteListRecord record;
            std::string text;
            if (ReadListItem(list, i, record)) {
                TDatabaseWithFavorites::FieldToGuidText(record.Guid, text);
                guids.Add(text);
            }
        }
        guids.SortList();
    }
    std::vector<int32_t> reIdentify;
    for (int i = Count() - 1; i >= 0; --i) {
        const TFavoriteMasterItem item = m_Items[static_cast<size_t>(i)];
        if (item.Id == -1 || !m_Database->MasterRowExists(item.Id))
            continue;
        auto* row = m_Database->m_MastersTable;
        std::string text;
        TDatabaseWithFavorites::FieldToGuidText(item.Guid, text);
        if (row->FieldLocation()->AsInteger() != location || guids.IndexOf(text) >= 0)
            continue;
        if (row->FieldLocationType()->AsInteger() == LocationTypeBoth) {
            bool colour = false;
            for (int n = 1; n <= 4; ++n) colour = colour || item.Guid == ColorListGuidField(n);
            if (!colour)
                reIdentify.push_back(item.Id);
        } else {
            Delete(i);
        }
    }
    WriteDeletions();
    for (int32_t id : reIdentify) {
        // The list stays on the PC as a local list with an identity of its own.
        const std::string guid = NewGuidField();
        m_Database->MasterRowExists(id);
        auto* row = m_Database->m_MastersTable;
        row->Edit();
        row->FieldLocation()->SetAsInteger(m_Database->DriveKind());
        row->FieldGUID()->SetAsBytes(guid);
        row->Post();
        m_Items[static_cast<size_t>(IndexOfId(id))].Guid = guid;
        m_Database->RenewEntryGuids(id);
        m_Database->SetFavoriteLocationType(TDbId(FavoriteViewId, id, -1), LocationTypePc);
    }
    auto* byGuid = m_Database->m_MastersGuidTable;
    TDatabaseWithFavorites::Activate(byGuid, "GUIDIndex");
    for (int i = 1; i < list.Count(); ++i) {
        TFavoriteListRecord record;
        if (!ReadListItem(list, i, record))
            continue;
        int32_t listLocation = 0;
        if (!ParseFavoriteInt(record.LocationText, listLocation))
            listLocation = m_Database->DriveKind();
        if (!byGuid->FindKey({Platform::TDbValue::Bytes(record.Guid)})) {
            const int index = Add(record.Name);
            byGuid->Insert();
            byGuid->FieldRefCount()->SetAsInteger(0);
            byGuid->FieldName()->SetAsString(record.Name);
            byGuid->FieldSequence()->SetAsInteger(index + 1);
            byGuid->FieldLocation()->SetAsInteger(listLocation);
            byGuid->FieldGUID()->SetAsBytes(record.Guid);
            byGuid->FieldLocationType()->SetAsInteger(listLocation == DeviceLocation ? LocationTypeDevice
                                                                                     : LocationTypePc);
            byGuid->Post();
            TFavoriteMasterItem& item = m_Items[static_cast<size_t>(index)];
            item.Id = byGuid->FieldId()->AsInteger();
            item.Guid = byGuid->FieldGUID()->AsBytes();
            continue;
        }
        const int index = IndexOfId(byGuid->FieldId()->AsInteger());
        if (index < 0)
            continue;
        m_Items[static_cast<size_t>(index)].Name = record.Name;
        byGuid->Edit();
        byGuid->FieldName()->SetAsString(record.Name);
        byGuid->FieldSequence()->SetAsInteger(index + 1);
        byGuid->FieldLocation()->SetAsInteger(listLocation);
        byGuid->Post();
    }
    batch.Commit();
}

void TMusicFavoriteDetailsEdit::MergeFromList(TMusicStringList& list) {
    Modified = true;
    TFavoriteBatch batch(*m_Database);
    if (!ListRowExists()) {
        batch.Commit();
        return;
    }
    if (Count() > 0) {
        TGuidList guids;
        for (int i = 1; i < list.Count(); ++i) {
            TFavoriteEntryRecord record;
            std::string text;
            if (ReadEntryItem(list, i, record)) {
                TDatabaseWithFavorites::FieldToGuidText(record.Guid, text);
                guids.Add(text);
            }
        }
        guids.SortList();
        for (int i = Count() - 1; i >= 0; --i) {
            std::string text;
            TDatabaseWithFavorites::FieldToGuidText(m_Items[static_cast<size_t>(i)].Guid, text);
            if (guids.IndexOf(text) < 0)
                Delete(i);
        }
    }
    if (!m_Deleted.empty() && m_MasterId >= 1 && m_MasterId <= 4) {
        TDbIdList removed;
        for (const auto& entry : m_Deleted)
            removed.AddItem(FavoriteViewId, m_MasterId, entry.Id, "", "", 0, entry.ItemType);
        m_Database->ApplyColorListEntries(removed, m_MasterId, TColorListChange::Clear);
    }
    auto* table = m_Database->m_DetailsTable;
    TDatabaseWithFavorites::Activate(table, "");
    for (const auto& entry : m_Deleted) {
        m_Stored.erase(entry.Id);
        if (table->FindKey({entry.Id}))
            table->Delete();
    }
    m_Deleted.clear();

    if (list.Count() > 0) {
        m_Items.clear();
        if (ListRowExists()) {
            auto* masters = m_Database->m_MastersTable;
            masters->Edit();
            masters->FieldRefCount()->SetAsInteger(list.Count() - 1);
            masters->Post();
        }
        auto* files = dynamic_cast<TMusicPhotoFilesTableClass*>(m_Database->m_FileTable);
        auto* byGuid = m_Database->m_DetailsGuidTable;
        TDatabaseWithFavorites::Activate(byGuid, "GUIDIndex");
        // Which GUIDs some row already holds, asked once for the whole list:
        // an entry whose GUID no row holds (nor an earlier entry inserted)
        // needs no lookup of its own.
        std::vector<std::pair<int, TFavoriteEntryRecord>> records;
        std::unordered_set<std::string> stored;
        {
            std::vector<Platform::TDbValue> guids;
            for (int i = 1; i < list.Count(); ++i) {
                TFavoriteEntryRecord record;
                if (!ReadEntryItem(list, i, record))
                    continue;
                guids.push_back(Platform::TDbValue::Bytes(record.Guid));
                records.emplace_back(i, std::move(record));
            }
            const std::vector<bool> found = byGuid->HasKeys(guids);
            for (size_t k = 0; k < guids.size(); ++k)
                if (found[k])
                    stored.insert(guids[k].Str());
        }
        const std::string noChecksum(ChecksumSize, '\0');
        for (auto& [i, record] : records) {
            if (files && record.Checksum == noChecksum) {
                // The centre knows no checksum: the local file of that path
                // gives its own.
                TDatabaseWithFavorites::Activate(files, "PathIndex");
                if (files->FindKey({record.FilePath})) {
                    record.Checksum = files->FieldChecksum()->AsBytes();
                    auto* nested = static_cast<TMusicStringList*>(list.Objects(i));
                    nested->Put(0, record.Checksum);
                }
            }
            // Appended as AddCopy would, but keeping the centre's GUID instead
            // of drawing a new one that the stored row's GUID replaces below.
            TFavoriteDetailItem entry;
            entry.FileChecksum = record.Checksum;
            entry.FilePath = record.FilePath;
            const auto itemType = static_cast<uint8_t>(std::clamp(record.ItemType, 0, 255));
            entry.ItemType = (itemType == 2 || itemType == 3) ? itemType : 1;
            entry.Guid = record.Guid;
            m_Items.push_back(std::move(entry));
            TFavoriteDetailItem& item = m_Items.back();
            TDatabaseWithFavorites::Activate(byGuid, "GUIDIndex");
            if (!stored.contains(record.Guid) || !byGuid->FindKey({Platform::TDbValue::Bytes(record.Guid)})) {
                stored.insert(record.Guid);
                byGuid->Insert();
                byGuid->FieldGUID()->SetAsBytes(record.Guid);
                byGuid->FieldFileId()->SetAsInteger(0);
                byGuid->FieldFilePath()->SetAsString(record.FilePath);
            } else {
                byGuid->Edit();
                if (item.ItemType == 2 || item.ItemType == 3) {
                    byGuid->FieldFileId()->SetAsInteger(0);
                    byGuid->FieldFilePath()->SetAsString(record.FilePath);
                }
            }
            byGuid->FieldMasterId()->SetAsInteger(m_MasterId);
            byGuid->FieldFileChecksum()->SetAsBytes(record.Checksum);
            byGuid->FieldSequence()->SetAsInteger(i);
            byGuid->FieldItemType()->SetAsInteger(item.ItemType);
            byGuid->Post();
            item.Id = byGuid->FieldId()->AsInteger();
            item.Guid = byGuid->FieldGUID()->AsBytes();
            Remember(byGuid);
        }
    }
    batch.Commit();
}

// ---------------------------------------------------------------- apply

void TDatabaseWithFavorites::ApplyDeviceListOrder(TMusicStringList& masters) {
    std::vector<std::string> guids;
    for (int i = 1; i < masters.Count(); ++i) {
        TFavoriteListRecord record;
        if (ReadListItem(masters, i, record))
            guids.push_back(record.Guid);
    }
    try {
        TFavoriteBatch batch(*this);
        Activate(m_MastersGuidTable, "GUIDIndex");
        std::vector<int32_t> keys, sequences;
        bool all = true;
        for (const std::string& guid : guids) {
            if (!m_MastersGuidTable->FindKey({Platform::TDbValue::Bytes(guid)}) ||
                m_MastersGuidTable->FieldLocation()->AsInteger() != DeviceLocation) {
                all = false;
                break;
            }
            keys.push_back(m_MastersGuidTable->FieldId()->AsInteger());
            sequences.push_back(m_MastersGuidTable->FieldSequence()->AsInteger());
        }
        if (all) {
            std::sort(sequences.begin(), sequences.end());
            for (size_t k = 0; k < keys.size(); ++k)
                if (MasterRowExists(keys[k])) {
                    m_MastersTable->Edit();
                    m_MastersTable->FieldSequence()->SetAsInteger(sequences[k]);
                    m_MastersTable->Post();
                }
        }
        batch.Commit();
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("ApplyDeviceListOrder: ") + e.what());
    }
    auto editor = LeaseMasters();
    auto list = std::make_unique<TMusicStringList>();
    editor->FillList(*list);
    QueueFile(ListsFileName(), std::move(list));
}

void TDatabaseWithFavorites::ApplyDeviceFavorites(TStream& stream) {
    std::vector<std::unique_ptr<TMusicStringList>> lists;
    ReadDeviceFavoritesStream(stream, lists);
    if (lists.empty())
        return;
    TMusicStringList& masters = *lists[0];
    bool fireChanged = false;
    bool orderChanged = false;

    TFavoriteBatch batch(*this);
    if (ProductType() == 2 && IsKivLinkMediaDriveAvaliable()) {
        UpdateColoredChangeLog({}, TChangeLogEdit::Remove);
        TStringList changes;
        LoadChangeLog(changes, TLoadErrors::Raise);
        fireChanged = changes.Count() > 0;
        // The PC's version of every list it changed while the centre was away.
        auto pcVersion = [this](int32_t id, TMusicStringList& entries) {
            auto details = LeaseDetails(id);
            details->FillList(entries);
        };
        auto byGuid = [this](const std::string& guid) {
            Activate(m_MastersGuidTable, "GUIDIndex");
            return m_MastersGuidTable->FindKey({Platform::TDbValue::Bytes(guid)});
        };
        auto nestedOfRow = [this] {
            return NewNestedList({std::to_string(m_MastersGuidTable->FieldId()->AsInteger()),
                                  std::to_string(m_MastersGuidTable->FieldLocation()->AsInteger()),
                                  m_MastersGuidTable->FieldGUID()->AsBytes()});
        };
        int previous = -1;
        for (int i = 1; i < masters.Count();) {
            TFavoriteListRecord record;
            std::string text;
            if (ReadListItem(masters, i, record))
                FieldToGuidText(record.Guid, text);
            const int c = text.empty() ? -1 : IndexOfText(changes, text);
            if (c < 0) {
                ++i;
                continue;
            }
            if (c < previous)
                orderChanged = true;
            previous = c;
            changes.Delete(c);
            if (byGuid(record.Guid)) {
                const int32_t id = m_MastersGuidTable->FieldId()->AsInteger();
                masters.Put(i, m_MastersGuidTable->FieldName()->AsString());
                TObject* old = masters.Objects(i);
                masters.PutObject(i, nestedOfRow().release());
                delete old;
                if (static_cast<size_t>(i) < lists.size())
                    pcVersion(id, *lists[static_cast<size_t>(i)]);
                ++i;
            } else {
                // Deleted on the PC.
                masters.DeleteAndFree(i);
                if (static_cast<size_t>(i) < lists.size())
                    lists.erase(lists.begin() + i);
            }
        }
        for (int c = 0; c < changes.Count(); ++c) {
            TGUID guid;
            if (!TryStringToGUID(changes.Get(c), guid)) {
                changes.Clear();
                break;
            }
            std::string field;
            GuidTextToField(changes.Get(c), field);
            if (!byGuid(field))
                continue;
            const int32_t id = m_MastersGuidTable->FieldId()->AsInteger();
            masters.AddObject(m_MastersGuidTable->FieldName()->AsString(), nestedOfRow().release());
            auto entries = std::make_unique<TMusicStringList>();
            pcVersion(id, *entries);
            lists.push_back(std::move(entries));
        }
        QueueFile(ChangeLogFileName(), nullptr);
    }

    {
        auto editor = LeaseMasters();
        editor->MergeFromList(masters, DeviceLocation);
        editor->Store();
        if (!orderChanged) {
            editor.Release();
            ApplyDeviceListOrder(masters);
        }
    }
    if (static_cast<size_t>(masters.Count()) == lists.size()) {
        for (int i = 1; i < masters.Count(); ++i) {
            TFavoriteListRecord record;
            if (!ReadListItem(masters, i, record))
                continue;
            Activate(m_MastersGuidTable, "GUIDIndex");
            if (!m_MastersGuidTable->FindKey({Platform::TDbValue::Bytes(record.Guid)}))
                continue;
            const int32_t id = m_MastersGuidTable->FieldId()->AsInteger();
            try {
                TFavoriteBatch one(*this);
                auto details = LeaseDetails(id);
                details->MergeFromList(*lists[static_cast<size_t>(i)]);
                details->Store();
                details.Release();
                one.Commit();
            } catch (const std::exception& e) {
                // One list that does not merge must not keep the others out.
                DWriteLn(this, std::string("ApplyDeviceFavorites: ") + e.what());
            }
        }
    }
    ApplyFavoriteToFiles();
    batch.Commit();
    if (fireChanged && OnFavoritesChanged)
        OnFavoritesChanged(this);
}
