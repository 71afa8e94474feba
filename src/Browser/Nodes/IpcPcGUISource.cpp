#include "Browser/Nodes/IpcPcGUISource.h"

#include <cstring>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

namespace {

// The other browsers of the suite, whose end the form is told of.
const char* const BrowserNames[] = {"DoDivEzivu", "VoRu", "VaZozur", "VoZivIvezu", "ZoVav"};

}  // namespace

TIpcPcGUISource::TIpcPcGUISource(TComponent* owner) : TIpcOnScreenPcGUISource(owner) {
    m_LinkHardware = IsKivLinkPcHardwarePresent();
}

TIpcPcGUISource* TIpcPcGUISource::CreateNamed(TComponent* owner, const std::string& clientName) {
    auto* node = new TIpcPcGUISource(owner);
    TKivIpcClient* client = node->GetClient();
    client->SetClientName(clientName);
    client->SetClientTypes(clientName + ";" + client->GetClientTypes());
    return node;
}

// ---------------------------------------------------------------------------
// Life cycle

void TIpcPcGUISource::DoCreate() {
    m_VelmorId = NameId("Velmor");
    m_NavigatorId = AttachedNavigatorId();
    m_GuideWindow = FindWindowOf("TKivGuideForm", "KivGuideForm");
    // Once: the client attaches again whenever its name or types change.
    if (!m_CommandsAdded) {
        m_CommandsAdded = true;
        TKivIpcClient* client = GetClient();
        auto bind = [this](void (TIpcPcGUISource::*method)(TObject*, PKivIpcMessage)) {
            return TKivIpcDispatchEvent::Bind(this, method);
        };
        client->AddCommand("Info", bind(&TIpcPcGUISource::IpcInfo));
        client->AddCommand("Mode", bind(&TIpcPcGUISource::IpcMode));
        client->AddCommand("OnGUI", bind(&TIpcPcGUISource::IpcOnGUI));
        client->AddCommand("OnMusicDatabaseChanged", bind(&TIpcPcGUISource::IpcOnMusicDatabaseChanged));
        client->AddCommand("OnMusicDatabaseUpdateRequest",
                           bind(&TIpcPcGUISource::IpcOnMusicDatabaseUpdateRequest));
        client->AddCommand("OnConfigurationChanged", bind(&TIpcPcGUISource::IpcOnConfigurationChanged));
        client->AddCommand("OnRBDistributing", bind(&TIpcPcGUISource::IpcOnRBDistributing));
        client->AddCommand("OnLocallySelected", bind(&TIpcPcGUISource::IpcOnLocallySelected));
        client->AddCommand("OnAudioVideo", bind(&TIpcPcGUISource::IpcOnAudioVideo));
        client->AddCommand("OverScanChanged", bind(&TIpcPcGUISource::IpcOverScanChanged));
        client->AddCommand("NavigatorBlank", bind(&TIpcPcGUISource::IpcNavigatorBlank));
        client->AddCommand("DeactivateSound", bind(&TIpcPcGUISource::IpcDeactivateSound));
        client->AddCommand("ipcCancelFileCopy", bind(&TIpcPcGUISource::IpcCancelFileCopy));
        client->AddCommand("ipcSynchronizationFinished", bind(&TIpcPcGUISource::IpcSynchronizationFinished));
    }
    m_Distributing = false;
    m_LocallySelected = false;
    int32_t zero = 0;
    SetProperty(OwnId(), NameId("LocallySelected"), &zero, sizeof zero);
    TIpcOnScreenPcGUISource::DoCreate();
}

void TIpcPcGUISource::ClearPanel() {
    m_PanelWindow = 0;
    m_PanelAbove = false;
    m_PanelFlag = false;
}

TIpcForeignGui TIpcPcGUISource::ReadGui(uint32_t clientId) {
    TIpcForeignGui gui{};
    if (clientId != 0)
        GetProperty(clientId, NameId("GUI"), &gui, sizeof gui);
    return gui;
}

void TIpcPcGUISource::DoOpen() {
    ClearPanel();
    m_VelmorId = NameId("Velmor");
    m_NavigatorId = AttachedNavigatorId();
    TIpcForeignGui velmor = ReadGui(m_VelmorId);
    if (m_NavigatorId == 0) {
        m_PanelWindow = velmor.Window;
        m_PanelAbove = velmor.Above == 1 && velmor.Shown == 1;
        m_PanelFlag = velmor.Shown == 1;
    }
    m_VelmorWindow = velmor.Window;
    m_VelmorValue = velmor.Window != 0 ? velmor.Value : 0;
    if (m_NavigatorId != 0) {
        TIpcForeignGui navigator = ReadGui(m_NavigatorId);
        if (navigator.Window != 0) {
            m_PanelWindow = navigator.Window;
            m_PanelAbove = navigator.Shown == 1;
            m_PanelFlag = navigator.Shown == 1;
        }
        GetProperty(m_NavigatorId, NameId("OverScanChanged"), m_OverScan.data(), OverScanSize);
    }
    m_AudioVideo.fill(0);
    TIpcOnScreenPcGUISource::DoOpen();
}

