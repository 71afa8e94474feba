#pragma once
// A program model for browser and photo-browser tests: derived from the
// collection model with file operations, as a program's own model is, but
// answering from an in-memory collection instead of a media database. It
// opens no database and touches no file.
//
// The collection: views are the root's children, a view's groups its
// children, a group's files its children, each in the order added. The
// favourite lists are the groups of view 7 (groups 1 to 4 the colour lists);
// hidden entries are listed under view 8 and leave their own group.
//
// Knobs: refusals (PlayEntry, IsEntryValid), operations that raise
// EFakeModelError, answers of FindNearestEntry, colour masks and codes,
// location kinds, DragDropSearch's result (0 busy, 1 started, 2 cannot
// start), the device's file pairs; FireEvent fires the model's events on
// demand. Calls records the operations that change something or play.
//
// Ownership: build with TPlayerClass::Create<TFakePlayerModel>(nullptr) and
// free with TObject::Free. Thread: main thread.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/PlayerClassEx.h"
#include "Platform/Classes/Exception.h"

// Raised by an operation named in RaisingOperations:
// "TFakePlayerModel.<Operation>: raised".
class EFakeModelError : public Exception {
public:
    using Exception::Exception;
};

// The operations that can be told to raise.
enum class TFakeOperation {
    GetChildren,
    PlayEntry,
    IsEntryValid,
    FindNearestEntry,
    GetName,
    HideEntries,
    UnhideEntries,
    DropOnFavorite,
    MoveFavoriteEntries,
    RemoveFavoriteEntries,
    GetDbIdOfPath,
    DragDropSearch,
};

// The model's events that FireEvent fires.
enum class TFakeEvent {
    DatabaseEvent2,
    DeviceFavoritesChanged,
    FavoriteEntriesRemoved,
    ColorListsChanged,
    MediaArrived,
    MediaRemoved,
    FileCopyDone,
    FileCopyFile,
    DeviceCollectionChanged,
    FileCopyProgress,
    FileInformationReady,
};

class TFakePlayerModel : public TPlayerClassEx {
public:
    explicit TFakePlayerModel(TComponent* owner);

    // ---- the collection ----

    TDbId AddView(int32_t viewId, const std::string& name);
    TDbId AddGroup(int32_t viewId, int32_t groupId, const std::string& name);
    // kind: 2 to 4 are file kinds.
    TDbId AddFile(int32_t viewId, int32_t groupId, int32_t fileId, const std::string& name,
                  const std::string& path = "", uint8_t kind = 2);
    // Views 1..viewCount, each with groupCount groups of filesPerGroup files;
    // file ids run through the whole collection from 1 on, and a file has the
    // same id in every view. Paths are "C:\Media\G<group>\F<file>.mp3".
    void AddCollection(int32_t viewCount, int32_t groupCount, int32_t filesPerGroup);

    // ---- knobs ----

    // While false, GetChildren answers false with an empty list.
    bool Open = true;
    // PlayEntry refuses these files (recorded in Refused, not in Played).
    std::set<int32_t> RefusedPlayFileIds;
    // IsEntryValid answers false for these files.
    std::set<int32_t> InvalidFileIds;
    std::set<TFakeOperation> RaisingOperations;
    // Files that lie on the networked media drive.
    std::set<int32_t> DeviceFileIds;
    // FindNearestEntry (From, view viewId) answers answer; without a mapping
    // the file of that view with From's FileId, else the root id.
    void MapNearest(const TDbId& from, int32_t viewId, const TDbId& answer);
    // GetColorFavoriteMask of a group; GetFileColorFavCode of a file.
    std::map<std::pair<int32_t, int32_t>, int32_t> ColorMasks;
    std::map<int32_t, int32_t> FileColorCodes;
    std::map<int32_t, int32_t> FileLocationKinds;
    std::map<std::pair<int32_t, int32_t>, int32_t> GroupLocationTypes;
    int32_t DragDropSearchResult = 1;
    // The device's linked files (GetSyncFilePairs of the real model).
    TSyncFilePairList SyncPairs;
    bool Searching = false;

    // ---- what happened ----

    std::vector<std::string> Calls;
    TDbIdList Played;
    TDbIdList Refused;
    // The paths handed to the last DragDropSearch.
    std::vector<std::string> SearchedFiles;
    std::vector<std::string> SearchedFolders;

    // Fires one of the model's events with the model as sender (unbound:
    // nothing).
    void FireEvent(TFakeEvent event);
    void FireDatabaseEvent1(const std::string& text, int percent);
    void FireColorEntryRemoved(TDbIdList& list, int32_t colorIndex);

    // A drag-and-drop search of the dropped paths: DragDropSearchResult.
    int32_t DragDropSearch(const std::vector<std::string>& files, const std::vector<std::string>& folders);
    TSyncFilePairList FakeSyncFilePairs() const { return SyncPairs; }
    // An id's stored name ("" when unknown); HiddenEntries in hiding order.
    const TDbIdList& HiddenEntries() const { return m_Hidden; }

    // ---- the model's operations ----

