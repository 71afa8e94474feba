#include "Platform/Classes/Thread.h"

#include <chrono>
#include <system_error>

TThread::~TThread() {
    Terminate();
    if (m_Thread.joinable())
        m_Thread.join();
}

void TThread::Start() {
    if (m_Started)
        return;
    m_Started = true;
    try {
        m_Thread = std::thread(&TThread::Run, this);
    } catch (const std::system_error& e) {
        m_Started = false;
        throw EThread(std::string("Thread creation error: ") + e.what());
    }
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        m_FatalException = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Finished = true;
    m_Done.notify_all();
}

void TThread::Terminate() {
    m_Terminated.store(true, std::memory_order_release);
}

int TThread::WaitFor() {
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id())
        m_Thread.join();
    return m_ReturnValue;
}

bool TThread::WaitFor(uint32_t timeoutMs) {
    if (!m_Started)
        return true;
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_Finished; });
}

bool TThread::Finished() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Finished || !m_Started;
}
