#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/DriveTable.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "Platform/Classes/FileStream.h"
#include "Platform/System/Clock.h"

namespace fs = std::filesystem;

uint64_t GetTickCount64() {
    return Platform::Clock().Ticks();
}

// ------------------------------------------------------------------ texts

std::vector<std::string> KivSplitStr(std::string_view separator, std::string_view text, bool skipEmpty) {
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    size_t start = 0;
    while (true) {
        size_t pos = text.find(separator, start);
        std::string_view piece =
            text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        if (!skipEmpty || !piece.empty())
            pieces.emplace_back(piece);
        if (pos == std::string_view::npos)
            break;
        start = pos + separator.size();
    }
    return pieces;
}

namespace {

const char Escape = '%';

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string KivStrEncode(std::string_view text, std::string_view chars) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == Escape || chars.find(c) != std::string_view::npos) {
            unsigned char u = static_cast<unsigned char>(c);
            out += Escape;
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string KivStrDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == Escape && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string KivAnsiTrim(std::string_view text) {
    return Trim(text);
}

WideString UTF8StringToWideString(std::string_view text) {
    return Utf8ToUtf16(text);
}

// ------------------------------------------------------------------ traces

namespace {

std::mutex& DebugLock() {
    static std::mutex lock;
    return lock;
}

TDebugSink& DebugSink() {
    static TDebugSink sink;
    return sink;
}

bool DebugToStderr() {
    static const bool enabled = [] {
        const char* v = std::getenv("KIV_DEBUG");
        return v && *v && std::string_view(v) != "0";
    }();
    return enabled;
}

void EmitLine(const TObject* sender, std::string_view text) {
    std::string line;
    if (sender) {
        line = sender->ClassName();
        line += ": ";
    }
    line += text;
    std::lock_guard<std::mutex> lock(DebugLock());
    if (DebugSink()) {
        DebugSink()(line);
        return;
    }
    if (DebugToStderr())
        std::fprintf(stderr, "%s\n", line.c_str());
}

std::string SafeFormat(std::string_view fmt, const TFormatArgs& args) {
    try {
        return Format(fmt, args);
    } catch (const EConvertError&) {
        return "Illegal Format String: " + std::string(fmt);
    }
}

}  // namespace

bool DebugOutputEnabled() {
    std::lock_guard<std::mutex> lock(DebugLock());
    return DebugSink() || DebugToStderr();
}

void DWriteLn(std::string_view text) {
    EmitLine(nullptr, text);
}
void DWriteLn(const TObject* sender, std::string_view text) {
    EmitLine(sender, text);
}
void DWriteLn(const TObject* sender, std::string_view fmt, const TFormatArgs& args) {
    EmitLine(sender, SafeFormat(fmt, args));
}
void DLogMessage(const TObject* sender, std::string_view text) {
    EmitLine(sender, text);
}
void DLogMessage(const TObject* sender, std::string_view fmt, const TFormatArgs& args) {
    EmitLine(sender, SafeFormat(fmt, args));
}

TDebugSink SetDebugSink(TDebugSink sink) {
    std::lock_guard<std::mutex> lock(DebugLock());
    TDebugSink previous = std::move(DebugSink());
    DebugSink() = std::move(sink);
    return previous;
}

// ------------------------------------------------------------------ easing

int KivAccelerate(int64_t elapsed, int64_t duration, int distance) {
    if (duration <= 0 || elapsed >= duration)
        return distance;
    if (elapsed <= 0)
        return 0;
    double p = static_cast<double>(elapsed) / static_cast<double>(duration);
    double eased = p * p * (3.0 - 2.0 * p);
    long v = std::lround(eased * distance);
    // Rounding never reaches past the distance before the end.
    if (distance >= 0 ? v > distance : v < distance)
        v = distance;
    return static_cast<int>(v);
}

// ------------------------------------------------------------- the program

namespace {

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

}  // namespace

namespace {

std::mutex g_ApplicationNameLock;
std::string g_ApplicationName;  // set by SetApplicationName; empty: the executable's

}  // namespace

std::string GetApplicationName() {
    {
        std::lock_guard<std::mutex> guard(g_ApplicationNameLock);
        if (!g_ApplicationName.empty())
            return g_ApplicationName;
    }
    static const std::string name = [] {
        std::string base = ExecutablePath().filename().string();
        if (base.size() < 4 || !SameText(std::string_view(base).substr(base.size() - 4), ".exe"))
            base += ".exe";
        return base;
    }();
    return name;
}

void SetApplicationName(std::string_view name) {
    std::lock_guard<std::mutex> guard(g_ApplicationNameLock);
    g_ApplicationName = name;
}

std::string GetApplicationPath() {
    static const std::string path = [] {
        std::string folder = ExecutablePath().parent_path().string();
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        return folder;
    }();
    return path;
}

// ----------------------------------------------------------------- files

std::string KivNativePath(std::string_view path) {
    // Absolute native paths pass as they are; drive-letter paths go through the
    // drive table. Anything else (a relative path, a drive the table does not
    // know) gives "", so the file operation fails instead of touching a path
    // relative to whatever the current folder is.
    if (!path.empty() && path[0] == '/')
        return std::string(path);
    std::string native;
    return Platform::ToNativePath(path, native) ? native : std::string();
}

bool KivFileExists(std::string_view path) {
    std::error_code ec;
    fs::file_status st = fs::status(KivNativePath(path), ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool KivDirectoryExists(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(KivNativePath(path), ec);
}

bool KivForceDirectories(std::string_view path) {
    if (path.empty())
        return false;
    std::string native = KivNativePath(path);
    std::error_code ec;
    fs::create_directories(native, ec);
    return fs::is_directory(native, ec);
}

int64_t KivGetFileSize(std::string_view path) {
    std::error_code ec;
    auto size = fs::file_size(KivNativePath(path), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

bool KivGetFileInformation(std::string_view path, TKivFileInformation& info) {
    TNativeFileInfo native;
    if (!GetNativeFileInfo(KivNativePath(path), native))
        return false;
    TKivFileInformation result;
    result.Directory = native.Directory;
    result.ReadOnly = native.ReadOnly;
    result.Size = native.Directory ? 0 : native.Size;
    result.LastWriteTime =
        UnixToLocalDateTime(native.ModifySeconds) + native.ModifyNanoseconds / 1e6 / MSecsPerDay;
    result.LastAccessTime = UnixToLocalDateTime(native.AccessSeconds);
    result.CreationTime = UnixToLocalDateTime(native.ChangeSeconds);
    info = result;
    return true;
}
