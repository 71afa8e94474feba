#pragma once
// Watching one folder for files that writers replace by rename, on file
// systems that deliver change events (inotify) and on those that do not
// (network shares, where only the local side's own changes would be seen).
//
// Events mode: an inotify watch on the folder; Wait answers the names that
// were renamed into it (writers that write in place are not seen). Poll mode: Wait looks at one
// change-counter file of the folder every PollIntervalMs (one stat) and
// answers "something changed" (no names) when its identity or size moved.
// Writers append one byte to the counter after every change
// (AppendChangeMark), so its size only grows until a writer resets it by
// replacing the file; either way the stat differs from the last one seen.
//
// Thread: one thread waits; Interrupt may be called from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

enum class TFolderWatchMode {
    Auto,  // events where the file system delivers them, else polling
    Poll,  // always poll (tests; shares known to be remote)
};

enum class TFolderWatchResult {
    Changed,      // Names() holds what changed; empty: rescan everything
    TimedOut,     // nothing changed within the time-out
    Interrupted,  // Interrupt was called
    Lost,         // the folder was removed, moved or unmounted; Open again
};

// The poll period of TFolderWatchMode::Poll.
inline constexpr uint32_t FolderPollIntervalMs = 500;

// What a stat tells about a file, compared to notice a change.
struct TFileSignature {
    bool Exists = false;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;

    friend bool operator==(const TFileSignature&, const TFileSignature&) = default;
};

// One stat of path (links are not followed).
TFileSignature ReadFileSignature(const std::string& path);

// Appends one byte to the change counter at path, creating it (through the
// safe-write path) when missing; a counter that has grown past maxSize is
// replaced by an empty one. The counter's bytes carry no meaning. False when
// it cannot be written.
bool AppendChangeMark(const std::string& path, uint64_t maxSize = 1 << 20);

// Whether inotify sees changes made by other machines in this folder: false
// for network file systems (NFS, SMB/CIFS, FUSE mounts and the like).
bool FolderDeliversEvents(const std::string& folder);

// Creates the folder (its parent must exist) with mode; true when it is a
// folder afterwards (also when it was one already).
bool MakeNativeFolder(const std::string& folder, uint32_t mode = 0777);

class TFolderWatch {
public:
    TFolderWatch();
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    // Starts watching folder; counterFile is the change counter the poll mode
    // stats. False when the folder cannot be watched.
    bool Open(const std::string& folder, const std::string& counterFile, TFolderWatchMode mode);
    void Close();
    bool UsesEvents() const { return m_Inotify >= 0; }

    // Waits up to timeoutMs (real time) for a change.
    TFolderWatchResult Wait(uint32_t timeoutMs);
    // The names of the last Changed answer (events mode; empty means all).
    const std::vector<std::string>& Names() const { return m_Names; }
    // Makes the current or next Wait answer Interrupted. Any thread.
    void Interrupt();

private:
    TFolderWatchResult WaitEvents(uint32_t timeoutMs);
    TFolderWatchResult WaitPoll(uint32_t timeoutMs);
    // Waits on the wake-up descriptor (and fd when >= 0); true when woken.
    bool WaitFds(int fd, uint32_t timeoutMs, bool& fdReady);
    bool TakeInterrupt();

    int m_Inotify = -1;
    int m_Watch = -1;
    int m_Wake = -1;  // eventfd written by Interrupt
    std::string m_Folder;
    std::string m_Counter;
    TFileSignature m_LastCounter;
    uint64_t m_NextPoll = 0;
    std::vector<std::string> m_Names;
};

}  // namespace Platform
