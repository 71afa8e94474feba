#include "MediaLibrary/FileCopyManager.h"

#include <cctype>
#include <cmath>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"
#include "Platform/System/Clock.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FileCopy.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Text/TextUtils.h"

namespace {

size_t LastSeparator(const std::string& path) {
    return path.find_last_of("\\/");
}

std::string ExtractFileExt(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t sep = LastSeparator(path);
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return {};
    return path.substr(dot);
}

std::string ExtractFileName(const std::string& path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The folder of path without a trailing separator.
std::string ExtractFileDir(const std::string& path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

std::string ExtractFileDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
}

std::string WithoutDrive(const std::string& path) {
    return path.substr(ExtractFileDrive(path).size());
}

std::string WithoutTrailingBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

int PathDepth(const std::string& path) {
    int depth = 0;
    for (char c : path) depth += c == '\\' ? 1 : 0;
    return depth;
}

bool SameFileInfo(const TKivFileInformation& a, const TKivFileInformation& b) {
    return a.LastWriteTime == b.LastWriteTime && a.Size == b.Size;
}

std::string NativeOf(const std::string& path) {
    std::string native;
    return Platform::ToNativePath(path, native) ? native : std::string();
}

}  // namespace

// --- TFileCopyQueue --------------------------------------------------------------

void TFileCopyQueue::AddOperation(const std::string& path, uint8_t operation) {
    AddObject(path, new TFileCopyOperation(operation));
}

uint8_t* TFileCopyQueue::GetOperation(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    auto* record = static_cast<TFileCopyOperation*>(GetObject(index));
    return record ? &record->Operation : nullptr;
}

// --- TChecksumsList --------------------------------------------------------------

bool TChecksumsList::Find(const std::string& s, int& index) const {
    int low = 0;
    int high = GetCount() - 1;
    bool found = false;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int c = CompareText(Get(middle), s);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0)
                found = true;
        }
    }
    index = low;
    return found;
}

// --- TFileCopyForm ---------------------------------------------------------------

namespace {
TFileCopyFormViewFactory& ViewFactory() {
    static TFileCopyFormViewFactory factory;
    return factory;
}
}  // namespace

void SetFileCopyFormViewFactory(TFileCopyFormViewFactory factory) {
    ViewFactory() = std::move(factory);
}

TFileCopyForm::TFileCopyForm(TFileCopyManager& manager) : m_Manager(manager) {
    m_Window.OnMessage = TKivMessageEvent::Bind(this, &TFileCopyForm::WindowMessage);
    m_Window.Open();
    FormCreate();
    if (ViewFactory())
        m_View = ViewFactory()(*this);
    Changed();
}

TFileCopyForm::~TFileCopyForm() {
    // The view's window must not outlive the state it shows.
    m_View.reset();
    m_Window.Close();
    m_Window.OnMessage = nullptr;
}

void TFileCopyForm::Changed() {
    if (m_View)
        m_View->FormChanged();
}

void TFileCopyForm::Show() {
    m_Visible = true;
    Changed();
}

void TFileCopyForm::Hide() {
    m_Visible = false;
    Changed();
}

void TFileCopyForm::FormCreate() {
    Caption = Format(GetString(TTextId::CopyDialogCaption), {GetProductName()});
}

void TFileCopyForm::FormClose() {
    m_Manager.Cancel();
    Hide();
}

void TFileCopyForm::CancelButtonClick() {
    m_Manager.Cancel();
    Hide();
    if (m_Manager.OnFinished)
        m_Manager.OnFinished(&m_Manager);
}

void TFileCopyForm::WindowMessage(TObject*, Platform::TMessage& Msg, bool& Handled) {
    switch (Msg.Msg) {
        case WM_FILECOPY_PROGRESS:
            ProgressBar = static_cast<int>(Msg.WParam);
            Changed();
            if (m_Manager.OnProgress)
                m_Manager.OnProgress(&m_Manager, static_cast<int>(Msg.WParam));
            break;
        case WM_FILECOPY_STARTED:
            ProgressBar = 0;
            PathStatusLabel = ExtractFileName(m_Manager.GetCurrentPath());
            ProgressLabel = Format("%d/%d", {static_cast<int>(Msg.LParam), static_cast<int>(Msg.WParam)});
            Changed();
            if (m_Manager.OnFileStarted)
                m_Manager.OnFileStarted(&m_Manager);
            break;
        case WM_FILECOPY_DONE:
            WmFileCopyDone(Msg);
            break;
        case WM_FILECOPY_COUNT: {
            const size_t slash = ProgressLabel.rfind('/');
            if (slash != std::string::npos)
                ProgressLabel =
                    Format("%s%d", {ProgressLabel.substr(0, slash + 1), static_cast<int>(Msg.WParam)});
            Changed();
            break;
        }
        default:
            return;
    }
    Handled = true;
}

