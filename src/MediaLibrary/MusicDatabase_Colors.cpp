// TMusicDatabase: hiding a song (the counters of its album, artist, year and
// genre follow), the colour bits of songs when entries join or leave a colour
// list, the colour bits common to a group, and the favourite support for
// album and artist entries.

#include <vector>

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/MusicDatabase.h"
#include "Platform/Text/TextUtils.h"

namespace {

constexpr uint8_t DeviceProductType = 2;
// A product type that keeps a single removal's colour when another entry of
// the same file stays.
constexpr uint8_t LinkProductType = 1;
// Masks that keep only the colour code and dependency columns' own bits.
constexpr int32_t CodeBits = 0xF;
constexpr int32_t DependencyBits = 0xFFF;

int32_t ListDependencyBits(int32_t listId) {
    return TMusicDatabase::ColorDependencyBit(listId, TColorLevel::File) |
           TMusicDatabase::ColorDependencyBit(listId, TColorLevel::Album) |
           TMusicDatabase::ColorDependencyBit(listId, TColorLevel::Artist);
}

}  // namespace

// ------------------------------------------------------------------- hiding

void TMusicDatabase::HideFileRow(TFilesTableClass* table, THideChange change, THiddenDate date) {
    auto* row = static_cast<TMusicFilesTable*>(table);
    const int32_t key = row->FieldId()->AsInteger();
    const int32_t linkId = row->FieldLGReferenceID()->AsInteger();
    const bool onShare = row->FieldLocation()->AsInteger() == DeviceLocation;
    const int32_t letterId = row->FieldLetterId()->AsInteger();
    const int32_t genreId = row->FieldGenreId()->AsInteger();
    const int32_t yearId = row->FieldYearId()->AsInteger();
    const int32_t albumId = row->FieldAlbumId()->AsInteger();
    const int32_t artistId = row->FieldArtistId()->AsInteger();
    const int32_t folderId = row->FieldFolderId()->AsInteger();
    const bool linkedCopy = onShare && linkId != -1;
    if (!linkedCopy) {
        ChangeHiddenCount(m_ArtistsTable, artistId, change);
        ChangeHiddenCount(m_AlbumsTable, albumId, change);
        ChangeHiddenCount(m_YearsTable, yearId, change);
        ChangeHiddenCount(m_GenreTable, genreId, change);
    }
    table->FindKey({key});
    TMusicPhotoDatabase::HideFileRow(table, change, date);
    if (linkedCopy) {
        // The letter counts the pair through the PC row only.
        ChangeHiddenCount(m_LettersTable, letterId,
                          change == THideChange::Hide ? THideChange::Unhide : THideChange::Hide);
    }
    if (onShare && change == THideChange::Unhide && linkId != -1) {
        TMusicFilesTable partner(&Engine(), m_FileTable->TableName(), "MusicFiles");
        partner.Open();
        if (partner.FindKey({linkId}) && partner.FieldHiddenId()->AsInteger() != -1) {
            // A copy stays hidden, in its PC file's group, while its PC file is.
            const int32_t partnerHidden = partner.FieldHiddenId()->AsInteger();
            table->FindKey({key});
            table->Edit();
            table->FieldHiddenId()->SetAsInteger(partnerHidden);
            table->Post();
            ChangeHiddenCount(m_FoldersTable, folderId, THideChange::Hide);
        }
        partner.Close();
    }
    if (ChangedGroups && ProductTypeOfBatch() == DeviceProductType)
        NoteChangedGroups(genreId, albumId, artistId, letterId, yearId);
    table->FindKey({key});
}

void TMusicDatabase::UnhideFileRow(TFilesTableClass* table) {
    auto* row = static_cast<TMusicFilesTable*>(table);
    if (row->FieldLocation()->AsInteger() != DeviceLocation)
        return;
    const int32_t key = row->FieldId()->AsInteger();
    const int32_t hiddenId = row->FieldHiddenId()->AsInteger();
    if (row->FieldLGReferenceID()->AsInteger() == -1 && hiddenId > 0)
        ReleaseHiddenNameRef(hiddenId, "", TKeepSameName::No);
    table->FindKey({key});
    table->Edit();
    table->FieldHiddenId()->SetAsInteger(0);
    table->Post();
}

