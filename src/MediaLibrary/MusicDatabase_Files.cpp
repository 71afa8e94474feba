// TMusicDatabase: songs entering, changing in and leaving the database, the
// category rows they refer to with their counters, the colour bits a song
// inherits from its album and artist, and the location type of a category.

#include <array>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/MusicDatabase.h"
#include "Platform/Text/TextUtils.h"

namespace {

// The product whose PC files are paired with their copies on the share.
constexpr uint8_t DeviceProductType = 2;

std::string ChecksumBytes(const TMusicFileItem& item) {
    return std::string(reinterpret_cast<const char*>(item.Checksum.data()), item.Checksum.size());
}

std::string Padded(std::string bytes, size_t size) {
    bytes.resize(size, '\0');
    return bytes;
}

}  // namespace

// ------------------------------------------------------------ category rows

namespace {

int32_t AddNamedRef(TNameMediaSubTable* table, const std::string& index, const std::string& name) {
    if (!table->Active())
        table->Open();
    table->SetIndexName(index);
    if (table->FindKey({name})) {
        table->Edit();
        table->FieldRefCount()->SetAsInteger(table->FieldRefCount()->AsInteger() + 1);
    } else {
        table->Insert();
        table->FieldRefCount()->SetAsInteger(1);
        table->FieldName()->SetAsString(name);
        table->FieldHiddenCount()->SetAsInteger(0);
        table->FieldByName("LocationType")->SetAsInteger(LocationTypePc);
    }
    table->Post();
    return table->FieldId()->AsInteger();
}

}  // namespace

int32_t TMusicDatabase::AddAlbumRef(const std::string& name) {
    return AddNamedRef(m_AlbumsNameTable, "AlbumNameIndex", name);
}

int32_t TMusicDatabase::AddArtistRef(const std::string& name) {
    return AddNamedRef(m_ArtistsNameTable, "ArtistNameIndex", name);
}

int32_t TMusicDatabase::AddGenreRef(const std::string& name) {
    return AddNamedRef(m_GenreNameTable, "GenreNameIndex", name);
}

int32_t TMusicDatabase::AddYearRef(int32_t number) {
    auto* table = m_YearsNumberTable;
    Activate(table, "YearIndex");
    if (table->FindKey({number})) {
        table->Edit();
        table->FieldRefCount()->SetAsInteger(table->FieldRefCount()->AsInteger() + 1);
    } else {
        table->Insert();
        table->FieldRefCount()->SetAsInteger(1);
        table->FieldNumber()->SetAsInteger(number);
        table->FieldHiddenCount()->SetAsInteger(0);
        table->FieldLocationType()->SetAsInteger(LocationTypePc);
    }
    table->Post();
    return table->FieldId()->AsInteger();
}

namespace {

// Lowers the row's counters or deletes it; answers whether a visible file is
// left (false also when the row went).
bool LowerCategoryRow(TMediaSubTable* table, TWasHidden wasHidden, bool& deleted) {
    const int32_t refCount = table->FieldRefCount()->AsInteger();
    deleted = refCount < 2;
    if (deleted) {
        table->Delete();
        return false;
    }
    table->Edit();
    table->FieldRefCount()->SetAsInteger(refCount - 1);
    if (wasHidden == TWasHidden::Yes)
        table->FieldHiddenCount()->SetAsInteger(table->FieldHiddenCount()->AsInteger() - 1);
    const bool visibleLeft =
        table->FieldRefCount()->AsInteger() - table->FieldHiddenCount()->AsInteger() >= 1;
    table->Post();
    return visibleLeft;
}

}  // namespace

bool TMusicDatabase::ReleaseGenreRef(int32_t id, const std::string& name, TWasHidden wasHidden,
                                     TKeepSameName keep) {
    Activate(m_GenreTable, "");
    if (!m_GenreTable->FindKey({id}))
        return true;
    if (keep == TKeepSameName::Yes && AnsiCompareText(m_GenreTable->FieldName()->AsString(), name) == 0)
        return false;
    bool deleted = false;
    LowerCategoryRow(m_GenreTable, wasHidden, deleted);
    return true;
}

bool TMusicDatabase::ReleaseYearRef(int32_t id, int32_t number, TWasHidden wasHidden, TKeepSameName keep) {
    Activate(m_YearsTable, "");
    if (!m_YearsTable->FindKey({id}))
        return true;
    if (keep == TKeepSameName::Yes && m_YearsTable->FieldNumber()->AsInteger() == number)
        return false;
    bool deleted = false;
    LowerCategoryRow(m_YearsTable, wasHidden, deleted);
    return true;
}

