#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace KivTestSupport {

TChildProcess::TChildProcess(const std::vector<std::string>& argv) {
    Start(argv, TOptions{});
}

TChildProcess::TChildProcess(const std::vector<std::string>& argv, TOptions options) {
    Start(argv, options);
}

void TChildProcess::Start(const std::vector<std::string>& argv, TOptions options) {
    if (argv.empty())
        throw std::runtime_error("TChildProcess: no program");
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
    if (options.PipeStdin && pipe2(toChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (options.PipeStdout && pipe2(fromChild, O_CLOEXEC) != 0) {
        if (toChild[0] >= 0)
            close(toChild[0]), close(toChild[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.PipeStdin)
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.PipeStdout)
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    if (options.QuietStderr)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int rc = posix_spawn(&m_Pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (toChild[0] >= 0)
        close(toChild[0]);
    if (fromChild[1] >= 0)
        close(fromChild[1]);
    m_In = toChild[1];
    m_Out = fromChild[0];
    if (rc != 0) {
        m_Pid = -1;
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

TChildProcess::~TChildProcess() {
    Kill();
    if (m_In >= 0)
        close(m_In);
    if (m_Out >= 0)
        close(m_Out);
}

void TChildProcess::Send(const std::string& line) {
    std::string text = line + "\n";
    // A dead reader must raise here, not end the test process with SIGPIPE.
    sighandler_t old = signal(SIGPIPE, SIG_IGN);
    ssize_t written = m_In >= 0 ? write(m_In, text.data(), text.size()) : -1;
    signal(SIGPIPE, old);
    if (written != ssize_t(text.size()))
        throw std::runtime_error("child process gone");
}

std::string TChildProcess::ReadLine(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (size_t nl = m_Buffer.find('\n'); nl != std::string::npos) {
            std::string line = m_Buffer.substr(0, nl);
            m_Buffer.erase(0, nl + 1);
            return line;
        }
        if (m_Out < 0)
            return "<eof>";
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return "<no answer>";
        pollfd p{m_Out, POLLIN, 0};
        int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return "<no answer>";
        char chunk[512];
        ssize_t n = read(m_Out, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return "<eof>";
        m_Buffer.append(chunk, size_t(n));
    }
}

std::string TChildProcess::Ask(const std::string& line, int timeoutMs) {
    Send(line);
    return ReadLine(timeoutMs);
}

std::string TChildProcess::WaitForLine(const std::string& part, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return "";
        std::string line = ReadLine(int(left.count()));
        if (line == "<eof>" || line == "<no answer>")
            return "";
        if (line.find(part) != std::string::npos)
            return line;
    }
}

void TChildProcess::CloseInput() {
    if (m_In >= 0)
        close(m_In);
    m_In = -1;
}

bool TChildProcess::Wait(int timeoutMs) {
    if (m_Pid <= 0)
        return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(m_Pid, &status, WNOHANG);
        if (done == m_Pid) {
            m_Status = status;
            m_Pid = -1;
            return true;
        }
        if (done < 0 && errno != EINTR) {
            m_Pid = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void TChildProcess::Kill() {
    if (m_Pid <= 0)
        return;
    kill(m_Pid, SIGKILL);
    int status = 0;
    while (waitpid(m_Pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_Status = status;
    m_Pid = -1;
}

void TChildProcess::Signal(int signal) {
    if (m_Pid > 0)
        kill(m_Pid, signal);
}

int TChildProcess::ExitCode() const {
    return (m_Status >= 0 && WIFEXITED(m_Status)) ? WEXITSTATUS(m_Status) : -1;
}

}  // namespace KivTestSupport
