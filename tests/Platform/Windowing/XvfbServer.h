#pragma once
// A private virtual display for X11 smoke tests: starts Xvfb on a free display
// number (-displayfd) and ends it with the test. Available() is false, with
// the reason in Why(), when Xvfb is not installed or does not come up within
// ten seconds; tests then skip with that message.

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"

class TXvfbServer {
public:
    // screen: Xvfb's "-screen 0" geometry (width x height x depth).
    explicit TXvfbServer(const std::string& screen = "800x600x24") {
        std::string path = Find("Xvfb");
        if (path.empty()) {
            m_Why = "Xvfb is not installed (scripts/install-deps installs xvfb)";
            return;
        }
        // -displayfd 1: the server writes its display number on our pipe once it listens.
        try {
            m_Server = std::make_unique<KivTestSupport::TChildProcess>(
                std::vector<std::string>{path, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp",
                                         "-noreset"},
                KivTestSupport::TChildProcess::TOptions{
                    .PipeStdin = false, .PipeStdout = true, .QuietStderr = true});
        } catch (const std::runtime_error&) {
            m_Why = "Xvfb could not be started";
            return;
        }
        std::string number = m_Server->ReadLine(10000);
        if (number.empty() || number[0] == '<') {
            m_Why = "Xvfb did not come up";
            return;
        }
        m_Display = ":" + number;
    }
    ~TXvfbServer() {
        if (m_Server && m_Server->Running()) {
            m_Server->Signal(SIGTERM);
            m_Server->Wait(10000);  // the helper kills it if it did not end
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

    std::unique_ptr<KivTestSupport::TChildProcess> m_Server;
    std::string m_Display;
    std::string m_Why;
};
