#include "Tray/Mirror/DirectoryMonitor.h"

#include <algorithm>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FileEnum.h"
#include "Platform/System/NativeFiles.h"

namespace {

std::string LastComponent(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool IsTemporary(const Platform::TTreeChange& change) {
    return !change.Folder && Platform::IsSafeFileTemporaryName(LastComponent(change.Name));
}

}  // namespace

std::string MirrorJoin(const std::string& folder, const std::string& relative) {
    std::string out = folder;
    if (!out.empty() && out.back() != '\\')
        out += '\\';
    for (char c : relative) out += c == '/' ? '\\' : c;
    return out;
}

// ---- TMyThreadList ----

void TMyThreadList::Add(TCommandRecord command) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Items.push_back(std::move(command));
}

void TMyThreadList::AddAll(std::vector<TCommandRecord> commands) {
    std::lock_guard<std::mutex> guard(m_Lock);
    for (auto& command : commands) m_Items.push_back(std::move(command));
}

bool TMyThreadList::TakeFirst(TCommandRecord& command) {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Items.empty())
        return false;
    command = std::move(m_Items.front());
    m_Items.pop_front();
    return true;
}

void TMyThreadList::Clear() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Items.clear();
}

size_t TMyThreadList::Count() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Items.size();
}

// ---- TWorkerThread ----

TWorkerThread::TWorkerThread(const std::string& SourceDir, const std::string& TargetDir, bool smallBuffer,
                             bool WatchSubtree, uint32_t Filter, TKivEvent& Event, TMyThreadList& Commands,
                             TMirrorWatchMode mode, uint32_t pollIntervalMs)
    : m_SourceDir(SourceDir),
      m_TargetDir(TargetDir),
      m_WatchSubtree(WatchSubtree),
      m_Filter(Filter),
      m_Event(Event),
      m_Commands(Commands) {
    std::string native;
    if (Platform::ToNativePath(SourceDir, native)) {
        const auto watchMode = mode == TMirrorWatchMode::Events ? Platform::TTreeWatchMode::Events
                               : mode == TMirrorWatchMode::Poll ? Platform::TTreeWatchMode::Poll
                                                                : Platform::TTreeWatchMode::Auto;
        m_Watching = m_Watch.Open(native, watchMode, smallBuffer ? SmallBuffer : LargeBuffer, pollIntervalMs);
    }
    Start();
}

TWorkerThread::~TWorkerThread() {
    Stop();
}

void TWorkerThread::Stop() {
    Terminate();
    m_Watch.Interrupt();
    WaitFor();
}

