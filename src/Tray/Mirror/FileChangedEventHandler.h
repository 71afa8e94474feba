#pragma once
// Unit FileChangedEventHandler: carries out the mirror's commands on the
// suite's drive paths.
//
//   Add      nothing when the target exists; a file is copied, a folder made
//            and filled with copies of what the source folder holds
//   Delete   a folder goes to the desktop's trash, a file is deleted
//   Modify   a missing target is added; otherwise the file is copied when
//            the source is newer than the target (a copy keeps its source's
//            time, so the opposite watcher's echo of a copy ends here, also
//            when it comes after the user changed the file again)
//   Rename   a folder: the old target is renamed (or, missing, the new one
//            made); a file: the old target is deleted and the source copied
//            under the new name
//
// Copies go through the platform's copy (temporary name, then rename; the
// source's time kept), with progress that records the file's size and stops
// the copy while the monitor's Cancel is set. Failures are ignored: the next
// change or connection repeats the work.
//
// Thread: the monitor's command thread.

#include <cstdint>
#include <string>
#include <unordered_set>

#include "Platform/Classes/SafeFile.h"
#include "Tray/Mirror/DirectoryMonitor.h"

class TFileChangedEventHandler : public TObject, public IFileCommandExecutor {
public:
    void Run(TMyThreadList& commands, TMirrorCopyProgress& progress) override;

    virtual void Add(const std::string& Source, const std::string& Target);
    virtual void Delete(const std::string& Path);
    virtual void Modify(const std::string& Source, const std::string& Target);
    virtual void Rename(const std::string& Source, const std::string& OldTarget,
                        const std::string& NewTarget);
    // True when Target holds the copy afterwards.
    bool CopyFile(const std::string& Source, const std::string& Target);

protected:
    // The command being carried out, for overrides that watch (tests).
    virtual void Executing(const TCommandRecord&) {}
    // Every copy of one file, on native paths (the target's folder is made
    // when missing).
    virtual bool CopyNative(const std::string& source, const std::string& target);

private:
    void Execute(const TCommandRecord& command);
    // Copies the folder's contents on native paths (the drive paths were
    // checked once, for the folders; the names come from listings).
    void CopyTree(const std::string& source, const std::string& target);
    // Whether Target lies inside the tree the last folder Add copied and that
    // copy made it: a first pass queues a folder, then each of its entries,
    // which the folder's copy already brought over. Only Adds and Modifies ran
    // since (any other command forgets the tree), so no look at the disk is
    // needed; one that went missing since is the watchers' to report.
    bool CopiedWithTree(const std::string& Target) const;
    // Drops what stands for folders between commands: a command that moves
    // or deletes folders may invalidate it.
    void ForgetFolders();

    TMirrorCopyProgress* m_Progress = nullptr;  // during Run
    // The target folder of the last copy, open while copies go into it.
    Platform::TSafeFolder m_Folder;
    // The last tree a folder Add copied: its drive path (with a trailing
    // backslash) and native path.
    std::string m_TreeTarget;
    std::string m_TreeTargetNative;
    // The native paths that copy made (files copied, folders made), during Run.
    std::unordered_set<std::string> m_TreeMade;
};
