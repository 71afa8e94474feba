#pragma once
// The media database of the music kind ("MUSIC"): songs grouped by folder,
// album, artist, genre, year and first letter, hidden names and favourite
// lists whose entries may stand for a whole album or artist.
//
// Counting rule: a category row's RefCount counts the file rows that refer to
// it and count (every unlinked row and every linked PC row; a linked copy on
// the music centre's share counts through its PC file only); HiddenCount the
// hidden ones among them. A row whose RefCount would fall below 1 is deleted.
// LocationType of a category row: 0 none or mixed, 1 PC, 2 share, 3 linked.
//
// Colour bits of a file row: ColorFavCode one bit per colour list (list 1 to 4:
// 4, 1, 2, 8), ColorFavDependency three bits per list telling through which
// entry the file belongs (its own, its album's, its artist's); a linked pair
// carries the same bits.
//
// Favourite rows changed here outside the editors (album or artist entries
// leaving with their last song, location-type clean-ups, re-pointing entries
// at PC files, the removal of group entries) rewrite the touched lists'
// favourite files in the same transaction (docs/favourites.md).
//
// Continuation files: MusicDatabase_Upgrade.cpp (upgrade of older databases,
// the link migration), MusicDatabase_Files.cpp (songs and category counters),
// MusicDatabase_Device.cpp (pairs of PC files and share copies, location
// queries), MusicDatabase_Views.cpp (views, lists, counts, sizes, the dump),
// MusicDatabase_Colors.cpp (hiding, colour lists, favourite support).
//
// Main thread only; engine errors pass to the caller unless an operation says
// otherwise.

#include <cstdint>
#include <string>

#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/MusicPhotoDatabase.h"

// Which colour-list entry a file belongs through.
enum class TColorLevel { File, Album, Artist };
// Whether ApplyColorInheritance sets or clears a file's bits.
enum class TInheritance { Remove, Add };

// Puts a cursor back on its primary order when a walk along another index
// ends, also by an exception.
class TPrimaryOrder {
public:
    explicit TPrimaryOrder(Platform::TTable* table) : m_Table(table) {}
    ~TPrimaryOrder();
    TPrimaryOrder(const TPrimaryOrder&) = delete;
    TPrimaryOrder& operator=(const TPrimaryOrder&) = delete;

private:
    Platform::TTable* m_Table;
};

class TMusicDatabase : public TMusicPhotoDatabase {
public:
    static constexpr const char* VersionString = "KivMediaDatabase-3.9999";
    static constexpr const char* VersionFileName = "KivMediaDatabase.kiv";
    static constexpr const char* RootName = "MusicDatabase";
    // The percentage a registry value outside 0..100 or a missing one gives.
    static constexpr int32_t DefaultSizeTolerance = 5;
    // The registry key of the size tolerance (current user).
    static constexpr const char* ToleranceKey = "\\Software\\Arvelon\\KivPlayer\\Q.Tunes\\";

    // Views of the music database.
    static constexpr int32_t FolderView = 1;
    static constexpr int32_t AlbumView = 2;
    static constexpr int32_t ArtistView = 3;
    static constexpr int32_t GenreView = 4;
    static constexpr int32_t LetterView = 5;
    static constexpr int32_t YearView = 6;
    static constexpr int32_t ProgramView = 19;

    explicit TMusicDatabase(TComponent* owner);

    // ---- overrides: identity and tables ----

    void GetVersionString(std::string& s) const override { s = VersionString; }
    void GetVersionFileName(std::string& s) const override { s = VersionFileName; }
    void FreeTables() override;
    void CreateTables() override;
    // Then the artists, albums, years and genre tables.
    void CreateTableFiles() override;
    void GetName(const TDbId& dbId, std::string& name) override;
    using TComponent::GetName;
    Platform::TField* GetCategoryField(int32_t viewId, TFilesTableClass* fileTable) override;
    int GetDefaultValue() override { return 0; }

    // ---- overrides: upgrade (MusicDatabase_Upgrade.cpp) ----

    // True when the link columns were added in this run.
    bool UpgradeOldDatabase(TDeviceMode mode) override;
    void ModifyOldDatabase() override;

    // ---- overrides: files (MusicDatabase_Files.cpp) ----

    int32_t AddFile(const TMusicFileItem& item) override;
    void UpdateFile(const TMusicFileRecord& record, const TMusicFileItem& item) override;
    void RemoveFile(int32_t fileId, TFavoriteEntries favoriteEntries) override;
    bool RenameFile(const std::string& oldPath, const std::string& newPath) override;
    void UpdateGroups(const TDbIdList& groups) override;

    // ---- overrides: device copies (MusicDatabase_Device.cpp) ----

    bool ImportFile(const std::string& sourcePath, const std::string& newPath) override;
    int32_t RegisterDeviceCopy(const std::string& localPath, const std::string& devicePath) override {
        return RegisterDeviceCopyOf(localPath, devicePath);
    }

