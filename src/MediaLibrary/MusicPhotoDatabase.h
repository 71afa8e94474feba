#pragma once
// The media database level that the music and the photo databases share: file
// rows with paths, folders with unique display names, where each file lies
// (the PC or the music centre's media drive), hidden files, bulk changes in
// transactions, and favourite entries resolved against the file rows.
//
// Favourite entries name their file three ways (FileId, FilePath,
// FileChecksum); the look-ups try them in that order and repair the entry row
// when a later way finds the file, so that the next look-up succeeds by key.
// Every change of favourite rows made here outside the editors rewrites the
// touched lists' favourite files in the same transaction (docs/favourites.md).
//
// Paths compare as whole components: "C:\Music" never contains
// "C:\Musical\x". Paths that differ only in case are one row (the path
// indexes ignore case).
//
// Per-kind subclasses set the cursors in CreateTables and supply the pure
// slots. Main thread only.
//
// Continuation files: MusicPhotoDatabase_Files.cpp (files, folders, bulk
// changes and the merge of a search result), MusicPhotoDatabase_Device.cpp
// (links between PC files and their copies on the media drive),
// MusicPhotoDatabase_Hidden.cpp (hiding by path and folder, the location
// filter), MusicPhotoDatabase_Entries.cpp (favourite entries of one item,
// paths of a DbId).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MediaLibrary/DatabaseWithFavoritesLettersHidden.h"

// The filter file in the database folder: exactly one byte, ShowDeviceFiles.
constexpr const char* LocationFilterFileName = "XVMFilter.kiv";

// A linked pair: the PC file and its copy on the media drive.
struct TSyncFilePair {
    std::string PcPath;
    std::string DevicePath;
    bool operator==(const TSyncFilePair&) const = default;
};
using TSyncFilePairList = std::vector<TSyncFilePair>;

class TMusicStringList;
class TDriveKindClass;

// Whether UpgradeOldDatabase runs for the PC or on the music centre itself.
enum class TDeviceMode { Pc, Device };

// Whether GetFilePathsUnder locks the file table for its walk.
enum class TTableLock { Unlocked, Locked };
// Which rows GetGroupRefCount counts.
enum class TGroupCount { Visible, All };

// The stamp block of a file row ("Attributes"): last write, creation, size,
// last access, 8 bytes each, little-endian.
constexpr size_t StampBlockSize = 32;
// Two stamp blocks describe the same file version when these bytes agree.
constexpr size_t StampCompareSize = 24;
// The merge of a search result commits after this many changes.
constexpr int MergeCommitInterval = 1024;
// The music centre's own name of its share root.
constexpr const char* DeviceShareRoot = "E:\\zq-share";

std::string MakeStampBlock(const TMusicFileItem& item);
void ReadStampBlock(const std::string& block, TMusicFileRecord& record);
// True when folder (a trailing "\" ignored) is path or one of its parents,
// comparing whole components without case.
bool IsPathUnder(const std::string& path, const std::string& folder);
// The folder of a file path without a trailing "\" ('' without one).
std::string FolderOfPath(const std::string& path);

class TMusicPhotoDatabase : public TDatabaseWithFavoritesLettersHidden {
public:
    explicit TMusicPhotoDatabase(TComponent* owner);

    // ---- overrides of the levels above ----

    void FreeTables() override;
    // Then the folders and the rename-folders tables.
    void CreateTableFiles() override;
    bool GetFileEntry(const TDbId& dbId, TDbIdList& list) override;
    void ApplyFavoriteToFiles() override;
    void ListEntries(const TDbId& dbId, TDbIdList& list) override;
    int GetGroupFileCount(const TDbId& dbId) override;
    // Then rewrites the list's favourite files.
    bool DeleteFirstEntry(const TDbId& listDbId) override;
    bool ResolveEntryInView(const TDbId& dbId, TDbIdList& list, int32_t viewId) override;
    // A list's Location; for a file with exactly one child, its row's.
    int32_t GetEntryLocation(const TDbId& id) override;
    // Counts the file's folder first.
    void HideFileRow(TFilesTableClass* table, THideChange change, THiddenDate date) override;
    void HideLinkedCopy(int32_t fileId) override;
    void UnhideLinkedCopy(int32_t fileId) override;
    // Then UpdateGroups with the groups whose counters changed.
    void HideEntries(TDbIdList& list) override;
    // The favourites level's forms stay with the kinds.
    using TDatabaseWithFavorites::FindFavoriteEntriesOf;
    using TDatabaseWithFavorites::RemoveFromFavorite;
    // The entry of masterId that stands for dbId: for a group of view 2 or 3
    // the group entry of that item type; for a file the entry of its Kind, or
    // an entry of the single file (appended with Kind 0). True when found.
    virtual bool FindFavoriteEntriesOf(const TDbId& dbId, int32_t masterId, TDbIdList& list);
    // Deletes every entry of masterId that stands for dbId, lowers the list's
    // RefCount with each and rewrites the list's favourite file. True.
    virtual bool RemoveFromFavorite(const TDbId& dbId, int32_t masterId);
    void UnhideEntries(TDbIdList& list) override;

