// TPhotoDatabase: copies of photos on the music centre's share, and the
// favourite entries and list locations that follow the linked pairs.

#include <algorithm>

#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/PhotoDatabase.h"

bool TPhotoDatabase::ImportFile(const std::string& sourcePath, const std::string& newPath) {
    Activate(m_FilePathTable, "PathIndex");
    if (m_FilePathTable->FindKey({newPath}))
        return false;
    TDbId dbId;
    GetDbIdOfPath(sourcePath, PhotoFolderView, dbId);
    if (!dbId.IsFile() || !FindFileRow(dbId.FileId))
        return false;
    if (Files()->FieldLGReferenceID()->AsInteger() != -1) {
        // The source has its copy already: the new file is a file of its own.
        TMusicFileItem item;
        GetFileItem(dbId, item);
        item.Path = newPath;
        AddFile(item);
        return true;
    }
    auto* source = static_cast<TPhotoFilesTable*>(m_FilePathTable);
    Activate(source, "PathIndex");
    if (!source->FindKey({sourcePath}))
        return false;
    const int32_t sourceId = source->FieldId()->AsInteger();
    const bool tagTitle = source->FieldTagTitle()->AsBoolean();
    const std::string name = source->FieldFileName()->AsString();
    const int32_t width = source->FieldWidth()->AsInteger();
    const int32_t height = source->FieldHeight()->AsInteger();
    const int32_t bitDepth = source->FieldBitDepth()->AsInteger();
    const int32_t length = source->FieldLength()->AsInteger();
    const std::string attributes = source->FieldAttributes()->AsBytes();
    const std::string checksum = source->FieldChecksum()->AsBytes();
    const int32_t makerId = source->FieldManufacturerId()->AsInteger();
    const int32_t monthId = source->FieldTimeDateId()->AsInteger();
    const TDateTime time = source->FieldTime()->AsDateTime();
    const int32_t modelId = source->FieldModelId()->AsInteger();
    const int32_t letterId = source->FieldLetterId()->AsInteger();
    const int32_t hiddenId = source->FieldHiddenId()->AsInteger();
    const int32_t colour = source->FieldColorFavCode()->AsInteger();

    const int32_t folderId = AddFolder(newPath);
    const int32_t location = newPath.empty() ? 0 : TDriveKindClass().GetDriveKind(newPath[0]);
    auto* files = PhotoFiles();
    Activate(files, "");
    files->Insert();
    files->FieldTagTitle()->SetAsBoolean(tagTitle);
    files->FieldFileName()->SetAsString(name);
    files->FieldWidth()->SetAsInteger(width);
    files->FieldHeight()->SetAsInteger(height);
    files->FieldBitDepth()->SetAsInteger(bitDepth);
    files->FieldLength()->SetAsInteger(length);
    files->FieldAttributes()->SetAsBytes(attributes);
    files->FieldChecksum()->SetAsBytes(checksum);
    files->FieldManufacturerId()->SetAsInteger(makerId);
    files->FieldTimeDateId()->SetAsInteger(monthId);
    files->FieldTime()->SetAsDateTime(time);
    files->FieldModelId()->SetAsInteger(modelId);
    files->FieldLetterId()->SetAsInteger(letterId);
    files->FieldHiddenId()->SetAsInteger(hiddenId);
    files->FieldColorFavCode()->SetAsInteger(colour);
    files->FieldFilePath()->SetAsString(newPath);
    files->FieldFolderId()->SetAsInteger(folderId);
    files->FieldLocation()->SetAsInteger(location);
    files->FieldLGReferenceID()->SetAsInteger(sourceId);
    files->Post();
    const int32_t newId = files->FieldId()->AsInteger();

    Activate(m_FoldersTable, "");
    if (m_FoldersTable->FindKey({folderId})) {
        m_FoldersTable->Edit();
        m_FoldersTable->FieldLocationType()->SetAsInteger(location == DeviceLocation ? LocationTypeDevice
                                                                                     : LocationTypePc);
        if (hiddenId != -1)
            m_FoldersTable->FieldHiddenCount()->SetAsInteger(m_FoldersTable->FieldHiddenCount()->AsInteger() +
                                                             1);
        m_FoldersTable->Post();
    }
    if (FindFileRow(sourceId)) {
        m_FileTable->Edit();
        Files()->FieldLGReferenceID()->SetAsInteger(newId);
        m_FileTable->Post();
    }
    AddFileGroups(monthId, makerId, modelId, letterId);
    return true;
}

