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

}  // namespace

void TFileChangedEventHandler::Run(TMyThreadList& commands, TMirrorCopyProgress& progress) {
    m_Progress = &progress;
    TCommandRecord command;
    while (!progress.Cancel && commands.TakeFirst(command)) {
        Executing(command);
        Execute(command);
    }
    // Between runs other programs may move the folders about.
    ForgetFolders();
    m_Progress = nullptr;
}

void TFileChangedEventHandler::ForgetFolders() {
    m_Folder.Close();
    m_TreeTarget.clear();
    m_TreeTargetNative.clear();
    m_TreeMade.clear();
}

void TFileChangedEventHandler::Execute(const TCommandRecord& command) {
    switch (command.Type) {
        case 1:
            Add(command.Path1, command.Path2);
            break;
        case 2:
            ForgetFolders();
            Delete(command.Path1);
            break;
        case 3:
            Modify(command.Path1, command.Path2);
            break;
        case 4:
        case 5:
            ForgetFolders();
            Rename(command.Path1, command.Path2, command.Path3);
            break;
        default:
            break;
    }
}

bool TFileChangedEventHandler::CopiedWithTree(const std::string& Target) const {
    if (m_TreeTarget.empty() || Target.size() <= m_TreeTarget.size() ||
        Target.compare(0, m_TreeTarget.size(), m_TreeTarget) != 0)
        return false;
    // Only plain names below the tree's root: nothing can lead out of it.
    std::string native = m_TreeTargetNative;
    const std::string rest = WithoutTrailingBackslash(Target.substr(m_TreeTarget.size()));
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string part = rest.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos)
            return false;
        native += '/';
        native += part;
        start = end + 1;
    }
    return m_TreeMade.count(native) != 0;
}

void TFileChangedEventHandler::Add(const std::string& Source, const std::string& Target) {
    if (CopiedWithTree(Target))
        return;
    const std::string source = Native(Source), target = Native(Target);
    if (source.empty() || target.empty() ||
        Platform::NativeEntryKind(target) != Platform::TNativeEntryKind::None)
        return;
    switch (Platform::NativeEntryKind(source)) {
        case Platform::TNativeEntryKind::File:
            CopyNative(source, target);
            break;
        case Platform::TNativeEntryKind::Folder:
            if (Platform::MakeNativeFolders(target)) {
                m_TreeTarget.clear();
                m_TreeTargetNative.clear();
                m_TreeMade.clear();
                CopyTree(source, target);
                if (m_Progress) {
                    m_TreeTarget = WithoutTrailingBackslash(Target) + "\\";
                    m_TreeTargetNative = target;
                }
            }
            break;
        default:
            break;
    }
}

void TFileChangedEventHandler::CopyTree(const std::string& source, const std::string& target) {
    Platform::TFileEnum listing;
    if (!listing.Open(source))
        return;
    for (Platform::TFileEnumEntry entry; listing.Next(entry);) {
        if (entry.IsSymLink() || entry.Name.find('\\') != std::string::npos)
            continue;
        const std::string from = source + "/" + entry.Name, to = target + "/" + entry.Name;
        if (entry.IsDirectory()) {
            if (Platform::MakeNativeFolders(to)) {
                if (m_Progress)
                    m_TreeMade.insert(to);
                CopyTree(from, to);
            }
        } else if (CopyNative(from, to) && m_Progress) {
            m_TreeMade.insert(to);
        }
        if (m_Progress && m_Progress->Cancel)
            return;
    }
}

void TFileChangedEventHandler::Delete(const std::string& Path) {
    const std::string native = Native(Path);
    switch (Platform::NativeEntryKind(native)) {
        case Platform::TNativeEntryKind::Folder:
            Platform::MoveToTrash(native);
            break;
        case Platform::TNativeEntryKind::File:
            Platform::DeleteNativeFile(native);
            break;
        default:
            break;
    }
}

void TFileChangedEventHandler::Modify(const std::string& Source, const std::string& Target) {
    const std::string source = Native(Source), target = Native(Target);
    if (source.empty() || target.empty())
        return;
    if (Platform::NativeEntryKind(target) == Platform::TNativeEntryKind::None) {
        Add(Source, Target);
        return;
    }
    const Platform::TFileSignature from = Platform::ReadFileSignature(source);
    const Platform::TFileSignature to = Platform::ReadFileSignature(target);
    // Only a newer file replaces an older one: the opposite watcher's echo of
    // a copy may be carried out after the user changed the file again, and
    // must not put the older contents back over the change.
    if (Platform::NativeEntryKind(source) == Platform::TNativeEntryKind::File &&
        Platform::NativeEntryKind(target) == Platform::TNativeEntryKind::File &&
        from.ModifiedNs > to.ModifiedNs)
        CopyNative(source, target);
}

void TFileChangedEventHandler::Rename(const std::string& Source, const std::string& OldTarget,
                                      const std::string& NewTarget) {
    const std::string source = Native(Source), oldTarget = Native(OldTarget), newTarget = Native(NewTarget);
    if (source.empty() || oldTarget.empty() || newTarget.empty())
        return;
    switch (Platform::NativeEntryKind(source)) {
        case Platform::TNativeEntryKind::Folder:
            if (Platform::NativeEntryKind(oldTarget) == Platform::TNativeEntryKind::Folder)
                Platform::RenameNativeEntry(oldTarget, newTarget);
            else
                Platform::MakeNativeFolders(newTarget);
            break;
        case Platform::TNativeEntryKind::File:
            if (Platform::NativeEntryKind(oldTarget) == Platform::TNativeEntryKind::File)
                Platform::DeleteNativeFile(oldTarget);
            CopyNative(source, newTarget);
            break;
        default:
            break;
    }
}

bool TFileChangedEventHandler::CopyFile(const std::string& Source, const std::string& Target) {
    const std::string source = Native(Source), target = Native(Target);
    return !source.empty() && !target.empty() && CopyNative(source, target);
}

bool TFileChangedEventHandler::CopyNative(const std::string& source, const std::string& target) {
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos || slash + 1 == target.size())
        return false;
    const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
    const std::string name = target.substr(slash + 1);
    const auto openFolder = [this, &folder] {
        m_Folder.Close();
        return (Platform::NativeEntryKind(folder) == Platform::TNativeEntryKind::Folder ||
                Platform::MakeNativeFolders(folder)) &&
               m_Folder.Open(folder);
    };
    // A pass copies folder by folder: the folder the last copy went to stays
    // open, and a copy into it that fails is tried once more after the folder
    // was checked (and made again if it went away).
    const bool trusted = m_Folder.IsOpen() && m_Folder.Path() == folder;
    if (!trusted && !openFolder())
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
    Platform::TCopyResult result = Platform::CopyNativeFileInto(source, m_Folder, name, onChunk);
    if (result == Platform::TCopyResult::TargetFailed && trusted) {
        if (!openFolder())
            return false;
        result = Platform::CopyNativeFileInto(source, m_Folder, name, onChunk);
    }
    // Outside a run nothing tells when other programs move the folder.
    if (result != Platform::TCopyResult::Ok || !m_Progress)
        m_Folder.Close();
    return result == Platform::TCopyResult::Ok;
}
