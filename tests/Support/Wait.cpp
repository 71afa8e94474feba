#include "Wait.h"

#include <dirent.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace KivTestSupport {

bool WaitUntil(const std::function<bool()>& condition, int boundMs, int pollMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

namespace {

// The state letter of /proc/<pid>/task/<tid>/stat: the field after the command,
// which is in parentheses and may itself hold spaces and parentheses.
char ThreadState(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return '?';
    return text[close + 2];
}

}  // namespace

bool ProcessIsBlocked(pid_t pid) {
    std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(taskDir.c_str());
    if (!dir)
        return false;
    bool any = false, blocked = true;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        any = true;
        char state = ThreadState(taskDir + "/" + entry->d_name + "/stat");
        if (state != 'S' && state != 'D')
            blocked = false;
    }
    closedir(dir);
    return any && blocked;
}

bool WaitUntilBlocked(pid_t pid, int boundMs) {
    int inARow = 0;
    return WaitUntil(
        [&] {
            inARow = ProcessIsBlocked(pid) ? inARow + 1 : 0;
            return inARow >= 2;
        },
        boundMs, 5);
}

}  // namespace KivTestSupport
