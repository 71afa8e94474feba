#include "Browser/Nodes/IpcSource.h"

#include <cstring>

namespace {

constexpr uint32_t KeySize = sizeof(TIpcSourceKey);

// The key commands DispatchKey tells apart, in the order it compares them,
// with the event each one fires. "ShiftDigit" is recognised but not
// registered: it reaches the node only through a subclass.
struct TKeyName {
    const char* Name;
    TIpcSourceKeyEvent TIpcSource::*Event;
    bool Registered;
};
const TKeyName KeyNames[] = {
    {"StepUp", &TIpcSource::OnStepUp, true},
    {"StepDown", &TIpcSource::OnStepDown, true},
    {"Digit", &TIpcSource::OnDigit, true},
    {"ShiftDigit", &TIpcSource::OnShiftDigit, false},
    {"Wind", &TIpcSource::OnWind, true},
    {"Rewind", &TIpcSource::OnRewind, true},
    {"Play", &TIpcSource::OnPlay, true},
    {"Stop", &TIpcSource::OnStop, true},
    {"Go", &TIpcSource::OnGo, true},
    {"Pause", &TIpcSource::OnPause, true},
    {"ControlYellow", &TIpcSource::OnControlYellow, true},
    {"ControlGreen", &TIpcSource::OnControlGreen, true},
    {"ControlBlue", &TIpcSource::OnControlBlue, true},
    {"ControlRed", &TIpcSource::OnControlRed, true},
    {"Menu", &TIpcSource::OnMenu, true},
    {"Exit", &TIpcSource::OnExit, true},
    {"Language", &TIpcSource::OnLanguage, true},
    {"Random", &TIpcSource::OnRandom, true},
    {"Record", &TIpcSource::OnRecord, true},
    {"Track", &TIpcSource::OnTrack, true},
    {"Repeat", &TIpcSource::OnRepeat, true},
};

}  // namespace

TIpcSource::TIpcSource(TComponent* owner) : TCustomNode(owner) {
    ResetActivationRecord();
    SetVersion(VersionMajor, VersionMinor, VersionBuild);
    TKivIpcClient* client = GetClient();
    client->SetClientTypes("Source");
    client->AddCommand("Picture", Handler(&TIpcSource::DoPicture));
    client->AddCommand("Display", Handler(&TIpcSource::DoDisplay));
    client->AddCommand("Video", Handler(&TIpcSource::DoVideo));
    client->AddCommand("Audio", Handler(&TIpcSource::DoAudio));
    client->AddCommand("Reactivate", Handler(&TIpcSource::DoReactivate));
    client->AddCommand("Hide", Handler(&TIpcSource::DoHide));
    for (const TKeyName& key : KeyNames)
        if (key.Registered)
            client->AddCommand(key.Name, Handler(&TIpcSource::DispatchKey));
    client->AddCommand("PlayFile", Handler(&TIpcSource::DoPlayFile));
    client->AddCommand("DebugLowSpeed", Handler(&TIpcSource::DoDebugLowSpeed));
}

TIpcSource::~TIpcSource() = default;

// ---------------------------------------------------------------------------
// Publishing

void TIpcSource::SetPicture(const TIpcSourcePicture& value) {
    m_Picture = value;
    LogFmt("UpdatePicture\n  Contrast: %d; Brightness: %d; Color: %d",
           {m_Picture.Contrast, m_Picture.Brightness, m_Picture.Color});
    SetPropertyAndNotify(OwnId(), NameId("Picture"), NameId("OnPicture"), &m_Picture, sizeof m_Picture);
}

void TIpcSource::SetVideo(const TIpcSourceVideo& value) {
    m_Video = value;
    LogFmt("UpdateVideo\n  Video: %d", {m_Video.Video});
    SetPropertyAndNotify(OwnId(), NameId("Video"), NameId("OnVideo"), &m_Video, sizeof m_Video);
}

void TIpcSource::SetDisplay(const TIpcSourceDisplay& value) {
    m_Display = value;
    LogFmt("UpdateDisplay\n  Hidden: %d; Window: %d, Fullscreen: %d",
           {m_Display.Hidden, m_Display.Window, m_Display.Fullscreen});
    SetPropertyAndNotify(OwnId(), NameId("Display"), NameId("OnDisplay"), &m_Display, sizeof m_Display);
}

void TIpcSource::SetAudio(const TIpcSourceAudio& value) {
    m_Audio = value;
    LogFmt("UpdateAudio\n  Type1: %d; Type2: %d", {m_Audio.Type1, m_Audio.Type2});
    SetPropertyAndNotify(OwnId(), NameId("Audio"), NameId("OnAudio"), &m_Audio, sizeof m_Audio);
}

