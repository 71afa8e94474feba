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

    TMirrorCopyProgress* m_Progress = nullptr;  // during Run
    std::string m_LastFolder;                   // the target folder of the last copy
};
