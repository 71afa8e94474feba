#pragma once
// Watching a whole folder tree for what is added, changed, renamed and
// removed in it, as a mirror that repeats those changes elsewhere needs.
//
// Events mode (inotify): one watch per folder of the tree; a folder that
// appears is watched at once and what it already holds is reported as added
// (its files may have been written before the watch existed). A file counts
// as changed when it is closed after writing (IN_CLOSE_WRITE), not when it is
// created: a new file is reported once it holds its contents. A rename
// inside the tree gives an OldName and a NewName change, paired by the
// kernel's cookie within one read; an old name left unpaired at the end of a
// read is a removal, a new name an addition (a move out of or into the tree,
// or a rename whose halves came in different reads). A full kernel queue
// answers Overflow: the caller rescans.
//
// Poll mode: file systems that do not deliver events for changes made by
// other machines (network shares) are compared against a snapshot of names,
// sizes and modification times every TreePollIntervalMs: new entries are
// Added, missing ones Removed (a removed folder alone, not its contents),
// files with another size or time Modified. No renames are seen.
//
// Names are relative to the root, separated by '/'. Links are never followed.
//
// Thread: one thread reads; Interrupt may be called from any thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Platform {

enum class TTreeChangeAction : uint8_t { Added = 1, Removed = 2, Modified = 3, OldName = 4, NewName = 5 };

struct TTreeChange {
    TTreeChangeAction Action;
    std::string Name;
    bool Folder = false;

    friend bool operator==(const TTreeChange&, const TTreeChange&) = default;
};

enum class TTreeWatchMode {
    Auto,    // events where the file system delivers them, else polling
    Events,  // always inotify
    Poll,    // always poll
};

enum class TTreeWatchResult {
    Changed,      // the changes of one read, in order
    Overflow,     // changes were lost: rescan the tree
    Interrupted,  // Interrupt was called
    Lost,         // the root went away (or cannot be read)
};

inline constexpr uint32_t TreePollIntervalMs = 2000;

class TTreeWatch {
public:
    TTreeWatch();
    ~TTreeWatch();
    TTreeWatch(const TTreeWatch&) = delete;
    TTreeWatch& operator=(const TTreeWatch&) = delete;

    // Starts watching root (a native path). readBuffer bounds the bytes of
    // events taken per read (at least one event fits). False when root is no
    // folder or cannot be watched.
    bool Open(const std::string& root, TTreeWatchMode mode, size_t readBuffer = 65536,
              uint32_t pollIntervalMs = TreePollIntervalMs);
    void Close();
    bool UsesEvents() const { return m_Inotify >= 0; }

    // Waits for the next read's changes (no time-out).
    TTreeWatchResult Read(std::vector<TTreeChange>& changes);
    // Makes the current or next Read answer Interrupted. Any thread.
    void Interrupt();

private:
    struct TEntry {
        bool Folder = false;
        uint64_t Size = 0;
        int64_t ModifiedNs = 0;
        friend bool operator==(const TEntry&, const TEntry&) = default;
    };
    using TSnapshot = std::map<std::string, TEntry>;

    TTreeWatchResult ReadEvents(std::vector<TTreeChange>& changes);
    TTreeWatchResult ReadPoll(std::vector<TTreeChange>& changes);
    // Watches the folder rel and everything below it; with report, what it
    // holds is appended to changes as added.
    void WatchTree(const std::string& rel, std::vector<TTreeChange>* report);
    void ForgetTree(const std::string& rel);
    void RenameTree(const std::string& from, const std::string& to);
    void TakeSnapshot(const std::string& rel, TSnapshot& snapshot) const;
    // Waits on the wake-up descriptor and fd (-1: none); false when woken.
    bool WaitFor(int fd, int timeoutMs, bool& ready);

    std::string m_Root;
    int m_Inotify = -1;
    int m_Wake = -1;
    size_t m_ReadBuffer = 65536;
    uint32_t m_PollIntervalMs = TreePollIntervalMs;
    std::map<int, std::string> m_Folders;  // watch -> folder relative to the root ("" the root)
    TSnapshot m_Snapshot;
    bool m_Open = false;
};

}  // namespace Platform
