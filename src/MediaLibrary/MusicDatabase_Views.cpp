// TMusicDatabase: the tree the browser walks (views, groups, files, the
// entries of a favourite list with album and artist entries), group counts
// and sizes, the groups that hold a set of paths, and the debug dump.

#include <array>
#include <cstdio>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/MusicDatabase.h"
#include "MediaLibrary/MusicStringList.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Database/DatabaseError.h"
#include "Platform/Text/TextUtils.h"

namespace {

// The root's views in the order the browser shows them.
constexpr std::array<int32_t, 9> RootViews = {1, 5, 2, 3, 4, 6, 7, 8, TMusicDatabase::ProgramView};

// The programs of the suite: the running one names view 19.
constexpr std::array<const char*, 6> ProgramFiles = {"KivNetMusic.exe", "KivNetRadio.exe", "KivPhoto.exe",
                                                     "KivVoRu.exe",     "KivWeb.exe",      "KivVideo.exe"};

std::string ZeroFilled(int64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(value));
    return text;
}

// The entry's path on the PC when the music centre stored it under its own
// share root; '' for any other path.
std::string SharePathOnPc(const std::string& path) {
    const std::string root = DeviceShareRoot;
    if (path.size() < 2 || AnsiCompareText(path.substr(0, 2), "E:") != 0)
        return {};
    const std::string upper = AnsiUpperCase(path);
    const size_t at = upper.find(AnsiUpperCase(root));
    if (at == std::string::npos)
        return {};
    return path.substr(0, at) + GetAbsoluteSharePath() + path.substr(at + root.size());
}

int32_t LocationFlag(int32_t link, int32_t location) {
    if (link != -1)
        return 0x30;
    return location == DeviceLocation ? 0x20 : 0x10;
}

bool IsLinkedShareCopy(int32_t link, int32_t location) {
    return location == DeviceLocation && link != -1;
}

}  // namespace

void TMusicDatabase::FormatCountText(int count, std::string& s) {
    if (count <= 0)
        s = "(000 " + GetString(TTextId::CountFiles) + ")";
    else if (count == 1)
        s = "(001 " + GetString(TTextId::CountTrack) + ")";
    else
        s = "(" + ZeroFilled(count, 3) + " " + GetString(TTextId::CountTracks) + ")";
}

void TMusicDatabase::GetViewName(int32_t viewId, std::string& name) {
    name.clear();
    switch (viewId) {
        case FolderView:
            name = GetString(TTextId::ViewFolders);
            break;
        case AlbumView:
            name = GetString(TTextId::ViewAlbums);
            break;
        case ArtistView:
            name = GetString(TTextId::ViewArtists);
            break;
        case GenreView:
            name = GetString(TTextId::ViewGenres);
            break;
        case LetterView:
            name = GetString(TTextId::ViewAToZ);
            break;
        case YearView:
            name = GetString(TTextId::ViewYears);
            break;
        case FavoriteViewId:
            name = GetString(TTextId::ViewLists);
            break;
        case HiddenViewId:
            name = GetString(TTextId::ViewHidden);
            break;
        case ProgramView: {
            const std::string program = AnsiUpperCase(GetApplicationName());
            for (size_t i = 0; i < ProgramFiles.size(); ++i)
                if (AnsiCompareText(program, ProgramFiles[i]) == 0) {
                    name = GetString(static_cast<int>(TTextId::ProgramMusic) + static_cast<int>(i));
                    break;
                }
            break;
        }
        default:
            break;
    }
}

bool TMusicDatabase::GetViewList(TDbIdList& list) {
    for (int32_t viewId : RootViews) {
        std::string name;
        GetViewName(viewId, name);
        list.AddItem(viewId, -1, -1, name, "", 0, 0);
    }
    return true;
}

