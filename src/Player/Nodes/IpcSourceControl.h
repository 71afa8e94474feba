#pragma once
// TIpcSourceControl: the bus node "SourceControl" that KivPlayer runs for the
// whole suite. It knows the attached and the open sources (nodes of client
// type "Source"), keeps one focused source, carries out activations with the
// rules of which sources may run together, starts source programs on demand
// and forwards every remote key to the focused source. "System" is asked
// before a source opens ("BeforeOpen") or closes ("BeforeClose").
// TIpcVelmorSourceControl, the variant the panel's source list makes, adds
// "Config" and follows "System", "SystemConfig" and "VoRuConfig".
//
// Commands (records: SourceRecords.h); a shorter payload is ignored and a call
// of it not answered; every handler does nothing while the node is not open:
//   "Focus" >= 8, "Activate" >= 37, "Construct" >= 12, the keys >= 16,
//   "RBSystemRestart" exactly 4, "DebugLowSpeed" exactly 16,
//   "OnRBServerIsRunning", "AllStandby", "Config" (variant).
// Notifications it follows: "OnCreate", "OnOpen", "OnClose", "OnDestroy",
// "OnDied" of sources.
// Property "Focused" (4 bytes), announced as "OnFocused" to every client.
//
// Calls: "BeforeOpen", "BeforeClose" and forwarded key calls wait at most
// ReplyBoundMs (30 s); unanswered they count as allowed (the key call then
// goes back unanswered). "Close" and "Hide" calls wait 5 s, the panel's key
// calls 1 s, falling back to a notification. Every call lets other messages
// in, so no list is walked in place across one.
//
// Files: IpcSourceControl.cpp (life cycle, activation, keys the panel sends),
// IpcSourceControl_Commands.cpp (commands, notifications, the variant).
//
// Thread: the bus's thread; the deferred open and the restart run from the
// node's own timer on that thread.

#include <cstdint>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivTimer.h"
#include "Player/Nodes/SourceRecords.h"
#include "SharedIpc/CustomNode.h"

// How a record goes to a source: as a notification or as a call.
enum class TSourceSend { Notify, Call };

class TIpcSourceControl : public TCustomNode {
public:
    static constexpr int DefaultReplyBoundMs = 30000;
    static constexpr int CloseCallMs = 5000;
    static constexpr int KeyCallMs = 1000;
    static constexpr int DeferredOpenMs = 300;
    static constexpr int StartClientMs = 30000;

    explicit TIpcSourceControl(TComponent* owner);
    ~TIpcSourceControl() override;
    void BeforeDestruction() override;

    bool GetOpened() const override { return m_Opened; }
    uint32_t GetFocused() const { return m_Focused; }
    // Most recently focused first.
    const std::vector<uint32_t>& GetActiveSources() const { return m_ActiveSources; }
    const std::vector<uint32_t>& GetAttachedSources() const { return m_AttachedSources; }
    uint32_t GetLastClosed() const { return m_LastClosed; }
    // The panel notes the source the user closed (0 clears it).
    void SetLastClosed(uint32_t sourceId) { m_LastClosed = sourceId; }
    // The source of the activation held back for the link server, 0 for none.
    uint32_t GetCachedSourceId() const;
    bool HasDeferredOpen() const;
    int GetReplyBoundMs() const { return m_ReplyBoundMs; }
    void SetReplyBoundMs(int ms) { m_ReplyBoundMs = ms; }

    // The panel's operations.
    void ActivateSource(uint32_t sourceId, const TSourceOpen& record, TSourceSend send);
    // nextId: the source to focus next (0 none); mode: the close's Mode.
    void DeactivateSource(uint32_t sourceId, int32_t nextId, int32_t mode, TSourceSend send);
    // Starts the program registered for the source with its parameters as
    // "key=value" words, then calls "Create" on it. False without a
    // registration (nothing starts) or when the start fails.
    bool StartSource(uint32_t sourceId);
    // Closes the source (0: the focused one) and reopens the source that was
    // hidden for it.
    void CloseCurrent(uint32_t sourceId);
    // The key record {sender, target or the focused source, extra, 0} to the
    // target; nothing without one. A call waits KeyCallMs, then notifies.
    void SendSourceKey(uint32_t commandId, int32_t sender, int32_t target, int32_t extra, TSourceSend send);
    void SendDigit(int32_t digit);
    void SendShiftDigit(int32_t digit);
    void SendExit();
    void SendPlay();
    void SendRewind();
    void SendStepDown();
    void SendStepUp();
    void SendStop();
    void SendWind();
    void SendControlBlue();
    void SendControlGreen();
    void SendControlRed();
    void SendControlYellow();

    // Target 0 means the focused source while attached.
    bool SendKeyDeadPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                          int32_t v5) override;
    bool SendKeyDown(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4, int32_t v5) override;
    bool SendKeyPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                      int32_t v5) override;
    bool SendKeyUp(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4, int32_t v5) override;

    TNotifyEvent OnFocusedChanged;
    TNotifyEvent OnSourceOpened;
    TNotifyEvent OnSourceClosed;

