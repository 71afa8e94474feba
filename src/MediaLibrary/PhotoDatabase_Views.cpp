// TPhotoDatabase: the views and their group and file lists, group sizes and
// counts, and where the files of a group or a file lie.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/PhotoDatabase.h"
#include "Platform/Text/DateTime.h"
#include "Platform/Text/TextUtils.h"

namespace {

// The suite's programs; the title of index i is text ProgramMusic + i.
constexpr std::array<const char*, 6> ProgramFiles = {"KivNetMusic.exe", "KivNetRadio.exe", "KivPhoto.exe",
                                                     "KivVoRu.exe",     "KivWeb.exe",      "KivVideo.exe"};

std::string WithCount(const std::string& name, int count) {
    std::string label;
    TPhotoDatabase::FormatCountText(count, label);
    return name + " " + label;
}

// Hands visit the given fields of every file row of a group, in the order
// of the view's index, read by one statement: a cursor walk would read every
// column of every row in batches. The cursor returns to its primary index
// whatever happens.
void ForEachGroupRow(TPhotoFilesTable* files, const char* indexName, int32_t groupId,
                     const std::vector<std::string>& fields,
                     const std::function<void(const std::vector<Platform::TDbValue>&)>& visit) {
    files->SetIndexName(indexName);
    try {
        files->ForEachRow(fields, {groupId}, visit);
    } catch (...) {
        files->SetIndexName("");
        throw;
    }
    files->SetIndexName("");
}

}  // namespace

void TPhotoDatabase::GetViewName(int32_t viewId, std::string& name) {
    name.clear();
    switch (viewId) {
        case PhotoFolderView:
            name = GetString(TTextId::ViewFolders);
            break;
        case PhotoLetterView:
            name = GetString(TTextId::ViewAToZ);
            break;
        case PhotoMakerView:
            name = GetString(TTextId::ViewCameraMakers);
            break;
        case PhotoMonthView:
            name = GetString(TTextId::ViewMonths);
            break;
        case PhotoModelView:
            name = GetString(TTextId::ViewCameraModels);
            break;
        case FavoriteViewId:
            name = GetString(TTextId::ViewLists);
            break;
        case HiddenViewId:
            name = GetString(TTextId::ViewHidden);
            break;
        case PhotoProgramView: {
            const std::string program = AnsiUpperCase(GetApplicationName());
            for (size_t i = 0; i < ProgramFiles.size(); ++i)
                if (AnsiSameText(program, ProgramFiles[i]))
                    name = GetString(static_cast<int>(TTextId::ProgramMusic) + static_cast<int>(i));
            break;
        }
        default:
            break;
    }
}

bool TPhotoDatabase::GetViewList(TDbIdList& list) {
    for (int32_t viewId : {PhotoFolderView, PhotoLetterView, PhotoMakerView, PhotoMonthView, PhotoModelView,
                           FavoriteViewId, HiddenViewId, PhotoProgramView}) {
        std::string name;
        GetViewName(viewId, name);
        list.AddItem(viewId, -1, -1, name, "", 0, 0);
    }
    return true;
}

void TPhotoDatabase::GetGroupName(const TDbId& dbId, std::string& name) {
    name.clear();
    if (dbId.ViewId == FavoriteViewId) {
        Activate(m_MastersTable, "");
        if (m_MastersTable->FindKey({dbId.GroupId}))
            name = m_MastersTable->FieldName()->AsString();
        return;
    }
    TMediaSubTable* table = GroupTable(dbId.ViewId);
    if (!table)
        return;
    Activate(table, "");
    if (!table->FindKey({dbId.GroupId}))
        return;
    name = static_cast<TNameMediaSubTable*>(table)->FieldName()->AsString();
    if (dbId.ViewId == PhotoFolderView)
        name = PathToCommaText(name);
}