// ------------------------------------------------------------- colour lists

int TMusicDatabase::CountListEntries(int32_t fileId, int32_t masterId, int32_t itemType) {
    auto* details = m_DetailsMasterFileItemTypeTable;
    Activate(details, "MasterFileItemTypeIndex");
    int count = 0;
    if (details->FindKey({masterId, fileId, itemType}))
        for (; !details->Eof() && details->FieldMasterId()->AsInteger() == masterId &&
               details->FieldFileId()->AsInteger() == fileId &&
               details->FieldItemType()->AsInteger() == itemType;
             details->Next())
            ++count;
    return count;
}

void TMusicDatabase::KeepLastEntries(TDbIdList& entries, int32_t masterId) {
    std::vector<int32_t> fileIds(static_cast<size_t>(entries.Count()), -1);
    for (int i = 0; i < entries.Count(); ++i) {
        int32_t fileId = -1;
        if (ResolveFileId(entries[i], fileId))
            fileIds[static_cast<size_t>(i)] = fileId;
    }
    TDbIdList staying;
    for (int i = 0; i < entries.Count(); ++i) {
        if (entries[i].GroupId != masterId)
            continue;
        int leaving = 1;
        for (int j = 0; j < entries.Count(); ++j)
            if (j != i && entries[j].GroupId == masterId &&
                fileIds[static_cast<size_t>(j)] == fileIds[static_cast<size_t>(i)] &&
                entries[j].Kind == entries[i].Kind)
                ++leaving;
        if (CountListEntries(fileIds[static_cast<size_t>(i)], masterId, entries[i].Kind) == leaving)
            staying.Add(entries[i]);
    }
    entries.Clear();
    for (int i = 0; i < staying.Count(); ++i) entries.Add(staying[i]);
}

void TMusicDatabase::ApplyColorListEntries(const TDbIdList& entries, int32_t listId,
                                           TColorListChange change) {
    TDbIdList copy;
    for (int i = 0; i < entries.Count(); ++i) copy.Add(entries[i]);
    ApplyColorListEntriesLeaving(copy, listId, change);
}

void TMusicDatabase::ApplyColorListEntriesLeaving(TDbIdList& entries, int32_t listId,
                                                  TColorListChange change) {
    if (entries.Count() == 0)
        return;
    TDbIdList work;
    for (int i = 0; i < entries.Count(); ++i) work.Add(entries[i]);
    if (change == TColorListChange::Clear) {
        const uint8_t product = ProductType();
        if (product == LinkProductType && work.Count() == 1) {
            int32_t fileId = -1;
            if (ResolveFileId(work[0], fileId) && CountListEntries(fileId, listId, work[0].Kind) > 1)
                work.Clear();
        } else if (product != LinkProductType) {
            KeepLastEntries(work, listId);
        }
    }
    for (int i = 0; i < work.Count(); ++i) {
        const TDbId entry = work[i];
        TDbIdList files;
        if (!entry.IsGroup() && !entry.IsFileOfKind()) {
            GetChildren(entry, files);
            ColorMaskFor(files, listId, change, TColorLevel::File);
        } else if (entry.IsFile() && (entry.Kind == 2 || entry.Kind == 3)) {
            int32_t groupKey = 0;
            if (!ResolveFileId(entry, groupKey) || groupKey == 0)
                continue;
            const int32_t view = entry.Kind == 2 ? AlbumView : ArtistView;
            GetFileListEx(TDbId(view, groupKey, -1), files);
            ColorMaskFor(files, listId, change, entry.Kind == 2 ? TColorLevel::Album : TColorLevel::Artist);
        } else {
            GetFileListEx(entry, files);
            const TColorLevel level = entry.ViewId == ArtistView  ? TColorLevel::Artist
                                      : entry.ViewId == AlbumView ? TColorLevel::Album
                                                                  : TColorLevel::File;
            ColorMaskFor(files, listId, change, level);
        }
    }
    for (int i = 0; i < work.Count(); ++i) entries.Delete(entries.IndexOf(work[i], false));
}

