#pragma once
// TVirtualDevice: KivPlayer's model of one panel source as seen over the bus.
// It owns the source's proxy (TIpcVelmorSourceProxy, following the node
// "Pc"/"Rb" + Name or the suite's PC node of that name), follows whether the
// source is open, active and focused, turns the source's status into the
// short lines of the panel's display, and sends the panel's function keys.
//
// Display text of a status (Activity, Position, MediaPosition):
//   3: "<name> >>"; 4: "<< <name>"; 7: "LOAD" and "TAPE" (a name holding
//   "tape" in any case) or "DISC", then "<name> <>" after the sixth tick;
//   else an optional "RECORD" line (Activity 5), then "<name>-<media> <pos>"
//   (both > 0), the source's formatted text or the name (pos <= 0), or
//   "<name> <pos>". Several lines take turns every CycleMs.
// The GUI record (80 bytes, 20 Int32) the source sends as "OnGUI": ints 0
// and 4 (a window that can take the foreground, its handle in int 4), ints
// 1 and 3 (the source has a window of its own), int 3 alone its view state
// (1 lights Info, 2 Scan). Only the source's own notifications count, and
// only at their least size.
//
// Thread: the bus's thread (the panel's main thread).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Player/Nodes/IpcSourceProxy.h"
#include "Player/Nodes/SourceRecords.h"
#include "Player/Sources/SourceTimer.h"

class TKivIpc;

using TDeviceTextEvent = TMethod<void(TObject* Sender, const std::string& Text)>;
using TDeviceStateEvent = TMethod<void(TObject* Sender, bool State)>;

class TVirtualDevice : public TObject {
public:
    static constexpr uint32_t CycleMs = 1500;
    static constexpr uint32_t GuiSize = 80;
    // CycleDisplay ticks after which a loading source shows "<name> <>".
    static constexpr int LoadTicks = 5;

    // bus may be nullptr: the device then never opens.
    TVirtualDevice(TKivIpc* bus, const std::string& name, TSourceKind kind);
    ~TVirtualDevice() override;

    uint8_t Code = 0;
    int32_t RecordFlags = 0;
    int32_t InfoFlags = 0;
    int32_t FunctionFlags = 0;

    const std::string& GetName() const { return m_Name; }
    TSourceKind GetKind() const { return m_Kind; }
    bool GetOpened() const { return m_Opened; }
    virtual bool GetActive() const { return m_Active; }
    virtual bool GetFocused() const { return m_Focused; }
    // Only while opened and on a change.
    virtual void SetActive(bool value);
    // Only while opened and active and on a change.
    virtual void SetFocused(bool value);
    const std::string& GetDisplayName() const { return m_DisplayName; }
    void SetDisplayName(const std::string& text) { m_DisplayName = text; }

    // Gives the foreground to the source's window (GUI ints 0 and 4) while
    // that window exists; false otherwise.
    virtual bool ActivateWindow();
    virtual bool HasWindow() const;

    int32_t AudioType();
    int32_t AudioMode();
    void ToggleAudio();
    void SendInfo();
    void SendRandom();
    void SendRecord();
    void SendScan();
    void SendSound();
    // Calls "Minimize" on the source; true when it answered.
    bool Minimize();
    // The source's name id while attached, else 0.
    uint32_t SourceId();

    // The proxy's OnStatus runs StatusChanged, which shows the source's
    // published status through ShowStatus.
    void StatusChanged(TObject* sender);
    void ShowStatus(const TSourceStatus& status);
    void CycleDisplay(TObject* sender);
    void GuiChanged(const std::array<int32_t, GuiSize / 4>& gui);
    void RandomChanged(uint8_t state);
    void AudioChanged(TObject* sender);

    const std::vector<std::string>& GetLines() const { return m_Lines; }
    const std::array<int32_t, GuiSize / 4>& GetGui() const { return m_Gui; }
    bool GetCycling() const { return m_CycleTimer.GetEnabled(); }
    TIpcVelmorSourceProxy* GetProxy() const { return m_Proxy; }

    TDeviceStateEvent OnActiveChanged;  // State: the old Active
    TNotifyEvent OnFocusChanged;
    TDeviceTextEvent OnDisplayText;
    TNotifyEvent OnAudioChanged;
    TDeviceStateEvent OnInfo;
    TDeviceStateEvent OnRandom;
    TDeviceStateEvent OnScan;

protected:
    virtual void DoActivate();
    virtual void DoDeactivate();

private:
    void ProxyOpened(TObject* sender);
    void ProxyClosed(TObject* sender);
    void IpcOnGui(TObject* sender, PKivIpcMessage message);
    void IpcOnRandom(TObject* sender, PKivIpcMessage message);
    bool FromSource(PKivIpcMessage message, uint32_t minSize);
    void SendFunctionKey(const char* command);
    void Fire(const TDeviceStateEvent& event, bool state);

    std::string m_Name;
    TSourceKind m_Kind;
    std::string m_DisplayName;
    bool m_Opened = false;
    bool m_Active = false;
    bool m_Focused = false;
    int32_t m_Activity = 0;
    std::array<int32_t, GuiSize / 4> m_Gui{};
    std::vector<std::string> m_Lines;
    int32_t m_LineIndex = 0;
    TSourceTimer m_CycleTimer{CycleMs};
    TIpcVelmorSourceProxy* m_Proxy = nullptr;  // owned
};
