#include "Platform/System/TreeWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "Platform/System/FolderWatch.h"

namespace Platform {

namespace {

constexpr uint32_t WatchMask = IN_CREATE | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                               IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR | IN_EXCL_UNLINK;
// read() refuses a buffer that cannot hold the next event whole.
constexpr size_t MinReadBuffer = sizeof(inotify_event) + NAME_MAX + 1;

std::string Join(const std::string& rel, const std::string& name) {
    return rel.empty() ? name : rel + "/" + name;
}

bool IsUnder(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

}  // namespace

TTreeWatch::TTreeWatch() {
    m_Wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TTreeWatch::~TTreeWatch() {
    Close();
    if (m_Wake >= 0)
        ::close(m_Wake);
}

bool TTreeWatch::Open(const std::string& root, TTreeWatchMode mode, size_t readBuffer,
                      uint32_t pollIntervalMs) {
    Close();
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || m_Wake < 0)
        return false;
    m_Root = root;
    while (m_Root.size() > 1 && m_Root.back() == '/') m_Root.pop_back();
    m_ReadBuffer = std::max(readBuffer, MinReadBuffer);
    m_PollIntervalMs = pollIntervalMs;
    const bool events =
        mode == TTreeWatchMode::Events || (mode == TTreeWatchMode::Auto && FolderDeliversEvents(root));
    if (events) {
        m_Inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_Inotify < 0)
            return false;
        WatchTree("", nullptr);
        if (m_Folders.empty()) {
            Close();
            return false;
        }
    } else {
        TakeSnapshot("", m_Snapshot);
    }
    m_Open = true;
    return true;
}

void TTreeWatch::Close() {
    if (m_Inotify >= 0)
        ::close(m_Inotify);
    m_Inotify = -1;
    m_Folders.clear();
    m_Snapshot.clear();
    m_Open = false;
}

void TTreeWatch::Interrupt() {
    uint64_t one = 1;
    if (m_Wake >= 0)
        (void)!::write(m_Wake, &one, sizeof(one));
}

bool TTreeWatch::WaitFor(int fd, int timeoutMs, bool& ready) {
    ready = false;
    pollfd fds[2] = {{m_Wake, POLLIN, 0}, {fd, POLLIN, 0}};
    for (;;) {
        int rc = ::poll(fds, fd >= 0 ? 2 : 1, timeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc > 0 && (fds[0].revents & POLLIN)) {
            uint64_t count = 0;
            (void)!::read(m_Wake, &count, sizeof(count));
            return false;
        }
        ready = rc > 0 && fd >= 0 && fds[1].revents != 0;
        return true;
    }
}

TTreeWatchResult TTreeWatch::Read(std::vector<TTreeChange>& changes) {
    changes.clear();
    if (!m_Open)
        return TTreeWatchResult::Lost;
    return m_Inotify >= 0 ? ReadEvents(changes) : ReadPoll(changes);
}

void TTreeWatch::WatchTree(const std::string& rel, std::vector<TTreeChange>* report) {
    const std::string path = rel.empty() ? m_Root : m_Root + "/" + rel;
    int wd = ::inotify_add_watch(m_Inotify, path.c_str(), WatchMask);
    if (wd < 0)
        return;
    m_Folders[wd] = rel;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return;
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))
            entries.emplace_back(name, S_ISDIR(st.st_mode));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, folder] : entries) {
        const std::string child = Join(rel, name);
        if (report)
            report->push_back(TTreeChange{TTreeChangeAction::Added, child, folder});
        if (folder)
            WatchTree(child, report);
    }
}

void TTreeWatch::ForgetTree(const std::string& rel) {
    for (auto it = m_Folders.begin(); it != m_Folders.end();) {
        if (!rel.empty() && IsUnder(it->second, rel)) {
            ::inotify_rm_watch(m_Inotify, it->first);
            it = m_Folders.erase(it);
        } else {
            ++it;
        }
    }
}

void TTreeWatch::RenameTree(const std::string& from, const std::string& to) {
    for (auto& [wd, rel] : m_Folders)
        if (!from.empty() && IsUnder(rel, from))
            rel = to + rel.substr(from.size());
}

