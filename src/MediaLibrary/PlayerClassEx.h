#pragma once
// The collection model with file operations: to TPlayerClass it adds the
// removable media reports, the background copier between the PC and the music
// centre's share with the database update after it, the publication of the
// file collection, of changed files and of the checksum list on the channel,
// and TReadFileInformation, the worker that reads tags and checksums of files
// that reached the share.
//
// Construction: like every model, TPlayerClass::Create<T>(...). The copier
// (product types 1 and 2) is made in the constructor, so a concrete
// constructor can set its SourceRoot and Extensions; its DestinationRoot asks
// the concrete class for the device folder name and is therefore set in
// AfterConstruction, as is the checksum list read from the channel (the
// channel exists only after the base's AfterConstruction).
//
// Media reports arrive typed on the message window (WM_KIV_MEDIACHANGE, see
// below); no message parameter is ever taken for a pointer. The model's own
// Platform::TVolumeWatch posts every drive change there (PostVolumeEvent).
//
// Ownership: the message window, the copier and the reader are owned; the
// database is not (as in TPlayerClass). Thread: the main thread, except the
// reader's own worker thread (see TReadFileInformation).
//
// Continuation files: PlayerClassEx_Files.cpp (device paths, the copy queue's
// database update, the channel publications), PlayerClassEx_Reader.cpp
// (TReadFileInformation). Rules: docs/collection-model.md.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivSync.h"
#include "MediaLibrary/FileCopyManager.h"
#include "MediaLibrary/MusicPhotoDatabase.h"
#include "MediaLibrary/PlayerClass.h"
#include "MediaLibrary/SearchEngineWrapper.h"
#include "Platform/Classes/Thread.h"
#include "Platform/System/VolumeWatch.h"

class TSearchEngineWrapper;
struct TMusicFileItem;

// A volume change, posted to the model's message window. WParam: one of the
// two codes below; LParam: MakeMediaChangeParam(letter, drive kind). Every
// other WParam or a malformed LParam is left unhandled.
constexpr uint32_t WM_KIV_MEDIACHANGE = Platform::WM_USER + 0x120;
constexpr Platform::WPARAM MediaArrivedCode = 0x8000;
constexpr Platform::WPARAM MediaRemovedCode = 0x8004;
constexpr Platform::LPARAM MakeMediaChangeParam(char letter, uint8_t kind) {
    return static_cast<Platform::LPARAM>(static_cast<uint8_t>(letter)) |
           (static_cast<Platform::LPARAM>(kind) << 8);
}

// Reads the checksum list the music centre publishes (the compressed
// string-list form). The value comes from the share: false, and list
// untouched, for bytes that do not read whole.
bool ReadChecksumStream(TStream& stream, TMusicStringList& list);

// The drop hint text a browser form builds for the model.
using TDropHintEvent = TMethod<void(TObject* Sender, std::string& Hint)>;

// The copier class GetFileCopyManagerClass answers.
using TFileCopyManagerClass = std::function<std::unique_ptr<TFileCopyManager>()>;

// Reads tags and checksums of files that reached the share, on a thread of its
// own. Lines are "local path=device path". The owner sets SearchWrapper before
// the first AddFiles; the completion is posted to the wrapper's window
// (WM_SEARCH_INFO_READY, WParam 0, LParam 1), which fires its
// OnFileInformationReady on the main thread.
class TReadFileInformation : public TThread {
public:
    // Starts the thread.
    TReadFileInformation();
    // Stops the thread after the file it reads and frees the results.
    ~TReadFileInformation() override;
    // Stops the thread after the file it reads; the owner calls it before its
    // search wrapper goes. Nothing is read afterwards.
    void Stop();

    // Appends every line not queued yet (whole lines, without regard to case)
    // and wakes the thread unless inside BeginUpdate.
    void AddFiles(const TStrings& lines);
    // The first BeginUpdate holds the lock, so the thread starts nothing until
    // the last EndUpdate, which wakes it. Same thread for both.
    void BeginUpdate();
    void EndUpdate();
    // Frees every result and empties the queue.
    void ClearResults();
    // nullptr while a batch is read; otherwise the results, still owned here.
    const std::vector<TMusicFileItem*>* GetResults();
    bool Busy();

    TSearchEngineWrapper* SearchWrapper = nullptr;  // not owned

protected:
    void Execute() override;

private:
    bool Queued(const std::string& line) const;

    TKivLock m_Lock;
    TKivEvent m_Event;
    std::vector<TMusicFileItem*> m_Results;  // owned; guarded by m_Lock
    TStringList m_Queue;                     // guarded by m_Lock
    bool m_Busy = false;                     // guarded by m_Lock
    int m_UpdateCount = 0;                   // the main thread's
};

class TPlayerClassEx : public TPlayerClass {
public:
    // The base's construction, the message window (opened; the restart timer
    // runs on it), the copier for product types 1 and 2 and the reader.
    explicit TPlayerClassEx(TComponent* owner);
    // Frees the copier (stopping its thread), the window and the reader.
    ~TPlayerClassEx() override;

