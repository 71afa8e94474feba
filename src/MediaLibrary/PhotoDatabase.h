#pragma once
// The photo browser's catalogue: the shared media database (files, folders,
// letters, hidden groups, favourite lists) plus three groupings of its own,
// the month of the picture date, the camera maker and the camera model.
//
// Views: 1 folders, 5 first letters, 7 favourite lists (1 to 4 the colour
// lists), 8 hidden groups, 13 months, 14 camera makers, 15 camera models, 19
// the running program.
//
// Counting: a file row counts once in each of its groups; a linked pair (a PC
// photo and its copy on the music centre's share, both rows naming each other
// in LGReferenceID) counts once in its month, maker, model and letter, through
// one of its rows; folders count per row. Every group row keeps a RefCount, a
// HiddenCount (the hidden ones among them) and a LocationType: 1 its visible
// files are on the PC only, 2 on the share only, 3 linked pairs only, 0 mixed
// or none.
//
// Month rows are found by their name "yyyy mmm", built with the suite's own
// month abbreviations (Platform/Text's format settings), never the process
// environment's, so a picture never lands in a second row for the same month
// (docs/database.md).
//
// ChangedGroups (the shared level) exists only during a batch of file
// changes or a hide; operations here add the groups whose location type must
// be recomputed at the batch's end. Main thread only; engine errors pass to
// the caller unless an operation says otherwise.
//
// Continuation files: PhotoDatabase_Upgrade.cpp (upgrade of older layouts and
// the recount after it), PhotoDatabase_Files.cpp (file rows and group
// references), PhotoDatabase_Views.cpp (views, lists, sizes and location
// queries), PhotoDatabase_Share.cpp (copies on the share and favourite
// entries that follow them), PhotoDatabase_Colors.cpp (hiding and colour
// codes).

#include <cstdint>
#include <string>
#include <vector>

#include "MediaLibrary/GroupRowCache.h"
#include "MediaLibrary/MusicPhotoDatabase.h"

// The message the upgrade posts to ProgressWindow, lParam the percentage.
constexpr uint32_t PhotoUpgradeProgressMessage = 0x464;

// Which way ChangeRefCount moves a reference count.
enum class TRefChange { Release, Add };

// The photo database's views.
constexpr int32_t PhotoFolderView = 1;
constexpr int32_t PhotoLetterView = 5;
constexpr int32_t PhotoMonthView = 13;
constexpr int32_t PhotoMakerView = 14;
constexpr int32_t PhotoModelView = 15;
constexpr int32_t PhotoProgramView = 19;

// The layer that the photo and video databases share.
class TPhotoVideoDatabase : public TMusicPhotoDatabase {
public:
    using TMusicPhotoDatabase::TMusicPhotoDatabase;
    // The debug dump of an entry holds nothing for pictures and videos.
    void DumpEntry(TStrings&) override {}
    // Rebuilds the search's item of a file DbId from its row; item is cleared
    // first and stays clear for anything that is not exactly one file.
    virtual void GetFileItem(const TDbId& dbId, TMusicFileItem& item) = 0;
};

class TPhotoDatabase : public TPhotoVideoDatabase {
public:
    static constexpr const char* EngineName = "PHOTO";
    static constexpr const char* PlaceholderDirectory = "PhotoDatabase";
    static constexpr const char* VersionString = "KivMediaDatabase-3.99999-DBISAM";
    static constexpr const char* VersionFileName = "KivMediaDatabase.kiv";
    static constexpr const char* RootName = "PhotoDatabase";
    // Where ModifyOldDatabase reads the size tolerance of the copy search.
    static constexpr const char* SettingsKey = "Software\\Arvelon\\KivPlayer\\Photo\\";
    static constexpr const char* SizeToleranceValue = "SizeToleranceLimit";
    static constexpr int32_t DefaultSizeTolerance = 5;

    explicit TPhotoDatabase(TComponent* owner);

    // The month row name of a date: "yyyy mmm".
    static std::string MonthName(TDateTime date);
    // "(000 files)", "(001 photo)", "(007 photos)", "(1234 photos)".
    static void FormatCountText(int count, std::string& s);

    // ---- the database (PhotoDatabase.cpp) ----

