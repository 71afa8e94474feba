#pragma once
// TVistaVolumeController: the master volume as one scalar and a mute flag,
// over the platform's master element. Levels are 0..MaxLevel on the bus side.
// Setting the volume scales every channel by one factor, so the balance
// between them survives; the loudest channel carries the level.
//
// Thread: the thread that made it (change events come from its loop).

#include <memory>

#include "Platform/Audio/MasterVolume.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"

enum class TMute { Off, On };

class TVistaVolumeController : public TObject {
public:
    // Raises EKivFailed when there is no master element to control (the
    // machine has no sound card), as the volume server fails to be made.
    explicit TVistaVolumeController(std::unique_ptr<Platform::TMasterVolume> volume);
    ~TVistaVolumeController() override;

    // Level / MaxLevel as the scalar; false when the write fails.
    bool SetVolume(int level);
    // Level := round(MaxLevel * scalar); false when the read fails.
    bool GetVolume(int& level, bool& muted);
    // False when the element has no mute control or the write fails.
    bool SetMute(TMute mute);

    int MaxLevel = 255;
    // The element changed (by anybody), on the owner's loop.
    TNotifyEvent OnChange;

private:
    std::unique_ptr<Platform::TMasterVolume> m_Volume;
};