void TMusicDatabase::GetGroupName(const TDbId& dbId, std::string& name) {
    name.clear();
    try {
        switch (dbId.ViewId) {
            case FolderView:
            case AlbumView:
            case ArtistView:
            case GenreView:
            case LetterView: {
                auto* table = static_cast<TNameMediaSubTable*>(GroupTable(dbId.ViewId));
                Activate(table, "");
                if (table->FindKey({dbId.GroupId}))
                    name = dbId.ViewId == FolderView ? PathToCommaText(table->FieldName()->AsString())
                                                     : table->FieldName()->AsString();
                break;
            }
            case YearView:
                Activate(m_YearsTable, "");
                if (m_YearsTable->FindKey({dbId.GroupId}))
                    name = ZeroFilled(m_YearsTable->FieldNumber()->AsInteger(), 4);
                break;
            case FavoriteViewId:
                Activate(m_MastersTable, "");
                if (m_MastersTable->FindKey({dbId.GroupId}))
                    name = m_MastersTable->FieldName()->AsString();
                break;
            case HiddenViewId:
                Activate(m_HiddenTable, "");
                if (m_HiddenTable->FindKey({dbId.GroupId}))
                    name = m_HiddenTable->FieldName()->AsString();
                break;
            default:
                break;
        }
    } catch (const Platform::EKivDatabaseError& e) {
        DWriteLn(e.Message());
        throw EAbort();
    }
}

bool TMusicDatabase::GetGroupList(const TDbId& dbId, TDbIdList& list) {
    const int32_t viewId = dbId.ViewId;
    switch (viewId) {
        case FolderView:
        case AlbumView:
        case LetterView: {
            auto* table = static_cast<TNameMediaSubTable*>(GroupTable(viewId));
            Activate(table, "");
            for (table->First(); !table->Eof(); table->Next()) {
                const int refCount = table->FieldRefCount()->AsInteger();
                const int hiddenCount = table->FieldHiddenCount()->AsInteger();
                if (hiddenCount >= refCount)
                    continue;
                const std::string stored = table->FieldName()->AsString();
                std::string label;
                FormatCountText(refCount - hiddenCount, label);
                list.AddItem(viewId, table->FieldId()->AsInteger(), -1,
                             (viewId == FolderView ? PathToCommaText(stored) : stored) + " " + label, "", 0,
                             0);
            }
            if (viewId == FolderView && ProductType() == 2 && IsKivLinkMediaDriveAvaliable())
                SortFoldersByLocation(list);
            else
                list.SortByName();
            return true;
        }
        case YearView: {
            auto* table = m_YearsTable;
            Activate(table, "");
            for (table->First(); !table->Eof(); table->Next()) {
                const int refCount = table->FieldRefCount()->AsInteger();
                const int hiddenCount = table->FieldHiddenCount()->AsInteger();
                if (hiddenCount >= refCount)
                    continue;
                std::string label;
                FormatCountText(refCount - hiddenCount, label);
                list.AddItem(viewId, table->FieldId()->AsInteger(), -1,
                             ZeroFilled(table->FieldNumber()->AsInteger(), 4) + " " + label, "", 0, 0);
            }
            list.SortByName();
            return true;
        }
        case FavoriteViewId: {
            auto* table = m_MastersTable;
            Activate(table, "");
            for (table->First(); !table->Eof(); table->Next()) {
                if (!ShowDeviceFiles && table->FieldLocation()->AsInteger() == DeviceLocation &&
                    table->FieldLocationType()->AsInteger() == LocationTypeDevice)
                    continue;
                const int32_t key = table->FieldId()->AsInteger();
                std::string name = table->FieldName()->AsString();
                if (IsColorListEntry(TDbId(FavoriteViewId, key, -1))) {
                    std::string localized;
                    LocalizeColorListName(name, key, localized);
                    name = localized;
                }
                std::string label;
                FormatCountText(table->FieldRefCount()->AsInteger(), label);
                list.AddItem(viewId, key, -1, name + " " + label, "",
                             static_cast<int32_t>(table->FieldSequence()->AsInteger()), 0);
            }
            list.SortByNumber();
            return true;
        }
        case HiddenViewId: {
            auto* table = m_HiddenTable;
            Activate(table, "");
            for (table->First(); !table->Eof(); table->Next()) {
                std::string label;
                FormatCountText(table->FieldRefCount()->AsInteger(), label);
                list.AddItem(viewId, table->FieldId()->AsInteger(), -1,
                             table->FieldName()->AsString() + " " + label, "", 0, 0);
            }
            list.SortByName();
            return true;
        }
        default:
            return false;
    }
}

bool TMusicDatabase::GetGroupListEx(const TDbId& dbId, TDbIdList& list, int32_t) {
    return GetGroupList(dbId, list);
}

