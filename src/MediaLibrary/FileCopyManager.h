#pragma once
// Unit FileCopyManager: copies, moves and deletes media files in the
// background, chiefly between the PC and the music centre's share, and reports
// its progress to a small dialog by posted window messages.
//
// Threads: the manager's worker thread takes items from the queue and works on
// them; every other member runs on the thread that created the manager (the
// main thread), which also owns the dialog's message window and turns the
// posted messages into the manager's events. The queue, MediaCount,
// Cancelled, the last percentage and Checksums are guarded by the queue lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivSync.h"
#include "MediaLibrary/MusicStringList.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Strings.h"
#include "Platform/Classes/Thread.h"
#include "Platform/Messaging/Messaging.h"

// Operations of a queued path.
constexpr uint8_t fcoCopy = 0;
constexpr uint8_t fcoMove = 1;
constexpr uint8_t fcoDelete = 2;

// Posted by the worker thread to the dialog's window.
// WParam percentage 0-100 of the running copy or move (100 after a deletion).
constexpr uint32_t WM_FILECOPY_PROGRESS = Platform::WM_USER + 1;
// WParam MediaCount, LParam the media files started in this batch, this one included.
constexpr uint32_t WM_FILECOPY_STARTED = Platform::WM_USER + 2;
// WParam the copies and moves that succeeded in the batch, at least 1.
constexpr uint32_t WM_FILECOPY_DONE = Platform::WM_USER + 3;
// WParam replaces the total of the progress text; the manager never posts it.
constexpr uint32_t WM_FILECOPY_COUNT = Platform::WM_USER + 4;

// The one-byte operation record of a queued path.
class TFileCopyOperation : public TObject {
public:
    explicit TFileCopyOperation(uint8_t operation) : Operation(operation) {}
    uint8_t Operation;
};

// How a copy queue compares the names of its lines.
enum class TQueueNameFold : uint8_t {
    None,   // as the string list compares (IndexOf), with no index of the names
    Upper,  // after AnsiUpperCase
    Lower,  // after AnsiLowerCase
};

// Full paths, each with its operation. A line's object is the shared record
// of its operation, never freed by the queue, so a line costs its path alone.
//
// A queue made with a name fold keeps an index of its names beside the lines,
// so that AddUnique and Contains do not walk the queue however large a
// hand-over grows. Lines added at the end and taken from the front (how the
// queues are used) keep the index in step; any other change of the lines has
// it rebuilt at the next look-up.
class TFileCopyQueue : public TStringList {
public:
    explicit TFileCopyQueue(TQueueNameFold fold = TQueueNameFold::None);
    void AddOperation(const std::string& path, uint8_t operation);
    // Adds path unless a line of that name is queued already (the first
    // operation stays); false when it was.
    bool AddUnique(const std::string& path, uint8_t operation);
    bool Contains(const std::string& path) const;
    // The line's operation; nullptr for an index out of range.
    const uint8_t* GetOperation(int index) const;

    void Put(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Sort() override;
    void CustomSort(const TStringListSortCompare& compare) override;
    // Room for capacity lines, in the lines and in the name index.
    void SetCapacity(int capacity) override;

protected:
    void InsertItem(int index, const std::string& s, TObject* object) override;

private:
    // An index slot: the hash of a folded name and the line's sequence number
    // (the line's index plus m_FirstLine), or one of the two markers.
    struct TSlot {
        uint32_t Hash = 0;
        int32_t Line = EmptySlot;
    };
    static constexpr int32_t EmptySlot = -1;
    static constexpr int32_t FreedSlot = -2;

    uint32_t HashOf(std::string_view path) const;
    // Whether an indexed line has path's name (hash: HashOf (path)).
    bool HoldsName(uint32_t hash, const std::string& path) const;
    bool SameName(std::string_view a, std::string_view b) const;
    // Brings a stale index up to date.
    void Refresh() const;
    void IndexLine(uint32_t hash) const;
    // A table with room for lines (at least the queue's lines), filled from
    // the lines or from the old table.
    void Reindex(bool fromLines, size_t lines = 0) const;

    TQueueNameFold m_Fold;
    // The index is a cache of the lines, kept by const look-ups too.
    mutable std::vector<TSlot> m_Slots;
    mutable size_t m_UsedSlots = 0;  // freed ones included
    mutable int32_t m_FirstLine = 0;
    mutable bool m_Stale = false;
    // The hash AddUnique computed for the line it is adding.
    const uint32_t* m_AddingHash = nullptr;
};

// The checksum list the music centre publishes, sorted case-insensitively
// with ASCII case folding.
class TChecksumsList : public TMusicStringList {
public:
    // Halving search; a found s reports its leftmost occurrence, a missing one
    // the place it would go.
    bool Find(const std::string& s, int& index) const override;
};

class TFileCopyManager;
using TFileCopyProgressEvent = TMethod<void(TObject* Sender, int Percent)>;

class TFileCopyForm;

// What shows the progress dialog on the screen. The media library draws
// nothing itself: a program with a display installs a factory of views (see
// SetFileCopyFormViewFactory), and each view keeps a real window in step with
// its form's state and gives the user's Cancel and window close back to the
// form (CancelButtonClick, FormClose). Main thread.
class IFileCopyFormView {
public:
    virtual ~IFileCopyFormView() = default;
    // The caption, a label, the bar or the visibility of the form changed.
    virtual void FormChanged() = 0;
};
using TFileCopyFormViewFactory = std::function<std::unique_ptr<IFileCopyFormView>(TFileCopyForm& form)>;
// Installed by a program before it makes a manager; every form made later
// gets a view from it. Without a factory (tests, a program without a display)
// the dialog is its state alone. An empty factory removes it.
void SetFileCopyFormViewFactory(TFileCopyFormViewFactory factory);

// The progress dialog. Its visible parts are kept as state (caption, label
// texts, bar position, shown or hidden), which a view draws when the program
// gave one; its message window receives the worker's messages on the creating
// thread.
class TFileCopyForm : public TObject {
public:
    explicit TFileCopyForm(TFileCopyManager& manager);
    ~TFileCopyForm() override;

