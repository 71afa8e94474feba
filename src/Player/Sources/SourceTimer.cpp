#include "Player/Sources/SourceTimer.h"

namespace {
constexpr uintptr_t TimerId = 1;
}  // namespace

void TSourceTimer::Start() {
    if (m_Window.Handle() == 0 && !m_Window.Create(*this))
        return;
    m_Enabled = Platform::SetTimer(m_Window.Handle(), TimerId, m_Interval);
}

void TSourceTimer::Stop() {
    if (m_Enabled && m_Window.Handle() != 0)
        Platform::KillTimer(m_Window.Handle(), TimerId);
    m_Enabled = false;
}

void TSourceTimer::HandleMessage(Platform::TMessage& message) {
    // A tick queued before Stop is dropped.
    if (message.Msg == Platform::WM_TIMER && m_Enabled && OnTimer)
        OnTimer(nullptr);
}
