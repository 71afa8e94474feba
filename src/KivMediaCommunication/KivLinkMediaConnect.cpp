#include "KivMediaCommunication/KivLinkMediaConnect.h"

#include "KivMediaCommunication/KivLinkMediaPinger.h"
#include "Platform/System/Clock.h"
#include "Platform/System/NativeFiles.h"

#include <utility>

namespace {

constexpr uintptr_t LookTimer = 1;

}  // namespace

TKivLinkMediaConnect::TKivLinkMediaConnect(TComponent* owner) : TKivComponent(owner, nullptr) {
    m_Window.Create(*this);
    // Connected, the centre is looked at on the own heartbeat's wake-up: an
    // idle connection wakes the program once a second, not five times. Its
    // loss still shows within a beat of the presence bound.
    m_Heartbeat.OnBeat = [this] {
        if (m_State == TState::Connected)
            Check();
    };
}

TKivLinkMediaConnect::~TKivLinkMediaConnect() {
    Disconnect();
    m_Window.Destroy();
}

bool TKivLinkMediaConnect::Connect() {
    if (m_State != TState::Idle)
        return true;
    m_Share = KivLinkShareFolderOnDrive(Drive);
    if (m_Share.empty() || !Platform::IsNativeDirectory(m_Share)) {
        Fire(OnAddressNeeded);
        return false;
    }
    if (!UserName.empty() && Password.empty()) {
        Fire(OnPasswordNeeded);
        return false;
    }
    m_State = TState::Connecting;
    m_WasLost = false;
    m_RetriesLeft = Retries > 0 ? Retries : 0;
    m_Centre.Reset();
    m_Heartbeat.Start(m_Share);
    Platform::SetTimer(m_Window.Handle(), LookTimer, KivLinkPingIntervalMs);
    uint64_t now = Platform::Clock().Ticks();
    // The first look only learns the heartbeat's sequence: presence is a
    // sequence seen to move, so results come from the timer's looks.
    m_Centre.Check(TKivLinkShare(m_Share), now);
    StartLooking(now);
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

void TKivLinkMediaConnect::Fire(const TNotifyEvent& event) {
    if (event)
        event(this);
}

void TKivLinkMediaConnect::StartLooking(uint64_t now) {
    m_Since = now;
    Fire(OnSearching);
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
                Platform::KillTimer(m_Window.Handle(), LookTimer);
                if (std::exchange(m_WasLost, false))
                    Fire(OnDeviceReappeared);
                // A handler may have disconnected.
                if (m_State != TState::Connected)
                    return;
                Report(TKivLinkConnectResult::Connected);
                if (m_State == TState::Connected)
                    Fire(OnConnected);
            } else if (!m_Searching && now - m_Since > KivLinkConnectTimeoutMs) {
                if (m_RetriesLeft > 0) {
                    --m_RetriesLeft;
                    StartLooking(now);
                    return;
                }
                Disconnect();
                Report(TKivLinkConnectResult::NotFound);
                Fire(OnConnectionLost);
            }
            return;
        case TState::Connected:
            if (!present) {
                m_State = TState::Connecting;
                Platform::SetTimer(m_Window.Handle(), LookTimer, KivLinkPingIntervalMs);
                m_WasLost = true;
                TKivLinkPresence centre;
                bool saidGoodbye = TKivLinkShare(m_Share).ReadPresence(KivLinkCentrePresenceName, centre) &&
                                   centre.State == TKivLinkPresenceState::Disconnected;
                Report(TKivLinkConnectResult::Lost);
                if (m_State == TState::Connecting)
                    Fire(saidGoodbye ? OnDisconnectedByDevice : OnConnectionLost);
                if (m_State == TState::Connecting)
                    StartLooking(now);
            }
            return;
    }
}

void TKivLinkMediaConnect::HandleMessage(Platform::TMessage& message) {
    if (message.Msg == Platform::WM_TIMER && message.WParam == LookTimer)
        Check();
}