void TMusicDatabase::ColorMaskFor(const TDbIdList& files, int32_t masterId, TColorListChange change,
                                  TColorLevel level) {
    const int32_t bit = ColorDependencyBit(masterId, level);
    // Only the colour lists carry bits; a mask of 0 would clear them all.
    if (bit == 0)
        return;
    ApplyColorMask(change == TColorListChange::Set ? bit : DependencyBits & ~bit, files, masterId, change);
}

void TMusicDatabase::ApplyColorMask(int32_t mask, const TDbIdList& files, int32_t masterId,
                                    TColorListChange change) {
    auto* table = MusicFiles();
    const auto applyToRow = [&] {
        table->Edit();
        const int32_t dependency = static_cast<int32_t>(table->FieldColorFavDependency()->AsInteger());
        const int32_t newDependency = change == TColorListChange::Set ? dependency | mask : dependency & mask;
        table->FieldColorFavDependency()->SetAsInteger(newDependency);
        table->Post();
        table->Edit();
        const int32_t code = static_cast<int32_t>(table->FieldColorFavCode()->AsInteger());
        if (change == TColorListChange::Set)
            table->FieldColorFavCode()->SetAsInteger(code | ColorCodeBit(masterId));
        else if ((newDependency & ListDependencyBits(masterId)) == 0)
            table->FieldColorFavCode()->SetAsInteger(code & CodeBits & ~ColorCodeBit(masterId));
        table->Post();
    };
    for (int i = 0; i < files.Count(); ++i) {
        if (!FindFileRow(files[i].FileId))
            continue;
        const int32_t partner = table->FieldLGReferenceID()->AsInteger();
        applyToRow();
        if (partner != -1 && FindFileRow(partner))
            applyToRow();
    }
}

bool TMusicDatabase::LeftGroup(const TDbId& dbId) {
    Platform::TField* column = GroupColumn(MusicFiles(), dbId.ViewId);
    if (!column || dbId.ViewId == HiddenViewId)
        return false;
    return column->AsInteger() != dbId.GroupId;
}

int32_t TMusicDatabase::GetColorFavoriteMask(const TDbId& dbId, int32_t& dependency) {
    dependency = 0;
    if (IsFavoriteEntry(dbId))
        return ColorCodeBit(dbId.GroupId);
    int32_t viewId = dbId.ViewId;
    int32_t key = dbId.GroupId;
    if (dbId.IsFile() && (dbId.Kind == 2 || dbId.Kind == 3)) {
        // The album or artist named by the file id: the walk ends where that
        // album or artist ends, whatever view the id came from.
        viewId = dbId.Kind == 2 ? AlbumView : ArtistView;
        key = dbId.FileId;
    } else if ((!dbId.IsGroup() && !dbId.IsFile()) || dbId.Kind == 4 || viewId < FolderView ||
               viewId > YearView) {
        return 0;
    }
    int32_t result = CodeBits;
    dependency = DependencyBits;
    auto* files = MusicFiles();
    Activate(files, "");
    TPrimaryOrder restore(files);
    files->SetIndexName(GroupIndexName(viewId));
    Platform::TField* column = GroupColumn(files, viewId);
    if (!files->FindKey({key}))
        return 0;
    for (; !files->Eof() && column->AsInteger() == key; files->Next()) {
        if (files->IsHidden())
            continue;
        const int32_t code = static_cast<int32_t>(files->FieldColorFavCode()->AsInteger());
        if (code == 0)
            return 0;
        result &= code;
        dependency &= static_cast<int32_t>(files->FieldColorFavDependency()->AsInteger());
    }
    return result;
}

