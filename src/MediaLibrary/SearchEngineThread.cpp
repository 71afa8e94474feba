#include "MediaLibrary/SearchEngineThread.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"

namespace {

uint64_t TickNow() {
    return Platform::Clock().Ticks();
}

// The drive ("C:\") of a drive path; '' when it names none.
std::string DriveOf(const std::string& path) {
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\')
        return std::string();
    return path.substr(0, 3);
}

// Deletes the entries beginning with prefix (case-insensitive).
void DeleteWithPrefix(TStrings& list, const std::string& prefix) {
    for (int i = list.Count() - 1; i >= 0; --i) {
        std::string s = list[i];
        if (s.size() >= prefix.size() && AnsiSameText(s.substr(0, prefix.size()), prefix))
            list.Delete(i);
    }
}

// Deletes the entries whose drive is not in drives.
void KeepDrives(TStrings& list, const TStrings& drives) {
    for (int i = list.Count() - 1; i >= 0; --i)
        if (IndexOfText(DriveOf(list[i]), drives) < 0)
            list.Delete(i);
}

bool PathLess(const std::string& a, const std::string& b) {
    return AnsiCompareText(a, b) < 0;
}

}  // namespace

TSearchEngineThread::TSearchEngineThread(TSearchEngineWrapper* owner) : m_Owner(owner) {}

TSearchEngineThread::~TSearchEngineThread() {
    StopSearch();
    Terminate();
    WaitFor();
}

void TSearchEngineThread::Start(uint8_t mode) {
    m_Mode = mode;
    TThread::Start();
}

void TSearchEngineThread::StopSearch() {
    m_StopRequested.store(true);
    std::lock_guard<std::mutex> guard(m_EngineLock);
    if (m_Engine)
        m_Engine->SetStopped(true);
}

void TSearchEngineThread::SetEngine(TSearchEngine* engine) {
    std::lock_guard<std::mutex> guard(m_EngineLock);
    m_Engine = engine;
    // A stop requested just before the engine existed still ends its walk.
    if (m_Engine && m_StopRequested.load())
        m_Engine->SetStopped(true);
}

void TSearchEngineThread::Execute() {
    m_FoundCount = 0;
    m_FolderCount = 0;
    m_ProcessedCount = 0;
    m_StartTick = TickNow();
    try {
        switch (m_Mode) {
            case 0:
                DoCompleteSearch();
                break;
            case 1:
                DoUpdateSearch();
                break;
            default:
                DoDragDropSearch();
                break;
        }
    } catch (const std::exception&) {
        // A failure of the walk, the tagger or the settings would otherwise
        // leave the wrapper busy for ever: the search ends as a stop.
        SetEngine(nullptr);
        m_Finished.store(true);
        if (!m_StopRequested.load() || m_WalkFailed)
            PostEnd(false);
    }
}

void TSearchEngineThread::PostEnd(bool completed) {
    Platform::TWindowHandle wnd = m_Owner->GetHandle();
    if (wnd != 0)
        Platform::PostMessage(wnd, WM_SEARCH_END, completed ? 1 : 0, 0);
}

void TSearchEngineThread::DoCompleteSearch() {
    TStringList roots;
    TStringList cuts;
    GetList(skMasks, m_MaskList);
    GetList(skWhiteDrives, m_DriveList);
    GetList(skRoots, roots);
    GetList(skCuts, cuts);
    for (int i = m_DriveList.Count() - 1; i >= 0; --i)
        if (!IsDriveReady(m_DriveList[i]))
            m_DriveList.Delete(i);

    for (int d = 0; d < m_DriveList.Count() && !m_StopRequested.load(); ++d) {
        std::string drive = m_DriveList[d];
        auto engine = std::make_unique<TSearchEngine>();
        engine->SetRootPath(drive);
        engine->SetExtensions(&m_MaskList);
        engine->OnFile = TSearchFileEvent::Bind(this, &TSearchEngineThread::FileFound);
        engine->OnFolder = TSearchFolderEvent::Bind(this, &TSearchEngineThread::FolderFound);
        SetEngine(engine.get());
        engine->CompleteSearch();
        if (engine->GetStopped() || m_StopRequested.load()) {
            SetEngine(nullptr);
            break;
        }
        DeleteWithPrefix(roots, drive);
        DeleteWithPrefix(cuts, drive);
        if (IsRemovableDrive(drive)) {
            roots.Add(drive);
        } else {
            for (const TNode* node : engine->GetRootNodes()) roots.Add(node->GetPath());
            for (const TNode* node : engine->GetCutNodes()) cuts.Add(node->GetPath());
        }
        SetEngine(nullptr);
    }

    ReadFileInformation();
    if (m_StopRequested.load()) {
        m_Finished.store(true);
        return;
    }
    SetList(skRoots, roots);
    SetList(skCuts, cuts);
    try {
        TStringList grey;
        GetList(skGreyDrives, grey);
        for (int i = 0; i < m_DriveList.Count(); ++i)
            if (IndexOfText(m_DriveList[i], grey) < 0)
                grey.Add(m_DriveList[i]);
        SetList(skGreyDrives, grey);
    } catch (const std::exception&) {
        // The drive list is a hint for the next update search; losing it
        // costs no found file.
    }
    m_Finished.store(true);
    PostEnd(true);
}

