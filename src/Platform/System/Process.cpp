#include "Platform/System/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/System/Clock.h"

extern char** environ;

// Called through syscall(): this C library's declarations of the pidfd calls
// lack C linkage for C++.
static int OpenPidfd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}
static int SendPidfdSignal(int fd, int signal) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
}

namespace Platform {

namespace {

constexpr const char* ReadyVariable = "KIV_READY_FD";

// The readiness socket handed to us by a starter, claimed before main so that
// programs we start ourselves inherit neither the variable nor the descriptor.
int ClaimReadyFd() {
    const char* text = std::getenv(ReadyVariable);
    if (text == nullptr)
        return -1;
    char* end = nullptr;
    errno = 0;
    long fd = std::strtol(text, &end, 10);
    unsetenv(ReadyVariable);
    if (errno != 0 || end == text || *end != 0 || fd < 3 || fd > INT_MAX)
        return -1;
    struct stat st;
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode))
        return -1;
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
}

int g_ReadyFd = ClaimReadyFd();
std::mutex g_ReadyLock;

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithExe(const std::string& name) {
    return name.size() > 4 && SameNameIgnoringCase(name.substr(name.size() - 4), ".exe");
}

// A file of folder named like one of the names: exact first, then ignoring case.
std::string FindInFolder(const std::string& folder, const std::vector<std::string>& names) {
    for (const auto& n : names)
        if (!n.empty() && IsRegularFile(folder + "/" + n))
            return folder + "/" + n;
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr)
        return "";
    std::string found;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        for (const auto& n : names) {
            if (!n.empty() && SameNameIgnoringCase(candidate, n) && IsRegularFile(folder + "/" + candidate)) {
                found = folder + "/" + candidate;
                break;
            }
        }
        if (!found.empty())
            break;
    }
    closedir(dir);
    return found;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder path with every component matched exactly or, failing that,
// without regard to ASCII case; empty when a component is missing. "" stands
// for the root.
std::string ResolveFolderIgnoringCase(const std::string& path) {
    if (path.empty() || IsFolder(path))
        return path;
    std::string current = path[0] == '/' ? "" : ".";
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty())
            continue;
        std::string exact = current + "/" + component;
        if (IsFolder(exact)) {
            current = exact;
            continue;
        }
        DIR* dir = opendir(current.empty() ? "/" : current.c_str());
        if (dir == nullptr)
            return "";
        std::string match;
        while (dirent* entry = readdir(dir)) {
            if (SameNameIgnoringCase(entry->d_name, component) && IsFolder(current + "/" + entry->d_name)) {
                match = current + "/" + entry->d_name;
                break;
            }
        }
        closedir(dir);
        if (match.empty())
            return "";
        current = match;
    }
    return current;
}

// Children whose handle went while they ran: one thread waits for their ends
// and reaps them, so that a long-running starter collects no zombies.
class TReaper {
public:
    void Add(int pidfd) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Fds.push_back(pidfd);
        if (m_Wake < 0) {
            m_Wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (m_Wake < 0)
                return;  // left unreaped: the zombie goes when we do
            std::thread([this] { Run(); }).detach();
        } else {
            uint64_t one = 1;
            ssize_t n = write(m_Wake, &one, sizeof one);
            (void)n;
        }
    }

private:
    void Run() {
        for (;;) {
            std::vector<pollfd> fds;
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                fds.push_back({m_Wake, POLLIN, 0});
                for (int fd : m_Fds) fds.push_back({fd, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) <= 0)
                continue;
            if (fds[0].revents != 0) {
                uint64_t count;
                ssize_t n = read(m_Wake, &count, sizeof count);
                (void)n;
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0)
                    continue;
                siginfo_t info{};
                waitid(P_PIDFD, static_cast<id_t>(fds[i].fd), &info, WEXITED | WNOHANG);
                std::lock_guard<std::mutex> guard(m_Lock);
                std::erase(m_Fds, fds[i].fd);
                close(fds[i].fd);
            }
        }
    }

    std::mutex m_Lock;
    std::vector<int> m_Fds;
    int m_Wake = -1;
};

void AbandonChild(int pidfd) {
    static TReaper* reaper = new TReaper;  // lives as long as the process
    reaper->Add(pidfd);
}

class TFdGuard {
public:
    explicit TFdGuard(int fd = -1) : m_Fd(fd) {}
    ~TFdGuard() { Reset(); }
    TFdGuard(const TFdGuard&) = delete;
    TFdGuard& operator=(const TFdGuard&) = delete;
    int Get() const { return m_Fd; }
    void Reset(int fd = -1) {
        if (m_Fd >= 0)
            close(m_Fd);
        m_Fd = fd;
    }

private:
    int m_Fd;
};

