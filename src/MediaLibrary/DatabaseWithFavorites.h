#pragma once
// The media database level that holds the user's favourite lists: named,
// ordered lists of entries, each pointing at a media file. Lists 1 to 4 are the
// colour lists (red, green, yellow, blue) of the remote control's colour keys.
//
// Rows live in the favourite masters table (one per list) and the favourite
// details table (one per entry). Every change goes through the two editors:
// an editor loads its rows into memory, the caller changes the items, and
// Store writes them back in one transaction and queues the list's favourite
// file to the favourite writer. The favourite files under "Favorites\" mirror
// the tables (docs/favourites.md): the restore at start rebuilds the tables
// from them.
//
// Transactions: every editor open, store, merge and repair runs in one
// transaction that is rolled back when it fails, together with the favourite
// files it queued; an editor whose store failed keeps the items it had.
//
// Per-kind subclasses set the table cursors and the editor classes in their
// CreateTables and override the slots below. Main thread only; the writer is
// the only other thread and only ever sees finished file contents.
//
// Continuation files: DatabaseWithFavorites_Queries.cpp (lookups, colour
// lists), DatabaseWithFavorites_Files.cpp (favourite files, restore),
// DatabaseWithFavorites_Device.cpp (the music centre's stream, change logs).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "MediaLibrary/DatabaseClass.h"
#include "MediaLibrary/MusicFavoriteThread.h"
#include "MediaLibrary/MusicStringList.h"
#include "MediaLibrary/MusicTables.h"
#include "Platform/Classes/Strings.h"

class TDatabaseWithFavorites;

// Whether FindFileByChecksum may stop on a hidden file row.
enum class TFavoriteHidden { Exclude, Include };
// What UpdateColoredChangeLog does with its GUID.
enum class TChangeLogEdit { Remove, Add };
// How ReassignEntries moves entries between two lists.
enum class TReassign { Move, Swap };
// Whether a change log that cannot be read raises or counts as empty.
enum class TLoadErrors { Ignore, Raise };
// What the details lists of a device stream hold.
enum class TDeviceDetails { Entries, ExpandedFiles };

// The favourite view, the hidden-items view, and the drive kinds a list's
// Location holds.
constexpr int32_t FavoriteViewId = 7;
constexpr int32_t HiddenViewId = 8;
constexpr int32_t LocalLocation = 1;
constexpr int32_t DeviceLocation = 6;
// LocationType: where a list's files may lie.
constexpr int32_t LocationTypePc = 1;
constexpr int32_t LocationTypeDevice = 2;
constexpr int32_t LocationTypeBoth = 3;
// The product whose colour lists stay on the PC.
constexpr const char* LocalColorListProduct = "KivMedia 1";
// The message a repair of the colour lists posts to ProgressWindow, with the
// percentages it posts.
constexpr uint32_t ColorListProgressMessage = 0x464;
constexpr int ColorListProgressStart = 90;
constexpr int ColorListProgressDone = 99;
// Size of a stored GUID and of a media checksum.
constexpr size_t GuidSize = 16;
constexpr size_t ChecksumSize = 36;

bool IsFavoriteEntry(const TDbId& id);
bool IsFavoriteView(const TDbId& id);
bool IsColorListEntry(const TDbId& id);
bool IsColorList(const TDbId& id);
bool IsHiddenEntry(const TDbId& id);

// A new GUID as the 16 stored bytes.
std::string NewGuidField();
// The colour list's GUID as the 16 stored bytes (number 1 to 4), '' otherwise.
std::string ColorListGuidField(int number);

// GUID texts, sorted for bisection: Find compares with CompareText (ASCII,
// case-insensitive) and, with duplicates accepted, goes on to the leftmost
// equal item. IndexOf uses Find, so SortList must run first.
class TGuidList : public TStringList {
public:
    bool Find(const std::string& s, int& index) const override;
    int IndexOf(const std::string& s) const override;
    void SortList();
};

struct TFavoriteMasterItem {
    int32_t Id = -1;  // -1: not stored yet
    std::string Name;
    std::string Guid;  // 16 bytes
};

struct TFavoriteDetailItem {
    int32_t Id = -1;  // -1: not stored yet
    int32_t FileId = 0;
    std::string FilePath;
    std::string FileChecksum;  // 36 bytes
    std::string Guid;          // 16 bytes
    uint8_t ItemType = 1;      // 1 a file, 2 an album, 3 an artist
};

