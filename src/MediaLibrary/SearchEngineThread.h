#pragma once
// The worker of TSearchEngineWrapper: runs one search in the mode it is
// started with, appends the found files to the wrapper's results, reads the
// tags of new and changed files and posts progress and the end to the
// wrapper's window.
//
// Progress pacing: silent for 500 ms after the thread starts and again after
// the file-information pass starts; then at most one progress message is in
// flight, and of the reports the first for each new folder and every 25th in
// a row within one folder go out. Ticks come from Platform::Clock().
//
// Thread: Start, StopSearch and the destructor are called on the main
// thread; everything else runs on the search thread (tests call the report
// functions directly on a thread that is not started).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "MediaLibrary/SearchEngine.h"
#include "MediaLibrary/SearchEngineWrapper.h"
#include "Platform/Classes/Thread.h"

inline constexpr uint64_t SearchQuietMs = 500;
inline constexpr int SameFolderReportStep = 25;

class TSearchEngineThread : public TThread {
public:
    explicit TSearchEngineThread(TSearchEngineWrapper* owner);
    ~TSearchEngineThread() override;

    // Stores the mode and runs the thread.
    void Start(uint8_t mode);
    // Any thread: asks the work to end as soon as it can.
    void StopSearch();
    bool GetFinished() const { return m_Finished.load(); }
    bool GetStopRequested() const { return m_StopRequested.load(); }

    void SetPostEnd(bool v) { m_PostEnd = v; }
    void SetRecursive(bool v) { m_Recursive = v; }
    void SetReadInfo(bool v) { m_ReadInfo = v; }

    // Engine events and the pass's report (search thread).
    void FileFound(TObject* sender, const std::string& folder, const TSearchRec& entry);
    void FolderFound(TObject* sender, const std::string& folder);
    void FileProcessed(const std::string& path);
    // path names a file; its folder is reported.
    void ReportProgress(const std::string& path, uint32_t message);

    // The remaining time of the pass: (found / processed - 1) x elapsed ms,
    // rounded, at most UnknownRemainingMs; UnknownRemainingMs when nothing
    // was processed yet.
    static int32_t EstimateRemainingMs(int found, int processed, uint64_t elapsedMs);

    // For tests driving the reports without running the thread.
    void SetTicks(uint64_t start, uint64_t infoStart) {
        m_StartTick = start;
        m_InfoStartTick = infoStart;
    }
    void SetCounters(int found, int folders, int processed) {
        m_FoundCount = found;
        m_FolderCount = folders;
        m_ProcessedCount = processed;
    }
    int GetFoundCount() const { return m_FoundCount; }

protected:
    void Execute() override;

private:
    void DoCompleteSearch();
    void DoUpdateSearch();
    void DoDragDropSearch();
    void ReadFileInformation();
    // WM_SEARCH_END to the wrapper's window while it is open; completed false
    // reports a stop.
    void PostEnd(bool completed);
    void SetEngine(TSearchEngine* engine);

    TSearchEngineWrapper* m_Owner;      // not owned
    std::mutex m_EngineLock;            // guards m_Engine against StopSearch
    TSearchEngine* m_Engine = nullptr;  // not owned; the walking engine
    TStringList m_MaskList;
    TStringList m_DriveList;
    int m_FoundCount = 0;
    int m_FolderCount = 0;
    int m_ProcessedCount = 0;
    std::atomic<bool> m_StopRequested{false};
    std::atomic<bool> m_Finished{false};
    bool m_WalkFailed = false;  // the update walk raised (search thread only)
    uint8_t m_Mode = 0;
    uint64_t m_InfoStartTick = 0;
    uint64_t m_StartTick = 0;
    bool m_PostEnd = false;
    bool m_Recursive = false;
    bool m_ReadInfo = false;
    int m_SameFolderCount = 0;
};
