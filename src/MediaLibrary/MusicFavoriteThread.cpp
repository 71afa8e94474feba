#include "MediaLibrary/MusicFavoriteThread.h"

#include <typeinfo>

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/MusicStringList.h"
#include "Platform/Classes/Stream.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/Text/TextUtils.h"

TMusicFavoriteThread::TMusicFavoriteThread(TObject* owner, TWriteReport report)
    : m_Owner(owner), m_Report(std::move(report)) {
    bool existed = false;
    m_WakeUp.Open("", false, false, existed);
    // Only now: Execute uses the queue, the lock and the event.
    Start();
}

TMusicFavoriteThread::~TMusicFavoriteThread() {
    // Terminated is set after every Add of the owner, and the writer drains
    // the queue once more after it has seen it, so nothing queued is lost.
    Terminate();
    m_WakeUp.Signal();
    WaitFor();
}

void TMusicFavoriteThread::Add(const std::string& fileName, std::unique_ptr<TStrings> content) {
    std::unique_ptr<TStrings> superseded;
    {
        TKivLockGuard guard(m_Lock);
        for (auto it = m_Queue.begin(); it != m_Queue.end(); ++it) {
            if (AnsiCompareText(it->FileName, fileName) == 0) {
                superseded = std::move(it->Content);
                m_Queue.erase(it);
                break;
            }
        }
        m_Queue.push_back(TRequest{fileName, std::move(content)});
    }
    // Freed outside the lock: the writer never waits for a producer's free.
    superseded.reset();
    m_WakeUp.Signal();
}

int TMusicFavoriteThread::GetErrorCount() const {
    TKivLockGuard guard(m_Lock);
    return m_ErrorCount;
}

std::string TMusicFavoriteThread::GetLastError() const {
    TKivLockGuard guard(m_Lock);
    return m_LastError;
}

void TMusicFavoriteThread::Execute() {
    for (;;) {
        m_WakeUp.Wait(-1);
        // Read before draining: a shut-down seen here came after every Add, so
        // this drain takes them all.
        bool stopping = Terminated();
        Drain();
        if (stopping)
            return;
    }
}

void TMusicFavoriteThread::Drain() {
    for (;;) {
        TRequest request;
        {
            TKivLockGuard guard(m_Lock);
            if (m_Queue.empty())
                return;
            request = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        std::string error;
        bool ok = false;
        try {
            ok = Write(request, error);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "Unknown error";
        }
        if (!ok) {
            TKivLockGuard guard(m_Lock);
            ++m_ErrorCount;
            m_LastError = request.FileName + ": " + error;
        }
        request.Content.reset();
        if (m_Report) {
            try {
                m_Report(request.FileName, ok, error);
            } catch (...) {
                // A faulty report must not end the writer.
            }
        }
    }
}

bool TMusicFavoriteThread::Write(const TRequest& request, std::string& error) {
    std::string native = KivNativePath(request.FileName);
    if (native.empty()) {
        error = "No drive holds this path";
        return false;
    }
    if (!request.Content) {
        // A file that is already gone counts as deleted.
        if (Platform::DeleteNativeFile(native))
            return true;
        error = "The file could not be deleted";
        return false;
    }
    TStrings& content = *request.Content;
    if (typeid(content) == typeid(TMusicStringList)) {
        content.SaveToFile(request.FileName);
        return true;
    }
    size_t slash = native.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        Platform::MakeDirs(native.substr(0, slash), 0755);
    TMemoryStream data;
    content.SaveToStream(data);
    // Renamed over the old file rather than deleting it first: a failed rename
    // then leaves the old file instead of none.
    if (!Platform::ReplaceNativeFile(native, data.Memory(), static_cast<size_t>(data.GetSize()))) {
        error = "The file could not be written";
        return false;
    }
    return true;
}
