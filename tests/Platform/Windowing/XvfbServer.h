#pragma once
// A private virtual display for X11 smoke tests: starts Xvfb on a free display
// number (-displayfd) and ends it with the test. Available() is false, with
// the reason in Why(), when Xvfb is not installed or does not come up within
// ten seconds; tests then skip with that message.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

class TXvfbServer {
public:
    TXvfbServer() {
        std::string path = Find("Xvfb");
        if (path.empty()) {
            m_Why = "Xvfb is not installed (scripts/install-deps installs xvfb)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            m_Why = "no pipe";
            return;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::string fdText = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fdText.c_str(), "-screen",  "0",
                              "800x600x24", "-nolisten",  "tcp",          "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawn(&m_Pid, path.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            m_Pid = 0;
            close(fds[0]);
            m_Why = "Xvfb could not be started";
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            m_Why = "Xvfb did not come up";
            return;
        }
        m_Display = ":" + number;
    }
    ~TXvfbServer() {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            int status;
            waitpid(m_Pid, &status, 0);
        }
    }
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;

    bool Available() const { return !m_Display.empty(); }
    const std::string& Display() const { return m_Display; }
    const std::string& Why() const { return m_Why; }

private:
    static std::string Find(const char* name) {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos)
                end = dirs.size();
            std::string candidate = dirs.substr(start, end - start) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
        return "";
    }

    pid_t m_Pid = 0;
    std::string m_Display;
    std::string m_Why;
};
