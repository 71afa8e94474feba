#include "Platform/Messaging/MessageQueue.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Platform/System/Clock.h"
#include "Platform/System/Process.h"

namespace Platform::MessagingDetail {

namespace {

// Process-wide tables of live queues and of this process's windows. Never
// freed: queues of threads that end late (the main thread's at exit) still
// unregister themselves.
struct TRegistry {
    std::mutex Lock;
    std::unordered_map<uint32_t, std::weak_ptr<TThreadQueue>> Queues;
    std::unordered_map<TWindowHandle, std::weak_ptr<TThreadQueue>> Windows;
};

TRegistry& Registry() {
    static TRegistry* registry = new TRegistry;
    return *registry;
}

// Owns the calling thread's queue; its end shuts the queue down on the
// thread. Objects destroyed after it (statics of the main thread) find the
// plain pointer cleared and t_Ended set, which need no destruction themselves.
struct TQueueHolder {
    std::shared_ptr<TThreadQueue> Queue;
    ~TQueueHolder();
};
thread_local TQueueHolder t_Holder;
thread_local std::shared_ptr<TThreadQueue>* t_Queue = nullptr;
thread_local bool t_Ended = false;

TQueueHolder::~TQueueHolder() {
    t_Ended = true;
    t_Queue = nullptr;
    if (Queue)
        Queue->Shutdown();
}

// Builds SocketPath(handle) in place: every send and reply passes here, and
// the folder part never changes.
bool MakeAddress(uint32_t handle, sockaddr_un& address, socklen_t& length) {
    const std::string& folder = SocketFolder();
    char name[10];
    FormatSocketName(handle, name);
    size_t size = folder.size() + sizeof name - 1;
    if (size >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, folder.data(), folder.size());
    std::memcpy(address.sun_path + folder.size(), name, sizeof name);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + size + 1);
    return true;
}

// Binding and the removal of stale sockets exclude each other through a lock
// on the socket folder: between the moment bind() creates a socket's file and
// the moment the socket can be found there, a connect is refused as for a
// dead one, and a sweep must not take that file away. Each holder opens the
// folder anew, so that threads of one process exclude each other too.
class TFolderLock {
public:
    explicit TFolderLock(int operation) {
        m_Fd = open(SocketFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_Fd >= 0) {
            while (flock(m_Fd, operation) != 0 && errno == EINTR) {
            }
        }
    }
    ~TFolderLock() {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    int m_Fd = -1;
};

}  // namespace

// Removes socket files of processes that ended without cleaning up; a socket
// nobody has bound refuses connections.
void RemoveStaleSockets() {
    TFolderLock exclusive(LOCK_EX);
    DIR* dir = opendir(SocketFolder().c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = readdir(dir)) {
        if (std::strlen(entry->d_name) != 8)
            continue;
        char* end = nullptr;
        unsigned long handle = std::strtoul(entry->d_name, &end, 16);
        if (end == nullptr || *end != 0 || handle == 0 || handle > 0xFFFFFFFFul)
            continue;
        std::string path = SocketFolder() + "/" + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        if (!SocketAlive(static_cast<uint32_t>(handle)))
            unlink(path.c_str());
    }
    closedir(dir);
}

namespace {

// A datagram socket bound at a fresh handle's path; bind() refusing a taken
// name is what keeps handles unique across processes.
int MakeBoundSocket(uint32_t& handle) {
    static std::once_flag cleaned;
    std::call_once(cleaned, RemoveStaleSockets);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        close(fd);
        return -1;
    }
    for (int attempt = 0; attempt < 64; ++attempt) {
        uint32_t candidate = 0;
        if (getrandom(&candidate, sizeof candidate, 0) != static_cast<ssize_t>(sizeof candidate))
            continue;
        if (candidate == 0)
            continue;
        sockaddr_un address;
        socklen_t length;
        if (!MakeAddress(candidate, address, length))
            break;
        TFolderLock shared(LOCK_SH);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
            handle = candidate;
            return fd;
        }
        if (errno != EADDRINUSE)
            break;
    }
    close(fd);
    return -1;
}