std::vector<TCommandRecord> TWorkerThread::CommandsOf(
    const std::vector<Platform::TTreeChange>& changes) const {
    using A = Platform::TTreeChangeAction;
    std::vector<TCommandRecord> out;
    std::string oldName, newName;  // a held half of a rename
    bool haveOld = false, haveNew = false, oldTemporary = false, newTemporary = false;
    for (const auto& change : changes) {
        // Without the sub-tree only the folder's own entries count.
        if (!m_WatchSubtree && change.Name.find('/') != std::string::npos)
            continue;
        // A name the drive paths cannot carry would name another file there.
        if (change.Name.find('\\') != std::string::npos) {
            DWriteLn("Mirror: skipped a name with a backslash: " + change.Name);
            continue;
        }
        const std::string source = MirrorJoin(m_SourceDir, change.Name);
        const std::string target = MirrorJoin(m_TargetDir, change.Name);
        switch (change.Action) {
            case A::Added:
            case A::Modified:
                // A copy being written is reported when its rename completes it.
                if (!IsTemporary(change))
                    out.push_back(TCommandRecord{static_cast<int>(change.Action), source, target, {}});
                break;
            case A::Removed:
                if (!IsTemporary(change))
                    out.push_back(TCommandRecord{2, target, {}, {}});
                break;
            case A::OldName:
            case A::NewName: {
                const bool isOld = change.Action == A::OldName;
                if (isOld ? haveNew : haveOld) {
                    const std::string& from = isOld ? change.Name : oldName;
                    const std::string& to = isOld ? newName : change.Name;
                    const bool fromTemporary = isOld ? IsTemporary(change) : oldTemporary;
                    const bool toTemporary = isOld ? newTemporary : IsTemporary(change);
                    if (fromTemporary && !toTemporary) {
                        // A file completed by its writer's rename: a change of that file.
                        out.push_back(
                            TCommandRecord{3, MirrorJoin(m_SourceDir, to), MirrorJoin(m_TargetDir, to), {}});
                    } else if (toTemporary) {
                        if (!fromTemporary)
                            out.push_back(TCommandRecord{2, MirrorJoin(m_TargetDir, from), {}, {}});
                    } else {
                        out.push_back(
                            TCommandRecord{static_cast<int>(change.Action), MirrorJoin(m_SourceDir, to),
                                           MirrorJoin(m_TargetDir, from), MirrorJoin(m_TargetDir, to)});
                    }
                    haveOld = haveNew = false;
                } else if (isOld) {
                    oldName = change.Name;
                    oldTemporary = IsTemporary(change);
                    haveOld = true;
                } else {
                    newName = change.Name;
                    newTemporary = IsTemporary(change);
                    haveNew = true;
                }
                break;
            }
        }
    }
    return out;
}

void TWorkerThread::Execute() {
    if (!m_Watching)
        return;
    std::vector<Platform::TTreeChange> changes;
    while (!Terminated()) {
        Platform::TTreeWatchResult result = m_Watch.Read(changes);
        if (Terminated())
            break;
        if (result == Platform::TTreeWatchResult::Changed) {
            m_Commands.AddAll(CommandsOf(changes));
        } else if (result == Platform::TTreeWatchResult::Overflow) {
            // Changes were lost: what is missing on the other side is added.
            m_Commands.AddAll(MirrorAdditions(m_SourceDir, m_TargetDir));
        } else if (result == Platform::TTreeWatchResult::Lost) {
            DWriteLn("Mirror: stopped watching " + m_SourceDir);
            break;
        }
        m_Event.Signal();
    }
}

// ---- TFileCommandThread ----

TFileCommandThread::TFileCommandThread(IFileCommandExecutor& executor, TKivEvent& Event,
                                       TMyThreadList& Commands, TMirrorCopyProgress& Progress)
    : m_Executor(executor), m_Event(Event), m_Commands(Commands), m_Progress(Progress) {
    Start();
}

TFileCommandThread::~TFileCommandThread() {
    Terminate();
    m_Event.Signal();
    WaitFor();
}

void TFileCommandThread::Execute() {
    while (!Terminated()) {
        m_Event.Wait(-1);
        if (Terminated())
            break;
        m_Executor.Run(m_Commands, m_Progress);
    }
}

// ---- TDirectoryMonitor ----

TDirectoryMonitor::TDirectoryMonitor(std::unique_ptr<IFileCommandExecutor> handler)
    : m_Handler(std::move(handler)) {
    bool existed = false;
    m_Event.Open("DirectoryMonitor", false, false, existed);
    m_CommandThread = std::make_unique<TFileCommandThread>(*m_Handler, m_Event, m_Commands, m_Progress);
}

TDirectoryMonitor::~TDirectoryMonitor() {
    StopAll();
    // Queued commands are dropped; a running one ends at its next chunk.
    m_Commands.Clear();
    m_CommandThread.reset();
    m_Event.Close();
}

void TDirectoryMonitor::AddWatch(const std::string& SourceDir, const std::string& TargetDir, bool SmallBuffer,
                                 bool WatchSubtree, uint32_t Filter) {
    for (const auto& watcher : m_Watchers)
        if (watcher->SourceDir() == SourceDir)
            return;
    m_Progress.Cancel = false;
    m_Watchers.push_back(std::make_unique<TWorkerThread>(SourceDir, TargetDir, SmallBuffer, WatchSubtree,
                                                         Filter, m_Event, m_Commands, m_WatchMode,
                                                         m_PollIntervalMs));
}