int32_t TMusicDatabase::GetGroupColorCode(const TDbId& dbId) {
    if (IsFavoriteEntry(dbId))
        return ColorCodeBit(dbId.GroupId);
    if ((!dbId.IsGroup() && !dbId.IsFile()) || dbId.ViewId < FolderView || dbId.ViewId > YearView)
        return 0;
    int32_t result = CodeBits;
    auto* files = MusicFiles();
    Activate(files, "");
    TPrimaryOrder restore(files);
    files->SetIndexName(GroupIndexName(dbId.ViewId));
    if (!files->FindKey({dbId.GroupId}))
        return 0;
    for (; !files->Eof() && !LeftGroup(dbId); files->Next()) {
        if (files->IsHidden())
            continue;
        if (dbId.ViewId != FolderView && files->FieldLocation()->AsInteger() == DeviceLocation &&
            files->FieldLGReferenceID()->AsInteger() != -1)
            continue;
        const int32_t code = static_cast<int32_t>(files->FieldColorFavCode()->AsInteger());
        if (code == 0)
            return 0;
        result &= code;
    }
    return result;
}

void TMusicPhotoItemTypeEdit::ExpandGroupEntry(uint8_t itemType, int32_t groupKey, TStrings& files) {
    files.Clear();
    auto* database = dynamic_cast<TMusicDatabase*>(Database());
    if (!database || (itemType != 2 && itemType != 3))
        return;
    const int32_t viewId = itemType == 2 ? TMusicDatabase::AlbumView : TMusicDatabase::ArtistView;
    auto* table = database->MusicFiles();
    if (!table->Active())
        table->Open();
    TPrimaryOrder restore(table);
    table->SetIndexName(TMusicDatabase::GroupIndexName(viewId));
    Platform::TField* column = TMusicDatabase::GroupColumn(table, viewId);
    if (!table->FindKey({groupKey}))
        return;
    for (; !table->Eof() && column->AsInteger() == groupKey; table->Next())
        files.Add(table->FieldFileName()->AsString());
}

// ---------------------------------------------------------------- favourites

void TMusicDatabase::FindNearestFavorite(const TDbId& from, const TDbId& toView, TDbId& result) {
    result = TDbId();
    if (toView.ViewId != FavoriteViewId)
        throw EKivFatal(this, "ToView must be favorite view", "FindNearestFavorite");
    if (!from.IsValid())
        throw EKivFatal(this, "FromView is not vaild", "FindNearestFavorite");
    if (!toView.IsValid())
        throw EKivFatal(this, "ToView is not valid", "FindNearestFavorite");
    if (from.FileId == -1)
        return;
    if (from.ViewId == FavoriteViewId) {
        result = toView;
        return;
    }
    TDbIdList lists;
    GetGroupList(TDbId(FavoriteViewId, -1, -1), lists);
    if (lists.Count() == 0)
        return;
    if (toView.IsFile() && lists.IndexOfGroupId(toView.GroupId) >= 0) {
        TDbIdList entries;
        GetFileList(TDbId(FavoriteViewId, toView.GroupId, -1), entries);
        const int at = entries.IndexOf(toView, false);
        int32_t key = 0;
        if (at >= 0 && ResolveFileId(toView, key)) {
            const uint8_t kind = entries[at].Kind;
            bool covers = false;
            if (kind == 2 || kind == 3) {
                TDbId group;
                covers = MakeFileDbId(from.FileId, kind == 2 ? AlbumView : ArtistView, group) &&
                         group.GroupId == key;
            } else {
                covers = from.FileId == key;
            }
            if (covers) {
                result = entries[at];
                return;
            }
        }
    }
    int32_t albumId = -1, artistId = -1;
    const bool known = FindFileRow(from.FileId);
    if (known) {
        albumId = MusicFiles()->FieldAlbumId()->AsInteger();
        artistId = MusicFiles()->FieldArtistId()->AsInteger();
    }
    for (int i = 0; i < lists.Count(); ++i) {
        const int32_t listId = lists[i].GroupId;
        TDbIdList entries;
        GetFileList(TDbId(FavoriteViewId, listId, -1), entries);
        if (entries.Count() == 0)
            continue;
        int32_t detail = FindDetailId(listId, from.FileId, 1);
        if (detail == -1 && known)
            detail = FindDetailId(listId, albumId, 2);
        if (detail == -1 && known)
            detail = FindDetailId(listId, artistId, 3);
        if (detail == -1)
            continue;
        const int at = entries.IndexOf(TDbId(FavoriteViewId, listId, detail), false);
        if (at >= 0) {
            result = entries[at];
            return;
        }
    }
}