    // The colour change flags (product types other than 1), the location
    // filter (type 2, when the database opens), the base's step, then the
    // copier's destination root and the channel's checksum list.
    void AfterConstruction() override;

    // Keeps the typed database and hands it to the base.
    void SetDatabase(TMusicPhotoDatabase* database);
    TMusicPhotoDatabase* MediaDatabase() const { return m_MediaDatabase; }

    // ---- slots the model fills or adds, in slot order ----

    // Neutral answers (False, 0, nothing) while the database is closed.
    bool ResolveFileId(const TDbId& dbId, int32_t& fileId) override;
    bool ResolveFileIdOf(int32_t id, int32_t viewId, int32_t& fileId) override;
    // The base's, then the file collection, checksums and file-changed names.
    void StartSacListening() override;
    void SacChanged(TObject* sender, const std::string& propertyName,
                    TKivlinkMediaSacStream& stream) override;
    void GetDbIdOfPath(const std::string& path, int32_t viewId, TDbId& dbId) override;
    // Upgrade order for product type 2 after an upgrade, the normal open
    // otherwise; see docs/collection-model.md.
    void InitializeDatabase() override;
    // Slot 101: the restart timer's messages, then the typed media changes.
    virtual void MessageWindowProc(TObject* sender, Platform::TMessage& msg, bool& handled);
    virtual void GetFileCollectionPropertyName(std::string&) { AbstractError(); }
    virtual void GetChecksumsPropertyName(std::string&) { AbstractError(); }
    virtual void GetFileChangedPropertyName(std::string&) { AbstractError(); }
    // The media's folder on the share.
    virtual void GetDeviceFolderName(std::string&) { AbstractError(); }
    // Construction uses this class's own answer (a C++ constructor cannot
    // reach a descendant's).
    virtual TFileCopyManagerClass GetFileCopyManagerClass();
    virtual void DoFileCopyEvent1(TObject* sender);
    virtual void DoFileCopyEvent2(TObject* sender);
    virtual void DoFileCopyEvent3(TObject* sender, int percent);
    virtual int32_t GetGroupLocationType(const TDbId&) { return 1; }
    virtual int32_t GetFileLocationKind(const TDbId&) { return 1; }
    virtual int32_t GetFileColorFavCode(const TDbId&) { return 0; }
    virtual int32_t GetColorFavoriteMask(const TDbId&) { return 0; }
    virtual int32_t UnnamedSlot114() { return 0; }
    virtual int32_t UnnamedSlot115() { return 0; }
    virtual void UnnamedSlot116(int32_t, int32_t, int32_t, int32_t, int32_t) {}
    virtual void UnnamedSlot117(int32_t, int32_t) {}
    virtual void UnnamedSlot118(int32_t, int32_t, int32_t, int32_t, int32_t) {}
    virtual int32_t UnnamedSlot119() { return 0; }
    virtual bool GroupHasLocalOnlyFiles(const TDbId&) { return false; }
    virtual bool GroupHasDeviceOnlyFiles(const TDbId&) { return false; }
    virtual bool GroupHasLinkedFiles(const TDbId&) { return false; }
    virtual int32_t UnnamedSlot123() { return 0; }
    virtual int32_t UnnamedSlot124() { return 0; }
    virtual int32_t UnnamedSlot125() { return 0; }
    virtual void DeleteFileRows(const TDbId& dbId);
    virtual void GetFilePath(const TDbId& dbId, std::string& path);
    virtual bool GetFileDetails(const TDbId& dbId, std::string& path, std::string& checksum,
                                std::string& stamps);
    virtual void MakeFileDbId(int32_t fileId, int32_t viewId, TDbId& dbId);
    virtual int GetGroupRefCount(const TDbId& dbId, TGroupCount count);
    virtual void UnnamedSlot131() { AbstractError(); }
    virtual bool GetFolderFilePaths(const std::string& folderPath, std::vector<std::string>& paths);
    virtual bool GetFilePathsUnder(const std::string& prefix, std::vector<std::string>& paths,
                                   TTableLock lock);
    virtual void UnnamedSlot134() {}
    virtual void GetGroupsOfPaths(const TDbId& viewDbId, const TStrings& paths, TDbIdList& groups);
    virtual void UnnamedSlot136() { AbstractError(); }
    // Publishes an empty file-collection value (the others re-read the share).
    virtual void NotifyFileCollection();
    // Publishes the database's checksum list in the compressed string-list form.
    virtual void PublishChecksums();
    virtual void NotifyFileChangedOf(const TDbId& dbId);
    virtual void NotifyFileChanged(const std::string& path);
    // Publishes the paths as one file-changed list (NotifyFileChanged's
    // format, which it uses for one path).
    void PublishChangedFiles(const std::vector<std::string>& paths);
    // The search-driven update.
    virtual bool UnnamedSlot141() { return false; }
    virtual void UnnamedSlot142(TDbId& dbId) { dbId.Clear(); }
    virtual void UnnamedSlot143(TDbId& dbId) { dbId.Clear(); }
    // The drag-and-drop search.
    virtual bool UnnamedSlot144() { return false; }
    virtual int32_t UnnamedSlot145() { return 0; }
    virtual int32_t UnnamedSlot146() { return 0; }
    // The DbId of the file linked to dbId (cleared when none).
    virtual void GetLinkedFileDbId(const TDbId&, TDbId&) { AbstractError(); }
    // Takes the reader's results; the concrete class fills it.
    virtual void FileInformationReady() {}
    // The entry of a file named on the command line; the program's model
    // looks it up (none here).
    virtual void GetCommandLineEntry(const std::string&, TDbId& dbId) { dbId.Clear(); }
    // The right-click entries of a list row; the program's model answers.
    virtual void GetPopupEntries(const TDbId&, std::vector<std::string>& strings) { strings.clear(); }
    // The colour-list edit of a browser's colour action (1 to 3); the entries
    // added and removed, three counters. Nothing here.
    virtual int32_t EditColourList(int32_t /*action*/, int32_t /*colour*/, const TDbId&, TDbIdList&,
                                   TDbIdList&, int32_t& a, int32_t& b, int32_t& c) {
        a = b = c = 0;
        return 0;
    }
    // After a colour-list edit: the program's model applies its change logs.
    virtual void ColourListsEdited(const TDbIdList&, int32_t /*colourIndex*/, int32_t /*flag*/) {}
    // The entries a group holds now (0: unknown).
    virtual int32_t GetEntrySize(const TDbId&) { return 0; }
    // Brings the database up to date for files changed on disk.
    virtual void ApplyChangedFiles(const std::vector<std::string>&) {}

