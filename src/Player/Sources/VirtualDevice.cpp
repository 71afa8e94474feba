#include "Player/Sources/VirtualDevice.h"

#include <cstring>

#include "Platform/Classes/Format.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"
#include "SharedIpc/KivIPC.h"

TVirtualDevice::TVirtualDevice(TKivIpc* bus, const std::string& name, TSourceKind kind)
    : m_Name(name), m_Kind(kind) {
    m_CycleTimer.OnTimer = TNotifyEvent::Bind(this, &TVirtualDevice::CycleDisplay);
    m_Proxy = new TIpcVelmorSourceProxy(nullptr);
    m_Proxy->SetName(name);
    m_Proxy->SetKind(kind);
    m_Proxy->OnOpen = TNotifyEvent::Bind(this, &TVirtualDevice::ProxyOpened);
    m_Proxy->OnClose = TNotifyEvent::Bind(this, &TVirtualDevice::ProxyClosed);
    m_Proxy->OnAudio = TNotifyEvent::Bind(this, &TVirtualDevice::AudioChanged);
    m_Proxy->OnStatus = TNotifyEvent::Bind(this, &TVirtualDevice::StatusChanged);
    m_Proxy->GetClient()->AddCommand("OnGUI", TKivIpcDispatchEvent::Bind(this, &TVirtualDevice::IpcOnGui));
    m_Proxy->GetClient()->AddCommand("OnRandom",
                                     TKivIpcDispatchEvent::Bind(this, &TVirtualDevice::IpcOnRandom));
    if (bus) {
        m_Proxy->SetIpc(bus);
        // The proxy opens as it attaches when the source is already open; its
        // OnOpen may have come before the handlers could see a change.
        m_Opened = m_Proxy->GetOpened();
    }
}

TVirtualDevice::~TVirtualDevice() {
    OnActiveChanged = nullptr;
    OnFocusChanged = nullptr;
    OnDisplayText = nullptr;
    if (m_Proxy) {
        SetActive(false);
        m_Proxy->OnOpen = nullptr;
        m_Proxy->OnClose = nullptr;
        m_Proxy->OnAudio = nullptr;
        m_Proxy->OnStatus = nullptr;
        m_Proxy->SetIpc(nullptr);
        TObject::Free(m_Proxy);
        m_Proxy = nullptr;
    }
    m_CycleTimer.Stop();
}

void TVirtualDevice::ProxyOpened(TObject*) {
    m_Opened = true;
}

void TVirtualDevice::ProxyClosed(TObject*) {
    if (m_Active)
        DoDeactivate();
    m_Opened = false;
}

void TVirtualDevice::SetActive(bool value) {
    // The source control may hear a source open before the proxy does (each
    // client takes its notifications in turn): the source's published
    // "Active" already tells.
    if (!m_Opened && value && m_Proxy->IsSourceActive())
        m_Opened = true;
    if (!m_Opened || value == m_Active)
        return;
    if (value)
        DoActivate();
    else
        DoDeactivate();
}

void TVirtualDevice::DoActivate() {
    bool old = m_Active;
    m_Active = true;
    if (OnActiveChanged)
        OnActiveChanged(this, old);
}

void TVirtualDevice::DoDeactivate() {
    bool old = m_Active;
    // Unfocus while still active: SetFocused only acts on an active device.
    SetFocused(false);
    m_Active = false;
    if (OnActiveChanged)
        OnActiveChanged(this, old);
}

void TVirtualDevice::SetFocused(bool value) {
    if (!m_Opened || !m_Active || value == m_Focused)
        return;
    m_Focused = value;
    if (OnFocusChanged)
        OnFocusChanged(this);
}

bool TVirtualDevice::ActivateWindow() {
    if (m_Gui[0] == 0 || m_Gui[4] == 0)
        return false;
    // The handle came from another program and may name a window that has
    // closed since (or was never there): only a live window gets the
    // foreground.
    auto window = static_cast<Platform::Windowing::TDesktopWindow>(static_cast<uint32_t>(m_Gui[4]));
    Platform::Windowing::TBackend& backend = Platform::Windowing::Backend();
    if (!backend.IsWindow(window))
        return false;
    return backend.SetForegroundWindow(window);
}

bool TVirtualDevice::HasWindow() const {
    return m_Gui[0] != 0 && m_Gui[1] != 0 && m_Gui[3] != 0 && m_Gui[4] != 0;
}

int32_t TVirtualDevice::AudioType() {
    return m_Proxy->Audio().Type2;
}

int32_t TVirtualDevice::AudioMode() {
    return m_Proxy->Audio().Type1;
}

void TVirtualDevice::ToggleAudio() {
    if (AudioMode() == 1)
        m_Proxy->SetAudio(0, 1);
    else
        m_Proxy->SetAudio(1, 0);
}

uint32_t TVirtualDevice::SourceId() {
    return m_Proxy->GetSourceId();
}