bool TMusicDatabase::ReleaseAlbumRef(int32_t id, const std::string& name, TWasHidden wasHidden,
                                     TKeepSameName keep) {
    Activate(m_AlbumsTable, "");
    if (!m_AlbumsTable->FindKey({id}))
        return true;
    if (keep == TKeepSameName::Yes && AnsiCompareText(m_AlbumsTable->FieldName()->AsString(), name) == 0)
        return false;
    ApplyColorInheritance(2, TInheritance::Remove);
    Activate(m_AlbumsTable, "");
    if (!m_AlbumsTable->FindKey({id}))
        return true;
    bool deleted = false;
    if (!LowerCategoryRow(m_AlbumsTable, wasHidden, deleted))
        RemoveFileFromFavorites(id, 2);
    return true;
}

bool TMusicDatabase::ReleaseArtistRef(int32_t id, const std::string& name, TWasHidden wasHidden,
                                      TKeepSameName keep) {
    Activate(m_ArtistsTable, "");
    if (!m_ArtistsTable->FindKey({id}))
        return true;
    if (keep == TKeepSameName::Yes && AnsiCompareText(m_ArtistsTable->FieldName()->AsString(), name) == 0)
        return false;
    ApplyColorInheritance(3, TInheritance::Remove);
    Activate(m_ArtistsTable, "");
    if (!m_ArtistsTable->FindKey({id}))
        return true;
    bool deleted = false;
    if (!LowerCategoryRow(m_ArtistsTable, wasHidden, deleted))
        RemoveFileFromFavorites(id, 3);
    return true;
}

void TMusicDatabase::ChangeRefCount(TMediaSubTable* table, int32_t id, int increment) {
    Activate(table, "");
    if (!table->FindKey({id}))
        return;
    table->Edit();
    table->FieldRefCount()->SetAsInteger(table->FieldRefCount()->AsInteger() + (increment > 0 ? 1 : -1));
    table->Post();
}

bool TMusicDatabase::IsArtistEmpty(int32_t artistId) {
    Activate(m_ArtistsTable, "");
    if (!m_ArtistsTable->FindKey({artistId}))
        return false;
    return m_ArtistsTable->FieldRefCount()->AsInteger() - m_ArtistsTable->FieldHiddenCount()->AsInteger() <=
           0;
}

bool TMusicDatabase::IsAlbumEmpty(int32_t albumId) {
    Activate(m_AlbumsTable, "");
    if (!m_AlbumsTable->FindKey({albumId}))
        return false;
    return m_AlbumsTable->FieldRefCount()->AsInteger() - m_AlbumsTable->FieldHiddenCount()->AsInteger() <= 0;
}

// ------------------------------------------------------------ colour bits

int32_t TMusicDatabase::ColorCodeBit(int32_t listId) {
    static constexpr std::array<int32_t, 4> Codes = {4, 1, 2, 8};
    return listId >= 1 && listId <= 4 ? Codes[static_cast<size_t>(listId - 1)] : 0;
}

int32_t TMusicDatabase::ColorDependencyBit(int32_t listId, TColorLevel level) {
    // The lists' three dependency bits start at 0x40, 0x1, 0x8, 0x200.
    static constexpr std::array<int32_t, 4> Firsts = {0x40, 0x1, 0x8, 0x200};
    if (listId < 1 || listId > 4)
        return 0;
    return Firsts[static_cast<size_t>(listId - 1)] << static_cast<int>(level);
}

