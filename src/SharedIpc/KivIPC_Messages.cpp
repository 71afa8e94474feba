// The bus's message layer: notifications queued in the body and announced by
// one posted WM_KIVIPC_NOTIFY per client, calls answered through a reply
// record, client properties, the receive path and the monitor's copies.
//
// Records made here (KivIpcLayout::TMessageRecord, Size + 36 bytes):
//   queued notification  Link = next in the queue, State 0
//   call record          Link = its own offset while waiting, the reply's once
//                        answered; State -1 waiting, 0 answered; in no queue
//   reply record         Link = the call's offset; in no queue
// Every allocation may move the body (a growth) and purge dead processes, so
// addresses and client records are looked up again after it.

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "Platform/System/Clock.h"
#include "SharedIpc/KivIPC.h"
#include "SharedIpc/KivIpcClient.h"

using namespace KivIpcLayout;

namespace {

uint32_t Tick() {
    return static_cast<uint32_t>(Platform::Clock().Ticks());
}

// The record's bytes: head, payload, 4 zero bytes.
std::vector<uint8_t> RecordBytes(const TMessageRecord& head, const void* data, uint32_t size) {
    std::vector<uint8_t> bytes(MessageRecordSize(size), 0);
    TMessageRecord copy = head;
    copy.Size = size;
    std::memcpy(bytes.data(), &copy, sizeof copy);
    if (size > 0)
        std::memcpy(bytes.data() + MessagePayloadOffset, data, size);
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// Buffers handed to callers

void* TKivIpc::AllocData(uint64_t size) {
    uint64_t deadline = Platform::Clock().Ticks() + RetryLimitMs;
    for (;;) {
        if (void* p = size <= UINT32_MAX ? std::malloc(size ? size : 1) : nullptr)
            return p;
        if (Platform::Clock().Ticks() >= deadline)
            throw EKivOutOfMemory("Out of memory");
        Platform::Clock().Sleep(500);
    }
}

void TKivIpc::FreeData(void* p) {
    std::free(p);
}

// ---------------------------------------------------------------------------
// Queues and wake-ups

TMessageRecord* TKivIpc::FindMessage(uint32_t offset) {
    try {
        return Records().Message(offset);
    } catch (const EKivDamaged&) {
        return nullptr;
    }
}

void TKivIpc::QueueMessage(uint32_t targetId, const TMessageRecord& head, const void* payload,
                           uint32_t payloadSize) {
    assert(GetLocked());
    uint32_t offset = m_Body->PointerToOffset(Alloc(MessageRecordSize(payloadSize)));
    TKivIpcRecords records = Records();
    TMessageRecord* message = records.Message(offset);
    uint32_t clientOffset = FindClientRecord(targetId);
    if (clientOffset == 0) {
        FreeBlock(message);
        return;
    }
    std::memcpy(message, &head, sizeof head);
    message->Link = 0;
    message->Size = payloadSize;
    if (payloadSize > 0)
        std::memcpy(records.Payload(offset).data(), payload, payloadSize);

    TClientRecord* client = records.Client(clientOffset);
    uint32_t* link = &client->Queue;
    uint32_t steps = 0;
    while (*link != 0) {
        records.CountStep(steps);
        link = &records.Message(*link)->Link;
    }
    *link = offset;
    // One wake-up per client until its process drained the queue.
    if (client->Signalled == 0) {
        client->Signalled = 1;
        TProcessRecord* process = records.Process(client->Process);
        ++process->Pending;
        Platform::PostMessage(process->Window, m_NotifyMessage, process->ProcessId, client->NameId);
    }
}

uint32_t TKivIpc::MonitorOffset(uint32_t& monitorId) {
    monitorId = 0;
    uint32_t offset = BodyRoot()->DebugClient;
    if (offset != 0)
        monitorId = Records().Client(offset)->NameId;
    return offset;
}

void TKivIpc::MonitorCopy(TKivIpcSpecialName command, uint32_t senderId, uint32_t excludeA, uint32_t excludeB,
                          const std::vector<uint8_t>& payload) {
    uint32_t monitorId = 0;
    if (MonitorOffset(monitorId) == 0 || monitorId == excludeA || monitorId == excludeB)
        return;
    TMessageRecord head{};
    head.Target = monitorId;
    head.Command = GetSpecialNameId(command);
    head.Sender = senderId;
    head.Tick = Tick();
    QueueMessage(monitorId, head, payload.data(), static_cast<uint32_t>(payload.size()));
}

void TKivIpc::PostToClient(uint32_t clientId, uint32_t senderId, uint32_t commandId, uint32_t sequence,
                           const void* data, uint32_t size) {
    TMessageRecord head{};
    head.Target = clientId;
    head.Command = commandId;
    head.Sender = senderId;
    head.Sequence = sequence;
    head.Tick = Tick();
    QueueMessage(clientId, head, data, size);
    MonitorCopy(TKivIpcSpecialName::DebugNotify, senderId, senderId, clientId, RecordBytes(head, data, size));
}

// ---------------------------------------------------------------------------
// Notifications

bool TKivIpc::Notify(uint32_t senderId, uint32_t targetId, uint32_t commandId, const void* data,
                     uint32_t size) {
    if (!m_Active)
        throw EKivFatal(Format("%s.Notify: Not active", {ClassName()}));
    if (!data)
        size = 0;
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        if (targetId != 0) {
            uint32_t offset = FindClientRecord(targetId);
            if (offset == 0 || !IsClientAlive(offset) || !m_Active)
                return false;
            uint32_t sequence = ++BodyRoot()->Sequence;
            PostToClient(targetId, senderId, commandId, sequence, data, size);
            return true;
        }
        PurgeDeadProcesses();
        if (!m_Active)
            return false;
        std::vector<uint32_t> targets;
        TKivIpcRecords records = Records();
        uint32_t steps = 0;
        for (uint32_t offset = BodyRoot()->Clients; offset != 0; offset = records.Client(offset)->Next) {
            records.CountStep(steps);
            targets.push_back(records.Client(offset)->NameId);
        }
        if (targets.empty())
            return false;
        uint32_t sequence = ++BodyRoot()->Sequence;
        for (uint32_t target : targets) PostToClient(target, senderId, commandId, sequence, data, size);
        return true;
    } catch (const EKivDamaged&) {
        Damage();
        return false;
    }
}

bool TKivIpc::NotifyAll(uint32_t senderId, const std::vector<uint32_t>& typeIds, uint32_t commandId,
                        const void* data, uint32_t size) {
    if (!m_Active)
        throw EKivFatal(Format("%s.NotifyAll: Not active", {ClassName()}));
    if (!data)
        size = 0;
    bool everyone = typeIds.empty() || std::find(typeIds.begin(), typeIds.end(), 0u) != typeIds.end();
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        PurgeDeadProcesses();
        if (!m_Active)
            return false;
        std::vector<uint32_t> targets;
        TKivIpcRecords records = Records();
        uint32_t steps = 0;
        for (uint32_t offset = BodyRoot()->Clients; offset != 0; offset = records.Client(offset)->Next) {
            records.CountStep(steps);
            TClientRecord* client = records.Client(offset);
            bool match = everyone;
            if (!match && client->Types != 0) {
                for (uint32_t type : records.TypeIds(client->Types)) {
                    if (std::find(typeIds.begin(), typeIds.end(), type) != typeIds.end()) {
                        match = true;
                        break;
                    }
                }
            }
            if (match)
                targets.push_back(client->NameId);
        }
        if (targets.empty())
            return false;
        uint32_t sequence = ++BodyRoot()->Sequence;
        for (uint32_t target : targets) PostToClient(target, senderId, commandId, sequence, data, size);
        return true;
    } catch (const EKivDamaged&) {
        Damage();
        return false;
    }
}

