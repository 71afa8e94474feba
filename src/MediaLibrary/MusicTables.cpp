#include "MediaLibrary/MusicTables.h"

#include "KivMediaCommunication/KivUtils.h"

using Platform::TFieldType;

namespace {

// The engine's index compression values.
constexpr int FullCompression = 3;
constexpr int DuplicateByteCompression = 1;

constexpr Platform::TIndexOptions Primary = Platform::ixPrimary | Platform::ixUnique;
constexpr Platform::TIndexOptions CaseInsensitive = Platform::ixCaseInsensitive;
constexpr Platform::TIndexOptions Plain = 0;

constexpr int PathSize = 250;

// Intermediate classes are never opened as such.
[[noreturn]] void RaiseWrong() {
    throw Exception("WRONG");
}

}  // namespace

// ---------------------------------------------------------------- TMediaTable

TMediaTable::TMediaTable(Platform::TDatabase* database, const std::string& tableName, const std::string& id)
    : Platform::TTable(database), m_Id(id) {
    SetTableName(tableName);
}

void TMediaTable::CreateTableLayout(const std::string& id, int nameSize, bool withIndexes, bool restructure) {
    Close();
    FieldDefs().Clear();
    DefineFields(id, nameSize);
    IndexDefs().Clear();
    DefineIndexes(id, withIndexes);
    // The engine takes the compression with the definitions, so the separate
    // restructure pass that only set it is folded into the creation.
    if (restructure)
        SetRestructureIndexOptions(id);
    CreateTable();
}

void TMediaTable::DefineFields(const std::string& id, int /*nameSize*/) {
    FieldDefs().Add(id + "Id", TFieldType::ftAutoInc, 0, true);
}

void TMediaTable::DefineIndexes(const std::string& id, bool withIndexes) {
    if (withIndexes)
        IndexDefs().Add("", id + "Id", Primary);
}

void TMediaTable::SetRestructureIndexOptions(const std::string& /*id*/) {}

void TMediaTable::SetCompression(const std::string& indexName, int compression) {
    int i = IndexDefs().IndexOf(indexName);
    if (i >= 0)
        IndexDefs()[i].Compression = compression;
}

void TMediaTable::Open() {
    if (Active())
        return;
    try {
        Platform::TTable::Open();
    } catch (const Platform::EKivDatabaseError& e) {
        DWriteLn(e.Message());
        throw EAbort();
    }
    try {
        DoAfterOpen();
    } catch (...) {
        // A table whose fields are not bound must not be used as open.
        Close();
        throw;
    }
}

void TMediaTable::Close() {
    if (Active())
        DoBeforeClose();
    try {
        Platform::TTable::Close();
    } catch (const Platform::EKivDatabaseError& e) {
        DWriteLn(e.Message());
        throw EAbort();
    }
}

void TMediaTable::BindMediaTable() {
    if (m_Id.empty())
        throw Exception("FId was not assigned any value");
    if (m_Id != "RenameFolder")
        m_FieldId = Bind(m_Id + "Id");
}

void TMediaTable::DoBeforeClose() {
    m_FieldId = nullptr;
}

// ------------------------------------------------------------- TMediaSubTable

void TMediaSubTable::DefineFields(const std::string& id, int nameSize) {
    TMediaTable::DefineFields(id, nameSize);
    FieldDefs().Add(id + "RefCount", TFieldType::ftInteger);
    FieldDefs().Add(id + "HiddenCount", TFieldType::ftInteger);
}

void TMediaSubTable::BindMediaSubTable() {
    BindMediaTable();
    m_FieldRefCount = Bind(Id() + "RefCount");
    m_FieldHiddenCount = Bind(Id() + "HiddenCount");
}

void TMediaSubTable::DoAfterOpen() {
    BindMediaSubTable();
    RaiseWrong();
}

void TMediaSubTable::DoBeforeClose() {
    TMediaTable::DoBeforeClose();
    m_FieldRefCount = nullptr;
    m_FieldHiddenCount = nullptr;
}

