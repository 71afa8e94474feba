// TMusicDatabase: PC files paired with their copies on the music centre's
// share (each row's LGReferenceID names the other; the pair counts once, through
// the PC file), and the queries that tell where a file or a group lies.

#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/MusicDatabase.h"
#include "Platform/Text/TextUtils.h"

void TMusicDatabase::LinkNewFile(int32_t fileId) {
    auto* files = MusicFiles();
    if (!FindFileRow(fileId))
        return;
    const int32_t genreId = files->FieldGenreId()->AsInteger();
    const int32_t letterId = files->FieldLetterId()->AsInteger();
    const int32_t yearId = files->FieldYearId()->AsInteger();
    const int32_t albumId = files->FieldAlbumId()->AsInteger();
    const int32_t artistId = files->FieldArtistId()->AsInteger();
    if (LinkFile(fileId)) {
        ChangeRefCount(m_ArtistsTable, artistId, -1);
        ChangeRefCount(m_AlbumsTable, albumId, -1);
        ChangeRefCount(m_YearsTable, yearId, -1);
        ChangeRefCount(m_GenreTable, genreId, -1);
        ChangeRefCount(m_LettersTable, letterId, -1);
    } else if (FindFileRow(fileId) && files->IsHidden()) {
        ChangeHiddenCount(m_ArtistsTable, artistId, THideChange::Hide);
        ChangeHiddenCount(m_AlbumsTable, albumId, THideChange::Hide);
        ChangeHiddenCount(m_YearsTable, yearId, THideChange::Hide);
        ChangeHiddenCount(m_GenreTable, genreId, THideChange::Hide);
        ChangeHiddenCount(m_LettersTable, letterId, THideChange::Hide);
    }
    NoteChangedGroups(genreId, albumId, artistId, letterId, yearId);
}

void TMusicDatabase::CopyToLinkedCopy(int32_t fileId) {
    auto* files = MusicFiles();
    if (!FindFileRow(fileId))
        return;
    const int32_t genreId = files->FieldGenreId()->AsInteger();
    const int32_t letterId = files->FieldLetterId()->AsInteger();
    const int32_t yearId = files->FieldYearId()->AsInteger();
    const int32_t albumId = files->FieldAlbumId()->AsInteger();
    const int32_t artistId = files->FieldArtistId()->AsInteger();
    const int32_t linkId = files->FieldLGReferenceID()->AsInteger();
    if (linkId != -1) {
        const bool tagTitle = files->FieldTagTitle()->AsBoolean();
        const std::string name = files->FieldFileName()->AsString();
        const std::string attributes = files->FieldAttributes()->AsBytes();
        const int64_t track = files->FieldTrack()->AsInteger();
        const int64_t bitrate = files->FieldBitrate()->AsInteger();
        const int64_t length = files->FieldLength()->AsInteger();
        const int32_t hiddenId = files->FieldHiddenId()->AsInteger();
        const int64_t code = files->FieldColorFavCode()->AsInteger();
        if (FindFileRow(linkId)) {
            files->Edit();
            files->FieldAttributes()->SetAsBytes(attributes);
            // A copy the location filter hid stays as the filter left it.
            if (files->FieldHiddenId()->AsInteger() != 0)
                files->FieldHiddenId()->SetAsInteger(hiddenId);
            files->FieldTagTitle()->SetAsBoolean(tagTitle);
            files->FieldFileName()->SetAsString(name);
            files->FieldTrack()->SetAsInteger(track);
            files->FieldBitrate()->SetAsInteger(bitrate);
            files->FieldLength()->SetAsInteger(length);
            files->FieldArtistId()->SetAsInteger(artistId);
            files->FieldAlbumId()->SetAsInteger(albumId);
            files->FieldGenreId()->SetAsInteger(genreId);
            files->FieldYearId()->SetAsInteger(yearId);
            files->FieldLetterId()->SetAsInteger(letterId);
            files->FieldColorFavCode()->SetAsInteger(code);
            files->Post();
        }
    }
    NoteChangedGroups(genreId, albumId, artistId, letterId, yearId);
}