void TIpcPcGUISource::IpcOpen(TObject* sender, PKivIpcMessage message) {
    if (message->Size != ActivationRecordSize)
        return;
    SetProperty(OwnId(), NameId("SourceOpen"), KivIpcLayout::MessagePayload(message).data(),
                ActivationRecordSize);
    TIpcOnScreenPcGUISource::IpcOpen(sender, message);
}

void TIpcPcGUISource::IpcClose(TObject* sender, PKivIpcMessage message) {
    m_Distributing = false;
    m_LocallySelected = false;
    TIpcOnScreenPcGUISource::IpcClose(sender, message);
}

bool TIpcPcGUISource::IsFrom(PKivIpcMessage message, const char* clientName) {
    return message->Sender != 0 && message->Sender == NameId(clientName);
}

TIpcWindow TIpcPcGUISource::FindWindowOf(const std::string& className, const std::string& caption) {
    Platform::Windowing::TDesktopWindow window =
        Platform::Windowing::Backend().FindWindow(className, caption);
    return window != 0 ? static_cast<TIpcWindow>(window) : -1;
}

TIpcWindow TIpcPcGUISource::FindConfigWindow() {
    TIpcWindow window = FindWindowOf("TConfigForm", "");
    return window != -1 ? window : FindWindowOf("TVoRuConfigForm", "");
}

void TIpcPcGUISource::IpcOnOpen(TObject* sender, PKivIpcMessage message) {
    TIpcOnScreenPcGUISource::IpcOnOpen(sender, message);
    if (IsFrom(message, "KivGuide")) {
        m_GuideOpen = true;
        m_GuideWindow = FindWindowOf("TKivGuideForm", "KivGuideForm");
        if (OnGuideOpened)
            OnGuideOpened(this);
    } else if (IsFrom(message, "VoRuConfig") || IsFrom(message, "SystemConfig")) {
        m_ConfigWindow = FindConfigWindow();
        if (OnConfigOpened)
            OnConfigOpened(this);
    } else if (IsFrom(message, "ZeVovodadez")) {
        m_NavigatorId = message->Sender;
        if (OnNavigatorChanged)
            OnNavigatorChanged(this, true);
    }
}

void TIpcPcGUISource::IpcOnClose(TObject* sender, PKivIpcMessage message) {
    TIpcOnScreenPcGUISource::IpcOnClose(sender, message);
    if (IsFrom(message, "Velmor")) {
        if (m_NavigatorId == 0) {
            ClearPanel();
            if (OnGuiChanged)
                OnGuiChanged(this);
        }
    } else if (IsFrom(message, "KivGuide")) {
        m_GuideOpen = false;
        m_GuideWindow = -1;
        if (OnGuideClosed)
            OnGuideClosed(this);
    } else if (IsFrom(message, "VoRuConfig") || IsFrom(message, "SystemConfig")) {
        m_ConfigWindow = -1;
        if (OnConfigClosed)
            OnConfigClosed(this);
    } else if (m_NavigatorId != 0 && message->Sender == m_NavigatorId) {
        m_NavigatorId = 0;
        ClearPanel();
        if (OnNavigatorClosed)
            OnNavigatorClosed(this);
        if (OnGuiChanged)
            OnGuiChanged(this);
        if (OnNavigatorChanged)
            OnNavigatorChanged(this, false);
    }
}

void TIpcPcGUISource::IpcOnDestroy(TObject* sender, PKivIpcMessage message) {
    TIpcOnScreenPcGUISource::IpcOnDestroy(sender, message);
    if (message->Sender == 0 || message->Sender == OwnId())
        return;
    for (const char* name : BrowserNames)
        if (IsFrom(message, name)) {
            if (OnBrowserDestroyed)
                OnBrowserDestroyed(this, message->Sender);
            return;
        }
}