// The set of lists. At most one per database; the database owns it (free it
// with TObject::Free or the database's FreeFavoriteEditors).
class TMusicFavoriteMastersEdit : public TObject {
public:
    // Reads every list into Items in Sequence order. Raises EKivFatal
    // "<class>.EditFavoriteMasters: ..." when the database has one already.
    explicit TMusicFavoriteMastersEdit(TDatabaseWithFavorites* database);
    ~TMusicFavoriteMastersEdit() override;

    TDatabaseWithFavorites* Database() const { return m_Database; }
    int Count() const { return static_cast<int>(m_Items.size()); }
    const TFavoriteMasterItem& GetItem(int index) const;
    const std::vector<TFavoriteMasterItem>& Deleted() const { return m_Deleted; }
    // A new item (Id -1, a new GUID) at index, or appended for -1.
    int Add(const std::string& name, int index = -1);
    // Raises EKivFatal "<class>.Delete: ..." when the list's details editor is
    // open.
    void Delete(int index);
    // toIndex -1: the last position.
    void Move(int fromIndex, int toIndex);
    int IndexOfId(int32_t id) const;
    void SetName(int index, const std::string& name);
    // Writes the items (Sequence = position + 1), deletes the deleted lists
    // with their entries, queues the lists file and the deleted lists' file
    // deletions. On failure nothing is written and the editor is unchanged.
    void Store();

    // The lists-file content (tag, then one item per stored list).
    void FillList(TMusicStringList& list);
    // The same for the lists whose Location is location only; without the
    // colour lists where they stay on the PC.
    void FillListByLocation(TMusicStringList& list, int32_t location);
    // Makes the items those of a lists-file content (rows matched by GUID).
    void ReplaceFromList(TMusicStringList& list);
    // Merges a lists content of location (the music centre's) into the items.
    void MergeFromList(TMusicStringList& list, int32_t location);

    bool Modified = false;
    bool DeviceListsChanged = false;

private:
    friend class TDatabaseWithFavorites;
    bool RowLocationIs(int32_t id, int32_t location);
    void WriteDeletions();
    void AppendListItem(TMusicStringList& list, const TFavoriteMasterItem& item, int32_t location);

    TDatabaseWithFavorites* m_Database;
    std::vector<TFavoriteMasterItem> m_Items;
    std::vector<TFavoriteMasterItem> m_Deleted;
};

// The entries of one stored list. At most one per list; the database owns it.
class TMusicFavoriteDetailsEdit : public TObject {
public:
    // Reads the list's entries in Sequence order. Raises EKivFatal
    // "<class>.Create: ..." for masterId -1 and the silent EAbort when the
    // list is missing or deleted in the open masters editor.
    TMusicFavoriteDetailsEdit(TDatabaseWithFavorites* database, int32_t masterId);
    ~TMusicFavoriteDetailsEdit() override;

    // ---- virtual operations, in slot order ----

    // One string per file of a group entry (ItemType 2 or 3): its file name.
    virtual void ExpandGroupEntry(uint8_t itemType, int32_t fileId, TStrings& files);
    // Path and checksum of a file entry from the file table.
    virtual void FillEntryFromFile(int32_t fileId, TFavoriteDetailItem& entry);
    virtual int AddFile(int32_t fileId, int index);

    // ---- operations ----

    TDatabaseWithFavorites* Database() const { return m_Database; }
    int32_t MasterId() const { return m_MasterId; }
    int Count() const { return static_cast<int>(m_Items.size()); }
    const TFavoriteDetailItem& GetItem(int index) const;
    const std::vector<TFavoriteDetailItem>& Deleted() const { return m_Deleted; }
    int IndexOfId(int32_t id) const;
    int AddPath(int32_t fileId, const std::string& filePath, uint8_t itemType, int index);
    // A copy with Id -1 and a new GUID; ItemType kept when 2 or 3, else 1.
    int AddCopy(const TFavoriteDetailItem& entry, int index);
    int AddCopyWithType(const TFavoriteDetailItem& entry, int index, uint8_t itemType);
    void Delete(int index);
    // Writes the entries (Sequence = position + 1) and the list's RefCount,
    // queues the entry file. A vanished list changes nothing. On failure
    // nothing is written and the editor is unchanged.
    void Store();