    void FreeTables() override;
    void CreateTables() override;
    // Then the month, maker and model tables.
    void CreateTableFiles() override;
    void GetVersionString(std::string& s) const override { s = VersionString; }
    void GetVersionFileName(std::string& s) const override { s = VersionFileName; }
    // The root is "PhotoDatabase"; everything else as inherited.
    void GetName(const TDbId& dbId, std::string& name) override;
    using TDatabaseClass::GetName;
    // Views 1, 5, 13, 14, 15; null for any other.
    Platform::TField* GetCategoryField(int32_t viewId, TFilesTableClass* fileTable) override;
    int GetDefaultValue() override { return -1; }
    // Stores every list through its editors; errors are swallowed.
    void ValidateAllFavorites() override;
    using TMusicPhotoDatabase::FindFavoriteEntriesOf;
    using TMusicPhotoDatabase::RemoveFromFavorite;
    // No bodies at this level for these two forms.
    void FindFavoriteEntriesOf(int32_t, TDbIdList&) override {}
    void RemoveFromFavorite(const TDbIdList&) override {}

    // ---- upgrade (PhotoDatabase_Upgrade.cpp) ----

    // True when the file table lacked the link column and the whole link
    // upgrade ran; any failure resets database and backup and answers False.
    bool UpgradeOldDatabase(TDeviceMode mode) override;
    // The recount after an upgrade: tolerance, links, every group's counts and
    // location type, folder locations, favourite lists; then the version and
    // a backup.
    void ModifyOldDatabase() override;
    // Links PC rows with their unlinked copies already on the share.
    void LinkCounterparts();
    // Recomputes RefCount and HiddenCount of one group row from the file rows
    // (a pair counts once, through its PC row); deletes a row left empty.
    void RecountCategoryRow(const std::string& prefix, const std::string& tableName, int32_t groupId);

    // ---- file rows and groups (PhotoDatabase_Files.cpp) ----

    int32_t AddFile(const TMusicFileItem& item) override;
    void UpdateFile(const TMusicFileRecord& record, const TMusicFileItem& item) override;
    void RemoveFile(int32_t fileId, TFavoriteEntries favoriteEntries) override;
    bool RenameFile(const std::string& oldPath, const std::string& newPath) override;
    void GetFileItem(const TDbId& dbId, TMusicFileItem& item) override;
    void UpdateGroups(const TDbIdList& groups) override;
    int32_t AddModelRef(const std::string& name);
    int32_t AddManufacturerRef(const std::string& name);
    int32_t AddTimeDateRef(const std::string& dateKey);
    // False (no change) only when keep is Yes and the row's name equals name
    // ignoring case; a missing row answers True. For the month, name is the
    // date key.
    bool ReleaseModelRef(int32_t id, const std::string& name, TKeepSameName keep, TWasHidden wasHidden);
    bool ReleaseManufacturerRef(int32_t id, const std::string& name, TKeepSameName keep,
                                TWasHidden wasHidden);
    bool ReleaseTimeDateRef(int32_t id, const std::string& dateKey, TKeepSameName keep, TWasHidden wasHidden);
    // RefCount of a row +1 or -1; never deletes.
    void ChangeRefCount(TMediaSubTable* table, int32_t id, TRefChange change);
    // LocationType of a letter, month, maker or model row from its visible
    // files; prefix "Letter", "TimeDate", "Manufacturer" or "Model".
    void UpdateGroupLocationType(const std::string& prefix, int32_t groupId);
    void LinkNewFile(int32_t fileId);
    // The copy of a linked row takes its tags and groups.
    void CopyToLinkedCopy(int32_t fileId);
    void UnlinkAfterRemove(int32_t timeDateId, int32_t letterId, int32_t manufacturerId, int32_t modelId,
                           int32_t copyId);

    // ---- views and lists (PhotoDatabase_Views.cpp) ----

    void GetViewName(int32_t viewId, std::string& name) override;
    void GetGroupName(const TDbId& dbId, std::string& name) override;
    bool GetViewList(TDbIdList& list) override;
    bool GetGroupList(const TDbId& dbId, TDbIdList& list) override;
    bool GetGroupListEx(const TDbId&, TDbIdList&, int32_t) override { return false; }
    bool GetFileList(const TDbId& dbId, TDbIdList& list) override;
    bool GetFileListEx(const TDbId&, TDbIdList&) override { return false; }
    bool GetGroupFileListEx(const TDbId&, TDbIdList&, int32_t) override { return false; }
    // Hidden files and share copies included; 64-bit.
    int64_t GetGroupSize(const TDbId& dbId) override;
    int GetGroupCount(int32_t viewId) override;
    int GetGroupRefCount(const TDbId& dbId, TGroupCount count) override;
    void GetGroupsOfPaths(const TDbId& viewDbId, const TStrings& paths, TDbIdList& groups) override;
    // PC folders by name, then share folders by name.
    virtual void SortFoldersByLocation(TDbIdList& list);
    bool GroupHasDeviceOnlyFiles(const TDbId& dbId);
    bool GroupHasLocalOnlyFiles(const TDbId& dbId);
    bool GroupHasLinkedFiles(const TDbId& dbId);
    // The group row's LocationType; 0 for other views, a missing row or an
    // error.
    uint8_t GetGroupLocationType(const TDbId& dbId);
    // 3 a linked pair, 2 on the share only, 1 on the PC only, 0 no row.
    uint8_t GetFileLocationKind(const TDbId& dbId);
    void GetLinkedFileDbId(const TDbId& dbId, TDbId& linked);