void TMusicDatabase::RelinkFavoriteEntries() {
    std::vector<int32_t> lists;
    Activate(m_MastersTable, "");
    for (m_MastersTable->First(); !m_MastersTable->Eof(); m_MastersTable->Next())
        lists.push_back(m_MastersTable->FieldId()->AsInteger());
    std::vector<int32_t> touched;
    TFavoriteBatch batch(*this);
    auto* files = MusicFiles();
    for (int32_t listId : lists) {
        TDbIdList repaired;
        ListEntries(TDbId(FavoriteViewId, listId, -1), repaired);
        auto* details = m_DetailsMasterTable;
        Activate(details, "MasterIndex");
        bool changed = false;
        if (details->FindKey({listId}))
            for (; !details->Eof() && details->FieldMasterId()->AsInteger() == listId; details->Next()) {
                if (details->FieldItemType()->AsInteger() != 1 ||
                    !FindFileRow(details->FieldFileId()->AsInteger()))
                    continue;
                const int32_t partner = files->FieldLGReferenceID()->AsInteger();
                if (files->FieldLocation()->AsInteger() != DeviceLocation || partner == -1 ||
                    !FindFileRow(partner))
                    continue;
                // An entry always names the PC file of a linked pair.
                details->Edit();
                details->FieldFileId()->SetAsInteger(partner);
                details->FieldFilePath()->SetAsString(files->FieldFilePath()->AsString());
                details->Post();
                changed = true;
            }
        if (changed)
            touched.push_back(listId);
    }
    if (!touched.empty())
        QueueFavoriteFiles(touched);
    batch.Commit();
}

bool TMusicDatabase::ApplySearchResult(const TMusicFileRecords& known,
                                       const std::vector<TMusicFileItem>& found) {
    const bool result = TMusicPhotoDatabase::ApplySearchResult(known, found);
    RelinkFavoriteEntries();
    return result;
}

void TMusicDatabase::AddFiles(const std::vector<TMusicFileItem>& items, THideChange hidden) {
    TMusicPhotoDatabase::AddFiles(items, hidden);
    if (ProductType() == DeviceProductType)
        RelinkFavoriteEntries();
}

void TMusicDatabase::GetSharedListEntries(const TDbId& dbId, TDbIdList& list) {
    TDbIdList found;
    auto* details = m_DetailsTable;
    Activate(details, "");
    details->SetFilter("FileId = " + std::to_string(dbId.FileId));
    details->SetFiltered(true);
    try {
        for (details->First(); !details->Eof(); details->Next())
            found.Add(TDbId(FavoriteViewId, details->FieldMasterId()->AsInteger(),
                            details->FieldId()->AsInteger(),
                            static_cast<uint8_t>(details->FieldItemType()->AsInteger())));
    } catch (...) {
        details->SetFiltered(false);
        throw;
    }
    details->SetFiltered(false);
    for (int i = 0; i < found.Count(); ++i)
        if (GetGroupLocationType(found[i]) != LocationTypePc)
            list.Add(found[i]);
}

