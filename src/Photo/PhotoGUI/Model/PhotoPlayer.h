#pragma once
// The photo and video collection models: TPhotoVideoPlayer, the base of both,
// and TPhotoPlayer, the photo browser's model. On top of the framework's
// model with thumbnails they hold the photo database, the media search
// (wrapper, settings and the photo masks), the last shown item and the last
// shown item of each colour list, and the photo layer's events.
//
// Construction: TPlayerClass::Create<TPhotoPlayer>(owner). The model makes,
// in this order, the search settings, the search options (which write the
// photo masks as "Masks"), the search wrapper and the database, and destroys
// them in the reverse order after closing the database. The database's
// folder is the data folder (GetDataFolder) and it is opened before anything
// else is made: a folder that cannot be made or a database that cannot be
// opened (nor rebuilt) fails the creation with Platform::EKivDatabaseError,
// before the thumbnail container and its worker exist, and leaves nothing
// behind. The container comes after the bases' step
// (TPlayerClassExThumbnails). The first OpenDatabase after construction (the
// bases' AfterConstruction makes it) runs the framework's InitializeDatabase,
// after pointing the database's progress at the migration window when
// CommandLine is exactly {"DBMigration"}.
//
// Searches run on the wrapper's thread; their ends arrive as the wrapper's
// events on the main thread. A complete or update search ends with the
// result merged (ApplySearchResults), OnDatabaseChanged when that changed the
// database, the grey drives saved and OnSearchFinished.
//
// Files in the data folder, each written through the safe-write path:
// "lastplayed.kiv" (view id, group id, file id, name, number; the form may
// append lines) and "LastPlayedColoredFavItem.kiv" (CP_RED=FILEID ...).
// Both are read as hostile: a short file or a malformed number gives a
// cleared item, never an exception.
//
// Thread: the main thread, as every collection model.
//
// Continuation files: PhotoPlayer_Files.cpp (the last shown items, playing
// and the entries' paths and tags), PhotoPlayer_Search.cpp (searches, the
// merge of their results, file information, the channel's file-changed note).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/PhotoDatabase.h"
#include "MediaLibrary/SearchEngineWrapper.h"
#include "Photo/PhotoGUI/Model/PhotoSearchOptions.h"
#include "Photo/PhotoGUI/PlayerClassExThumbnails.h"

// The name a list made by the new-list operation starts from.
constexpr const char* UnnamedPlaylistName = "Unnamed playlist";
// The last shown item's file in the data folder.
constexpr const char* LastPlayedFileName = "lastplayed.kiv";
// The argument that makes the program a database migration run, and the
// window that shows the migration's progress.
constexpr const char* MigrationArgument = "DBMigration";
constexpr const char* MigrationWindowClass = "TKivMigrationWindow";
constexpr const char* MigrationWindowCaption = "KivMigrationWindow";
// The search wrapper's mode of a drag-and-drop search.
constexpr uint8_t DragDropSearchMode = 2;

// The process-wide folders of the photo models, each with a trailing "\":
// the photo database's folder (GetDatabaseDirectory("PHOTO"), made when
// missing), and the thumbnail folder of the television presentation on the
// music centre (GetThumbnailCacheDirectory("PHOTO")). Computed at their first
// use for the rest of the process; '' when no folder can be named or made.
const std::string& PhotoDataFolder();
const std::string& PhotoThumbnailFolder();

// The current item changed; Force asks the form to show it again even when
// it shows that item already.
using TCurrentItemChangedEvent = TMethod<void(TObject* Sender, bool Force)>;
// The last shown item's lines, read (the form reads its own lines beyond the
// fifth) or about to be written (the form may append lines).
using TLastPlayedEvent = TMethod<void(TObject* Sender, TStrings& Lines)>;

class TPhotoVideoPlayer : public TPlayerClassExThumbnails {
public:
    ~TPhotoVideoPlayer() override;

    // ---- slots ----