// --------------------------------------------------------- TNameMediaSubTable

void TNameMediaSubTable::DefineFields(const std::string& id, int nameSize) {
    TMediaSubTable::DefineFields(id, nameSize);
    FieldDefs().Add(id + "Name", TFieldType::ftString, nameSize);
}

void TNameMediaSubTable::DefineIndexes(const std::string& id, bool withIndexes) {
    TMediaSubTable::DefineIndexes(id, withIndexes);
    if (withIndexes)
        IndexDefs().Add(id + "NameIndex", id + "Name", CaseInsensitive);
}

void TNameMediaSubTable::SetRestructureIndexOptions(const std::string& id) {
    TMediaSubTable::SetRestructureIndexOptions(id);
    SetCompression(id + "NameIndex", FullCompression);
}

void TNameMediaSubTable::BindNameMediaSubTable() {
    BindMediaSubTable();
    m_FieldName = Bind(Id() + "Name");
}

void TNameMediaSubTable::DoAfterOpen() {
    BindNameMediaSubTable();
    RaiseWrong();
}

void TNameMediaSubTable::DoBeforeClose() {
    TMediaSubTable::DoBeforeClose();
    m_FieldName = nullptr;
}

// ------------------------------------------------------- TNumberMediaSubTable

void TNumberMediaSubTable::DefineFields(const std::string& id, int nameSize) {
    TMediaSubTable::DefineFields(id, nameSize);
    FieldDefs().Add(id + "Number", TFieldType::ftInteger);
}

void TNumberMediaSubTable::DefineIndexes(const std::string& id, bool withIndexes) {
    TMediaSubTable::DefineIndexes(id, withIndexes);
    if (withIndexes)
        IndexDefs().Add(id + "Index", id + "Number", CaseInsensitive);
}

void TNumberMediaSubTable::BindNumberMediaSubTable() {
    BindMediaSubTable();
    m_FieldNumber = Bind(Id() + "Number");
}

void TNumberMediaSubTable::DoAfterOpen() {
    BindNumberMediaSubTable();
    RaiseWrong();
}

void TNumberMediaSubTable::DoBeforeClose() {
    TMediaSubTable::DoBeforeClose();
    m_FieldNumber = nullptr;
}

// ----------------------------------------------------------- TFilesTableClass

void TFilesTableClass::DefineFields(const std::string& id, int nameSize) {
    TMediaTable::DefineFields(id, nameSize);
    FieldDefs().Add("FileName", TFieldType::ftString, PathSize);
    FieldDefs().Add("LetterId", TFieldType::ftInteger);
    FieldDefs().Add("HiddenId", TFieldType::ftInteger);
    FieldDefs().Add("Checksum", TFieldType::ftBytes, 36);
    FieldDefs().Add("ColorFavCode", TFieldType::ftInteger);
    FieldDefs().Add("ColorFavDependency", TFieldType::ftInteger);
}

void TFilesTableClass::DefineIndexes(const std::string& id, bool withIndexes) {
    TMediaTable::DefineIndexes(id, withIndexes);
    IndexDefs().Add("LetterIndex", "LetterId", Plain);
    IndexDefs().Add("HiddenIdIndex", "HiddenId", Plain);
    IndexDefs().Add("ChecksumIndex", "Checksum", Plain);
}

void TFilesTableClass::SetRestructureIndexOptions(const std::string& id) {
    TMediaTable::SetRestructureIndexOptions(id);
    SetCompression("ChecksumIndex", DuplicateByteCompression);
}

void TFilesTableClass::BindFilesTableClass() {
    BindMediaTable();
    m_FieldFileName = Bind("FileName");
    m_FieldLetterId = Bind("LetterId");
    m_FieldHiddenId = Bind("HiddenId");
    m_FieldChecksum = Bind("Checksum");
    m_FieldColorFavCode = Bind("ColorFavCode");
    m_FieldColorFavDependency = Bind("ColorFavDependency");
}

