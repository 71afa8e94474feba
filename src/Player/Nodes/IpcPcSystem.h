#pragma once
// TIpcPcSystem: KivPlayer's own "System" node, used where no link hardware
// provides one. It maps the PC's master volume and mute onto the Sound
// record: Volume 0..255, Speaker 1 while muted; Bass, Treble, Balance,
// Loudness and Headphone are -1 (not supported), and so are the Option
// record, Timer and EnableCount.
//
// The device: on the platform profile of IsOSVista the volume controller
// (one scalar), otherwise the two-channel mixer; at most one exists. With
// neither (no sound card) the node still runs: sound keys do nothing and
// "Sound" calls are answered with the stored record.
//
// Commands that differ from TIpcSystem:
//   "Sound" >= 36   a Volume (not -1, 0..255, not the stored one) and a
//                   Speaker (not -1, not the stored one; 1 = muted) are written
//                   to the device; answered with the stored record, which the
//                   device's change event brings up to date (and publishes).
//                   A device that cannot be read: no answer.
//   "VolumeUp" / "VolumeDown"  +7 / -7 within 0..255 unless muted, then
//                   unmuted: a volume key while muted only unmutes.
//   "MuteSpeaker"   toggles mute. Every other sound key does nothing.
//   "Timer", "Option", "DebugRavelbusReceive", "DebugRavelbusTransmit":
//                   ignored, calls unanswered.
// "Option" is published also while Option is -1.
//
// Device changes arrive as events on the node's thread (the platform's loop),
// never from another thread.

#include <memory>

#include "Platform/Audio/MasterVolume.h"
#include "Player/Nodes/IpcSystem.h"
#include "Player/Nodes/KivAudioMixer.h"
#include "Player/Nodes/VistaVolumeController.h"

class TIpcPcSystem : public TIpcSystem {
public:
    // volume: the master element to drive; nullptr takes the platform's
    // (OpenMasterVolume).
    explicit TIpcPcSystem(TComponent* owner, std::unique_ptr<Platform::TMasterVolume> volume = nullptr);
    ~TIpcPcSystem() override;

    TKivAudioMixer* GetMixer() const { return m_Mixer.get(); }
    TVistaVolumeController* GetController() const { return m_Controller.get(); }

    void UpdateOption() override;

    // Steps of the volume keys.
    static constexpr int VolumeStep = 7;
    static constexpr int VolumeMax = 255;

protected:
    void DoOpen() override;
    void IpcTimer(TObject* sender, PKivIpcMessage message) override;
    void IpcOption(TObject* sender, PKivIpcMessage message) override;
    void IpcSound(TObject* sender, PKivIpcMessage message) override;
    void IpcSoundKey(TObject* sender, PKivIpcMessage message) override;
    void IpcDebugRavelbusReceive(TObject* sender, PKivIpcMessage message) override;
    void IpcDebugRavelbusTransmit(TObject* sender, PKivIpcMessage message) override;

private:
    bool HasDevice() const { return m_Mixer || m_Controller; }
    // The device's volume (0..255), balance (mixer only) and mute.
    bool ReadDevice(int& volume, int& balance, bool& muted);
    void WriteDevice(int volume, int balance, bool muted);
    void VolumeChanged(TObject* sender);

    std::unique_ptr<TKivAudioMixer> m_Mixer;
    std::unique_ptr<TVistaVolumeController> m_Controller;
};