void CloseSocket(int fd, uint32_t handle) {
    if (fd < 0)
        return;
    unlink(SocketPath(handle).c_str());
    close(fd);
}

int SendSocket() {
    static int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd;
}

// One datagram by path from the process's unbound socket; errno-style result.
int SendByPath(uint32_t handle, const TMessagePacket& packet) {
    sockaddr_un address;
    socklen_t length;
    if (!MakeAddress(handle, address, length))
        return ENAMETOOLONG;
    int fd = SendSocket();
    if (fd < 0)
        return EBADF;
    for (;;) {
        ssize_t n = sendto(fd, &packet, sizeof packet, MSG_DONTWAIT | MSG_NOSIGNAL,
                           reinterpret_cast<sockaddr*>(&address), length);
        if (n == static_cast<ssize_t>(sizeof packet))
            return 0;
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? errno : EIO;
    }
}

// The calling thread's sockets connected to the handles it addresses again
// and again (its peers' windows, the reply sockets of those that send to it),
// so that such a send skips the lookup of the socket path. A handle gets a
// connected socket on its second send in a row of recent ones; one-off sends
// keep the plain sendto. A connected socket whose receiver closed refuses the
// send; the entry goes and the send is made again by path, which also finds a
// socket bound anew at the same handle.
class TSendCache {
public:
    ~TSendCache() {
        s_Ended = true;
        for (auto& e : m_Entries)
            if (e.Fd >= 0)
                close(e.Fd);
    }

    static int Send(uint32_t handle, const TMessagePacket& packet) {
        // Thread-local objects destroyed before this one may still answer sends.
        if (s_Ended)
            return SendByPath(handle, packet);
        return t_Cache.SendCached(handle, packet);
    }

private:
    struct TEntry {
        uint32_t Handle = 0;
        int Fd = -1;  // -1: seen once, not connected yet
        uint64_t LastUse = 0;
    };

    int SendCached(uint32_t handle, const TMessagePacket& packet) {
        TEntry* entry = Find(handle);
        if (entry == nullptr) {
            Remember(handle);
            return SendByPath(handle, packet);
        }
        entry->LastUse = ++m_Uses;
        if (entry->Fd < 0)
            entry->Fd = Connect(handle);
        if (entry->Fd >= 0) {
            for (;;) {
                ssize_t n = send(entry->Fd, &packet, sizeof packet, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n == static_cast<ssize_t>(sizeof packet))
                    return 0;
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && errno == EAGAIN)
                    return EAGAIN;
                break;
            }
            close(entry->Fd);
        }
        *entry = TEntry{};  // nobody there, or bound anew: start over by path
        return SendByPath(handle, packet);
    }

    TEntry* Find(uint32_t handle) {
        for (auto& e : m_Entries)
            if (e.LastUse != 0 && e.Handle == handle)
                return &e;
        return nullptr;
    }

    // Takes the least recently used entry for handle, not connected yet.
    void Remember(uint32_t handle) {
        TEntry* oldest = &m_Entries[0];
        for (auto& e : m_Entries)
            if (e.LastUse < oldest->LastUse)
                oldest = &e;
        if (oldest->Fd >= 0)
            close(oldest->Fd);
        *oldest = TEntry{handle, -1, ++m_Uses};
    }

    static int Connect(uint32_t handle) {
        sockaddr_un address;
        socklen_t length;
        if (!MakeAddress(handle, address, length))
            return -1;
        int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    TEntry m_Entries[8];
    uint64_t m_Uses = 0;
    static thread_local bool s_Ended;
    static thread_local TSendCache t_Cache;
};

thread_local bool TSendCache::s_Ended = false;
thread_local TSendCache TSendCache::t_Cache;

}  // namespace

int SendPacket(uint32_t handle, const TMessagePacket& packet) {
    return TSendCache::Send(handle, packet);
}

bool SocketAlive(uint32_t handle) {
    sockaddr_un address;
    socklen_t length;
    if (!MakeAddress(handle, address, length))
        return false;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool alive = connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(fd);
    return alive;
}