    // ---- overrides: views and lists (MusicDatabase_Views.cpp) ----

    void GetViewName(int32_t viewId, std::string& name) override;
    void GetGroupName(const TDbId& dbId, std::string& name) override;
    bool GetViewList(TDbIdList& list) override;
    bool GetGroupList(const TDbId& dbId, TDbIdList& list) override;
    bool GetGroupListEx(const TDbId& dbId, TDbIdList& list, int32_t extra) override;
    bool GetFileList(const TDbId& dbId, TDbIdList& list) override;
    bool GetFileListEx(const TDbId& dbId, TDbIdList& list) override;
    bool GetGroupFileListEx(const TDbId& dbId, TDbIdList& list, int32_t extra) override;
    void ListEntries(const TDbId& dbId, TDbIdList& list) override;
    int GetGroupFileCount(const TDbId& dbId) override;
    int GetGroupCount(int32_t viewId) override;
    int GetGroupRefCount(const TDbId& dbId, TGroupCount count) override;
    int64_t GetGroupSize(const TDbId& dbId) override;
    void GetGroupsOfPaths(const TDbId& viewDbId, const TStrings& paths, TDbIdList& groups) override;
    void DumpEntry(TStrings& lines) override;

    // ---- overrides: hiding, colours, favourites (MusicDatabase_Colors.cpp) ----

    void HideFileRow(TFilesTableClass* table, THideChange change, THiddenDate date) override;
    void UnhideFileRow(TFilesTableClass* table) override;
    // The caller's entries stay as they are; ApplyColorListEntriesLeaving
    // also tells which entries were left alone.
    void ApplyColorListEntries(const TDbIdList& entries, int32_t listId, TColorListChange change) override;
    void FindNearestFavorite(const TDbId& from, const TDbId& toView, TDbId& result) override;
    void RelinkFavoriteEntries() override;
    bool ApplySearchResult(const TMusicFileRecords& known, const std::vector<TMusicFileItem>& found) override;
    void AddFiles(const std::vector<TMusicFileItem>& items, THideChange hidden) override;
    bool UpdateFavoriteLocationTypes() override;
    bool HasFavorites() override;
    void RemoveGroupEntriesForProduct() override;
    void GetSharedListEntries(const TDbId& dbId, TDbIdList& list) override;
    void ValidateAllFavorites() override { ValidateFavorites(false); }
    using TMusicPhotoDatabase::FindFavoriteEntriesOf;
    using TMusicPhotoDatabase::RemoveFromFavorite;
    // The favourites level's forms by key; the shared level's forms by DbId
    // are the ones in use.
    void FindFavoriteEntriesOf(int32_t, TDbIdList&) override {}
    void RemoveFromFavorite(const TDbIdList&) override {}

    // ---- operations of this kind ----

    // Hook asked for every album or artist entry found; leaves the values.
    virtual void GetEntryGroupState(int32_t itemType, int32_t groupId, std::string& suffix, bool& hidden,
                                    bool& exists);
    // The path cursor's column of the view's group (SubField is always null).
    virtual void GetGroupFields(int32_t viewId, Platform::TField*& field, Platform::TField*& subField);
    // True when the row exists and has no visible file.
    virtual bool IsArtistEmpty(int32_t artistId);
    virtual bool IsAlbumEmpty(int32_t albumId);
    virtual int32_t GetGroupColorCode(const TDbId& dbId);
    virtual int32_t GetColorFavoriteMask(const TDbId& dbId, int32_t& dependency);
    virtual int32_t GetGroupLocationType(const TDbId& dbId);
    // 3 linked, 2 share only, 1 PC only, 0 not found.
    virtual uint8_t GetFileLocationKind(const TDbId& dbId);
    virtual uint8_t GetEntryLocationKind(const TDbId& dbId) { return GetFileLocationKind(dbId); }
    virtual bool GroupHasLocalOnlyFiles(const TDbId& dbId);
    virtual bool GroupHasDeviceOnlyFiles(const TDbId& dbId);
    virtual bool GroupHasLinkedFiles(const TDbId& dbId);

    // The share copy at devicePath becomes the linked copy of the PC file at
    // localPath; answers the copy's former link (-1 when none or not found).
    int32_t RegisterDeviceCopyOf(const std::string& localPath, const std::string& devicePath);
    // ApplyColorListEntries that leaves in entries only the ones it did not
    // apply (those whose file or group keeps another entry in the list).
    void ApplyColorListEntriesLeaving(TDbIdList& entries, int32_t listId, TColorListChange change);
    void SortFoldersByLocation(TDbIdList& list);
    // The files of a song entry as a filled item; false for anything else.
    bool GetFileItem(const TDbId& dbId, TMusicFileItem& item);
    void UpdateGroupLocationType(const std::string& prefix, int32_t groupId);
    // Counts again one category row from the file rows after the link
    // migration: deletes it when nothing counts.
    void RecountCategoryRow(const std::string& prefix, const std::string& tableName, int32_t id);
    void LinkCounterparts();
    // Formats a group's count label.
    static void FormatCountText(int count, std::string& s);
    // The colour bits of a list and level; 0 outside lists 1 to 4.
    static int32_t ColorCodeBit(int32_t listId);
    static int32_t ColorDependencyBit(int32_t listId, TColorLevel level);