    // ---- copies on the share (PhotoDatabase_Share.cpp) ----

    bool ImportFile(const std::string& sourcePath, const std::string& newPath) override;
    // Makes the share row of devicePath the copy of the PC row of path;
    // answers the share row's previous partner (-1 when none, or when either
    // path is not in the database, in which case nothing changes).
    int32_t RegisterDeviceCopy(const std::string& path, const std::string& devicePath) override;
    // Points favourite entries at the PC rows of linked pairs; rewrites the
    // touched lists' favourite files.
    void RelinkFavoriteEntries() override;
    // Walks the entries of masterId; answers the inherited answer of the last.
    bool ResolveFavoriteEntry(int32_t masterId, TDbIdList* list) override;
    void GetSharedListEntries(const TDbId& dbId, TDbIdList& list) override;
    void UpdateFavoriteLocation(const TDbId& listDbId);
    bool ApplySearchResult(const TMusicFileRecords& known, const std::vector<TMusicFileItem>& found) override;
    void AddFiles(const std::vector<TMusicFileItem>& items, THideChange hidden) override;

    // ---- hiding and colour codes (PhotoDatabase_Colors.cpp) ----

    void HideFileRow(TFilesTableClass* table, THideChange change, THiddenDate date) override;
    void UnhideFileRow(TFilesTableClass* table) override;
    // The caller's list is not changed: entries that keep their file in the
    // list are left out of a working copy.
    void ApplyColorListEntries(const TDbIdList& entries, int32_t listId, TColorListChange change) override;
    // The colour bits common to the visible photos of a group (15 when all
    // are hidden, 0 when it has none); a list or its entry: the list's bit.
    int32_t GetColorFavoriteMask(const TDbId& dbId);
    int32_t GetFileColorFavCode(const TDbId& dbId);
    int CountListEntries(int32_t fileId, int32_t listId);
    void KeepLastEntries(TDbIdList& entries, int32_t listId);
    void ApplyColorCode(const TDbIdList& files, int32_t listId, TColorListChange change);
    bool LeftGroup(const TDbId& dbId);

    TTimeDateTable* TimeDateTable() const { return m_TimeDateTable; }
    TManufacturerTable* ManufacturerTable() const { return m_ManufacturerTable; }
    TModelTable* ModelTable() const { return m_ModelTable; }
    TPhotoFilesTable* PhotoFiles() const { return static_cast<TPhotoFilesTable*>(m_FileTable); }

protected:
    // The drive kind of a path's first character: the batch's classification
    // when one runs, else one made for this call.
    int32_t LocationOfPath(const std::string& path);
    // Adds (view, group, -1) to ChangedGroups unless that group is there.
    void AddChangedGroup(int32_t viewId, int32_t groupId);
    // The month, maker, model and letter groups of the primary cursor's row.
    void AddFileGroups(int32_t timeDateId, int32_t manufacturerId, int32_t modelId, int32_t letterId);
    // The group table and file-table index and column of a view; null table
    // for other views.
    TMediaSubTable* GroupTable(int32_t viewId) const;
    static const char* GroupIndexName(int32_t viewId);
    static const char* GroupColumnName(int32_t viewId);
    bool IsDeviceProduct() const;

    TTimeDateTable* m_TimeDateTable = nullptr;
    TTimeDateTable* m_TimeDateNameTable = nullptr;
    TManufacturerTable* m_ManufacturerTable = nullptr;
    TManufacturerTable* m_ManufacturerNameTable = nullptr;
    TModelTable* m_ModelTable = nullptr;
    TModelTable* m_ModelNameTable = nullptr;

private:
    int32_t AddNamedRef(TLocatedNameTable* nameTable, TGroupRowCache& rows, const std::string& name);
    bool ReleaseRef(TNameMediaSubTable* table, int32_t id, const std::string& name, TKeepSameName keep,
                    TWasHidden wasHidden);
    bool GroupHasFiles(const TDbId& dbId, const std::string& condition);
    void PostProgress(int percent);

    TGroupRowCache m_MonthRows, m_ManufacturerRows, m_ModelRows;
};