TTreeWatchResult TTreeWatch::ReadEvents(std::vector<TTreeChange>& changes) {
    std::vector<char> buffer(m_ReadBuffer);
    for (;;) {
        bool ready = false;
        if (!WaitFor(m_Inotify, -1, ready))
            return TTreeWatchResult::Interrupted;
        ssize_t n = ::read(m_Inotify, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return TTreeWatchResult::Lost;
        }
        bool overflow = false, lost = false;
        // The moved-away half of each rename of this read, by cookie: where
        // its change stands and whether a folder moved.
        std::map<uint32_t, size_t> moved;
        for (ssize_t offset = 0; offset < n;) {
            auto* event = reinterpret_cast<inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            auto folderIt = m_Folders.find(event->wd);
            if (folderIt == m_Folders.end())
                continue;
            const std::string rel = folderIt->second;
            if (event->mask & IN_IGNORED) {
                m_Folders.erase(folderIt);
                if (rel.empty())
                    lost = true;
                continue;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                // A sub-folder's own end is reported by its parent's event.
                if (rel.empty())
                    lost = true;
                continue;
            }
            if (event->len == 0)
                continue;
            const std::string name = Join(rel, event->name);
            const bool folder = (event->mask & IN_ISDIR) != 0;
            if (event->mask & IN_CREATE) {
                if (folder) {
                    changes.push_back(TTreeChange{TTreeChangeAction::Added, name, true});
                    WatchTree(name, &changes);
                }
            } else if (event->mask & IN_CLOSE_WRITE) {
                changes.push_back(TTreeChange{TTreeChangeAction::Modified, name, false});
            } else if (event->mask & IN_DELETE) {
                changes.push_back(TTreeChange{TTreeChangeAction::Removed, name, folder});
            } else if (event->mask & IN_MOVED_FROM) {
                moved[event->cookie] = changes.size();
                changes.push_back(TTreeChange{TTreeChangeAction::OldName, name, folder});
            } else if (event->mask & IN_MOVED_TO) {
                auto from = moved.find(event->cookie);
                if (from != moved.end()) {
                    if (folder)
                        RenameTree(changes[from->second].Name, name);
                    moved.erase(from);
                    changes.push_back(TTreeChange{TTreeChangeAction::NewName, name, folder});
                } else {
                    changes.push_back(TTreeChange{TTreeChangeAction::Added, name, folder});
                    if (folder)
                        WatchTree(name, &changes);
                }
            }
        }
        // Halves without their partner in this read: a move out of the tree
        // is a removal (its folder's watches go with it).
        for (const auto& [cookie, index] : moved) {
            changes[index].Action = TTreeChangeAction::Removed;
            if (changes[index].Folder)
                ForgetTree(changes[index].Name);
        }
        if (lost)
            return TTreeWatchResult::Lost;
        if (overflow) {
            changes.clear();
            WatchTree("", nullptr);
            return TTreeWatchResult::Overflow;
        }
        if (!changes.empty())
            return TTreeWatchResult::Changed;
    }
}

void TTreeWatch::TakeSnapshot(const std::string& rel, TSnapshot& snapshot) const {
    const std::string path = rel.empty() ? m_Root : m_Root + "/" + rel;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return;
    std::vector<std::string> folders;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string child = Join(rel, name);
        if (S_ISDIR(st.st_mode)) {
            snapshot[child] = TEntry{true, 0, 0};
            folders.push_back(child);
        } else if (S_ISREG(st.st_mode)) {
            snapshot[child] = TEntry{false, static_cast<uint64_t>(st.st_size),
                                     int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        }
    }
    ::closedir(dir);
    for (const std::string& folder : folders) TakeSnapshot(folder, snapshot);
}

TTreeWatchResult TTreeWatch::ReadPoll(std::vector<TTreeChange>& changes) {
    for (;;) {
        bool ready = false;
        if (!WaitFor(-1, static_cast<int>(m_PollIntervalMs), ready))
            return TTreeWatchResult::Interrupted;
        struct stat st {};
        if (::lstat(m_Root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return TTreeWatchResult::Lost;
        TSnapshot now;
        TakeSnapshot("", now);
        std::set<std::string> removedFolders;
        for (const auto& [name, entry] : m_Snapshot) {
            auto it = now.find(name);
            if (it != now.end() && it->second.Folder == entry.Folder)
                continue;
            const size_t slash = name.rfind('/');
            if (slash != std::string::npos && removedFolders.count(name.substr(0, slash))) {
                if (entry.Folder)
                    removedFolders.insert(name);
                continue;
            }
            changes.push_back(TTreeChange{TTreeChangeAction::Removed, name, entry.Folder});
            if (entry.Folder)
                removedFolders.insert(name);
        }
        for (const auto& [name, entry] : now) {
            auto it = m_Snapshot.find(name);
            if (it == m_Snapshot.end() || it->second.Folder != entry.Folder)
                changes.push_back(TTreeChange{TTreeChangeAction::Added, name, entry.Folder});
            else if (!entry.Folder && !(it->second == entry))
                changes.push_back(TTreeChange{TTreeChangeAction::Modified, name, false});
        }
        m_Snapshot = std::move(now);
        if (!changes.empty())
            return TTreeWatchResult::Changed;
    }
}

}  // namespace Platform