void TIpcSource::SetStatus(const TIpcSourceStatus& value) {
    m_Status = value;
    LogFmt(
        "UpdateStatus\n  Position: %d; MediaPosition: %d; Activity: %d; Blanking: %d; Tuning: %d; "
        "RecordingSource: %d; RecordingTarget: %d; Random: %d; Formatted: %s",
        {m_Status.Position, m_Status.MediaPosition, m_Status.Activity, m_Status.Blanking, m_Status.Tuning,
         m_Status.RecordingSource, m_Status.RecordingTarget, m_Status.Random, m_Status.GetFormatted()});
    SetPropertyAndNotify(OwnId(), NameId("Status"), NameId("OnStatus"), &m_Status, sizeof m_Status);
}

void TIpcSource::SetStatusTag() {
    SetPropertyAndNotify(OwnId(), NameId("StatusTag"), NameId("OnStatusTag"), m_StatusTag.GetBlock(),
                         m_StatusTag.GetSize());
}

void TIpcSource::PublishActive() {
    int32_t value = m_Opened;
    SetProperty(OwnId(), NameId("Active"), &value, sizeof value);
}

void TIpcSource::ResetActivationRecord() {
    PutInt32(&m_ActivationRecord[0], -1);
    PutInt32(&m_ActivationRecord[4], 0);
    PutInt32(&m_ActivationRecord[8], 0);
}

std::array<uint8_t, OpenAckSize> TIpcSource::OpenAck(int32_t value) {
    std::array<uint8_t, OpenAckSize> ack{};
    PutInt32(&ack[4], value);
    return ack;
}

// ---------------------------------------------------------------------------
// Open and close

void TIpcSource::DoOpen() {
    Log("Activate");
    if (TCustomNode::OnOpen)
        TCustomNode::OnOpen(this);
    else
        m_Opened = 1;
    PublishActive();
    if (m_Opened == 1) {
        SetPicture(m_Picture);
        SetVideo(m_Video);
        SetDisplay(m_Display);
        SetAudio(m_Audio);
        SetStatus(m_Status);
        if (GetAttached()) {
            auto ack = OpenAck(1);
            GetClient()->Notify(0, NameId("OnOpen"), ack.data(), OpenAckSize);
        }
    }
    ResetActivationRecord();
}

void TIpcSource::DoClose() {
    Log("Deactivate");
    if (TCustomNode::OnClose)
        TCustomNode::OnClose(this);
    else
        m_Opened = 0;
    PublishActive();
    if (m_Opened == 0 && GetAttached()) {
        int32_t one = 1;
        GetClient()->Notify(0, NameId("OnClose"), &one, sizeof one);
    }
}

void TIpcSource::IpcOpen(TObject*, PKivIpcMessage message) {
    std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
    if (payload.size() >= ActivationRecordSize)
        std::memcpy(m_ActivationRecord.data(), payload.data(), ActivationRecordSize);
    else
        ResetActivationRecord();
    int32_t result;
    bool tellSender;
    if (GetOpened()) {
        if (TCustomNode::OnOpen)
            TCustomNode::OnOpen(this);
        result = GetOpened() ? 1 : 0;
        tellSender = true;
    } else {
        DoOpen();
        result = GetOpened() ? 1 : 0;
        // An open that happened has told every client already.
        tellSender = result == 0;
    }
    auto ack = OpenAck(result);
    if (TKivIpcClient::IsNotification(message)) {
        if (tellSender && GetAttached())
            GetClient()->Notify(message->Sender, NameId("OnOpen"), ack.data(), OpenAckSize);
    } else {
        GetClient()->Reply(message, ack.data(), OpenAckSize);
    }
}

void TIpcSource::IpcClose(TObject*, PKivIpcMessage message) {
    std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
    if (payload.size() >= CloseRecordSize) {
        std::memcpy(m_CloseRecord.data(), payload.data(), CloseRecordSize);
    } else {
        PutInt32(&m_CloseRecord[0], -1);
        PutInt32(&m_CloseRecord[4], 0);
    }
    bool tellSender;
    if (!GetOpened()) {
        if (TCustomNode::OnClose)
            TCustomNode::OnClose(this);
        tellSender = true;
    } else {
        DoClose();
        tellSender = GetOpened();
    }
    int32_t result = GetOpened() ? 0 : 1;
    if (TKivIpcClient::IsNotification(message)) {
        if (tellSender && GetAttached())
            GetClient()->Notify(message->Sender, NameId("OnClose"), &result, sizeof result);
    } else {
        GetClient()->Reply(message, &result, sizeof result);
    }
}

// ---------------------------------------------------------------------------
// Commands

void TIpcSource::ReplyRecord(PKivIpcMessage message, const void* record, uint32_t size) {
    GetClient()->Reply(message, record, size);
}