    // The channel's property names and the device folder: the fake's own.
    void GetFavoritesPropertyName(std::string& name) override { name = "FakeFavorites"; }
    void GetFileCollectionPropertyName(std::string& name) override { name = "FakeFileCollection"; }
    void GetChecksumsPropertyName(std::string& name) override { name = "FakeChecksums"; }
    void GetFileChangedPropertyName(std::string& name) override { name = "FakeFileChanged"; }
    void GetDeviceFolderName(std::string& name) override { name = "Fake"; }
    void GetLinkedFileDbId(const TDbId&, TDbId& linked) override { linked.Clear(); }
    // The base's construction steps that read the database see it closed
    // (there is none); afterwards it is open while Open is set.
    void AfterConstruction() override;
    bool OpenDatabase() override { return Open && m_Built; }
    void CloseDatabase() override {}
    void LoadLastPlayed() override {}
    void SaveLastPlayed() override { Calls.push_back("SaveLastPlayed"); }
    void GetLastPlayedColorItem(uint8_t colorIndex, TDbId& dbId) override;
    void SetLastPlayedColorItem(uint8_t colorIndex, const TDbId& dbId) override;
    bool GetChildren(const TDbId& dbId, TDbIdList& list) override;
    bool FindFavoriteEntriesOf(const TDbId& dbId, int32_t colorIndex, TDbIdList& list) override;
    bool ResolveFileId(const TDbId& dbId, int32_t& fileId) override;
    bool ResolveFileIdOf(int32_t id, int32_t viewId, int32_t& fileId) override;
    void GetName(const TDbId& dbId, std::string& name) override;
    int GetGroupFileCount(const TDbId& dbId) override;
    bool IsSearching() override { return Searching; }
    void StopSearch() override { Calls.push_back("StopSearch"); }
    bool StartUpdateSearch() override;
    int GetFileCount() override;
    void PlayEntry(const TDbId& dbId) override;
    // PlayEntry, answering whether the file was accepted.
    bool OfferEntry(const TDbId& dbId, TPlayerPresents presents) override;
    void ResumePlaying() override { Calls.push_back("ResumePlaying"); }
    void StopPlaying() override { Calls.push_back("StopPlaying"); }
    void PausePlaying() override { Calls.push_back("PausePlaying"); }
    // The files of view viewId with the entry's FileId.
    void AddCounterpartEntries(const TDbId& entry, TDbIdList& list, int32_t viewId) override;
    bool IsEntryValid(const TDbId& dbId) override;
    bool IsEntryOnDevice(const TDbId& dbId) override;
    void FindNearestEntry(const TDbId& from, const TDbId& to, TDbId& result) override;
    bool DropOnFavorite(const TDbIdList& entries, const TDbId& target, int32_t unused,
                        TDbIdList* newEntries) override;
    bool MoveFavoriteEntries(const TDbIdList& entries, const TDbId& target, TDbIdList* newEntries) override;
    bool HideEntries(const TDbIdList& entries) override;
    bool UnhideEntries(const TDbIdList& entries) override;
    bool RemoveFavoriteEntries(const TDbIdList& entries) override;
    bool IsFavoriteEntry(const TDbId& dbId) override { return ::IsFavoriteEntry(dbId); }
    void ClearLastPlayedColorItem(uint8_t colour) override {
        Calls.push_back("ClearLastPlayedColorItem " + std::to_string(colour));
    }
    bool CanHideEntry(const TDbId& dbId) override;
    void GetDbIdOfPath(const std::string& path, int32_t viewId, TDbId& dbId) override;
    int32_t GetGroupLocationType(const TDbId& dbId) override;
    int32_t GetFileLocationKind(const TDbId& dbId) override;
    int32_t GetFileColorFavCode(const TDbId& dbId) override;
    int32_t GetColorFavoriteMask(const TDbId& dbId) override;
    void GetFilePath(const TDbId& dbId, std::string& path) override;
    bool GetFolderFilePaths(const std::string& folderPath, std::vector<std::string>& paths) override;
    bool GetFilePathsUnder(const std::string& prefix, std::vector<std::string>& paths,
                           TTableLock lock) override;

private:
    struct TEntry {
        TDbId Id;
        std::string Path;
    };
    void RaiseIf(TFakeOperation operation, const char* name) const;
    const TEntry* Find(const TDbId& dbId) const;
    bool IsHidden(const TDbId& dbId) const;
    static std::string Describe(const TDbId& dbId);

    // The positions in m_Entries of each group's files, in their order;
    // built on the first look-up after the entries changed, so a long
    // collection's group is found without a walk over every entry.
    const std::vector<size_t>& FilesOfGroup(int32_t viewId, int32_t groupId) const;
    void EntriesChanged() { m_GroupFilesStale = true; }

    std::vector<TEntry> m_Entries;
    mutable std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> m_GroupFiles;
    mutable bool m_GroupFilesStale = true;
    TDbIdList m_Hidden;
    std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, TDbId> m_Nearest;
    TDbId m_LastPlayedColor[4];
    bool m_Built = false;
};
