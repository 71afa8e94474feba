#pragma once
// Unit Kivlinkmediaconnect: connects this PC to the music centre over the
// share's channel.
//
// Connect starts this PC's heartbeat on the share ("ClientConnected", then
// "ClientAlive", KivLinkPresence.h) and looks for the centre's heartbeat every
// KivLinkPingIntervalMs. The result comes by OnConnect on the owner's thread:
//   Connected  the centre's heartbeat moves;
//   NotFound   it did not within KivLinkConnectTimeoutMs (never while
//              searching: SetSearching(true) keeps looking); the heartbeat
//              then says "ClientDisconnected" and the object is idle;
//   Lost       a connected centre stopped beating; the object looks on and
//              reports Connected again when it returns (or NotFound).
// Disconnect ends it all and says "ClientDisconnected".
//
// Thread: the owner's thread for every call and event.

#include "KivMediaCommunication/KivLinkPresence.h"
#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Classes/Method.h"
#include "Platform/Messaging/Messaging.h"

inline constexpr uint32_t KivLinkConnectTimeoutMs = 10000;

enum class TKivLinkConnectResult { Connected, NotFound, Lost };

using TKivLinkConnectEvent = TMethod<void(TObject* Sender, TKivLinkConnectResult Result)>;

class TKivLinkMediaConnect : public TKivComponent, private Platform::TMessageHandler {
public:
    explicit TKivLinkMediaConnect(TComponent* owner = nullptr);
    ~TKivLinkMediaConnect() override;

    // Starts connecting to the configured share; false when there is no share
    // folder to connect through (no event follows then). True while already
    // connecting or connected.
    bool Connect();
    // Ends connecting or the connection; true when there was one.
    bool Disconnect();
    void SetSearching(bool Flag);
    bool GetSearching() const { return m_Searching; }
    bool Connected() const { return m_State == TState::Connected; }

    TKivLinkConnectEvent OnConnect;

private:
    enum class TState { Idle, Connecting, Connected };

    void HandleMessage(Platform::TMessage& message) override;
    void Check();
    void Report(TKivLinkConnectResult result);

    TState m_State = TState::Idle;
    bool m_Searching = false;
    uint64_t m_Since = 0;  // Platform::Clock ticks when looking (again) began
    std::string m_Share;
    TKivLinkHeartbeat m_Heartbeat{KivLinkPcPresenceName(), TKivLinkRole::Pc};
    TKivLinkPresenceMonitor m_Centre{KivLinkCentrePresenceName};
    Platform::TMessageWindow m_Window;
};
