#include "Player/Nodes/IpcSystemProxy.h"

TIpcSystemProxy::TIpcSystemProxy(TComponent* owner) : TCustomNode(owner) {
    TKivIpcClient* client = GetClient();
    client->SetClientName("SystemProxy:" + client->GetClientName());
    client->SetClientTypes("SystemProxy;DebugRavelbus");
    SetVersion(0, 4, 1);
    client->AddCommand("OnOption", TKivIpcDispatchEvent::Bind(this, &TIpcSystemProxy::IpcOnOption));
    client->AddCommand("OnSound", TKivIpcDispatchEvent::Bind(this, &TIpcSystemProxy::IpcOnSound));
    client->AddCommand("OnSoundReset", TKivIpcDispatchEvent::Bind(this, &TIpcSystemProxy::IpcOnSoundReset));
    client->AddCommand("OnTimer", TKivIpcDispatchEvent::Bind(this, &TIpcSystemProxy::IpcOnTimer));
    client->AddCommand("OnDebugRavelbus",
                       TKivIpcDispatchEvent::Bind(this, &TIpcSystemProxy::IpcOnDebugRavelbus));
    client->AddCommand("OnDebugRavelbusReceive",
                       TKivIpcDispatchEvent::Bind(this, &TIpcSystemProxy::IpcOnDebugRavelbusReceive));
}

// ---------------------------------------------------------------------------
// Life cycle

void TIpcSystemProxy::DoCreate() {
    m_SystemId = NameId("System");
    TCustomNode::DoCreate();
    Open();
}

void TIpcSystemProxy::DoDestroy() {
    TCustomNode::DoDestroy();
    m_SystemId = 0;
}

bool TIpcSystemProxy::SystemActive() {
    int32_t active = 0;
    return m_SystemId != 0 && GetProperty(m_SystemId, NameId("Active"), &active, sizeof active) &&
           active == 1;
}

void TIpcSystemProxy::DoOpen() {
    m_Opened = SystemActive();
    TCustomNode::DoOpen();
}

void TIpcSystemProxy::DoClose() {
    m_Opened = SystemActive();
    TCustomNode::DoClose();
}

void TIpcSystemProxy::IpcOnOpen(TObject*, PKivIpcMessage message) {
    if (m_SystemId != 0 && message->Sender == m_SystemId)
        Open();
}

void TIpcSystemProxy::IpcOnClose(TObject*, PKivIpcMessage message) {
    if (m_SystemId != 0 && message->Sender == m_SystemId)
        Close();
}

// ---------------------------------------------------------------------------
// Operations

const TSystemOption& TIpcSystemProxy::Option() {
    if (GetAttached())
        GetProperty(m_SystemId, NameId("Option"), &m_OptionCache, sizeof m_OptionCache);
    return m_OptionCache;
}

const TSystemSound& TIpcSystemProxy::Sound() {
    if (GetAttached())
        GetProperty(m_SystemId, NameId("Sound"), &m_SoundCache, sizeof m_SoundCache);
    return m_SoundCache;
}

void TIpcSystemProxy::SendKey(const char* command) {
    if (!GetAttached())
        return;
    TSystemSoundKey key{0, 0};
    GetClient()->Notify(m_SystemId, NameId(command), &key, sizeof key);
}

void TIpcSystemProxy::VolumeDown() {
    SendKey("VolumeDown");
}

void TIpcSystemProxy::VolumeUp() {
    SendKey("VolumeUp");
}

void TIpcSystemProxy::MuteSpeaker() {
    SendKey("MuteSpeaker");
}

void TIpcSystemProxy::MuteHeadphone() {
    SendKey("MuteHeadphone");
}

// ---------------------------------------------------------------------------
// Notifications of "System"

bool TIpcSystemProxy::FromSystem(PKivIpcMessage message, uint32_t minSize) const {
    return m_SystemId != 0 && message->Sender == m_SystemId && message->Size >= minSize;
}

void TIpcSystemProxy::IpcOnOption(TObject*, PKivIpcMessage message) {
    // 32 bytes are enough; the copy's 4 zero bytes stand in for the rest.
    if (FromSystem(message, sizeof(TSystemOption) - 4) && OnOption)
        OnOption(this, message);
}

void TIpcSystemProxy::IpcOnSound(TObject*, PKivIpcMessage message) {
    if (FromSystem(message, sizeof(TSystemSound)) && OnSound)
        OnSound(this, message);
}

void TIpcSystemProxy::IpcOnSoundReset(TObject*, PKivIpcMessage message) {
    if (FromSystem(message, sizeof(TSystemSound)) && OnSoundReset)
        OnSoundReset(this, message);
}

void TIpcSystemProxy::IpcOnTimer(TObject*, PKivIpcMessage message) {
    if (FromSystem(message, sizeof(TSystemTimer)) && OnTimer)
        OnTimer(this, message);
}

void TIpcSystemProxy::IpcOnDebugRavelbus(TObject*, PKivIpcMessage message) {
    if (!FromSystem(message, sizeof(TSystemDebugRavelbus)))
        return;
    auto record = RecordFromPayload<TSystemDebugRavelbus>(KivIpcLayout::MessagePayload(message));
    LogFmt("OnDebugRavelbus\n  EnableCount: %d", {record.EnableCount});
    if (OnDebugRavelbus)
        OnDebugRavelbus(this);
}

void TIpcSystemProxy::IpcOnDebugRavelbusReceive(TObject*, PKivIpcMessage message) {
    if (!FromSystem(message, sizeof(TSystemRavelbusReceive) + 1))
        return;
    auto record = RecordFromPayload<TSystemRavelbusReceive>(KivIpcLayout::MessagePayload(message));
    LogFmt("%s\n  Sender: %d; Size: %d",
           {std::string("OnDebugRavelbusReceive"), record.Direction, record.Length});
    if (OnDebugRavelbusReceive)
        OnDebugRavelbusReceive(this);
}