void TSearchEngineThread::DoUpdateSearch() {
    TStringList roots;
    TStringList cuts;
    TStringList rootCopy;
    TStringList cutCopy;
    try {
        TStringList grey;
        GetList(skRoots, roots);
        GetList(skCuts, cuts);
        GetList(skGreyDrives, grey);
        KeepDrives(roots, grey);
        KeepDrives(cuts, grey);
        for (int i = grey.Count() - 1; i >= 0; --i)
            if (!IsDriveReady(grey[i]))
                grey.Delete(i);
        rootCopy.AddStrings(roots);
        cutCopy.AddStrings(cuts);
        KeepDrives(rootCopy, grey);
        KeepDrives(cutCopy, grey);
    } catch (const std::exception&) {
        // Unreadable lists: the walk works with what was read.
    }

    GetList(skMasks, m_MaskList);
    if (m_MaskList.Count() > 0 && rootCopy.Count() > 0) {
        auto engine = std::make_unique<TSearchEngine>();
        engine->SetExtensions(&m_MaskList);
        engine->OnFile = TSearchFileEvent::Bind(this, &TSearchEngineThread::FileFound);
        SetEngine(engine.get());
        try {
            engine->UpdateSearch(rootCopy, cutCopy);
        } catch (const std::exception&) {
            // Ends the search as a stop: nothing is read or stored.
            m_WalkFailed = true;
            m_StopRequested.store(true);
        }
        SetEngine(nullptr);
    }

    ReadFileInformation();
    if (m_StopRequested.load()) {
        m_Finished.store(true);
        // A stop the owner asked for is reported by its Stop; one the walk
        // caused must be reported here, or the wrapper stays busy for ever.
        if (m_WalkFailed)
            PostEnd(false);
        return;
    }
    SetList(skRoots, roots);
    SetList(skCuts, cuts);
    m_Finished.store(true);
    PostEnd(true);
}

void TSearchEngineThread::DoDragDropSearch() {
    TStringList roots;
    TStringList cuts;
    GetList(skRoots, roots);
    GetList(skCuts, cuts);
    GetList(skMasks, m_MaskList);
    {
        TDragNDropSearchEngine engine;
        engine.SetRoots(&roots);
        engine.SetCuts(&cuts);
        engine.SetMasks(&m_MaskList);
        engine.OnFile = TSearchFileEvent::Bind(this, &TSearchEngineThread::FileFound);
        if (m_Recursive)
            engine.SearchFolders(&m_Owner->m_Folders, true);
        else
            engine.Search(&m_Owner->m_Files, &m_Owner->m_Folders);
    }
    if (m_ReadInfo)
        ReadFileInformation();
    if (m_StopRequested.load()) {
        m_Finished.store(true);
        return;
    }
    SetList(skRoots, roots);
    SetList(skCuts, cuts);
    TStringList grey;
    GetList(skGreyDrives, grey);
    auto addDrives = [&grey](const TStrings& list) {
        for (int i = 0; i < list.Count(); ++i) {
            std::string drive = DriveOf(list[i]);
            if (!drive.empty() && IndexOfText(drive, grey) < 0)
                grey.Add(drive);
        }
    };
    addDrives(m_Owner->m_Files);
    addDrives(m_Owner->m_Folders);
    SetList(skGreyDrives, grey);
    m_Finished.store(true);
    if (m_PostEnd)
        PostEnd(true);
}

void TSearchEngineThread::FileFound(TObject* /*sender*/, const std::string& folder, const TSearchRec& entry) {
    auto item = std::make_unique<TMusicFileItem>();
    item->Path = folder + entry.Name;
    item->LastWriteTime = entry.LastWriteTime;
    item->CreationTime = entry.CreationTime;
    item->LastAccessTime = entry.LastAccessTime;
    item->Size = entry.Size;
    ++m_FoundCount;
    m_Owner->m_Results.push_back(item.get());
    TMusicFileItem* added = item.release();
    ReportProgress(added->Path, WM_SEARCH_PROGRESS);
}