    // LoadLastPlayed(CurrentEntry) and SaveLastPlayed(CurrentEntry).
    void LoadLastPlayed() override { LoadLastPlayed(CurrentEntry); }
    void SaveLastPlayed() override { SaveLastPlayed(CurrentEntry); }
    // The first call after construction: the migration window (see above)
    // and InitializeDatabase; then the inherited open.
    bool OpenDatabase() override;
    // Colour 1 to 4: (7, colour, file id) of the colour's line; cleared when
    // there is none or its number is malformed.
    void GetLastPlayedColorItem(uint8_t colour, TDbId& dbId) override;
    // Colour 1 to 4 and a file id of at least 1: the colour's line becomes
    // NAME=FILEID (replaced or appended); anything else writes nothing.
    void SetLastPlayedColorItem(uint8_t colour, const TDbId& dbId) override;
    bool IsSearching() override { return m_SearchEngine->IsSearching(); }
    void StopSearch() override { m_SearchEngine->Stop(); }
    bool StartCompleteSearch() override;
    bool StartUpdateSearch() override;
    // Plays with Force: the form shows the entry again.
    void PlayEntry(const TDbId& dbId) override { PlayEntry(dbId, TReuse::No); }
    bool IsVideoEntry(const TDbId& dbId) override;
    // The data folder, with a trailing "\".
    void GetDataFolder(std::string& folder) override { folder = m_DataFolder; }
    // A new list named after UnnamedPlaylistName, behind after.
    void UnnamedSlot60(const TDbId& after, TDbId& newList) override;
    // The inherited handling; then the file-changed property: with product
    // type 1 OnFileChanged alone, otherwise OnDeviceCollectionChanged.
    void SacChanged(TObject* sender, const std::string& propertyName,
                    TKivlinkMediaSacStream& stream) override;

    int32_t GetGroupLocationType(const TDbId& dbId) override;
    int32_t GetFileLocationKind(const TDbId& dbId) override;
    int32_t GetFileColorFavCode(const TDbId& dbId) override;
    int32_t GetColorFavoriteMask(const TDbId& dbId) override;
    bool GroupHasLocalOnlyFiles(const TDbId& dbId) override;
    bool GroupHasDeviceOnlyFiles(const TDbId& dbId) override;
    bool GroupHasLinkedFiles(const TDbId& dbId) override;
    void GetLinkedFileDbId(const TDbId& dbId, TDbId& linked) override;
    // Takes the reader's results into the database when it is idle.
    void FileInformationReady() override;
    // A photo container on GetThumbnailFolder.
    TThumbnailContainerRef GetThumbnailContainer() override;

    // ---- operations ----

    // dbId := the item of "lastplayed.kiv"; cleared, and nothing fired, for
    // a missing or short file or a malformed number. Otherwise
    // OnLastPlayedLoaded gets the file's lines.
    void LoadLastPlayed(TDbId& dbId);
    // Writes "lastplayed.kiv": the five lines of a file item (then
    // OnLastPlayedSaving may append), nothing for anything else; the file is
    // written also when empty. A file that cannot be written is logged.
    void SaveLastPlayed(const TDbId& dbId);
    enum class TReuse { No, Yes };
    // The current entry := dbId with its tag record; whether it is valid.
    // OnCurrentItemChanged(Force: reuse is No) when valid.
    bool PlayEntry(const TDbId& dbId, TReuse reuse);
    // A file: its one path; a group: its children's paths; otherwise none.
    void GetFilePaths(const TDbId& dbId, std::vector<std::string>& paths);
    // Merges the wrapper's results into the database (see the source); false
    // while a search runs or when nothing changed.
    bool ApplySearchResults();
    enum class TNotify { No, Yes };
    // A synchronous drag-and-drop search of files and folders merged at once
    // (notify No) or announced by OnDatabaseChanged (notify Yes). False only
    // while a search runs.
    bool UpdateDatabase(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                        TNotify notify);
    // The item of path within the view of within; a path not in the database
    // is searched for and added first. Cleared when it cannot be had.
    void GetOrAddDbIdOfPath(const std::string& path, const TDbId& within, TNotify notify, TDbId& dbId);
    void AddPathToFolders(const std::string& path, TNotify notify, TDbId& dbId);
    enum class TAddParents { No, Yes };
    // Starts a drag-and-drop search of the dropped items (nothing while a
    // search runs); false when none was started.
    bool DragDropSearch(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                        TAddParents addParents);
    // The information view saved the details of the photo dbId names:
    // records and items go to the database's merge; items are taken over and
    // freed on every path, last to first. See the source for dbId's update.
    bool ApplyFileResults(const TMusicFileRecords& records, std::vector<TMusicFileItem*>& items, TDbId& dbId);
    // The tag record of a file: the cached one of the current entry, else the
    // database's. Cleared for anything else.
    void GetEntryTagInfo(const TDbId& dbId, TMusicFileItem& tag);
    // The thumbnail container's record of the file's path (nullptr without a
    // path or container) and whether the file is a video.
    PKivThumbnail FindEntryThumbnail(const TDbId& dbId, bool& isVideo);
    // Forwarded to the photo database with the identifiers given.
    void UpdateFavoriteLocation(const TDbId& listDbId);
    void ApplyColorListEntries(const TDbIdList& entries, int32_t listId, TColorListChange change);

