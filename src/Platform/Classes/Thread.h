#pragma once
// The class library's TThread: a thread that runs the virtual Execute once.
//
// Two-step start: a thread is always created suspended; call Start() when the
// descendant is complete (the base constructor cannot run Execute before the
// descendant's members exist). Execute must watch Terminated() and return when it is set. The
// destructor sets Terminated and waits for Execute to return, so a descendant
// whose Execute uses its own members must call Terminate(); WaitFor() in its
// own destructor (the base destructor runs after those members are gone).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Object.h"

class TThread : public TObject {
public:
    TThread() = default;
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts Execute on a new thread; once only. Raises EThread when the
    // system refuses the thread.
    void Start();
    // Asks Execute to end; it does not wait.
    void Terminate();
    bool Terminated() const { return m_Terminated.load(std::memory_order_acquire); }
    // Waits until Execute has returned (at once when never started); answers
    // ReturnValue. Not from the thread itself.
    int WaitFor();
    // Waits at most timeoutMs of real time; true when Execute has returned.
    bool WaitFor(uint32_t timeoutMs);
    bool Finished() const;
    bool Started() const { return m_Started; }

    int GetReturnValue() const { return m_ReturnValue; }
    // The exception that escaped Execute, if any (it does not end the process).
    std::exception_ptr GetFatalException() const { return m_FatalException; }

protected:
    virtual void Execute() = 0;
    void SetReturnValue(int value) { m_ReturnValue = value; }

private:
    void Run();

    std::thread m_Thread;
    std::atomic<bool> m_Terminated{false};
    bool m_Started = false;
    mutable std::mutex m_Lock;
    std::condition_variable m_Done;
    bool m_Finished = false;
    int m_ReturnValue = 0;
    std::exception_ptr m_FatalException;
};