void TKivIpc::NotifyClientDied(uint32_t nameId) {
    if (m_Active)
        Notify(nameId, 0, GetSpecialNameId(TKivIpcSpecialName::ClientDied), nullptr, 0);
}

// ---------------------------------------------------------------------------
// Calls

bool TKivIpc::Call(uint32_t senderId, uint32_t targetId, uint32_t commandId, TKivSendMode mode, int timeoutMs,
                   const void* data, uint32_t size, void*& replyData, uint32_t& replySize) {
    replyData = nullptr;
    replySize = 0;
    if (!m_Active)
        throw EKivFatal(Format("%s.Call: Not active", {ClassName()}));
    if (GetLocked())
        throw EKivFatal(Format("%s.Call: Locked", {ClassName()}));
    if (!data)
        size = 0;
    uint32_t callOffset = 0;
    uint32_t processId = 0;
    Platform::TWindowHandle window = 0;
    TMessageRecord callHead{};
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        uint32_t target = FindClientRecord(targetId);
        if (target == 0 || !IsClientAlive(target) || !m_Active)
            return false;
        callOffset = m_Body->PointerToOffset(Alloc(MessageRecordSize(size)));
        TKivIpcRecords records = Records();
        target = FindClientRecord(targetId);
        if (target == 0) {
            FreeBlock(records.Message(callOffset));
            return false;
        }
        TProcessRecord* process = records.Process(records.Client(target)->Process);
        processId = process->ProcessId;
        window = process->Window;
        callHead.Link = callOffset;
        callHead.State = -1;
        callHead.Target = targetId;
        callHead.Command = commandId;
        callHead.Sender = senderId;
        callHead.Sequence = ++BodyRoot()->Sequence;
        callHead.Tick = Tick();
        callHead.Size = size;
        std::vector<uint8_t> bytes = RecordBytes(callHead, data, size);
        records.Message(callOffset)->Size = size;
        std::memcpy(records.MessageBytes(callOffset).data(), bytes.data(), bytes.size());
        AddCall(callOffset);
        MonitorCopy(TKivIpcSpecialName::DebugCall, senderId, senderId, targetId, bytes);
    } catch (const EKivDamaged&) {
        Damage();
        return false;
    }

    Platform::LRESULT result =
        KivSendMessage(window, m_CallMessage, processId, callOffset, mode,
                       timeoutMs < 0 ? Platform::INFINITE_TIMEOUT : uint32_t(timeoutMs));
    if (!m_Active)
        return false;  // damage met while the send let messages through

    bool answered = result == static_cast<Platform::LRESULT>(callOffset);
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        RemoveCall(callOffset);
        TKivIpcRecords records = Records();
        TMessageRecord* call = records.Message(callOffset);
        std::vector<uint8_t> resultPayload(MessageHeadSize, 0);
        bool withData = false;
        if (call->State == 0) {
            uint32_t replyOffset = call->Link;
            TMessageRecord* reply = FindMessage(replyOffset);
            if (reply && reply->Link == callOffset) {
                // A reply that came after the send gave up is freed too; it
                // would otherwise stay in the body for the group's life.
                if (answered && reply->Size > 0) {
                    std::span<uint8_t> bytes = records.MessageBytes(replyOffset);
                    std::span<uint8_t> payload = records.Payload(replyOffset);
                    replyData = AllocData(payload.size());
                    replySize = static_cast<uint32_t>(payload.size());
                    std::memcpy(replyData, payload.data(), payload.size());
                    std::memcpy(resultPayload.data(), bytes.data(), MessageHeadSize);
                    resultPayload.insert(resultPayload.end(), payload.begin(), payload.end());
                    withData = true;
                }
                FreeBlock(reply);
            } else {
                answered = false;
            }
        }
        FreeBlock(records.Message(callOffset));
        if (!withData) {
            TMessageRecord head{};
            head.State = -1;
            head.Target = senderId;
            head.Command = commandId;
            head.Sender = targetId;
            head.Sequence = callHead.Sequence;
            std::memcpy(resultPayload.data(), &head, sizeof head);
        }
        MonitorCopy(TKivIpcSpecialName::DebugResult, senderId, senderId, targetId, resultPayload);
    } catch (const EKivDamaged&) {
        Damage();
        FreeData(replyData);
        replyData = nullptr;
        replySize = 0;
        return false;
    }
    return answered;
}

