// TPhotoDatabase: file rows, their month, maker, model, letter and folder
// groups, and the link of a file with its copy on the share.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/PhotoDatabase.h"
#include "Platform/Text/TextUtils.h"

namespace {

std::string ChecksumBytes(const TMusicFileItem& item) {
    return std::string(reinterpret_cast<const char*>(item.Checksum.data()), item.Checksum.size());
}

// The picture date of a date key with its time of day cleared.
TDateTime DayOfKey(const std::string& dateKey) {
    return std::trunc(KeyStringToDateTime(dateKey));
}

TWasHidden WasHidden(bool hidden) {
    return hidden ? TWasHidden::Yes : TWasHidden::No;
}

}  // namespace

// ------------------------------------------------------------ group rows

int32_t TPhotoDatabase::AddNamedRef(TLocatedNameTable* nameTable, TGroupRowCache& rows,
                                    const std::string& name) {
    Activate(nameTable, nameTable->Id() + "NameIndex");
    const int32_t known = rows.AddRef(nameTable, nameTable->FieldName(), name);
    if (known != -1)
        return known;
    if (nameTable->FindKey({name})) {
        nameTable->Edit();
        nameTable->FieldRefCount()->SetAsInteger(nameTable->FieldRefCount()->AsInteger() + 1);
    } else {
        nameTable->Insert();
        nameTable->FieldRefCount()->SetAsInteger(1);
        nameTable->FieldName()->SetAsString(name);
        nameTable->FieldHiddenCount()->SetAsInteger(0);
        nameTable->FieldLocationType()->SetAsInteger(LocationTypePc);
    }
    nameTable->Post();
    const int32_t id = nameTable->FieldId()->AsInteger();
    rows.Remember(name, id, nameTable->FieldName()->AsString());
    return id;
}

int32_t TPhotoDatabase::AddModelRef(const std::string& name) {
    return AddNamedRef(m_ModelNameTable, m_ModelRows, name);
}

int32_t TPhotoDatabase::AddManufacturerRef(const std::string& name) {
    return AddNamedRef(m_ManufacturerNameTable, m_ManufacturerRows, name);
}

int32_t TPhotoDatabase::AddTimeDateRef(const std::string& dateKey) {
    const TDateTime day = DayOfKey(dateKey);
    const std::string name = MonthName(day);
    auto* table = m_TimeDateNameTable;
    Activate(table, "TimeDateNameIndex");
    const int32_t known = m_MonthRows.AddRef(table, table->FieldName(), name);
    if (known != -1)
        return known;
    if (table->FindKey({name})) {
        table->Edit();
        table->FieldRefCount()->SetAsInteger(table->FieldRefCount()->AsInteger() + 1);
    } else {
        table->Insert();
        table->FieldRefCount()->SetAsInteger(1);
        table->FieldName()->SetAsString(name);
        table->FieldHiddenCount()->SetAsInteger(0);
        table->FieldTime()->SetAsDateTime(day);
        table->FieldLocationType()->SetAsInteger(LocationTypePc);
    }
    table->Post();
    const int32_t id = table->FieldId()->AsInteger();
    m_MonthRows.Remember(name, id, table->FieldName()->AsString());
    return id;
}

bool TPhotoDatabase::ReleaseRef(TNameMediaSubTable* table, int32_t id, const std::string& name,
                                TKeepSameName keep, TWasHidden wasHidden) {
    Activate(table, "");
    if (!table->FindKey({id}))
        return true;
    if (keep == TKeepSameName::Yes && AnsiCompareText(table->FieldName()->AsString(), name) == 0)
        return false;
    const int32_t refCount = table->FieldRefCount()->AsInteger();
    if (refCount < 2) {
        table->Delete();
        return true;
    }
    table->Edit();
    table->FieldRefCount()->SetAsInteger(refCount - 1);
    if (wasHidden == TWasHidden::Yes)
        table->FieldHiddenCount()->SetAsInteger(table->FieldHiddenCount()->AsInteger() - 1);
    table->Post();
    return true;
}

bool TPhotoDatabase::ReleaseModelRef(int32_t id, const std::string& name, TKeepSameName keep,
                                     TWasHidden wasHidden) {
    return ReleaseRef(m_ModelTable, id, name, keep, wasHidden);
}

bool TPhotoDatabase::ReleaseManufacturerRef(int32_t id, const std::string& name, TKeepSameName keep,
                                            TWasHidden wasHidden) {
    return ReleaseRef(m_ManufacturerTable, id, name, keep, wasHidden);
}