    // ---- virtual operations of this level ----

    // Reads the stored filter (a file of any size but one byte counts as
    // missing); when value differs, stores it and hides (HiddenId 0) or shows
    // every device-only row. Reading or writing the file never raises.
    virtual void LoadLocationFilter(bool showDeviceFiles);
    // The unlinked row of the other side with the same checksum, a size within
    // SizeToleranceLimit and the longest common path tail; -1 when none.
    virtual int32_t FindLinkCandidate(int32_t fileId);
    virtual bool LinkFile(int32_t fileId);
    virtual void HidePaths(const std::vector<std::string>& paths);
    virtual void UnhideAllFiles() { UnhideFilesUnder({}, {}); }
    virtual void UnhideAllFilesExcept(const std::vector<std::string>& skip) { UnhideFilesUnder({}, skip); }
    // Unhides the rows under one of folders (none: every row) and under none
    // of skip; folders match whole components.
    virtual void UnhideFilesUnder(const std::vector<std::string>& folders,
                                  const std::vector<std::string>& skip);
    virtual void UnhideFilesUnderPaths(const std::vector<std::string>& folders) {
        UnhideFilesUnder(folders, {});
    }

    virtual int32_t AddFolder(const std::string& filePath);
    virtual void ReleaseFolder(int32_t folderId, TWasHidden wasHidden);
    // False when a chunk failed: that chunk was rolled back (the chunks
    // committed before it stay) and OnTransactionFailed fired.
    virtual bool MergeSearchResult(const TMusicFileRecords& known, const std::vector<TMusicFileItem>& found);
    virtual int64_t GetFileSize(const TDbId& dbId);
    virtual int64_t GetGroupSize(const TDbId& dbId) = 0;
    // Only paths of entries resolved to a file row: an unresolved path may
    // come from the music centre or an old file and must never reach a copy
    // or a deletion.
    virtual void GetFavoriteFilePaths(const TDbId& listDbId, TStrings& paths);
    virtual void UpdateGroups(const TDbIdList& groups) = 0;
    // Links the entries of the kind's group lists again after a validation.
    virtual void RelinkFavoriteEntries() = 0;
    // The visible files of the list found by key; missing or hidden count 0.
    virtual int64_t GetFavoriteSize(const TDbId& listDbId);
    // Appends (view, list, -1) for every entry whose path is in paths.
    virtual void FindListsContainingPaths(const TDbId& dbId, const TStrings& paths, TDbIdList& list);
    // The paths of a group entry's files; none at this level.
    virtual bool GetGroupEntryPaths(int32_t fileId, int32_t itemType, TStrings& paths);
    // True (and the entry appended) when the current entry row's file
    // exists and has no linked copy.
    virtual bool ResolveFavoriteEntry(int32_t masterId, TDbIdList* list);
    // Keeps the entry or deletes it; answers 1 when kept, else 0.
    virtual int RepairFavoriteEntry(TFavoriteMastersTable* masters, TFavoriteDetailsTable* details,
                                    bool& changed, int32_t listLocationType);
    virtual void ApplyGroupColorCode(int32_t listNumber, int32_t code, int32_t fileId, int32_t itemType);
    virtual int GetGroupCount(int32_t) { return 0; }
    virtual bool ApplySearchResult(const TMusicFileRecords& known, const std::vector<TMusicFileItem>& found);
    // Entries of lists whose location type is 3 (SkipMarked) are left alone.
    virtual void ValidateFavorites(bool skipMarked);
    virtual void ModifyOldDatabase() = 0;
    virtual bool UpgradeOldDatabase(TDeviceMode mode) = 0;
    // Appends: a file's path; the paths of a group's files (view 7 excluded);
    // a favourite list's resolved paths (GetFavoriteFilePaths).
    virtual void GetFilePaths(const TDbId& dbId, TStrings& paths);
    // Appends the paths of the rows GetEntriesEx lists.
    virtual void GetFilePathsEx(const TDbId& dbId, TStrings& paths, int32_t extra);
    virtual void GetGroupsOfPaths(const TDbId& viewDbId, const TStrings& paths, TDbIdList& groups) = 0;
    virtual bool RemoveFileByPath(const std::string& path);
    virtual bool ImportFile(const std::string& sourcePath, const std::string& newPath) = 0;
    virtual bool RenameFile(const std::string& oldPath, const std::string& newPath) = 0;
    virtual void GetFileIds(const std::vector<TMusicFileItem>& items, THideChange hidden,
                            std::vector<int32_t>& ids);
    virtual void AddFiles(const std::vector<TMusicFileItem>& items, THideChange hidden);
    virtual void GetFilePath(const TDbId& dbId, std::string& path);
    virtual bool GetFileDetails(const TDbId& dbId, std::string& path, std::string& checksum,
                                std::string& stamps);
    virtual void GetFolderPath(const TDbId& dbId, std::string& path);
    virtual void GetDbIdOfPath(const std::string& path, int32_t viewId, TDbId& dbId);
    virtual int64_t GetSize(const TDbId& dbId);
    // The paths of the folder's rows, read while the FolderId stays the same
    // (the folder's RefCount is not trusted for the count).
    virtual bool GetFolderFilePaths(const std::string& folderPath, std::vector<std::string>& paths);
    // With Locked: every visible row under prefix (whole components) in table
    // order, the table locked for the walk; otherwise GetFolderFilePaths.
    virtual bool GetFilePathsUnder(const std::string& prefix, std::vector<std::string>& paths,
                                   TTableLock lock);
    virtual void RemoveFilesUnder(const std::vector<std::string>& folders);
    virtual void DumpEntry(TStrings& lines) = 0;
    virtual void AddFileItems(const std::vector<TMusicFileItem>& items);
    // Answers the share row's previous partner (-1 when none).
    virtual int32_t RegisterDeviceCopy(const std::string& path, const std::string& devicePath) = 0;
    virtual void GetSharedListEntries(const TDbId& dbId, TDbIdList& list) = 0;
    virtual void DeleteFiles(const TDbIdList& list);
    // Groups of view 1 (folders) and 5 (letters): RefCount, or without All
    // the visible ones; -1 otherwise.
    virtual int GetGroupRefCount(const TDbId& dbId, TGroupCount count);
    virtual int GetDefaultValue() { return 0; }
    // No extended listing at this level: False, nothing listed.
    virtual bool GetEntriesEx(const TDbId&, TDbIdList&, int32_t) { return false; }