void TKivIpc::Reply(uint32_t replierId, PKivIpcMessage message, const void* data, uint32_t size) {
    if (!m_Active || !message || message->State == 0)
        return;
    message->State = 0;
    if (!data)
        size = 0;
    uint32_t callOffset = message->Link;
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        TMessageRecord* call = FindMessage(callOffset);
        // A caller that gave up freed its record; its block may since hold
        // another record, which the sequence tells apart.
        if (call && call->Link == callOffset && call->State == -1 && call->Sequence == message->Sequence) {
            uint32_t replyOffset = m_Body->PointerToOffset(Alloc(MessageRecordSize(size)));
            TKivIpcRecords records = Records();
            TMessageRecord head{};
            head.Link = callOffset;
            head.Target = message->Sender;
            head.Command = message->Command;
            head.Sender = replierId;
            head.Sequence = message->Sequence;
            head.Tick = Tick();
            std::vector<uint8_t> bytes = RecordBytes(head, data, size);
            records.Message(replyOffset)->Size = size;
            std::memcpy(records.MessageBytes(replyOffset).data(), bytes.data(), bytes.size());
            // The link first: a call that names its reply but still waits is
            // one that a repair completes; a call answered without a reply
            // would take its own record for the reply.
            call = records.Message(callOffset);
            call->Link = replyOffset;
            call->State = 0;
        }
    } catch (const EKivDamaged&) {
        Damage();
    }
    Platform::ReplyMessage(callOffset);
}

