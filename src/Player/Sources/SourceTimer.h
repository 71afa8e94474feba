#pragma once
// TSourceTimer: a repeating timer of the panel's source model on a message
// window of the calling thread. It runs on the suite's clock, so tests drive
// it with the fake clock and a message pump.
//
// Thread: the thread that made it; OnTimer runs from that thread's loop.

#include <cstdint>

#include "Platform/Classes/Method.h"
#include "Platform/Messaging/Messaging.h"

class TSourceTimer : private Platform::TMessageHandler {
public:
    explicit TSourceTimer(uint32_t intervalMs) : m_Interval(intervalMs) {}
    ~TSourceTimer() override { Stop(); }
    TSourceTimer(const TSourceTimer&) = delete;
    TSourceTimer& operator=(const TSourceTimer&) = delete;

    // Starting a running timer starts its interval afresh.
    void Start();
    void Stop();
    bool GetEnabled() const { return m_Enabled; }
    uint32_t GetInterval() const { return m_Interval; }

    // Sender: nullptr (the timer is no object of the class library).
    TNotifyEvent OnTimer;

private:
    void HandleMessage(Platform::TMessage& message) override;

    uint32_t m_Interval;
    bool m_Enabled = false;
    Platform::TMessageWindow m_Window;  // made on first start
};
