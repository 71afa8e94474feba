#pragma once
// The volume-change source: watches the kernel's mount table and reports each
// drive that appears or goes away as a typed event (change, letter, kind).
//
// How: a thread polls /proc/self/mountinfo, which signals every mount and
// unmount (POLLPRI); on each signal it rebuilds the drive table
// (ReloadDriveTable, so the mount-table seam SetMountTablePath applies) and
// compares it with the table it saw before. A drive is the pair of its letter
// and folder: a letter that now names another folder is one removal and one
// arrival. Removals are reported before arrivals, each in letter order.
//
// Thread: the handler runs on the watch's thread, never under a lock of the
// watch; a program hands the event to its main loop (the collection model
// posts it to its message window). Rescan may be called from any thread.
//
// Fake: tests change the mount table behind SetMountTablePath and call Rescan,
// which does what a kernel signal does.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/System/DriveTable.h"

namespace Platform {

enum class TVolumeChange : uint8_t { Arrived, Removed };

struct TVolumeEvent {
    TVolumeChange Change = TVolumeChange::Arrived;
    char Letter = 0;
    uint8_t Kind = dkNone;  // the drive kind (DriveTable.h)
    bool operator==(const TVolumeEvent&) const = default;
};

// The changes from one drive table to the next, in the order described above.
std::vector<TVolumeEvent> DiffDriveTables(const std::vector<TDriveEntry>& before,
                                          const std::vector<TDriveEntry>& after);

class TVolumeWatch {
public:
    using THandler = std::function<void(const TVolumeEvent&)>;

    // Takes the current table as the starting point and starts the thread.
    // Without a readable /proc/self/mountinfo the thread still answers Rescan.
    explicit TVolumeWatch(THandler handler);
    // Stops the thread; a handler call in progress completes first.
    ~TVolumeWatch();
    TVolumeWatch(const TVolumeWatch&) = delete;
    TVolumeWatch& operator=(const TVolumeWatch&) = delete;

    // Look again now, as after a signal of the kernel.
    void Rescan();
    // The kernel's signal is watched (false: Rescan only).
    bool WatchesKernel() const;

private:
    struct TState;
    std::unique_ptr<TState> m_State;
};

}  // namespace Platform
