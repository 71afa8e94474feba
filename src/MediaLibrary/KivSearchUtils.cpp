#include "MediaLibrary/KivSearchUtils.h"

#include <cstring>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/Format.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/System/ShellFolders.h"
#include "Platform/Text/TextUtils.h"

namespace {

// A shell folder in the suite's form; '' when it has none or no drive holds it.
std::string SuiteFolder(Platform::TShellFolder folder) {
    std::string native = Platform::ShellFolder(folder);
    std::string path;
    if (native.empty() || !Platform::FromNativePath(native, path))
        return std::string();
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// --- shell folders -----------------------------------------------------------------

std::string GetWindowsFolder() {
    return std::string();
}
std::string GetDesktopFolder() {
    return SuiteFolder(Platform::TShellFolder::Desktop);
}
std::string GetMyPicturesFolder() {
    return SuiteFolder(Platform::TShellFolder::Pictures);
}
std::string GetMyVideoFolder() {
    return SuiteFolder(Platform::TShellFolder::Videos);
}
std::string GetCommonFilesFolder() {
    return std::string();
}
std::vector<std::string> GetSystemFolders() {
    // The programs, libraries and settings of the system, and the kernel's
    // and the services' own trees: none holds the user's media.
    std::vector<std::string> folders;
    for (const char* name : {"usr", "lib", "lib32", "lib64", "libx32", "bin", "sbin", "etc", "var", "opt",
                             "boot", "srv", "dev", "proc", "sys", "run", "snap"})
        folders.push_back(std::string("C:\\") + name);
    return folders;
}
std::string GetAppDataFolder() {
    return SuiteFolder(Platform::TShellFolder::AppData);
}

std::string GetMyMusicFolder() {
    std::string music = SuiteFolder(Platform::TShellFolder::Music);
    if (!music.empty())
        return music;
    std::string pictures = GetMyPicturesFolder();
    size_t slash = pictures.rfind('\\');
    if (slash == std::string::npos)
        return std::string();
    return pictures.substr(0, slash + 1) + "Music";
}

// --- drives -------------------------------------------------------------------------

bool IsRemovableDrive(const std::string& path) {
    return path.size() >= 3 && path.compare(1, 2, ":\\") == 0 &&
           Platform::GetDriveType(path[0]) == Platform::TDriveType::Removable;
}

bool IsDriveReady(const std::string& path) {
    return !path.empty() && Platform::IsDriveReady(path[0]);
}

TDriveKindClass::TDriveKindClass() {
    std::string root = TKivLinkMediaRegistry().ReadString(6);
    char media = root.empty() ? '\0' : UpperAscii(root[0]);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        uint8_t kind = Platform::DriveKind(letter);
        if (letter == media) {
            kind = Platform::dkMediaDrive;
        } else if (kind == Platform::dkMediaDrive) {
            kind = Platform::dkRemovable;
        }
        m_Kinds[static_cast<size_t>(letter - 'A')] = kind;
    }
}

uint8_t TDriveKindClass::GetDriveKind(char letter) const {
    char c = UpperAscii(letter);
    if (c < 'A' || c > 'Z')
        return 0;
    return m_Kinds[static_cast<size_t>(c - 'A')];
}

// --- path classification ----------------------------------------------------------------

int IndexOfText(const std::string& s, const TStrings& list) {
    for (int i = 0; i < list.Count(); ++i) {
        if (AnsiCompareText(s, list.Get(i)) == 0)
            return i;
    }
    return -1;
}

int ClassifyPath(const std::string& path, const TStrings& roots, const TStrings& cuts) {
    std::string p = path;
    if (!p.empty() && p.back() == '\\')
        p.pop_back();
    for (;;) {
        size_t slash = p.rfind('\\');
        if (slash == std::string::npos)
            return 2;
        p.resize(slash);
        std::string folder = p + "\\";
        if (IndexOfText(folder, cuts) >= 0)
            return 1;
        if (IndexOfText(folder, roots) >= 0)
            return 0;
    }
}

void AddRootFolder(const std::string& path, TStrings& roots, TStrings& cuts) {
    std::string p = path;
    if (p.empty() || p.back() != '\\')
        p += '\\';
    if (IndexOfText(p, roots) >= 0)
        return;
    roots.Add(p);
    for (int i = roots.Count() - 1; i >= 0; --i) {
        if (i < roots.Count() && ClassifyPath(roots.Get(i), roots, cuts) == 0)
            roots.Delete(i);
    }
    for (int i = cuts.Count() - 1; i >= 0; --i) {
        if (i < cuts.Count() && ClassifyPath(cuts.Get(i), roots, cuts) == 1)
            cuts.Delete(i);
    }
}

// --- other helpers ------------------------------------------------------------------------

bool DeleteFiles(const std::string& mask) {
    size_t slash = mask.find_last_of("\\/");
    if (slash == std::string::npos)
        return false;
    std::string folder;
    if (!Platform::ToNativePath(mask.substr(0, slash + 1), folder))
        return false;
    return Platform::DeleteNativeFiles(folder, mask.substr(slash + 1));
}

bool SameBytes24(const void* a, const void* b) {
    return std::memcmp(a, b, 24) == 0;
}
bool SameChecksum(const void* a, const void* b) {
    return std::memcmp(a, b, 36) == 0;
}

bool IsEmptyChecksum(const void* a) {
    const auto* p = static_cast<const uint8_t*>(a);
    for (int i = 0; i < 36; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

void StringToBuffer(const std::string& s, void* buffer, int size) {
    if (size <= 0)
        return;
    auto n = static_cast<size_t>(size);
    if (s.size() < n) {
        std::memset(buffer, 0, n);
        std::memcpy(buffer, s.data(), s.size());
    } else {
        std::memcpy(buffer, s.data(), n);
    }
}

void BufferToString(const void* p, int length, std::string& s) {
    s.assign(static_cast<const char*>(p), length > 0 ? static_cast<size_t>(length) : 0);
}

std::string TextAfterFirstBackslash(const std::string& s) {
    size_t slash = s.find('\\');
    return slash == std::string::npos ? std::string() : s.substr(slash + 1);
}

std::string TextAfterLastBackslash(const std::string& s) {
    size_t slash = s.rfind('\\');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string JoinWithParentName(const std::string& path, const std::string& name) {
    // A name as long as the path would cut a negative count; there is no
    // parent to add then.
    if (name.size() + 1 > path.size())
        return name;
    std::string parent = path.substr(0, path.size() - name.size() - 1);
    return TextAfterLastBackslash(parent) + "\\" + name;
}

std::string PathToCommaText(const std::string& path) {
    std::vector<std::string> parts = KivSplitStr("\\", path);
    if (parts.empty())
        return KivAnsiTrim(path);
    std::string result = CutToBytes(parts.back(), 255);
    for (size_t i = parts.size() - 1; i-- > 0;) result += ", " + parts[i];
    return KivAnsiTrim(result);
}

std::string FileNameWithoutExtension(const std::string& fileName) {
    size_t slash = fileName.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

bool MakeNameAndLetter(const std::string& fileName, const std::string& title, std::string& name,
                       std::string& letter) {
    bool real = !title.empty() && title != "Unknown";
    name = real ? title : KivAnsiTrim(FileNameWithoutExtension(fileName));
    if (name.empty()) {
        name = "Unknown";
        return real;
    }
    size_t pos = 0;
    char32_t first = NextCodePoint(name, pos);
    std::string firstText;
    AppendUtf8(firstText, first);
    letter = AnsiUpperCase(firstText);
    return real;
}

void NotAvailableName(const std::string& fileName, std::string& s) {
    s = Format("%s (Not Available)", {FileNameWithoutExtension(fileName)});
}