bool TPhotoDatabase::ReleaseTimeDateRef(int32_t id, const std::string& dateKey, TKeepSameName keep,
                                        TWasHidden wasHidden) {
    const std::string name = keep == TKeepSameName::Yes ? MonthName(DayOfKey(dateKey)) : std::string();
    return ReleaseRef(m_TimeDateTable, id, name, keep, wasHidden);
}

void TPhotoDatabase::ChangeRefCount(TMediaSubTable* table, int32_t id, TRefChange change) {
    Activate(table, "");
    if (!table->FindKey({id}))
        return;
    table->Edit();
    table->FieldRefCount()->SetAsInteger(table->FieldRefCount()->AsInteger() +
                                         (change == TRefChange::Add ? 1 : -1));
    table->Post();
}

void TPhotoDatabase::UpdateGroups(const TDbIdList& groups) {
    for (int i = 0; i < groups.Count(); ++i) {
        switch (groups[i].ViewId) {
            case PhotoLetterView:
                UpdateGroupLocationType("Letter", groups[i].GroupId);
                break;
            case PhotoMonthView:
                UpdateGroupLocationType("TimeDate", groups[i].GroupId);
                break;
            case PhotoMakerView:
                UpdateGroupLocationType("Manufacturer", groups[i].GroupId);
                break;
            case PhotoModelView:
                UpdateGroupLocationType("Model", groups[i].GroupId);
                break;
            default:
                // Folder types come from the links, imports and the upgrade.
                break;
        }
    }
}

void TPhotoDatabase::UpdateGroupLocationType(const std::string& prefix, int32_t groupId) {
    TMediaSubTable* table = prefix == "Letter"         ? static_cast<TMediaSubTable*>(m_LettersTable)
                            : prefix == "TimeDate"     ? static_cast<TMediaSubTable*>(m_TimeDateTable)
                            : prefix == "Manufacturer" ? static_cast<TMediaSubTable*>(m_ManufacturerTable)
                            : prefix == "Model"        ? static_cast<TMediaSubTable*>(m_ModelTable)
                                                       : nullptr;
    if (!table)
        return;
    auto* files = PhotoFiles();
    int bits = 0;
    bool found = false;
    Activate(files, prefix + "Index");
    try {
        Platform::TField* column = files->FieldByName(prefix + "Id");
        if (files->FindKey({groupId}))
            for (; !files->Eof() && column->AsInteger() == groupId; files->Next()) {
                found = true;
                if (files->IsHidden())
                    continue;
                if (files->FieldLGReferenceID()->AsInteger() != -1)
                    bits |= 4;
                else if (files->FieldLocation()->AsInteger() == DeviceLocation)
                    bits |= 2;
                else
                    bits |= 1;
            }
    } catch (...) {
        files->SetIndexName("");
        throw;
    }
    files->SetIndexName("");
    if (!found)
        return;
    const int32_t type = bits == 1 || bits == 5   ? LocationTypePc
                         : bits == 2 || bits == 6 ? LocationTypeDevice
                         : bits == 4              ? LocationTypeBoth
                                                  : 0;
    Activate(table, "");
    if (!table->FindKey({groupId}))
        return;
    table->Edit();
    table->FieldByName("LocationType")->SetAsInteger(type);
    table->Post();
}

// ------------------------------------------------------------- file rows

int32_t TPhotoDatabase::AddFile(const TMusicFileItem& item) {
    Activate(m_FilePathTable, "PathIndex");
    if (m_FilePathTable->FindKey({item.Path}))
        return m_FilePathTable->FieldId()->AsInteger();
    std::string name, letter;
    const bool tagTitle = MakeNameAndLetter(item.Path, item.Texts[0], name, letter);
    const int32_t folderId = AddFolder(item.Path);
    const int32_t makerId = AddManufacturerRef(item.Texts[2]);
    const int32_t monthId = AddTimeDateRef(item.Texts[1]);
    const int32_t modelId = AddModelRef(item.Texts[3]);
    const int32_t letterId = AddLetterRef(letter);
    const int32_t location = LocationOfPath(item.Path);
    auto* files = PhotoFiles();
    Activate(files, "");
    files->Insert();
    files->FieldTagTitle()->SetAsBoolean(tagTitle);
    files->FieldFileName()->SetAsString(name);
    files->FieldFilePath()->SetAsString(item.Path);
    files->FieldWidth()->SetAsInteger(item.Numbers[0]);
    files->FieldHeight()->SetAsInteger(item.Numbers[1]);
    files->FieldBitDepth()->SetAsInteger(item.Numbers[2]);
    files->FieldLength()->SetAsInteger(item.Numbers[3]);
    files->FieldAttributes()->SetAsBytes(MakeStampBlock(item));
    files->FieldChecksum()->SetAsBytes(ChecksumBytes(item));
    files->FieldFolderId()->SetAsInteger(folderId);
    files->FieldManufacturerId()->SetAsInteger(makerId);
    files->FieldTimeDateId()->SetAsInteger(monthId);
    files->FieldTime()->SetAsDateTime(KeyStringToDateTime(item.Texts[1]));
    files->FieldModelId()->SetAsInteger(modelId);
    files->FieldLetterId()->SetAsInteger(letterId);
    files->FieldHiddenId()->SetAsInteger(-1);
    files->FieldLocation()->SetAsInteger(location);
    files->FieldLGReferenceID()->SetAsInteger(-1);
    files->FieldColorFavCode()->SetAsInteger(0);
    files->Post();
    const int32_t fileId = files->FieldId()->AsInteger();
    if (IsDeviceProduct())
        LinkNewFile(fileId);
    return fileId;
}

