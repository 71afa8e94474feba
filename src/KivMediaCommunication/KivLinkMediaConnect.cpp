#include "KivMediaCommunication/KivLinkMediaConnect.h"

#include "KivMediaCommunication/KivLinkMediaPinger.h"
#include "Platform/System/Clock.h"
#include "Platform/System/NativeFiles.h"

namespace {

constexpr uintptr_t LookTimer = 1;

}  // namespace

TKivLinkMediaConnect::TKivLinkMediaConnect(TComponent* owner) : TKivComponent(owner, nullptr) {
    m_Window.Create(*this);
}

TKivLinkMediaConnect::~TKivLinkMediaConnect() {
    Disconnect();
    m_Window.Destroy();
}

bool TKivLinkMediaConnect::Connect() {
    if (m_State != TState::Idle)
        return true;
    m_Share = KivLinkShareFolderOnDrive(0);
    if (m_Share.empty() || !Platform::IsNativeDirectory(m_Share))
        return false;
    m_State = TState::Connecting;
    m_Since = Platform::Clock().Ticks();
    m_Centre.Reset();
    m_Heartbeat.Start(m_Share);
    Platform::SetTimer(m_Window.Handle(), LookTimer, KivLinkPingIntervalMs);
    m_Centre.Check(TKivLinkShare(m_Share), m_Since);
    return true;
}

bool TKivLinkMediaConnect::Disconnect() {
    if (m_State == TState::Idle)
        return false;
    m_State = TState::Idle;
    Platform::KillTimer(m_Window.Handle(), LookTimer);
    m_Heartbeat.Stop(TKivLinkHeartbeat::TStopKind::SayDisconnected);
    return true;
}

void TKivLinkMediaConnect::SetSearching(bool Flag) {
    if (Flag != m_Searching && m_State == TState::Connecting)
        m_Since = Platform::Clock().Ticks();  // the time-out counts from the end of a search
    m_Searching = Flag;
}

void TKivLinkMediaConnect::Report(TKivLinkConnectResult result) {
    if (OnConnect)
        OnConnect(this, result);
}

void TKivLinkMediaConnect::Check() {
    uint64_t now = Platform::Clock().Ticks();
    bool present = m_Centre.Check(TKivLinkShare(m_Share), now);
    switch (m_State) {
        case TState::Idle:
            return;
        case TState::Connecting:
            if (present) {
                m_State = TState::Connected;
                Report(TKivLinkConnectResult::Connected);
            } else if (!m_Searching && now - m_Since > KivLinkConnectTimeoutMs) {
                Disconnect();
                Report(TKivLinkConnectResult::NotFound);
            }
            return;
        case TState::Connected:
            if (!present) {
                m_State = TState::Connecting;
                m_Since = now;
                Report(TKivLinkConnectResult::Lost);
            }
            return;
    }
}

void TKivLinkMediaConnect::HandleMessage(Platform::TMessage& message) {
    if (message.Msg == Platform::WM_TIMER && message.WParam == LookTimer)
        Check();
}