bool TPhotoDatabase::GetGroupList(const TDbId& dbId, TDbIdList& list) {
    const int32_t viewId = dbId.ViewId;
    if (viewId == FavoriteViewId) {
        Activate(m_MastersTable, "");
        for (m_MastersTable->First(); !m_MastersTable->Eof(); m_MastersTable->Next()) {
            // The location filter hides the share's own lists.
            if (!ShowDeviceFiles && m_MastersTable->FieldLocation()->AsInteger() == DeviceLocation &&
                m_MastersTable->FieldLocationType()->AsInteger() == LocationTypeDevice)
                continue;
            const int32_t id = m_MastersTable->FieldId()->AsInteger();
            std::string name = m_MastersTable->FieldName()->AsString();
            if (id >= 1 && id <= 4) {
                std::string local;
                LocalizeColorListName(name, id, local);
                name = local;
            }
            list.AddItem(viewId, id, -1, WithCount(name, m_MastersTable->FieldRefCount()->AsInteger()), "",
                         m_MastersTable->FieldSequence()->AsInteger(), 0);
        }
        list.SortByNumber();
        return true;
    }
    if (viewId == HiddenViewId) {
        Activate(m_HiddenTable, "");
        for (m_HiddenTable->First(); !m_HiddenTable->Eof(); m_HiddenTable->Next())
            list.AddItem(viewId, m_HiddenTable->FieldId()->AsInteger(), -1,
                         WithCount(m_HiddenTable->FieldName()->AsString(),
                                   m_HiddenTable->FieldRefCount()->AsInteger()),
                         "", 0, 0);
        list.SortByName();
        return true;
    }
    auto* table = static_cast<TNameMediaSubTable*>(GroupTable(viewId));
    if (!table)
        return false;
    Activate(table, "");
    for (table->First(); !table->Eof(); table->Next()) {
        const int visible = table->FieldRefCount()->AsInteger() - table->FieldHiddenCount()->AsInteger();
        if (visible <= 0)
            continue;
        std::string name = table->FieldName()->AsString();
        std::string sortKey;
        if (viewId == PhotoFolderView)
            name = PathToCommaText(name);
        else if (viewId == PhotoMonthView)
            sortKey = FormatDateTime("yyyymm", m_TimeDateTable->FieldTime()->AsDateTime());
        list.AddItem(viewId, table->FieldId()->AsInteger(), -1, WithCount(name, visible), sortKey, 0, 0);
    }
    if (viewId == PhotoMonthView)
        list.SortBySortKey();
    else if (viewId == PhotoFolderView && IsDeviceProduct() && IsKivLinkMediaDriveAvaliable())
        SortFoldersByLocation(list);
    else
        list.SortByName();
    return true;
}

void TPhotoDatabase::SortFoldersByLocation(TDbIdList& list) {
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
    if (pc.Count() == 0 && share.Count() == 0) {
        list.SortByName();
        return;
    }
    pc.SortByName();
    share.SortByName();
    list.Clear();
    for (int i = 0; i < pc.Count(); ++i) list.Add(pc[i]);
    for (int i = 0; i < share.Count(); ++i) list.Add(share[i]);
}

bool TPhotoDatabase::GetFileList(const TDbId& dbId, TDbIdList& list) {
    const int32_t viewId = dbId.ViewId;
    if (viewId == FavoriteViewId) {
        ListEntries(dbId, list);
        return true;
    }
    const char* indexName = GroupIndexName(viewId);
    if (!indexName)
        return false;
    auto* files = PhotoFiles();
    Activate(files, "");
    const bool byTime = viewId == PhotoMonthView;
    std::vector<std::string> fields = {files->FieldId()->FieldName(),
                                       files->FieldHiddenId()->FieldName(),
                                       files->FieldLGReferenceID()->FieldName(),
                                       files->FieldLocation()->FieldName(),
                                       files->FieldFileName()->FieldName(),
                                       files->FieldFilePath()->FieldName()};
    if (byTime)
        fields.push_back(files->FieldTime()->FieldName());
    ForEachGroupRow(files, indexName, dbId.GroupId, fields, [&](const std::vector<Platform::TDbValue>& row) {
        const auto number = [&](size_t i) {
            return static_cast<int32_t>(Platform::DbValueToInteger(row[i], fields[i]));
        };
        const int32_t hiddenId = number(1);
        if (hiddenId != -1 && !(viewId == HiddenViewId && hiddenId > 0))
            return;
        const int32_t linked = number(2);
        const bool linkedCopy = linked != -1 && number(3) == DeviceLocation;
        if (linkedCopy && viewId != PhotoFolderView)
            return;
        const std::string name = Platform::DbValueToString(row[4]);
        const std::string base = TextAfterLastBackslash(Platform::DbValueToString(row[5]));
        // In the folders a share copy stands for its PC partner.
        const int32_t fileId = linkedCopy ? linked : number(0);
        const std::string sortKey =
            (byTime ? FormatDateTime("yyyymmddhhnnss", Platform::DbValueToDateTime(row[6], fields[6]))
                    : name) +
            " " + base;
        list.AddItem(viewId, dbId.GroupId, fileId, name, sortKey, 0, 0);
    });
    if (viewId == PhotoMonthView)
        list.SortBySortKeyAndName();
    else
        list.SortBySortKeyNatural();
    return true;
}

int64_t TPhotoDatabase::GetGroupSize(const TDbId& dbId) {
    if (dbId.ViewId == FavoriteViewId)
        return GetFavoriteSize(dbId);
    if (!GroupTable(dbId.ViewId))
        return 0;
    auto* files = PhotoFiles();
    Activate(files, "");
    uint64_t size = 0;
    ForEachGroupRow(files, GroupIndexName(dbId.ViewId), dbId.GroupId, {files->FieldAttributes()->FieldName()},
                    [&](const std::vector<Platform::TDbValue>& row) {
                        TMusicFileRecord record;
                        ReadStampBlock(Platform::DbValueToBytes(row[0]), record);
                        size += record.Size;
                    });
    return static_cast<int64_t>(size);
}

int TPhotoDatabase::GetGroupCount(int32_t viewId) {
    Platform::TTable* table =
        viewId == FavoriteViewId ? static_cast<Platform::TTable*>(m_MastersTable) : GroupTable(viewId);
    if (!table)
        return -1;
    Activate(table, "");
    return table->RecordCount();
}