void TFilesTableClass::DoAfterOpen() {
    BindFilesTableClass();
    RaiseWrong();
}

void TFilesTableClass::DoBeforeClose() {
    TMediaTable::DoBeforeClose();
    m_FieldFileName = m_FieldLetterId = m_FieldHiddenId = nullptr;
    m_FieldChecksum = m_FieldColorFavCode = m_FieldColorFavDependency = nullptr;
}

// ------------------------------------------------- TMusicPhotoFilesTableClass

void TMusicPhotoFilesTableClass::DefineFields(const std::string& id, int nameSize) {
    TFilesTableClass::DefineFields(id, nameSize);
    FieldDefs().Add("FilePath", TFieldType::ftString, PathSize);
    FieldDefs().Add("FolderId", TFieldType::ftInteger);
    FieldDefs().Add("Length", TFieldType::ftInteger);
    FieldDefs().Add("Location", TFieldType::ftInteger);
    FieldDefs().Add("TagTitle", TFieldType::ftBoolean);
    FieldDefs().Add("Attributes", TFieldType::ftBytes, 32);
    FieldDefs().Add("LGReferenceID", TFieldType::ftInteger);
}

void TMusicPhotoFilesTableClass::DefineIndexes(const std::string& id, bool withIndexes) {
    TFilesTableClass::DefineIndexes(id, withIndexes);
    IndexDefs().Add("PathIndex", "FilePath", CaseInsensitive);
    IndexDefs().Add("FolderIndex", "FolderId", Plain);
    IndexDefs().Add("LocationIndex", "Location", Plain);
}

void TMusicPhotoFilesTableClass::SetRestructureIndexOptions(const std::string& id) {
    TFilesTableClass::SetRestructureIndexOptions(id);
    SetCompression("PathIndex", FullCompression);
}

void TMusicPhotoFilesTableClass::BindMusicPhotoFilesTableClass() {
    BindFilesTableClass();
    m_FieldFilePath = Bind("FilePath");
    m_FieldFolderId = Bind("FolderId");
    m_FieldLength = Bind("Length");
    m_FieldLocation = Bind("Location");
    m_FieldTagTitle = Bind("TagTitle");
    m_FieldAttributes = Bind("Attributes");
    m_FieldLGReferenceID = Bind("LGReferenceID");
}

void TMusicPhotoFilesTableClass::DoAfterOpen() {
    BindMusicPhotoFilesTableClass();
    RaiseWrong();
}

void TMusicPhotoFilesTableClass::DoBeforeClose() {
    TFilesTableClass::DoBeforeClose();
    m_FieldFilePath = m_FieldFolderId = m_FieldLength = m_FieldLocation = nullptr;
    m_FieldTagTitle = m_FieldAttributes = m_FieldLGReferenceID = nullptr;
}

// ----------------------------------------------------------- TMusicFilesTable

void TMusicFilesTable::CreateTableFile() {
    CreateTableLayout(Id(), 250, true, true);
}

void TMusicFilesTable::DefineFields(const std::string& id, int nameSize) {
    TMusicPhotoFilesTableClass::DefineFields(id, nameSize);
    for (const char* name : {"ArtistId", "AlbumId", "GenreId", "YearId", "Bitrate", "Track"})
        FieldDefs().Add(name, TFieldType::ftInteger);
}

void TMusicFilesTable::DefineIndexes(const std::string& id, bool withIndexes) {
    TMusicPhotoFilesTableClass::DefineIndexes(id, withIndexes);
    IndexDefs().Add("ArtistIndex", "ArtistId", Plain);
    IndexDefs().Add("AlbumIndex", "AlbumId", Plain);
    IndexDefs().Add("GenreIndex", "GenreId", Plain);
    IndexDefs().Add("YearIndex", "YearId", Plain);
    IndexDefs().Add("GenreArtistIndex", "GenreId;ArtistId", Plain);
    IndexDefs().Add("GenreArtistAlbumIndex", "GenreId;ArtistId;AlbumId", Plain);
    IndexDefs().Add("ArtistAlbumIndex", "ArtistId;AlbumId", Plain);
}