void DeliverReply(uint32_t replyTo, uint64_t sendId, LRESULT result, bool failed) {
    if (auto queue = TThreadQueue::FindById(replyTo)) {
        queue->PushReply(sendId, result, failed);
        return;
    }
    TMessagePacket packet{};
    packet.Magic = PacketMagic;
    packet.Kind = static_cast<uint32_t>(TPacketKind::Reply);
    packet.Result = result;
    packet.Flags = failed ? ReplyFailed : 0;
    packet.SendId = sendId;
    // A sender that gave up or died no longer listens; nothing to do then. A
    // full socket gets a short grace, since the sender is waiting for exactly this.
    uint64_t until = MonotonicTicks() + 1000;
    while (SendPacket(replyTo, packet) == EAGAIN && MonotonicTicks() < until) poll(nullptr, 0, 1);
}

TThreadQueue::TThreadQueue() {
    m_Epoll = epoll_create1(EPOLL_CLOEXEC);
    m_EventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_ReplyFd = MakeBoundSocket(m_Id);
    if (m_Epoll < 0 || m_EventFd < 0 || m_ReplyFd < 0) {
        if (m_Epoll >= 0)
            close(m_Epoll);
        if (m_EventFd >= 0)
            close(m_EventFd);
        CloseSocket(m_ReplyFd, m_Id);
        throw std::runtime_error("cannot make a message queue");
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;  // the eventfd
    epoll_ctl(m_Epoll, EPOLL_CTL_ADD, m_EventFd, &ev);
    ev.data.u64 = 1;  // the reply socket
    epoll_ctl(m_Epoll, EPOLL_CTL_ADD, m_ReplyFd, &ev);
}

TThreadQueue::~TThreadQueue() {
    Shutdown();
    close(m_Epoll);
    close(m_EventFd);
}

std::shared_ptr<TThreadQueue> TThreadQueue::Current(bool create) {
    if (t_Queue != nullptr)
        return *t_Queue;
    if (!create || t_Ended)
        return nullptr;
    auto queue = std::make_shared<TThreadQueue>();
    {
        std::lock_guard<std::mutex> guard(Registry().Lock);
        Registry().Queues[queue->m_Id] = queue;
    }
    t_Holder.Queue = queue;
    t_Queue = &t_Holder.Queue;
    return queue;
}

std::shared_ptr<TThreadQueue> TThreadQueue::FindById(uint32_t id) {
    std::lock_guard<std::mutex> guard(Registry().Lock);
    auto it = Registry().Queues.find(id);
    return it == Registry().Queues.end() ? nullptr : it->second.lock();
}

std::shared_ptr<TThreadQueue> TThreadQueue::FindByWindow(TWindowHandle wnd) {
    std::lock_guard<std::mutex> guard(Registry().Lock);
    auto it = Registry().Windows.find(wnd);
    return it == Registry().Windows.end() ? nullptr : it->second.lock();
}

void TThreadQueue::WakeAll() {
    std::vector<std::shared_ptr<TThreadQueue>> queues;
    {
        std::lock_guard<std::mutex> guard(Registry().Lock);
        for (auto& entry : Registry().Queues)
            if (auto q = entry.second.lock())
                queues.push_back(std::move(q));
    }
    for (auto& q : queues) q->Wake();
}

void TThreadQueue::Shutdown() {
    std::deque<std::shared_ptr<TIncomingSend>> sent;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Dead)
            return;
        m_Dead = true;
        sent.swap(m_Sent);
        m_Posted.clear();
    }
    {
        std::lock_guard<std::mutex> guard(Registry().Lock);
        Registry().Queues.erase(m_Id);
        for (auto& w : m_Windows) Registry().Windows.erase(w.first);
    }
    for (auto& s : sent) FailSend(*s);
    for (auto& w : m_Windows) CloseSocket(w.second.Fd, w.first);
    m_Windows.clear();
    m_Timers.clear();
    m_Idle.clear();
    CloseSocket(m_ReplyFd, m_Id);
    m_ReplyFd = -1;
}

void TThreadQueue::Wake() {
    uint64_t one = 1;
    ssize_t n = write(m_EventFd, &one, sizeof one);
    (void)n;  // a full counter means a wake-up is pending anyway
}

