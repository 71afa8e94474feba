#pragma once
// Starts the named-object peer (KobjPeer.cpp) and talks to it line by line.
// Every read is bounded, so a test never hangs on a peer that stopped answering.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

extern char** environ;

class TKobjPeer {
public:
    explicit TKobjPeer(const std::string& program) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        int rc = posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        m_In = toChild[1];
        m_Out = fromChild[0];
        if (rc != 0)
            throw std::runtime_error("cannot start " + program);
    }
    ~TKobjPeer() {
        Kill();
        close(m_In);
        close(m_Out);
    }

    // Sends one command and answers the peer's reply line ("<no answer>" after timeoutMs).
    std::string Ask(const std::string& command, int timeoutMs = 20000) {
        Send(command);
        return ReadLine(timeoutMs);
    }
    void Send(const std::string& command) {
        std::string line = command + "\n";
        if (write(m_In, line.data(), line.size()) != ssize_t(line.size()))
            throw std::runtime_error("peer gone");
    }
    std::string ReadLine(int timeoutMs = 20000) {
        for (;;) {
            if (size_t nl = m_Buffer.find('\n'); nl != std::string::npos) {
                std::string line = m_Buffer.substr(0, nl);
                m_Buffer.erase(0, nl + 1);
                return line;
            }
            pollfd p{m_Out, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                return "<no answer>";
            char chunk[256];
            ssize_t n = read(m_Out, chunk, sizeof chunk);
            if (n <= 0)
                return "<eof>";
            m_Buffer.append(chunk, size_t(n));
        }
    }
    // SIGKILL and reap: every lock and mapping of the peer is gone afterwards.
    void Kill() {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGKILL);
        Reap();
    }
    // Asks the peer to end cleanly and reaps it.
    void Exit(int timeoutMs = 20000) {
        if (m_Pid <= 0)
            return;
        Send("exit");
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            int status;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Pid = -1;
                return;
            }
            usleep(10000);
        }
        Kill();
    }
    pid_t Pid() const { return m_Pid; }

private:
    void Reap() {
        int status;
        while (waitpid(m_Pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_Pid = -1;
    }

    pid_t m_Pid = -1;
    int m_In = -1;
    int m_Out = -1;
    std::string m_Buffer;
};