void TDirectoryMonitor::StopAll() {
    m_Progress.Cancel = true;
    m_Watchers.clear();
}

void TDirectoryMonitor::Scan(const std::string& SourceDir, const std::string& TargetDir) {
    m_Commands.AddAll(MirrorAdditions(SourceDir, TargetDir));
    m_Event.Signal();
}

// ---- the additions of a scan ----

namespace {

// The drive paths were checked once, for the two roots; below them the names
// come from listings (no separators, no links followed).
// targetMissing: the target folder was not there when its parent was listed, so
// nothing below it can be either; its children are queued without a look each.
void ScanFolder(const std::string& sourceDir, const std::string& targetDir, const std::string& nativeSource,
                const std::string& nativeTarget, const std::string& rel, bool targetMissing,
                std::vector<TCommandRecord>& batch) {
    Platform::TFileEnum listing;
    if (!listing.Open(nativeSource))
        return;
    std::vector<Platform::TFileEnumEntry> entries;
    for (Platform::TFileEnumEntry entry; listing.Next(entry);)
        // A link may lead anywhere, an ancestor included: the mirror leaves links alone.
        if (!entry.IsSymLink() && entry.Name.find('\\') == std::string::npos &&
            !Platform::IsSafeFileTemporaryName(entry.Name))
            entries.push_back(entry);
    listing.Close();
    // What the target folder holds, from one listing rather than a look per
    // name; when it cannot be listed each name is looked at.
    std::unordered_map<std::string, Platform::TNativeEntryKind> targetKinds;
    const bool listed =
        !targetMissing && !entries.empty() && Platform::ListNativeEntryKinds(nativeTarget, targetKinds);
    const auto kindThere = [&](const std::string& name, const std::string& to) {
        if (targetMissing)
            return Platform::TNativeEntryKind::None;
        if (!listed)
            return Platform::NativeEntryKind(to);
        const auto found = targetKinds.find(name);
        return found == targetKinds.end() ? Platform::TNativeEntryKind::None : found->second;
    };
    std::sort(
        entries.begin(), entries.end(),
        [](const Platform::TFileEnumEntry& a, const Platform::TFileEnumEntry& b) { return a.Name < b.Name; });
    for (const auto& entry : entries) {
        // Not "the first entry": the order of a folder's entries is the file system's.
        const std::string child = rel.empty() ? entry.Name : rel + "/" + entry.Name;
        const std::string source = MirrorJoin(sourceDir, child);
        const std::string target = MirrorJoin(targetDir, child);
        const std::string from = nativeSource + "/" + entry.Name, to = nativeTarget + "/" + entry.Name;
        const Platform::TNativeEntryKind there = kindThere(entry.Name, to);
        if (entry.IsDirectory()) {
            const bool folderThere = there == Platform::TNativeEntryKind::Folder;
            if (!folderThere)
                batch.push_back(TCommandRecord{1, source + "\\", target + "\\", {}});
            ScanFolder(sourceDir, targetDir, from, to, child, !folderThere, batch);
        } else if (there == Platform::TNativeEntryKind::None) {
            batch.push_back(TCommandRecord{1, source, target, {}});
        }
    }
}

}  // namespace

std::vector<TCommandRecord> MirrorAdditions(const std::string& SourceDir, const std::string& TargetDir) {
    std::vector<TCommandRecord> batch;
    std::string nativeSource, nativeTarget;
    if (Platform::ToNativePath(SourceDir, nativeSource) && Platform::ToNativePath(TargetDir, nativeTarget))
        ScanFolder(SourceDir, TargetDir, nativeSource, nativeTarget, "", false, batch);
    return batch;
}