void TMusicDatabase::ApplyColorInheritance(int32_t itemType, TInheritance change) {
    const auto state = m_FileTable->State();
    if (state != Platform::TDataSetState::dsEdit && state != Platform::TDataSetState::dsInsert)
        return;
    auto* files = MusicFiles();
    int32_t key = files->FieldId()->AsInteger();
    TColorLevel level = TColorLevel::File;
    if (itemType == 2) {
        key = files->FieldAlbumId()->AsInteger();
        level = TColorLevel::Album;
    } else if (itemType == 3) {
        key = files->FieldArtistId()->AsInteger();
        level = TColorLevel::Artist;
    }
    auto* details = m_DetailsMasterFileItemTypeTable;
    Activate(details, "MasterFileItemTypeIndex");
    int32_t code = files->FieldColorFavCode()->AsInteger();
    int32_t dependency = files->FieldColorFavDependency()->AsInteger();
    // One probe for the four lists: most songs are in none of them, and
    // nothing here needs the detail rows themselves.
    const std::vector<bool> inList = details->HasKeys({1, 2, 3, 4}, {key, itemType});
    for (int32_t list = 1; list <= 4; ++list) {
        if (!inList[static_cast<size_t>(list - 1)])
            continue;
        const int32_t bit = ColorDependencyBit(list, level);
        if (change == TInheritance::Add) {
            dependency |= bit;
            code |= ColorCodeBit(list);
        } else {
            dependency &= ~bit;
            const int32_t all = ColorDependencyBit(list, TColorLevel::File) |
                                ColorDependencyBit(list, TColorLevel::Album) |
                                ColorDependencyBit(list, TColorLevel::Artist);
            if ((dependency & all) == 0)
                code &= ~ColorCodeBit(list);
        }
    }
    files->FieldColorFavCode()->SetAsInteger(code);
    files->FieldColorFavDependency()->SetAsInteger(dependency);
}

// ------------------------------------------------------------------ songs

int32_t TMusicDatabase::AddFile(const TMusicFileItem& item) {
    Activate(m_FilePathTable, "PathIndex");
    if (m_FilePathTable->FindKey({item.Path}))
        return m_FilePathTable->FieldId()->AsInteger();
    std::string name, letter;
    const bool tagTitle = MakeNameAndLetter(item.Path, item.Texts[0], name, letter);
    const int32_t folderId = AddFolder(item.Path);
    const int32_t albumId = AddAlbumRef(item.Texts[2]);
    const int32_t artistId = AddArtistRef(item.Texts[1]);
    const int32_t genreId = AddGenreRef(item.Texts[4]);
    const int32_t yearId = AddYearRef(item.Numbers[0]);
    const int32_t letterId = AddLetterRef(letter);
    const uint8_t location = DriveKinds
                                 ? DriveKinds->GetDriveKind(item.Path.empty() ? '\0' : item.Path[0])
                                 : TDriveKindClass().GetDriveKind(item.Path.empty() ? '\0' : item.Path[0]);
    auto* files = MusicFiles();
    Activate(files, "");
    files->Insert();
    files->FieldTagTitle()->SetAsBoolean(tagTitle);
    files->FieldFileName()->SetAsString(name);
    files->FieldFilePath()->SetAsString(item.Path);
    files->FieldTrack()->SetAsInteger(item.Numbers[1]);
    files->FieldBitrate()->SetAsInteger(item.Numbers[2]);
    files->FieldLength()->SetAsInteger(item.Numbers[3]);
    files->FieldAttributes()->SetAsBytes(MakeStampBlock(item));
    files->FieldChecksum()->SetAsBytes(ChecksumBytes(item));
    files->FieldColorFavCode()->SetAsInteger(0);
    files->FieldColorFavDependency()->SetAsInteger(0);
    files->FieldFolderId()->SetAsInteger(folderId);
    files->FieldAlbumId()->SetAsInteger(albumId);
    files->FieldArtistId()->SetAsInteger(artistId);
    files->FieldGenreId()->SetAsInteger(genreId);
    files->FieldYearId()->SetAsInteger(yearId);
    files->FieldLetterId()->SetAsInteger(letterId);
    files->FieldHiddenId()->SetAsInteger(-1);
    files->FieldLocation()->SetAsInteger(location);
    files->FieldLGReferenceID()->SetAsInteger(-1);
    ApplyColorInheritance(2, TInheritance::Add);
    ApplyColorInheritance(3, TInheritance::Add);
    files->Post();
    const int32_t key = files->FieldId()->AsInteger();
    if (ProductTypeOfBatch() == DeviceProductType)
        LinkNewFile(key);
    return key;
}

