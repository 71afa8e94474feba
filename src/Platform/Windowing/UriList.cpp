#include "Platform/Windowing/UriList.h"

#include <unistd.h>

#include <climits>

#include "Platform/System/DriveTable.h"
#include "Platform/Text/TextUtils.h"

namespace Platform::Windowing {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string_view TrimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

}  // namespace

bool FileUriToNativePath(std::string_view uri, std::string_view hostName, std::string& native) {
    if (uri.size() < 5 || !EqualsIgnoringCase(uri.substr(0, 5), "file:"))
        return false;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return false;
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsIgnoringCase(host, "localhost") &&
            (hostName.empty() || !EqualsIgnoringCase(host, hostName)))
            return false;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/')
        return false;
    // A query or fragment has no meaning for a file and hides what is meant.
    if (rest.find_first_of("?#") != std::string_view::npos)
        return false;
    std::string out;
    out.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            if (i + 2 >= rest.size())
                return false;
            int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // A backslash in a name would read as a folder separator in the
        // suite's form and name another file.
        if (c == '\0' || static_cast<unsigned char>(c) < 0x20 || c == '\\')
            return false;
        out += c;
    }
    if (!IsValidUtf8(out))
        return false;
    native = std::move(out);
    return true;
}

std::string NativePathToFileUri(std::string_view native) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    out.reserve(out.size() + native.size() * 3);
    for (char ch : native) {
        auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c) || c == '/') {
            out += ch;
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

TFileList ParseFileList(std::string_view text, TFileListFormat format, std::string_view hostName) {
    TFileList list;
    if (text.size() > MaxFileListBytes)
        return list;
    bool first = true;
    while (!text.empty() && list.Paths.size() < MaxFileListPaths) {
        std::size_t end = text.find('\n');
        std::string_view line = TrimLine(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (format == TFileListFormat::CopiedFiles && first) {
            first = false;
            if (line == "copy")
                list.Operation = TFileListOperation::Copy;
            else if (line == "cut")
                list.Operation = TFileListOperation::Cut;
            else
                return {};
            continue;
        }
        if (line.empty() || line.front() == '#')
            continue;
        std::string native, path;
        if (FileUriToNativePath(line, hostName, native) && Platform::FromNativePath(native, path))
            list.Paths.push_back(std::move(path));
    }
    if (format == TFileListFormat::CopiedFiles && first)
        return {};
    return list;
}

TFileList ParseFileList(std::string_view text, TFileListFormat format) {
    return ParseFileList(text, format, LocalHostName());
}

std::string FormatFileList(const std::vector<std::string>& paths, TFileListFormat format) {
    std::string out;
    if (format == TFileListFormat::CopiedFiles)
        out = "copy";
    for (const auto& path : paths) {
        std::string native;
        if (!Platform::ToNativePath(path, native))
            continue;
        if (format == TFileListFormat::CopiedFiles) {
            out += '\n';
            out += NativePathToFileUri(native);
        } else {
            out += NativePathToFileUri(native);
            out += "\r\n";
        }
    }
    return out;
}

std::string LocalHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

}  // namespace Platform::Windowing
