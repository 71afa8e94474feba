#include "Player/Nodes/IpcSourceControl.h"

#include <algorithm>
#include <cstring>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Text/TextUtils.h"
#include "Player/App/HiddenSourceName.h"
#include "SharedIpc/KivPlayerIpc.h"

namespace {

const char* const KeyCommands[] = {
    "StepUp", "StepDown", "Wind",       "Rewind",        "Go",           "Play",        "Pause",
    "Stop",   "Digit",    "ShiftDigit", "ControlYellow", "ControlGreen", "ControlBlue", "ControlRed",
    "Menu",   "Exit",     "Language",   "Random",        "Standby",
};

// Sources that are hidden, not closed, when photos come to the front (and
// the other way round), with the name under which the panel remembers them.
struct THiddenEntry {
    const char* Source;
    const char* Hidden;
};
const THiddenEntry HiddenNames[] = {
    {"DoDivEzivu", "QTunes"},
    {"VoRu", "VoRu"},
    {"VaZozur", "Photo"},
    {"VoZivIvezu", "QWaves"},
};
const char* const SharedGroup[] = {"DoDivEzivu", "VoZivIvezu", "VoRu", "RbRadio", "RbCd", "RbDvd", "RbTv"};
const char* const PhotoSource = "VaZozur";
const char* const NavigatorSource = "ZeVovodadez";

bool Contains(const std::vector<uint32_t>& list, uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void RemoveId(std::vector<uint32_t>& list, uint32_t id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

}  // namespace

TIpcSourceControl::TIpcSourceControl(TComponent* owner) : TCustomNode(owner) {
    TKivIpcClient* client = GetClient();
    client->SetClientName("SourceControl");
    client->SetClientTypes("SourceControl");
    SetVersion(0, 4, 1);
    client->AddCommand("Focus", TKivIpcDispatchEvent::Bind(this, &TIpcSourceControl::IpcFocus));
    client->AddCommand("Activate", TKivIpcDispatchEvent::Bind(this, &TIpcSourceControl::IpcActivate));
    client->AddCommand("Construct", TKivIpcDispatchEvent::Bind(this, &TIpcSourceControl::IpcConstruct));
    for (const char* key : KeyCommands)
        client->AddCommand(key, TKivIpcDispatchEvent::Bind(this, &TIpcSourceControl::IpcKey));
    client->AddCommand("OnRBServerIsRunning",
                       TKivIpcDispatchEvent::Bind(this, &TIpcSourceControl::IpcRBServerReady));
    client->AddCommand("AllStandby", TKivIpcDispatchEvent::Bind(this, &TIpcSourceControl::IpcAllStandby));
    client->AddCommand("RBSystemRestart",
                       TKivIpcDispatchEvent::Bind(this, &TIpcSourceControl::IpcRBSystemRestart));
    client->AddCommand("DebugLowSpeed",
                       TKivIpcDispatchEvent::Bind(this, &TIpcSourceControl::IpcDebugLowSpeed));
    m_TimerWindow = new TKivMessageWindow(nullptr);
    m_TimerWindow->Open();
    m_Timer = new TKivTimer(nullptr);
    m_Timer->SetHandle(m_TimerWindow->GetHandle());
    m_TimerWindow->OnMessage = TKivMessageEvent::Bind(m_Timer, &TKivTimer::WndProc);
}

void TIpcSourceControl::BeforeDestruction() {
    m_Timer->Remove(DeferredOpenEvent());
    m_Timer->Remove(RestartEvent());
    TCustomNode::BeforeDestruction();
}

TIpcSourceControl::~TIpcSourceControl() {
    m_TimerWindow->OnMessage = TKivMessageEvent();
    TObject::Free(m_Timer);
    TObject::Free(m_TimerWindow);
}

uint32_t TIpcSourceControl::GetCachedSourceId() const {
    if (m_CachedActivate.empty())
        return 0;
    auto* message = reinterpret_cast<const KivIpcLayout::TMessageRecord*>(m_CachedActivate.data());
    return static_cast<uint32_t>(
        RecordFromPayload<TSourceActivate>(KivIpcLayout::MessagePayload(message)).SourceId);
}

bool TIpcSourceControl::HasDeferredOpen() const {
    return m_Timer->Contains(const_cast<TIpcSourceControl*>(this)->DeferredOpenEvent());
}

// ---------------------------------------------------------------------------
// Life cycle

void TIpcSourceControl::DoCreate() {
    TCustomNode::DoCreate();
    if (GetIpc())
        RegisterSuitePrograms(*GetIpc());
    Open();
}

void TIpcSourceControl::DoOpen() {
    m_Opened = true;
    UpdateFocused();
    GetClient()->Notify(NameId("System"), NameId("Open"), nullptr, 0);
    GetClient()->NotifyAll({NameId("Source")}, NameId("Create"), nullptr, 0);
    TCustomNode::DoOpen();
}

void TIpcSourceControl::DoClose() {
    m_Opened = false;
    GetClient()->Notify(NameId("System"), NameId("Close"), nullptr, 0);
    GetClient()->NotifyAll({NameId("Source")}, NameId("Close"), nullptr, 0);
    TCustomNode::DoClose();
}

void TIpcSourceControl::DoDestroy() {
    if (!GetAttached())
        return;
    Close();
    GetClient()->Notify(NameId("System"), NameId("Destroy"), nullptr, 0);
    GetClient()->NotifyAll({NameId("Source")}, NameId("Destroy"), nullptr, 0);
    TCustomNode::DoDestroy();
}

// ---------------------------------------------------------------------------
// Helpers

std::string TIpcSourceControl::NameOf(uint32_t id) {
    TKivIpc* ipc = GetIpc();
    return ipc && id != 0 ? ipc->IdToName(id) : std::string();
}

bool TIpcSourceControl::IsSourceActive(uint32_t sourceId) {
    int32_t active = 0;
    return sourceId != 0 && GetProperty(sourceId, NameId("Active"), &active, sizeof active) && active != 0;
}

std::string TIpcSourceControl::HiddenSourceNameOf(uint32_t sourceId) {
    for (const THiddenEntry& entry : HiddenNames)
        if (sourceId != 0 && NameId(entry.Source) == sourceId)
            return entry.Hidden;
    return std::string();
}

bool TIpcSourceControl::BoundedCall(uint32_t targetId, uint32_t commandId, const void* data, uint32_t size,
                                    int timeoutMs, std::vector<uint8_t>& reply) {
    reply.clear();
    if (!GetAttached() || targetId == 0)
        return false;
    void* replyData = nullptr;
    uint32_t replySize = 0;
    bool answered = false;
    try {
        answered = GetClient()->CallEx(targetId, commandId, TKivSendMode::Normal, timeoutMs, data, size,
                                       replyData, replySize);
    } catch (const EKivException&) {
        answered = false;
    }
    if (replyData)
        reply.assign(static_cast<const uint8_t*>(replyData),
                     static_cast<const uint8_t*>(replyData) + replySize);
    FreeData(replyData);
    return answered;
}

void TIpcSourceControl::UpdateFocused() {
    LogFmt("UpdateFocused\n  Focused: %s", {NameOf(m_Focused)});
    int32_t focused = static_cast<int32_t>(m_Focused);
    SetPropertyAndNotify(OwnId(), NameId("Focused"), NameId("OnFocused"), &focused, sizeof focused);
    if (OnFocusedChanged)
        OnFocusedChanged(this);
}

void TIpcSourceControl::SetFocused(uint32_t sourceId) {
    if (sourceId != 0) {
        if (!Contains(m_ActiveSources, sourceId))
            return;
        RemoveId(m_ActiveSources, sourceId);
        m_ActiveSources.insert(m_ActiveSources.begin(), sourceId);
    }
    if (sourceId != m_Focused) {
        m_Focused = sourceId;
        UpdateFocused();
    }
}

// ---------------------------------------------------------------------------
// Activation

void TIpcSourceControl::ActivateSource(uint32_t sourceId, const TSourceOpen& record, TSourceSend send) {
    TSystemBeforeOpen request;
    std::memset(&request, 0, sizeof request);
    request.SourceId = static_cast<int32_t>(sourceId);
    std::memcpy(request.OpenRecord, &record, sizeof request.OpenRecord);
    std::vector<uint8_t> reply;
    bool answered =
        BoundedCall(NameId("System"), NameId("BeforeOpen"), &request, sizeof request, m_ReplyBoundMs, reply);
    if (answered && reply.size() >= sizeof(TSystemBeforeOpen) &&
        RecordFromPayload<TSystemBeforeOpen>(reply).Allowed == 0)
        return;
    DoOpenSource(sourceId, record, send);
}

void TIpcSourceControl::SendToSource(uint32_t sourceId, const char* command, const void* data, uint32_t size,
                                     TSourceSend send) {
    if (!GetAttached())
        return;
    bool answered = false;
    if (send == TSourceSend::Call) {
        std::vector<uint8_t> reply;
        answered = BoundedCall(sourceId, NameId(command), data, size, CloseCallMs, reply);
    }
    if (!answered)
        GetClient()->Notify(sourceId, NameId(command), data, size);
}

void TIpcSourceControl::SendOpen(uint32_t sourceId, const TSourceOpen& record, TSourceSend send) {
    bool answered = false;
    if (send == TSourceSend::Call)
        answered = GetClient()->CallNoResult(sourceId, NameId("Open"), &record, sizeof record);
    if (!answered)
        GetClient()->Notify(sourceId, NameId("Open"), &record, sizeof record);
    SetFocused(sourceId);
}

void TIpcSourceControl::DoOpenSource(uint32_t sourceId, const TSourceOpen& record, TSourceSend send) {
    if (HasDeferredOpen()) {
        m_PendingSource = sourceId;
        m_PendingOpen = record;
        m_PendingSend = send;
        return;
    }
    DeactivateOthers(sourceId, record.Param1);
    if (Contains(m_AttachedSources, sourceId) || StartSource(sourceId))
        SendOpen(sourceId, record, send);
}

void TIpcSourceControl::DeactivateOthers(uint32_t newId, int32_t mode) {
    // A copy: each close lets other messages in, and they change the list.
    std::vector<uint32_t> active = m_ActiveSources;
    int32_t product = ProductNameCode();
    uint32_t pcSource = NameId("PcSource");
    uint32_t photo = NameId(PhotoSource);
    auto inGroup = [&](uint32_t id) {
        for (const char* name : SharedGroup)
            if (NameId(name) == id)
                return true;
        return false;
    };
    for (auto it = active.rbegin(); it != active.rend(); ++it) {
        uint32_t entry = *it;
        if (product == 0 || product == 1) {
            if ((newId == photo && inGroup(entry)) || (entry == photo && inGroup(newId))) {
                SaveHiddenSourceName(HiddenSourceNameOf(entry));
                DoHideSource(entry, TSourceHide{mode, static_cast<int32_t>(entry)}, TSourceSend::Notify);
                continue;
            }
        }
        if (entry != newId && GetIpc() && GetIpc()->ClientHasType(entry, pcSource))
            DeactivateSource(entry, static_cast<int32_t>(newId), mode, TSourceSend::Notify);
    }
}

void TIpcSourceControl::DeactivateSource(uint32_t sourceId, int32_t nextId, int32_t mode, TSourceSend send) {
    TSystemBeforeClose request{static_cast<int32_t>(sourceId), mode, nextId};
    std::vector<uint8_t> reply;
    bool answered =
        BoundedCall(NameId("System"), NameId("BeforeClose"), &request, sizeof request, m_ReplyBoundMs, reply);
    bool allowed = !(answered && reply.size() >= sizeof(TSystemBeforeCloseReply) &&
                     RecordFromPayload<TSystemBeforeCloseReply>(reply).Allowed == 0);
    if (allowed)
        DoCloseSource(sourceId, TSourceClose{mode, nextId == static_cast<int32_t>(sourceId) ? 0 : nextId},
                      send);
    else
        DoHideSource(sourceId, TSourceHide{mode, nextId}, send);
}

void TIpcSourceControl::DoCloseSource(uint32_t sourceId, const TSourceClose& record, TSourceSend send) {
    m_LastClosed = sourceId;
    SendToSource(sourceId, "Close", &record, sizeof record, send);
}

void TIpcSourceControl::DoHideSource(uint32_t sourceId, const TSourceHide& record, TSourceSend send) {
    SendToSource(sourceId, "Hide", &record, sizeof record, send);
}

bool TIpcSourceControl::StartSource(uint32_t sourceId) {
    TKivIpc* ipc = GetIpc();
    std::string name = NameOf(sourceId);
    std::string application;
    TKivIpcClientParameters parameters;
    if (!ipc || name.empty() || !ipc->ReadClientRegistration(name, application, parameters))
        return false;
    std::string text;
    for (size_t i = 0; i < parameters.size(); ++i)
        text = Format("%s%s=%s%s", {text, parameters[i].Name, parameters[i].Value,
                                    std::string(i + 1 < parameters.size() ? " " : "")});
    if (!ipc->StartClient(name, text, StartClientMs))
        return false;
    return GetClient()->CallNoResult(sourceId, NameId("Create"), nullptr, 0);
}

void TIpcSourceControl::CloseCurrent(uint32_t sourceId) {
    if (sourceId == 0)
        sourceId = m_Focused;
    int32_t product = ProductNameCode();
    if (product != 0 && product != 1) {
        if (sourceId != 0)
            DeactivateSource(sourceId, 0, -1, TSourceSend::Notify);
        return;
    }
    DeactivateSource(sourceId, 0, -1, TSourceSend::Notify);
    std::string hidden = GetHiddenSourceName();
    // Only a stored name brings a source back: an empty one would match every
    // source without a hidden-source name and reopen all of them.
    if (hidden.empty())
        return;
    std::vector<uint32_t> active = m_ActiveSources;
    for (auto it = active.rbegin(); it != active.rend(); ++it) {
        uint32_t entry = *it;
        if (entry == sourceId || HiddenSourceNameOf(entry) != hidden)
            continue;
        bool configAttached = GetIpc() && (GetIpc()->IsClientAttached(NameId("SystemConfig")) ||
                                           GetIpc()->IsClientAttached(NameId("VoRuConfig")));
        if (!configAttached) {
            ActivateSource(entry, TSourceOpen{}, TSourceSend::Notify);
        } else {
            m_PendingSource = entry;
            m_PendingSend = TSourceSend::Notify;
            m_Timer->Remove(DeferredOpenEvent());
            m_Timer->Add(nullptr, static_cast<int64_t>(GetTickCount64()) + DeferredOpenMs,
                         DeferredOpenEvent(), 0);
        }
    }
}

void TIpcSourceControl::DeferredOpen(TObject*, int64_t, intptr_t) {
    uint32_t source = m_PendingSource;
    if (source == 0 || !GetAttached())
        return;
    bool attached = GetIpc()->IsClientAttached(source);
    if (!attached && !StartSource(source))
        return;
    SendOpen(source, m_PendingOpen, m_PendingSend);
}

// ---------------------------------------------------------------------------
// Keys

void TIpcSourceControl::SendSourceKey(uint32_t commandId, int32_t sender, int32_t target, int32_t extra,
                                      TSourceSend send) {
    if (target == 0)
        target = static_cast<int32_t>(m_Focused);
    if (target == 0 || !GetAttached())
        return;
    TSourceKey record{sender, target, extra, 0};
    bool answered = false;
    if (send == TSourceSend::Call) {
        std::vector<uint8_t> reply;
        answered =
            BoundedCall(static_cast<uint32_t>(target), commandId, &record, sizeof record, KeyCallMs, reply);
    }
    if (!answered)
        GetClient()->Notify(static_cast<uint32_t>(target), commandId, &record, sizeof record);
}

void TIpcSourceControl::SendDigit(int32_t digit) {
    SendSourceKey(NameId("Digit"), 0, 0, digit, TSourceSend::Notify);
}
void TIpcSourceControl::SendShiftDigit(int32_t digit) {
    SendSourceKey(NameId("ShiftDigit"), 0, 0, digit, TSourceSend::Notify);
}
void TIpcSourceControl::SendExit() {
    SendSourceKey(NameId("Exit"), 0, 0, 0, TSourceSend::Notify);
}
void TIpcSourceControl::SendPlay() {
    SendSourceKey(NameId("Play"), 0, 0, 0, TSourceSend::Notify);
}
void TIpcSourceControl::SendRewind() {
    SendSourceKey(NameId("Rewind"), 0, 0, 0, TSourceSend::Notify);
}
void TIpcSourceControl::SendStepDown() {
    SendSourceKey(NameId("StepDown"), 0, 0, 0, TSourceSend::Notify);
}
void TIpcSourceControl::SendStepUp() {
    SendSourceKey(NameId("StepUp"), 0, 0, 0, TSourceSend::Notify);
}
void TIpcSourceControl::SendStop() {
    SendSourceKey(NameId("Stop"), 0, 0, 0, TSourceSend::Notify);
}
void TIpcSourceControl::SendWind() {
    SendSourceKey(NameId("Wind"), 0, 0, 0, TSourceSend::Notify);
}
void TIpcSourceControl::SendControlBlue() {
    SendSourceKey(NameId("ControlBlue"), 0, 0, 0, TSourceSend::Notify);
}
void TIpcSourceControl::SendControlGreen() {
    SendSourceKey(NameId("ControlGreen"), 0, 0, 0, TSourceSend::Notify);
}
void TIpcSourceControl::SendControlRed() {
    SendSourceKey(NameId("ControlRed"), 0, 0, 0, TSourceSend::Notify);
}
void TIpcSourceControl::SendControlYellow() {
    SendSourceKey(NameId("ControlYellow"), 0, 0, 0, TSourceSend::Notify);
}

uint32_t TIpcSourceControl::KeyTarget(uint32_t targetId) const {
    return targetId == 0 && GetAttached() ? m_Focused : targetId;
}

bool TIpcSourceControl::SendKeyDeadPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                                         int32_t v5) {
    return TCustomNode::SendKeyDeadPress(KeyTarget(targetId), key, v2, v3, v4, v5);
}
bool TIpcSourceControl::SendKeyDown(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                                    int32_t v5) {
    return TCustomNode::SendKeyDown(KeyTarget(targetId), key, v2, v3, v4, v5);
}
bool TIpcSourceControl::SendKeyPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                                     int32_t v5) {
    return TCustomNode::SendKeyPress(KeyTarget(targetId), key, v2, v3, v4, v5);
}
bool TIpcSourceControl::SendKeyUp(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                                  int32_t v5) {
    return TCustomNode::SendKeyUp(KeyTarget(targetId), key, v2, v3, v4, v5);
}
