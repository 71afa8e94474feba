// TPhotoDatabase: hiding and showing photo rows with their month, maker and
// model counts, and the colour bits of the colour lists.

#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/PhotoDatabase.h"

namespace {

// The bit of colour list 1 to 4 in ColorFavCode; 0 for other lists.
int32_t ColorBit(int32_t listId) {
    constexpr int32_t Bits[] = {4, 1, 2, 8};
    return listId >= 1 && listId <= 4 ? Bits[listId - 1] : 0;
}

constexpr int32_t AllColorBits = 15;

}  // namespace

// ------------------------------------------------------------------ hiding

void TPhotoDatabase::HideFileRow(TFilesTableClass* table, THideChange change, THiddenDate date) {
    auto* row = static_cast<TPhotoFilesTable*>(table);
    const int32_t fileId = row->FieldId()->AsInteger();
    const int32_t linked = row->FieldLGReferenceID()->AsInteger();
    const bool onShare = row->FieldLocation()->AsInteger() == DeviceLocation;
    const int32_t letterId = row->FieldLetterId()->AsInteger();
    const int32_t monthId = row->FieldTimeDateId()->AsInteger();
    const int32_t modelId = row->FieldModelId()->AsInteger();
    const int32_t makerId = row->FieldManufacturerId()->AsInteger();
    const int32_t folderId = row->FieldFolderId()->AsInteger();
    const bool linkedCopy = onShare && linked != -1;
    // A pair counts in its month, maker and model through the PC row.
    if (!linkedCopy) {
        ChangeHiddenCount(m_TimeDateTable, monthId, change);
        ChangeHiddenCount(m_ManufacturerTable, makerId, change);
        ChangeHiddenCount(m_ModelTable, modelId, change);
    }
    table->FindKey({fileId});
    TPhotoVideoDatabase::HideFileRow(table, change, date);
    if (linkedCopy)
        ChangeHiddenCount(m_LettersTable, letterId,
                          change == THideChange::Hide ? THideChange::Unhide : THideChange::Hide);
    if (linkedCopy && change == THideChange::Unhide) {
        // A copy stays hidden, in its PC file's group, while that is hidden.
        Platform::TTable* other = table == m_FileLocationTable ? m_FilePathTable : m_FileLocationTable;
        auto* partner = static_cast<TPhotoFilesTable*>(other);
        Activate(partner, "");
        int32_t partnerHidden = -1;
        if (partner->FindKey({linked}))
            partnerHidden = partner->FieldHiddenId()->AsInteger();
        partner->SetIndexName(other == m_FileLocationTable ? "LocationIndex" : "PathIndex");
        if (partnerHidden != -1) {
            ChangeHiddenCount(m_FoldersTable, folderId, THideChange::Hide);
            if (table->FindKey({fileId})) {
                table->Edit();
                table->FieldHiddenId()->SetAsInteger(partnerHidden);
                table->Post();
            }
        }
    }
    if (ChangedGroups && IsDeviceProduct())
        AddFileGroups(monthId, makerId, modelId, letterId);
    table->FindKey({fileId});
}

void TPhotoDatabase::UnhideFileRow(TFilesTableClass* table) {
    auto* row = static_cast<TPhotoFilesTable*>(table);
    if (row->FieldLocation()->AsInteger() != DeviceLocation)
        return;
    const int32_t fileId = row->FieldId()->AsInteger();
    const int32_t hiddenId = row->FieldHiddenId()->AsInteger();
    // A linked copy never counted in the hidden group: the pair counts there
    // through the PC row.
    if (row->FieldLGReferenceID()->AsInteger() == -1 && hiddenId > 0)
        ReleaseHiddenNameRef(hiddenId, "", TKeepSameName::No);
    if (!table->FindKey({fileId}))
        return;
    table->Edit();
    table->FieldHiddenId()->SetAsInteger(0);
    table->Post();
}

// ------------------------------------------------------------ colour bits

int TPhotoDatabase::CountListEntries(int32_t fileId, int32_t listId) {
    auto* details = m_DetailsMasterTable;
    Activate(details, "MasterIndex");
    int count = 0;
    if (details->FindKey({listId}))
        for (; !details->Eof() && details->FieldMasterId()->AsInteger() == listId; details->Next())
            if (details->FieldFileId()->AsInteger() == fileId)
                ++count;
    return count;
}

