#include "Player/Sources/Sources.h"

#include <algorithm>

#include "KivMediaCommunication/KivException.h"
#include "Platform/System/Clock.h"
#include "Player/App/HiddenSourceName.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Nodes/IpcPcSystem.h"
#include "Player/Nodes/IpcSourceControl.h"
#include "Player/Nodes/IpcSystemProxy.h"
#include "Player/Sources/CdAutoplay.h"
#include "SharedIpc/KivIPC.h"

namespace {

using K = TSourceKind;
const TSourceRow Rows[] = {
    {1, "TV", "TV", "Tv", K::Rb, 0, 7},
    {2, "CD", "CD", "Cd", K::Rb, 0, 14},
    {3, "RADIO", "Radio", "Radio", K::Rb, 0, 6},
    {4, "VTAPE", "V.DECK", "VTape", K::Rb, 0, 7},
    {5, "ATAPE", "A.DECK", "Atape", K::Rb, 0, 6},
    {6, "VORU", "CD", "Cd", K::Pc, 1, 12},
    {7, "PCTV", "TV", "Tv", K::Pc, 0, 4},
    {8, "PC", "PC", "Pc", K::Pc, 0, 0},
    {9, "SAT", "DTV", "Sat", K::Rb, 0, 7},
    {10, "DVD", "Dvd", "Dvd", K::Rb, 0, 7},
    {11, "VTAPE2", "DVD2", "VTape2", K::Rb, 0, 7},
    {12, "VAUX", "V.Ext", "Vaux", K::Rb, 0, 7},
    {13, "DOORCAM", "Doorcam", "Doorcam", K::Rb, 0, 6},
    {14, "ATAPE2", "A.DECK2", "ATape2", K::Rb, 0, 6},
    {15, "PHONO", "Phono", "Phono", K::Rb, 0, 6},
    {16, "AAUX", "A.Ext", "Aaux", K::Rb, 0, 6},
    {17, "NETMUSIC", "Q.Tunes", "NetMusic", K::Pc, 1, 28},
    {18, "PCDVD", "Dvd", "Dvd", K::Pc, 0, 4},
    {19, "NETRADIO", "Q.Waves", "NetRadio", K::Pc, 1, 4},
    {20, "PHOTO", "Photo", "Photo", K::Pc, 1, 4},
    {21, "VIDEO", "VIDEO", "Video", K::Pc, 1, 4},
};

constexpr uint8_t Photo = 20;

TSources* g_Instance = nullptr;

bool OneOf(uint8_t code, std::initializer_list<uint8_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The sources that stay lit, dimmed, beside PHOTO.
bool IsMusicSource(uint8_t code) {
    return OneOf(code, {1, 2, 3, 6, 10, 17, 19});
}

}  // namespace

const TSourceRow& SourceRow(uint8_t code) {
    if (code < 1 || code > 21)
        throw EKivException("Unknown Source");
    return Rows[code - 1];
}

// ---------------------------------------------------------------------------
// Sources

TSource::TSource(TSources& sources, uint8_t code) : Sources(sources), Code(code) {
    m_Key = std::make_unique<TSourceAsset>(sources.Assets);
    m_Key->OnClick = TNotifyEvent::Bind(this, &TSource::KeyClick);
    m_Key->OnLeftClick = TNotifyEvent::Bind(this, &TSource::LeftClick);
    m_Key->OnRightClick = TNotifyEvent::Bind(this, &TSource::RightClick);
}

TSource::~TSource() = default;

TPaletteAsset* TSource::GetPaletteItem() {
    if (!m_PaletteItem) {
        m_PaletteItem = std::make_unique<TPaletteAsset>(Sources.Assets);
        m_PaletteItem->Attach(m_Key.get());
        m_PaletteItem->OnClick = TNotifyEvent::Bind(this, &TSource::PaletteClick);
        m_PaletteItem->OnLeftClick = TNotifyEvent::Bind(this, &TSource::PaletteLeftClick);
        m_PaletteItem->OnRightClick = TNotifyEvent::Bind(this, &TSource::PaletteRightClick);
        m_PaletteItem->OnPress = TKeyMouseEvent::Bind(this, &TSource::PalettePress);
        Sources.RefreshLook(this);
    }
    return m_PaletteItem.get();
}

void TSource::KeyClick(TObject*) {
    Click();
}

void TSource::LeftClick(TObject*) {
    Sources.SwapWithPartner(this, m_Key.get(), -1);
}

void TSource::RightClick(TObject*) {
    Sources.SwapWithPartner(this, m_Key.get(), +1);
}

void TSource::PaletteLeftClick(TObject*) {
    Sources.SwapWithPartner(this, m_PaletteItem.get(), -1);
}

void TSource::PaletteRightClick(TObject*) {
    Sources.SwapWithPartner(this, m_PaletteItem.get(), +1);
}

void TSource::PalettePress(TObject*, TMouseButton, int32_t, int32_t, TShiftState) {
    Sources.StartDrag(this);
}

void TSource::PaletteClick(TObject*) {}

TEmptySource::TEmptySource(TSources& sources) : TSource(sources, 0) {
    m_Key->SetName("");
}

void TEmptySource::Click() {
    m_Key->SetActive(false);
}

TVirtualSource::TVirtualSource(TSources& sources, uint8_t code) : TSource(sources, code) {
    const TSourceRow& row = SourceRow(code);
    m_Device = std::make_unique<TVirtualDevice>(sources.GetBus(), row.DeviceName, row.Kind);
    m_Device->Code = code;
    m_Device->InfoFlags = row.InfoFlags;
    m_Device->FunctionFlags = row.FunctionFlags;
    m_Device->SetDisplayName(row.DisplayName);
    m_Device->OnFocusChanged = TNotifyEvent::Bind(this, &TVirtualSource::DeviceFocusChanged);
    m_Device->OnDisplayText = TDeviceTextEvent::Bind(this, &TVirtualSource::DeviceText);
    m_Device->OnAudioChanged = TNotifyEvent::Bind(this, &TVirtualSource::DeviceAudio);
    m_Device->OnInfo = TDeviceStateEvent::Bind(this, &TVirtualSource::DeviceInfo);
    m_Device->OnRandom = TDeviceStateEvent::Bind(this, &TVirtualSource::DeviceRandom);
    m_Device->OnScan = TDeviceStateEvent::Bind(this, &TVirtualSource::DeviceScan);
    m_Key->SetName(row.Key);
}

TVirtualSource::~TVirtualSource() {
    m_Device->OnFocusChanged = nullptr;
    m_Device->OnDisplayText = nullptr;
    m_Device->OnAudioChanged = nullptr;
    m_Device->OnInfo = m_Device->OnRandom = m_Device->OnScan = nullptr;
}

void TVirtualSource::Click() {
    if (Sources.GetConfigActive() && TSources::IsPcProgram(Code)) {
        if (m_Key->GetDim() == TSources::DimPrevious)
            return;
        if (Sources.GetActiveSource() != this)
            m_Key->SetActive(false);
        if (Sources.GetSourceControl())
            Sources.GetSourceControl()->Log("Click: Config is active, ignore activate of " +
                                            GetDisplayName() + ".");
        return;
    }
    if (!OneOf(Code, {1, 2, 3, 6, 10, 17, 19, 20}))
        SaveHiddenSourceName("");
    Sources.Activate(this);
}

void TVirtualSource::DeviceFocusChanged(TObject*) {
    Sources.DeviceFocusChanged(this);
}

void TVirtualSource::DeviceText(TObject*, const std::string& text) {
    DisplayText = text;
    if (Sources.GetActiveSource() == this) {
        Sources.Panel.ShowDisplayText(text);
        Sources.Panel.Repaint();
    }
}

void TVirtualSource::DeviceAudio(TObject*) {
    if (Sources.GetActiveSource() != this)
        return;
    if (Sources.GetSourceControl())
        Sources.GetSourceControl()->Log("AudioChanged: " + GetDisplayName() + " focus " +
                                        std::to_string(GetFocused() ? 1 : 0));
    if (m_Device->AudioType() == 1)
        Sources.Panel.SetKeyActive(TSourcesKey::Av, true);
    Sources.Panel.Repaint();
}

void TVirtualSource::DeviceInfo(TObject*, bool state) {
    if (Sources.Panel.GetKeyActive(TSourcesKey::Info) != state)
        Sources.Panel.SetKeyActive(TSourcesKey::Info, state);
    Sources.Panel.Repaint();
}

void TVirtualSource::DeviceRandom(TObject*, bool state) {
    if (Sources.Panel.GetKeyActive(TSourcesKey::Random) != state)
        Sources.Panel.SetKeyActive(TSourcesKey::Random, state);
    Sources.Panel.Repaint();
}

void TVirtualSource::DeviceScan(TObject*, bool state) {
    if (Sources.Panel.GetKeyActive(TSourcesKey::Scan) != state)
        Sources.Panel.SetKeyActive(TSourcesKey::Scan, state);
    Sources.Panel.Repaint();
}

// ---------------------------------------------------------------------------
// Creation

TSources::TSources(TKivIpc* bus, ISourcesPanel& panel, TPanelAssets& assets)
    : Panel(panel), Assets(assets), m_Bus(bus) {
    g_Instance = this;
    m_RefreshTimer.OnTimer = TNotifyEvent::Bind(this, &TSources::Refresh);
    m_SourceControl = new TIpcVelmorSourceControl(nullptr);
    m_SourceControl->OnFocusedChanged = TNotifyEvent::Bind(this, &TSources::FocusChanged);
    m_SourceControl->OnConfigOpened = TNotifyEvent::Bind(this, &TSources::ConfigOpened);
    m_SourceControl->OnConfigClosed = TNotifyEvent::Bind(this, &TSources::ConfigClosed);
    if (m_Bus)
        m_SourceControl->SetIpc(m_Bus);
    auto empty = std::make_unique<TEmptySource>(*this);
    m_EmptySource = empty.get();
    m_AllSources.push_back(std::move(empty));
    m_Slots.fill(m_EmptySource);
    m_Alternates.fill(m_EmptySource);

    m_SystemProxy = new TIpcSystemProxy(nullptr);
    m_SystemProxy->OnOption = TKivIpcDispatchEvent::Bind(this, &TSources::OptionsChanged);
    BindSound();
    if (m_Bus) {
        m_SystemProxy->SetIpc(m_Bus);
        uint32_t system = m_Bus->NameToId("System");
        if (m_Bus->IsClientAttached(system)) {
            OptionsChanged(nullptr, nullptr);
        } else if (!m_SourceControl->StartSource(system)) {
            m_SourceControl->Log("KivPlayer Freeware");
            m_LocalSystem = new TIpcPcSystem(nullptr);
            m_LocalSystem->SetIpc(m_Bus);
            Panel.HideMuteArrows();
        }
    }
    WritePlayerString("HiddenSourceName", "");
    m_UserClosing = false;
}

TSources::~TSources() {
    m_RefreshTimer.Stop();
    if (m_PreviousSource && IsPcProgram(m_PreviousSource->Code) && IsAttached(*m_PreviousSource))
        CloseProgramWindow(m_PreviousSource);
    UnregisterAudioCd();
    UnregisterDvd();
    m_ActiveSource = m_PreviousSource = m_PendingSource = m_Dragged = nullptr;
    m_Slots.fill(nullptr);
    m_Alternates.fill(nullptr);
    // Sources (with their devices and proxies) go before the nodes and the bus.
    while (!m_AllSources.empty()) m_AllSources.pop_back();
    m_SystemProxy->OnOption = nullptr;
    UnbindSound();
    for (TCustomNode* node :
         {static_cast<TCustomNode*>(m_LocalSystem), static_cast<TCustomNode*>(m_SystemProxy),
          static_cast<TCustomNode*>(m_SourceControl)}) {
        if (!node)
            continue;
        node->SetIpc(nullptr);
        TObject::Free(node);
    }
    if (g_Instance == this)
        g_Instance = nullptr;
}

TSources* TSources::Instance() {
    return g_Instance;
}

void TSources::BindSound() {
    m_SystemProxy->OnSound = TKivIpcDispatchEvent::Bind(this, &TSources::ShowVolume);
    m_SystemProxy->OnSoundReset = TKivIpcDispatchEvent::Bind(this, &TSources::UpdateVolume);
}

void TSources::UnbindSound() {
    m_SystemProxy->OnSound = nullptr;
    m_SystemProxy->OnSoundReset = nullptr;
}

// ---------------------------------------------------------------------------
// Lookup

bool TSources::IsPcProgram(uint8_t code) {
    return OneOf(code, {6, 17, 19, 20, 21});
}

bool TSources::IsVideoSource(uint8_t code) {
    return OneOf(code, {4, 7, 9, 10, 11, 12, 18});
}

TSource* TSources::FindByCode(uint8_t code) const {
    for (const auto& source : m_AllSources)
        if (source->Code == code)
            return source.get();
    return nullptr;
}

uint32_t TSources::NodeIdOf(const TSource& source) const {
    if (!m_Bus || source.Code == 0)
        return 0;
    const TSourceRow& row = SourceRow(source.Code);
    return m_Bus->NameToId(TIpcVelmorSourceProxy::NodeName(row.Kind, row.DeviceName));
}

TSource* TSources::FindByNode(uint32_t nodeId) const {
    if (nodeId == 0)
        return nullptr;
    for (const auto& source : m_AllSources)
        if (source->Code != 0 && NodeIdOf(*source) == nodeId)
            return source.get();
    return nullptr;
}

bool TSources::IsAttached(const TSource& source) const {
    uint32_t node = NodeIdOf(source);
    return node != 0 && m_Bus->IsClientAttached(node);
}

bool TSources::IsLastClosed(const TSource& source) const {
    return m_SourceControl->GetLastClosed() != 0 && m_SourceControl->GetLastClosed() == NodeIdOf(source);
}

// ---------------------------------------------------------------------------
// Activation and focus

void TSources::Activate(TSource* source) {
    m_PendingSource = source;
    TSourceOpen record{0, 0, 0, 0xFF, -1, 0, 0};
    m_SourceControl->ActivateSource(NodeIdOf(*source), record, TSourceSend::Call);
    Panel.PublishGUI();
    // Until the panel's own volume keys bind them again, only they show the
    // volume.
    UnbindSound();
    m_RefreshTimer.Start();
}

void TSources::FocusChanged(TObject*) {
    TSource* source = FindByNode(m_SourceControl->GetFocused());
    m_RefreshTimer.Start();
    m_PendingSource = nullptr;
    m_VideoActive = false;
    if (source && source != m_ActiveSource) {
        m_PreviousSource = m_ActiveSource;
        m_ActiveSource = source;
        if (!source->GetActive())
            source->SetActive(true);
        source->SetFocused(true);
        m_VideoActive = IsVideoSource(source->Code);
        Panel.ShowDisplayText(source->GetDisplayName());
        if (OnActiveChanged)
            OnActiveChanged(this);
    } else if (m_ActiveSource) {
        m_ActiveSource->SetFocused(false);
        m_ActiveSource->SetActive(false);
        m_PreviousSource = m_ActiveSource;
        m_ActiveSource = nullptr;
        Panel.ClearDisplay();
        if (OnActiveChanged)
            OnActiveChanged(this);
    }
}

void TSources::DeviceFocusChanged(TSource* source) {
    TVirtualDevice* device = source->GetDevice();
    if (device && device->GetFocused()) {
        int slot = SlotOf(source);
        if (slot >= 0 && m_Alternates[slot] == source && Panel.GetPage() != PalettePage)
            SwapWithPartner(m_Slots[slot], m_Slots[slot]->GetKey(), +1);
    } else if (!m_ActiveSource) {
        Panel.ClearDisplay();
    }
    Panel.Repaint();
}

void TSources::ConfigOpened(TObject*) {
    Panel.SetKeyActive(TSourcesKey::Config, true);
    m_ConfigActive = true;
    Panel.Repaint();
}

void TSources::ConfigClosed(TObject*) {
    Panel.SetKeyActive(TSourcesKey::Config, false);
    m_ConfigActive = false;
    Panel.Repaint();
}

void TSources::NoteUserClose() {
    m_UserClosing = true;
    // The source control remembers which source the user closed, so that the
    // refresh does not keep it lit beside PHOTO.
    if (m_ActiveSource)
        m_SourceControl->SetLastClosed(NodeIdOf(*m_ActiveSource));
}

// ---------------------------------------------------------------------------
// Looks

TSourceLook TSources::LookOf(const TSourceLookState& state) {
    bool photoActive = state.ActiveCode == Photo;
    bool previous = state.Previous && !state.LastClosed;
    if (OneOf(state.Code, {6, 17, 19, 20})) {
        // PHOTO may run beside a music source: the one that keeps running is
        // shown dimmed.
        if (!state.Attached)
            return {false, 0};
        if (state.Active)
            return {true, 0};
        bool dimmed = state.Code == Photo
                          ? previous || (IsMusicSource(state.ActiveCode) && IsMusicSource(state.PreviousCode))
                          : previous && photoActive;
        return {dimmed, dimmed ? DimPrevious : 0};
    }
    if (OneOf(state.Code, {1, 2, 3, 10})) {
        if (state.Active)
            return {true, 0};
        if (previous && photoActive)
            return {true, DimPrevious};
        return {false, 0};
    }
    return {state.Active, 0};
}

void TSources::Refresh(TObject*) {
    m_RefreshTimer.Stop();
    if (m_UserClosing && m_ActiveSource && IsAttached(*m_ActiveSource))
        m_SourceControl->ActivateSource(NodeIdOf(*m_ActiveSource), TSourceOpen{}, TSourceSend::Notify);
    if (m_Bus && !m_Bus->IsClientAttached(m_Bus->NameToId("VaZozur")))
        SaveHiddenSourceName(" ");
    bool photoActive = m_ActiveSource && m_ActiveSource->Code == Photo;
    if (photoActive)
        CloseForeignDialog();
    for (const auto& entry : m_AllSources) {
        TSource* source = entry.get();
        if (source->Code == 0)
            continue;
        TSourceLookState state;
        state.Code = source->Code;
        state.Attached = IsAttached(*source);
        state.Active = source == m_ActiveSource;
        state.Previous = source == m_PreviousSource;
        state.LastClosed = IsLastClosed(*source);
        state.ActiveCode = m_ActiveSource ? m_ActiveSource->Code : 0;
        state.PreviousCode = m_PreviousSource ? m_PreviousSource->Code : 0;
        TSourceLook look = LookOf(state);
        source->GetKey()->SetActive(look.Lit);
        source->GetKey()->SetDim(look.Dim);
    }
    m_SourceControl->SetLastClosed(0);
    m_PendingSource = nullptr;
    Panel.Repaint();
}

// ---------------------------------------------------------------------------
// Keys and volume

void TSources::StepUp() {
    if (!m_ConfigActive)
        m_SourceControl->SendStepUp();
}

void TSources::StepDown() {
    if (!m_ConfigActive)
        m_SourceControl->SendStepDown();
}

void TSources::Wind() {
    if (!m_ConfigActive)
        m_SourceControl->SendWind();
}

void TSources::Rewind() {
    if (!m_ConfigActive)
        m_SourceControl->SendRewind();
}

void TSources::Exit() {
    if (!m_ConfigActive)
        m_SourceControl->SendExit();
}

void TSources::Digit(int32_t digit) {
    if (!m_ConfigActive)
        m_SourceControl->SendDigit(digit);
}

void TSources::ShiftDigit(int32_t digit) {
    if (!m_ConfigActive)
        m_SourceControl->SendShiftDigit(digit);
}

void TSources::Stop() {
    m_SourceControl->SendStop();
}

void TSources::Play() {
    m_SourceControl->SendPlay();
}

void TSources::ControlRed() {
    m_SourceControl->SendControlRed();
}

void TSources::ControlGreen() {
    m_SourceControl->SendControlGreen();
}

void TSources::ControlBlue() {
    m_SourceControl->SendControlBlue();
}

void TSources::ControlYellow() {
    m_SourceControl->SendControlYellow();
}

void TSources::AllStandby() {
    if (m_Bus)
        m_SourceControl->GetClient()->Notify(m_Bus->NameToId("System"), m_Bus->NameToId("AllStandby"),
                                             nullptr, 0);
}

void TSources::CloseActive() {
    if (m_ConfigActive && m_Bus) {
        for (const char* config : {"SystemConfig", "VoRuConfig"})
            m_SourceControl->GetClient()->Notify(m_Bus->NameToId(config), m_Bus->NameToId("Close"), nullptr,
                                                 0);
    }
    if (!m_ActiveSource)
        return;
    m_SourceControl->CloseCurrent(0);
    Panel.SetKeyActive(TSourcesKey::Av, false);
}

void TSources::VolumeUp() {
    BindSound();
    Panel.ShowVolume();
    m_SystemProxy->VolumeUp();
}

void TSources::VolumeDown() {
    BindSound();
    Panel.ShowVolume();
    m_SystemProxy->VolumeDown();
}

void TSources::MuteSpeaker() {
    BindSound();
    m_SystemProxy->MuteSpeaker();
}

void TSources::MuteHeadphone() {
    if (!m_ConfigActive)
        m_SystemProxy->MuteHeadphone();
}

void TSources::ShowVolume(TObject*, PKivIpcMessage) {
    Panel.ShowVolume();
}

void TSources::UpdateVolume(TObject*, PKivIpcMessage message) {
    TSystemSound sound = message ? RecordFromPayload<TSystemSound>(KivIpcLayout::MessagePayload(message))
                                 : m_SystemProxy->Sound();
    m_Muted = sound.Speaker == 1;
    if (!m_Muted && sound.Volume != -1)
        m_LastVolume = sound.Volume;
}
