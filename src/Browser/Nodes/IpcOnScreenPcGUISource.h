#pragma once
// TIpcOnScreenPcGUISource: the source node of a browser that draws its own
// screens. It shapes the remote's key stream before the form sees it:
//   - drops key messages older than MaxKeyAge (by the sender's tick) and the
//     repeats and releases of a key other than the one pressed last;
//   - "Menu" waits 400 ms for "Exit" (Menu, Exit: both, 400 ms after the
//     Exit; Menu, Exit, Exit: neither); a held "Menu" is a long press;
//   - "Digit" 0 without a digit in the last 1500 ms is "Menu" (Extra -1);
//   - a toggle key ("Random", "Repeat") waits 250 ms for a partner: StepUp or
//     Play make it Extra 1, StepDown Extra 0, other keys are swallowed,
//     alone it is Extra 1;
//   - keys with a short and a long meaning (the colour keys, Play, Stop,
//     Menu, Exit, Rewind, Wind) are held back: a release within 500 ms is a
//     short press (Key 0), a repeat a long press (Key 3), 500 ms without
//     either a short press;
//   - a held key repeats on its own: first 400 ms after the first repeat
//     message, then every RepeatInterval ms; the incoming repeats pass on
//     too. A repeat stops on the release, on a stale message and when no
//     message of the held key came for LostReleaseMs (a lost release);
//   - every key from the remote's senders (0, 1, 2, 5) resets the PC
//     navigator's display timeout ("DisplayTimeoutChanged" to it while it is
//     attached).
// Only a press starts a toggle-key or a Menu wait; releases and repeats of
// those keys are consumed, as is any Exit other than a press during the
// wait.
//
// Commands added: "OnDisplayTimeout" >= 8, "Minimize", "SwitchDisplayOutput"
// exactly 1, "AcknowledgeSwitchDisplay". Property "SoundProcessing" (4 bytes).
//
// Thread: the bus's thread; the node's timer runs its callbacks there.

#include <cstdint>
#include <string>
#include <vector>

#include "Browser/Nodes/IpcSource.h"
#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivTimer.h"

using TIpcDisplayTimeoutEvent = TMethod<void(TObject* Sender, bool Active)>;
using TIpcByteEvent = TMethod<void(TObject* Sender, uint8_t Value)>;

// The age in ms beyond which a key message is dropped: 250, or device
// setting 25 once LoadMaxKeyAge has read it. The first node of this class
// reads the setting unless a value was set before.
int32_t GetMaxKeyAge();
void SetMaxKeyAge(int32_t ms);
// Replaces MaxKeyAge by device setting 25 when it holds a value of 0 or more.
void LoadMaxKeyAge();

class TIpcOnScreenPcGUISource : public TIpcPcSource {
public:
    static constexpr int SingleWaitMs = 250;
    static constexpr int MenuExitWaitMs = 400;
    static constexpr int DigitKeepMs = 1500;
    static constexpr int DeferWaitMs = 500;
    static constexpr int RepeatBaseMs = 150;
    static constexpr int LostReleaseMs = 1000;

    explicit TIpcOnScreenPcGUISource(TComponent* owner);
    ~TIpcOnScreenPcGUISource() override;
    void BeforeDestruction() override;

    void SetSoundProcessing(int32_t value);
    int32_t GetSoundProcessing() const { return m_SoundProcessing; }
    const TIpcDisplayTimeout& GetDisplayTimeout() const { return m_DisplayTimeout; }
    // Marks the navigator's display timeout as reset by this browser and
    // tells the navigator; OnDisplayTimeout(false) when it had struck.
    void ResetDisplayTimeout();
    int32_t GetRepeatCount() const { return m_RepeatCount; }
    const std::string& GetDigitText() const { return m_DigitText; }
    bool GetLinkHardware() const { return m_LinkHardware; }

    // Set by the browser form: "Wind" and "Rewind" are not held back.
    bool NoDeferWind = false;
    // The node repeats held keys itself.
    bool AutoRepeat = true;

