#include "Browser/Pages/MoviePlayer.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/Process.h"

namespace {

bool IsExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status))
        return false;
    using std::filesystem::perms;
    return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
           perms::none;
}

}  // namespace

std::string FindProgramOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return "";
    const char* path = std::getenv("PATH");
    if (!path)
        return "";
    for (const std::string& folder : KivSplitStr(":", path)) {
        std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (IsExecutableFile(candidate))
            return candidate.string();
    }
    return "";
}

TDesktopMoviePlayer::TDesktopMoviePlayer() = default;
TDesktopMoviePlayer::~TDesktopMoviePlayer() = default;

void TDesktopMoviePlayer::LoadMovie(int32_t /*layer*/, const std::string& fileName) {
    // Absolute, so that the opener never takes the name for an option.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(fileName, error);
    m_LoadedFile = error || fileName.empty() ? fileName : absolute.string();
    if (m_Shown && m_LoadedFile != m_OpenedFile)
        OpenLoadedFile();
}

void TDesktopMoviePlayer::GotoFrame(const std::string& target, int32_t /*frame*/) {
    throw EMoviePlayerUnsupported("GotoFrame: no frames on the desktop player (" + target + ")");
}

int32_t TDesktopMoviePlayer::CurrentFrame(const std::string& target) {
    throw EMoviePlayerUnsupported("CurrentFrame: no frames on the desktop player (" + target + ")");
}

void TDesktopMoviePlayer::SetVariable(const std::string& name, const std::string& /*value*/) {
    throw EMoviePlayerUnsupported("SetVariable: no movie variables on the desktop player (" + name + ")");
}

void TDesktopMoviePlayer::SetBounds(int32_t, int32_t, int32_t, int32_t) {}

void TDesktopMoviePlayer::SetShown(bool value) {
    if (value == m_Shown)
        return;
    m_Shown = value;
    m_OpenedFile.clear();
    if (m_Shown)
        OpenLoadedFile();
}

void TDesktopMoviePlayer::OpenLoadedFile() {
    m_OpenedFile = m_LoadedFile;
    if (m_LoadedFile.empty())
        return;
    if (!KivFileExists(m_LoadedFile)) {
        DWriteLn(this, "Open: the guide movie \"" + m_LoadedFile + "\" does not exist");
        return;
    }
    const std::string opener = FindProgramOnPath(OpenerName);
    if (opener.empty()) {
        DWriteLn(this, std::string("Open: ") + OpenerName + " was not found on PATH");
        return;
    }
    std::string error;
    // The file is one argument whatever it holds; nothing is interpreted.
    std::unique_ptr<Platform::TProcess> process = Platform::StartProcess({opener, m_LoadedFile}, {}, &error);
    if (!process) {
        DWriteLn(this, "Open: " + error);
        return;
    }
    m_Opener = std::move(process);
}
