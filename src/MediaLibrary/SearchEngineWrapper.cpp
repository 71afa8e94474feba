#include "MediaLibrary/SearchEngineWrapper.h"

#include <stdexcept>

#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/SearchEngineThread.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FileEnum.h"
#include "Platform/Text/TextUtils.h"

std::string SearchFolderOf(const std::string& path) {
    size_t p = path.rfind('\\');
    return p == std::string::npos ? std::string() : path.substr(0, p);
}

namespace {

std::string ExtensionOf(const std::string& name) {
    size_t p = name.rfind('.');
    size_t b = name.rfind('\\');
    if (p == std::string::npos || (b != std::string::npos && p < b))
        return std::string();
    return name.substr(p);
}

bool IsMask(const std::string& name, const TStrings& masks) {
    std::string ext = ExtensionOf(name);
    return !ext.empty() && IndexOfText(ext, masks) >= 0;
}

// Whether folder (a drive path, with or without trailing "\") or any folder
// below it holds a file with a mask extension; stops at the first hit.
bool FolderHoldsMedia(const std::string& folder, const TStrings& masks, int depth) {
    if (depth > 64)
        return false;  // deeper trees than this are not real media folders but loops
    std::string base = folder;
    if (base.empty() || base.back() != '\\')
        base += '\\';
    std::string native;
    if (!Platform::ToNativePath(base, native))
        return false;
    Platform::TFileEnum listing;
    if (!listing.Open(native))
        return false;
    Platform::TFileEnumEntry entry;
    std::vector<std::string> subfolders;
    while (listing.Next(entry)) {
        if (entry.IsDirectory()) {
            if (!entry.IsSymLink() && entry.Name.find('\\') == std::string::npos)
                subfolders.push_back(base + entry.Name);
        } else if (IsMask(entry.Name, masks)) {
            return true;
        }
    }
    listing.Close();
    for (const std::string& sub : subfolders)
        if (FolderHoldsMedia(sub, masks, depth + 1))
            return true;
    return false;
}

void AddParentFolders(const TStrings& files, TStrings& folders) {
    for (int i = 0; i < files.Count(); ++i) {
        std::string folder = SearchFolderOf(files[i]);
        if (!folder.empty() && IndexOfText(folder, folders) < 0)
            folders.Add(folder);
    }
}

}  // namespace

TSearchEngineWrapper::TSearchEngineWrapper() {
    m_Window.OnMessage = TKivMessageEvent::Bind(this, &TSearchEngineWrapper::HandleMessage);
    OpenWindow();
}

TSearchEngineWrapper::~TSearchEngineWrapper() {
    OnSearchProgress = nullptr;
    OnRemainingTime = nullptr;
    OnSearchStopped = nullptr;
    OnFileInformationReady = nullptr;
    OnCompleteSearchDone = nullptr;
    OnUpdateSearchDone = nullptr;
    OnDragDropSearchDone = nullptr;
    Stop();
    FreeResults();
    CloseWindow();
}

void TSearchEngineWrapper::OpenWindow() {
    m_Window.Open();
    m_Handle.store(m_Window.GetHandle());
}

void TSearchEngineWrapper::CloseWindow() {
    m_Handle.store(0);
    m_Window.Close();
    m_Pending.store(false);
}

void TSearchEngineWrapper::CopyLists(TStrings* files, TStrings* folders) {
    m_Files.Clear();
    m_Folders.Clear();
    if (files)
        m_Files.AddStrings(*files);
    if (folders)
        m_Folders.AddStrings(*folders);
}

void TSearchEngineWrapper::StartThread(uint8_t mode, bool postEnd, bool readInfo, bool recursive) {
    m_Mode = mode;
    FreeResults();
    m_Busy = true;
    m_Thread = std::make_unique<TSearchEngineThread>(this);
    m_Thread->SetPostEnd(postEnd);
    m_Thread->SetReadInfo(readInfo);
    m_Thread->SetRecursive(recursive);
    m_Thread->Start(mode);
}

bool TSearchEngineWrapper::StartCompleteSearch() {
    if (m_Thread)
        return false;
    StartThread(0, true, true, false);
    return true;
}

bool TSearchEngineWrapper::StartUpdateSearch() {
    if (m_Thread)
        return false;
    StartThread(1, true, true, false);
    return true;
}

bool TSearchEngineWrapper::StartDragDropSearch(TStrings* files, TStrings* folders, bool readFileInformation,
                                               bool recursive) {
    if (m_Thread)
        return false;
    CopyLists(files, folders);
    if (recursive)
        AddParentFolders(m_Files, m_Folders);
    StartThread(2, true, readFileInformation, recursive);
    return true;
}

bool TSearchEngineWrapper::SearchNow(TStrings* files, TStrings* folders) {
    if (m_Thread)
        return false;
    CopyLists(files, folders);
    StartThread(2, false, true, false);
    m_Thread->WaitFor();
    m_Busy = false;
    FreeThread();
    return true;
}