    // The entry-file content (empty when the list's row is missing).
    void FillList(TMusicStringList& list);
    // The tag and the file names of every group entry.
    void FillExpandedList(TMusicStringList& list);
    // Merges an entry-file content (the centre's or a backup's) into the items.
    void MergeFromList(TMusicStringList& list);

    bool Modified = false;
    bool LogColourChange = false;

protected:
    friend class TDatabaseWithFavorites;
    int Insert(TFavoriteDetailItem entry, int index);

private:
    // The columns of a row as this editor last wrote or merged it, so that a
    // store skips the rows that already hold what it would write.
    struct TStoredRow {
        int64_t Sequence = 0;
        TFavoriteDetailItem Row;
    };

    bool ListRowExists();
    bool RowHolds(const TFavoriteDetailItem& item, int64_t sequence) const;
    void Remember(Platform::TTable* cursor);

    TDatabaseWithFavorites* m_Database;
    int32_t m_MasterId;
    std::vector<TFavoriteDetailItem> m_Items;
    std::vector<TFavoriteDetailItem> m_Deleted;
    std::unordered_map<int32_t, TStoredRow> m_Stored;
};

class TMusicPhotoFavoriteMasterEdit : public TMusicFavoriteMastersEdit {
public:
    using TMusicFavoriteMastersEdit::TMusicFavoriteMastersEdit;
};

class TMusicPhotoFavoriteDetailsEdit : public TMusicFavoriteDetailsEdit {
public:
    using TMusicFavoriteDetailsEdit::TMusicFavoriteDetailsEdit;
    void FillEntryFromFile(int32_t fileId, TFavoriteDetailItem& entry) override;
    // Reads the path and checksum of many files with one statement for the
    // AddFile calls that follow at once: each of those takes its file's
    // values from here, once; a file not read here is read by AddFile itself.
    void PrefetchFiles(const std::vector<int32_t>& fileIds);

private:
    struct TFileValues {
        std::string Path;
        std::string Checksum;
    };
    std::unordered_map<int32_t, TFileValues> m_Prefetched;
};

// Upgrades favourite files of older versions to version 1.2 in place.
class TFavoriteBackupConverter : public TObject {
public:
    // Loads, upgrades and saves fileName under its lock. Raises when the file
    // cannot be locked, read or written; a 1.2 file is left as it is.
    void Convert(const std::string& fileName);
};

// An editor taken for one operation: freed at the end when the operation
// opened it, left open when the caller had it open already.
template <class TEditor>
class TFavoriteEditorLease {
public:
    TFavoriteEditorLease(TEditor* editor, bool owned) : m_Editor(editor), m_Owned(owned) {}
    ~TFavoriteEditorLease() { Release(); }
    TFavoriteEditorLease(const TFavoriteEditorLease&) = delete;
    TFavoriteEditorLease& operator=(const TFavoriteEditorLease&) = delete;
    TEditor* operator->() const { return m_Editor; }
    TEditor* Get() const { return m_Editor; }
    void Release() {
        if (m_Owned && m_Editor)
            TObject::Free(m_Editor);
        m_Editor = nullptr;
    }

private:
    TEditor* m_Editor;
    bool m_Owned;
};

using TMastersEditFactory = std::function<TMusicFavoriteMastersEdit*(TDatabaseWithFavorites*)>;
using TDetailsEditFactory = std::function<TMusicFavoriteDetailsEdit*(TDatabaseWithFavorites*, int32_t)>;

class TDatabaseWithFavorites : public TDatabaseClass {
public:
    // The subfolder of the database folder that holds the favourite files.
    static constexpr const char* FavoritesFolderName = "Favorites\\";

    explicit TDatabaseWithFavorites(TComponent* owner);
    ~TDatabaseWithFavorites() override;
    void BeforeDestruction() override;

    // ---- overrides of the base ----

    // Then DriveKind: 6 on the music centre itself, else the kind of the
    // folder's drive (1 when that cannot be told).
    void SetDirectory(const std::string& value) override;
    void FreeTables() override;
    // The file table, the masters and the details table.
    void CreateTableFiles() override;
    // Then flushes the writer and starts a new one.
    void CloseDatabase() override;
    void GetFileName(const TDbId& dbId, std::string& name) override;
    bool ResolveFileId(const TDbId& dbId, int32_t& fileId) override;
    bool ResolveFileIdOf(int32_t id, int32_t viewId, int32_t& fileId) override;
    bool MakeFileDbId(int32_t fileId, int32_t viewId, TDbId& dbId) override;
    void FindNearestEntry(const TDbId& from, const TDbId& toView, TDbId& result) override;
    int GetFileCount() override;