// ---------------------------------------------------------------------------
// Properties

bool TKivIpc::SetProperty(uint32_t clientId, uint32_t propertyId, const void* data, uint32_t size) {
    if (!m_Active)
        throw EKivFatal(Format("%s.SetProperty: Not active", {ClassName()}));
    if (!data && size != 0)
        return false;
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        uint32_t client = FindClientRecord(clientId);
        if (client == 0 || !IsClientAlive(client) || !m_Active)
            return false;
        uint32_t offset = m_Body->PointerToOffset(Alloc(PropertyRecordSize(size)));
        TKivIpcRecords records = Records();
        client = FindClientRecord(clientId);
        if (client == 0) {
            FreeBlock(records.Property(offset));
            return false;
        }
        TPropertyRecord* property = records.Property(offset);
        property->PropertyId = propertyId;
        property->Size = size;
        if (size > 0)
            std::memcpy(records.PropertyData(offset).data(), data, size);
        // The new blob is linked before the old one goes: a reader finds the
        // newer first, and a repair removes an old one left behind.
        TClientRecord* record = records.Client(client);
        property->Next = record->Properties;
        record->Properties = offset;
        uint32_t* link = &property->Next;
        uint32_t steps = 0;
        while (*link != 0) {
            records.CountStep(steps);
            TPropertyRecord* old = records.Property(*link);
            if (old->PropertyId == propertyId) {
                *link = old->Next;
                FreeBlock(old);
                break;
            }
            link = &old->Next;
        }

        std::vector<uint8_t> copy(uint64_t(size) + MessageHeadSize, 0);
        if (size > 0)
            std::memcpy(copy.data(), data, size);
        MonitorCopy(TKivIpcSpecialName::DebugProperty, propertyId, clientId, clientId, copy);
        return true;
    } catch (const EKivDamaged&) {
        Damage();
        return false;
    }
}

bool TKivIpc::GetProperty(uint32_t clientId, uint32_t propertyId, void*& data, uint32_t& size) {
    data = nullptr;
    size = 0;
    if (!m_Active)
        throw EKivFatal(Format("%s.GetProperty: Not active", {ClassName()}));
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        uint32_t client = FindClientRecord(clientId);
        if (client == 0)
            return false;
        TKivIpcRecords records = Records();
        uint32_t steps = 0;
        for (uint32_t offset = records.Client(client)->Properties; offset != 0;) {
            records.CountStep(steps);
            TPropertyRecord* property = records.Property(offset);
            if (property->PropertyId == propertyId) {
                std::span<uint8_t> bytes = records.PropertyData(offset);
                size = static_cast<uint32_t>(bytes.size());
                if (size > 0) {
                    data = AllocData(size);
                    std::memcpy(data, bytes.data(), size);
                }
                return true;
            }
            offset = property->Next;
        }
        return false;
    } catch (const EKivDamaged&) {
        Damage();
        return false;
    }
}

// ---------------------------------------------------------------------------
// The receive path

