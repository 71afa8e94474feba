// The commands of "SourceControl" and the notifications of the sources it
// follows; the variant's additions.

#include <algorithm>
#include <cstring>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Text/TextUtils.h"
#include "Player/App/HiddenSourceName.h"
#include "Player/Nodes/IpcSourceControl.h"

namespace {

bool Contains(const std::vector<uint32_t>& list, uint32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

int32_t Int32At(std::span<const uint8_t> payload, size_t offset) {
    int32_t value = 0;
    if (payload.size() >= offset + 4)
        std::memcpy(&value, payload.data() + offset, 4);
    return value;
}

TSourceSend SendOf(PKivIpcMessage message) {
    return TKivIpcClient::IsNotification(message) ? TSourceSend::Notify : TSourceSend::Call;
}

}  // namespace

void TIpcSourceControl::IpcFocus(TObject*, PKivIpcMessage message) {
    if (!m_Opened || message->Size < FocusMinSize)
        return;
    TSourceFocus record = RecordFromPayload<TSourceFocus>(KivIpcLayout::MessagePayload(message));
    uint32_t source = static_cast<uint32_t>(record.SourceId);
    if (record.Mode == 1) {
        SetFocused(source);
    } else if (source == m_Focused) {
        SetFocused(m_ActiveSources.size() > 1 ? m_ActiveSources[1] : 0);
    }
}

void TIpcSourceControl::IpcActivate(TObject*, PKivIpcMessage message) {
    if (!m_Opened || message->Size < ActivateMinSize)
        return;
    Activate(message);
}

void TIpcSourceControl::Activate(PKivIpcMessage message) {
    TSourceActivate record = RecordFromPayload<TSourceActivate>(KivIpcLayout::MessagePayload(message));
    uint32_t source = static_cast<uint32_t>(record.SourceId);
    int32_t nextId = record.NextId;
    DWriteLn(Format("TIpcSourceControl.IpcActivate: %s[%d] (%s[%d])\n",
                    {NameOf(source), record.SourceId, NameOf(static_cast<uint32_t>(nextId)), nextId}));
    uint8_t running = 0;
    if (!GetProperty(NameId("System"), NameId("RBServerIsRunning"), &running, sizeof running))
        running = 0;
    if (running == 0) {
        DWriteLn("TIpcSourceControl.IpcActivate: System not running, cache activate\n");
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(message);
        m_CachedActivate.assign(bytes, bytes + KivIpcLayout::MessageRecordSize(message->Size));
        return;
    }
    TSourceSend send = SendOf(message);
    if (record.Mode == 1) {
        TSourceOpen open{record.Param1, record.Param2, record.Param3, record.Param4,
                         record.Param5, record.Param6, record.Param7};
        ActivateSource(source, open, send);
        return;
    }
    uint32_t next = 0;
    if (nextId == -1) {
        next = 0;
    } else if (nextId != 0) {
        next = static_cast<uint32_t>(nextId);
    } else {
        next = IsSourceActive(m_Focused) ? m_Focused : 0;
        if (next == 0 || next == source) {
            next = 0;
            std::vector<uint32_t> active = m_ActiveSources;
            for (uint32_t entry : active)
                if (entry != source && IsSourceActive(entry)) {
                    next = entry;
                    break;
                }
        }
    }
    // The navigator leaving by its own hand (or its proxies') focuses nothing.
    std::string senderName = NameOf(message->Sender);
    size_t proxy = senderName.find("Proxy");
    if (proxy != std::string::npos)
        senderName.resize(proxy);
    if (source == NameId("ZeVovodadez") && SameText(senderName, "ZeVovodadez"))
        next = 0;
    DeactivateSource(source, static_cast<int32_t>(next), record.Param1, send);
}

void TIpcSourceControl::IpcRBServerReady(TObject*, PKivIpcMessage) {
    if (!m_Opened || m_CachedActivate.empty())
        return;
    DWriteLn("TIpcSourceControl.IpcRBServerReady: System up and running, activate cached!\n");
    std::vector<uint8_t> cached;
    cached.swap(m_CachedActivate);
    Activate(reinterpret_cast<PKivIpcMessage>(cached.data()));
}

void TIpcSourceControl::IpcConstruct(TObject*, PKivIpcMessage message) {
    if (!m_Opened || message->Size < ConstructMinSize)
        return;
    TSourceConstruct record = RecordFromPayload<TSourceConstruct>(KivIpcLayout::MessagePayload(message));
    uint32_t source = static_cast<uint32_t>(record.SourceId);
    if (record.Action == 1)
        StartSource(source);
    else
        GetClient()->Notify(source, NameId("Destroy"), nullptr, 0);
}

void TIpcSourceControl::IpcKey(TObject*, PKivIpcMessage message) {
    if (!m_Opened || message->Size < SourceKeyMinSize)
        return;
    std::span<uint8_t> payload = KivIpcLayout::MessagePayload(message);
    TSourceKey record = RecordFromPayload<TSourceKey>(payload);
    if (record.Target == 0) {
        // The forwarded record names the source that got it.
        record.Target = static_cast<int32_t>(m_Focused);
        std::memcpy(payload.data() + offsetof(TSourceKey, Target), &record.Target, sizeof record.Target);
    }
    uint32_t target = static_cast<uint32_t>(record.Target);
    if (target == 0 || target == OwnId())
        return;
    if (TKivIpcClient::IsNotification(message)) {
        GetClient()->Notify(target, message->Command, payload.data(), message->Size);
        return;
    }
    std::vector<uint8_t> reply;
    if (BoundedCall(target, message->Command, payload.data(), message->Size, m_ReplyBoundMs, reply))
        GetClient()->Reply(message, reply.data(), static_cast<uint32_t>(reply.size()));
}

void TIpcSourceControl::IpcDebugLowSpeed(TObject*, PKivIpcMessage message) {
    if (!m_Opened || message->Size != DebugLowSpeedSize)
        return;
    std::span<uint8_t> payload = KivIpcLayout::MessagePayload(message);
    TSourceKey record = RecordFromPayload<TSourceKey>(payload);
    if (record.Target == 0) {
        record.Target = static_cast<int32_t>(m_Focused);
        std::memcpy(payload.data() + offsetof(TSourceKey, Target), &record.Target, sizeof record.Target);
    }
    uint32_t target = static_cast<uint32_t>(record.Target);
    if (target == 0)
        return;
    if (!TKivIpcClient::IsNotification(message)) {
        std::vector<uint8_t> reply;
        if (BoundedCall(target, message->Command, payload.data(), message->Size, KeyCallMs, reply)) {
            GetClient()->Reply(message, reply.data(), static_cast<uint32_t>(reply.size()));
            return;
        }
    }
    GetClient()->Notify(target, message->Command, payload.data(), message->Size);
}

void TIpcSourceControl::IpcAllStandby(TObject*, PKivIpcMessage) {
    if (!m_Opened)
        return;
    SaveHiddenSourceName("");
    GetClient()->Notify(NameId("System"), NameId("AllStandby"), nullptr, 0);
}

void TIpcSourceControl::IpcRBSystemRestart(TObject*, PKivIpcMessage message) {
    if (!m_Opened || message->Size != RBSystemRestartSize)
        return;
    int32_t delayMs = Int32At(KivIpcLayout::MessagePayload(message), 0);
    GetClient()->NotifyString(NameId("System"), NameId("ShutDown"), "");
    m_Timer->Remove(RestartEvent());
    m_Timer->Add(nullptr, static_cast<int64_t>(GetTickCount64()) + std::max(delayMs, 0), RestartEvent(), 0);
}

void TIpcSourceControl::RestartSystem(TObject*, int64_t, intptr_t) {
    if (GetAttached() && !GetIpc()->IsClientAttached(NameId("System")))
        StartSource(NameId("System"));
}

// ---------------------------------------------------------------------------
// Notifications of the sources

void TIpcSourceControl::SourceOpened(uint32_t sourceId) {
    DeactivateOthers(sourceId, -1);
    if (!Contains(m_AttachedSources, sourceId))
        m_AttachedSources.push_back(sourceId);
    if (!Contains(m_ActiveSources, sourceId)) {
        m_ActiveSources.push_back(sourceId);
        if (OnSourceOpened)
            OnSourceOpened(this);
    }
    SetFocused(sourceId);
}

void TIpcSourceControl::SourceClosed(uint32_t sourceId) {
    auto found = std::find(m_ActiveSources.begin(), m_ActiveSources.end(), sourceId);
    if (found == m_ActiveSources.end())
        return;
    m_ActiveSources.erase(found);
    if (sourceId == m_Focused) {
        uint32_t next = m_ActiveSources.empty() ? 0 : m_ActiveSources.front();
        SetFocused(next);
        if (next == 0 && m_Focused != 0) {
            m_Focused = 0;
            UpdateFocused();
        }
    }
    if (OnSourceClosed)
        OnSourceClosed(this);
}

void TIpcSourceControl::IpcOnCreate(TObject*, PKivIpcMessage message) {
    if (!m_Opened || !GetIpc() || !GetIpc()->ClientHasType(message->Sender, NameId("Source")))
        return;
    if (!Contains(m_AttachedSources, message->Sender))
        m_AttachedSources.push_back(message->Sender);
    int32_t active = 0;
    if (GetProperty(message->Sender, NameId("Active"), &active, sizeof active) && active == 1)
        SourceOpened(message->Sender);
}

void TIpcSourceControl::IpcOnOpen(TObject*, PKivIpcMessage message) {
    if (!m_Opened || !GetIpc() || !GetIpc()->ClientHasType(message->Sender, NameId("Source")))
        return;
    if (message->Size >= OnOpenModeMinSize && Int32At(KivIpcLayout::MessagePayload(message), 4) != 1)
        return;
    SourceOpened(message->Sender);
}

void TIpcSourceControl::IpcOnClose(TObject*, PKivIpcMessage message) {
    if (!m_Opened)
        return;
    if (message->Size >= OnCloseModeMinSize && Int32At(KivIpcLayout::MessagePayload(message), 0) != 1)
        return;
    SourceClosed(message->Sender);
}

void TIpcSourceControl::IpcOnDestroy(TObject*, PKivIpcMessage message) {
    if (!m_Opened)
        return;
    SourceClosed(message->Sender);
    m_AttachedSources.erase(std::remove(m_AttachedSources.begin(), m_AttachedSources.end(), message->Sender),
                            m_AttachedSources.end());
}

void TIpcSourceControl::IpcOnDied(TObject* sender, PKivIpcMessage message) {
    IpcOnDestroy(sender, message);
}

// ---------------------------------------------------------------------------
// The variant

TIpcVelmorSourceControl::TIpcVelmorSourceControl(TComponent* owner) : TIpcSourceControl(owner) {
    GetClient()->AddCommand("Config", TKivIpcDispatchEvent::Bind(this, &TIpcVelmorSourceControl::IpcConfig));
}

TNotifyEvent* TIpcVelmorSourceControl::Follow(uint32_t senderId, bool open) {
    if (senderId == 0)
        return nullptr;
    if (senderId == NameId("System")) {
        m_SystemOpen = open;
        return open ? &OnSystemOpened : &OnSystemClosed;
    }
    if (senderId == NameId("SystemConfig")) {
        m_SystemConfigOpen = open;
        return open ? &OnConfigOpened : &OnConfigClosed;
    }
    if (senderId == NameId("VoRuConfig")) {
        m_VoRuConfigOpen = open;
        return open ? &OnConfigOpened : &OnConfigClosed;
    }
    return nullptr;
}

void TIpcVelmorSourceControl::IpcOnOpen(TObject* sender, PKivIpcMessage message) {
    if (TNotifyEvent* event = Follow(message->Sender, true); event && *event)
        (*event)(this);
    TIpcSourceControl::IpcOnOpen(sender, message);
}

void TIpcVelmorSourceControl::IpcOnClose(TObject* sender, PKivIpcMessage message) {
    if (TNotifyEvent* event = Follow(message->Sender, false); event && *event)
        (*event)(this);
    TIpcSourceControl::IpcOnClose(sender, message);
}

void TIpcVelmorSourceControl::IpcConfig(TObject*, PKivIpcMessage) {
    if (!m_Opened)
        return;
    if (m_SystemConfigOpen)
        GetClient()->Notify(NameId("SystemConfig"), NameId("Close"), nullptr, 0);
    if (m_VoRuConfigOpen)
        GetClient()->Notify(NameId("VoRuConfig"), NameId("Close"), nullptr, 0);
    if (m_SystemConfigOpen || m_VoRuConfigOpen)
        return;
    uint32_t config =
        GetIpc()->IsClientAttached(NameId("PcPc")) ? NameId("SystemConfig") : NameId("VoRuConfig");
    if (StartSource(config))
        GetClient()->Notify(config, NameId("Open"), nullptr, 0);
}