    // ---- virtual operations, in slot order ----

    // The file-table column of a file's group in viewId; null without one.
    virtual Platform::TField* GetCategoryField(int32_t viewId, TFilesTableClass* fileTable) = 0;
    virtual void ListEntries(const TDbId& dbId, TDbIdList& list) = 0;
    // Leaves the checksum cursor on the first (visible, unless includeHidden)
    // file row with checksum.
    virtual bool FindFileByChecksum(TFilesTableClass* cursor, const std::string& checksum,
                                    TFavoriteHidden includeHidden);
    virtual void FindNearestFavorite(const TDbId& from, const TDbId& toView, TDbId& result);
    virtual int32_t GetEntryLocation(const TDbId& id);
    virtual int32_t GetFavoriteField(int32_t masterId);
    virtual TMusicFavoriteMastersEdit* EditFavoriteMasters();
    virtual TMusicFavoriteDetailsEdit* EditFavoriteDetails(int32_t masterId);
    virtual void FreeFavoriteEditors();
    virtual void CommitFavoriteEditors();
    // False when the lists file is unreadable (then nothing was changed).
    virtual bool RestoreFavoritesFromFiles();
    // Applies a favourites stream of the music centre. Raises EReadError for
    // a corrupt stream, which then changes nothing.
    virtual void ApplyDeviceFavorites(TStream& stream);
    virtual void SaveDeviceFavorites(TStream& stream);
    virtual void ValidateAllFavorites() = 0;
    virtual void SaveDeviceFavoriteFiles(TStream& stream);
    // The number of lists when there are any; otherwise restores and answers
    // the number of lists then.
    virtual int RestoreFavoritesIfEmpty();
    virtual void ApplyDeviceListOrder(TMusicStringList& masters);
    virtual bool UpdateFavoriteLocationTypes();
    virtual void FindFavoriteEntriesOf(int32_t fileId, TDbIdList& list) = 0;
    virtual void RemoveFromFavorite(const TDbIdList& list) = 0;
    // (The shared music and photo level adds its own operations here.)
    // A new Location and a new identity for a list; False when it is missing.
    virtual bool SetFavoriteLocation(const TDbId& list, int32_t location);

    // ---- operations ----

    bool SetFavoriteLocationType(const TDbId& list, int32_t value);
    // Every entry of the list gets a new GUID; its files are rewritten.
    void RenewEntryGuids(int32_t masterId);
    int32_t GetFavoriteLocation(int32_t masterId);
    // Deletes the backup and rebuilds an empty database; errors are swallowed.
    void ResetDatabaseAndBackup();
    // Queues the rewritten favourite files of the lists (their entry files
    // and the lists file) from the tables. Every change of lists made outside
    // the editors calls it, so that the files keep mirroring the tables.
    void QueueFavoriteFiles(const std::vector<int32_t>& masterIds);

    bool IsDeletableFavoriteList(const TDbId& id);
    void GetColorListDisplayName(const TDbId& id, const std::string& name, std::string& result);
    static void LocalizeColorListName(const std::string& name, int number, std::string& result);
    // Repairs the colour lists' keys, identities and positions in one
    // transaction; an error leaves lists and entries unchanged and passes on.
    void CheckColorLists();

    void AddListsToChangeLog(const TStrings& masterIds);
    void RemoveChangeLogEntry(TStrings& log, const std::string& guid);
    void WriteChangeLog(const TStrings& log);
    void UpdateColoredChangeLog(const std::string& guid, TChangeLogEdit edit);
    void ReadColorChangeFlags(int& red, int& green, int& yellow, int& blue);
    static void GuidTextToField(const std::string& text, std::string& field);
    static void FieldToGuidText(const std::string& field, std::string& text);
    static bool ConvertGuidByteOrder(const TStrings& source, TStrings& dest);

    // Favourite file names.
    std::string FavoritesFolder() const { return Directory() + FavoritesFolderName; }
    std::string ListsFileName() const;
    std::string EntryFileName(int32_t masterId) const;
    std::string ChangeLogFileName() const;
    // '' when the colour change log is not used.
    std::string ColoredChangeLogFileName() const;

