#pragma once
// The search wrapper: what a collection model holds to fill its media database
// from the file system. It runs one search at a time on a TSearchEngineThread:
//   0 complete search: every drive of "WhiteDrives" is walked completely and
//     its roots and cuts are chosen anew;
//   1 update search: the stored roots, minus the stored cuts, on drives that
//     have had a complete search ("GreyDrives");
//   2 drag-and-drop search: dropped files and folders are merged into the
//     roots and cuts and their media files are found.
// With file information (modes 0 and 1 always) the found items are compared
// with the database's records (SetFileRecords before the start) and the tags
// of new and changed files are read by a tagger of TaggerClass.
//
// Thread: every operation runs on the main thread (the one that made the
// wrapper). The search thread reports only by messages posted to the
// wrapper's window, which turns them into events on the main thread:
//   WM_USER+1 walk progress      wParam files found, lParam folders entered
//   WM_USER+2 end of the work    wParam 1 (0: the thread failed, reported as a stop)
//   WM_USER+3 info progress      wParam estimated remaining ms, lParam 0
//   WM_USER+4 file information ready (posted by the collection model's reader)
// Results and FileRecords are written by the search thread without a lock;
// the main thread does not touch them while Busy.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "MediaLibrary/MusicFileItem.h"
#include "Platform/Classes/CriticalSection.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Strings.h"

class TSearchEngineThread;

inline constexpr uint32_t WM_SEARCH_PROGRESS = Platform::WM_USER + 1;
inline constexpr uint32_t WM_SEARCH_END = Platform::WM_USER + 2;
inline constexpr uint32_t WM_SEARCH_REMAINING = Platform::WM_USER + 3;
inline constexpr uint32_t WM_SEARCH_INFO_READY = Platform::WM_USER + 4;

// The remaining time of the file-information pass when it cannot be told.
inline constexpr int32_t UnknownRemainingMs = 2147483647;

using TStringArray = std::vector<std::string>;
using TSearchProgressEvent = TMethod<void(TObject* Sender, const std::string& Folder, int FileCount)>;
using TRemainingTimeEvent = TMethod<void(TObject* Sender, const std::string& Folder, int Seconds)>;
using TSearchNotifyEvent = TMethod<void(TObject* Sender)>;
using TDragDropSearchDoneEvent =
    TMethod<void(TObject* Sender, const TStringArray& Files, const TStringArray& Folders)>;

class TSearchEngineWrapper : public TObject {
public:
    // Opens the message window on the calling thread.
    TSearchEngineWrapper();
    // Unbinds the events first, so a running search is stopped silently.
    ~TSearchEngineWrapper() override;
    TSearchEngineWrapper(const TSearchEngineWrapper&) = delete;
    TSearchEngineWrapper& operator=(const TSearchEngineWrapper&) = delete;

    bool IsSearching() const { return m_Thread != nullptr; }
    // False when a search exists.
    bool StartCompleteSearch();
    bool StartUpdateSearch();
    // Either list may be nullptr. With recursive, the folder of every dropped
    // file joins the folders.
    bool StartDragDropSearch(TStrings* files, TStrings* folders, bool readFileInformation, bool recursive);
    // A drag-and-drop search with file information that blocks until done;
    // fires no end event. False when a search exists.
    bool SearchNow(TStrings* files, TStrings* folders);
    // Ends a search at once and reports OnSearchStopped; the results are freed
    // unless the thread had already finished its work.
    void Stop();

    // Whether a drop holds a media file: a file with an extension of "Masks",
    // or a folder with such a file somewhere below it.
    bool IsMediaFileOrFolder(TStrings* files, TStrings* folders, bool recursive);

    // nullptr while Busy. Items stay owned by the wrapper.
    const std::vector<TMusicFileItem*>* GetResultList() const;
    void ClearResults();
    // Empty while Busy.
    TMusicFileRecords GetFileRecords() const;
    // Ignored while Busy.
    void SetFileRecords(const TMusicFileRecords& records);

    // A new item for path owned by the caller, nullptr for an empty path; the
    // item stays empty when there is no such file. Any thread.
    TMusicFileItem* ReadFileItem(const std::string& path);
    // The window's handle while it is open, else 0.
    Platform::TWindowHandle GetHandle() const { return m_Handle.load(); }
    bool GetBusy() const { return m_Busy; }
    uint8_t GetMode() const { return m_Mode; }

    TKivTaggerClass TaggerClass;

    TSearchProgressEvent OnSearchProgress;
    TRemainingTimeEvent OnRemainingTime;
    TSearchNotifyEvent OnSearchStopped;
    TSearchNotifyEvent OnFileInformationReady;
    TSearchNotifyEvent OnCompleteSearchDone;
    TSearchNotifyEvent OnUpdateSearchDone;
    TDragDropSearchDoneEvent OnDragDropSearchDone;

private:
    friend class TSearchEngineThread;

    void HandleMessage(TObject* sender, Platform::TMessage& msg, bool& handled);
    void OpenWindow();
    void CloseWindow();
    void CopyLists(TStrings* files, TStrings* folders);
    void StartThread(uint8_t mode, bool postEnd, bool readInfo, bool recursive);
    void FreeThread();
    void DoSearchEnded(bool completed);
    void FreeResults();
    std::string CopyLastFolder();

    std::unique_ptr<TSearchEngineThread> m_Thread;
    TKivMessageWindow m_Window;
    std::atomic<Platform::TWindowHandle> m_Handle{0};  // read by the search thread
    std::atomic<bool> m_Pending{false};                // a progress message is on its way
    std::string m_LastFolder;                          // guarded by m_Lock
    TCriticalSection m_Lock;
    std::vector<TMusicFileItem*> m_Results;  // owned
    TMusicFileRecords m_FileRecords;
    bool m_Busy = false;
    TStringList m_Files;
    TStringList m_Folders;
    uint8_t m_Mode = 0;
};

// The folder part of a drive path (text before the last "\"), '' when none.
std::string SearchFolderOf(const std::string& path);