void TMusicFilesTable::SetRestructureIndexOptions(const std::string& id) {
    TMusicPhotoFilesTableClass::SetRestructureIndexOptions(id);
}

void TMusicFilesTable::DoAfterOpen() {
    BindMusicPhotoFilesTableClass();
    m_FieldArtistId = Bind("ArtistId");
    m_FieldAlbumId = Bind("AlbumId");
    m_FieldGenreId = Bind("GenreId");
    m_FieldYearId = Bind("YearId");
    m_FieldBitrate = Bind("Bitrate");
    m_FieldTrack = Bind("Track");
}

void TMusicFilesTable::DoBeforeClose() {
    TMusicPhotoFilesTableClass::DoBeforeClose();
    m_FieldArtistId = m_FieldAlbumId = m_FieldGenreId = nullptr;
    m_FieldYearId = m_FieldBitrate = m_FieldTrack = nullptr;
}

// ----------------------------------------------------------- TPhotoFilesTable

void TPhotoFilesTable::CreateTableFile() {
    CreateTableLayout(Id(), 250, true, true);
}

void TPhotoFilesTable::DefineFields(const std::string& id, int nameSize) {
    TMusicPhotoFilesTableClass::DefineFields(id, nameSize);
    FieldDefs().Add("TimeDateId", TFieldType::ftInteger);
    FieldDefs().Add("Time", TFieldType::ftDateTime);
    FieldDefs().Add("ManufacturerId", TFieldType::ftInteger);
    FieldDefs().Add("ModelId", TFieldType::ftInteger);
    FieldDefs().Add("Width", TFieldType::ftInteger);
    FieldDefs().Add("Height", TFieldType::ftInteger);
    FieldDefs().Add("BitDepth", TFieldType::ftInteger);
}

void TPhotoFilesTable::DefineIndexes(const std::string& id, bool withIndexes) {
    TMusicPhotoFilesTableClass::DefineIndexes(id, withIndexes);
    IndexDefs().Add("TimeDateIndex", "TimeDateId", Plain);
    IndexDefs().Add("ManufacturerIndex", "ManufacturerId", Plain);
    IndexDefs().Add("ModelIndex", "ModelId", Plain);
}

void TPhotoFilesTable::SetRestructureIndexOptions(const std::string& id) {
    TMusicPhotoFilesTableClass::SetRestructureIndexOptions(id);
}

void TPhotoFilesTable::DoAfterOpen() {
    BindMusicPhotoFilesTableClass();
    m_FieldTimeDateId = Bind("TimeDateId");
    m_FieldTime = Bind("Time");
    m_FieldManufacturerId = Bind("ManufacturerId");
    m_FieldModelId = Bind("ModelId");
    m_FieldWidth = Bind("Width");
    m_FieldHeight = Bind("Height");
    m_FieldBitDepth = Bind("BitDepth");
}

void TPhotoFilesTable::DoBeforeClose() {
    TMusicPhotoFilesTableClass::DoBeforeClose();
    m_FieldTimeDateId = m_FieldTime = m_FieldManufacturerId = m_FieldModelId = nullptr;
    m_FieldWidth = m_FieldHeight = m_FieldBitDepth = nullptr;
}

// -------------------------------------------------------------- TFoldersTable

void TFoldersTable::CreateTableFile() {
    CreateTableLayout(Id(), 250, true, true);
}

void TFoldersTable::DefineFields(const std::string& id, int nameSize) {
    TNameMediaSubTable::DefineFields(id, nameSize);
    FieldDefs().Add(id + "Path", TFieldType::ftString, PathSize);
    FieldDefs().Add("Renamed", TFieldType::ftBoolean);
    FieldDefs().Add("LocationType", TFieldType::ftInteger);
}

