#pragma once
// Unit Kivjobthread: one job at a time on a worker thread, with its result
// handed back on the owner's thread.
//
// A TKivJobDispatch names the work: Run on the worker thread, Finished on the
// owner's thread (the thread that created the control) once Run has returned.
// Finished arrives through the control's message window when the owner's
// thread dispatches messages, or at once inside Wait. Long work polls
// Canceled() and Terminated() of the control.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Messaging/Messaging.h"

class TKivCustomJobControl;

class TKivJobDispatch : public TObject {
public:
    // Worker thread.
    virtual void Run(TKivCustomJobControl& control, int64_t param, void* data) = 0;
    // The owner's thread, once per job; canceled when Cancel came before Run ended.
    virtual void Finished(TKivCustomJobControl& /*control*/, int64_t /*param*/, void* /*data*/,
                          bool /*canceled*/) {}
};

class TKivCustomJobControl : public TKivObject, private Platform::TMessageHandler {
public:
    // On the owner's thread. dispatch is not owned and must outlive the control.
    TKivCustomJobControl(TKivObjects* objects, TKivJobDispatch& dispatch);
    // Cancels a running job, ends the worker and waits for it; a result not
    // yet delivered is dropped.
    ~TKivCustomJobControl() override;

    // Starts a job with param and data (data is not owned). False while a job
    // is busy.
    bool Execute(int64_t param, void* data);
    // Asks the running job to stop (it polls Canceled).
    void Cancel();
    // The owner's thread: waits up to timeoutMs of real time for the job to
    // end and delivers its result. True when no job is busy afterwards.
    bool Wait(uint32_t timeoutMs);
    // A job runs, or its result has not been delivered yet.
    bool Busy() const;
    bool Canceled() const;
    // The control is going away; jobs must return.
    bool Terminated() const;

private:
    enum class TState { Idle, Queued, Running, Done };

    void WorkerLoop();
    // The owner's thread: hands a finished job's result to the dispatch.
    void Deliver();
    void HandleMessage(Platform::TMessage& message) override;

    TKivJobDispatch& m_Dispatch;
    Platform::TMessageWindow m_Window;
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    TState m_State = TState::Idle;  // guarded by m_Lock
    bool m_Canceled = false;        // guarded by m_Lock
    bool m_Terminated = false;      // guarded by m_Lock
    int64_t m_Param = 0;
    void* m_Data = nullptr;
    std::thread m_Worker;
};
