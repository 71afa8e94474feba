#pragma once
// The table classes of the music and photo databases: each knows its field
// prefix (Id), the fields and indexes of its layout, how its table is created,
// and binds its fields by name when it opens. The database classes open
// several objects of one class on the same table, each a cursor with its own
// active index, and read and write rows through the bound fields.
//
// Every table has the auto-increment key Id + "Id" (the only required field).
// Strings are String(n) of up to n characters, fingerprints Bytes(36), GUIDs
// Bytes(16). Index compression is carried in the definitions as the engine
// values (3 full, 1 duplicate bytes); the SQLite engine ignores it.
//
// Binding: Open binds every field of every level of the class, Close clears
// them; the field pointers are valid only while the table is open. Thread:
// as the table component, one thread at a time.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Classes/Exception.h"
#include "Platform/Database/Table.h"

class TMediaTable : public Platform::TTable {
public:
    // Stores id first, then binds the table to its database and table name.
    // The database must outlive the table (the database class owns both).
    TMediaTable(Platform::TDatabase* database, const std::string& tableName, const std::string& id);

    const std::string& Id() const { return m_Id; }

    // Creates this table's file in the database folder with the class's layout.
    virtual void CreateTableFile() = 0;
    // Closes the table, defines the layout, creates the table and, with
    // restructure, sets the index compression of the class.
    void CreateTableLayout(const std::string& id, int nameSize, bool withIndexes, bool restructure);

    // Engine errors while opening or closing go to the debug output and end
    // in EAbort; other exceptions pass unchanged. A table whose binding fails
    // is closed again.
    void Open() override;
    void Close() override;

    Platform::TField* FieldId() const { return m_FieldId; }

protected:
    virtual void DefineFields(const std::string& id, int nameSize);
    virtual void DefineIndexes(const std::string& id, bool withIndexes);
    virtual void SetRestructureIndexOptions(const std::string& id);
    // Binds the fields after the cursor opened; every concrete class
    // overrides it to run its own level's binding (which runs its bases').
    virtual void DoAfterOpen() = 0;
    // Clears the bound references before the cursor closes.
    virtual void DoBeforeClose();

    void BindMediaTable();
    Platform::TField* Bind(const std::string& name) const { return FieldByName(name); }
    void SetCompression(const std::string& indexName, int compression);

private:
    std::string m_Id;
    Platform::TField* m_FieldId = nullptr;
};

