#include "KivMediaCommunication/KivLinkMediaJobs.h"

#include <chrono>

namespace {

// Posted to the control's window when a job has finished.
constexpr uint32_t JobDoneMessage = Platform::WM_USER + 1;

}  // namespace

TKivCustomJobControl::TKivCustomJobControl(TKivObjects* objects, TKivJobDispatch& dispatch)
    : TKivObject(objects), m_Dispatch(dispatch) {
    // Without a window results still arrive through Wait.
    m_Window.Create(*this);
    m_Worker = std::thread([this] { WorkerLoop(); });
}

TKivCustomJobControl::~TKivCustomJobControl() {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Terminated = true;
        m_Canceled = true;
    }
    m_Changed.notify_all();
    if (m_Worker.joinable())
        m_Worker.join();
    m_Window.Destroy();
}

bool TKivCustomJobControl::Execute(int64_t param, void* data) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_State != TState::Idle || m_Terminated)
            return false;
        m_State = TState::Queued;
        m_Canceled = false;
        m_Param = param;
        m_Data = data;
    }
    m_Changed.notify_all();
    return true;
}

void TKivCustomJobControl::Cancel() {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_State == TState::Queued || m_State == TState::Running)
        m_Canceled = true;
}

bool TKivCustomJobControl::Busy() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_State != TState::Idle;
}

bool TKivCustomJobControl::Canceled() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Canceled;
}

bool TKivCustomJobControl::Terminated() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Terminated;
}

bool TKivCustomJobControl::Wait(uint32_t timeoutMs) {
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_State == TState::Idle || m_State == TState::Done; });
    }
    Deliver();
    return !Busy();
}

void TKivCustomJobControl::Deliver() {
    int64_t param;
    void* data;
    bool canceled;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_State != TState::Done)
            return;
        m_State = TState::Idle;
        param = m_Param;
        data = m_Data;
        canceled = m_Canceled;
    }
    m_Dispatch.Finished(*this, param, data, canceled);
}

void TKivCustomJobControl::HandleMessage(Platform::TMessage& message) {
    if (message.Msg == JobDoneMessage)
        Deliver();
}

void TKivCustomJobControl::WorkerLoop() {
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;) {
        m_Changed.wait(lock, [this] { return m_Terminated || m_State == TState::Queued; });
        if (m_Terminated)
            return;
        m_State = TState::Running;
        int64_t param = m_Param;
        void* data = m_Data;
        lock.unlock();
        try {
            m_Dispatch.Run(*this, param, data);
        } catch (...) {
            // A failing job ends like a finished one; its owner learns the
            // outcome from its own data.
        }
        lock.lock();
        m_State = TState::Done;
        m_Changed.notify_all();
        if (m_Window.Handle() != 0) {
            Platform::TWindowHandle wnd = m_Window.Handle();
            lock.unlock();
            Platform::PostMessage(wnd, JobDoneMessage, 0, 0);
            lock.lock();
        }
    }
}