    TArtistsTable* ArtistsTable() const { return m_ArtistsTable; }
    TAlbumsTable* AlbumsTable() const { return m_AlbumsTable; }
    TGenreTable* GenreTable() const { return m_GenreTable; }
    TYearsTable* YearsTable() const { return m_YearsTable; }
    TMusicFilesTable* MusicFiles() const { return static_cast<TMusicFilesTable*>(m_FileTable); }

protected:
    friend class TMusicPhotoItemTypeEdit;

    int32_t AddAlbumRef(const std::string& name);
    int32_t AddArtistRef(const std::string& name);
    int32_t AddGenreRef(const std::string& name);
    int32_t AddYearRef(int32_t number);
    bool ReleaseAlbumRef(int32_t id, const std::string& name, TWasHidden wasHidden, TKeepSameName keep);
    bool ReleaseArtistRef(int32_t id, const std::string& name, TWasHidden wasHidden, TKeepSameName keep);
    bool ReleaseGenreRef(int32_t id, const std::string& name, TWasHidden wasHidden, TKeepSameName keep);
    bool ReleaseYearRef(int32_t id, int32_t number, TWasHidden wasHidden, TKeepSameName keep);
    // RefCount of row id +1 or -1; nothing when missing.
    void ChangeRefCount(TMediaSubTable* table, int32_t id, int increment);
    // The colour bits of the primary cursor's row (in edit or insert) for
    // the entries of its album (2), artist (3) or itself (1).
    void ApplyColorInheritance(int32_t itemType, TInheritance change);
    // AddFile of item; answers the new row's groups.
    void ReAddFileItem(const TMusicFileItem& item, int32_t& folderId, int32_t& albumId, int32_t& artistId,
                       int32_t& genreId);
    void LinkNewFile(int32_t fileId);
    void CopyToLinkedCopy(int32_t fileId);
    void UnlinkAfterRemove(int32_t genreId, int32_t letterId, int32_t linkId, int32_t artistId,
                           int32_t albumId, int32_t yearId);
    // Adds the five category groups to ChangedGroups, each once.
    void NoteChangedGroups(int32_t genreId, int32_t albumId, int32_t artistId, int32_t letterId,
                           int32_t yearId);
    int CountListEntries(int32_t fileId, int32_t masterId, int32_t itemType);
    void KeepLastEntries(TDbIdList& entries, int32_t masterId);
    void ColorMaskFor(const TDbIdList& files, int32_t masterId, TColorListChange change, TColorLevel level);
    void ApplyColorMask(int32_t mask, const TDbIdList& files, int32_t masterId, TColorListChange change);
    bool LeftGroup(const TDbId& dbId);
    bool GroupHasFiles(const TDbId& dbId, const std::string& condition);
    // The view's group table (views 1 to 6), null otherwise.
    TMediaSubTable* GroupTable(int32_t viewId) const;
    // The file-table index of the view ("" when none).
    static std::string GroupIndexName(int32_t viewId);
    // The file row's column of the view's group; null for other views.
    static Platform::TField* GroupColumn(TMusicFilesTable* files, int32_t viewId);
    // The file list walk of GetFileList (hidden rows filtered) and GetFileListEx.
    bool ListGroupFiles(const TDbId& dbId, TDbIdList& list, bool allRows);
    // Runs the statement on the database's own connection.
    void ExecSql(const std::string& sql);
    int CountSql(const std::string& sql);
    void PostProgress(int percent);
    int32_t ReadSizeTolerance(int32_t current);

    // Cursors of the kind (owned by Tables()).
    TArtistsTable* m_ArtistsTable = nullptr;
    TArtistsTable* m_ArtistsNameTable = nullptr;
    TAlbumsTable* m_AlbumsTable = nullptr;
    TAlbumsTable* m_AlbumsNameTable = nullptr;
    TYearsTable* m_YearsTable = nullptr;
    TYearsTable* m_YearsNumberTable = nullptr;
    TGenreTable* m_GenreTable = nullptr;
    TGenreTable* m_GenreNameTable = nullptr;
};

// The details editor of the music database: group entries expand to the
// file names of their album or artist.
class TMusicPhotoItemTypeEdit : public TMusicPhotoFavoriteDetailsEdit {
public:
    using TMusicPhotoFavoriteDetailsEdit::TMusicPhotoFavoriteDetailsEdit;
    void ExpandGroupEntry(uint8_t itemType, int32_t groupKey, TStrings& files) override;
};
