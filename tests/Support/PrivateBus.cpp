#include "PrivateBus.h"

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace KivTestSupport {

TPrivateBus::TPrivateBus(const std::string& folder) {
    std::string config = folder + "/bus.conf";
    {
        // Anyone on the private bus may own any name and talk to anyone, so a
        // fake can play the system's services.
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path="
            << folder
            << "/bus</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow user=\"*\"/>\n"
               "    <allow own=\"*\"/>\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        if (!out) {
            m_Why = "cannot write " + config;
            return;
        }
    }
    try {
        m_Daemon = std::make_unique<TChildProcess>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork",
                                     "--nopidfile", "--print-address=1"},
            TChildProcess::TOptions{.PipeStdin = false, .PipeStdout = true, .QuietStderr = true});
    } catch (const std::runtime_error&) {
        m_Why = "dbus-daemon could not be started (scripts/install-deps installs dbus-daemon)";
        return;
    }
    std::string address = m_Daemon->ReadLine(10000);
    if (address.rfind("unix:", 0) != 0) {
        m_Why = "dbus-daemon did not come up: " + address;
        return;
    }
    m_Address = address;
}

TPrivateBus::~TPrivateBus() {
    if (m_Daemon && m_Daemon->Running()) {
        m_Daemon->Signal(SIGTERM);
        m_Daemon->Wait(10000);  // the helper kills it if it did not end
    }
}

void TPrivateBus::Kill() {
    if (m_Daemon)
        m_Daemon->Kill();
}

}  // namespace KivTestSupport
