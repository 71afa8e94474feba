#pragma once
// A private message bus for one test: dbus-daemon started from a temporary
// permissive configuration in the test's folder, its address read from
// --print-address, stopped with the test. It stands in for the system bus and
// the session bus alike. Available() is false, with the reason in Why(), when
// the daemon is missing or does not come up.

#include <sys/types.h>

#include <memory>
#include <string>

#include "ChildProcess.h"

namespace KivTestSupport {

class TPrivateBus {
public:
    // folder holds the configuration and the bus socket; it must exist.
    explicit TPrivateBus(const std::string& folder);
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    bool Available() const { return !m_Address.empty(); }
    const std::string& Address() const { return m_Address; }
    const std::string& Why() const { return m_Why; }
    // SIGKILL: every connection sees the bus end at once.
    void Kill();

private:
    std::unique_ptr<TChildProcess> m_Daemon;
    std::string m_Address;
    std::string m_Why;
};

}  // namespace KivTestSupport
