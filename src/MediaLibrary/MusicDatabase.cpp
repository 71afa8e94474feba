#include "MediaLibrary/MusicDatabase.h"

#include "MediaLibrary/KivSearchUtils.h"

namespace {

// Names the table class a cursor object is made of.
template <class T>
struct TTableKind {};

// The user's music folder without its drive: the part that a PC path and its
// copy on the share may share below their roots.
std::string MusicFolderBelowDrive() {
    std::string folder = GetMyMusicFolder();
    if (folder.size() >= 2 && folder[1] == ':')
        folder.erase(0, 2);
    while (!folder.empty() && folder.front() == '\\') folder.erase(0, 1);
    return folder;
}

}  // namespace

TPrimaryOrder::~TPrimaryOrder() {
    try {
        if (m_Table->Active())
            m_Table->SetIndexName("");
    } catch (...) {
        // A cursor that cannot change its order is left to its next user.
    }
}

TMusicDatabase::TMusicDatabase(TComponent* owner) : TMusicPhotoDatabase(owner) {
    Engine().SetDatabaseName("MUSIC");
    MediaFolder = MusicFolderBelowDrive();
    m_DetailsEditClass = [](TDatabaseWithFavorites* db, int32_t id) {
        return new TMusicPhotoItemTypeEdit(db, id);
    };
}

void TMusicDatabase::FreeTables() {
    TMusicPhotoDatabase::FreeTables();
    m_ArtistsTable = m_ArtistsNameTable = nullptr;
    m_AlbumsTable = m_AlbumsNameTable = nullptr;
    m_YearsTable = m_YearsNumberTable = nullptr;
    m_GenreTable = m_GenreNameTable = nullptr;
}

void TMusicDatabase::CreateTables() {
    for (const TMediaTableEntry& entry : MusicDatabaseTables()) {
        const std::string name = entry.TableName;
        const auto make = [&]<class T>(TTableKind<T>) {
            return AddTable(std::unique_ptr<T>(static_cast<T*>(entry.Make(&Engine()).release())));
        };
        if (name == "Musicfiles") {
            m_FileTable = make(TTableKind<TMusicFilesTable>{});
            m_FilePathTable = make(TTableKind<TMusicFilesTable>{});
            m_FileChecksumTable = make(TTableKind<TMusicFilesTable>{});
            m_FileLocationTable = make(TTableKind<TMusicFilesTable>{});
        } else if (name == "MusicFolders") {
            m_FoldersTable = make(TTableKind<TFoldersTable>{});
            m_FoldersPathTable = make(TTableKind<TFoldersTable>{});
            m_FoldersNameTable = make(TTableKind<TFoldersTable>{});
        } else if (name == "MusicRenameFolders") {
            m_RenameFoldersTable = make(TTableKind<TRenameFoldersTable>{});
        } else if (name == "MusicArtists") {
            m_ArtistsTable = make(TTableKind<TArtistsTable>{});
            m_ArtistsNameTable = make(TTableKind<TArtistsTable>{});
        } else if (name == "MusicAlbums") {
            m_AlbumsTable = make(TTableKind<TAlbumsTable>{});
            m_AlbumsNameTable = make(TTableKind<TAlbumsTable>{});
        } else if (name == "MusicYears") {
            m_YearsTable = make(TTableKind<TYearsTable>{});
            m_YearsNumberTable = make(TTableKind<TYearsTable>{});
        } else if (name == "MusicGenre") {
            m_GenreTable = make(TTableKind<TGenreTable>{});
            m_GenreNameTable = make(TTableKind<TGenreTable>{});
        } else if (name == "MusicLetters") {
            m_LettersTable = make(TTableKind<TLettersTable>{});
            m_LettersNameTable = make(TTableKind<TLettersTable>{});
        } else if (name == "MusicHidden") {
            m_HiddenTable = make(TTableKind<THiddenTable>{});
            m_HiddenNameTable = make(TTableKind<THiddenTable>{});
        } else if (name == "MusicFavoriteMaster") {
            m_MastersTable = make(TTableKind<TFavoriteMastersTable>{});
            m_MastersGuidTable = make(TTableKind<TFavoriteMastersTable>{});
        } else if (name == "MusicFavoriteDetails") {
            m_DetailsTable = make(TTableKind<TFavoriteDetailsTable>{});
            m_DetailsMasterTable = make(TTableKind<TFavoriteDetailsTable>{});
            m_DetailsMasterFileItemTypeTable = make(TTableKind<TFavoriteDetailsTable>{});
            m_DetailsGuidTable = make(TTableKind<TFavoriteDetailsTable>{});
        }
    }
}

void TMusicDatabase::CreateTableFiles() {
    TMusicPhotoDatabase::CreateTableFiles();
    m_ArtistsTable->CreateTableFile();
    m_AlbumsTable->CreateTableFile();
    m_YearsTable->CreateTableFile();
    m_GenreTable->CreateTableFile();
}

void TMusicDatabase::GetName(const TDbId& dbId, std::string& name) {
    if (dbId.IsRoot())
        name = RootName;
    else
        TMusicPhotoDatabase::GetName(dbId, name);
}

Platform::TField* TMusicDatabase::GroupColumn(TMusicFilesTable* files, int32_t viewId) {
    switch (viewId) {
        case FolderView:
            return files->FieldFolderId();
        case AlbumView:
            return files->FieldAlbumId();
        case ArtistView:
            return files->FieldArtistId();
        case GenreView:
            return files->FieldGenreId();
        case LetterView:
            return files->FieldLetterId();
        case YearView:
            return files->FieldYearId();
        case HiddenViewId:
            return files->FieldHiddenId();
        default:
            return nullptr;
    }
}

Platform::TField* TMusicDatabase::GetCategoryField(int32_t viewId, TFilesTableClass* fileTable) {
    if (!fileTable->Active())
        fileTable->Open();
    return GroupColumn(static_cast<TMusicFilesTable*>(fileTable), viewId);
}

TMediaSubTable* TMusicDatabase::GroupTable(int32_t viewId) const {
    switch (viewId) {
        case FolderView:
            return m_FoldersTable;
        case AlbumView:
            return m_AlbumsTable;
        case ArtistView:
            return m_ArtistsTable;
        case GenreView:
            return m_GenreTable;
        case LetterView:
            return m_LettersTable;
        case YearView:
            return m_YearsTable;
        default:
            return nullptr;
    }
}

std::string TMusicDatabase::GroupIndexName(int32_t viewId) {
    switch (viewId) {
        case FolderView:
            return "FolderIndex";
        case AlbumView:
            return "AlbumIndex";
        case ArtistView:
            return "ArtistIndex";
        case GenreView:
            return "GenreIndex";
        case LetterView:
            return "LetterIndex";
        case YearView:
            return "YearIndex";
        case HiddenViewId:
            return "HiddenIdIndex";
        default:
            return {};
    }
}

void TMusicDatabase::GetGroupFields(int32_t viewId, Platform::TField*& field, Platform::TField*& subField) {
    subField = nullptr;
    field = nullptr;
    if (viewId == FavoriteViewId)
        return;
    Activate(m_FilePathTable, "PathIndex");
    field = GroupColumn(static_cast<TMusicFilesTable*>(m_FilePathTable), viewId);
}