    // ---- operations ----

    // Virtual so that a program's model (and a test's) can answer from
    // another store than the media database.
    virtual TSyncFilePairList GetSyncFilePairs();
    bool GetLinkedFilePath(const std::string& path, std::string& linked);
    bool IsFileInList(const TDbId& dbId, const TStrings& list);
    virtual void GetFilePaths(const TDbId& dbId, TStrings& list);
    virtual void DeleteFiles(const TDbIdList& list);
    void SetSizeToleranceLimit(int32_t value);
    virtual void RefreshFavoriteTypes(TDbIdList& list);
    virtual void ValidateFavorites(bool skipMarked);
    bool IsFavoritesChangePending() const;
    void SetFavoritesChangePending(bool value);
    // Sends the pending favourites change; the flag is cleared in every case.
    void FlushFavoritesChange();
    // The same path on the other side of the copier's two roots ('' when the
    // path lies under neither side's mapping); whole path components only.
    void GetDevicePath(const std::string& path, std::string& devicePath);
    // -1 when the DbId names no file.
    int32_t RegisterDeviceCopy(const TDbId& dbId);
    // Brings the database up to date after the copier worked off the first
    // count items of queue; new copies' tags are read by the reader.
    virtual void ApplyFileCopyQueue(TFileCopyQueue& queue, int count);
    // Bound by the concrete class to its search wrapper's file-information event.
    void DoFileInformationReady(TObject* sender);
    // Posts a volume change to the message window (any thread).
    bool PostVolumeEvent(bool arrived, char letter, uint8_t kind);

    TKivMessageWindow& MessageWindow() { return *m_MessageWindow; }
    TFileCopyManager* FileCopyManager() const { return m_FileCopyManager.get(); }
    TReadFileInformation& FileInfoReader() { return *m_FileInfoReader; }
    Platform::TVolumeWatch& VolumeWatch() { return *m_VolumeWatch; }

    // ---- fields, in the model's order ----
private:
    std::unique_ptr<TKivMessageWindow> m_MessageWindow;
    TMusicPhotoDatabase* m_MediaDatabase = nullptr;  // not owned

public:
    // Volume media arrived (or the device's file collection changed).
    TNotifyEvent OnMediaArrived;
    TNotifyEvent OnMediaRemoved;

private:
    std::unique_ptr<TFileCopyManager> m_FileCopyManager;

public:
    TNotifyEvent OnFileCopyDone;
    TNotifyEvent OnFileCopyFile;
    TNotifyEvent OnDeviceCollectionChanged;
    TNotifyEvent OnFileCopyProgress;
    TNotifyEvent OnFileInformationReady;
    // The running file's percentage, set before OnFileCopyProgress fires.
    int CopyPercent = 0;
    TDragDropSearchDoneEvent OnDragDropSearchFinished;
    TNotifyEvent OnEntryChanged;
    TDropHintEvent OnDropHint;
    // The copier's queue has run empty; it may still have a file going.
    TNotifyEvent OnCopyQueueIdle;

private:
    std::unique_ptr<TReadFileInformation> m_FileInfoReader;
    // Last, so it is stopped first: its thread posts to the message window.
    std::unique_ptr<Platform::TVolumeWatch> m_VolumeWatch;

    bool Connected() const;
    void ReadChecksumsFrom(TKivlinkMediaSacStream& stream);
    void ApplyChannelFavorites();
};