void TMusicDatabase::UpdateFile(const TMusicFileRecord& record, const TMusicFileItem& item) {
    auto* files = MusicFiles();
    if (!FindFileRow(record.FileId))
        return;
    const int32_t key = record.FileId;
    if (Padded(files->FieldChecksum()->AsBytes(), ChecksumSize) != ChecksumBytes(item)) {
        RemoveFile(key, TFavoriteEntries::Remove);
        AddFile(item);
        return;
    }
    if (files->FieldLGReferenceID()->AsInteger() != -1 &&
        files->FieldLocation()->AsInteger() == DeviceLocation)
        return;
    const int32_t genreId = files->FieldGenreId()->AsInteger();
    const int32_t letterId = files->FieldLetterId()->AsInteger();
    const int32_t yearId = files->FieldYearId()->AsInteger();
    const int32_t albumId = files->FieldAlbumId()->AsInteger();
    const int32_t artistId = files->FieldArtistId()->AsInteger();
    const TWasHidden wasHidden = files->IsHidden() ? TWasHidden::Yes : TWasHidden::No;
    std::string name, letter;
    const bool tagTitle = MakeNameAndLetter(item.Path, item.Texts[0], name, letter);
    const uint8_t location = DriveKinds
                                 ? DriveKinds->GetDriveKind(item.Path.empty() ? '\0' : item.Path[0])
                                 : TDriveKindClass().GetDriveKind(item.Path.empty() ? '\0' : item.Path[0]);
    files->Edit();
    files->FieldAttributes()->SetAsBytes(MakeStampBlock(item));
    files->FieldLocation()->SetAsInteger(location);
    files->FieldTagTitle()->SetAsBoolean(tagTitle);
    if (files->FieldFileName()->AsString() != name) {
        files->FieldFileName()->SetAsString(name);
        ApplyColorInheritance(1, TInheritance::Remove);
        RemoveFileFromFavorites(key, 1);
        if (ReleaseLetterRef(letterId, letter, TKeepSameName::Yes, wasHidden)) {
            const int32_t newLetter = AddLetterRef(letter);
            files->FieldLetterId()->SetAsInteger(newLetter);
            if (wasHidden == TWasHidden::Yes)
                ChangeHiddenCount(m_LettersTable, newLetter, THideChange::Hide);
        }
    }
    files->FieldTrack()->SetAsInteger(item.Numbers[1]);
    files->FieldBitrate()->SetAsInteger(item.Numbers[2]);
    files->FieldLength()->SetAsInteger(item.Numbers[3]);
    if (ReleaseArtistRef(artistId, item.Texts[1], wasHidden, TKeepSameName::Yes)) {
        const int32_t id = AddArtistRef(item.Texts[1]);
        files->FieldArtistId()->SetAsInteger(id);
        ApplyColorInheritance(3, TInheritance::Add);
        if (wasHidden == TWasHidden::Yes)
            ChangeHiddenCount(m_ArtistsTable, id, THideChange::Hide);
    }
    if (ReleaseAlbumRef(albumId, item.Texts[2], wasHidden, TKeepSameName::Yes)) {
        const int32_t id = AddAlbumRef(item.Texts[2]);
        files->FieldAlbumId()->SetAsInteger(id);
        ApplyColorInheritance(2, TInheritance::Add);
        if (wasHidden == TWasHidden::Yes)
            ChangeHiddenCount(m_AlbumsTable, id, THideChange::Hide);
    }
    if (ReleaseGenreRef(genreId, item.Texts[4], wasHidden, TKeepSameName::Yes)) {
        const int32_t id = AddGenreRef(item.Texts[4]);
        files->FieldGenreId()->SetAsInteger(id);
        if (wasHidden == TWasHidden::Yes)
            ChangeHiddenCount(m_GenreTable, id, THideChange::Hide);
    }
    if (ReleaseYearRef(yearId, item.Numbers[0], wasHidden, TKeepSameName::Yes)) {
        const int32_t id = AddYearRef(item.Numbers[0]);
        files->FieldYearId()->SetAsInteger(id);
        if (wasHidden == TWasHidden::Yes)
            ChangeHiddenCount(m_YearsTable, id, THideChange::Hide);
    }
    files->Post();
    if (ChangedGroups && ProductTypeOfBatch() == DeviceProductType) {
        CopyToLinkedCopy(key);
        NoteChangedGroups(genreId, albumId, artistId, letterId, yearId);
    }
}

