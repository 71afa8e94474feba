#include "Platform/System/VolumeWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace Platform {

namespace {

bool SameDrive(const TDriveEntry& a, const TDriveEntry& b) {
    return a.Letter == b.Letter && a.Folder == b.Folder;
}

// Entries of from that to lacks, as events of change.
void Missing(const std::vector<TDriveEntry>& from, const std::vector<TDriveEntry>& to, TVolumeChange change,
             std::vector<TVolumeEvent>& events) {
    for (const TDriveEntry& entry : from)
        if (std::none_of(to.begin(), to.end(), [&](const TDriveEntry& e) { return SameDrive(e, entry); }))
            events.push_back({change, entry.Letter, entry.Kind});
}

class TFd {
public:
    explicit TFd(int fd = -1) : m_Fd(fd) {}
    ~TFd() {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_Fd; }

private:
    int m_Fd;
};

}  // namespace

std::vector<TVolumeEvent> DiffDriveTables(const std::vector<TDriveEntry>& before,
                                          const std::vector<TDriveEntry>& after) {
    std::vector<TVolumeEvent> events;
    Missing(before, after, TVolumeChange::Removed, events);
    Missing(after, before, TVolumeChange::Arrived, events);
    return events;
}

struct TVolumeWatch::TState {
    THandler Handler;
    TFd Mounts{open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)};
    TFd Wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::atomic<bool> Stopping{false};
    std::vector<TDriveEntry> Last;  // the thread's
    std::thread Thread;

    void Signal() {
        const uint64_t one = 1;
        if (Wake.Get() >= 0)
            (void)!write(Wake.Get(), &one, sizeof one);
    }

    void Look() {
        ReloadDriveTable();
        std::vector<TDriveEntry> now = DriveTable();
        const std::vector<TVolumeEvent> events = DiffDriveTables(Last, now);
        Last = std::move(now);
        for (const TVolumeEvent& event : events) {
            if (Stopping.load())
                return;
            if (Handler)
                Handler(event);
        }
    }

    void Run() {
        while (!Stopping.load()) {
            pollfd fds[2] = {{Wake.Get(), POLLIN, 0}, {Mounts.Get(), POLLPRI, 0}};
            const nfds_t count = Mounts.Get() >= 0 ? 2 : 1;
            if (poll(fds, count, -1) < 0)
                continue;  // EINTR
            bool look = false;
            if (fds[0].revents & POLLIN) {
                uint64_t value = 0;
                (void)!read(Wake.Get(), &value, sizeof value);
                look = true;
            }
            if (count == 2 && (fds[1].revents & (POLLPRI | POLLERR)))
                look = true;
            if (look && !Stopping.load())
                Look();
        }
    }
};

TVolumeWatch::TVolumeWatch(THandler handler) : m_State(std::make_unique<TState>()) {
    m_State->Handler = std::move(handler);
    m_State->Last = DriveTable();
    if (m_State->Wake.Get() >= 0)
        m_State->Thread = std::thread([state = m_State.get()] { state->Run(); });
}

TVolumeWatch::~TVolumeWatch() {
    m_State->Stopping.store(true);
    m_State->Signal();
    if (m_State->Thread.joinable())
        m_State->Thread.join();
}

void TVolumeWatch::Rescan() {
    m_State->Signal();
}

bool TVolumeWatch::WatchesKernel() const {
    return m_State->Mounts.Get() >= 0 && m_State->Thread.joinable();
}

}  // namespace Platform