void TMusicDatabase::UnlinkAfterRemove(int32_t genreId, int32_t letterId, int32_t linkId, int32_t artistId,
                                       int32_t albumId, int32_t yearId) {
    auto* files = MusicFiles();
    int32_t partner = -1;
    bool partnerOnShare = false;
    if (linkId != -1 && FindFileRow(linkId)) {
        partnerOnShare = files->FieldLocation()->AsInteger() == DeviceLocation;
        files->Edit();
        files->FieldLGReferenceID()->SetAsInteger(-1);
        if (!partnerOnShare && AnsiCompareText(GetProductName(), LocalColorListProduct) != 0)
            files->FieldColorFavCode()->SetAsInteger(0);
        files->Post();
        partner = linkId;
    }
    if (!ChangedGroups)
        return;
    NoteChangedGroups(genreId, albumId, artistId, letterId, yearId);
    if (partner != -1 && partnerOnShare)
        LinkNewFile(partner);
    if (IsArtistEmpty(artistId))
        RemoveFileFromFavorites(artistId, 3);
    if (IsAlbumEmpty(albumId))
        RemoveFileFromFavorites(albumId, 2);
}

bool TMusicDatabase::ImportFile(const std::string& sourcePath, const std::string& newPath) {
    Activate(m_FilePathTable, "PathIndex");
    if (m_FilePathTable->FindKey({newPath}))
        return false;
    TDbId source;
    GetDbIdOfPath(sourcePath, FolderView, source);
    auto* files = MusicFiles();
    if (!source.IsFile() || !FindFileRow(source.FileId))
        return false;
    if (files->FieldLGReferenceID()->AsInteger() != -1) {
        TMusicFileItem item;
        GetFileItem(source, item);
        item.Path = newPath;
        AddFile(item);
        return true;
    }
    auto* from = static_cast<TMusicFilesTable*>(m_FilePathTable);
    Activate(from, "PathIndex");
    if (!from->FindKey({sourcePath}))
        return false;
    const int32_t sourceKey = from->FieldId()->AsInteger();
    const int32_t genreId = from->FieldGenreId()->AsInteger();
    const int32_t letterId = from->FieldLetterId()->AsInteger();
    const int32_t yearId = from->FieldYearId()->AsInteger();
    const int32_t albumId = from->FieldAlbumId()->AsInteger();
    const int32_t artistId = from->FieldArtistId()->AsInteger();
    const int32_t hiddenId = from->FieldHiddenId()->AsInteger();
    const bool tagTitle = from->FieldTagTitle()->AsBoolean();
    const std::string name = from->FieldFileName()->AsString();
    const int64_t track = from->FieldTrack()->AsInteger();
    const int64_t bitrate = from->FieldBitrate()->AsInteger();
    const int64_t length = from->FieldLength()->AsInteger();
    const std::string attributes = from->FieldAttributes()->AsBytes();
    const std::string checksum = from->FieldChecksum()->AsBytes();
    const int64_t code = from->FieldColorFavCode()->AsInteger();
    const int32_t folderId = AddFolder(newPath);
    const uint8_t location = TDriveKindClass().GetDriveKind(newPath.empty() ? '\0' : newPath[0]);
    Activate(files, "");
    files->Insert();
    files->FieldTagTitle()->SetAsBoolean(tagTitle);
    files->FieldFileName()->SetAsString(name);
    files->FieldFilePath()->SetAsString(newPath);
    files->FieldTrack()->SetAsInteger(track);
    files->FieldBitrate()->SetAsInteger(bitrate);
    files->FieldLength()->SetAsInteger(length);
    files->FieldAttributes()->SetAsBytes(attributes);
    files->FieldChecksum()->SetAsBytes(checksum);
    files->FieldFolderId()->SetAsInteger(folderId);
    files->FieldAlbumId()->SetAsInteger(albumId);
    files->FieldArtistId()->SetAsInteger(artistId);
    files->FieldGenreId()->SetAsInteger(genreId);
    files->FieldYearId()->SetAsInteger(yearId);
    files->FieldLetterId()->SetAsInteger(letterId);
    files->FieldHiddenId()->SetAsInteger(hiddenId);
    files->FieldColorFavCode()->SetAsInteger(code);
    files->FieldColorFavDependency()->SetAsInteger(0);
    files->FieldLocation()->SetAsInteger(location);
    files->FieldLGReferenceID()->SetAsInteger(sourceKey);
    files->Post();
    const int32_t newKey = files->FieldId()->AsInteger();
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
    if (FindFileRow(sourceKey)) {
        files->Edit();
        files->FieldLGReferenceID()->SetAsInteger(newKey);
        files->Post();
    }
    NoteChangedGroups(genreId, albumId, artistId, letterId, yearId);
    return true;
}