    Platform::TWindowHandle GetHandle() const { return m_Window.GetHandle(); }
    // Dispatches the messages pending for the calling thread.
    bool ProcessMessages() { return m_Window.ProcessMessages(); }
    void Show();
    void Hide();
    bool GetVisible() const { return m_Visible; }
    // The view the factory gave; nullptr without one.
    IFileCopyFormView* View() const { return m_View.get(); }

    void FormClose();
    void CancelButtonClick();

    std::string Caption;
    std::string ProgressLabel;
    std::string PathStatusLabel;
    int ProgressBar = 0;  // 0..100

private:
    void FormCreate();
    void WindowMessage(TObject* Sender, Platform::TMessage& Msg, bool& Handled);
    void WmFileCopyDone(Platform::TMessage& Msg);

    void Changed();

    TFileCopyManager& m_Manager;  // not owned; owns this form
    TKivMessageWindow m_Window;
    bool m_Visible = false;
    std::unique_ptr<IFileCopyFormView> m_View;  // made last, freed first
};

class TFileCopyManager : public TThread {
public:
    // Starts the worker thread; the dialog's window belongs to the calling thread.
    TFileCopyManager();
    // Stops the worker (after the file it works on) and frees everything.
    ~TFileCopyManager() override;

    // Queues path unless it is queued already (without regard to case; the
    // first operation stays).
    void Add(const std::string& Path, uint8_t Operation);
    // The first BeginUpdate holds the queue lock, so the worker starts nothing
    // until the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    // Empties the queue and stops the running copy or move at its next chunk;
    // then OnFinished on the calling thread.
    void Cancel();
    bool HasPending();
    void SetChecksums(TStrings& List);
    void SetExtensions(const std::string& CommaText);
    // The file that travels with Path; none here.
    virtual bool GetCompanionFile(const std::string& Path, std::string& Companion);

    // Deletes a file (or the files a "name.*" mask matches, removing no
    // folder), then removes its folder (for a path ending in "\", that folder)
    // and the folders above it while they are empty and lie deeper than
    // MinDepth backslashes. Files other than Path are never deleted, and the
    // clean-up stops below SourceRoot and DestinationRoot.
    bool DeleteFileAndEmptyFolders(const std::string& Path, int MinDepth);
    std::string MapToDestination(const std::string& Path, const std::string& Root) const;
    std::string MapFromDestination(const std::string& Path, const std::string& Root) const;
    bool IsMediaFile(const std::string& Path) const;

    TFileCopyForm& GetForm() { return *m_Form; }
    TFileCopyQueue& GetQueue() { return m_Queue; }  // under the lock
    TKivLock& GetLock() { return m_Lock; }
    TChecksumsList& GetChecksums() { return m_Checksums; }  // under the lock
    std::string GetCurrentPath();
    int GetMediaCount();

    // Set by the owner before queueing work, not while the worker runs.
    std::string DestinationRoot;  // with a trailing backslash
    std::string SourceRoot;
    bool QuietMode = false;
    TStringList Extensions;       // with their dot
    TStringList FailedDeletions;  // path=path; read when the worker is idle

    TNotifyEvent OnFileStarted;
    TNotifyEvent OnFinished;
    TFileCopyProgressEvent OnProgress;

protected:
    void Execute() override;

private:
    void WorkOnFile(const std::string& Path, uint8_t Operation, bool IsMedia, bool OnDevice,
                    const std::string& Root, int Total, int FilesStarted, int& OkCount);
    bool CopyProgress(uint64_t transferred, uint64_t total);
    bool CopyOrMove(const std::string& source, const std::string& target, bool move, bool withProgress);
    // Folder (no trailing "\") is SourceRoot or DestinationRoot or lies above one.
    bool IsRootOrAbove(const std::string& Folder) const;
    void Post(uint32_t msg, Platform::WPARAM wParam, Platform::LPARAM lParam);

    bool m_Cancelled = false;
    int m_LastPercent = -1;
    TKivEvent m_Event;
    TKivLock m_Lock;
    TFileCopyQueue m_Queue{TQueueNameFold::Upper};
    std::string m_CurrentPath;
    std::unique_ptr<TFileCopyForm> m_Form;
    int m_MediaCount = 0;
    int m_UpdateCount = 0;
    TChecksumsList m_Checksums;
    bool m_Batch = false;
};