void TFoldersTable::DefineIndexes(const std::string& id, bool withIndexes) {
    TNameMediaSubTable::DefineIndexes(id, withIndexes);
    IndexDefs().Add("PathIndex", "FolderPath", CaseInsensitive);
}

void TFoldersTable::SetRestructureIndexOptions(const std::string& id) {
    TNameMediaSubTable::SetRestructureIndexOptions(id);
    SetCompression("PathIndex", FullCompression);
}

void TFoldersTable::DoAfterOpen() {
    BindNameMediaSubTable();
    m_FieldPath = Bind(Id() + "Path");
    m_FieldRenamed = Bind("Renamed");
    m_FieldLocationType = Bind("LocationType");
}

void TFoldersTable::DoBeforeClose() {
    TNameMediaSubTable::DoBeforeClose();
    m_FieldPath = m_FieldRenamed = m_FieldLocationType = nullptr;
}

// -------------------------------------------------------- TRenameFoldersTable

void TRenameFoldersTable::CreateTableFile() {
    CreateTableLayout(Id(), 250, false, false);
}

void TRenameFoldersTable::DefineIndexes(const std::string& id, bool withIndexes) {
    TNameMediaSubTable::DefineIndexes(id, withIndexes);
    IndexDefs().Add("", id + "Name", Primary);
}

void TRenameFoldersTable::DoAfterOpen() {
    BindNameMediaSubTable();
}

// ---------------------------------------------------------- TLocatedNameTable

void TLocatedNameTable::DefineFields(const std::string& id, int nameSize) {
    TNameMediaSubTable::DefineFields(id, nameSize);
    FieldDefs().Add("LocationType", TFieldType::ftInteger);
}

void TLocatedNameTable::BindLocatedNameTable() {
    BindNameMediaSubTable();
    m_FieldLocationType = Bind("LocationType");
}

void TLocatedNameTable::DoAfterOpen() {
    BindLocatedNameTable();
}

void TLocatedNameTable::DoBeforeClose() {
    TNameMediaSubTable::DoBeforeClose();
    m_FieldLocationType = nullptr;
}

void TLettersTable::CreateTableFile() {
    CreateTableLayout(Id(), 1, true, false);
}
void TArtistsTable::CreateTableFile() {
    CreateTableLayout(Id(), 100, true, true);
}
void TAlbumsTable::CreateTableFile() {
    CreateTableLayout(Id(), 100, true, true);
}
void TGenreTable::CreateTableFile() {
    CreateTableLayout(Id(), 100, true, true);
}
void TManufacturerTable::CreateTableFile() {
    CreateTableLayout(Id(), 100, true, true);
}
void TModelTable::CreateTableFile() {
    CreateTableLayout(Id(), 100, true, true);
}

// ---------------------------------------------------------------- TYearsTable

void TYearsTable::CreateTableFile() {
    CreateTableLayout(Id(), 1, true, false);
}

void TYearsTable::DefineFields(const std::string& id, int nameSize) {
    TNumberMediaSubTable::DefineFields(id, nameSize);
    FieldDefs().Add("LocationType", TFieldType::ftInteger);
}

void TYearsTable::DoAfterOpen() {
    BindNumberMediaSubTable();
    m_FieldLocationType = Bind("LocationType");
}

void TYearsTable::DoBeforeClose() {
    TNumberMediaSubTable::DoBeforeClose();
    m_FieldLocationType = nullptr;
}

// ------------------------------------------------------------- TTimeDateTable

void TTimeDateTable::CreateTableFile() {
    CreateTableLayout(Id(), 100, true, true);
}

void TTimeDateTable::DefineFields(const std::string& id, int nameSize) {
    TNameMediaSubTable::DefineFields(id, nameSize);
    FieldDefs().Add("Time", TFieldType::ftDateTime);
    FieldDefs().Add("LocationType", TFieldType::ftInteger);
}

