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
#include <unordered_set>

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

// Full paths, each owning its operation record; Delete and Clear free them.
class TFileCopyQueue : public TStringList {
public:
    TFileCopyQueue() : TStringList(true) {}
    void AddOperation(const std::string& path, uint8_t operation);
    // Points into the item's record; nullptr for an index out of range.
    uint8_t* GetOperation(int index) const;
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
    TFileCopyQueue m_Queue;
    // The queue's paths, upper-cased: the duplicate test of Add.
    std::unordered_set<std::string> m_QueuedNames;
    std::string m_CurrentPath;
    std::unique_ptr<TFileCopyForm> m_Form;
    int m_MediaCount = 0;
    int m_UpdateCount = 0;
    TChecksumsList m_Checksums;
    bool m_Batch = false;
};
