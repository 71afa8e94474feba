#include "Player/Nodes/IpcSystem.h"

#include <vector>

#include "KivMediaCommunication/KivUtils.h"

namespace {

struct TSoundKeyEntry {
    const char* Name;
    TSystemSoundKeyEvent TIpcSystem::*Event;
};

// The bus spells the treble key "TrebelDown"; peers send it so.
const TSoundKeyEntry SoundKeys[] = {
    {"VolumeDown", &TIpcSystem::OnVolumeDown},       {"VolumeUp", &TIpcSystem::OnVolumeUp},
    {"BassDown", &TIpcSystem::OnBassDown},           {"BassUp", &TIpcSystem::OnBassUp},
    {"TrebelDown", &TIpcSystem::OnTrebleDown},       {"TrebleUp", &TIpcSystem::OnTrebleUp},
    {"BalanceLeft", &TIpcSystem::OnBalanceLeft},     {"BalanceRight", &TIpcSystem::OnBalanceRight},
    {"Loudness", &TIpcSystem::OnLoudness},           {"MuteSpeaker", &TIpcSystem::OnMuteSpeaker},
    {"MuteHeadphone", &TIpcSystem::OnMuteHeadphone}, {"SaveSound", &TIpcSystem::OnSaveSound},
    {"RestoreSound", &TIpcSystem::OnRestoreSound},
};

}  // namespace

TIpcSystem::TIpcSystem(TComponent* owner) : TCustomNode(owner) {
    TKivIpcClient* client = GetClient();
    client->SetClientName("System");
    client->SetClientTypes("System");
    SetVersion(0, 4, 1);
    client->AddCommand("BeforeOpen", TKivIpcDispatchEvent::Bind(this, &TIpcSystem::IpcBeforeOpen));
    client->AddCommand("BeforeClose", TKivIpcDispatchEvent::Bind(this, &TIpcSystem::IpcBeforeClose));
    client->AddCommand("AllStandby", TKivIpcDispatchEvent::Bind(this, &TIpcSystem::IpcAllStandby));
    client->AddCommand("Timer", TKivIpcDispatchEvent::Bind(this, &TIpcSystem::IpcTimer));
    client->AddCommand("Option", TKivIpcDispatchEvent::Bind(this, &TIpcSystem::IpcOption));
    client->AddCommand("Sound", TKivIpcDispatchEvent::Bind(this, &TIpcSystem::IpcSound));
    for (const TSoundKeyEntry& key : SoundKeys)
        client->AddCommand(key.Name, TKivIpcDispatchEvent::Bind(this, &TIpcSystem::IpcSoundKey));
    client->AddCommand("DebugRavelbusReceive",
                       TKivIpcDispatchEvent::Bind(this, &TIpcSystem::IpcDebugRavelbusReceive));
    client->AddCommand("DebugRavelbusTransmit",
                       TKivIpcDispatchEvent::Bind(this, &TIpcSystem::IpcDebugRavelbusTransmit));
}

// ---------------------------------------------------------------------------
// Life cycle

void TIpcSystem::DoCreate() {
    TCustomNode::DoCreate();
    Open();
}

void TIpcSystem::DoOpen() {
    UpdateOption();
    UpdateSound();
    UpdateTimer();
    UpdateDebugRavelbus();
    m_Opened = true;
    TCustomNode::DoOpen();
}

void TIpcSystem::DoClose() {
    m_Opened = false;
    TCustomNode::DoClose();
}

// ---------------------------------------------------------------------------
// Publishing

void TIpcSystem::LogOption() {
    LogFmt("UpdateOption\n  Option: %d; Distribution: %d", {m_Option.Option, m_Option.Distribution});
}

void TIpcSystem::PublishOption() {
    SetPropertyAndNotify(OwnId(), NameId("Option"), NameId("OnOption"), &m_Option, sizeof m_Option);
}