void TMusicDatabase::SortFoldersByLocation(TDbIdList& list) {
    TDbIdList pc, share;
    Activate(m_FoldersTable, "");
    for (int i = 0; i < list.Count(); ++i) {
        if (!m_FoldersTable->FindKey({list[i].GroupId}))
            continue;
        if (m_FoldersTable->FieldLocationType()->AsInteger() == LocationTypeDevice)
            share.Add(list[i]);
        else
            pc.Add(list[i]);
    }
    if (pc.Count() > 0)
        pc.SortByName();
    if (share.Count() > 0)
        share.SortByName();
    if (pc.Count() + share.Count() == 0) {
        list.SortByName();
        return;
    }
    list.Clear();
    for (int i = 0; i < pc.Count(); ++i) list.Add(pc[i]);
    for (int i = 0; i < share.Count(); ++i) list.Add(share[i]);
}

bool TMusicDatabase::ListGroupFiles(const TDbId& dbId, TDbIdList& list, bool allRows) {
    const int32_t viewId = dbId.ViewId;
    if (viewId == FavoriteViewId) {
        ListEntries(dbId, list);
        return true;
    }
    const std::string index = GroupIndexName(viewId);
    if (index.empty())
        return false;
    auto* files = MusicFiles();
    bool found = false;
    {
        Activate(files, "");
        TPrimaryOrder restore(files);
        files->SetIndexName(index);
        // One statement reads the fields the list needs: a cursor walk would
        // copy every column of every song of the group.
        enum { Id, HiddenId, Link, Location, Name, Track, Colour };
        const std::vector<std::string> fields = {files->FieldId()->FieldName(),
                                                 files->FieldHiddenId()->FieldName(),
                                                 files->FieldLGReferenceID()->FieldName(),
                                                 files->FieldLocation()->FieldName(),
                                                 files->FieldFileName()->FieldName(),
                                                 files->FieldTrack()->FieldName(),
                                                 files->FieldColorFavCode()->FieldName()};
        auto number = [&](const std::vector<Platform::TDbValue>& row, int field) {
            return static_cast<int32_t>(Platform::DbValueToInteger(row[field], fields[field]));
        };
        files->ForEachRow(fields, {dbId.GroupId}, [&](const std::vector<Platform::TDbValue>& row) {
            found = true;
            const int32_t hiddenId = number(row, HiddenId);
            if (!allRows && hiddenId >= 0 && !(viewId == HiddenViewId && hiddenId > 0))
                return;
            const int32_t link = number(row, Link);
            const int32_t location = number(row, Location);
            const bool linkedShareCopy = IsLinkedShareCopy(link, location);
            int32_t fileId = number(row, Id);
            std::string sortKey;
            if (viewId == FolderView) {
                if (linkedShareCopy)
                    fileId = link;
            } else if (linkedShareCopy) {
                return;
            }
            const std::string name = Platform::DbValueToString(row[Name]);
            if (viewId == AlbumView) {
                const int64_t track = number(row, Track);
                sortKey = track != 0 && track != -1 ? ZeroFilled(track, 4) + name : name;
            }
            const int32_t flags = LocationFlag(link, location) | number(row, Colour);
            list.AddItem(viewId, dbId.GroupId, fileId, name, sortKey, 0, flags, 0);
        });
    }
    if (found) {
        if (viewId == AlbumView)
            allRows ? list.SortBySortKey() : list.SortBySortKeyNameAndFileId();
        else
            allRows ? list.SortByName() : list.SortByNameSortKeyAndFileId();
    }
    return true;
}

bool TMusicDatabase::GetFileList(const TDbId& dbId, TDbIdList& list) {
    return ListGroupFiles(dbId, list, false);
}

bool TMusicDatabase::GetFileListEx(const TDbId& dbId, TDbIdList& list) {
    return ListGroupFiles(dbId, list, true);
}

bool TMusicDatabase::GetGroupFileListEx(const TDbId& dbId, TDbIdList& list, int32_t) {
    return GetFileListEx(dbId, list);
}

void TMusicDatabase::GetEntryGroupState(int32_t, int32_t, std::string&, bool&, bool&) {}