void TSearchEngineWrapper::FreeThread() {
    if (!m_Thread)
        return;
    m_Thread->WaitFor();
    m_Thread.reset();
}

void TSearchEngineWrapper::Stop() {
    if (!m_Thread)
        return;
    CloseWindow();
    if (!m_Thread->GetFinished()) {
        m_Thread->StopSearch();
        m_Thread->WaitFor();
        FreeResults();
    }
    OpenWindow();
    FreeThread();
    DoSearchEnded(false);
}

bool TSearchEngineWrapper::IsMediaFileOrFolder(TStrings* files, TStrings* folders, bool recursive) {
    TStringList fileCopy;
    TStringList folderCopy;
    if (files)
        fileCopy.AddStrings(*files);
    if (folders)
        folderCopy.AddStrings(*folders);
    if (recursive)
        AddParentFolders(fileCopy, folderCopy);
    TStringList masks;
    GetList(skMasks, masks);
    for (int i = 0; i < fileCopy.Count(); ++i)
        if (IsMask(fileCopy[i], masks))
            return true;
    for (int i = 0; i < folderCopy.Count(); ++i)
        if (FolderHoldsMedia(folderCopy[i], masks, 0))
            return true;
    return false;
}

const std::vector<TMusicFileItem*>* TSearchEngineWrapper::GetResultList() const {
    return m_Busy ? nullptr : &m_Results;
}

void TSearchEngineWrapper::ClearResults() {
    if (!m_Busy)
        FreeResults();
}

TMusicFileRecords TSearchEngineWrapper::GetFileRecords() const {
    return m_Busy ? TMusicFileRecords() : m_FileRecords;
}

void TSearchEngineWrapper::SetFileRecords(const TMusicFileRecords& records) {
    if (!m_Busy)
        m_FileRecords = records;
}

TMusicFileItem* TSearchEngineWrapper::ReadFileItem(const std::string& path) {
    if (path.empty())
        return nullptr;
    if (!TaggerClass)
        throw std::logic_error("TSearchEngineWrapper::ReadFileItem: no tagger class");
    auto item = std::make_unique<TMusicFileItem>();
    // The exact file only: a wildcard look-up could pick a different file
    // whose name merely starts with this one.
    std::string native;
    Platform::TFileEnumEntry entry;
    if (Platform::ToNativePath(path, native) && Platform::FindFileEntry(native, entry) &&
        !entry.IsDirectory()) {
        item->LastWriteTime = entry.LastWriteTime;
        item->CreationTime = entry.CreationTime;
        item->Size = entry.Size;
        item->LastAccessTime = entry.LastAccessTime;
        item->Path = path;
        std::unique_ptr<TKivTagger> tagger = TaggerClass();
        if (tagger)
            tagger->ReadTags(item.get());
    }
    return item.release();
}

std::string TSearchEngineWrapper::CopyLastFolder() {
    std::lock_guard<TCriticalSection> guard(m_Lock);
    return m_LastFolder;
}

void TSearchEngineWrapper::HandleMessage(TObject* /*sender*/, Platform::TMessage& msg, bool& handled) {
    switch (msg.Msg) {
        case WM_SEARCH_PROGRESS:
            handled = true;
            m_Pending.store(false);
            if (m_Busy && OnSearchProgress)
                OnSearchProgress(this, CopyLastFolder(), static_cast<int>(msg.WParam));
            break;
        case WM_SEARCH_END:
            handled = true;
            m_Pending.store(false);
            if (m_Thread) {
                FreeThread();
                DoSearchEnded(msg.WParam != 0);
            }
            break;
        case WM_SEARCH_REMAINING:
            handled = true;
            m_Pending.store(false);
            if (m_Busy && OnRemainingTime) {
                int ms = static_cast<int>(msg.WParam);
                OnRemainingTime(this, CopyLastFolder(), ms == UnknownRemainingMs ? ms : ms / 1000);
            }
            break;
        case WM_SEARCH_INFO_READY:
            handled = true;
            if (OnFileInformationReady)
                OnFileInformationReady(this);
            break;
        default:
            break;
    }
}

void TSearchEngineWrapper::DoSearchEnded(bool completed) {
    m_Busy = false;
    if (!completed) {
        if (OnSearchStopped)
            OnSearchStopped(this);
        return;
    }
    switch (m_Mode) {
        case 0:
            if (OnCompleteSearchDone)
                OnCompleteSearchDone(this);
            break;
        case 1:
            if (OnUpdateSearchDone)
                OnUpdateSearchDone(this);
            break;
        case 2:
            if (OnDragDropSearchDone) {
                TStringArray files;
                TStringArray folders;
                for (int i = 0; i < m_Files.Count(); ++i) files.push_back(m_Files[i]);
                for (int i = 0; i < m_Folders.Count(); ++i) folders.push_back(m_Folders[i]);
                OnDragDropSearchDone(this, files, folders);
            }
            break;
        default:
            break;
    }
}

void TSearchEngineWrapper::FreeResults() {
    for (TMusicFileItem* item : m_Results) delete item;
    m_Results.clear();
}
