#include "Platform/System/ShellFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace Platform {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string();
}

std::string Home() {
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    if (passwd* pw = getpwuid(getuid()))
        return pw->pw_dir;
    return std::string();
}

bool IsDir(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string StripSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The value of key in user-dirs.dirs: a quoted path, "$HOME/..." or absolute.
// Backslash escapes inside the quotes are honoured as the shell would.
std::string UserDir(const std::string& key) {
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty())
        config = Home() + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line[b] == '#')
            continue;
        if (line.compare(b, key.size(), key) != 0 || line.size() <= b + key.size() ||
            line[b + key.size()] != '=')
            continue;
        std::string value = line.substr(b + key.size() + 1);
        if (value.size() < 2 || value.front() != '"')
            continue;
        size_t end = value.rfind('"');
        if (end == 0)
            continue;
        std::string raw = value.substr(1, end - 1);
        std::string unescaped;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size())
                ++i;
            unescaped += raw[i];
        }
        if (unescaped.rfind("$HOME", 0) == 0) {
            unescaped = Home() + unescaped.substr(5);
        } else if (unescaped.empty() || unescaped[0] != '/') {
            continue;
        }
        found = StripSlash(unescaped);  // the last assignment wins, as in the shell
    }
    return found;
}

std::string UserFolder(const char* key, const char* conventional, bool alwaysConventional) {
    std::string dir = UserDir(key);
    // xdg-user-dirs points a disabled folder at $HOME itself; that is no folder of its own.
    if (!dir.empty() && dir != StripSlash(Home()))
        return dir;
    std::string home = Home();
    if (home.empty())
        return std::string();
    std::string fallback = StripSlash(home) + "/" + conventional;
    return (alwaysConventional || IsDir(fallback)) ? fallback : std::string();
}

}  // namespace

std::string ShellFolder(TShellFolder folder) {
    switch (folder) {
        case TShellFolder::Desktop:
            return UserFolder("XDG_DESKTOP_DIR", "Desktop", true);
        case TShellFolder::Pictures:
            return UserFolder("XDG_PICTURES_DIR", "Pictures", false);
        case TShellFolder::Music:
            return UserFolder("XDG_MUSIC_DIR", "Music", false);
        case TShellFolder::Videos:
            return UserFolder("XDG_VIDEOS_DIR", "Videos", false);
        case TShellFolder::AppData: {
            std::string data = Env("XDG_DATA_HOME");
            if (!data.empty() && data[0] == '/')
                return StripSlash(data);
            std::string home = Home();
            return home.empty() ? std::string() : StripSlash(home) + "/.local/share";
        }
        case TShellFolder::Favorites: {
            std::string home = Home();
            if (home.empty())
                return std::string();
            std::string favorites = StripSlash(home) + "/Favorites";
            struct stat st {};
            return ::stat(favorites.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? favorites : std::string();
        }
    }
    return std::string();
}

}  // namespace Platform