void TPhotoDatabase::UpdateFile(const TMusicFileRecord& record, const TMusicFileItem& item) {
    const int32_t fileId = record.FileId;
    if (!FindFileRow(fileId))
        return;
    auto* files = PhotoFiles();
    if (files->FieldChecksum()->AsBytes() != ChecksumBytes(item)) {
        // Another picture under the same path: a new row and a new id.
        RemoveFile(fileId, TFavoriteEntries::Keep);
        AddFile(item);
        return;
    }
    // Copies on the share follow their PC file.
    if (files->FieldLGReferenceID()->AsInteger() != -1 &&
        files->FieldLocation()->AsInteger() == DeviceLocation)
        return;
    const int32_t oldMonth = files->FieldTimeDateId()->AsInteger();
    const int32_t oldLetter = files->FieldLetterId()->AsInteger();
    const int32_t oldMaker = files->FieldManufacturerId()->AsInteger();
    const int32_t oldModel = files->FieldModelId()->AsInteger();
    const bool hidden = files->IsHidden();
    const std::string storedName = files->FieldFileName()->AsString();

    std::string name, letter;
    const bool tagTitle = MakeNameAndLetter(item.Path, item.Texts[0], name, letter);
    const bool renamed = name != storedName;
    int32_t letterId = oldLetter, monthId = oldMonth, makerId = oldMaker, modelId = oldModel;
    if (renamed) {
        RemoveFileFromFavorites(fileId, 1);
        if (ReleaseLetterRef(oldLetter, letter, TKeepSameName::Yes, WasHidden(hidden))) {
            letterId = AddLetterRef(letter);
            if (hidden)
                ChangeHiddenCount(m_LettersTable, letterId, THideChange::Hide);
        }
    }
    if (ReleaseTimeDateRef(oldMonth, item.Texts[1], TKeepSameName::Yes, WasHidden(hidden))) {
        monthId = AddTimeDateRef(item.Texts[1]);
        if (hidden)
            ChangeHiddenCount(m_TimeDateTable, monthId, THideChange::Hide);
    }
    if (ReleaseManufacturerRef(oldMaker, item.Texts[2], TKeepSameName::Yes, WasHidden(hidden))) {
        makerId = AddManufacturerRef(item.Texts[2]);
        if (hidden)
            ChangeHiddenCount(m_ManufacturerTable, makerId, THideChange::Hide);
    }
    if (ReleaseModelRef(oldModel, item.Texts[3], TKeepSameName::Yes, WasHidden(hidden))) {
        modelId = AddModelRef(item.Texts[3]);
        if (hidden)
            ChangeHiddenCount(m_ModelTable, modelId, THideChange::Hide);
    }
    if (!FindFileRow(fileId))
        return;
    files->Edit();
    files->FieldAttributes()->SetAsBytes(MakeStampBlock(item));
    files->FieldLocation()->SetAsInteger(LocationOfPath(item.Path));
    files->FieldTagTitle()->SetAsBoolean(tagTitle);
    if (renamed) {
        files->FieldFileName()->SetAsString(name);
        files->FieldColorFavCode()->SetAsInteger(0);
    }
    files->FieldLetterId()->SetAsInteger(letterId);
    files->FieldWidth()->SetAsInteger(item.Numbers[0]);
    files->FieldHeight()->SetAsInteger(item.Numbers[1]);
    files->FieldBitDepth()->SetAsInteger(item.Numbers[2]);
    files->FieldLength()->SetAsInteger(item.Numbers[3]);
    files->FieldTime()->SetAsDateTime(KeyStringToDateTime(item.Texts[1]));
    files->FieldTimeDateId()->SetAsInteger(monthId);
    files->FieldManufacturerId()->SetAsInteger(makerId);
    files->FieldModelId()->SetAsInteger(modelId);
    files->Post();
    if (ChangedGroups && IsDeviceProduct()) {
        CopyToLinkedCopy(fileId);
        AddFileGroups(oldMonth, oldMaker, oldModel, oldLetter);
    }
}

