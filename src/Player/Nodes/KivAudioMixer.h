#pragma once
// TKivAudioMixer: the master volume as a level and a balance over the two
// channels of the platform's master element.
//
// Reading: channels A and B (0..65535; a missing one takes the other's value);
// A < B: Level := B, Balance := A * 10000 / B - 10000; otherwise Level := A,
// Balance := 10000 - B * 10000 / A (0 when A is 0); then Level := Level * 255 /
// 65535. Neither channel: Level and Balance 0. Muted := the mute control is
// not 0, negated for an inverted control; without a mute control, not muted.
//
// Writing: Level clamped to 0..255, V := Level * 65535 / 255; Balance < 0:
// B := max(V, 255), A := (Balance + 10000) * B / 10000; Balance 0: A := B :=
// V; Balance > 0: A := max(V, 255), B := A * (10000 - Balance) / 10000; both
// clamped to 0..65535. max(V, 255) keeps a panned channel audible at level 0
// (as this mixer has always written it). Nothing is written without the first
// channel. Muting happens before the levels are written and unmuting after
// them, also for an inverted control (a playback switch goes off first and on
// last), so a change never plays a burst at a level on its way; a mixer
// without a mute control keeps its mute state.
//
// Integer arithmetic throughout, truncating as the mixer's own units do.
//
// Thread: the thread that made it (change events come from its loop).

#include <memory>
#include <vector>

#include "Platform/Audio/MasterVolume.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"
#include "Player/Nodes/VistaVolumeController.h"

class TKivAudioMixer : public TObject {
public:
    // The platform's mixers in order: the first whose GetVolume succeeds is
    // kept (Destination its index); the rest are freed. Found tells whether
    // one was.
    explicit TKivAudioMixer(std::vector<std::unique_ptr<Platform::TMasterVolume>> mixers);
    ~TKivAudioMixer() override;

    bool GetVolume(int& level, int& balance, bool& muted);
    bool SetVolume(int level, int balance, TMute mute);

    bool GetFound() const { return m_Volume != nullptr; }
    int GetDestination() const { return m_Destination; }
    int Range = 255;
    // A control or line of the mixer changed, on the owner's loop.
    TNotifyEvent OnChange;

private:
    static bool ReadVolume(Platform::TMasterVolume& volume, int range, int& level, int& balance, bool& muted);

    std::unique_ptr<Platform::TMasterVolume> m_Volume;
    int m_Destination = -1;
};