int TIpcPcGUISource::RepeatInterval(int32_t count, uint32_t commandId) {
    if (m_FastWind && (commandId == NameId("Wind") || commandId == NameId("Rewind")))
        return RepeatBaseMs - KivAccelerate(count, 3, 105);
    return TIpcOnScreenPcGUISource::RepeatInterval(count, commandId);
}

// ---------------------------------------------------------------------------
// Commands

void TIpcPcGUISource::IpcDeactivateSound(TObject*, PKivIpcMessage message) {
    if (message->Size == 0 && OnDeactivateSound)
        OnDeactivateSound(this);
}

void TIpcPcGUISource::IpcInfo(TObject*, PKivIpcMessage message) {
    if (message->Size != sizeof(TIpcSourceKey))
        return;
    TIpcSourceKey key = CopyRecord<TIpcSourceKey>(KivIpcLayout::MessagePayload(message));
    if (OnInfo)
        OnInfo(this, key.Sender, key.Extra, key.Key);
}

void TIpcPcGUISource::IpcMode(TObject*, PKivIpcMessage message) {
    if (message->Size != sizeof(TIpcSourceKey))
        return;
    TIpcSourceKey key = CopyRecord<TIpcSourceKey>(KivIpcLayout::MessagePayload(message));
    if (OnMode)
        OnMode(this, key.Sender, key.Extra, key.Key);
}

void TIpcPcGUISource::IpcOnGUI(TObject*, PKivIpcMessage message) {
    if (IsFrom(message, "Velmor")) {
        TIpcForeignGui velmor = ReadGui(message->Sender);
        if (m_NavigatorId == 0) {
            m_PanelWindow = m_VelmorWindow;
            m_PanelAbove = velmor.Above == 1;
            m_PanelFlag = velmor.Shown == 1;
        }
        if (OnGuiChanged)
            OnGuiChanged(this);
    } else if (IsFrom(message, "ZeVovodadez")) {
        TIpcForeignGui navigator = ReadGui(message->Sender);
        m_PanelWindow = navigator.Window;
        m_PanelAbove = navigator.Shown == 1 && navigator.Above == 1;
        m_PanelFlag = navigator.Above == 1;
        if (OnGuiChanged)
            OnGuiChanged(this);
    }
}

void TIpcPcGUISource::IpcOnAudioVideo(TObject*, PKivIpcMessage message) {
    if (message->Size != AudioVideoSize)
        return;
    std::memcpy(m_AudioVideo.data(), KivIpcLayout::MessagePayload(message).data(), AudioVideoSize);
    if (OnAudioVideo)
        OnAudioVideo(this, m_AudioVideo);
}

void TIpcPcGUISource::IpcOverScanChanged(TObject*, PKivIpcMessage message) {
    if (message->Size != OverScanSize)
        return;
    std::memcpy(m_OverScan.data(), KivIpcLayout::MessagePayload(message).data(), OverScanSize);
    if (OnOverScanChanged)
        OnOverScanChanged(this, m_OverScan);
}

void TIpcPcGUISource::IpcOnRBDistributing(TObject*, PKivIpcMessage message) {
    if (message->Size != 4 || !GetOpened())
        return;
    bool value = GetInt32(KivIpcLayout::MessagePayload(message).data()) == 1;
    if (value == m_Distributing)
        return;
    m_Distributing = value;
    if (OnDistributing)
        OnDistributing(this);
}

void TIpcPcGUISource::IpcOnLocallySelected(TObject*, PKivIpcMessage message) {
    if (message->Size != 4 || !GetOpened())
        return;
    std::string proxy = GetClient()->GetClientName() + "Proxy";
    std::string sender = GetIpc()->IdToName(message->Sender);
    if (sender.size() < proxy.size() || !SameText(sender.substr(0, proxy.size()), proxy))
        return;
    bool value = GetInt32(KivIpcLayout::MessagePayload(message).data()) == 1;
    if (value == m_LocallySelected)
        return;
    m_LocallySelected = value;
    if (OnLocallySelected)
        OnLocallySelected(this, value);
}

void TIpcPcGUISource::IpcNavigatorBlank(TObject*, PKivIpcMessage message) {
    if (message->Size < 4)
        return;
    if (OnNavigatorBlank)
        OnNavigatorBlank(this, GetInt32(KivIpcLayout::MessagePayload(message).data()) == 1);
}

void TIpcPcGUISource::IpcOnMusicDatabaseChanged(TObject*, PKivIpcMessage message) {
    if (message->Size < 4)
        return;
    uint32_t own = OwnId();
    auto named = static_cast<uint32_t>(GetInt32(KivIpcLayout::MessagePayload(message).data()));
    if (message->Sender != own && named != own && OnMusicDatabaseChanged)
        OnMusicDatabaseChanged(this);
}