    uint8_t DriveKind() const { return m_DriveKind; }
    TMusicFavoriteMastersEdit* MastersEditor() const { return m_MastersEditor; }
    int DetailsEditorCount() const { return static_cast<int>(m_DetailsEditors.size()); }
    TMusicFavoriteThread& Writer() { return *m_Writer; }

    TNotifyEvent OnFavoritesChanged;
    TNotifyEvent OnColorListsRepaired;
    uint32_t ProgressWindow = 0;

protected:
    friend class TMusicFavoriteMastersEdit;
    friend class TMusicFavoriteDetailsEdit;
    friend class TMusicPhotoFavoriteDetailsEdit;
    friend class TFavoriteBatch;

    // Queues a favourite file (null content: delete it). Inside a batch the
    // request waits for the batch's commit and is dropped by its rollback.
    void QueueFile(const std::string& fileName, std::unique_ptr<TStrings> content);
    // The masters editor or a list's details editor for one operation.
    TFavoriteEditorLease<TMusicFavoriteMastersEdit> LeaseMasters();
    TFavoriteEditorLease<TMusicFavoriteDetailsEdit> LeaseDetails(int32_t masterId);
    // A row a failed write left in edit would be posted by the next move.
    void CancelCursorEdits();
    // Flushes the writer: every queued file is on disk when it returns.
    void FlushWriter();
    // Opens table (when closed) on indexName.
    static void Activate(Platform::TTable* table, const std::string& indexName);
    bool IsLocalColorListProduct() const;

    // Set by the subclass in CreateTables.
    TFilesTableClass* m_FileTable = nullptr;
    TFilesTableClass* m_FileChecksumTable = nullptr;
    TMusicFavoriteMastersEdit* m_MastersEditor = nullptr;
    std::vector<TMusicFavoriteDetailsEdit*> m_DetailsEditors;
    TFavoriteMastersTable* m_MastersTable = nullptr;
    TFavoriteMastersTable* m_MastersGuidTable = nullptr;
    TFavoriteDetailsTable* m_DetailsTable = nullptr;
    TFavoriteDetailsTable* m_DetailsMasterTable = nullptr;
    TFavoriteDetailsTable* m_DetailsMasterFileItemTypeTable = nullptr;
    TFavoriteDetailsTable* m_DetailsGuidTable = nullptr;
    TMastersEditFactory m_MastersEditClass;
    TDetailsEditFactory m_DetailsEditClass;
    std::unique_ptr<TMusicFavoriteThread> m_Writer;
    uint8_t m_DriveKind = LocalLocation;

private:
    struct TPendingFile {
        std::string FileName;
        std::unique_ptr<TStrings> Content;
    };

    // The rows in Sequence order as the editors hold them.
    std::vector<TFavoriteMasterItem> ReadMasterItems();
    std::vector<TFavoriteDetailItem> ReadDetailItems(int32_t masterId);
    void FillEntryFileFromTables(int32_t masterId, TMusicStringList& list);
    void FillListsFileFromTables(TMusicStringList& list);
    bool MasterRowExists(int32_t masterId);
    void DeleteListRows(int32_t masterId);
    void InsertColorList(int number, int32_t key);
    void SwapFavoriteLists(int32_t otherKey, int number);
    void RekeyFavoriteList(int32_t oldKey, int32_t newKey);
    void ReassignEntries(int32_t fromId, int32_t toId, TReassign mode);
    void RenumberAfterColorLists();
    void ReIdentifyList(int32_t masterId);
    void LoadChangeLog(TStrings& log, TLoadErrors errors);
    void SaveDeviceStream(TStream& stream, TDeviceDetails details);

    std::vector<TPendingFile> m_Pending;
    int m_BatchDepth = 0;
};

// One transaction of the favourites together with the favourite files queued
// inside it: Commit commits both (an outer batch keeps the files until its
// own commit); leaving without Commit rolls the work back and drops the files.
// Nested batches are savepoints.
class TFavoriteBatch {
public:
    explicit TFavoriteBatch(TDatabaseWithFavorites& database);
    ~TFavoriteBatch();
    TFavoriteBatch(const TFavoriteBatch&) = delete;
    TFavoriteBatch& operator=(const TFavoriteBatch&) = delete;
    void Commit();

private:
    TDatabaseWithFavorites& m_Database;
    size_t m_PendingMark;
    bool m_Open = true;
};