bool TThreadQueue::PushPosted(const TMessage& message) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Dead)
            return false;
        m_Posted.push_back(message);
    }
    Wake();
    return true;
}

bool TThreadQueue::PushSent(std::shared_ptr<TIncomingSend> send) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Dead)
            return false;
        m_Sent.push_back(std::move(send));
    }
    Wake();
    return true;
}

void TThreadQueue::PushReply(uint64_t sendId, LRESULT result, bool failed) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        TReplySlot* slot = FindReply(sendId);
        if (slot == nullptr || slot->Done)
            return;  // the sender gave up
        *slot = TReplySlot{true, failed, result};
    }
    Wake();
}

TWindowHandle TThreadQueue::CreateWindow(TMessageHandler& handler) {
    uint32_t handle = 0;
    int fd = MakeBoundSocket(handle);
    if (fd < 0)
        return 0;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = (uint64_t{1} << 32) | handle;
    if (epoll_ctl(m_Epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
        CloseSocket(fd, handle);
        return 0;
    }
    m_Windows[handle] = TWindowSlot{&handler, fd};
    std::lock_guard<std::mutex> guard(Registry().Lock);
    Registry().Windows[handle] = *t_Queue;
    return handle;
}

bool TThreadQueue::DestroyWindow(TWindowHandle wnd) {
    auto it = m_Windows.find(wnd);
    if (it == m_Windows.end())
        return false;
    {
        std::lock_guard<std::mutex> guard(Registry().Lock);
        Registry().Windows.erase(wnd);
    }
    CloseSocket(it->second.Fd, wnd);  // closing also takes it out of the epoll set
    m_Windows.erase(it);
    std::erase_if(m_Timers, [wnd](const TTimer& t) { return t.Wnd == wnd; });
    // Senders waiting on this window learn now rather than at their time-out.
    std::deque<std::shared_ptr<TIncomingSend>> orphans;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (auto s = m_Sent.begin(); s != m_Sent.end();) {
            if ((*s)->Message.Wnd == wnd) {
                orphans.push_back(*s);
                s = m_Sent.erase(s);
            } else {
                ++s;
            }
        }
        std::erase_if(m_Posted, [wnd](const TMessage& m) { return m.Wnd == wnd; });
    }
    for (auto& s : orphans) FailSend(*s);
    return true;
}

bool TThreadQueue::DispatchToWindow(TMessage& message) {
    auto it = m_Windows.find(message.Wnd);
    if (it == m_Windows.end())
        return false;
    it->second.Handler->HandleMessage(message);
    return true;
}

void TThreadQueue::FailSend(TIncomingSend& send) {
    if (send.Replied)
        return;
    send.Replied = true;
    DeliverReply(send.ReplyTo, send.SendId, 0, true);
}

void TThreadQueue::ReadSocket(int fd, TWindowHandle wnd) {
    TMessagePacket packet;
    unsigned char data[sizeof(TMessagePacket) + 1];
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(ucred)) + 64];
    iovec io{data, sizeof data};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t n = recvmsg(fd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0)
        return;
    // Descriptors smuggled in with SCM_RIGHTS would stay open in this process.
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int passed;
                std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
                close(passed);
            }
        }
    }
    if ((header.msg_flags & MSG_TRUNC) != 0 || !PeerCredentialsAllowed(header))
        return;
    if (!ParsePacket(data, static_cast<size_t>(n), packet))
        return;
    switch (static_cast<TPacketKind>(packet.Kind)) {
        case TPacketKind::Post:
            if (wnd == 0 || packet.Wnd != wnd)
                return;
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                m_Posted.push_back(TMessage{packet.Wnd, packet.Msg, packet.WParam, packet.LParam, 0});
            }
            break;
        case TPacketKind::Send: {
            auto send = std::make_shared<TIncomingSend>();
            send->Message = TMessage{packet.Wnd, packet.Msg, packet.WParam, packet.LParam, 0};
            send->ReplyTo = packet.ReplyTo;
            send->SendId = packet.SendId;
            if (wnd == 0 || packet.Wnd != wnd) {
                FailSend(*send);
                return;
            }
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Sent.push_back(std::move(send));
            break;
        }
        case TPacketKind::Reply:
            if (wnd != 0)
                return;
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                TReplySlot* slot = FindReply(packet.SendId);
                if (slot != nullptr && !slot->Done)
                    *slot = TReplySlot{true, (packet.Flags & ReplyFailed) != 0, packet.Result};
            }
            break;
    }
}