void TTimeDateTable::DoAfterOpen() {
    BindNameMediaSubTable();
    m_FieldTime = Bind("Time");
    m_FieldLocationType = Bind("LocationType");
}

void TTimeDateTable::DoBeforeClose() {
    TNameMediaSubTable::DoBeforeClose();
    m_FieldTime = m_FieldLocationType = nullptr;
}

// ------------------------------------------------------ TFavoriteMastersTable

void TFavoriteMastersTable::CreateTableFile() {
    CreateTableLayout(Id(), 100, true, false);
}

void TFavoriteMastersTable::DefineFields(const std::string& id, int nameSize) {
    TMediaTable::DefineFields(id, nameSize);
    FieldDefs().Add("RefCount", TFieldType::ftInteger);
    FieldDefs().Add("Name", TFieldType::ftString, PathSize);
    FieldDefs().Add("Sequence", TFieldType::ftInteger);
    FieldDefs().Add("Location", TFieldType::ftInteger);
    FieldDefs().Add("GUID", TFieldType::ftBytes, 16);
    FieldDefs().Add("LocationType", TFieldType::ftInteger);
}

void TFavoriteMastersTable::DefineIndexes(const std::string& id, bool withIndexes) {
    TMediaTable::DefineIndexes(id, withIndexes);
    IndexDefs().Add("GUIDIndex", "GUID", Plain);
}

void TFavoriteMastersTable::DoAfterOpen() {
    BindMediaTable();
    m_FieldRefCount = Bind("RefCount");
    m_FieldName = Bind("Name");
    m_FieldSequence = Bind("Sequence");
    m_FieldLocation = Bind("Location");
    m_FieldGUID = Bind("GUID");
    m_FieldLocationType = Bind("LocationType");
}

void TFavoriteMastersTable::DoBeforeClose() {
    TMediaTable::DoBeforeClose();
    m_FieldRefCount = m_FieldName = m_FieldSequence = nullptr;
    m_FieldLocation = m_FieldGUID = m_FieldLocationType = nullptr;
}

// ------------------------------------------------------ TFavoriteDetailsTable

void TFavoriteDetailsTable::CreateTableFile() {
    CreateTableLayout(Id(), 100, true, false);
}

void TFavoriteDetailsTable::DefineFields(const std::string& id, int nameSize) {
    TMediaTable::DefineFields(id, nameSize);
    FieldDefs().Add("MasterId", TFieldType::ftInteger);
    FieldDefs().Add("FileId", TFieldType::ftInteger);
    FieldDefs().Add("FilePath", TFieldType::ftString, PathSize);
    FieldDefs().Add("FileChecksum", TFieldType::ftBytes, 36);
    FieldDefs().Add("Sequence", TFieldType::ftInteger);
    FieldDefs().Add("GUID", TFieldType::ftBytes, 16);
    FieldDefs().Add("ItemType", TFieldType::ftInteger);
}

void TFavoriteDetailsTable::DefineIndexes(const std::string& id, bool withIndexes) {
    TMediaTable::DefineIndexes(id, withIndexes);
    IndexDefs().Add("MasterIndex", "MasterId", Plain);
    IndexDefs().Add("GUIDIndex", "GUID", Plain);
    IndexDefs().Add("MasterFileItemTypeIndex", "MasterId;FileId;ItemType", Plain);
}

void TFavoriteDetailsTable::DoAfterOpen() {
    BindMediaTable();
    m_FieldMasterId = Bind("MasterId");
    m_FieldFileId = Bind("FileId");
    m_FieldFilePath = Bind("FilePath");
    m_FieldFileChecksum = Bind("FileChecksum");
    m_FieldSequence = Bind("Sequence");
    m_FieldGUID = Bind("GUID");
    m_FieldItemType = Bind("ItemType");
}

void TFavoriteDetailsTable::DoBeforeClose() {
    TMediaTable::DoBeforeClose();
    m_FieldMasterId = m_FieldFileId = m_FieldFilePath = m_FieldFileChecksum = nullptr;
    m_FieldSequence = m_FieldGUID = m_FieldItemType = nullptr;
}

