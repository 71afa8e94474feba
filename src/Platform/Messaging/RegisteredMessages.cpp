#include "Platform/Messaging/RegisteredMessages.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "Platform/Classes/SafeFile.h"
#include "Platform/Messaging/MessagePacket.h"
#include "Platform/Messaging/Messaging.h"

namespace Platform {

namespace MessagingDetail {

namespace {

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string FoldName(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) c = FoldAscii(c);
    return folded;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool ReadAll(int fd, std::string& text) {
    text.clear();
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, static_cast<size_t>(n));
    }
}

class TFd {
public:
    explicit TFd(int fd) : m_Fd(fd) {}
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

// Looks the name up in the shared file and adds it when missing; 0 on failure.
uint32_t RegisterShared(const std::string& name) {
    const std::string& folder = SocketFolder();
    std::string path = folder + "/messages";
    TFd lock(open((path + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Get() < 0)
        return 0;
    while (flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return 0;
    }
    std::string text;
    {
        TFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.Get() >= 0 && !ReadAll(file.Get(), text))
            return 0;
    }
    TRegisteredMessages entries = ParseRegisteredMessages(text);
    uint32_t highest = FirstRegisteredMessage - 1;
    for (auto& e : entries) {
        if (SameMessageName(e.second, name))
            return e.first;
        highest = std::max(highest, e.first);
    }
    if (highest >= LastRegisteredMessage)
        return 0;
    uint32_t number = highest + 1;
    char line[8];
    std::snprintf(line, sizeof line, "%04X ", number);
    std::string updated;
    for (auto& e : entries) {
        char head[8];
        std::snprintf(head, sizeof head, "%04X ", e.first);
        updated += head + e.second + "\n";
    }
    updated += line + name + "\n";
    if (!SafeWriteFile(path, updated.data(), updated.size()))
        return 0;
    return number;
}

}  // namespace

bool SameMessageName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

TRegisteredMessages ParseRegisteredMessages(const std::string& text) {
    TRegisteredMessages entries;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            break;  // a line without its end is not trusted
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() < 6 || line[4] != ' ')
            continue;
        uint32_t number = 0;
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
            int d = HexDigit(line[i]);
            if (d < 0)
                ok = false;
            number = number * 16 + static_cast<uint32_t>(d < 0 ? 0 : d);
        }
        if (!ok || number < FirstRegisteredMessage || number > LastRegisteredMessage)
            continue;
        std::string name = line.substr(5);
        if (name.find('\0') != std::string::npos)
            continue;
        bool duplicate = false;
        for (auto& e : entries)
            if (e.first == number || SameMessageName(e.second, name))
                duplicate = true;
        if (!duplicate)
            entries.emplace_back(number, std::move(name));
    }
    return entries;
}

}  // namespace MessagingDetail

uint32_t RegisterWindowMessage(const std::string& name) {
    using namespace MessagingDetail;
    if (name.empty() || name.find('\n') != std::string::npos || name.find('\0') != std::string::npos)
        return 0;
    // Numbers never change once given, so each process keeps what it learnt.
    static std::mutex lock;
    static auto* cache = new std::unordered_map<std::string, uint32_t>;
    std::string key = FoldName(name);
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache->find(key);
    if (it != cache->end())
        return it->second;
    uint32_t number;
    try {
        number = RegisterShared(name);
    } catch (const std::exception&) {
        return 0;
    }
    if (number != 0)
        (*cache)[key] = number;
    return number;
}

}  // namespace Platform