    TPhotoDatabase* PhotoDatabase() const { return m_PhotoDatabase.get(); }
    TSearchEngineWrapper& SearchWrapper() { return *m_SearchEngine; }
    TKivSearchSettings& SearchSettings() { return *m_SearchSettings; }
    TPhotoSearchOptions& SearchOptions() { return *m_SearchOptions; }
    const TMusicFileItem& CurrentTag() const { return m_CurrentTag; }
    // Set around the merge that follows a search's end.
    bool IsUpdating() const { return m_Updating; }
    // Whether the last drop through DragDropSearch held no media file.
    bool DropHeldNoMedia() const { return m_DropHeldNoMedia; }

    // The program's arguments (without the program), for the migration run.
    std::vector<std::string> CommandLine;

    TCurrentItemChangedEvent OnCurrentItemChanged;
    TNotifyEvent OnDatabaseChanged;
    TSearchProgressEvent OnSearchProgress;
    TRemainingTimeEvent OnRemainingTime;
    TNotifyEvent OnSearchFinished;
    TLastPlayedEvent OnLastPlayedLoaded;
    TLastPlayedEvent OnLastPlayedSaving;
    TNotifyEvent OnFileChanged;

protected:
    struct TFreeDatabase {
        void operator()(TPhotoDatabase* database) const { TObject::Free(database); }
    };
    using TDatabasePtr = std::unique_ptr<TPhotoDatabase, TFreeDatabase>;
    using TDatabaseFactory = std::function<TDatabasePtr()>;

    // Makes the database with createDatabase (after the search parts) and
    // sets it up in dataFolder (a suite folder with a trailing "\", '' when
    // none could be made); raises Platform::EKivDatabaseError when it cannot
    // be opened.
    TPhotoVideoPlayer(TComponent* owner, const TDatabaseFactory& createDatabase,
                      const std::string& dataFolder);

private:
    // The database in the data folder, the model's and open.
    void SetUpDatabase();
    // Closes and unbinds the database from the model and frees it.
    void FreeDatabase();
    void BindSearchEngine();
    // The wrapper's events.
    void SearchStopped(TObject* sender);
    void SearchUpdateDone(TObject* sender);
    void SearchProgress(TObject* sender, const std::string& folder, int fileCount);
    void RemainingTime(TObject* sender, const std::string& folder, int seconds);
    void DragDropSearchDone(TObject* sender, const TStringArray& files, const TStringArray& folders);
    void FinishSearch();
    void FireDatabaseChanged();
    std::string DataFile(const char* name) const { return m_DataFolder + name; }

    // In creation order; destroyed in the reverse order.
    std::unique_ptr<TKivSearchSettings> m_SearchSettings;
    std::unique_ptr<TPhotoSearchOptions> m_SearchOptions;
    std::unique_ptr<TSearchEngineWrapper> m_SearchEngine;
    TDatabasePtr m_PhotoDatabase;
    std::string m_DataFolder;
    TMusicFileItem m_CurrentTag;
    bool m_DatabaseInitialised = false;
    bool m_Updating = false;
    bool m_DropHeldNoMedia = false;
};

class TPhotoPlayer : public TPhotoVideoPlayer {
public:
    // Creates the photo database (without an owner component) in
    // PhotoDataFolder and runs the inherited set-up.
    explicit TPhotoPlayer(TComponent* owner);

    // The database's group count of the view; 0 without database.
    int GetGroupCount(const TDbId& dbId);
    // The database's reference count of the group (visible rows); 0 without
    // database.
    int GetGroupRefCount(const TDbId& dbId);
    using TPlayerClassEx::GetGroupRefCount;
    // "PhotoFavorites_ZQX" when the product at the share is of kind 3 or the
    // share holds upgraded files, otherwise "PhotoFavorites".
    void GetFavoritesPropertyName(std::string& name) override;
    void GetFileCollectionPropertyName(std::string& name) override { name = "PhotoFileCollection"; }
    void GetChecksumsPropertyName(std::string& name) override { name = "PhotoFileCollectionChecksums"; }
    void GetFileChangedPropertyName(std::string& name) override { name = "PhotoFileChanged"; }
    // The device services' setting 8 ('' on any error).
    void GetDeviceFolderName(std::string& name) override;
    // PhotoDataFolder at the PC; PhotoThumbnailFolder in the television
    // presentation, or PhotoDataFolder where that names none (a PC in the
    // television presentation).
    void GetThumbnailFolder(std::string& folder) override;
};
