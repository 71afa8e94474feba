#pragma once
// The favourite writer: writes favourite files and change logs on a thread of
// its own, so that storing a favourites editor never waits for the disk.
//
// Producers hand over a file name and the complete new content of that file
// (or none, to delete the file). A request for a file that is still queued
// replaces the queued one, which moves to the end of the queue: requests for
// different files reach the disk in the order of their last Add, and only the
// newest content of a file is written.
//
// Contents: a TMusicStringList (exactly that class) is written in its stream
// format through its own SaveToFile; any other string list as its text through
// the safe-write path (a temporary file renamed over FileName). Either way FileName holds the old or the
// new content, never a part. File names are the suite's drive paths
// ("C:\...\Favorites.kiv"); an absolute native path is accepted as it stands.
//
// Shutting down (the destructor) writes every request queued before it, then
// ends the thread. A failed request does not stop the writer: it is reported
// and the writer goes on with the next one.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "KivMediaCommunication/KivSync.h"
#include "Platform/Classes/Strings.h"
#include "Platform/Classes/Thread.h"

class TMusicFavoriteThread : public TThread {
public:
    // The outcome of one request, called on the writer thread outside the
    // queue's lock, after the file operation and before the next request is
    // taken. Ok false: Error says why (the file keeps its old content). A
    // delete of a file that does not exist counts as done. Exceptions raised
    // by the report are swallowed.
    using TWriteReport = std::function<void(const std::string& fileName, bool ok, const std::string& error)>;

    // Owner is kept, not used. Starts the thread at once. Raises EKivFailed
    // when the wake-up event cannot be made, EThread when no thread starts.
    explicit TMusicFavoriteThread(TObject* owner, TWriteReport report = {});
    // Writes every pending request, then ends the thread; returns when it has
    // ended.
    ~TMusicFavoriteThread() override;

    // Queues content for fileName; null requests deletion of the file. The
    // writer owns content from here on; a still-queued request for the same
    // name (compared without regard to case) is dropped and its content freed.
    // Any thread; never waits for the disk.
    void Add(const std::string& fileName, std::unique_ptr<TStrings> content);

    TObject* Owner() const { return m_Owner; }
    // Requests that failed so far, and the error of the latest one (empty
    // when none failed). Any thread.
    int GetErrorCount() const;
    std::string GetLastError() const;

protected:
    void Execute() override;

private:
    struct TRequest {
        std::string FileName;
        std::unique_ptr<TStrings> Content;  // null: delete the file
    };

    // Carries out one request; false with error set when it failed.
    static bool Write(const TRequest& request, std::string& error);
    // Takes every queued request in order and carries it out.
    void Drain();

    TObject* m_Owner;
    TWriteReport m_Report;
    mutable TKivLock m_Lock;  // guards m_Queue, m_ErrorCount, m_LastError
    std::deque<TRequest> m_Queue;
    int m_ErrorCount = 0;
    std::string m_LastError;
    TKivEvent m_WakeUp;  // unnamed, auto-reset: one pending signal wakes the writer once
};
