#pragma once
// TIpcSystem: the bus node "System", standing for the equipment that owns
// sound and power. Sources ask it before they open or close, it turns every
// source off, and it publishes the sound settings and the equipment's options.
// With the link hardware an outside program provides "System"; without it
// KivPlayer runs TIpcPcSystem, which derives from this class.
//
// Commands (records: SystemRecords.h). A payload shorter than a command
// needs is ignored, and a call of it is not answered:
//   "BeforeOpen"   >= 29 bytes  Allowed 1 unless OnBeforeOpen says otherwise;
//                               announced as "OnBeforeOpen" (33) to all, answered (33)
//   "BeforeClose"  >= 12        the same with "OnBeforeClose" (16)
//   "AllStandby"                OnAllStandby; "Close" to every client of type "Source"
//   "Timer" >= 4, "Option" >= 36, "Sound" >= 36
//                               the event with the record; answered with the stored record
//   sound keys     >= 8         "VolumeDown", "VolumeUp", "BassDown", "BassUp",
//                               "TrebelDown" (so spelled on the bus), "TrebleUp",
//                               "BalanceLeft", "BalanceRight", "Loudness", "MuteSpeaker",
//                               "MuteHeadphone", "SaveSound", "RestoreSound": logged, the
//                               key's event fired
//   "DebugRavelbusReceive" >= 4 EnableCount + 1 for a 1, else - 1; published
//   "DebugRavelbusTransmit" > 12  logged with the telegram's bytes that are present
//
// Properties, each published with a notification of the same bytes to every
// client: "Option"/"OnOption" (not while Option is -1), "Sound"/"OnSound" or
// "OnSoundReset", "Timer"/"OnTimer", "DebugRavelbus"/"OnDebugRavelbus".
//
// Thread: the bus's thread.

#include <cstdint>
#include <span>
#include <string>

#include "Player/Nodes/SystemRecords.h"
#include "SharedIpc/CustomNode.h"

using TSystemBeforeOpenEvent =
    TMethod<void(TObject* Sender, const TSystemBeforeOpen& Request, TSystemBeforeOpen& Reply)>;
using TSystemBeforeCloseEvent =
    TMethod<void(TObject* Sender, const TSystemBeforeClose& Request, TSystemBeforeCloseReply& Reply)>;
using TSystemSoundEvent = TMethod<void(TObject* Sender, const TSystemSound& Data)>;
using TSystemTimerEvent = TMethod<void(TObject* Sender, const TSystemTimer& Data)>;
using TSystemOptionEvent = TMethod<void(TObject* Sender, const TSystemOption& Data)>;
using TSystemSoundKeyEvent = TMethod<void(TObject* Sender, int32_t KeySender, int32_t Extra)>;

class TIpcSystem : public TCustomNode {
public:
    explicit TIpcSystem(TComponent* owner);

    bool GetOpened() const override { return m_Opened; }
    const TSystemOption& GetOption() const { return m_Option; }
    const TSystemSound& GetSound() const { return m_Sound; }
    const TSystemTimer& GetTimer() const { return m_Timer; }
    int32_t GetEnableCount() const { return m_EnableCount; }
    // Store a record without publishing it (the Update operations publish).
    void SetOption(const TSystemOption& option) { m_Option = option; }
    void SetSound(const TSystemSound& sound) { m_Sound = sound; }
    void SetTimer(const TSystemTimer& timer) { m_Timer = timer; }

    virtual void UpdateOption();
    virtual void UpdateSound();
    virtual void UpdateSoundReset();
    virtual void UpdateTimer();
    virtual void UpdateDebugRavelbus();
    // A telegram of the link hardware: while opened and EnableCount is not 0,
    // "OnDebugRavelbusReceive" to the clients of type "DebugRavelbus".
    virtual void ReceiveTelegram(int32_t direction, std::span<const uint8_t> telegram);

    TSystemBeforeOpenEvent OnBeforeOpen;
    TSystemBeforeCloseEvent OnBeforeClose;
    TNotifyEvent OnAllStandby;
    TSystemSoundEvent OnSound;
    TSystemTimerEvent OnTimer;
    TSystemOptionEvent OnOption;
    TSystemSoundKeyEvent OnVolumeUp;
    TSystemSoundKeyEvent OnVolumeDown;
    TSystemSoundKeyEvent OnBassUp;
    TSystemSoundKeyEvent OnBassDown;
    TSystemSoundKeyEvent OnTrebleUp;
    TSystemSoundKeyEvent OnTrebleDown;
    TSystemSoundKeyEvent OnBalanceLeft;
    TSystemSoundKeyEvent OnBalanceRight;
    TSystemSoundKeyEvent OnLoudness;
    TSystemSoundKeyEvent OnMuteSpeaker;
    TSystemSoundKeyEvent OnMuteHeadphone;
    TSystemSoundKeyEvent OnSaveSound;
    TSystemSoundKeyEvent OnRestoreSound;

protected:
    // Opens at once.
    void DoCreate() override;
    // Publishes the four records, then opens.
    void DoOpen() override;
    void DoClose() override;

    virtual void IpcBeforeOpen(TObject* sender, PKivIpcMessage message);
    virtual void IpcBeforeClose(TObject* sender, PKivIpcMessage message);
    virtual void IpcAllStandby(TObject* sender, PKivIpcMessage message);
    virtual void IpcTimer(TObject* sender, PKivIpcMessage message);
    virtual void IpcOption(TObject* sender, PKivIpcMessage message);
    virtual void IpcSound(TObject* sender, PKivIpcMessage message);
    // Every sound key; the command's name tells which (SoundKeyName).
    virtual void IpcSoundKey(TObject* sender, PKivIpcMessage message);
    virtual void IpcDebugRavelbusReceive(TObject* sender, PKivIpcMessage message);
    virtual void IpcDebugRavelbusTransmit(TObject* sender, PKivIpcMessage message);

    // The sound key a message carries ("VolumeUp", ...), "" for none.
    std::string SoundKeyName(PKivIpcMessage message);
    // Logs "<key>\n  Sender: %d; Extra: %d".
    void LogSoundKey(const std::string& key, const TSystemSoundKey& record);
    // Answers a call with a record; nothing for a notification.
    void Answer(PKivIpcMessage message, const void* data, uint32_t size);
    // The log line of UpdateOption.
    void LogOption();
    // Publishes "Option" with "OnOption".
    void PublishOption();

    bool m_Opened = false;
    TSystemOption m_Option{};
    TSystemSound m_Sound{};
    TSystemTimer m_Timer{};
    int32_t m_EnableCount = 0;

private:
    void PublishSound(const char* command);
    TSystemSoundKeyEvent* SoundKeyEvent(const std::string& key);
};