int TThreadQueue::AddFdWatch(int fd, std::function<void()> onReadable) {
    int token = m_NextWatchToken++;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = (uint64_t{2} << 32) | static_cast<uint32_t>(token);
    if (fd < 0 || !onReadable || epoll_ctl(m_Epoll, EPOLL_CTL_ADD, fd, &ev) != 0)
        return 0;
    m_FdWatches[token] = {fd, std::move(onReadable)};
    return token;
}

void TThreadQueue::RemoveFdWatch(int token) {
    auto it = m_FdWatches.find(token);
    if (it == m_FdWatches.end())
        return;
    epoll_ctl(m_Epoll, EPOLL_CTL_DEL, it->second.first, nullptr);
    m_FdWatches.erase(it);
}

bool TThreadQueue::Poll(int timeoutMs) {
    epoll_event events[16];
    int n = epoll_wait(m_Epoll, events, 16, timeoutMs);
    if (n <= 0)
        return false;
    for (int i = 0; i < n; ++i) {
        uint64_t tag = events[i].data.u64;
        if (tag == 0) {
            uint64_t count;
            ssize_t r = read(m_EventFd, &count, sizeof count);
            (void)r;
        } else if (tag == 1) {
            ReadSocket(m_ReplyFd, 0);
        } else if ((tag >> 32) == 2) {
            auto it = m_FdWatches.find(static_cast<int>(tag & 0xFFFFFFFFu));
            if (it != m_FdWatches.end()) {
                auto onReadable = it->second.second;  // the callback may remove its watch
                onReadable();
            }
        } else {
            auto wnd = static_cast<TWindowHandle>(tag & 0xFFFFFFFFu);
            auto it = m_Windows.find(wnd);
            if (it != m_Windows.end())
                ReadSocket(it->second.Fd, wnd);
        }
    }
    return true;
}

bool TThreadQueue::HasPending() {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_Sent.empty() || !m_Posted.empty())
            return true;
    }
    if (m_QuitPending)
        return true;
    uint64_t now = Clock().Ticks();
    return std::any_of(m_Timers.begin(), m_Timers.end(), [now](const TTimer& t) { return t.Due <= now; });
}

bool TThreadQueue::DispatchOneSent() {
    std::shared_ptr<TIncomingSend> send;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Sent.empty())
            return false;
        send = std::move(m_Sent.front());
        m_Sent.pop_front();
    }
    m_SendStack.push_back(send.get());
    bool ran = false;
    try {
        ran = DispatchToWindow(send->Message);
    } catch (...) {
        m_SendStack.pop_back();
        FailSend(*send);
        throw;
    }
    m_SendStack.pop_back();
    if (!ran) {
        FailSend(*send);
    } else if (!send->Replied) {
        send->Replied = true;
        DeliverReply(send->ReplyTo, send->SendId, send->Message.Result, false);
    }
    return true;
}

bool TThreadQueue::DispatchOnePosted(bool& dispatched) {
    dispatched = false;
    TMessage message;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Posted.empty())
            return true;
        message = m_Posted.front();
        m_Posted.pop_front();
    }
    dispatched = true;
    if (message.Msg == WM_QUIT) {
        PostQuit(static_cast<int>(message.WParam));
        return false;
    }
    DispatchToWindow(message);
    return true;
}

bool TThreadQueue::DispatchDueTimer() {
    uint64_t now = Clock().Ticks();
    TTimer* due = nullptr;
    for (auto& t : m_Timers)
        if (t.Due <= now && (due == nullptr || t.Due < due->Due))
            due = &t;
    if (due == nullptr)
        return false;
    due->Due = now + due->Interval;
    TMessage message{due->Wnd, WM_TIMER, static_cast<WPARAM>(due->Id), 0, 0};
    DispatchToWindow(message);
    return true;
}