void TIpcSystem::UpdateOption() {
    LogOption();
    std::string value = IntToStr(m_Option.Option);
    if (m_Option.Option == -1) {
        DWriteLn("UpdateOption: We are NOT sending IpcOnOption - data is NOT valid: " + value);
        return;
    }
    PublishOption();
    DWriteLn("UpdateOption: We are sending IpcOnOption - data IS valid: " + value);
}

void TIpcSystem::PublishSound(const char* command) {
    LogFmt(
        "UpdateSound\n  Volume: %d; Bass: %d; Treble: %d; Balance: %d; Loudness: %d; Speaker: %d; "
        "Headphone: %d",
        {m_Sound.Volume, m_Sound.Bass, m_Sound.Treble, m_Sound.Balance, m_Sound.Loudness, m_Sound.Speaker,
         m_Sound.Headphone});
    SetPropertyAndNotify(OwnId(), NameId("Sound"), NameId(command), &m_Sound, sizeof m_Sound);
}

void TIpcSystem::UpdateSound() {
    PublishSound("OnSound");
}

void TIpcSystem::UpdateSoundReset() {
    PublishSound("OnSoundReset");
}

void TIpcSystem::UpdateTimer() {
    LogFmt("UpdateTimer\n  Enable: %d", {m_Timer.Enable});
    SetPropertyAndNotify(OwnId(), NameId("Timer"), NameId("OnTimer"), &m_Timer, sizeof m_Timer);
}

void TIpcSystem::UpdateDebugRavelbus() {
    LogFmt("UpdateDebugRavelbus\n  EnableCount: %d", {m_EnableCount});
    TSystemDebugRavelbus record{m_EnableCount};
    SetPropertyAndNotify(OwnId(), NameId("DebugRavelbus"), NameId("OnDebugRavelbus"), &record, sizeof record);
}

void TIpcSystem::ReceiveTelegram(int32_t direction, std::span<const uint8_t> telegram) {
    if (!m_Opened || m_EnableCount == 0 || !GetAttached())
        return;
    TSystemRavelbusReceive head{direction, static_cast<int32_t>(telegram.size())};
    std::vector<uint8_t> record(sizeof head + telegram.size() + 1, 0);
    std::memcpy(record.data(), &head, sizeof head);
    if (!telegram.empty())
        std::memcpy(record.data() + sizeof head, telegram.data(), telegram.size());
    GetClient()->NotifyAll({NameId("DebugRavelbus")}, NameId("OnDebugRavelbusReceive"), record.data(),
                           static_cast<uint32_t>(record.size()));
}

// ---------------------------------------------------------------------------
// Commands

void TIpcSystem::Answer(PKivIpcMessage message, const void* data, uint32_t size) {
    if (!TKivIpcClient::IsNotification(message))
        GetClient()->Reply(message, data, size);
}

void TIpcSystem::IpcBeforeOpen(TObject*, PKivIpcMessage message) {
    if (message->Size < BeforeOpenMinSize)
        return;
    Log("IpcBeforeOpen");
    TSystemBeforeOpen request = RecordFromPayload<TSystemBeforeOpen>(KivIpcLayout::MessagePayload(message));
    TSystemBeforeOpen reply;
    std::memset(&reply, 0, sizeof reply);
    reply.Allowed = 1;
    if (OnBeforeOpen)
        OnBeforeOpen(this, request, reply);
    GetClient()->Notify(0, NameId("OnBeforeOpen"), &reply, sizeof reply);
    Answer(message, &reply, sizeof reply);
}

void TIpcSystem::IpcBeforeClose(TObject*, PKivIpcMessage message) {
    if (message->Size < BeforeCloseMinSize)
        return;
    Log("IpcBeforeClose");
    TSystemBeforeClose request = RecordFromPayload<TSystemBeforeClose>(KivIpcLayout::MessagePayload(message));
    TSystemBeforeCloseReply reply;
    std::memset(&reply, 0, sizeof reply);
    reply.Allowed = 1;
    if (OnBeforeClose)
        OnBeforeClose(this, request, reply);
    GetClient()->Notify(0, NameId("OnBeforeClose"), &reply, sizeof reply);
    Answer(message, &reply, sizeof reply);
}

