#include "Platform/System/Debugger.h"

#include <fstream>
#include <string>

namespace Platform {

bool IsDebuggerPresent() {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = "TracerPid:";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) {
            try {
                return std::stol(line.substr(key.size())) != 0;
            } catch (...) {
                return false;
            }
        }
    return false;
}

}  // namespace Platform
