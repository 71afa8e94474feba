#include "MediaLibrary/FileCopyManager.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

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
    // From the end: a dot before any separator starts the extension.
    for (size_t at = path.size(); at-- > 0;) {
        const char c = path[at];
        if (c == '.')
            return path.substr(at);
        if (c == '\\' || c == '/')
            break;
    }
    return {};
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

namespace {

// One record per operation value, shared by every line of every queue.
TFileCopyOperation* OperationRecord(uint8_t operation) {
    static const std::vector<std::unique_ptr<TFileCopyOperation>> records = [] {
        std::vector<std::unique_ptr<TFileCopyOperation>> made;
        for (int value = 0; value <= 0xFF; ++value)
            made.push_back(std::make_unique<TFileCopyOperation>(static_cast<uint8_t>(value)));
        return made;
    }();
    return records[operation].get();
}

bool IsAsciiText(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char FoldAscii(char c, TQueueNameFold fold) {
    const auto u = static_cast<unsigned char>(c);
    if (fold == TQueueNameFold::Upper)
        return static_cast<char>(u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u);
    return static_cast<char>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
}

// A hash of s with its ASCII letters in the fold's case, eight bytes at a
// time; other bytes count as they are. ascii (when given) tells whether s is
// plain ASCII.
uint64_t FoldedHash(std::string_view s, TQueueNameFold fold, bool* ascii) {
    constexpr uint64_t Ones = 0x0101010101010101ULL;
    constexpr uint64_t Highs = 0x8080808080808080ULL;
    const uint64_t first = fold == TQueueNameFold::Upper ? 'a' : 'A';
    const uint64_t last = fold == TQueueNameFold::Upper ? 'z' : 'Z';
    uint64_t hash = 0x9E3779B97F4A7C15ULL ^ s.size();
    uint64_t seen = 0;
    auto mix = [&](uint64_t word) {
        seen |= word;
        // Per byte, no carry between bytes: the high bit says low7 >= first,
        // resp. low7 > last; letters of the other case get 0x20 flipped.
        const uint64_t low7 = word & ~Highs;
        const uint64_t atLeastFirst = low7 + (0x80 - first) * Ones;
        const uint64_t beyondLast = low7 + (0x80 - last - 1) * Ones;
        const uint64_t letters = atLeastFirst & ~beyondLast & ~word & Highs;
        word ^= letters >> 2;
        hash = (hash ^ word) * 0x9FB21C651E98DF25ULL;
        hash ^= hash >> 29;
    };
    size_t at = 0;
    for (; at + 8 <= s.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, s.data() + at, 8);
        mix(word);
    }
    if (at < s.size()) {
        uint64_t word = 0;
        std::memcpy(&word, s.data() + at, s.size() - at);
        mix(word);
    }
    if (ascii)
        *ascii = (seen & Highs) == 0;
    // The final mix of a well-known 64-bit hash, so that the low bits the
    // index uses depend on every byte.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ULL;
    hash ^= hash >> 33;
    return hash;
}

std::string FoldText(std::string_view s, TQueueNameFold fold) {
    return fold == TQueueNameFold::Upper ? AnsiUpperCase(s) : AnsiLowerCase(s);
}

}  // namespace

TFileCopyQueue::TFileCopyQueue(TQueueNameFold fold) : TStringList(false), m_Fold(fold) {}

void TFileCopyQueue::AddOperation(const std::string& path, uint8_t operation) {
    AddObject(path, OperationRecord(operation));
}

bool TFileCopyQueue::AddUnique(const std::string& path, uint8_t operation) {
    if (m_Fold == TQueueNameFold::None) {
        if (IndexOf(path) >= 0)
            return false;
        AddOperation(path, operation);
        return true;
    }
    Refresh();
    const uint32_t hash = HashOf(path);
    if (HoldsName(hash, path))
        return false;
    m_AddingHash = &hash;
    try {
        AddOperation(path, operation);
    } catch (...) {
        m_AddingHash = nullptr;
        throw;
    }
    m_AddingHash = nullptr;
    return true;
}

bool TFileCopyQueue::Contains(const std::string& path) const {
    if (m_Fold == TQueueNameFold::None)
        return IndexOf(path) >= 0;
    Refresh();
    return HoldsName(HashOf(path), path);
}

bool TFileCopyQueue::HoldsName(uint32_t hash, const std::string& path) const {
    if (m_Slots.empty())
        return false;
    const size_t mask = m_Slots.size() - 1;
    for (size_t at = hash & mask; m_Slots[at].Line != EmptySlot; at = (at + 1) & mask) {
        const TSlot& slot = m_Slots[at];
        if (slot.Line >= 0 && slot.Hash == hash && SameName(Get(slot.Line - m_FirstLine), path))
            return true;
    }
    return false;
}

const uint8_t* TFileCopyQueue::GetOperation(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    auto* record = static_cast<TFileCopyOperation*>(GetObject(index));
    return record ? &record->Operation : nullptr;
}