TKivIpcClient* TKivIpc::LocalClient(uint32_t nameId) {
    for (TKivIpcClient* client : m_Clients)
        if (client->m_Attached && client->m_NameId == nameId)
            return client;
    return nullptr;
}

bool TKivIpc::HandleClientNotify(uint32_t nameId) {
    TKivIpcClient* client = LocalClient(nameId);
    if (!client)
        return false;
    client->DrainQueue();
    return true;
}

bool TKivIpc::TakeQueued(TKivIpcClient* client, bool first, std::vector<uint8_t>& copy) {
    if (!m_Active || !client->m_Attached)
        return false;
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        if (!client->m_Attached)
            return false;
        TKivIpcRecords records = Records();
        TClientRecord* record = records.Client(client->m_RecordOffset);
        if (first) {
            TProcessRecord* own = records.Process(m_ProcessOffset);
            if (own->Pending > 0)
                --own->Pending;
            if (record->Signalled > 0)
                --record->Signalled;
        }
        if (record->Queue == 0)
            return false;
        TMessageRecord* message = records.Message(record->Queue);
        std::span<uint8_t> bytes = records.MessageBytes(record->Queue);
        copy.assign(bytes.begin(), bytes.end());
        record->Queue = message->Link;
        FreeBlock(message);
        return true;
    } catch (const EKivDamaged&) {
        Damage();
        return false;
    }
}

Platform::LRESULT TKivIpc::HandleCall(uint32_t callOffset) {
    std::vector<uint8_t> copy;
    TKivIpcClient* client = nullptr;
    try {
        TGroupLock lock(*this);
        CheckGeneration();
        TMessageRecord* call = FindMessage(callOffset);
        if (call && call->Link == callOffset && call->State == -1) {
            client = LocalClient(call->Target);
            if (client) {
                std::span<uint8_t> bytes = Records().MessageBytes(callOffset);
                copy.assign(bytes.begin(), bytes.end());
            }
        }
    } catch (const EKivDamaged&) {
        Damage();
        return callOffset;
    }
    if (client && client->m_Attached)
        client->Dispatch(reinterpret_cast<PKivIpcMessage>(copy.data()));
    return callOffset;
}

// ---------------------------------------------------------------------------
// The local clients

void TKivIpc::AddClient(TKivIpcClient* client) {
    if (std::find(m_Clients.begin(), m_Clients.end(), client) == m_Clients.end())
        m_Clients.push_back(client);
}

void TKivIpc::RemoveClient(TKivIpcClient* client) {
    m_Clients.erase(std::remove(m_Clients.begin(), m_Clients.end(), client), m_Clients.end());
}

void TKivIpc::ReleaseClient(TKivIpcClient* client) {
    RemoveClient(client);
    client->m_Attached = false;
    client->m_Ipc = nullptr;
}

bool TKivIpc::AttachLocalClients() {
    std::vector<TKivIpcClient*> clients = m_Clients;
    for (TKivIpcClient* client : clients)
        if (!client->Attach())
            return false;
    for (TKivIpcClient* client : clients)
        if (client->m_Attached && client->OnOpen)
            client->OnOpen(client);
    return true;
}

void TKivIpc::FireClientsClose() {
    std::vector<TKivIpcClient*> clients = m_Clients;
    std::exception_ptr error;
    for (TKivIpcClient* client : clients) {
        if (!client->m_Attached || !client->OnClose)
            continue;
        try {
            client->OnClose(client);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

void TKivIpc::DetachLocalClients() {
    std::vector<TKivIpcClient*> clients = m_Clients;
    for (TKivIpcClient* client : clients) {
        try {
            client->Detach();
        } catch (const EKivException&) {
            // The rest still leave; damage has marked everyone detached.
        }
    }
}

void TKivIpc::MarkLocalClientsDetached() {
    for (TKivIpcClient* client : m_Clients) {
        client->m_Attached = false;
        for (int i = 0; i < client->m_Commands->Count(); ++i) client->m_Commands->Items(i)->m_Id = 0;
    }
}

void TKivIpc::RefreshLocalClients() {
    // Clients keep only the offsets of their records, which a move keeps.
}
