#pragma once
// Unit DirectoryMonitor: two folders kept in step both ways. One watcher
// thread per direction turns the changes of its source folder into commands
// for the other side; one command thread carries them out through the
// executor, in the order they were queued.
//
// Commands hold the suite's drive paths ("C:\home\ann\Favorites\KivMaster 5\a.jpg"):
//   1 added     Path1 source item, Path2 target item
//   2 removed   Path1 target item
//   3 modified  Path1 source item, Path2 target item
//   4, 5 renamed  Path1 source item under its new name, Path2 target item
//              under its old name, Path3 target item under its new name
//
// What the mirror writes is seen by the opposite watcher; it ends as a no-op
// there because copies keep the source's time and are completed by a rename
// from a temporary name, which the watchers report as a change of the
// completed file (see TWorkerThread).
//
// Threads: the watchers and the command thread share Commands (locked) and the
// Event; AddWatch, StopAll, Scan and destruction run on the owner's thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivSync.h"
#include "Platform/Classes/Object.h"
#include "Platform/Classes/Thread.h"
#include "Platform/System/TreeWatch.h"

struct TCommandRecord {
    int Type = 0;
    std::string Path1;
    std::string Path2;
    std::string Path3;

    friend bool operator==(const TCommandRecord&, const TCommandRecord&) = default;
};

// The change kinds a watcher is asked for, one bit each as the platform's
// change filter numbers them.
enum class TMirrorChange : uint32_t {
    FileName = 0x1,
    DirName = 0x2,
    Attributes = 0x4,
    Size = 0x8,
    LastWrite = 0x10,
    LastAccess = 0x20,
    Creation = 0x40,
    Security = 0x100,
};
// FileName, DirName and Creation: what the mirror watches.
constexpr uint32_t MirrorFilter = 0x43;

// A list of commands under one lock.
class TMyThreadList {
public:
    void Add(TCommandRecord command);
    void AddAll(std::vector<TCommandRecord> commands);
    // Takes the first command; false when the list is empty.
    bool TakeFirst(TCommandRecord& command);
    void Clear();
    size_t Count() const;

private:
    mutable std::mutex m_Lock;
    std::deque<TCommandRecord> m_Items;
};

struct TMirrorCopyProgress {
    std::atomic<bool> Cancel{false};
    std::atomic<int64_t> FileSize{0};
};

// What carries the commands out (TFileChangedEventHandler).
class IFileCommandExecutor {
public:
    virtual ~IFileCommandExecutor() = default;
    // Takes commands from the front of commands until the list is empty or
    // progress.Cancel is set.
    virtual void Run(TMyThreadList& commands, TMirrorCopyProgress& progress) = 0;
};

// How the watchers learn of changes: Auto chooses by the folder's file system
// (polling on network shares); tests force one.
enum class TMirrorWatchMode { Auto, Events, Poll };

class TWorkerThread : public TThread {
public:
    static constexpr size_t SmallBuffer = 4096;
    static constexpr size_t LargeBuffer = 65536;

    TWorkerThread(const std::string& SourceDir, const std::string& TargetDir, bool smallBuffer,
                  bool WatchSubtree, uint32_t Filter, TKivEvent& Event, TMyThreadList& Commands,
                  TMirrorWatchMode mode, uint32_t pollIntervalMs);
    // Stops the watch and waits for the thread.
    ~TWorkerThread() override;
    void Stop();

    const std::string& SourceDir() const { return m_SourceDir; }
    const std::string& TargetDir() const { return m_TargetDir; }
    // Whether the watch is open (false when the source could not be watched).
    bool Watching() const { return m_Watching; }
    bool UsesEvents() const { return m_Watch.UsesEvents(); }

    // The commands of one read of changes (names relative to SourceDir,
    // '/'-separated). Held old and new names pair across the read only.
    std::vector<TCommandRecord> CommandsOf(const std::vector<Platform::TTreeChange>& changes) const;

protected:
    void Execute() override;

private:
    std::string m_SourceDir;
    std::string m_TargetDir;
    bool m_WatchSubtree;
    uint32_t m_Filter;
    TKivEvent& m_Event;
    TMyThreadList& m_Commands;
    Platform::TTreeWatch m_Watch;
    std::atomic<bool> m_Watching{false};
};

class TFileCommandThread : public TThread {
public:
    TFileCommandThread(IFileCommandExecutor& executor, TKivEvent& Event, TMyThreadList& Commands,
                       TMirrorCopyProgress& Progress);
    ~TFileCommandThread() override;

protected:
    void Execute() override;

private:
    IFileCommandExecutor& m_Executor;
    TKivEvent& m_Event;
    TMyThreadList& m_Commands;
    TMirrorCopyProgress& m_Progress;
};

class TDirectoryMonitor : public TObject {
public:
    // Owns handler, which the command thread (started here) calls.
    explicit TDirectoryMonitor(std::unique_ptr<IFileCommandExecutor> handler);
    // Stops the watchers, then the command thread; queued commands are dropped.
    ~TDirectoryMonitor() override;

    // Nothing when a watcher for SourceDir (exact text) exists.
    void AddWatch(const std::string& SourceDir, const std::string& TargetDir, bool SmallBuffer,
                  bool WatchSubtree, uint32_t Filter);
    // Cancels a running copy and ends every watcher.
    void StopAll();
    // Queues, in one batch, the additions that bring TargetDir up to what
    // SourceDir holds: missing folders and files only; nothing is deleted or
    // updated.
    void Scan(const std::string& SourceDir, const std::string& TargetDir);

    void SetWatchMode(TMirrorWatchMode mode, uint32_t pollIntervalMs = Platform::TreePollIntervalMs) {
        m_WatchMode = mode;
        m_PollIntervalMs = pollIntervalMs;
    }
    IFileCommandExecutor& Handler() { return *m_Handler; }
    TMyThreadList& Commands() { return m_Commands; }
    TMirrorCopyProgress& Progress() { return m_Progress; }
    const std::vector<std::unique_ptr<TWorkerThread>>& Watchers() const { return m_Watchers; }

private:
    std::unique_ptr<IFileCommandExecutor> m_Handler;  // freed after the threads
    TMyThreadList m_Commands;
    std::vector<std::unique_ptr<TWorkerThread>> m_Watchers;
    TMirrorCopyProgress m_Progress;
    TKivEvent m_Event;
    std::unique_ptr<TFileCommandThread> m_CommandThread;
    TMirrorWatchMode m_WatchMode = TMirrorWatchMode::Auto;
    uint32_t m_PollIntervalMs = Platform::TreePollIntervalMs;
};

// A drive path and a '/'-separated relative name joined with backslashes.
std::string MirrorJoin(const std::string& folder, const std::string& relative);
// The type 1 commands that add to TargetDir what SourceDir holds and it lacks
// (folders with a trailing backslash), parents before their contents.
std::vector<TCommandRecord> MirrorAdditions(const std::string& SourceDir, const std::string& TargetDir);
