#include "KivTest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace KivTestSupport {

std::string MakeRoot() {
    std::string pattern = (fs::temp_directory_path() / "kivtest-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    fs::permissions(pattern, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(pattern + "/c");
    fs::create_directories(pattern + "/e");
    setenv("KIV_ROOT", pattern.c_str(), 1);
    std::string drives = "C=" + pattern + "/c;E=" + pattern + "/e";
    setenv("KIV_DRIVES", drives.c_str(), 1);
    // Tests never open windows on the developer's display; the X11 smoke tests
    // install their own backend on a private Xvfb.
    setenv("KIV_WINDOWING", "headless", 1);
    // Nor do they play sound: media plays into the null output at the clock's pace.
    setenv("KIV_AUDIO", "null", 1);
    return pattern;
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool FileExists(const std::string& path) {
    return fs::exists(path);
}

}  // namespace KivTestSupport

void KivTest::SetUp() {
    m_Root = KivTestSupport::MakeRoot();
}

void KivTest::TearDown() {
    if (!m_Root.empty() && !std::getenv("KIV_KEEP_ROOT"))
        KivTestSupport::RemoveTree(m_Root);
}