int32_t TMusicDatabase::RegisterDeviceCopyOf(const std::string& localPath, const std::string& devicePath) {
    auto* paths = static_cast<TMusicFilesTable*>(m_FilePathTable);
    auto* files = MusicFiles();
    Activate(paths, "PathIndex");
    if (!paths->FindKey({devicePath}))
        return -1;
    const int32_t copyKey = paths->FieldId()->AsInteger();
    const int32_t former = paths->FieldLGReferenceID()->AsInteger();
    const int32_t copyHidden = paths->FieldHiddenId()->AsInteger();
    const int32_t copyFolder = paths->FieldFolderId()->AsInteger();
    // The PC file is looked up first: unlinking the former partner for a
    // PC file that is not there would leave the copy naming a partner that no
    // longer names it.
    if (!paths->FindKey({localPath}))
        return former;
    const int32_t localKey = paths->FieldId()->AsInteger();
    if (former != -1 && former != localKey && FindFileRow(former)) {
        files->Edit();
        files->FieldLGReferenceID()->SetAsInteger(-1);
        files->Post();
    }
    if (!FindFileRow(localKey))
        return former;
    const int32_t genreId = files->FieldGenreId()->AsInteger();
    const int32_t letterId = files->FieldLetterId()->AsInteger();
    const int32_t yearId = files->FieldYearId()->AsInteger();
    const int32_t albumId = files->FieldAlbumId()->AsInteger();
    const int32_t artistId = files->FieldArtistId()->AsInteger();
    const bool tagTitle = files->FieldTagTitle()->AsBoolean();
    const std::string attributes = files->FieldAttributes()->AsBytes();
    const int64_t track = files->FieldTrack()->AsInteger();
    const int64_t bitrate = files->FieldBitrate()->AsInteger();
    const int64_t length = files->FieldLength()->AsInteger();
    const int32_t localHidden = files->FieldHiddenId()->AsInteger();
    const std::string checksum = files->FieldChecksum()->AsBytes();
    files->Edit();
    files->FieldLGReferenceID()->SetAsInteger(copyKey);
    files->Post();
    if (!FindFileRow(copyKey))
        return former;
    const int32_t copyGenre = files->FieldGenreId()->AsInteger();
    const int32_t copyLetter = files->FieldLetterId()->AsInteger();
    const int32_t copyYear = files->FieldYearId()->AsInteger();
    const int32_t copyAlbum = files->FieldAlbumId()->AsInteger();
    const int32_t copyArtist = files->FieldArtistId()->AsInteger();
    if (former == -1) {
        // Until now the copy counted on its own; from now on through the PC file.
        ChangeRefCount(m_ArtistsTable, copyArtist, -1);
        ChangeRefCount(m_AlbumsTable, copyAlbum, -1);
        ChangeRefCount(m_YearsTable, copyYear, -1);
        ChangeRefCount(m_GenreTable, copyGenre, -1);
        ChangeRefCount(m_LettersTable, copyLetter, -1);
        // A linked copy was never counted hidden, so only a copy that
        // counted gives its hidden part back.
        if (copyHidden != -1) {
            ChangeHiddenCount(m_ArtistsTable, copyArtist, THideChange::Unhide);
            ChangeHiddenCount(m_AlbumsTable, copyAlbum, THideChange::Unhide);
            ChangeHiddenCount(m_YearsTable, copyYear, THideChange::Unhide);
            ChangeHiddenCount(m_GenreTable, copyGenre, THideChange::Unhide);
            ChangeHiddenCount(m_LettersTable, copyLetter, THideChange::Unhide);
            if (copyHidden > 0)
                ReleaseHiddenNameRef(copyHidden, "", TKeepSameName::No);
        }
    }
    if (localHidden != -1 && copyHidden == -1)
        ChangeHiddenCount(m_FoldersTable, copyFolder, THideChange::Hide);
    else if (localHidden == -1 && copyHidden != -1)
        ChangeHiddenCount(m_FoldersTable, copyFolder, THideChange::Unhide);
    FindFileRow(copyKey);
    files->Edit();
    files->FieldAttributes()->SetAsBytes(attributes);
    files->FieldTagTitle()->SetAsBoolean(tagTitle);
    files->FieldTrack()->SetAsInteger(track);
    files->FieldBitrate()->SetAsInteger(bitrate);
    files->FieldLength()->SetAsInteger(length);
    files->FieldArtistId()->SetAsInteger(artistId);
    files->FieldAlbumId()->SetAsInteger(albumId);
    files->FieldGenreId()->SetAsInteger(genreId);
    files->FieldYearId()->SetAsInteger(yearId);
    files->FieldLetterId()->SetAsInteger(letterId);
    files->FieldChecksum()->SetAsBytes(checksum);
    files->FieldLGReferenceID()->SetAsInteger(localKey);
    files->FieldHiddenId()->SetAsInteger(localHidden);
    files->Post();
    TDbIdList groups;
    groups.AddItem(GenreView, genreId, -1, "", "", 0, 0);
    groups.AddItem(AlbumView, albumId, -1, "", "", 0, 0);
    groups.AddItem(ArtistView, artistId, -1, "", "", 0, 0);
    groups.AddItem(LetterView, letterId, -1, "", "", 0, 0);
    groups.AddItem(YearView, yearId, -1, "", "", 0, 0);
    UpdateGroups(groups);
    return former;
}