// A category with reference and hidden counters.
class TMediaSubTable : public TMediaTable {
public:
    using TMediaTable::TMediaTable;
    Platform::TField* FieldRefCount() const { return m_FieldRefCount; }
    Platform::TField* FieldHiddenCount() const { return m_FieldHiddenCount; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void BindMediaSubTable();

private:
    Platform::TField* m_FieldRefCount = nullptr;
    Platform::TField* m_FieldHiddenCount = nullptr;
};

// A category keyed by a name.
class TNameMediaSubTable : public TMediaSubTable {
public:
    using TMediaSubTable::TMediaSubTable;
    Platform::TField* FieldName() const { return m_FieldName; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void SetRestructureIndexOptions(const std::string& id) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void BindNameMediaSubTable();

private:
    Platform::TField* m_FieldName = nullptr;
};

// A category keyed by a number.
class TNumberMediaSubTable : public TMediaSubTable {
public:
    using TMediaSubTable::TMediaSubTable;
    Platform::TField* FieldNumber() const { return m_FieldNumber; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void BindNumberMediaSubTable();

private:
    Platform::TField* m_FieldNumber = nullptr;
};

// File rows common to every media kind.
class TFilesTableClass : public TMediaTable {
public:
    using TMediaTable::TMediaTable;
    Platform::TField* FieldFileName() const { return m_FieldFileName; }
    Platform::TField* FieldLetterId() const { return m_FieldLetterId; }
    Platform::TField* FieldHiddenId() const { return m_FieldHiddenId; }
    Platform::TField* FieldChecksum() const { return m_FieldChecksum; }
    Platform::TField* FieldColorFavCode() const { return m_FieldColorFavCode; }
    Platform::TField* FieldColorFavDependency() const { return m_FieldColorFavDependency; }
    // "HiddenId" -1 is visible; 0 (location filter) or a hidden-name key hides.
    bool IsHidden() const { return m_FieldHiddenId->AsInteger() >= 0; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void SetRestructureIndexOptions(const std::string& id) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void BindFilesTableClass();

private:
    Platform::TField* m_FieldFileName = nullptr;
    Platform::TField* m_FieldLetterId = nullptr;
    Platform::TField* m_FieldHiddenId = nullptr;
    Platform::TField* m_FieldChecksum = nullptr;
    Platform::TField* m_FieldColorFavCode = nullptr;
    Platform::TField* m_FieldColorFavDependency = nullptr;
};

// File rows of the music and photo databases.
class TMusicPhotoFilesTableClass : public TFilesTableClass {
public:
    using TFilesTableClass::TFilesTableClass;
    Platform::TField* FieldFilePath() const { return m_FieldFilePath; }
    Platform::TField* FieldFolderId() const { return m_FieldFolderId; }
    Platform::TField* FieldLength() const { return m_FieldLength; }
    Platform::TField* FieldLocation() const { return m_FieldLocation; }
    Platform::TField* FieldTagTitle() const { return m_FieldTagTitle; }
    Platform::TField* FieldAttributes() const { return m_FieldAttributes; }
    Platform::TField* FieldLGReferenceID() const { return m_FieldLGReferenceID; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void SetRestructureIndexOptions(const std::string& id) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void BindMusicPhotoFilesTableClass();

private:
    Platform::TField* m_FieldFilePath = nullptr;
    Platform::TField* m_FieldFolderId = nullptr;
    Platform::TField* m_FieldLength = nullptr;
    Platform::TField* m_FieldLocation = nullptr;
    Platform::TField* m_FieldTagTitle = nullptr;
    Platform::TField* m_FieldAttributes = nullptr;
    Platform::TField* m_FieldLGReferenceID = nullptr;
};

class TMusicFilesTable : public TMusicPhotoFilesTableClass {
public:
    using TMusicPhotoFilesTableClass::TMusicPhotoFilesTableClass;
    void CreateTableFile() override;
    Platform::TField* FieldArtistId() const { return m_FieldArtistId; }
    Platform::TField* FieldAlbumId() const { return m_FieldAlbumId; }
    Platform::TField* FieldGenreId() const { return m_FieldGenreId; }
    Platform::TField* FieldYearId() const { return m_FieldYearId; }
    Platform::TField* FieldBitrate() const { return m_FieldBitrate; }
    Platform::TField* FieldTrack() const { return m_FieldTrack; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void SetRestructureIndexOptions(const std::string& id) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;

private:
    Platform::TField* m_FieldArtistId = nullptr;
    Platform::TField* m_FieldAlbumId = nullptr;
    Platform::TField* m_FieldGenreId = nullptr;
    Platform::TField* m_FieldYearId = nullptr;
    Platform::TField* m_FieldBitrate = nullptr;
    Platform::TField* m_FieldTrack = nullptr;
};

class TPhotoFilesTable : public TMusicPhotoFilesTableClass {
public:
    using TMusicPhotoFilesTableClass::TMusicPhotoFilesTableClass;
    void CreateTableFile() override;
    Platform::TField* FieldTimeDateId() const { return m_FieldTimeDateId; }
    Platform::TField* FieldTime() const { return m_FieldTime; }
    Platform::TField* FieldManufacturerId() const { return m_FieldManufacturerId; }
    Platform::TField* FieldModelId() const { return m_FieldModelId; }
    Platform::TField* FieldWidth() const { return m_FieldWidth; }
    Platform::TField* FieldHeight() const { return m_FieldHeight; }
    Platform::TField* FieldBitDepth() const { return m_FieldBitDepth; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void SetRestructureIndexOptions(const std::string& id) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;

private:
    Platform::TField* m_FieldTimeDateId = nullptr;
    Platform::TField* m_FieldTime = nullptr;
    Platform::TField* m_FieldManufacturerId = nullptr;
    Platform::TField* m_FieldModelId = nullptr;
    Platform::TField* m_FieldWidth = nullptr;
    Platform::TField* m_FieldHeight = nullptr;
    Platform::TField* m_FieldBitDepth = nullptr;
};

// Folders that hold media files.
class TFoldersTable : public TNameMediaSubTable {
public:
    using TNameMediaSubTable::TNameMediaSubTable;
    void CreateTableFile() override;
    Platform::TField* FieldPath() const { return m_FieldPath; }
    Platform::TField* FieldRenamed() const { return m_FieldRenamed; }
    Platform::TField* FieldLocationType() const { return m_FieldLocationType; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void SetRestructureIndexOptions(const std::string& id) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;

private:
    Platform::TField* m_FieldPath = nullptr;
    Platform::TField* m_FieldRenamed = nullptr;
    Platform::TField* m_FieldLocationType = nullptr;
};

// Folder display names (upper case) that occur more than once; the unique
// name is its primary index, the key field is neither indexed nor bound.
class TRenameFoldersTable : public TNameMediaSubTable {
public:
    using TNameMediaSubTable::TNameMediaSubTable;
    void CreateTableFile() override;

protected:
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void DoAfterOpen() override;
};

// A name category with a location type: letters, artists, albums, genres,
// camera makers and models. NameSize comes from the concrete class.
class TLocatedNameTable : public TNameMediaSubTable {
public:
    using TNameMediaSubTable::TNameMediaSubTable;
    Platform::TField* FieldLocationType() const { return m_FieldLocationType; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void BindLocatedNameTable();

private:
    Platform::TField* m_FieldLocationType = nullptr;
};

class TLettersTable : public TLocatedNameTable {
public:
    using TLocatedNameTable::TLocatedNameTable;
    void CreateTableFile() override;
};
class TArtistsTable : public TLocatedNameTable {
public:
    using TLocatedNameTable::TLocatedNameTable;
    void CreateTableFile() override;
};
class TAlbumsTable : public TLocatedNameTable {
public:
    using TLocatedNameTable::TLocatedNameTable;
    void CreateTableFile() override;
};
class TGenreTable : public TLocatedNameTable {
public:
    using TLocatedNameTable::TLocatedNameTable;
    void CreateTableFile() override;
};
class TManufacturerTable : public TLocatedNameTable {
public:
    using TLocatedNameTable::TLocatedNameTable;
    void CreateTableFile() override;
};
class TModelTable : public TLocatedNameTable {
public:
    using TLocatedNameTable::TLocatedNameTable;
    void CreateTableFile() override;
};

class TYearsTable : public TNumberMediaSubTable {
public:
    using TNumberMediaSubTable::TNumberMediaSubTable;
    void CreateTableFile() override;
    Platform::TField* FieldLocationType() const { return m_FieldLocationType; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;

private:
    Platform::TField* m_FieldLocationType = nullptr;
};

// Photo months.
class TTimeDateTable : public TNameMediaSubTable {
public:
    using TNameMediaSubTable::TNameMediaSubTable;
    void CreateTableFile() override;
    Platform::TField* FieldTime() const { return m_FieldTime; }
    Platform::TField* FieldLocationType() const { return m_FieldLocationType; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;

private:
    Platform::TField* m_FieldTime = nullptr;
    Platform::TField* m_FieldLocationType = nullptr;
};

class TFavoriteMastersTable : public TMediaTable {
public:
    using TMediaTable::TMediaTable;
    void CreateTableFile() override;
    Platform::TField* FieldRefCount() const { return m_FieldRefCount; }
    Platform::TField* FieldName() const { return m_FieldName; }
    Platform::TField* FieldSequence() const { return m_FieldSequence; }
    Platform::TField* FieldLocation() const { return m_FieldLocation; }
    Platform::TField* FieldGUID() const { return m_FieldGUID; }
    Platform::TField* FieldLocationType() const { return m_FieldLocationType; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;

private:
    Platform::TField* m_FieldRefCount = nullptr;
    Platform::TField* m_FieldName = nullptr;
    Platform::TField* m_FieldSequence = nullptr;
    Platform::TField* m_FieldLocation = nullptr;
    Platform::TField* m_FieldGUID = nullptr;
    Platform::TField* m_FieldLocationType = nullptr;
};

class TFavoriteDetailsTable : public TMediaTable {
public:
    using TMediaTable::TMediaTable;
    void CreateTableFile() override;
    Platform::TField* FieldMasterId() const { return m_FieldMasterId; }
    Platform::TField* FieldFileId() const { return m_FieldFileId; }
    Platform::TField* FieldFilePath() const { return m_FieldFilePath; }
    Platform::TField* FieldFileChecksum() const { return m_FieldFileChecksum; }
    Platform::TField* FieldSequence() const { return m_FieldSequence; }
    Platform::TField* FieldGUID() const { return m_FieldGUID; }
    Platform::TField* FieldItemType() const { return m_FieldItemType; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;

private:
    Platform::TField* m_FieldMasterId = nullptr;
    Platform::TField* m_FieldFileId = nullptr;
    Platform::TField* m_FieldFilePath = nullptr;
    Platform::TField* m_FieldFileChecksum = nullptr;
    Platform::TField* m_FieldSequence = nullptr;
    Platform::TField* m_FieldGUID = nullptr;
    Platform::TField* m_FieldItemType = nullptr;
};

// Names of hidden items.
class THiddenTable : public TMediaTable {
public:
    using TMediaTable::TMediaTable;
    void CreateTableFile() override;
    Platform::TField* FieldRefCount() const { return m_FieldRefCount; }
    Platform::TField* FieldName() const { return m_FieldName; }
    Platform::TField* FieldDate() const { return m_FieldDate; }

protected:
    void DefineFields(const std::string& id, int nameSize) override;
    void DefineIndexes(const std::string& id, bool withIndexes) override;
    void SetRestructureIndexOptions(const std::string& id) override;
    void DoAfterOpen() override;
    void DoBeforeClose() override;

private:
    Platform::TField* m_FieldRefCount = nullptr;
    Platform::TField* m_FieldName = nullptr;
    Platform::TField* m_FieldDate = nullptr;
};

// One table of a database's schema: its table name in the database folder,
// its field prefix, and how a table object of its class is made.
struct TMediaTableEntry {
    const char* TableName;
    const char* Id;
    std::function<std::unique_ptr<TMediaTable>(Platform::TDatabase* database)> Make;
};
// The tables of the music and of the photo database.
const std::vector<TMediaTableEntry>& MusicDatabaseTables();
const std::vector<TMediaTableEntry>& PhotoDatabaseTables();
