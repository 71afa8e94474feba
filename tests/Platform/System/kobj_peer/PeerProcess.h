#pragma once
// Starts the named-object peer (KobjPeer.cpp) and talks to it line by line,
// through the tests' one child-process helper: every read is bounded, so a test
// never hangs on a peer that stopped answering.

#include <string>

#include "ChildProcess.h"

class TKobjPeer {
public:
    explicit TKobjPeer(const std::string& program) : m_Child({program}) {}

    // Sends one command and answers the peer's reply line ("<no answer>" after timeoutMs).
    std::string Ask(const std::string& command, int timeoutMs = 20000) {
        return m_Child.Ask(command, timeoutMs);
    }
    void Send(const std::string& command) { m_Child.Send(command); }
    std::string ReadLine(int timeoutMs = 20000) { return m_Child.ReadLine(timeoutMs); }
    // SIGKILL and reap: every lock and mapping of the peer is gone afterwards.
    void Kill() { m_Child.Kill(); }
    // Asks the peer to end cleanly and reaps it; kills it when it does not end in time.
    void Exit(int timeoutMs = 20000) {
        if (!m_Child.Running())
            return;
        m_Child.Send("exit");
        if (!m_Child.Wait(timeoutMs))
            m_Child.Kill();
    }
    pid_t Pid() const { return m_Child.Running() ? m_Child.Pid() : -1; }

private:
    KivTestSupport::TChildProcess m_Child;
};