int TPhotoDatabase::GetGroupRefCount(const TDbId& dbId, TGroupCount count) {
    if (dbId.ViewId != PhotoMonthView && dbId.ViewId != PhotoMakerView && dbId.ViewId != PhotoModelView)
        return TPhotoVideoDatabase::GetGroupRefCount(dbId, count);
    TMediaSubTable* table = GroupTable(dbId.ViewId);
    Activate(table, "");
    if (!table->FindKey({dbId.GroupId}))
        return -1;
    const int refCount = table->FieldRefCount()->AsInteger();
    return count == TGroupCount::All ? refCount : refCount - table->FieldHiddenCount()->AsInteger();
}

void TPhotoDatabase::GetGroupsOfPaths(const TDbId& viewDbId, const TStrings& paths, TDbIdList& groups) {
    const int32_t viewId = viewDbId.ViewId;
    if (viewId == FavoriteViewId) {
        FindListsContainingPaths(viewDbId, paths, groups);
        return;
    }
    const char* columnName = GroupColumnName(viewId);
    if (!columnName)
        return;
    auto* byPath = m_FilePathTable;
    Activate(byPath, "PathIndex");
    Platform::TField* column = byPath->FieldByName(columnName);
    const auto take = [&](int32_t groupId) {
        if (groups.IndexOfGroupId(groupId) < 0)
            groups.AddItem(viewId, groupId, -1, "", "", 0, 0);
    };
    for (int i = 0; i < paths.Count(); ++i) {
        if (!byPath->FindKey({paths.Get(i)}) || byPath->IsHidden())
            continue;
        take(column->AsInteger());
        const int32_t linked = byPath->FieldLGReferenceID()->AsInteger();
        if (viewId == PhotoFolderView && linked != -1 && FindFileRow(linked))
            take(Files()->FieldFolderId()->AsInteger());
    }
}

bool TPhotoDatabase::GroupHasFiles(const TDbId& dbId, const std::string& condition) {
    const char* columnName = dbId.ViewId == HiddenViewId ? nullptr : GroupColumnName(dbId.ViewId);
    const std::string filter =
        columnName ? std::string(columnName) + " = " + std::to_string(dbId.GroupId) + " and " + condition
                   : condition;
    Activate(m_FileTable, "");
    m_FileTable->SetFilter(filter);
    m_FileTable->SetFiltered(true);
    bool any = false;
    try {
        any = !m_FileTable->IsEmpty();
    } catch (...) {
        m_FileTable->SetFiltered(false);
        m_FileTable->SetFilter("");
        throw;
    }
    m_FileTable->SetFiltered(false);
    m_FileTable->SetFilter("");
    return any;
}

bool TPhotoDatabase::GroupHasDeviceOnlyFiles(const TDbId& dbId) {
    return GroupHasFiles(dbId, "LGReferenceID = -1 and HiddenId = -1 and Location = 6");
}

bool TPhotoDatabase::GroupHasLocalOnlyFiles(const TDbId& dbId) {
    return GroupHasFiles(dbId, "LGReferenceID = -1 and HiddenId = -1 and Location <> 6");
}

bool TPhotoDatabase::GroupHasLinkedFiles(const TDbId& dbId) {
    return GroupHasFiles(dbId, "HiddenId = -1 and LGReferenceID <> -1");
}

uint8_t TPhotoDatabase::GetGroupLocationType(const TDbId& dbId) {
    Platform::TTable* table = dbId.ViewId == FavoriteViewId ? static_cast<Platform::TTable*>(m_MastersTable)
                                                            : GroupTable(dbId.ViewId);
    if (!table)
        return 0;
    try {
        Activate(table, "");
        if (!table->FindKey({dbId.GroupId}))
            return 0;
        Platform::TField* type = table->FieldByName("LocationType");
        return type->IsNull() ? 0 : static_cast<uint8_t>(type->AsInteger());
    } catch (const std::exception&) {
        return 0;
    }
}

uint8_t TPhotoDatabase::GetFileLocationKind(const TDbId& dbId) {
    try {
        int32_t fileId = dbId.FileId;
        if (dbId.ViewId == FavoriteViewId) {
            Activate(m_DetailsTable, "");
            fileId = m_DetailsTable->FindKey({dbId.FileId}) ? m_DetailsTable->FieldFileId()->AsInteger() : 0;
        }
        if (!FindFileRow(fileId))
            return 0;
        if (Files()->FieldLGReferenceID()->AsInteger() != -1)
            return 3;
        return Files()->FieldLocation()->AsInteger() == DeviceLocation ? 2 : 1;
    } catch (const std::exception&) {
        return 0;
    }
}

void TPhotoDatabase::GetLinkedFileDbId(const TDbId& dbId, TDbId& linked) {
    linked.Clear();
    if (!FindFileRow(dbId.FileId))
        return;
    const int32_t other = Files()->FieldLGReferenceID()->AsInteger();
    if (other == -1)
        return;
    linked.Make(dbId.ViewId, dbId.GroupId, other, 0);
    linked.SetName(Files()->FieldFileName()->AsString());
}