void TMusicDatabase::RemoveFile(int32_t fileId, TFavoriteEntries) {
    auto* files = MusicFiles();
    if (!FindFileRow(fileId))
        return;
    const TWasHidden wasHidden = files->IsHidden() ? TWasHidden::Yes : TWasHidden::No;
    const int32_t genreId = files->FieldGenreId()->AsInteger();
    const int32_t letterId = files->FieldLetterId()->AsInteger();
    const int32_t yearId = files->FieldYearId()->AsInteger();
    const int32_t albumId = files->FieldAlbumId()->AsInteger();
    const int32_t artistId = files->FieldArtistId()->AsInteger();
    const int32_t hiddenId = files->FieldHiddenId()->AsInteger();
    const int32_t folderId = files->FieldFolderId()->AsInteger();
    const int32_t linkId = files->FieldLGReferenceID()->AsInteger();
    const bool onShare = files->FieldLocation()->AsInteger() == DeviceLocation;
    if (linkId == -1) {
        ReleaseGenreRef(genreId, "", wasHidden, TKeepSameName::No);
        ReleaseLetterRef(letterId, "", TKeepSameName::No, wasHidden);
        ReleaseYearRef(yearId, 0, wasHidden, TKeepSameName::No);
        ReleaseAlbumRef(albumId, "", wasHidden, TKeepSameName::No);
        ReleaseArtistRef(artistId, "", wasHidden, TKeepSameName::No);
    } else if (!onShare && wasHidden == TWasHidden::Yes && ProductTypeOfBatch() == DeviceProductType) {
        // The categories go on counting the pair through the share copy,
        // which is offered for linking again and counted by its own hidden
        // state then; the PC file's hidden part leaves with it.
        ChangeHiddenCount(m_ArtistsTable, artistId, THideChange::Unhide);
        ChangeHiddenCount(m_AlbumsTable, albumId, THideChange::Unhide);
        ChangeHiddenCount(m_YearsTable, yearId, THideChange::Unhide);
        ChangeHiddenCount(m_GenreTable, genreId, THideChange::Unhide);
        ChangeHiddenCount(m_LettersTable, letterId, THideChange::Unhide);
    }
    ReleaseFolder(folderId, wasHidden);
    if (wasHidden == TWasHidden::Yes && linkId == -1)
        ReleaseHiddenNameRef(hiddenId, "", TKeepSameName::No);
    RemoveFileFromFavorites(fileId, 1);
    if (FindFileRow(fileId))
        files->Delete();
    if (ProductTypeOfBatch() == DeviceProductType)
        UnlinkAfterRemove(genreId, letterId, linkId, artistId, albumId, yearId);
}

bool TMusicDatabase::GetFileItem(const TDbId& dbId, TMusicFileItem& item) {
    item = TMusicFileItem();
    if (!dbId.IsFile())
        return false;
    TDbIdList children;
    GetChildren(dbId, children);
    if (children.Count() != 1 || !FindFileRow(children[0].FileId))
        return false;
    auto* files = MusicFiles();
    item.Path = files->FieldFilePath()->AsString();
    item.Texts[0] = files->FieldFileName()->AsString();
    item.Numbers[1] = static_cast<int32_t>(files->FieldTrack()->AsInteger());
    item.Numbers[3] = static_cast<int32_t>(files->FieldLength()->AsInteger());
    item.Numbers[2] = static_cast<int32_t>(files->FieldBitrate()->AsInteger());
    TMusicFileRecord stamp;
    ReadStampBlock(Padded(files->FieldAttributes()->AsBytes(), StampBlockSize), stamp);
    item.LastWriteTime = stamp.LastWriteTime;
    item.CreationTime = stamp.CreationTime;
    item.Size = stamp.Size;
    item.LastAccessTime = stamp.LastAccessTime;
    const std::string checksum = Padded(files->FieldChecksum()->AsBytes(), ChecksumSize);
    std::copy(checksum.begin(), checksum.end(), item.Checksum.begin());
    const int32_t albumId = files->FieldAlbumId()->AsInteger();
    const int32_t artistId = files->FieldArtistId()->AsInteger();
    const int32_t genreId = files->FieldGenreId()->AsInteger();
    const int32_t yearId = files->FieldYearId()->AsInteger();
    Activate(m_AlbumsTable, "");
    if (m_AlbumsTable->FindKey({albumId}))
        item.Texts[2] = m_AlbumsTable->FieldName()->AsString();
    Activate(m_ArtistsTable, "");
    if (m_ArtistsTable->FindKey({artistId}))
        item.Texts[1] = m_ArtistsTable->FieldName()->AsString();
    Activate(m_GenreTable, "");
    if (m_GenreTable->FindKey({genreId}))
        item.Texts[4] = m_GenreTable->FieldName()->AsString();
    Activate(m_YearsTable, "");
    if (m_YearsTable->FindKey({yearId}))
        item.Numbers[0] = static_cast<int32_t>(m_YearsTable->FieldNumber()->AsInteger());
    return true;
}