    // ---- operations ----

    // Copied and Moved hold "old=new" lines; Deleted paths.
    void ApplyFileChanges(const TStrings& copied, const TStrings& moved, const TStrings& deleted);
    bool IsFileInList(const TDbId& dbId, const TStrings& strings);

    TSyncFilePairList GetSyncFilePairs();
    void GetLinkedFilePath(const std::string& path, std::string& linked);
    // One entry per row in checksum order: the checksum, with an item holding
    // the path. The caller owns the list.
    std::unique_ptr<TMusicStringList> GetChecksumList();
    // The same list's string-list stream bytes (what AppendTo of that list
    // writes), appended to out straight from the rows.
    void AppendChecksumListBytes(std::vector<uint8_t>& out);
    // Moves the entries of device-only files out of every PC list into a new
    // list of the same name on the media drive, right after it; both lists'
    // favourite files are rewritten.
    void SplitDeviceEntries();
    void SetSizeToleranceLimit(int32_t value) { SizeToleranceLimit = value; }
    int32_t FindDetailId(int32_t masterId, int32_t fileId, int32_t itemType);
    // Repairs the entries of every list of location type 3 and collects their
    // resolved entries.
    void RefreshFavoriteTypes(TDbIdList& list);
    static bool IsEntryKindAllowed(int32_t listLocationType, int32_t fileKind);
    void RemoveFileFromFavorites(int32_t fileId, int32_t itemType);
    bool FindFileByPathAndChecksum(TFilesTableClass* pathCursor, const std::string& path,
                                   const std::string& checksum);
    void BeginFileChanges();
    void EndFileChanges();
    // Records of every row in primary order whose folder lies under one of
    // roots (none: every row) and under none of cuts; device-only rows are
    // left out while ShowDeviceFiles is False.
    void GetFileRecordsUnder(const std::vector<std::string>& roots, const std::vector<std::string>& cuts,
                             TMusicFileRecords& records);
    void GetAllFileRecords(TMusicFileRecords& records) { GetFileRecordsUnder({}, {}, records); }
    void GetFileRecordsExcept(const std::vector<std::string>& cuts, TMusicFileRecords& records) {
        GetFileRecordsUnder({}, cuts, records);
    }
    // As GetFileRecordsUnder, device rows included, and when paths is not
    // empty only the rows with one of those paths (ignoring case).
    void GetFileRecordsOf(const std::vector<std::string>& roots, const std::vector<std::string>& cuts,
                          TMusicFileRecords& records, const std::vector<std::string>& paths);