void TMusicDatabase::ListEntries(const TDbId& dbId, TDbIdList& list) {
    auto* details = m_DetailsMasterTable;
    auto* files = MusicFiles();
    Activate(details, "MasterIndex");
    if (!details->FindKey({dbId.GroupId}))
        return;
    for (; !details->Eof() && details->FieldMasterId()->AsInteger() == dbId.GroupId; details->Next()) {
        const uint8_t itemType = static_cast<uint8_t>(details->FieldItemType()->AsInteger());
        TDbId entry(FavoriteViewId, dbId.GroupId, details->FieldId()->AsInteger(), itemType);
        entry.Number = static_cast<int32_t>(details->FieldSequence()->AsInteger());
        const std::string path = details->FieldFilePath()->AsString();
        std::string name;
        if (itemType == 2 || itemType == 3) {
            auto* byKey = itemType == 3 ? static_cast<TNameMediaSubTable*>(m_ArtistsTable) : m_AlbumsTable;
            auto* byName =
                itemType == 3 ? static_cast<TNameMediaSubTable*>(m_ArtistsNameTable) : m_AlbumsNameTable;
            std::string suffix;
            bool hidden = false, exists = true;
            Activate(byKey, "");
            Activate(byName, itemType == 3 ? "ArtistNameIndex" : "AlbumNameIndex");
            TNameMediaSubTable* row = nullptr;
            if (byKey->FindKey({details->FieldFileId()->AsInteger()})) {
                row = byKey;
            } else if (byName->FindKey({path})) {
                // The group was made anew under another key: the entry follows.
                details->Edit();
                details->FieldFileId()->SetAsInteger(byName->FieldId()->AsInteger());
                details->Post();
                row = byName;
            }
            if (row)
                GetEntryGroupState(itemType, row->FieldId()->AsInteger(), suffix, hidden, exists);
            else
                exists = false;
            if (!exists) {
                NotAvailableName(path, name);
                entry.SetSortKey("NA");
            } else if (hidden) {
                name = row->FieldName()->AsString() + " (Hidden)";
                entry.SetSortKey("NA");
            } else {
                name = row->FieldName()->AsString() + " " + suffix;
            }
        } else {
            Activate(files, "");
            Activate(m_FilePathTable, "PathIndex");
            int32_t found = -1;
            enum class TRepair { None, IdAndChecksum, IdAndPath } repair = TRepair::None;
            if (files->FindKey({details->FieldFileId()->AsInteger()})) {
                found = files->FieldId()->AsInteger();
            } else if (m_FilePathTable->FindKey({path})) {
                found = m_FilePathTable->FieldId()->AsInteger();
                repair = TRepair::IdAndChecksum;
            } else if (FindFileByChecksum(m_FileChecksumTable, details->FieldFileChecksum()->AsBytes(),
                                          TFavoriteHidden::Include)) {
                found = m_FileChecksumTable->FieldId()->AsInteger();
                repair = TRepair::IdAndPath;
            } else if (const std::string onPc = SharePathOnPc(path);
                       !onPc.empty() && m_FilePathTable->FindKey({onPc})) {
                found = m_FilePathTable->FieldId()->AsInteger();
                repair = TRepair::IdAndChecksum;
            }
            if (found == -1 || !files->FindKey({found})) {
                NotAvailableName(path, name);
                entry.SetSortKey("NA");
            } else {
                name = files->FieldFileName()->AsString();
                if (repair != TRepair::None) {
                    details->Edit();
                    details->FieldFileId()->SetAsInteger(found);
                    if (repair == TRepair::IdAndChecksum)
                        details->FieldFileChecksum()->SetAsBytes(files->FieldChecksum()->AsBytes());
                    else
                        details->FieldFilePath()->SetAsString(files->FieldFilePath()->AsString());
                    details->Post();
                }
                if (files->IsHidden()) {
                    name += " (Hidden)";
                    entry.SetSortKey("NA");
                }
            }
        }
        entry.SetName(name);
        list.Add(entry);
    }
    list.SortByNumber();
}

int TMusicDatabase::GetGroupFileCount(const TDbId& dbId) {
    if (TMediaSubTable* table = GroupTable(dbId.ViewId)) {
        Activate(table, "");
        if (!table->FindKey({dbId.GroupId}))
            return 0;
        return table->FieldRefCount()->AsInteger() - table->FieldHiddenCount()->AsInteger();
    }
    return TMusicPhotoDatabase::GetGroupFileCount(dbId);
}