bool TThreadQueue::ProcessMessages() {
    return DispatchPending(true);
}

bool TThreadQueue::DispatchPending(bool pollSockets) {
    for (;;) {
        if (m_QuitPending)
            return false;
        if (DispatchOneSent())
            continue;
        bool dispatched;
        if (!DispatchOnePosted(dispatched))
            return false;
        if (dispatched)
            continue;
        if (DispatchDueTimer())
            continue;
        // Poll takes at most one datagram per source; anything left shows up again.
        if ((pollSockets || !m_Idle.empty() || !m_ReportedIdle) && Poll(0))
            continue;
        return true;
    }
}

bool TThreadQueue::RunIdle() {
    if (!m_ReportedIdle) {
        m_ReportedIdle = true;
        ReportProcessReady();
    }
    std::vector<int> tokens;
    for (auto& h : m_Idle) tokens.push_back(h.first);
    bool more = false;
    for (int token : tokens) {
        auto it =
            std::find_if(m_Idle.begin(), m_Idle.end(), [token](const auto& h) { return h.first == token; });
        if (it == m_Idle.end())
            continue;
        auto handler = it->second;  // the handler may remove itself
        if (handler())
            more = true;
    }
    return more;
}

void TThreadQueue::WatchClock() {
    static std::mutex lock;
    static TClock* watched = nullptr;
    TClock& clock = Clock();
    if (!clock.IsFake())
        return;
    auto* fake = dynamic_cast<TFakeClock*>(&clock);
    if (fake == nullptr)
        return;
    std::lock_guard<std::mutex> guard(lock);
    if (watched == fake)
        return;
    watched = fake;
    // Never removed: the listener only wakes queues, and the test's clock goes
    // before the process's queues do.
    fake->AddListener([](uint64_t) { TThreadQueue::WakeAll(); });
}

int TThreadQueue::WaitTimeout(uint64_t deadline) {
    WatchClock();
    uint64_t next = deadline;
    for (auto& t : m_Timers) next = std::min(next, t.Due);
    if (next == UINT64_MAX)
        return -1;
    uint64_t now = Clock().Ticks();
    if (next <= now)
        return 0;
    // A fake clock wakes us when advanced; the short real-time poll covers a
    // clock swapped in after we started watching another one.
    if (Clock().IsFake())
        return 20;
    return static_cast<int>(std::min<uint64_t>(next - now, INT_MAX));
}

bool TThreadQueue::WaitMessage(uint32_t timeoutMs) {
    uint64_t deadline = timeoutMs == INFINITE_TIMEOUT ? UINT64_MAX : Clock().Ticks() + timeoutMs;
    for (;;) {
        if (HasPending())
            return true;
        if (RunIdle()) {
            Poll(0);
            if (HasPending())
                return true;
            continue;
        }
        if (HasPending())
            return true;
        if (Clock().Ticks() >= deadline)
            return false;
        Poll(WaitTimeout(deadline));
    }
}

int TThreadQueue::RunMessageLoop() {
    for (;;) {
        try {
            // Without idle work to run in between, the blocking Poll below finds
            // whatever a Poll(0) would (epoll is level-triggered), so a served
            // message costs one epoll_wait rather than two.
            if (!DispatchPending(false)) {
                m_QuitPending = false;
                return m_QuitCode;
            }
            if (RunIdle())
                continue;
        } catch (const std::exception& error) {
            ReportLoopException(error);
            continue;
        }
        if (HasPending())
            continue;
        Poll(WaitTimeout(UINT64_MAX));
    }
}

namespace {

std::mutex g_LoopHandlerLock;
std::function<void(const std::exception&)>* g_LoopHandler = nullptr;

}  // namespace

void SetLoopExceptionHandler(std::function<void(const std::exception&)> handler) {
    std::lock_guard<std::mutex> guard(g_LoopHandlerLock);
    delete g_LoopHandler;
    g_LoopHandler = handler ? new std::function<void(const std::exception&)>(std::move(handler)) : nullptr;
}