    bool ShowDeviceFiles = true;
    bool FavoritesChangePending = false;
    // Only during a batch of file changes or a hide.
    std::unique_ptr<TDbIdList> ChangedGroups;
    // The drive kinds, fixed for one batch; only during a batch or a hide.
    std::unique_ptr<TDriveKindClass> DriveKinds;
    bool InFileChanges() const { return m_ChangesDepth > 0; }
    // The product type, read once per batch of file changes and fixed for it
    // like DriveKinds: reading it costs a registry look-up, more than the row
    // it decides about. Outside a batch it is read each time.
    uint8_t ProductTypeOfBatch() const;
    int32_t SizeToleranceLimit = 5;
    std::string MediaFolder;

    TFoldersTable* FoldersTable() const { return m_FoldersTable; }
    TRenameFoldersTable* RenameFoldersTable() const { return m_RenameFoldersTable; }

protected:
    TMusicPhotoFilesTableClass* Files() const {
        return static_cast<TMusicPhotoFilesTableClass*>(m_FileTable);
    }
    TMusicPhotoFilesTableClass* Checksums() const {
        return static_cast<TMusicPhotoFilesTableClass*>(m_FileChecksumTable);
    }
    // The file kind of the primary cursor's row: 3 linked, 2 device only, 1 PC.
    int32_t FileKind() const;
    // The components of a path relative to its drive and to MediaFolder.
    std::vector<std::string> RelativeComponents(const std::string& path) const;
    // Raises or lowers the folder's and the letter's hidden counters.
    void CountHidden(int32_t folderId, int32_t letterId, int delta);
    // Runs work in a transaction inside a batch of file changes; a failure
    // rolls it back, fires OnTransactionFailed and is swallowed.
    template <class TWork>
    void RunBulk(TWork work) {
        WithChangedGroups([&] {
            Engine().StartTransaction();
            try {
                work();
                Engine().Commit();
            } catch (const std::exception&) {
                CancelCursorEdits();
                Engine().Rollback();
                if (OnTransactionFailed)
                    OnTransactionFailed(this);
            }
        });
    }
    // Runs work with ChangedGroups, then hands the groups to UpdateGroups.
    template <class TWork>
    void WithChangedGroups(TWork work) {
        BeginFileChanges();
        try {
            work();
        } catch (...) {
            EndFileChanges();
            throw;
        }
        EndFileChanges();
    }
    // The entry's file on the primary cursor: by FileId, then path and
    // checksum, then checksum among visible rows; repairs the entry row.
    bool FindEntryFile(TFavoriteDetailsTable* details);
    void WalkFileRecords(const std::vector<std::string>& roots, const std::vector<std::string>& cuts,
                         TMusicFileRecords& records, const std::vector<std::string>* paths);

    // Set by the subclass in CreateTables.
    TMusicPhotoFilesTableClass* m_FilePathTable = nullptr;
    TMusicPhotoFilesTableClass* m_FileLocationTable = nullptr;
    TFoldersTable* m_FoldersTable = nullptr;
    TFoldersTable* m_FoldersPathTable = nullptr;
    TFoldersTable* m_FoldersNameTable = nullptr;
    TGroupRowCache m_FolderRows;
    TRenameFoldersTable* m_RenameFoldersTable = nullptr;

private:
    int m_ChangesDepth = 0;
    uint8_t m_BatchProductType = 0;
};