// ---------------------------------------------------------------- queries

int32_t TMusicDatabase::GetGroupLocationType(const TDbId& dbId) {
    try {
        if (dbId.ViewId == FavoriteViewId) {
            Activate(m_MastersTable, "");
            return m_MastersTable->FindKey({dbId.GroupId}) ? m_MastersTable->FieldLocationType()->AsInteger()
                                                           : 0;
        }
        TMediaSubTable* table = GroupTable(dbId.ViewId);
        if (!table)
            return 0;
        Activate(table, "");
        return table->FindKey({dbId.GroupId}) ? table->FieldByName("LocationType")->AsInteger() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

uint8_t TMusicDatabase::GetFileLocationKind(const TDbId& dbId) {
    try {
        int32_t fileId = dbId.FileId;
        if (dbId.ViewId == FavoriteViewId) {
            Activate(m_DetailsTable, "");
            if (!m_DetailsTable->FindKey({dbId.FileId}))
                return 0;
            fileId = m_DetailsTable->FieldFileId()->AsInteger();
        }
        if (!FindFileRow(fileId))
            return 0;
        return static_cast<uint8_t>(FileKind());
    } catch (const std::exception&) {
        return 0;
    }
}

bool TMusicDatabase::GroupHasFiles(const TDbId& dbId, const std::string& condition) {
    std::string column;
    switch (dbId.ViewId) {
        case FolderView:
            column = "FolderId";
            break;
        case AlbumView:
            column = "AlbumId";
            break;
        case ArtistView:
            column = "ArtistId";
            break;
        case GenreView:
            column = "GenreId";
            break;
        case LetterView:
            column = "LetterId";
            break;
        case YearView:
            column = "YearId";
            break;
        default:
            break;
    }
    // A cursor of its own, so that the shared cursors keep their positions.
    TMusicFilesTable files(&Engine(), m_FileTable->TableName(), "MusicFiles");
    files.Open();
    if (!column.empty()) {
        files.SetFilter(column + " = " + std::to_string(dbId.GroupId) + condition);
        files.SetFiltered(true);
    }
    const bool any = files.RecordCount() > 0;
    files.Close();
    return any;
}

bool TMusicDatabase::GroupHasLocalOnlyFiles(const TDbId& dbId) {
    return GroupHasFiles(dbId, " and LGReferenceID = -1 and HiddenId = -1 and Location <> 6");
}

bool TMusicDatabase::GroupHasDeviceOnlyFiles(const TDbId& dbId) {
    return GroupHasFiles(dbId, " and LGReferenceID = -1 and HiddenId = -1 and Location = 6");
}

bool TMusicDatabase::GroupHasLinkedFiles(const TDbId& dbId) {
    return GroupHasFiles(dbId, " and HiddenId = -1 and LGReferenceID <> -1");
}