void ReportLoopException(const std::exception& error) {
    std::function<void(const std::exception&)> handler;
    {
        std::lock_guard<std::mutex> guard(g_LoopHandlerLock);
        if (g_LoopHandler)
            handler = *g_LoopHandler;
    }
    if (handler)
        handler(error);
    else
        std::fprintf(stderr, "%s\n", error.what());
}

void TThreadQueue::PostQuit(int exitCode) {
    m_QuitPending = true;
    m_QuitCode = exitCode;
}

bool TThreadQueue::SetTimer(TWindowHandle wnd, uintptr_t id, uint32_t elapseMs) {
    if (!OwnsWindow(wnd))
        return false;
    uint32_t interval = std::max<uint32_t>(elapseMs, 1);
    uint64_t due = Clock().Ticks() + interval;
    for (auto& t : m_Timers) {
        if (t.Wnd == wnd && t.Id == id) {
            t.Interval = interval;
            t.Due = due;
            return true;
        }
    }
    m_Timers.push_back(TTimer{wnd, id, interval, due});
    return true;
}

bool TThreadQueue::KillTimer(TWindowHandle wnd, uintptr_t id) {
    return std::erase_if(m_Timers, [&](const TTimer& t) { return t.Wnd == wnd && t.Id == id; }) != 0;
}

int TThreadQueue::AddIdleHandler(std::function<bool()> handler) {
    int token = m_NextIdleToken++;
    m_Idle.emplace_back(token, std::move(handler));
    return token;
}

void TThreadQueue::RemoveIdleHandler(int token) {
    std::erase_if(m_Idle, [token](const auto& h) { return h.first == token; });
}

TReplySlot* TThreadQueue::FindReply(uint64_t sendId) {
    for (auto it = m_Replies.rbegin(); it != m_Replies.rend(); ++it)
        if (it->first == sendId)
            return &it->second;
    return nullptr;
}

uint64_t TThreadQueue::BeginSend() {
    uint64_t id = ++m_NextSendId;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Replies.emplace_back(id, TReplySlot{});
    return id;
}

void TThreadQueue::EndSend(uint64_t sendId) {
    std::lock_guard<std::mutex> guard(m_Lock);
    // Sends nest, so the slot is nearly always the last one.
    for (auto it = m_Replies.end(); it != m_Replies.begin();) {
        --it;
        if (it->first == sendId) {
            m_Replies.erase(it);
            return;
        }
    }
}

bool TThreadQueue::WaitReply(uint64_t sendId, TWindowHandle wnd, bool remote, uint32_t flags,
                             uint32_t timeoutMs, LRESULT* result) {
    // Real time: the party that ends this wait is another thread or process,
    // which a test's fake clock cannot speak for.
    uint64_t start = MonotonicTicks();
    uint64_t deadline = timeoutMs == INFINITE_TIMEOUT ? UINT64_MAX : start + timeoutMs;
    constexpr uint64_t ProbeInterval = 100;
    uint64_t probeAt = start + ProbeInterval;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            const TReplySlot* slot = FindReply(sendId);
            if (slot == nullptr)
                return false;
            if (slot->Done) {
                if (slot->Failed)
                    return false;
                *result = slot->Result;
                return true;
            }
        }
        if ((flags & SMTO_BLOCK) == 0 && DispatchOneSent())
            continue;
        uint64_t now = MonotonicTicks();
        if (now >= deadline)
            return false;
        if (remote && now >= probeAt) {
            if (!SocketAlive(wnd))
                return false;
            probeAt = now + ProbeInterval;
        }
        uint64_t wait = deadline - now;
        if (remote)
            wait = std::min(wait, probeAt - now);
        Poll(static_cast<int>(std::min<uint64_t>(wait, INT_MAX)));
    }
}

bool TThreadQueue::ReplyCurrent(LRESULT result) {
    if (m_SendStack.empty() || m_SendStack.back() == nullptr)
        return false;
    TIncomingSend* send = m_SendStack.back();
    if (send->Replied)
        return false;
    send->Replied = true;
    DeliverReply(send->ReplyTo, send->SendId, result, false);
    return true;
}

}  // namespace Platform::MessagingDetail
