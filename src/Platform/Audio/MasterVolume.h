#pragma once
// The PC's master volume: one mixer element with up to two channel levels and
// a mute control, and change events delivered on the owner's message loop.
//
// Levels are on one scale for every backend, 0..MasterLevelMax; a backend maps
// its own range onto it. The mute control is reported as the backend has it:
// its value (negative when the element has none) and whether it works
// inverted (a playback switch reads 1 while sound plays).
//
// Change events: OnChange runs on the thread that made the object, from its
// message loop (a posted message), after the element changed, whether this
// program or another one changed it. Several changes before the loop comes
// round are delivered as one event; a receiver reads the state it needs. No
// other thread ever calls OnChange.
//
// Thread: the thread that made the object, which must run a message loop.

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Messaging/Messaging.h"

namespace Platform {

constexpr uint32_t MasterLevelMax = 65535;

enum class TMasterChannel { Left = 0, Right = 1 };

struct TMasterState {
    bool HasLeft = false;
    bool HasRight = false;
    uint32_t Left = 0;  // 0..MasterLevelMax
    uint32_t Right = 0;
    int32_t MuteValue = -1;     // the mute control's value; negative: no mute control
    bool MuteInverted = false;  // the control reads 1 while sound plays
};

class TMasterVolume : private TMessageHandler {
public:
    TMasterVolume();
    ~TMasterVolume() override;
    TMasterVolume(const TMasterVolume&) = delete;
    TMasterVolume& operator=(const TMasterVolume&) = delete;

    // Whether a mixer with a readable master element was found.
    virtual bool Found() const = 0;
    // The element's state; false when there is none or the read fails.
    virtual bool Read(TMasterState& state) = 0;
    // Sets one channel (level clamped to MasterLevelMax); false when the
    // channel does not exist or the write fails.
    virtual bool SetLevel(TMasterChannel channel, uint32_t level) = 0;
    // Sets the mute control's raw value; false without a mute control.
    virtual bool SetMuteValue(int32_t value) = 0;

    std::function<void()> OnChange;

protected:
    // Queues one OnChange delivery unless one is queued already. Any thread
    // that owns the loop; safe inside an fd watch.
    void QueueChange();

private:
    void HandleMessage(TMessage& message) override;

    TMessageWindow m_Window;
    bool m_ChangeQueued = false;
};

// The master element "Master" of ALSA's "default" card. On a machine without a
// card (or without such an element) the answer reports Found() false and
// changes nothing.
std::unique_ptr<TMasterVolume> OpenAlsaMasterVolume();

// The platform's master volume: ALSA, unless KIV_AUDIO asks for the null
// backend: "null" finds no mixer (a machine without a card), "null-mixer"
// gives an element in this process's memory (two channels at half level, a
// mute control, not muted) that the volume commands move. Never nullptr.
std::unique_ptr<TMasterVolume> OpenMasterVolume();

}  // namespace Platform
