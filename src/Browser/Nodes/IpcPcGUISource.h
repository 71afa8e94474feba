#pragma once
// TIpcPcGUISource: the browser's full bus node. On top of the on-screen key
// layer it links the browser with the panel "Velmor", the PC navigator
// "ZeVovodadez", the guide ("KivGuide"), the configuration programs
// ("VoRuConfig", "SystemConfig"), the other browsers and the tray agent
// "Tray": it follows their notifications, reads their "GUI" records,
// publishes its own "GUI" (80 bytes) and file-copy progress, and sends them
// the few commands the browser issues.
//
// Commands added when the client first attaches (sizes in bytes, others are
// ignored): "Info" and "Mode" exactly 16, "OnGUI" (from Velmor or the
// navigator), "OnMusicDatabaseChanged" >= 4, "OnMusicDatabaseUpdateRequest"
// >= 4, "OnConfigurationChanged", "OnRBDistributing" exactly 4 while open,
// "OnLocallySelected" exactly 4 while open and only from this node's proxy
// (a client named this node's name + "Proxy"...), "OnAudioVideo" exactly 25,
// "OverScanChanged" exactly 16, "NavigatorBlank" >= 4, "DeactivateSound"
// exactly 0, "ipcCancelFileCopy" and "ipcSynchronizationFinished" only from
// "Tray".
// "Open" is handled only with exactly 25 bytes (own property "SourceOpen").
// The navigator is addressed by its id only while it is attached.
//
// Thread: the bus's thread.

#include <array>
#include <cstdint>
#include <string>

#include "Browser/Nodes/IpcOnScreenPcGUISource.h"

using TIpcKeyInfoEvent = TMethod<void(TObject* Sender, int32_t KeySender, int32_t Extra, int32_t Key)>;
using TIpcClientIdEvent = TMethod<void(TObject* Sender, uint32_t ClientId)>;
using TIpcBoolEvent = TMethod<void(TObject* Sender, bool Value)>;
using TIpcPayloadEvent = TMethod<void(TObject* Sender, std::span<const uint8_t> Payload)>;

// A window of another program as the suite names it: -1 for none.
using TIpcWindow = int64_t;

class TIpcPcGUISource : public TIpcOnScreenPcGUISource {
public:
    explicit TIpcPcGUISource(TComponent* owner);
    // The node under clientName, of types clientName + ";" + its types.
    static TIpcPcGUISource* CreateNamed(TComponent* owner, const std::string& clientName);

    // ---- for the browser form ----
    // The Gui record's fields the form sets; PublishGui derives +0.
    TIpcBrowserGui& Gui() { return m_Gui; }
    void PublishGui();
    void SetGuiViewShown(int32_t value);
    std::array<int32_t, 2>& FileCopyProgress() { return m_FileCopyProgress; }
    void PublishFileCopyProgress();
    void NotifyRandom(uint8_t value);
    void Synchronize();
    void Intro();
    void Outtro();
    void VolumeDown();
    void VolumeUp();
    void ReactivateNavigator();
    // The panel's edge rectangle; zeros unless the panel answers exactly 16 bytes.
    void GetEdgeWindows(std::array<uint8_t, EdgeWindowsSize>& edges);
    bool HasConfigWindow() const { return m_ConfigWindow != -1; }
    void SetFastWind(bool value);

    uint32_t GetVelmorId() const { return m_VelmorId; }
    uint32_t GetNavigatorId() const { return m_NavigatorId; }
    TIpcWindow GetGuideWindow() const { return m_GuideWindow; }
    bool GetGuideOpen() const { return m_GuideOpen; }
    TIpcWindow GetConfigWindow() const { return m_ConfigWindow; }
    bool GetDistributing() const { return m_Distributing; }
    bool GetLocallySelected() const { return m_LocallySelected; }
    bool GetFastWind() const { return m_FastWind; }
    int32_t GetVelmorWindow() const { return m_VelmorWindow; }
    int32_t GetVelmorValue() const { return m_VelmorValue; }
    int32_t GetPanelWindow() const { return m_PanelWindow; }
    bool GetPanelAbove() const { return m_PanelAbove; }
    bool GetPanelFlag() const { return m_PanelFlag; }
    const std::array<uint8_t, AudioVideoSize>& GetAudioVideo() const { return m_AudioVideo; }
    const std::array<uint8_t, OverScanSize>& GetOverScan() const { return m_OverScan; }