int32_t TPhotoDatabase::RegisterDeviceCopy(const std::string& path, const std::string& devicePath) {
    auto* byPath = static_cast<TPhotoFilesTable*>(m_FilePathTable);
    Activate(byPath, "PathIndex");
    if (!byPath->FindKey({devicePath}))
        return -1;
    const int32_t shareId = byPath->FieldId()->AsInteger();
    const int32_t oldLink = byPath->FieldLGReferenceID()->AsInteger();
    const int32_t shareHidden = byPath->FieldHiddenId()->AsInteger();
    const int32_t shareMonth = byPath->FieldTimeDateId()->AsInteger();
    const int32_t shareMaker = byPath->FieldManufacturerId()->AsInteger();
    const int32_t shareModel = byPath->FieldModelId()->AsInteger();
    const int32_t shareLetter = byPath->FieldLetterId()->AsInteger();
    const int32_t shareFolder = byPath->FieldFolderId()->AsInteger();
    // The PC row is looked up before anything changes: unlinking the old
    // partner first would leave the share row pointing at a row that no
    // longer points back.
    if (!byPath->FindKey({path}) || byPath->FieldId()->AsInteger() == shareId)
        return -1;
    const int32_t pcId = byPath->FieldId()->AsInteger();
    const int32_t pcMonth = byPath->FieldTimeDateId()->AsInteger();
    const int32_t pcMaker = byPath->FieldManufacturerId()->AsInteger();
    const int32_t pcModel = byPath->FieldModelId()->AsInteger();
    const int32_t pcLetter = byPath->FieldLetterId()->AsInteger();
    const bool tagTitle = byPath->FieldTagTitle()->AsBoolean();
    const std::string attributes = byPath->FieldAttributes()->AsBytes();
    const int32_t width = byPath->FieldWidth()->AsInteger();
    const int32_t height = byPath->FieldHeight()->AsInteger();
    const int32_t bitDepth = byPath->FieldBitDepth()->AsInteger();
    const int32_t length = byPath->FieldLength()->AsInteger();
    const TDateTime time = byPath->FieldTime()->AsDateTime();
    const int32_t pcHidden = byPath->FieldHiddenId()->AsInteger();
    const std::string checksum = byPath->FieldChecksum()->AsBytes();

    if (oldLink != -1 && FindFileRow(oldLink)) {
        m_FileTable->Edit();
        Files()->FieldLGReferenceID()->SetAsInteger(-1);
        m_FileTable->Post();
    }
    if (FindFileRow(pcId)) {
        m_FileTable->Edit();
        Files()->FieldLGReferenceID()->SetAsInteger(shareId);
        m_FileTable->Post();
    }
    // Only a share row that counted on its own gives its counts back; a
    // linked copy never counted in the groups nor in a hidden group.
    if (oldLink == -1) {
        ChangeRefCount(m_TimeDateTable, shareMonth, TRefChange::Release);
        ChangeRefCount(m_ManufacturerTable, shareMaker, TRefChange::Release);
        ChangeRefCount(m_ModelTable, shareModel, TRefChange::Release);
        ChangeRefCount(m_LettersTable, shareLetter, TRefChange::Release);
        if (shareHidden != -1) {
            ChangeHiddenCount(m_TimeDateTable, shareMonth, THideChange::Unhide);
            ChangeHiddenCount(m_ManufacturerTable, shareMaker, THideChange::Unhide);
            ChangeHiddenCount(m_ModelTable, shareModel, THideChange::Unhide);
            ChangeHiddenCount(m_LettersTable, shareLetter, THideChange::Unhide);
            if (shareHidden > 0)
                ReleaseHiddenNameRef(shareHidden, "", TKeepSameName::No);
        }
    }
    if (pcHidden != -1 && shareHidden == -1)
        ChangeHiddenCount(m_FoldersTable, shareFolder, THideChange::Hide);
    else if (pcHidden == -1 && shareHidden != -1)
        ChangeHiddenCount(m_FoldersTable, shareFolder, THideChange::Unhide);
    if (FindFileRow(shareId)) {
        auto* files = PhotoFiles();
        files->Edit();
        files->FieldAttributes()->SetAsBytes(attributes);
        files->FieldTagTitle()->SetAsBoolean(tagTitle);
        files->FieldWidth()->SetAsInteger(width);
        files->FieldHeight()->SetAsInteger(height);
        files->FieldBitDepth()->SetAsInteger(bitDepth);
        files->FieldLength()->SetAsInteger(length);
        files->FieldTime()->SetAsDateTime(time);
        files->FieldTimeDateId()->SetAsInteger(pcMonth);
        files->FieldManufacturerId()->SetAsInteger(pcMaker);
        files->FieldModelId()->SetAsInteger(pcModel);
        files->FieldLetterId()->SetAsInteger(pcLetter);
        files->FieldChecksum()->SetAsBytes(checksum);
        files->FieldLGReferenceID()->SetAsInteger(pcId);
        files->FieldHiddenId()->SetAsInteger(pcHidden);
        files->Post();
    }
    TDbIdList groups;
    groups.AddItem(PhotoMonthView, pcMonth, -1, "", "", 0, 0);
    groups.AddItem(PhotoMakerView, pcMaker, -1, "", "", 0, 0);
    groups.AddItem(PhotoModelView, pcModel, -1, "", "", 0, 0);
    groups.AddItem(PhotoLetterView, pcLetter, -1, "", "", 0, 0);
    UpdateGroups(groups);
    return oldLink;
}

