// TReadFileInformation: the worker that reads tags and checksums of files
// that reached the share, and its queue.

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivMediaCheckSum.h"
#include "MediaLibrary/MusicFileItem.h"
#include "MediaLibrary/PlayerClassEx.h"
#include "MediaLibrary/SearchEngineWrapper.h"
#include "Platform/Text/TextUtils.h"

TReadFileInformation::TReadFileInformation() {
    bool existed = false;
    m_Event.Open("", false, false, existed);
    Start();
}

TReadFileInformation::~TReadFileInformation() {
    Stop();
    ClearResults();
}

void TReadFileInformation::Stop() {
    Terminate();
    m_Event.Signal();
    WaitFor();
}

bool TReadFileInformation::Queued(const std::string& line) const {
    for (int i = 0; i < m_Queue.Count(); ++i)
        if (AnsiSameText(m_Queue.Get(i), line))
            return true;
    return false;
}

void TReadFileInformation::AddFiles(const TStrings& lines) {
    {
        TKivLockGuard guard(m_Lock);
        for (int i = 0; i < lines.Count(); ++i)
            if (!Queued(lines.Get(i)))
                m_Queue.Add(lines.Get(i));
    }
    if (m_UpdateCount == 0)
        m_Event.Signal();
}

void TReadFileInformation::BeginUpdate() {
    if (m_UpdateCount++ == 0)
        m_Lock.Enter();
}

void TReadFileInformation::EndUpdate() {
    if (m_UpdateCount == 0)
        return;
    if (--m_UpdateCount == 0) {
        m_Lock.Leave();
        m_Event.Signal();
    }
}

void TReadFileInformation::ClearResults() {
    TKivLockGuard guard(m_Lock);
    for (TMusicFileItem* item : m_Results) delete item;
    m_Results.clear();
    m_Queue.Clear();
}

const std::vector<TMusicFileItem*>* TReadFileInformation::GetResults() {
    TKivLockGuard guard(m_Lock);
    return m_Busy ? nullptr : &m_Results;
}

bool TReadFileInformation::Busy() {
    TKivLockGuard guard(m_Lock);
    return m_Busy;
}

void TReadFileInformation::Execute() {
    while (!Terminated()) {
        m_Event.Wait(-1);
        TKivLockGuard guard(m_Lock);
        while (!Terminated() && m_Queue.Count() > 0) {
            m_Busy = true;
            const std::string line = m_Queue.Get(0);
            m_Queue.Delete(0);
            TSearchEngineWrapper* wrapper = SearchWrapper;
            m_Lock.Leave();
            std::unique_ptr<TMusicFileItem> item;
            const size_t eq = line.find('=');
            const std::string local = eq == std::string::npos ? line : line.substr(0, eq);
            const std::string device = eq == std::string::npos ? std::string() : line.substr(eq + 1);
            try {
                if (wrapper && !device.empty() && KivFileExists(device)) {
                    if (KivFileExists(local)) {
                        item.reset(wrapper->ReadFileItem(local));
                        if (item)
                            item->Path = device;
                    } else {
                        item.reset(wrapper->ReadFileItem(device));
                    }
                }
            } catch (const std::exception& e) {
                // One unreadable file must not end the reader.
                DWriteLn(this, std::string("ReadFileInformation: ") + e.what());
                item.reset();
            }
            m_Lock.Enter();
            if (item && !TKivMediaCheckSum::IsEmpty(item->Checksum))
                m_Results.push_back(item.release());
            if (m_Queue.Count() == 0) {
                m_Busy = false;
                if (wrapper && wrapper->GetHandle() != 0)
                    Platform::PostMessage(wrapper->GetHandle(), WM_SEARCH_INFO_READY, 0, 1);
            }
        }
    }
}