// Waits for the child's ready byte, the end of the channel (the child ended
// or dropped it), the child's end, or the time-out.
void WaitUntilIdle(int readyFd, int pidfd, uint32_t timeoutMs) {
    uint64_t deadline = MonotonicTicks() + timeoutMs;
    for (;;) {
        uint64_t now = MonotonicTicks();
        if (now >= deadline)
            return;
        pollfd fds[2] = {{readyFd, POLLIN, 0}, {pidfd, POLLIN, 0}};
        int n = poll(fds, 2, static_cast<int>(std::min<uint64_t>(deadline - now, INT_MAX)));
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

}  // namespace

TProcess::~TProcess() {
    if (m_Fd < 0)
        return;
    if (!m_Reaped && !Wait(0)) {
        AbandonChild(m_Fd);
        return;
    }
    if (!m_Reaped) {
        int code;
        GetExitCode(code);
    }
    close(m_Fd);
}

bool TProcess::Wait(int timeoutMs) {
    if (m_Reaped)
        return true;
    uint64_t deadline = timeoutMs < 0 ? UINT64_MAX : MonotonicTicks() + static_cast<uint64_t>(timeoutMs);
    for (;;) {
        uint64_t now = MonotonicTicks();
        int wait = timeoutMs < 0
                       ? -1
                       : static_cast<int>(deadline > now ? std::min<uint64_t>(deadline - now, INT_MAX) : 0);
        pollfd fd{m_Fd, POLLIN, 0};
        int n = poll(&fd, 1, wait);
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

bool TProcess::GetExitCode(int& code) {
    if (!m_Reaped) {
        if (!Wait(0))
            return false;
        siginfo_t info{};
        int r;
        do {
            r = waitid(P_PIDFD, static_cast<id_t>(m_Fd), &info, WEXITED | WNOHANG);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            m_ExitCode = -1;  // reaped elsewhere; the code is lost
        } else if (info.si_code == CLD_EXITED) {
            m_ExitCode = info.si_status;
        } else {
            m_ExitCode = 128 + info.si_status;
        }
        m_Reaped = true;
    }
    code = m_ExitCode;
    return true;
}

bool TProcess::Signal(int signal) {
    if (m_Reaped)
        return false;
    return SendPidfdSignal(m_Fd, signal) == 0;
}

bool TProcess::Terminate() {
    return Signal(SIGKILL);
}

TWaitFd TProcess::BeginWait() {
    return TWaitFd(m_Fd, false);
}

bool TProcess::TryWait(bool) {
    return Wait(0);
}

std::unique_ptr<TProcess> StartProcess(const std::vector<std::string>& argv, const TStartOptions& options,
                                       std::string* error) {
    auto fail = [error](const std::string& text) {
        if (error)
            *error = text;
        return nullptr;
    };
    if (argv.empty() || argv[0].empty())
        return fail("no program given");
    std::string path = ResolveProgram(argv[0]);
    if (path.empty())
        return fail("program not found: " + argv[0]);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    TFdGuard readyRead, readyWrite;
    std::string readyEntry;
    if (options.WaitForIdle) {
        // A socket rather than a pipe: a late ready byte must not kill the
        // child with SIGPIPE once we stopped listening.
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return fail(std::string("cannot make a socket pair: ") + std::strerror(errno));
        readyRead.Reset(fds[0]);
        readyWrite.Reset(fds[1]);
        readyEntry = std::string(ReadyVariable) + "=" + std::to_string(fds[1]);
    }
    std::vector<char*> env;
    std::string prefix = std::string(ReadyVariable) + "=";
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0)
            env.push_back(*e);
    if (!readyEntry.empty())
        env.push_back(readyEntry.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 onto itself clears close-on-exec for the child only.
    if (readyWrite.Get() >= 0)
        posix_spawn_file_actions_adddup2(&actions, readyWrite.Get(), readyWrite.Get());
    if (!options.Directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.Directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int r = posix_spawn(&pid, path.c_str(), &actions, &attributes, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (r != 0)
        return fail("cannot start " + path + ": " + std::strerror(r));
    readyWrite.Reset();

    int pidfd = OpenPidfd(pid);
    if (pidfd < 0) {
        // Without a handle the child could neither be waited for nor reaped.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return fail(std::string("cannot open the process: ") + std::strerror(errno));
    }
    fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    auto process = std::make_unique<TProcess>(pid, pidfd);
    if (options.WaitForIdle)
        WaitUntilIdle(readyRead.Get(), pidfd, options.IdleTimeoutMs);
    return process;
}

int CurrentProcessId() {
    return static_cast<int>(getpid());
}

int CurrentThreadId() {
    return static_cast<int>(gettid());
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "";
    return std::string(buffer, static_cast<size_t>(n));
}

std::string ExecutableFolder() {
    std::string path = ExecutablePath();
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string ResolveProgram(const std::string& file) {
    if (file.empty())
        return "";
    std::string folder, name;
    size_t slash = file.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ExecutableFolder();
        name = file;
    } else {
        if (IsRegularFile(file))
            return file;
        // The suite upper-cases the program paths it stores.
        folder = ResolveFolderIgnoringCase(file.substr(0, slash));
        if (folder.empty() && slash != 0)
            return "";
        name = file.substr(slash + 1);
    }
    if (name.empty() || name == "." || name == "..")
        return "";
    std::vector<std::string> names{name};
    if (EndsWithExe(name))
        names.push_back(name.substr(0, name.size() - 4));
    return FindInFolder(folder, names);
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
                    current += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inArgument)
                args.push_back(current);
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        args.push_back(current);
    return args;
}

void ReportProcessReady() {
    std::lock_guard<std::mutex> guard(g_ReadyLock);
    if (g_ReadyFd < 0)
        return;
    char ready = 1;
    ssize_t n;
    do {
        n = send(g_ReadyFd, &ready, 1, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    close(g_ReadyFd);
    g_ReadyFd = -1;
}

}  // namespace Platform
