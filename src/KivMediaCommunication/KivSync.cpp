#include "KivMediaCommunication/KivSync.h"

TKivMutex::~TKivMutex() {
    Close();
}

void TKivMutex::Open(const std::string& Name, bool& Existed) {
    Existed = false;
    if (m_Mutex.IsOpen())
        throw EKivAlreadyOpen(this, "Already open", "Open");
    m_Abandoned = false;
    if (m_Mutex.Open(Name, Existed) != Platform::TObjectStatus::Ok) {
        Existed = false;
        throw EKivFailed(this, "Failed to open mutex", "Open");
    }
}

bool TKivMutex::Lock(int TimeoutMs) {
    bool abandoned;
    return Lock(TimeoutMs, abandoned);
}

bool TKivMutex::Lock(int TimeoutMs, bool& Abandoned) {
    Abandoned = false;
    if (!m_Mutex.IsOpen())
        throw EKivNotOpen(this, "Not open", "Lock");
    switch (m_Mutex.Lock(TimeoutMs < 0 ? -1 : TimeoutMs)) {
        case Platform::TLockResult::Locked:
            m_Abandoned = false;
            return true;
        case Platform::TLockResult::Abandoned:
            m_Abandoned = Abandoned = true;
            return true;
        default:
            return false;
    }
}

void TKivMutex::UnLock() {
    m_Mutex.Unlock();
}

bool TKivMutex::GetLocked() const {
    return m_Mutex.LockCount() > 0;
}

void TKivMutex::Close() {
    m_Mutex.Close();
    m_Abandoned = false;
}

TKivEvent::~TKivEvent() {
    Close();
}

void TKivEvent::Open(const std::string& Name, bool Flag1, bool Flag2, bool& Existed) {
    Existed = false;
    if (m_Event.IsOpen())
        throw EKivAlreadyOpen(this, "Already open", "Open");
    if (m_Event.Open(Name, Flag1, Flag2, Existed) != Platform::TObjectStatus::Ok) {
        Existed = false;
        throw EKivFailed(this, "Failed to open event", "Open");
    }
}

void TKivEvent::Signal() {
    if (!m_Event.Signal())
        throw EKivNotOpen(this, "Not open", "Signal");
}

void TKivEvent::Reset() {
    if (!m_Event.Reset())
        throw EKivNotOpen(this, "Not open", "Reset");
}

bool TKivEvent::Wait(int TimeoutMs) {
    if (!m_Event.IsOpen())
        throw EKivNotOpen(this, "Not open", "Wait");
    return m_Event.Wait(TimeoutMs < 0 ? -1 : TimeoutMs);
}

void TKivEvent::Close() {
    m_Event.Close();
}

uint32_t KivWaitForMultipleObjects(const std::vector<Platform::IWaitable*>& Objects, bool WaitAll,
                                   int TimeoutMs) {
    for (Platform::IWaitable* o : Objects) {
        if (auto* event = dynamic_cast<TKivEvent*>(o); event && !event->GetActive())
            return KIV_WAIT_FAILED;
    }
    return Platform::WaitForObjects(std::span<Platform::IWaitable* const>(Objects.data(), Objects.size()),
                                    WaitAll, TimeoutMs < 0 ? -1 : TimeoutMs);
}