int TMusicDatabase::GetGroupCount(int32_t viewId) {
    if (viewId == FavoriteViewId) {
        Activate(m_MastersTable, "");
        return m_MastersTable->RecordCount();
    }
    if (viewId < FolderView || viewId > LetterView)
        return -1;
    TMediaSubTable* table = GroupTable(viewId);
    Activate(table, "");
    int count = 0;
    for (table->First(); !table->Eof(); table->Next()) {
        const int64_t hidden = table->FieldHiddenCount()->AsInteger();
        if (!(hidden > 0 && hidden == table->FieldRefCount()->AsInteger()))
            ++count;
    }
    return count;
}

int TMusicDatabase::GetGroupRefCount(const TDbId& dbId, TGroupCount count) {
    switch (dbId.ViewId) {
        case AlbumView:
        case ArtistView:
        case GenreView:
        case YearView: {
            TMediaSubTable* table = GroupTable(dbId.ViewId);
            Activate(table, "");
            if (!table->FindKey({dbId.GroupId}))
                return -1;
            const int refCount = table->FieldRefCount()->AsInteger();
            return count == TGroupCount::All ? refCount : refCount - table->FieldHiddenCount()->AsInteger();
        }
        default:
            return TMusicPhotoDatabase::GetGroupRefCount(dbId, count);
    }
}

int64_t TMusicDatabase::GetGroupSize(const TDbId& dbId) {
    if (dbId.ViewId == FavoriteViewId)
        return GetFavoriteSize(dbId);
    if (dbId.ViewId < FolderView || dbId.ViewId > YearView)
        return 0;
    auto* files = MusicFiles();
    Activate(files, "");
    TPrimaryOrder restore(files);
    files->SetIndexName(GroupIndexName(dbId.ViewId));
    Platform::TField* column = GroupColumn(files, dbId.ViewId);
    uint64_t size = 0;
    if (files->FindKey({dbId.GroupId}))
        for (; !files->Eof() && column->AsInteger() == dbId.GroupId; files->Next()) {
            TMusicFileRecord stamp;
            ReadStampBlock(files->FieldAttributes()->AsBytes(), stamp);
            size += stamp.Size;
        }
    return static_cast<int64_t>(size);
}

void TMusicDatabase::GetGroupsOfPaths(const TDbId& viewDbId, const TStrings& paths, TDbIdList& groups) {
    if (viewDbId.ViewId == FavoriteViewId) {
        FindListsContainingPaths(viewDbId, paths, groups);
        return;
    }
    Platform::TField* field = nullptr;
    Platform::TField* subField = nullptr;
    GetGroupFields(viewDbId.ViewId, field, subField);
    if (!field)
        return;
    auto* byPath = static_cast<TMusicFilesTable*>(m_FilePathTable);
    for (int i = 0; i < paths.Count(); ++i) {
        Activate(byPath, "PathIndex");
        if (!byPath->FindKey({paths.Get(i)}) || byPath->IsHidden())
            continue;
        const int32_t group = static_cast<int32_t>(field->AsInteger());
        if (groups.IndexOfGroupId(group) < 0)
            groups.Add(TDbId(viewDbId.ViewId, group, -1));
        const int32_t linked = byPath->FieldLGReferenceID()->AsInteger();
        if (viewDbId.ViewId == FolderView && linked != -1 && FindFileRow(linked)) {
            const int32_t other = MusicFiles()->FieldFolderId()->AsInteger();
            if (groups.IndexOfGroupId(other) < 0)
                groups.Add(TDbId(FolderView, other, -1));
        }
    }
}

void TMusicDatabase::DumpEntry(TStrings& lines) {
    TDbIdList views;
    GetChildren(TDbId(), views);
    for (int v = 0; v < views.Count(); ++v) {
        auto* viewLines = new TMusicStringList();
        lines.AddObject("View: " + std::to_string(views[v].ViewId) + ":" + views[v].Name(), viewLines);
        TDbIdList groups;
        GetChildren(views[v], groups);
        for (int g = 0; g < groups.Count(); ++g) {
            auto* groupLines = new TMusicStringList();
            viewLines->AddObject(" Group: " + std::to_string(groups[g].GroupId) + ":" + groups[g].Name(),
                                 groupLines);
            TDbIdList files;
            GetChildren(groups[g], files);
            for (int f = 0; f < files.Count(); ++f) {
                auto* fileLines = new TMusicStringList();
                groupLines->AddObject("   File: " + std::to_string(files[f].FileId) + ":" + files[f].Name(),
                                      fileLines);
                TMusicFileItem item;
                GetFileItem(files[f], item);
                fileLines->Add("    Path: " + item.Path);
            }
        }
    }
}