void TPhotoDatabase::RemoveFile(int32_t fileId, TFavoriteEntries favoriteEntries) {
    if (!FindFileRow(fileId))
        return;
    auto* files = PhotoFiles();
    const bool hidden = files->IsHidden();
    const int32_t monthId = files->FieldTimeDateId()->AsInteger();
    const int32_t makerId = files->FieldManufacturerId()->AsInteger();
    const int32_t modelId = files->FieldModelId()->AsInteger();
    const int32_t letterId = files->FieldLetterId()->AsInteger();
    const int32_t hiddenId = files->FieldHiddenId()->AsInteger();
    const int32_t folderId = files->FieldFolderId()->AsInteger();
    const int32_t linked = files->FieldLGReferenceID()->AsInteger();
    // A linked row leaves the pair's groups to its copy.
    if (linked == -1) {
        ReleaseModelRef(modelId, "", TKeepSameName::No, WasHidden(hidden));
        ReleaseLetterRef(letterId, "", TKeepSameName::No, WasHidden(hidden));
        ReleaseManufacturerRef(makerId, "", TKeepSameName::No, WasHidden(hidden));
        ReleaseTimeDateRef(monthId, "", TKeepSameName::No, WasHidden(hidden));
    }
    ReleaseFolder(folderId, WasHidden(hidden));
    if (hidden && linked == -1 && hiddenId > 0)
        ReleaseHiddenNameRef(hiddenId, "", TKeepSameName::No);
    if (favoriteEntries == TFavoriteEntries::Remove)
        RemoveFileFromFavorites(fileId, 1);
    if (FindFileRow(fileId))
        m_FileTable->Delete();
    if (IsDeviceProduct())
        UnlinkAfterRemove(monthId, letterId, makerId, modelId, linked);
}

bool TPhotoDatabase::RenameFile(const std::string& oldPath, const std::string& newPath) {
    TDbId dbId;
    GetDbIdOfPath(oldPath, PhotoFolderView, dbId);
    if (!dbId.IsFile())
        return false;
    TMusicFileItem item;
    GetFileItem(dbId, item);
    // A photo named after its file stays so: its old name must not become
    // the title of the row under the new path.
    if (FindFileRow(dbId.FileId) && !PhotoFiles()->FieldTagTitle()->AsBoolean())
        item.Texts[0].clear();
    RemoveFile(dbId.FileId, TFavoriteEntries::Remove);
    item.Path = newPath;
    AddFile(item);
    return true;
}

void TPhotoDatabase::GetFileItem(const TDbId& dbId, TMusicFileItem& item) {
    item = TMusicFileItem();
    if (!dbId.IsFile())
        return;
    TDbIdList children;
    GetChildren(dbId, children);
    if (children.Count() != 1 || !FindFileRow(children[0].FileId))
        return;
    auto* files = PhotoFiles();
    item.Path = files->FieldFilePath()->AsString();
    item.Texts[0] = files->FieldFileName()->AsString();
    item.Numbers = {files->FieldWidth()->AsInteger(), files->FieldHeight()->AsInteger(),
                    files->FieldBitDepth()->AsInteger(), files->FieldLength()->AsInteger()};
    TMusicFileRecord stamps;
    ReadStampBlock(files->FieldAttributes()->AsBytes(), stamps);
    item.LastWriteTime = stamps.LastWriteTime;
    item.CreationTime = stamps.CreationTime;
    item.Size = stamps.Size;
    item.LastAccessTime = stamps.LastAccessTime;
    const std::string checksum = files->FieldChecksum()->AsBytes();
    std::memcpy(item.Checksum.data(), checksum.data(), std::min(checksum.size(), item.Checksum.size()));
    item.Texts[1] = DateTimeToKeyString(files->FieldTime()->AsDateTime());
    const int32_t makerId = files->FieldManufacturerId()->AsInteger();
    const int32_t modelId = files->FieldModelId()->AsInteger();
    try {
        Activate(m_ManufacturerTable, "");
        if (m_ManufacturerTable->FindKey({makerId}))
            item.Texts[2] = m_ManufacturerTable->FieldName()->AsString();
        Activate(m_ModelTable, "");
        if (m_ModelTable->FindKey({modelId}))
            item.Texts[3] = m_ModelTable->FieldName()->AsString();
    } catch (const std::exception&) {
        // A group row that cannot be read leaves its text empty.
    }
}