void TIpcSystem::IpcAllStandby(TObject*, PKivIpcMessage) {
    Log("AllStandby");
    if (OnAllStandby)
        OnAllStandby(this);
    if (GetAttached())
        GetClient()->NotifyAll({NameId("Source")}, NameId("Close"), nullptr, 0);
}

void TIpcSystem::IpcTimer(TObject*, PKivIpcMessage message) {
    if (message->Size < sizeof(TSystemTimer))
        return;
    if (OnTimer)
        OnTimer(this, RecordFromPayload<TSystemTimer>(KivIpcLayout::MessagePayload(message)));
    Answer(message, &m_Timer, sizeof m_Timer);
}

void TIpcSystem::IpcOption(TObject*, PKivIpcMessage message) {
    if (message->Size < sizeof(TSystemOption))
        return;
    if (OnOption)
        OnOption(this, RecordFromPayload<TSystemOption>(KivIpcLayout::MessagePayload(message)));
    Answer(message, &m_Option, sizeof m_Option);
}

void TIpcSystem::IpcSound(TObject*, PKivIpcMessage message) {
    if (message->Size < sizeof(TSystemSound))
        return;
    if (OnSound)
        OnSound(this, RecordFromPayload<TSystemSound>(KivIpcLayout::MessagePayload(message)));
    Answer(message, &m_Sound, sizeof m_Sound);
}

std::string TIpcSystem::SoundKeyName(PKivIpcMessage message) {
    for (const TSoundKeyEntry& key : SoundKeys)
        if (message->Command != 0 && NameId(key.Name) == message->Command)
            return key.Name;
    return std::string();
}

TSystemSoundKeyEvent* TIpcSystem::SoundKeyEvent(const std::string& key) {
    for (const TSoundKeyEntry& entry : SoundKeys)
        if (key == entry.Name)
            return &(this->*entry.Event);
    return nullptr;
}

void TIpcSystem::LogSoundKey(const std::string& key, const TSystemSoundKey& record) {
    LogFmt("%s\n  Sender: %d; Extra: %d", {key, record.Sender, record.Extra});
}

void TIpcSystem::IpcSoundKey(TObject*, PKivIpcMessage message) {
    if (message->Size < SoundKeyMinSize)
        return;
    std::string key = SoundKeyName(message);
    TSystemSoundKey record = RecordFromPayload<TSystemSoundKey>(KivIpcLayout::MessagePayload(message));
    LogSoundKey(key, record);
    TSystemSoundKeyEvent* event = SoundKeyEvent(key);
    if (event && *event)
        (*event)(this, record.Sender, record.Extra);
}

void TIpcSystem::IpcDebugRavelbusReceive(TObject*, PKivIpcMessage message) {
    if (message->Size < DebugRavelbusReceiveMinSize)
        return;
    int32_t enable =
        RecordFromPayload<TSystemDebugRavelbus>(KivIpcLayout::MessagePayload(message)).EnableCount;
    // Counted as the bus's Int32 (wrapping), not as a C++ int that must not overflow.
    m_EnableCount = static_cast<int32_t>(static_cast<uint32_t>(m_EnableCount) + (enable == 1 ? 1u : ~0u));
    UpdateDebugRavelbus();
}

void TIpcSystem::IpcDebugRavelbusTransmit(TObject*, PKivIpcMessage message) {
    if (message->Size < RavelbusTransmitMinSize)
        return;
    std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
    TSystemRavelbusTransmit head = RecordFromPayload<TSystemRavelbusTransmit>(payload);
    // Size comes from the sender: only the bytes that are there are logged.
    std::span<const uint8_t> present = payload.subspan(sizeof head);
    size_t count = head.Size <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(head.Size), present.size());
    std::string telegram;
    for (size_t i = 0; i < count; ++i) telegram += Format(" $%x", {static_cast<unsigned>(present[i])});
    LogFmt("RavelbusTransmit\n  ToRB: %d; ToPC: %d; Size: %d; Telegram:%s",
           {head.ToRB, head.ToPC, head.Size, telegram});
}