void TPhotoDatabase::RelinkFavoriteEntries() {
    std::vector<int32_t> lists, touched;
    Activate(m_MastersTable, "");
    for (m_MastersTable->First(); !m_MastersTable->Eof(); m_MastersTable->Next())
        lists.push_back(m_MastersTable->FieldId()->AsInteger());
    TFavoriteBatch batch(*this);
    for (int32_t listId : lists) {
        {
            // Repairs the entries' keys first; the list itself is not needed.
            TDbIdList scratch;
            ListEntries(TDbId(FavoriteViewId, listId, -1), scratch);
        }
        auto* details = m_DetailsMasterTable;
        Activate(details, "MasterIndex");
        bool changed = false;
        if (details->FindKey({listId}))
            for (; !details->Eof() && details->FieldMasterId()->AsInteger() == listId; details->Next()) {
                if (!FindFileRow(details->FieldFileId()->AsInteger()))
                    continue;
                const int32_t partner = Files()->FieldLGReferenceID()->AsInteger();
                if (partner == -1 || Files()->FieldLocation()->AsInteger() != DeviceLocation ||
                    !FindFileRow(partner))
                    continue;
                details->Edit();
                details->FieldFileId()->SetAsInteger(partner);
                details->FieldFilePath()->SetAsString(Files()->FieldFilePath()->AsString());
                details->Post();
                changed = true;
            }
        if (changed)
            touched.push_back(listId);
    }
    // The favourite files mirror the lists, or the next restore would bring
    // the share copies back into them.
    if (!touched.empty())
        QueueFavoriteFiles(touched);
    batch.Commit();
}

bool TPhotoDatabase::ResolveFavoriteEntry(int32_t masterId, TDbIdList* list) {
    if (!list)
        return false;
    auto* details = m_DetailsMasterTable;
    Activate(details, "MasterIndex");
    if (!details->FindKey({masterId}))
        return false;
    bool result = false;
    for (; !details->Eof() && details->FieldMasterId()->AsInteger() == masterId; details->Next())
        result = TPhotoVideoDatabase::ResolveFavoriteEntry(masterId, list);
    return result;
}

void TPhotoDatabase::GetSharedListEntries(const TDbId& dbId, TDbIdList& list) {
    std::vector<TDbId> entries;
    auto* details = m_DetailsTable;
    Activate(details, "");
    details->SetFilter("FileId = " + std::to_string(dbId.FileId));
    details->SetFiltered(true);
    try {
        for (details->First(); !details->Eof(); details->Next())
            entries.emplace_back(FavoriteViewId, details->FieldMasterId()->AsInteger(),
                                 details->FieldId()->AsInteger());
    } catch (...) {
        details->SetFiltered(false);
        details->SetFilter("");
        throw;
    }
    details->SetFiltered(false);
    details->SetFilter("");
    for (const TDbId& entry : entries)
        if (GetGroupLocationType(entry) != LocationTypePc)
            list.Add(entry);
}

void TPhotoDatabase::UpdateFavoriteLocation(const TDbId& listDbId) {
    std::vector<int32_t> fileIds;
    auto* details = m_DetailsMasterTable;
    Activate(details, "MasterIndex");
    if (details->FindKey({listDbId.GroupId}))
        for (; !details->Eof() && details->FieldMasterId()->AsInteger() == listDbId.GroupId;
             details->Next()) {
            const int32_t fileId = details->FieldFileId()->AsInteger();
            if (std::find(fileIds.begin(), fileIds.end(), fileId) == fileIds.end())
                fileIds.push_back(fileId);
        }
    for (int32_t fileId : fileIds) {
        if (!FindFileRow(fileId) || Files()->FieldLGReferenceID()->AsInteger() != -1)
            continue;
        const TDbId list(FavoriteViewId, listDbId.GroupId, -1);
        if (Files()->FieldLocation()->AsInteger() == DeviceLocation) {
            SetFavoriteLocationType(list, LocationTypeDevice);
            return;
        }
        // A new location gives the list and its entries new identities;
        // a list already on the PC keeps its own.
        if (GetFavoriteLocation(listDbId.GroupId) != LocalLocation)
            SetFavoriteLocation(list, LocalLocation);
        SetFavoriteLocationType(list, LocationTypePc);
        return;
    }
}

bool TPhotoDatabase::ApplySearchResult(const TMusicFileRecords& known,
                                       const std::vector<TMusicFileItem>& found) {
    const bool ok = TPhotoVideoDatabase::ApplySearchResult(known, found);
    if (IsDeviceProduct())
        RelinkFavoriteEntries();
    return ok;
}

void TPhotoDatabase::AddFiles(const std::vector<TMusicFileItem>& items, THideChange hidden) {
    TPhotoVideoDatabase::AddFiles(items, hidden);
    if (IsDeviceProduct())
        RelinkFavoriteEntries();
}