void TFileCopyForm::WmFileCopyDone(Platform::TMessage& Msg) {
    if (!m_Manager.HasPending())
        Hide();
    if (Msg.WParam > 0) {
        DWriteLn(Format("WmFileCopyDone: %d files copied", {static_cast<int>(Msg.WParam)}));
        if (m_Manager.OnFinished)
            m_Manager.OnFinished(&m_Manager);
    }
}

// --- TFileCopyManager ------------------------------------------------------------

TFileCopyManager::TFileCopyManager() {
    bool existed = false;
    m_Event.Open("", false, false, existed);
    m_Form = std::make_unique<TFileCopyForm>(*this);
    Start();
}

TFileCopyManager::~TFileCopyManager() {
    {
        TKivLockGuard guard(m_Lock);
        // A copy under way stops at its next chunk and leaves no partial target.
        m_Cancelled = true;
    }
    Terminate();
    m_Event.Signal();
    WaitFor();
    m_Form.reset();
}

void TFileCopyManager::Add(const std::string& Path, uint8_t Operation) {
    TKivLockGuard guard(m_Lock);
    // The names beside the queue keep a large hand-over linear.
    if (!m_QueuedNames.insert(AnsiUpperCase(Path)).second)
        return;
    m_Queue.AddOperation(Path, Operation);
    if (IsMediaFile(Path))
        ++m_MediaCount;
    if (m_UpdateCount == 0)
        m_Event.Signal();
}

void TFileCopyManager::BeginUpdate() {
    m_Lock.Enter();
    ++m_UpdateCount;
}

void TFileCopyManager::EndUpdate() {
    if (m_UpdateCount <= 0)
        return;
    --m_UpdateCount;
    const bool last = m_UpdateCount == 0;
    m_Lock.Leave();
    if (last)
        m_Event.Signal();
}

void TFileCopyManager::Cancel() {
    {
        TKivLockGuard guard(m_Lock);
        m_Queue.Clear();
        m_QueuedNames.clear();
        m_Cancelled = true;
        m_Event.Signal();
    }
    if (OnFinished)
        OnFinished(this);
}

bool TFileCopyManager::HasPending() {
    TKivLockGuard guard(m_Lock);
    return m_Queue.GetCount() > 0;
}

void TFileCopyManager::SetChecksums(TStrings& List) {
    TKivLockGuard guard(m_Lock);
    m_Checksums.Assign(&List);
}

void TFileCopyManager::SetExtensions(const std::string& CommaText) {
    Extensions.SetCommaText(CommaText);
}

bool TFileCopyManager::GetCompanionFile(const std::string&, std::string& Companion) {
    Companion.clear();
    return false;
}

std::string TFileCopyManager::GetCurrentPath() {
    TKivLockGuard guard(m_Lock);
    return m_CurrentPath;
}

int TFileCopyManager::GetMediaCount() {
    TKivLockGuard guard(m_Lock);
    return m_MediaCount;
}

bool TFileCopyManager::IsMediaFile(const std::string& Path) const {
    const std::string ext = ExtractFileExt(Path);
    return !ext.empty() && Extensions.IndexOf(ext) >= 0;
}

std::string TFileCopyManager::MapToDestination(const std::string& Path, const std::string& Root) const {
    const std::string drive = ExtractFileDrive(Path);
    const std::string rest = WithoutDrive(Path);
    std::string t = Path;
    if (!SourceRoot.empty()) {
        // Only a path that lies below the source root is made relative to it.
        const std::string s = WithoutTrailingBackslash(WithoutDrive(SourceRoot));
        if (rest.size() > s.size() + 1 && SameText(rest.substr(0, s.size()), s) && rest[s.size()] == '\\')
            t = drive + "\\" + rest.substr(s.size() + 1);
    }
    return WithoutTrailingBackslash(Root) + WithoutDrive(t);
}