// --------------------------------------------------------------- THiddenTable

void THiddenTable::CreateTableFile() {
    CreateTableLayout(Id(), 100, true, true);
}

void THiddenTable::DefineFields(const std::string& id, int nameSize) {
    TMediaTable::DefineFields(id, nameSize);
    FieldDefs().Add(id + "RefCount", TFieldType::ftInteger);
    FieldDefs().Add(id + "Name", TFieldType::ftString, 100);
    FieldDefs().Add(id + "Date", TFieldType::ftDateTime);
}

void THiddenTable::DefineIndexes(const std::string& id, bool withIndexes) {
    TMediaTable::DefineIndexes(id, withIndexes);
    IndexDefs().Add(id + "NameIndex", id + "Name", CaseInsensitive);
}

void THiddenTable::SetRestructureIndexOptions(const std::string& id) {
    TMediaTable::SetRestructureIndexOptions(id);
    SetCompression(id + "NameIndex", FullCompression);
}

void THiddenTable::DoAfterOpen() {
    BindMediaTable();
    m_FieldRefCount = Bind(Id() + "RefCount");
    m_FieldName = Bind(Id() + "Name");
    m_FieldDate = Bind(Id() + "Date");
}

void THiddenTable::DoBeforeClose() {
    TMediaTable::DoBeforeClose();
    m_FieldRefCount = m_FieldName = m_FieldDate = nullptr;
}

// --------------------------------------------------------------------- schemas

namespace {

template <class T>
TMediaTableEntry Entry(const char* tableName, const char* id) {
    return TMediaTableEntry{
        tableName, id, [tableName, id](Platform::TDatabase* database) {
            return std::unique_ptr<TMediaTable>(std::make_unique<T>(database, tableName, id));
        }};
}

}  // namespace

const std::vector<TMediaTableEntry>& MusicDatabaseTables() {
    static const std::vector<TMediaTableEntry> tables = {
        Entry<TMusicFilesTable>("Musicfiles", "MusicFiles"),
        Entry<TFoldersTable>("MusicFolders", "Folder"),
        Entry<TRenameFoldersTable>("MusicRenameFolders", "RenameFolder"),
        Entry<TArtistsTable>("MusicArtists", "Artist"),
        Entry<TAlbumsTable>("MusicAlbums", "Album"),
        Entry<TYearsTable>("MusicYears", "Year"),
        Entry<TGenreTable>("MusicGenre", "Genre"),
        Entry<TLettersTable>("MusicLetters", "Letter"),
        Entry<THiddenTable>("MusicHidden", "Hidden"),
        Entry<TFavoriteMastersTable>("MusicFavoriteMaster", "FavoriteMaster"),
        Entry<TFavoriteDetailsTable>("MusicFavoriteDetails", "FavoriteDetail"),
    };
    return tables;
}

const std::vector<TMediaTableEntry>& PhotoDatabaseTables() {
    static const std::vector<TMediaTableEntry> tables = {
        Entry<TPhotoFilesTable>("Photofiles", "PhotoFiles"),
        Entry<TFoldersTable>("PhotoFolders", "Folder"),
        Entry<TRenameFoldersTable>("PhotoRenameFolders", "RenameFolder"),
        Entry<TTimeDateTable>("PhotoTimeDate", "TimeDate"),
        Entry<TManufacturerTable>("PhotoManufacturer", "Manufacturer"),
        Entry<TModelTable>("PhotoModel", "Model"),
        Entry<TLettersTable>("PhotoLetters", "Letter"),
        Entry<THiddenTable>("PhotoHidden", "Hidden"),
        Entry<TFavoriteMastersTable>("PhotoFavoriteMaster", "FavoriteMaster"),
        Entry<TFavoriteDetailsTable>("PhotoFavoriteDetails", "FavoriteDetail"),
    };
    return tables;
}