void TVirtualDevice::SendFunctionKey(const char* command) {
    TKivIpc* ipc = m_Proxy->GetIpc();
    uint32_t source = SourceId();
    if (!ipc || source == 0)
        return;
    TSourceKey key{0, static_cast<int32_t>(source), 0, 0};
    m_Proxy->GetClient()->Notify(source, ipc->NameToId(command), &key, sizeof key);
}

void TVirtualDevice::SendInfo() {
    SendFunctionKey("Info");
}

void TVirtualDevice::SendRandom() {
    SendFunctionKey("Random");
}

void TVirtualDevice::SendRecord() {
    SendFunctionKey("Record");
}

void TVirtualDevice::SendScan() {
    SendFunctionKey("Scan");
}

void TVirtualDevice::SendSound() {
    m_Proxy->SendLanguage();
}

bool TVirtualDevice::Minimize() {
    TKivIpc* ipc = m_Proxy->GetIpc();
    uint32_t source = SourceId();
    if (!ipc || source == 0)
        return false;
    return m_Proxy->GetClient()->CallNoResult(source, ipc->NameToId("Minimize"), nullptr, 0);
}

void TVirtualDevice::StatusChanged(TObject*) {
    ShowStatus(m_Proxy->Status());
}

void TVirtualDevice::ShowStatus(const TSourceStatus& status) {
    m_CycleTimer.Stop();
    if (status.Random != -1 && m_Focused)
        Fire(OnRandom, status.Random == 1);
    m_Activity = status.Activity;
    std::string text;
    if (status.Activity == 3) {
        text = m_DisplayName + " >>";
    } else if (status.Activity == 4) {
        text = "<< " + m_DisplayName;
    } else if (status.Activity == 7) {
        text = AnsiLowerCase(m_DisplayName).find("tape") != std::string::npos ? "LOAD\nTAPE" : "LOAD\nDISC";
    } else {
        std::string prefix = status.Activity == 5 ? "RECORD\n" : "";
        if (status.Position > 0 && status.MediaPosition > 0) {
            text = Format("%s%s-%d %d", {prefix, m_DisplayName, status.MediaPosition, status.Position});
        } else if (status.Position <= 0) {
            // The length byte bounds the text within the record.
            text = Trim(std::string(status.Formatted, status.FormattedLength));
            if (text.empty())
                text = prefix + m_DisplayName;
        } else {
            text = Format("%s%s %d", {prefix, m_DisplayName, status.Position});
        }
    }
    m_Lines.clear();
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        m_Lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    m_LineIndex = 0;
    if (m_Lines.size() > 1)
        m_CycleTimer.Start();
    if (OnDisplayText)
        OnDisplayText(this, m_Lines[0]);
}

void TVirtualDevice::CycleDisplay(TObject*) {
    ++m_LineIndex;
    if (m_Activity == 7 && m_LineIndex > LoadTicks)
        m_Lines.assign(1, m_DisplayName + " <>");
    if (!m_Lines.empty() && OnDisplayText)
        OnDisplayText(this, m_Lines[m_LineIndex % m_Lines.size()]);
    if (m_Lines.size() < 2)
        m_CycleTimer.Stop();
}

void TVirtualDevice::GuiChanged(const std::array<int32_t, GuiSize / 4>& gui) {
    int32_t old = m_Gui[3];
    m_Gui = gui;
    if (!m_Focused || old == m_Gui[3])
        return;
    if (old == 1)
        Fire(OnInfo, false);
    else if (old == 2)
        Fire(OnScan, false);
    if (m_Gui[3] == 1)
        Fire(OnInfo, true);
    else if (m_Gui[3] == 2)
        Fire(OnScan, true);
}

void TVirtualDevice::RandomChanged(uint8_t state) {
    if (m_Focused)
        Fire(OnRandom, state != 0);
}

void TVirtualDevice::AudioChanged(TObject*) {
    m_Proxy->Log("IpcOnAudio");
    if (OnAudioChanged)
        OnAudioChanged(this);
}

bool TVirtualDevice::FromSource(PKivIpcMessage message, uint32_t minSize) {
    return message->Size >= minSize && message->Sender != 0 && message->Sender == SourceId();
}

void TVirtualDevice::IpcOnGui(TObject*, PKivIpcMessage message) {
    if (!FromSource(message, GuiSize))
        return;
    std::array<int32_t, GuiSize / 4> gui;
    std::memcpy(gui.data(), KivIpcLayout::MessagePayload(message).data(), GuiSize);
    GuiChanged(gui);
}

void TVirtualDevice::IpcOnRandom(TObject*, PKivIpcMessage message) {
    if (!FromSource(message, 1))
        return;
    RandomChanged(KivIpcLayout::MessagePayload(message)[0]);
}

void TVirtualDevice::Fire(const TDeviceStateEvent& event, bool state) {
    if (event)
        event(this, state);
}