    TIpcDisplayTimeoutEvent OnDisplayTimeout;
    TNotifyEvent OnMinimize;
    // Sender is nullptr.
    TIpcByteEvent OnSwitchDisplayOutput;
    TNotifyEvent OnAcknowledgeSwitchDisplay;

protected:
    void DoCreate() override;
    void IpcOpen(TObject* sender, PKivIpcMessage message) override;
    void DoReactivate(TObject* sender, PKivIpcMessage message) override;
    void DispatchKey(TObject* sender, PKivIpcMessage message) override;

    virtual void RepeatTick(TObject* sender, int64_t time, intptr_t tag);
    virtual void DeferredTick(TObject* sender, int64_t time, intptr_t tag);
    virtual void SingleTick(TObject* sender, int64_t time, intptr_t tag);
    virtual void MenuExitTick(TObject* sender, int64_t time, intptr_t tag);
    virtual void ClearDigit(TObject* sender, int64_t time, intptr_t tag);
    virtual int RepeatInterval(int32_t count, uint32_t commandId);
    virtual int InitialRepeatDelay() { return 250; }
    virtual bool IsDeferredKey(uint32_t commandId);
    virtual bool GetCombinedValue(uint32_t commandId, int32_t& value);
    virtual bool IsToggleKey(uint32_t commandId);
    virtual bool DropsOtherKeys(uint32_t commandId);
    // The toggle key alone: Extra 1.
    virtual void MarkSinglePress(std::vector<uint8_t>& message);
    virtual void IpcOnDisplayTimeout(TObject* sender, PKivIpcMessage message);
    virtual void IpcMinimize(TObject* sender, PKivIpcMessage message);
    virtual void IpcSwitchDisplayOutput(TObject* sender, PKivIpcMessage message);
    virtual void IpcAcknowledgeSwitchDisplay(TObject* sender, PKivIpcMessage message);

    // The id of the client "ZeVovodadez" while it is attached, else 0.
    uint32_t AttachedNavigatorId();
    bool IsRemoteSender(int32_t sender) const {
        return sender == 0 || sender == 1 || sender == 2 || sender == 5;
    }

    TKivTimer* GetTimer() const { return m_Timer; }
    TKivTimerEvent RepeatEvent() { return Event(&TIpcOnScreenPcGUISource::RepeatTick); }
    TKivTimerEvent DeferredEvent() { return Event(&TIpcOnScreenPcGUISource::DeferredTick); }
    TKivTimerEvent SingleEvent() { return Event(&TIpcOnScreenPcGUISource::SingleTick); }
    TKivTimerEvent MenuExitEvent() { return Event(&TIpcOnScreenPcGUISource::MenuExitTick); }
    TKivTimerEvent ClearDigitEvent() { return Event(&TIpcOnScreenPcGUISource::ClearDigit); }

    int32_t m_LastKeyTick = 0;
    uint32_t m_CurrentKey = 0;
    int32_t m_RepeatCount = 0;
    // Copies of whole key messages (head, payload, 4 zero bytes); empty: none.
    std::vector<uint8_t> m_RepeatMessage;
    std::vector<uint8_t> m_SingleMessage;
    std::vector<uint8_t> m_MenuMessage;
    std::vector<uint8_t> m_ExitMessage;
    std::vector<uint8_t> m_DeferredMessage;
    int32_t m_ExitCount = 0;
    std::string m_DigitText;
    uint32_t m_DeferredKey = 0;
    bool m_DeferredDone = false;
    TIpcDisplayTimeout m_DisplayTimeout{};
    int32_t m_SoundProcessing = 0;
    bool m_LinkHardware = false;
    // When a message of the repeating key last came (local ticks).
    int64_t m_LastHeldTick = 0;

private:
    TKivTimerEvent Event(void (TIpcOnScreenPcGUISource::*method)(TObject*, int64_t, intptr_t)) {
        return TKivTimerEvent::Bind(this, method);
    }
    void After(int ms, const TKivTimerEvent& event, intptr_t tag);
    void StopRepeat();
    // Sends a stored copy through the plain source's dispatch, stamped now.
    void Send(std::vector<uint8_t>& message);
    // The deferred key at once as a short (tag 0) or long (tag 1) press.
    void FireDeferred(intptr_t tag);

    TKivMessageWindow* m_TimerWindow = nullptr;  // owned
    TKivTimer* m_Timer = nullptr;                // owned
};