void TMusicDatabase::ReAddFileItem(const TMusicFileItem& item, int32_t& folderId, int32_t& albumId,
                                   int32_t& artistId, int32_t& genreId) {
    const int32_t key = AddFile(item);
    if (!FindFileRow(key))
        return;
    folderId = MusicFiles()->FieldFolderId()->AsInteger();
    artistId = MusicFiles()->FieldArtistId()->AsInteger();
    albumId = MusicFiles()->FieldAlbumId()->AsInteger();
    genreId = MusicFiles()->FieldGenreId()->AsInteger();
}

bool TMusicDatabase::RenameFile(const std::string& oldPath, const std::string& newPath) {
    TDbId dbId;
    GetDbIdOfPath(oldPath, FolderView, dbId);
    if (!dbId.IsFile())
        return false;
    TMusicFileItem item;
    GetFileItem(dbId, item);
    // A song without a title tag keeps taking its name from its file name.
    if (FindFileRow(dbId.FileId) && !MusicFiles()->FieldTagTitle()->AsBoolean())
        item.Texts[0].clear();
    RemoveFile(dbId.FileId, TFavoriteEntries::Remove);
    item.Path = newPath;
    int32_t folderId = -1, albumId = -1, artistId = -1, genreId = -1;
    ReAddFileItem(item, folderId, albumId, artistId, genreId);
    return true;
}

// -------------------------------------------------------- location types

void TMusicDatabase::UpdateGroups(const TDbIdList& groups) {
    for (int i = 0; i < groups.Count(); ++i) {
        const char* prefix = nullptr;
        switch (groups[i].ViewId) {
            case AlbumView:
                prefix = "Album";
                break;
            case ArtistView:
                prefix = "Artist";
                break;
            case GenreView:
                prefix = "Genre";
                break;
            case LetterView:
                prefix = "Letter";
                break;
            case YearView:
                prefix = "Year";
                break;
            default:
                continue;
        }
        UpdateGroupLocationType(prefix, groups[i].GroupId);
    }
}

void TMusicDatabase::UpdateGroupLocationType(const std::string& prefix, int32_t groupId) {
    int32_t viewId = 0;
    if (prefix == "Album")
        viewId = AlbumView;
    else if (prefix == "Artist")
        viewId = ArtistView;
    else if (prefix == "Letter")
        viewId = LetterView;
    else if (prefix == "Year")
        viewId = YearView;
    else if (prefix == "Genre")
        viewId = GenreView;
    else
        return;
    auto* files = MusicFiles();
    int bits = 0;
    {
        Activate(files, "");
        TPrimaryOrder restore(files);
        files->SetIndexName(prefix + "Index");
        Platform::TField* column = GroupColumn(files, viewId);
        if (!files->FindKey({groupId}))
            return;
        for (; !files->Eof() && column->AsInteger() == groupId; files->Next()) {
            if (files->FieldHiddenId()->AsInteger() != -1)
                continue;
            if (files->FieldLGReferenceID()->AsInteger() != -1)
                bits |= 4;
            else if (files->FieldLocation()->AsInteger() == DeviceLocation)
                bits |= 2;
            else
                bits |= 1;
        }
    }
    static constexpr std::array<int32_t, 8> Types = {0, 1, 2, 0, 3, 1, 2, 0};
    TMediaSubTable* table = GroupTable(viewId);
    Activate(table, "");
    if (!table->FindKey({groupId}))
        return;
    table->Edit();
    table->FieldByName("LocationType")->SetAsInteger(Types[static_cast<size_t>(bits)]);
    table->Post();
}

void TMusicDatabase::NoteChangedGroups(int32_t genreId, int32_t albumId, int32_t artistId, int32_t letterId,
                                       int32_t yearId) {
    if (!ChangedGroups)
        return;
    const std::pair<int32_t, int32_t> groups[] = {{GenreView, genreId},
                                                  {AlbumView, albumId},
                                                  {ArtistView, artistId},
                                                  {LetterView, letterId},
                                                  {YearView, yearId}};
    for (const auto& [view, group] : groups)
        if (ChangedGroups->IndexOfGroup(TDbId(view, group, -1)) < 0)
            ChangedGroups->AddItem(view, group, -1, "", "", 0, 0);
}
