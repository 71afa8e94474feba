#include "Tray/Mirror/FileChangedEventHandler.h"

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FileCopy.h"
#include "Platform/System/FileEnum.h"
#include "Platform/System/FolderWatch.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/System/Trash.h"

namespace {

// Folder commands carry a trailing backslash.
std::string WithoutTrailingBackslash(std::string path) {
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

std::string Native(const std::string& path) {
    std::string native;
    return Platform::ToNativePath(WithoutTrailingBackslash(path), native) ? native : std::string();
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

void TFileChangedEventHandler::Run(TMyThreadList& commands, TMirrorCopyProgress& progress) {
    m_Progress = &progress;
    TCommandRecord command;
    while (!progress.Cancel && commands.TakeFirst(command)) {
        Executing(command);
        Execute(command);
    }
    m_Progress = nullptr;
}

void TFileChangedEventHandler::Execute(const TCommandRecord& command) {
    switch (command.Type) {
        case 1:
            Add(command.Path1, command.Path2);
            break;
        case 2:
            Delete(command.Path1);
            break;
        case 3:
            Modify(command.Path1, command.Path2);
            break;
        case 4:
        case 5:
            Rename(command.Path1, command.Path2, command.Path3);
            break;
        default:
            break;
    }
}

void TFileChangedEventHandler::Add(const std::string& Source, const std::string& Target) {
    const std::string source = WithoutTrailingBackslash(Source), target = WithoutTrailingBackslash(Target);
    if (KivFileExists(target) || KivDirectoryExists(target))
        return;
    if (KivFileExists(source)) {
        CopyFile(source, target);
    } else if (KivDirectoryExists(source)) {
        if (!KivForceDirectories(target))
            return;
        CopyTree(source, target);
    }
}

void TFileChangedEventHandler::CopyTree(const std::string& source, const std::string& target) {
    Platform::TFileEnum listing;
    if (!listing.Open(Native(source)))
        return;
    for (Platform::TFileEnumEntry entry; listing.Next(entry);) {
        if (entry.IsSymLink() || entry.Name.find('\\') != std::string::npos)
            continue;
        const std::string from = source + "\\" + entry.Name, to = target + "\\" + entry.Name;
        if (entry.IsDirectory()) {
            if (KivForceDirectories(to))
                CopyTree(from, to);
        } else {
            CopyFile(from, to);
        }
        if (m_Progress && m_Progress->Cancel)
            return;
    }
}

void TFileChangedEventHandler::Delete(const std::string& Path) {
    const std::string native = Native(Path);
    if (native.empty())
        return;
    if (KivDirectoryExists(Path))
        Platform::MoveToTrash(native);
    else
        Platform::DeleteNativeFile(native);
}

void TFileChangedEventHandler::Modify(const std::string& Source, const std::string& Target) {
    if (!KivFileExists(Target) && !KivDirectoryExists(Target)) {
        Add(Source, Target);
        return;
    }
    if (!KivFileExists(Source) || !KivFileExists(Target))
        return;
    const Platform::TFileSignature source = Platform::ReadFileSignature(Native(Source));
    const Platform::TFileSignature target = Platform::ReadFileSignature(Native(Target));
    // Only a newer file replaces an older one: the opposite watcher's echo of
    // a copy may be carried out after the user changed the file again, and
    // must not put the older contents back over the change.
    if (source.Exists && target.Exists && source.ModifiedNs > target.ModifiedNs)
        CopyFile(Source, Target);
}

void TFileChangedEventHandler::Rename(const std::string& Source, const std::string& OldTarget,
                                      const std::string& NewTarget) {
    if (KivDirectoryExists(Source)) {
        if (KivDirectoryExists(OldTarget))
            Platform::RenameNativeEntry(Native(OldTarget), Native(NewTarget));
        else
            KivForceDirectories(NewTarget);
    } else if (KivFileExists(Source)) {
        if (KivFileExists(OldTarget))
            Platform::DeleteNativeFile(Native(OldTarget));
        CopyFile(Source, NewTarget);
    }
}

bool TFileChangedEventHandler::CopyFile(const std::string& Source, const std::string& Target) {
    const std::string folder = FolderOf(Target);
    if (folder.size() > 3 && !KivDirectoryExists(folder) && !KivForceDirectories(folder))
        return false;
    const std::string source = Native(Source), target = Native(Target);
    if (source.empty() || target.empty())
        return false;
    TMirrorCopyProgress* progress = m_Progress;
    bool sized = false;
    auto onChunk = [progress, &sized](uint64_t, uint64_t total) {
        if (!progress)
            return true;
        if (!sized) {
            progress->FileSize = static_cast<int64_t>(total);
            sized = true;
        }
        return !progress->Cancel;
    };
    return Platform::CopyNativeFile(source, target, onChunk) == Platform::TCopyResult::Ok;
}