void TIpcSource::DoPicture(TObject*, PKivIpcMessage message) {
    if (message->Size != sizeof(TIpcSourcePicture))
        return;
    if (OnPicture)
        OnPicture(this, KivIpcLayout::MessagePayload(message));
    ReplyRecord(message, &m_Picture, sizeof m_Picture);
}

void TIpcSource::DoDisplay(TObject*, PKivIpcMessage message) {
    if (message->Size != sizeof(TIpcSourceDisplay))
        return;
    if (OnDisplay)
        OnDisplay(this, KivIpcLayout::MessagePayload(message));
    ReplyRecord(message, &m_Display, sizeof m_Display);
}

void TIpcSource::DoVideo(TObject*, PKivIpcMessage message) {
    if (message->Size != sizeof(TIpcSourceVideo))
        return;
    if (OnVideo)
        OnVideo(this, KivIpcLayout::MessagePayload(message));
    ReplyRecord(message, &m_Video, sizeof m_Video);
}

void TIpcSource::DoAudio(TObject*, PKivIpcMessage message) {
    if (message->Size != sizeof(TIpcSourceAudio))
        return;
    if (OnAudio)
        OnAudio(this, KivIpcLayout::MessagePayload(message));
    ReplyRecord(message, &m_Audio, sizeof m_Audio);
}

void TIpcSource::DoReactivate(TObject*, PKivIpcMessage message) {
    if (message->Size != ReactivateSize)
        return;
    std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
    if (OnReactivate)
        OnReactivate(this, GetInt32(payload.data()), payload);
}

void TIpcSource::DoHide(TObject*, PKivIpcMessage message) {
    if (message->Size < HideMinSize)
        return;
    int32_t result = 0;
    if (OnHide)
        OnHide(this, KivIpcLayout::MessagePayload(message), result);
    if (TKivIpcClient::IsNotification(message)) {
        if (GetAttached())
            GetClient()->Notify(message->Sender, NameId("OnHide"), &result, sizeof result);
    } else {
        GetClient()->Reply(message, &result, sizeof result);
    }
}

void TIpcSource::DispatchKey(TObject*, PKivIpcMessage message) {
    if (message->Size != KeySize)
        return;
    TIpcSourceKey key = CopyRecord<TIpcSourceKey>(KivIpcLayout::MessagePayload(message));
    TKivIpc* ipc = GetIpc();
    std::string name = ipc ? ipc->IdToName(message->Command) : std::string();
    LogFmt("%s\n  Sender: %d; Target: %d; Extra: %d", {name, key.Sender, key.Target, key.Extra});
    if (OnKeyCommand)
        OnKeyCommand(this, message);
    for (const TKeyName& entry : KeyNames) {
        if (message->Command != NameId(entry.Name))
            continue;
        const TIpcSourceKeyEvent& event = this->*entry.Event;
        if (event)
            event(this, key.Sender, key.Extra, key.Key);
        return;
    }
}

void TIpcSource::DoPlayFile(TObject*, PKivIpcMessage message) {
    if (message->Size < PlayFileMinSize)
        return;
    if (OnPlayFile)
        OnPlayFile(this, KivIpcLayout::MessagePayload(message));
}

void TIpcSource::DoDebugLowSpeed(TObject*, PKivIpcMessage message) {
    if (message->Size != KeySize)
        return;
    TIpcSourceKey key = CopyRecord<TIpcSourceKey>(KivIpcLayout::MessagePayload(message));
    LogFmt("DebugLowSpeed\n  Sender: %d; Target: %d; Extra: %d; Key: %d",
           {key.Sender, key.Target, key.Extra, key.Key});
}

// ---------------------------------------------------------------------------
// Key senders

uint32_t TIpcSource::KeyTarget(uint32_t targetId) {
    return targetId == 0 && GetAttached() ? NameId("SourceControl") : targetId;
}

bool TIpcSource::SendKeyDeadPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                                  int32_t v5) {
    return TCustomNode::SendKeyDeadPress(KeyTarget(targetId), key, v2, v3, v4, v5);
}

bool TIpcSource::SendKeyDown(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4, int32_t v5) {
    return TCustomNode::SendKeyDown(KeyTarget(targetId), key, v2, v3, v4, v5);
}

bool TIpcSource::SendKeyPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                              int32_t v5) {
    return TCustomNode::SendKeyPress(KeyTarget(targetId), key, v2, v3, v4, v5);
}

bool TIpcSource::SendKeyUp(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4, int32_t v5) {
    return TCustomNode::SendKeyUp(KeyTarget(targetId), key, v2, v3, v4, v5);
}

// ---------------------------------------------------------------------------

TIpcPcSource::TIpcPcSource(TComponent* owner) : TIpcSource(owner) {
    GetClient()->SetClientTypes("PcSource;" + GetClient()->GetClientTypes());
}