void TPhotoDatabase::KeepLastEntries(TDbIdList& entries, int32_t listId) {
    const int n = entries.Count();
    std::vector<int32_t> fileIds(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) ResolveFileId(entries[i], fileIds[static_cast<size_t>(i)]);
    TDbIdList kept;
    for (int i = 0; i < n; ++i) {
        int leaving = 1;
        for (int j = 0; j < n; ++j)
            if (j != i && fileIds[static_cast<size_t>(j)] == fileIds[static_cast<size_t>(i)] &&
                entries[j].Kind == entries[i].Kind)
                ++leaving;
        // Only a file whose every entry in the list leaves loses the colour.
        if (CountListEntries(fileIds[static_cast<size_t>(i)], listId) == leaving)
            kept.Add(entries[i]);
    }
    entries.Clear();
    for (int i = 0; i < kept.Count(); ++i) entries.Add(kept[i]);
}

void TPhotoDatabase::ApplyColorListEntries(const TDbIdList& entries, int32_t listId,
                                           TColorListChange change) {
    if (entries.Count() == 0)
        return;
    TDbIdList work;
    for (int i = 0; i < entries.Count(); ++i) work.Add(entries[i]);
    if (change == TColorListChange::Clear) {
        const uint8_t product = ProductType();
        if (product == 1 && work.Count() == 1) {
            int32_t fileId = 0;
            ResolveFileId(work[0], fileId);
            if (CountListEntries(fileId, listId) > 1)
                work.Delete(0);
        } else if (product != 1) {
            if (GetGroupFileCount(TDbId(FavoriteViewId, listId, -1)) > work.Count())
                KeepLastEntries(work, listId);
        }
    }
    for (int i = 0; i < work.Count(); ++i) {
        TDbIdList files;
        GetChildren(work[i], files);
        ApplyColorCode(files, listId, change);
    }
}

void TPhotoDatabase::ApplyColorCode(const TDbIdList& files, int32_t listId, TColorListChange change) {
    const int32_t bit = ColorBit(listId);
    const auto apply = [&] {
        const int32_t code = Files()->FieldColorFavCode()->AsInteger();
        m_FileTable->Edit();
        Files()->FieldColorFavCode()->SetAsInteger(change == TColorListChange::Set ? code | bit
                                                                                   : code & ~bit);
        m_FileTable->Post();
    };
    for (int i = 0; i < files.Count(); ++i) {
        if (!FindFileRow(files[i].FileId))
            continue;
        apply();
        const int32_t partner = Files()->FieldLGReferenceID()->AsInteger();
        if (partner != -1 && FindFileRow(partner))
            apply();
    }
}

bool TPhotoDatabase::LeftGroup(const TDbId& dbId) {
    const char* columnName = GroupColumnName(dbId.ViewId);
    return columnName && m_FileTable->FieldByName(columnName)->AsInteger() != dbId.GroupId;
}

int32_t TPhotoDatabase::GetColorFavoriteMask(const TDbId& dbId) {
    if (dbId.IsRoot() || dbId.IsView() || !dbId.IsValid())
        return 0;
    if (dbId.ViewId == FavoriteViewId)
        return ColorBit(dbId.GroupId);
    // Each view walks its own index from the group's first row.
    const char* indexName = GroupIndexName(dbId.ViewId);
    if (!indexName)
        return 0;
    auto* files = PhotoFiles();
    Activate(files, "");
    files->SetIndexName(indexName);
    int32_t mask = AllColorBits;
    try {
        if (!files->FindKey({dbId.GroupId})) {
            mask = 0;
        } else {
            for (; !files->Eof() && !LeftGroup(dbId); files->Next()) {
                if (files->IsHidden())
                    continue;
                const int32_t code = files->FieldColorFavCode()->AsInteger();
                if (code == 0) {
                    mask = 0;
                    break;
                }
                mask &= code;
            }
        }
    } catch (...) {
        files->SetIndexName("");
        throw;
    }
    files->SetIndexName("");
    return mask;
}

int32_t TPhotoDatabase::GetFileColorFavCode(const TDbId& dbId) {
    try {
        int32_t fileId = dbId.FileId;
        if (dbId.ViewId == FavoriteViewId) {
            Activate(m_DetailsTable, "");
            if (!m_DetailsTable->FindKey({dbId.FileId}))
                return 0;
            fileId = m_DetailsTable->FieldFileId()->AsInteger();
        }
        if (!FindFileRow(fileId) || m_FileTable->IsHidden() || dbId.ViewId == HiddenViewId)
            return 0;
        return Files()->FieldColorFavCode()->AsInteger();
    } catch (const std::exception&) {
        return 0;
    }
}