// ----------------------------------------------------------------- links

void TPhotoDatabase::LinkNewFile(int32_t fileId) {
    if (!FindFileRow(fileId))
        return;
    auto* files = PhotoFiles();
    const int32_t monthId = files->FieldTimeDateId()->AsInteger();
    const int32_t makerId = files->FieldManufacturerId()->AsInteger();
    const int32_t modelId = files->FieldModelId()->AsInteger();
    const int32_t letterId = files->FieldLetterId()->AsInteger();
    if (LinkFile(fileId)) {
        // The pair counts already through its other row.
        ChangeRefCount(m_TimeDateTable, monthId, TRefChange::Release);
        ChangeRefCount(m_ManufacturerTable, makerId, TRefChange::Release);
        ChangeRefCount(m_ModelTable, modelId, TRefChange::Release);
        ChangeRefCount(m_LettersTable, letterId, TRefChange::Release);
    }
    AddFileGroups(monthId, makerId, modelId, letterId);
}

void TPhotoDatabase::CopyToLinkedCopy(int32_t fileId) {
    if (!FindFileRow(fileId))
        return;
    auto* files = PhotoFiles();
    const bool tagTitle = files->FieldTagTitle()->AsBoolean();
    const std::string name = files->FieldFileName()->AsString();
    const std::string attributes = files->FieldAttributes()->AsBytes();
    const int32_t width = files->FieldWidth()->AsInteger();
    const int32_t height = files->FieldHeight()->AsInteger();
    const int32_t bitDepth = files->FieldBitDepth()->AsInteger();
    const int32_t length = files->FieldLength()->AsInteger();
    const TDateTime time = files->FieldTime()->AsDateTime();
    const int32_t monthId = files->FieldTimeDateId()->AsInteger();
    const int32_t makerId = files->FieldManufacturerId()->AsInteger();
    const int32_t modelId = files->FieldModelId()->AsInteger();
    const int32_t letterId = files->FieldLetterId()->AsInteger();
    const int32_t colour = files->FieldColorFavCode()->AsInteger();
    const int32_t hiddenId = files->FieldHiddenId()->AsInteger();
    const int32_t copy = files->FieldLGReferenceID()->AsInteger();
    if (copy != -1 && FindFileRow(copy)) {
        const bool hiddenOnShare = files->FieldHiddenId()->AsInteger() == 0;
        files->Edit();
        files->FieldTagTitle()->SetAsBoolean(tagTitle);
        files->FieldFileName()->SetAsString(name);
        files->FieldAttributes()->SetAsBytes(attributes);
        files->FieldWidth()->SetAsInteger(width);
        files->FieldHeight()->SetAsInteger(height);
        files->FieldBitDepth()->SetAsInteger(bitDepth);
        files->FieldLength()->SetAsInteger(length);
        files->FieldTime()->SetAsDateTime(time);
        files->FieldTimeDateId()->SetAsInteger(monthId);
        files->FieldManufacturerId()->SetAsInteger(makerId);
        files->FieldModelId()->SetAsInteger(modelId);
        files->FieldLetterId()->SetAsInteger(letterId);
        files->FieldColorFavCode()->SetAsInteger(colour);
        // A copy the share hides keeps that state.
        if (!hiddenOnShare)
            files->FieldHiddenId()->SetAsInteger(hiddenId);
        files->Post();
    }
    AddFileGroups(monthId, makerId, modelId, letterId);
}

void TPhotoDatabase::UnlinkAfterRemove(int32_t timeDateId, int32_t letterId, int32_t manufacturerId,
                                       int32_t modelId, int32_t copyId) {
    bool found = false, onShare = false;
    if (copyId != -1 && FindFileRow(copyId)) {
        found = true;
        onShare = Files()->FieldLocation()->AsInteger() == DeviceLocation;
        m_FileTable->Edit();
        Files()->FieldLGReferenceID()->SetAsInteger(-1);
        if (!onShare && !SameText(ProductName(), LocalColorListProduct))
            Files()->FieldColorFavCode()->SetAsInteger(0);
        m_FileTable->Post();
    }
    if (!ChangedGroups)
        return;
    AddChangedGroup(PhotoMonthView, timeDateId);
    AddChangedGroup(PhotoMakerView, manufacturerId);
    AddChangedGroup(PhotoModelView, modelId);
    AddChangedGroup(PhotoLetterView, letterId);
    // A copy left alone may pair with another PC file.
    if (found && onShare)
        LinkNewFile(copyId);
}