void TIpcPcGUISource::IpcOnMusicDatabaseUpdateRequest(TObject*, PKivIpcMessage message) {
    if (message->Size < 4 || message->Sender == OwnId())
        return;
    if (OnMusicDatabaseUpdateRequest)
        OnMusicDatabaseUpdateRequest(this, KivIpcLayout::MessagePayload(message));
}

void TIpcPcGUISource::IpcOnConfigurationChanged(TObject*, PKivIpcMessage) {
    if (OnConfigurationChanged)
        OnConfigurationChanged(this);
}

void TIpcPcGUISource::IpcCancelFileCopy(TObject*, PKivIpcMessage message) {
    if (IsFrom(message, "Tray") && OnCancelFileCopy)
        OnCancelFileCopy(this);
}

void TIpcPcGUISource::IpcSynchronizationFinished(TObject*, PKivIpcMessage message) {
    if (IsFrom(message, "Tray") && OnSynchronizationFinished)
        OnSynchronizationFinished(this);
}

// ---------------------------------------------------------------------------
// Operations for the form

void TIpcPcGUISource::PublishGui() {
    m_Gui.Visible = m_Gui.Panes != 0 || m_Gui.ViewShown != 0 ? 1 : 0;
    SetPropertyAndNotifyByType(OwnId(), NameId("GUI"), NameId("OnGUI"), 0, &m_Gui, sizeof m_Gui);
}

void TIpcPcGUISource::SetGuiViewShown(int32_t value) {
    if (value == m_Gui.ViewShown)
        return;
    m_Gui.ViewShown = value;
    PublishGui();
}

void TIpcPcGUISource::PublishFileCopyProgress() {
    SetPropertyAndNotify(OwnId(), NameId("ipcFileCopyProgress"), NameId("OnipcFileCopyProgress"),
                         m_FileCopyProgress.data(), sizeof m_FileCopyProgress);
}

void TIpcPcGUISource::NotifyRandom(uint8_t value) {
    if (GetAttached())
        GetClient()->Notify(0, NameId("OnRandom"), &value, sizeof value);
}

void TIpcPcGUISource::CallAndForget(uint32_t targetId, const char* command) {
    if (GetAttached() && targetId != 0)
        GetClient()->CallNoResult(targetId, NameId(command), nullptr, 0);
}

void TIpcPcGUISource::Synchronize() {
    CallAndForget(NameId("Velmor"), "Synchronize");
}

void TIpcPcGUISource::Intro() {
    uint32_t navigator = AttachedNavigatorId();
    CallAndForget(navigator, "Intro");
    if (navigator != 0 && GetAttached()) {
        TIpcForeignGui gui = ReadGui(navigator);
        m_PanelWindow = gui.Window;
        m_PanelAbove = gui.Shown == 1 && gui.Above == 1;
        m_PanelFlag = gui.Above == 1;
    }
}

void TIpcPcGUISource::Outtro() {
    CallAndForget(AttachedNavigatorId(), "Outtro");
}

void TIpcPcGUISource::VolumeDown() {
    const uint8_t zeros[8] = {};
    if (GetAttached())
        GetClient()->Notify(NameId("System"), NameId("VolumeDown"), zeros, sizeof zeros);
}

void TIpcPcGUISource::VolumeUp() {
    const uint8_t zeros[8] = {};
    if (GetAttached())
        GetClient()->Notify(NameId("System"), NameId("VolumeUp"), zeros, sizeof zeros);
}

void TIpcPcGUISource::ReactivateNavigator() {
    uint32_t navigator = AttachedNavigatorId();
    if (navigator != 0)
        GetClient()->Notify(navigator, NameId("ipcReactivateNavigator"), nullptr, 0);
}

void TIpcPcGUISource::GetEdgeWindows(std::array<uint8_t, EdgeWindowsSize>& edges) {
    edges.fill(0);
    if (!GetAttached())
        return;
    void* reply = nullptr;
    uint32_t size = 0;
    uint32_t velmor = NameId("Velmor");
    if (GetClient()->Call(velmor, NameId("EdgeWindows"), nullptr, 0, reply, size) && reply &&
        size == EdgeWindowsSize)
        std::memcpy(edges.data(), reply, EdgeWindowsSize);
    TKivIpcClient::FreeData(reply);
}

void TIpcPcGUISource::SetFastWind(bool value) {
    if (value == m_FastWind)
        return;
    m_FastWind = value;
    m_RepeatCount = 0;
}
