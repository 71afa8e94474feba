#include "Platform/System/DesktopHandlers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Platform/System/NativeFiles.h"

namespace Platform {

namespace {

constexpr uint64_t MaxFileSize = 1 << 20;
const char* const DefaultSection = "[Default Applications]";

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// $name when it is an absolute path, else $HOME/fallback.
std::string XdgFolder(const char* name, const char* fallback) {
    std::string folder = Env(name);
    if (!folder.empty() && folder[0] == '/')
        return folder;
    return Env("HOME") + "/" + fallback;
}

std::string TrimBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool HasControl(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// A file as lines without their breaks; Trailing: the last line had one.
struct TLines {
    std::vector<std::string> Lines;
    bool Trailing = false;

    void Parse(const std::string& text) {
        Lines.clear();
        Trailing = !text.empty() && text.back() == '\n';
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            Lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    std::string Text() const {
        std::string text;
        for (size_t i = 0; i < Lines.size(); ++i) {
            if (i > 0)
                text += '\n';
            text += Lines[i];
        }
        if (Trailing && !Lines.empty())
            text += '\n';
        return text;
    }
    // The first line that is the header; Lines.size() when none.
    size_t FindSection(const std::string& header) const {
        for (size_t i = 0; i < Lines.size(); ++i)
            if (TrimBlanks(Lines[i]) == header)
                return i;
        return Lines.size();
    }
    // One past the section's last line (the next header or the end).
    size_t SectionEnd(size_t header) const {
        size_t i = header + 1;
        while (i < Lines.size() && TrimBlanks(Lines[i]).rfind('[', 0) != 0) ++i;
        return i;
    }
    // The section's first line "key=...", or end.
    size_t FindKey(size_t header, size_t end, const std::string& key) const {
        for (size_t i = header + 1; i < end; ++i) {
            size_t equals = Lines[i].find('=');
            if (equals != std::string::npos && TrimBlanks(Lines[i].substr(0, equals)) == key)
                return i;
        }
        return end;
    }
};

bool ReadText(const std::string& path, std::string& text, bool& missing) {
    missing = NativeEntryKind(path) == TNativeEntryKind::None;
    text.clear();
    if (missing)
        return true;
    std::vector<uint8_t> data;
    if (!ReadNativeFile(path, data, MaxFileSize))
        return false;
    text.assign(data.begin(), data.end());
    return true;
}

std::string Folder(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string UnescapeDesktopValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

bool ExecOfEntry(const std::string& path, std::string& exec) {
    std::string text;
    bool missing = false;
    if (!ReadText(path, text, missing) || missing)
        return false;
    TLines lines;
    lines.Parse(text);
    size_t header = lines.FindSection("[Desktop Entry]");
    if (header == lines.Lines.size())
        return false;
    size_t end = lines.SectionEnd(header);
    size_t line = lines.FindKey(header, end, "Exec");
    if (line == end)
        return false;
    const std::string& entry = lines.Lines[line];
    exec = UnescapeDesktopValue(TrimBlanks(entry.substr(entry.find('=') + 1)));
    return true;
}

}  // namespace

std::string UserMimeAppsPath() {
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/mimeapps.list";
}

std::string UserApplicationsFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/applications";
}

bool IsDesktopId(const std::string& id) {
    const std::string suffix = ".desktop";
    return id.size() > suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           id.find('/') == std::string::npos && id[0] != '.' && !HasControl(id);
}

bool ReadDefaultApplication(const std::string& contentType, std::string& value) {
    std::string text;
    bool missing = false;
    if (!ReadText(UserMimeAppsPath(), text, missing) || missing)
        return false;
    TLines lines;
    lines.Parse(text);
    size_t header = lines.FindSection(DefaultSection);
    if (header == lines.Lines.size())
        return false;
    size_t end = lines.SectionEnd(header);
    size_t line = lines.FindKey(header, end, contentType);
    if (line == end)
        return false;
    const std::string& entry = lines.Lines[line];
    value = TrimBlanks(entry.substr(entry.find('=') + 1));
    return true;
}

bool SetDefaultApplication(const std::string& contentType, const std::string& value, TMimeAppsEdit* edit) {
    if (HasControl(value) || HasControl(contentType))
        return false;
    std::string path = UserMimeAppsPath();
    std::string text;
    bool missing = false;
    if (!ReadText(path, text, missing))
        return false;
    TLines lines;
    lines.Parse(text);
    size_t header = lines.FindSection(DefaultSection);
    bool hasSection = header < lines.Lines.size();
    size_t end = hasSection ? lines.SectionEnd(header) : header;
    size_t line = hasSection ? lines.FindKey(header, end, contentType) : end;
    std::string entry = contentType + "=" + value;
    TMimeAppsEdit added;
    if (!value.empty()) {
        if (line < end) {
            lines.Lines[line] = entry;
        } else if (hasSection) {
            // After the section's last line that is not blank, so that a
            // blank line before the next section stays where it is.
            size_t at = end;
            while (at > header + 1 && TrimBlanks(lines.Lines[at - 1]).empty()) --at;
            lines.Lines.insert(lines.Lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        } else {
            added.CreatedFile = missing;
            added.AddedLineBreak = !lines.Lines.empty() && !lines.Trailing;
            added.AddedSection = true;
            lines.Lines.push_back(DefaultSection);
            lines.Lines.push_back(entry);
            lines.Trailing = true;
        }
        if (edit)
            *edit = added;
    } else {
        if (line == end)
            return true;
        lines.Lines.erase(lines.Lines.begin() + static_cast<std::ptrdiff_t>(line));
        --end;
        // The header the insertion appended goes while nothing joined it.
        if (edit && edit->AddedSection && end == header + 1 && end == lines.Lines.size()) {
            lines.Lines.pop_back();
            if (edit->AddedLineBreak)
                lines.Trailing = false;
        }
        if (edit && edit->CreatedFile && lines.Lines.empty())
            return DeleteNativeFile(path);
    }
    std::string result = lines.Text();
    if (result == text && !missing)
        return true;
    if (!MakeNativeFolders(Folder(path)))
        return false;
    return ReplaceNativeFile(path, result.data(), result.size());
}

bool ReadDesktopExec(const std::string& id, std::string& exec) {
    if (!IsDesktopId(id))
        return false;
    std::vector<std::string> folders = {UserApplicationsFolder()};
    std::string dirs = Env("XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && dir[0] == '/')
            folders.push_back(dir + "/applications");
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    for (const std::string& folder : folders)
        if (ExecOfEntry(folder + "/" + id, exec))
            return true;
    return false;
}

bool WriteDesktopEntry(const std::string& id, const std::string& contents) {
    if (!IsDesktopId(id))
        return false;
    std::string folder = UserApplicationsFolder();
    return MakeNativeFolders(folder) &&
           ReplaceNativeFile(folder + "/" + id, contents.data(), contents.size());
}

bool RemoveDesktopEntry(const std::string& id, const std::string& contents) {
    if (!IsDesktopId(id))
        return false;
    std::string path = UserApplicationsFolder() + "/" + id;
    std::string text;
    bool missing = false;
    if (!ReadText(path, text, missing))
        return false;
    if (missing)
        return true;
    return text == contents && DeleteNativeFile(path);
}

std::string CommandProgram(const std::string& command) {
    size_t i = command.find_first_not_of(" \t");
    if (i == std::string::npos)
        return "";
    std::string program;
    if (command[i] == '"') {
        for (++i; i < command.size() && command[i] != '"'; ++i) {
            if (command[i] == '\\' && i + 1 < command.size())
                ++i;
            program += command[i];
        }
        return program;
    }
    size_t end = command.find_first_of(" \t", i);
    return command.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

std::string QuoteExecArgument(const std::string& program) {
    if (HasControl(program))
        return "";
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string EscapeDesktopValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

}  // namespace Platform
