#pragma once
// The plain baseline of the cross-process benchmarks: a Unix datagram
// ping-pong between the same two processes that the measured mechanism joins.
// The peer echoes every datagram from a thread of its own until it gets "q".

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace RawDatagram {

inline sockaddr_un Address(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    return a;
}

inline int BoundSocket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    unlink(path.c_str());
    sockaddr_un a = Address(path);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("bind");
        std::exit(2);
    }
    return fd;
}

// The peer's side: echoes at <root>/raw-peer until Stop's "q" arrives.
class TEchoPeer {
public:
    explicit TEchoPeer(const std::string& root) : m_Fd(BoundSocket(root + "/raw-peer")) {
        m_Thread = std::thread([fd = m_Fd] {
            char buffer[64];
            sockaddr_un from{};
            for (;;) {
                socklen_t length = sizeof from;
                ssize_t n =
                    recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (n <= 0)
                    continue;
                if (n == 1 && buffer[0] == 'q')
                    break;
                sendto(fd, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        });
    }
    // Waits for the client's "q".
    ~TEchoPeer() {
        m_Thread.join();
        close(m_Fd);
    }

private:
    int m_Fd;
    std::thread m_Thread;
};

// The measuring side, bound at <root>/raw-client.
class TClient {
public:
    void Open(const std::string& root) {
        m_Fd = BoundSocket(root + "/raw-client");
        m_Peer = Address(root + "/raw-peer");
    }
    // One datagram of size bytes there and back.
    void RoundTrip(size_t size) {
        char ping[64] = {1}, pong[64];
        sendto(m_Fd, ping, size < sizeof ping ? size : sizeof ping, 0, reinterpret_cast<sockaddr*>(&m_Peer),
               sizeof m_Peer);
        recv(m_Fd, pong, sizeof pong, 0);
    }
    // Ends the peer's echo thread.
    void Close() {
        if (m_Fd < 0)
            return;
        sendto(m_Fd, "q", 1, 0, reinterpret_cast<sockaddr*>(&m_Peer), sizeof m_Peer);
        close(m_Fd);
        m_Fd = -1;
    }

private:
    int m_Fd = -1;
    sockaddr_un m_Peer{};
};

}  // namespace RawDatagram