void TSearchEngineThread::FolderFound(TObject* /*sender*/, const std::string& folder) {
    ++m_FolderCount;
    // The folder itself is what was entered, not its parent.
    ReportProgress(folder + "\\", WM_SEARCH_PROGRESS);
}

void TSearchEngineThread::FileProcessed(const std::string& path) {
    ++m_ProcessedCount;
    if (m_Mode != 2)
        Platform::Clock().Sleep(2);  // leaves the disk to the player while the pass reads tags
    ReportProgress(path, WM_SEARCH_REMAINING);
}

int32_t TSearchEngineThread::EstimateRemainingMs(int found, int processed, uint64_t elapsedMs) {
    if (processed <= 0)
        return UnknownRemainingMs;
    double ms = (static_cast<double>(found) / processed - 1.0) * static_cast<double>(elapsedMs);
    ms = std::round(ms);
    if (ms < 0)
        return 0;
    if (ms >= UnknownRemainingMs)
        return UnknownRemainingMs;
    return static_cast<int32_t>(ms);
}

void TSearchEngineThread::ReportProgress(const std::string& path, uint32_t message) {
    Platform::TWindowHandle wnd = m_Owner->GetHandle();
    if (wnd == 0 || m_Owner->m_Pending.load())
        return;
    std::lock_guard<TCriticalSection> guard(m_Owner->m_Lock);
    uint64_t now = TickNow();
    if (now - m_StartTick < SearchQuietMs || now - m_InfoStartTick < SearchQuietMs)
        return;
    std::string folder = SearchFolderOf(path);
    if (AnsiSameText(folder, m_Owner->m_LastFolder))
        ++m_SameFolderCount;
    else
        m_SameFolderCount = 1;
    if (m_SameFolderCount != 1 && m_SameFolderCount % SameFolderReportStep != 0)
        return;
    m_Owner->m_LastFolder = folder;
    m_Owner->m_Pending.store(true);
    Platform::WPARAM wParam;
    Platform::LPARAM lParam;
    if (message == WM_SEARCH_REMAINING && m_ProcessedCount > 0) {
        int32_t remaining = EstimateRemainingMs(m_FoundCount, m_ProcessedCount, now - m_InfoStartTick);
        wParam = static_cast<Platform::WPARAM>(remaining);
        lParam = 0;
    } else {
        wParam = static_cast<Platform::WPARAM>(m_FoundCount);
        lParam = m_FolderCount;
    }
    if (!Platform::PostMessage(wnd, message, wParam, lParam))
        m_Owner->m_Pending.store(false);  // nothing in flight: the next report may go
}

void TSearchEngineThread::ReadFileInformation() {
    m_InfoStartTick = TickNow();
    if (m_StopRequested.load() || !m_ReadInfo)
        return;
    TMusicFileRecords records = m_Owner->m_FileRecords;
    std::stable_sort(
        records.begin(), records.end(),
        [](const TMusicFileRecord& a, const TMusicFileRecord& b) { return PathLess(a.Path, b.Path); });
    m_Owner->m_FileRecords = records;
    std::vector<TMusicFileItem*>& results = m_Owner->m_Results;
    std::stable_sort(results.begin(), results.end(), [](const TMusicFileItem* a, const TMusicFileItem* b) {
        return PathLess(a->Path, b->Path);
    });

    if (!m_Owner->TaggerClass)
        throw std::logic_error("search with file information but no tagger class");
    std::unique_ptr<TKivTagger> tagger = m_Owner->TaggerClass();
    if (!tagger)
        throw std::logic_error("the tagger class made no tagger");

    size_t i = 0;
    size_t j = 0;
    for (;;) {
        if (m_StopRequested.load())
            return;
        if (j >= results.size()) {
            if (i >= records.size())
                break;
            ++i;
            continue;
        }
        bool handle = false;
        if (i >= records.size()) {
            handle = true;
        } else {
            int c = AnsiCompareText(records[i].Path, results[j]->Path);
            if (c == 0) {
                if (SameFileStamp(records[i], *results[j])) {
                    ++i;
                    ++j;
                } else {
                    handle = true;
                    ++i;
                }
            } else if (c < 0) {
                ++i;
            } else {
                handle = true;
            }
        }
        if (handle) {
            TMusicFileItem* item = results[j];
            FileProcessed(item->Path);
            tagger->ReadTags(item);
            if (TKivMediaCheckSum::IsEmpty(item->Checksum)) {
                results.erase(results.begin() + static_cast<std::ptrdiff_t>(j));
                delete item;
            } else {
                ++j;
            }
        }
    }
}
