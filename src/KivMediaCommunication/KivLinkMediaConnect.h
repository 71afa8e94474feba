#pragma once
// Unit Kivlinkmediaconnect: connects this PC to the music centre over the
// share's channel.
//
// Connect starts this PC's heartbeat on the share ("ClientConnected", then
// "ClientAlive", KivLinkPresence.h) and looks for the centre's heartbeat every
// KivLinkPingIntervalMs; once connected, at each beat of its own heartbeat
// instead. The result comes by OnConnect on the owner's thread:
//   Connected  the centre's heartbeat moves;
//   NotFound   it did not within KivLinkConnectTimeoutMs (never while
//              searching: SetSearching(true) keeps looking); the heartbeat
//              then says "ClientDisconnected" and the object is idle;
//   Lost       a connected centre stopped beating; the object looks on and
//              reports Connected again when it returns (or NotFound).
// Disconnect ends it all and says "ClientDisconnected".
//
// The named events say the same for a tray agent, one event per happening:
//   OnSearching             looking for the centre began (Connect, a retry, a
//                           loss);
//   OnConnected             the centre answers;
//   OnConnectionLost        a connected centre stopped beating, or looking
//                           ended without finding it (after Retries more
//                           time-outs than the first);
//   OnDisconnectedByDevice  the connected centre said "ClientDisconnected";
//   OnDeviceReappeared      a centre lost or gone answers again (just before
//                           OnConnected);
//   OnAddressNeeded         Connect found no share folder through Drive: the
//                           user has to say where the centre is;
//   OnPasswordNeeded        Connect has a UserName but no Password.
// After the last two Connect answers false and nothing else follows. The
// server fields are what the user configured; on this platform the share is
// reached through the drive table, so they are kept for the settings and the
// dialogs, not dialled.
//
// Thread: the owner's thread for every call and event.

#include "KivMediaCommunication/KivLinkPresence.h"
#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Strings.h"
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
    TNotifyEvent OnSearching;
    TNotifyEvent OnConnected;
    TNotifyEvent OnConnectionLost;
    TNotifyEvent OnDisconnectedByDevice;
    TNotifyEvent OnDeviceReappeared;
    TNotifyEvent OnPasswordNeeded;
    TNotifyEvent OnAddressNeeded;

    // What the user configured (KivLinkMediaSettings.h).
    std::string ServerAddress;  // the server to connect to: an IP address or a name
    std::string ShareName;
    std::string ServerName;
    std::string IpAddress;  // the address entered last
    std::string UserName;
    std::string Password;  // held in memory only; never traced
    char Drive = 0;        // the share's drive letter; 0 = the configured share drive
    int Retries = 0;       // time-outs to look on after the first before giving up
    TStringList IpPool;    // the centre's addresses, IpPool[i] for MacPool[i]
    TStringList MacPool;

private:
    enum class TState { Idle, Connecting, Connected };

    void HandleMessage(Platform::TMessage& message) override;
    void Check();
    void Report(TKivLinkConnectResult result);
    void Fire(const TNotifyEvent& event);
    void StartLooking(uint64_t now);

    TState m_State = TState::Idle;
    bool m_Searching = false;
    uint64_t m_Since = 0;  // Platform::Clock ticks when looking (again) began
    int m_RetriesLeft = 0;
    bool m_WasLost = false;  // a connected centre went away; its return is a reappearance
    std::string m_Share;
    TKivLinkHeartbeat m_Heartbeat{KivLinkPcPresenceName(), TKivLinkRole::Pc};
    TKivLinkPresenceMonitor m_Centre{KivLinkCentrePresenceName};
    Platform::TMessageWindow m_Window;
};