std::string TFileCopyManager::MapFromDestination(const std::string& Path, const std::string& Root) const {
    const size_t from = DestinationRoot.empty() ? 0 : DestinationRoot.size() - 1;
    return WithoutTrailingBackslash(Root) + (from < Path.size() ? Path.substr(from) : std::string());
}

bool TFileCopyManager::IsRootOrAbove(const std::string& Folder) const {
    for (const std::string* root : {&SourceRoot, &DestinationRoot}) {
        const std::string r = WithoutTrailingBackslash(*root);
        if (r.empty())
            continue;
        if (AnsiSameText(Folder, r) ||
            (r.size() > Folder.size() && AnsiSameText(r.substr(0, Folder.size() + 1), Folder + "\\")))
            return true;
    }
    return false;
}

bool TFileCopyManager::DeleteFileAndEmptyFolders(const std::string& Path, int MinDepth) {
    std::string folder;
    bool deleted = true;
    if (!Path.empty() && Path.back() == '\\') {
        folder = Path.substr(0, Path.size() - 1);
    } else if (ExtractFileExt(Path) == ".*") {
        const std::string nativeFolder = NativeOf(ExtractFileDir(Path));
        return !nativeFolder.empty() && Platform::DeleteNativeFiles(nativeFolder, ExtractFileName(Path));
    } else {
        const std::string native = NativeOf(Path);
        if (native.empty() || !Platform::CanOpenNativeExclusive(native))
            return false;
        deleted = Platform::DeleteNativeFile(native);
        if (!deleted)
            return false;
        folder = ExtractFileDir(Path);
    }
    // Only folders left empty go: the user's other files, media or not, keep
    // their folder, and rmdir refuses a folder that something entered
    // meanwhile. Neither side's root nor a folder above it is removed.
    while (!folder.empty() && PathDepth(folder) > MinDepth && !IsRootOrAbove(folder)) {
        if (!Platform::RemoveNativeDirectory(NativeOf(folder)))
            break;
        folder = ExtractFileDir(folder);
    }
    return deleted;
}

void TFileCopyManager::Post(uint32_t msg, Platform::WPARAM wParam, Platform::LPARAM lParam) {
    if (m_Form && m_Form->GetHandle() != 0)
        Platform::PostMessage(m_Form->GetHandle(), msg, wParam, lParam);
}

bool TFileCopyManager::CopyProgress(uint64_t transferred, uint64_t total) {
    TKivLockGuard guard(m_Lock);
    if (m_Cancelled)
        return false;
    const int percent =
        total == 0 ? 100 : static_cast<int>(std::nearbyint(100.0 * static_cast<double>(transferred) / total));
    if (percent != m_LastPercent) {
        m_LastPercent = percent;
        Post(WM_FILECOPY_PROGRESS, static_cast<Platform::WPARAM>(percent), 0);
    }
    return true;
}

bool TFileCopyManager::CopyOrMove(const std::string& source, const std::string& target, bool move,
                                  bool withProgress) {
    if (source.empty())
        return false;
    const std::string nativeSource = NativeOf(source);
    const std::string nativeTarget = NativeOf(target);
    if (nativeSource.empty() || nativeTarget.empty())
        return false;
    Platform::TCopyProgress progress;
    if (withProgress)
        progress = [this](uint64_t done, uint64_t total) { return CopyProgress(done, total); };
    const Platform::TCopyResult result = move
                                             ? Platform::MoveNativeFile(nativeSource, nativeTarget, progress)
                                             : Platform::CopyNativeFile(nativeSource, nativeTarget, progress);
    return result == Platform::TCopyResult::Ok;
}

