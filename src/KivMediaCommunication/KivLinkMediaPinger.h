#pragma once
// Unit Kivlinkmediapinger: tells when the music centre on a share drive can be
// reached and when it is lost.
//
// Reachable means: the drive is in the drive table and ready, the share's root
// folder exists on it, and the centre's heartbeat in the share's ".kivlink"
// folder moves (KivLinkPresence.h). The pinger looks every KivLinkPingIntervalMs
// on the owner's thread and reports changes only: OnProductReachable when it
// becomes reachable, OnDriveLost when it was reachable and no longer is (the
// drive went away or the centre stopped beating). A drive that never was
// reachable reports nothing.
//
// Thread: the owner's thread for every call and event.

#include "KivMediaCommunication/KivLinkPresence.h"
#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Classes/Method.h"
#include "Platform/Messaging/Messaging.h"

inline constexpr uint32_t KivLinkPingIntervalMs = 250;

class TKivLinkMediaPinger : public TKivComponent, private Platform::TMessageHandler {
public:
    explicit TKivLinkMediaPinger(TComponent* owner = nullptr);
    ~TKivLinkMediaPinger() override;

    // Starts watching the share on Drive (a letter of the drive table); 0
    // stops. The share's root folder is the configured one
    // (GetKivLinkMediaPath) on that drive.
    void SetDrive(char Drive);
    char GetDrive() const { return m_Drive; }
    bool Reachable() const { return m_Reachable; }

    TNotifyEvent OnProductReachable;
    TNotifyEvent OnDriveLost;

private:
    void HandleMessage(Platform::TMessage& message) override;
    void Check();
    bool Look();

    char m_Drive = 0;
    bool m_Reachable = false;
    TKivLinkPresenceMonitor m_Centre{KivLinkCentrePresenceName};
    Platform::TMessageWindow m_Window;
};