    TNotifyEvent OnGuideClosed;
    TNotifyEvent OnGuideOpened;
    TNotifyEvent OnConfigClosed;
    TNotifyEvent OnConfigOpened;
    TIpcKeyInfoEvent OnInfo;
    TIpcKeyInfoEvent OnMode;
    TNotifyEvent OnMusicDatabaseChanged;
    TIpcPayloadEvent OnMusicDatabaseUpdateRequest;
    TNotifyEvent OnConfigurationChanged;
    TIpcClientIdEvent OnBrowserDestroyed;
    TNotifyEvent OnGuiChanged;
    TNotifyEvent OnNavigatorClosed;
    TIpcPayloadEvent OnAudioVideo;
    TIpcPayloadEvent OnOverScanChanged;
    TIpcBoolEvent OnNavigatorBlank;
    TNotifyEvent OnDistributing;
    TIpcBoolEvent OnLocallySelected;
    TNotifyEvent OnDeactivateSound;
    TIpcBoolEvent OnNavigatorChanged;
    TNotifyEvent OnCancelFileCopy;
    TNotifyEvent OnSynchronizationFinished;

protected:
    void DoCreate() override;
    void DoOpen() override;
    void IpcOpen(TObject* sender, PKivIpcMessage message) override;
    void IpcClose(TObject* sender, PKivIpcMessage message) override;
    void IpcOnOpen(TObject* sender, PKivIpcMessage message) override;
    void IpcOnClose(TObject* sender, PKivIpcMessage message) override;
    void IpcOnDestroy(TObject* sender, PKivIpcMessage message) override;
    int RepeatInterval(int32_t count, uint32_t commandId) override;

    virtual void IpcDeactivateSound(TObject* sender, PKivIpcMessage message);
    virtual void IpcInfo(TObject* sender, PKivIpcMessage message);
    virtual void IpcMode(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnGUI(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnAudioVideo(TObject* sender, PKivIpcMessage message);
    virtual void IpcOverScanChanged(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnRBDistributing(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnLocallySelected(TObject* sender, PKivIpcMessage message);
    virtual void IpcNavigatorBlank(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnMusicDatabaseChanged(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnMusicDatabaseUpdateRequest(TObject* sender, PKivIpcMessage message);
    virtual void IpcOnConfigurationChanged(TObject* sender, PKivIpcMessage message);
    virtual void IpcCancelFileCopy(TObject* sender, PKivIpcMessage message);
    virtual void IpcSynchronizationFinished(TObject* sender, PKivIpcMessage message);

    // The first top-level window of that class and caption (empty: any), -1
    // when none.
    virtual TIpcWindow FindWindowOf(const std::string& className, const std::string& caption);
    TIpcWindow FindConfigWindow();
    // A client's 72-byte "GUI", zero-filled when missing.
    TIpcForeignGui ReadGui(uint32_t clientId);
    bool IsFrom(PKivIpcMessage message, const char* clientName);
    void ClearPanel();
    // A call without payload whose reply is dropped, while attached.
    void CallAndForget(uint32_t targetId, const char* command);

    uint32_t m_VelmorId = 0;
    uint32_t m_NavigatorId = 0;
    TIpcWindow m_GuideWindow = -1;
    bool m_GuideOpen = false;
    TIpcWindow m_ConfigWindow = -1;
    bool m_Distributing = false;
    bool m_LocallySelected = false;
    bool m_FastWind = false;
    int32_t m_VelmorWindow = 0;
    int32_t m_VelmorValue = 0;
    TIpcBrowserGui m_Gui{};
    int32_t m_PanelWindow = 0;
    bool m_PanelAbove = false;
    bool m_PanelFlag = false;
    std::array<uint8_t, AudioVideoSize> m_AudioVideo{};
    std::array<uint8_t, OverScanSize> m_OverScan{};
    std::array<int32_t, 2> m_FileCopyProgress{};

private:
    bool m_CommandsAdded = false;
};