protected:
    // Writes the suite's program table, then opens (Open, Close and Destroy
    // only notify, so they may run under the group mutex).
    void DoCreate() override;
    void DoDestroy() override;
    void DoOpen() override;
    void DoClose() override;

    virtual void DoOpenSource(uint32_t sourceId, const TSourceOpen& record, TSourceSend send);
    virtual void DoCloseSource(uint32_t sourceId, const TSourceClose& record, TSourceSend send);
    virtual void DoHideSource(uint32_t sourceId, const TSourceHide& record, TSourceSend send);
    virtual void IpcRBServerReady(TObject* sender, PKivIpcMessage message);
    virtual void IpcFocus(TObject* sender, PKivIpcMessage message);
    virtual void IpcActivate(TObject* sender, PKivIpcMessage message);
    virtual void IpcConstruct(TObject* sender, PKivIpcMessage message);
    virtual void IpcKey(TObject* sender, PKivIpcMessage message);
    virtual void IpcDebugLowSpeed(TObject* sender, PKivIpcMessage message);
    virtual void IpcAllStandby(TObject* sender, PKivIpcMessage message);
    virtual void IpcRBSystemRestart(TObject* sender, PKivIpcMessage message);
    virtual void SetFocused(uint32_t sourceId);

    void IpcOnCreate(TObject* sender, PKivIpcMessage message) override;
    void IpcOnDestroy(TObject* sender, PKivIpcMessage message) override;
    void IpcOnDied(TObject* sender, PKivIpcMessage message) override;
    void IpcOnOpen(TObject* sender, PKivIpcMessage message) override;
    void IpcOnClose(TObject* sender, PKivIpcMessage message) override;

    // Closes or hides the open sources that may not run beside newId.
    void DeactivateOthers(uint32_t newId, int32_t mode);
    // "QTunes", "VoRu", "Photo", "QWaves" for the sources that are hidden
    // rather than closed; "" for the others.
    std::string HiddenSourceNameOf(uint32_t sourceId);
    bool IsSourceActive(uint32_t sourceId);
    std::string NameOf(uint32_t id);
    // A call of at most timeoutMs; reply holds the reply's bytes.
    bool BoundedCall(uint32_t targetId, uint32_t commandId, const void* data, uint32_t size, int timeoutMs,
                     std::vector<uint8_t>& reply);
    void UpdateFocused();

    bool m_Opened = false;
    std::vector<uint32_t> m_AttachedSources;
    std::vector<uint32_t> m_ActiveSources;
    uint32_t m_Focused = 0;
    std::vector<uint8_t> m_CachedActivate;  // a whole message record, empty for none
    uint32_t m_PendingSource = 0;
    TSourceOpen m_PendingOpen{};
    TSourceSend m_PendingSend = TSourceSend::Notify;
    uint32_t m_LastClosed = 0;
    int m_ReplyBoundMs = DefaultReplyBoundMs;

private:
    void SourceOpened(uint32_t sourceId);
    void SourceClosed(uint32_t sourceId);
    void SendOpen(uint32_t sourceId, const TSourceOpen& record, TSourceSend send);
    void SendToSource(uint32_t sourceId, const char* command, const void* data, uint32_t size,
                      TSourceSend send);
    void Activate(PKivIpcMessage message);
    // Target 0: the focused source while attached.
    uint32_t KeyTarget(uint32_t targetId) const;
    void DeferredOpen(TObject* sender, int64_t time, intptr_t tag);
    void RestartSystem(TObject* sender, int64_t time, intptr_t tag);
    TKivTimerEvent DeferredOpenEvent() {
        return TKivTimerEvent::Bind(this, &TIpcSourceControl::DeferredOpen);
    }
    TKivTimerEvent RestartEvent() { return TKivTimerEvent::Bind(this, &TIpcSourceControl::RestartSystem); }

    TKivMessageWindow* m_TimerWindow = nullptr;  // owned
    TKivTimer* m_Timer = nullptr;                // owned
};

class TIpcVelmorSourceControl : public TIpcSourceControl {
public:
    explicit TIpcVelmorSourceControl(TComponent* owner);

    bool GetSystemOpen() const { return m_SystemOpen; }
    bool GetSystemConfigOpen() const { return m_SystemConfigOpen; }
    bool GetVoRuConfigOpen() const { return m_VoRuConfigOpen; }

    TNotifyEvent OnSystemOpened;
    TNotifyEvent OnSystemClosed;
    TNotifyEvent OnConfigOpened;
    TNotifyEvent OnConfigClosed;

protected:
    void IpcOnOpen(TObject* sender, PKivIpcMessage message) override;
    void IpcOnClose(TObject* sender, PKivIpcMessage message) override;
    // Closes the open configuration program, or starts and opens one.
    virtual void IpcConfig(TObject* sender, PKivIpcMessage message);

private:
    // Sets the flag of the sender's watched node; the event to fire.
    TNotifyEvent* Follow(uint32_t senderId, bool open);

    bool m_SystemOpen = false;
    bool m_SystemConfigOpen = false;
    bool m_VoRuConfigOpen = false;
};