void TFileCopyQueue::InsertItem(int index, const std::string& s, TObject* object) {
    TStringList::InsertItem(index, s, object);
    if (m_Fold == TQueueNameFold::None || m_Stale)
        return;
    // Sequence numbers stay far from the int32 limit: past half of it the
    // index starts again from 0.
    if (index != GetCount() - 1 || m_FirstLine > INT32_MAX / 2 - GetCount()) {
        m_Stale = true;
        return;
    }
    IndexLine(m_AddingHash ? *m_AddingHash : HashOf(s));
}

void TFileCopyQueue::Delete(int index) {
    if (m_Fold == TQueueNameFold::None || m_Stale || index != 0) {
        TStringList::Delete(index);
        m_Stale = m_Fold != TQueueNameFold::None;
        return;
    }
    const uint32_t hash = HashOf(Get(0));
    TStringList::Delete(0);
    if (GetCount() == 0) {
        std::vector<TSlot>().swap(m_Slots);
        m_UsedSlots = 0;
        m_FirstLine = 0;
        return;
    }
    const size_t mask = m_Slots.size() - 1;
    for (size_t at = hash & mask; !m_Slots.empty() && m_Slots[at].Line != EmptySlot; at = (at + 1) & mask)
        if (m_Slots[at].Line == m_FirstLine) {
            m_Slots[at].Line = FreedSlot;
            break;
        }
    ++m_FirstLine;
}

void TFileCopyQueue::Clear() {
    TStringList::Clear();
    std::vector<TSlot>().swap(m_Slots);
    m_UsedSlots = 0;
    m_FirstLine = 0;
    m_Stale = false;
}

void TFileCopyQueue::Put(int index, const std::string& s) {
    TStringList::Put(index, s);
    m_Stale = m_Fold != TQueueNameFold::None;
}

void TFileCopyQueue::Exchange(int index1, int index2) {
    TStringList::Exchange(index1, index2);
    m_Stale = m_Fold != TQueueNameFold::None;
}

void TFileCopyQueue::Sort() {
    TStringList::Sort();
    m_Stale = m_Fold != TQueueNameFold::None;
}

void TFileCopyQueue::CustomSort(const TStringListSortCompare& compare) {
    TStringList::CustomSort(compare);
    m_Stale = m_Fold != TQueueNameFold::None;
}

void TFileCopyQueue::SetCapacity(int capacity) {
    TStringList::SetCapacity(capacity);
    if (m_Fold == TQueueNameFold::None || capacity <= GetCount())
        return;
    Refresh();
    Reindex(false, static_cast<size_t>(capacity));
}

uint32_t TFileCopyQueue::HashOf(std::string_view path) const {
    // Paths beyond ASCII are hashed as the text library folds them; the
    // hash folds ASCII letters itself, so both ways agree on ASCII names.
    bool ascii = true;
    uint64_t hash = FoldedHash(path, m_Fold, &ascii);
    if (!ascii)
        hash = FoldedHash(FoldText(path, m_Fold), m_Fold, nullptr);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

bool TFileCopyQueue::SameName(std::string_view a, std::string_view b) const {
    if (IsAsciiText(a) && IsAsciiText(b)) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (FoldAscii(a[i], m_Fold) != FoldAscii(b[i], m_Fold))
                return false;
        return true;
    }
    return FoldText(a, m_Fold) == FoldText(b, m_Fold);
}

void TFileCopyQueue::Refresh() const {
    if (!m_Stale)
        return;
    m_Stale = false;
    m_FirstLine = 0;
    Reindex(true);
}

void TFileCopyQueue::IndexLine(uint32_t hash) const {
    // At most three quarters of the slots in use, freed ones counted, keeps
    // probes short and the table small enough to stay in the cache.
    if ((m_UsedSlots + 1) * 4 > m_Slots.size() * 3)
        Reindex(false);
    const size_t mask = m_Slots.size() - 1;
    size_t at = hash & mask;
    while (m_Slots[at].Line != EmptySlot) at = (at + 1) & mask;
    m_Slots[at] = TSlot{hash, m_FirstLine + GetCount() - 1};
    ++m_UsedSlots;
}

void TFileCopyQueue::Reindex(bool fromLines, size_t lines) const {
    // A third more slots than lines at least: growing doubles the table,
    // and freed slots go.
    lines = std::max(lines, static_cast<size_t>(GetCount()));
    size_t size = 16;
    while (size * 3 < (lines + 1) * 4) size *= 2;
    std::vector<TSlot> old;
    if (!fromLines)
        old.swap(m_Slots);
    m_Slots.assign(size, TSlot{});
    m_UsedSlots = 0;
    const size_t mask = size - 1;
    auto place = [&](uint32_t hash, int32_t line) {
        size_t at = hash & mask;
        while (m_Slots[at].Line != EmptySlot) at = (at + 1) & mask;
        m_Slots[at] = TSlot{hash, line};
        ++m_UsedSlots;
    };
    if (fromLines) {
        for (int i = 0; i < GetCount(); ++i) place(HashOf(Get(i)), m_FirstLine + i);
        return;
    }
    for (const TSlot& slot : old)
        if (slot.Line >= 0)
            place(slot.Hash, slot.Line);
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
    // The queue's name index keeps a large hand-over linear.
    if (!m_Queue.AddUnique(Path, Operation))
        return;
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