void TFileCopyManager::WorkOnFile(const std::string& Path, uint8_t Operation, bool IsMedia, bool OnDevice,
                                  const std::string& Root, int Total, int FilesStarted, int& OkCount) {
    std::string companion;
    if (Operation == fcoDelete) {
        if (IsMedia && !QuietMode)
            Post(WM_FILECOPY_STARTED, Total, FilesStarted);
        Platform::ClearNativeReadOnly(NativeOf(Path));
        if (QuietMode) {
            if (!DeleteFileAndEmptyFolders(Path, 2))
                FailedDeletions.SetValue(Path, Path);
        } else {
            DeleteFileAndEmptyFolders(Path, 1);
            if (GetCompanionFile(Path, companion))
                DeleteFileAndEmptyFolders(companion, 1);
        }
        if (IsMedia && !QuietMode)
            Post(WM_FILECOPY_PROGRESS, 100, 0);
        return;
    }
    if (Operation != fcoCopy && Operation != fcoMove)
        return;

    GetCompanionFile(Path, companion);
    const std::string target = OnDevice ? MapFromDestination(Path, Root) : MapToDestination(Path, Root);
    std::string companionTarget;
    if (!companion.empty())
        companionTarget = OnDevice ? MapFromDestination(companion, Root) : MapToDestination(companion, Root);
    TKivFileInformation info;
    if (!KivGetFileInformation(Path, info))
        return;
    if (IsMedia)
        Post(WM_FILECOPY_STARTED, Total, FilesStarted);

    if (Operation == fcoMove) {
        const std::string native = NativeOf(Path);
        Platform::ClearNativeReadOnly(native);
        KivForceDirectories(ExtractFileDir(target));
        if (IsMedia) {
            // A file in use is copied instead, and its source stays.
            const bool exclusive = Platform::CanOpenNativeExclusive(native);
            if (!exclusive)
                KivForceDirectories(ExtractFileDir(target));
            if (CopyOrMove(Path, target, exclusive, true))
                ++OkCount;
            CopyOrMove(companion, companionTarget, exclusive, false);
        }
        DeleteFileAndEmptyFolders(ExtractFileDir(Path) + "\\", 1);
        return;
    }
    if (!IsMedia)
        return;
    TKivFileInformation targetInfo;
    if (KivGetFileInformation(target, targetInfo) && SameFileInfo(info, targetInfo))
        return;
    KivForceDirectories(ExtractFileDir(target));
    if (CopyOrMove(Path, target, false, true))
        ++OkCount;
    CopyOrMove(companion, companionTarget, false, false);
}

void TFileCopyManager::Execute() {
    while (!Terminated()) {
        m_Event.Wait(-1);
        if (Terminated())
            break;
        m_Lock.Enter();
        int filesStarted = 0;
        int okCount = 0;
        m_Batch = true;
        Platform::Clock().Sleep(1000);
        uint64_t lastPause = Platform::Clock().Ticks();
        while (!Terminated() && m_Queue.GetCount() > 0) {
            const std::string path = m_Queue[0];
            const uint8_t operation = *m_Queue.GetOperation(0);
            m_CurrentPath = path;
            m_Queue.Delete(0);
            m_QueuedNames.erase(AnsiUpperCase(path));
            const int total = m_MediaCount;
            const bool isMedia = IsMediaFile(path);
            if (isMedia)
                ++filesStarted;
            m_Cancelled = false;
            m_LastPercent = -1;
            const char drive = GetKivLinkMediaDrive();
            const bool onDevice = !SourceRoot.empty() && drive != 0 && !path.empty() &&
                                  std::toupper(static_cast<unsigned char>(path[0])) ==
                                      std::toupper(static_cast<unsigned char>(drive));
            const std::string root = onDevice ? SourceRoot : DestinationRoot;
            m_Lock.Leave();
            try {
                WorkOnFile(path, operation, isMedia, onDevice, root, total, filesStarted, okCount);
            } catch (...) {
                // One file's failure must not end the batch; it only leaves OkCount unchanged.
            }
            if (okCount == 0)
                okCount = 1;
            m_Lock.Enter();
            if (m_Queue.GetCount() == 0) {
                Post(WM_FILECOPY_DONE, static_cast<Platform::WPARAM>(okCount), 0);
                m_MediaCount = 0;
                m_Batch = false;
            } else if (!QuietMode && isMedia && filesStarted % 50 == 0) {
                // Lets the share breathe after every 50 media files.
                if (Platform::Clock().Ticks() - lastPause <= 1000)
                    Platform::Clock().Sleep(1000);
                lastPause = Platform::Clock().Ticks();
            }
        }
        m_Lock.Leave();
    }
}
