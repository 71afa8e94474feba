#pragma once
// Presence on the music centre's channel: a participant's heartbeat, written
// on a timer of the owner's thread, and the judgement whether another
// participant is there from its heartbeat.
//
// Clocks of a PC and a centre are not comparable, so a heartbeat carries no
// time: a participant counts as present once its sequence number has been
// seen to move, for KivLinkHeartbeatBoundMs after the last move of this
// reader's own clock, unless it said "ClientDisconnected".

#include <cstdint>
#include <functional>
#include <string>

#include "KivMediaCommunication/KivLinkShare.h"
#include "Platform/Messaging/Messaging.h"

inline constexpr uint32_t KivLinkHeartbeatIntervalMs = 1000;
// Four missed beats: a loaded machine stalls for a beat or two, a dead one
// stops for good.
inline constexpr uint32_t KivLinkHeartbeatBoundMs = 4 * KivLinkHeartbeatIntervalMs;

// The id this process writes under: records it wrote are not reported back to
// it. Made once per process.
const TGUID& KivLinkClientId();
// This PC's presence name, kept in the registry so that every run of the
// suite beats the same file ("pc-<GUID>").
std::string KivLinkPcPresenceName();

class TKivLinkHeartbeat : private Platform::TMessageHandler {
public:
    TKivLinkHeartbeat(std::string presenceName, TKivLinkRole role);
    ~TKivLinkHeartbeat() override;
    TKivLinkHeartbeat(const TKivLinkHeartbeat&) = delete;
    TKivLinkHeartbeat& operator=(const TKivLinkHeartbeat&) = delete;

    // Owner's thread. Writes "ClientConnected" now and "ClientAlive" every
    // intervalMs after. False when the share cannot be written (it keeps
    // trying on the timer).
    bool Start(const std::string& shareFolder, uint32_t intervalMs = KivLinkHeartbeatIntervalMs);
    // Stops beating; with TStopKind::SayDisconnected the last beat says so,
    // with Silent the heartbeat simply stops, as a lost link would.
    enum class TStopKind { SayDisconnected, Silent };
    void Stop(TStopKind kind);
    bool Running() const { return m_Running; }

    // Runs after every beat of the timer, on the owner's thread: work that
    // needs doing about once a second rides on the beat's wake-up.
    std::function<void()> OnBeat;

private:
    void HandleMessage(Platform::TMessage& message) override;
    bool Beat(TKivLinkPresenceState state);

    std::string m_Name;
    TKivLinkRole m_Role;
    std::string m_Share;
    uint64_t m_Sequence = 0;
    bool m_Running = false;
    Platform::TMessageWindow m_Window;
};

class TKivLinkPresenceMonitor {
public:
    explicit TKivLinkPresenceMonitor(std::string presenceName, uint32_t boundMs = KivLinkHeartbeatBoundMs);

    // One look at the heartbeat at nowTicks (Platform::Clock); answers
    // whether the participant counts as present.
    bool Check(const TKivLinkShare& share, uint64_t nowTicks);
    void Reset();

private:
    std::string m_Name;
    uint32_t m_BoundMs;
    bool m_Seen = false;
    bool m_Moved = false;
    uint64_t m_LastSequence = 0;
    TGUID m_LastWriter;
    uint64_t m_LastMove = 0;
};
