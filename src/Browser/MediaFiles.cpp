#include "Browser/MediaFiles.h"

#include <algorithm>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/Format.h"
#include "Platform/System/FileEnum.h"
#include "Platform/Text/TextUtils.h"

namespace {

// The extension of the last path component, from its last '.'; "" without.
std::string_view ExtensionOf(std::string_view path) {
    const size_t dot = path.find_last_of(".\\/:");
    if (dot == std::string_view::npos || path[dot] != '.')
        return {};
    return path.substr(dot);
}

bool HasExtension(std::string_view path, const std::vector<std::string>& extensions) {
    const std::string_view extension = ExtensionOf(path);
    return !extension.empty() && std::any_of(extensions.begin(), extensions.end(),
                                             [&](const std::string& e) { return SameText(e, extension); });
}

}  // namespace

std::vector<std::string> MediaFileExtensions(const std::string& programName) {
    if (SameText(programName, "KivNetMusic.exe"))
        return {".mp3", ".wav", ".wma", ".m4a", ".aac", ".mp4"};
    if (SameText(programName, "KivPhoto.exe"))
        return {".bmp", ".jpg", ".jpeg", ".avi", ".mpg", ".mpeg", ".m1v",
                ".asf", ".wmv", ".png",  ".gif", ".tif", ".tiff", ".mpe"};
    return {};
}

void CollectMediaFiles(const std::vector<std::string>& paths, std::vector<std::string>& files,
                       const std::string& programName) {
    const std::vector<std::string> extensions = MediaFileExtensions(programName);
    if (extensions.empty())
        return;
    std::vector<std::string> foundFiles;
    std::vector<std::string> foundFolders;
    for (const std::string& path : paths) {
        if (KivFileExists(path))
            foundFiles.push_back(path);
        else if (KivDirectoryExists(path))
            foundFolders.push_back(path);
    }
    for (const std::string& file : foundFiles)
        if (HasExtension(file, extensions))
            files.push_back(file);
    std::vector<std::string> scanned;
    for (const std::string& folder : foundFolders) {
        scanned.clear();
        // A dropped folder may come with its trailing "\" already.
        ScanFolder(!folder.empty() && folder.back() == '\\' ? folder : folder + "\\", scanned, extensions);
        files.insert(files.end(), scanned.begin(), scanned.end());
    }
}

void CollectMediaFiles(const std::vector<std::string>& paths, std::vector<std::string>& files) {
    CollectMediaFiles(paths, files, GetApplicationName());
}

void ScanFolder(const std::string& folder, std::vector<std::string>& list,
                const std::vector<std::string>& extensions) {
    const std::string native = KivNativePath(folder);
    Platform::TFileEnum listing;
    if (native.empty() || !listing.Open(native))
        return;
    Platform::TFileEnumEntry entry;
    while (listing.Next(entry)) {
        if (entry.IsDirectory()) {
            if (!entry.IsSymLink())
                ScanFolder(folder + entry.Name + "\\", list, extensions);
        } else if (HasExtension(entry.Name, extensions)) {
            list.push_back(folder + entry.Name);
        }
    }
}

std::string FormatDuration(int32_t seconds) {
    const int32_t hours = seconds / 3600;
    const int32_t minutes = (seconds - hours * 3600) / 60;
    const int32_t rest = seconds - hours * 3600 - minutes * 60;
    if (hours != 0)
        return Format("%d:%.2d:%.2d", {hours, minutes, rest});
    return Format("%d:%.2d", {minutes, rest});
}