bool TMusicDatabase::UpdateFavoriteLocationTypes() {
    std::vector<int32_t> shareOnly, both;
    Activate(m_MastersTable, "");
    for (m_MastersTable->First(); !m_MastersTable->Eof(); m_MastersTable->Next()) {
        const int64_t type = m_MastersTable->FieldLocationType()->AsInteger();
        if (m_MastersTable->FieldLocationType()->IsNull())
            continue;
        if (type == LocationTypeDevice)
            shareOnly.push_back(m_MastersTable->FieldId()->AsInteger());
        else if (type == LocationTypeBoth)
            both.push_back(m_MastersTable->FieldId()->AsInteger());
    }
    bool changed = false;
    std::vector<int32_t> touched;
    TFavoriteBatch batch(*this);
    for (int32_t listId : shareOnly) {
        auto* details = m_DetailsMasterTable;
        Activate(details, "MasterIndex");
        while (details->FindKey({listId})) details->Delete();
        Activate(m_MastersTable, "");
        if (m_MastersTable->FindKey({listId}))
            m_MastersTable->Delete();
        touched.push_back(listId);
        changed = true;
    }
    if (both.size() > 4) {
        for (int32_t listId : both) {
            if (listId < 5)
                continue;
            RenewEntryGuids(listId);
            Activate(m_MastersTable, "");
            if (!m_MastersTable->FindKey({listId}))
                continue;
            m_MastersTable->Edit();
            m_MastersTable->FieldLocationType()->SetAsInteger(LocationTypePc);
            m_MastersTable->FieldLocation()->SetAsInteger(LocalLocation);
            m_MastersTable->FieldGUID()->SetAsBytes(NewGuidField());
            m_MastersTable->Post();
            touched.push_back(listId);
        }
        changed = true;
    }
    if (!touched.empty())
        QueueFavoriteFiles(touched);
    batch.Commit();
    return changed;
}

bool TMusicDatabase::HasFavorites() {
    Activate(m_MastersTable, "");
    for (m_MastersTable->First(); !m_MastersTable->Eof(); m_MastersTable->Next())
        if (m_MastersTable->FieldRefCount()->AsInteger() > 0)
            return true;
    return false;
}

void TMusicDatabase::RemoveGroupEntriesForProduct() {
    TMusicPhotoDatabase::RemoveGroupEntriesForProduct();
    if (AnsiCompareText(GetProductName(), LocalColorListProduct) != 0)
        return;
    std::vector<int32_t> lists;
    Activate(m_MastersTable, "");
    for (m_MastersTable->First(); !m_MastersTable->Eof(); m_MastersTable->Next())
        lists.push_back(m_MastersTable->FieldId()->AsInteger());
    std::vector<int32_t> touched;
    TFavoriteBatch batch(*this);
    auto* details = m_DetailsMasterTable;
    for (int32_t listId : lists) {
        Activate(details, "MasterIndex");
        std::vector<int32_t> groupEntries;
        if (details->FindKey({listId}))
            for (; !details->Eof() && details->FieldMasterId()->AsInteger() == listId; details->Next()) {
                const int64_t type = details->FieldItemType()->AsInteger();
                if (type == 2 || type == 3)
                    groupEntries.push_back(details->FieldId()->AsInteger());
            }
        if (groupEntries.empty())
            continue;
        Activate(m_DetailsTable, "");
        for (int32_t detailId : groupEntries)
            if (m_DetailsTable->FindKey({detailId}))
                m_DetailsTable->Delete();
        Activate(m_MastersTable, "");
        if (m_MastersTable->FindKey({listId})) {
            m_MastersTable->Edit();
            m_MastersTable->FieldRefCount()->SetAsInteger(m_MastersTable->FieldRefCount()->AsInteger() -
                                                          static_cast<int64_t>(groupEntries.size()));
            m_MastersTable->Post();
        }
        touched.push_back(listId);
    }
    if (!touched.empty())
        QueueFavoriteFiles(touched);
    batch.Commit();
}
