#pragma once
// The class library's critical section: a recursive lock within one process.

#include <mutex>

#include "Platform/Classes/Object.h"

class TCriticalSection : public TObject {
public:
    void Enter() { m_Lock.lock(); }
    void Leave() { m_Lock.unlock(); }
    bool TryEnter() { return m_Lock.try_lock(); }
    void Acquire() { Enter(); }
    void Release() { Leave(); }

    // std::lock_guard support.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex m_Lock;
};
