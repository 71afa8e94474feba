#include "Browser/Nodes/SyncClient.h"

#include <cstring>
#include <new>

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Text/TextUtils.h"

using namespace SyncLayout;

TSyncClient::TSyncClient(TKivIpcClient* client, const std::string& serverName)
    : m_ServerName(CutToBytes(serverName, MaxPathBytes)), m_Client(client) {
    Register(m_Client->GetClientName());
}

TSyncClient::~TSyncClient() {
    m_Batch.clear();
    m_Unsent.clear();
    try {
        Unregister(m_Client->GetClientName());
    } catch (const std::exception&) {
        // A bus that went first: nothing to unregister from.
    }
}

uint32_t TSyncClient::NameId(const std::string& name) const {
    TKivIpc* ipc = m_Client->GetIpc();
    return ipc ? ipc->NameToId(name) : 0;
}

bool TSyncClient::IsAttached(const char* clientName) const {
    TKivIpc* ipc = m_Client->GetIpc();
    return ipc && ipc->GetActive() && ipc->IsClientAttached(ipc->NameToId(clientName));
}

// ---------------------------------------------------------------------------
// Registration and single commands

void TSyncClient::Register(const std::string& clientName) {
    std::vector<uint8_t> record = PackSyncRegistration(0, clientName);
    bool answered = false;
    try {
        answered = m_Client->CallNoResult(NameId(m_ServerName), NameId("ipcSyncRegistration"), record.data(),
                                          RegistrationSize);
    } catch (const EKivException&) {
    }
    if (!answered)
        DLogMessage(this, "Registration lost: %s", {clientName});
}

void TSyncClient::Unregister(const std::string& clientName) {
    std::vector<uint8_t> record = PackSyncRegistration(1, clientName);
    bool answered = false;
    try {
        answered = m_Client->CallNoResult(NameId(m_ServerName), NameId("ipcSyncRegistration"), record.data(),
                                          RegistrationSize);
    } catch (const EKivException&) {
    }
    if (!answered)
        DLogMessage(this, "Unregistration lost: %s", {clientName});
}

void TSyncClient::SendCommand(TSyncKind kind, const std::string& pcPath, const std::string& devicePath) {
    if (!FitsShortString(pcPath) || !FitsShortString(devicePath)) {
        DLogMessage(this, "Command refused, path over 255 bytes: %s", {pcPath});
        return;
    }
    std::vector<uint8_t> record = PackSyncCommand(ProductType() == 1 ? 1 : 0, static_cast<int32_t>(kind),
                                                  m_Section, pcPath, devicePath);
    bool sent = false;
    try {
        sent = m_Client->Notify(NameId(m_ServerName), NameId("ipcSyncCommand"), record.data(), CommandSize);
    } catch (const EKivException&) {
    }
    if (!sent)
        DLogMessage(this, "Command lost: %d %s", {static_cast<int32_t>(kind), pcPath});
}

void TSyncClient::SendCommand3(const std::string& pcPath, const std::string& devicePath) {
    SendCommand(TSyncKind::Changed, pcPath, devicePath);
}

// ---------------------------------------------------------------------------
// Batches

void TSyncClient::NewBatchBuffer() {
    m_Batch.clear();
    if (m_Spare.size() == FullBatchSize) {
        m_Batch = std::move(m_Spare);
        m_Spare.clear();
    } else {
        try {
            m_Batch.assign(FullBatchSize, 0);
        } catch (const std::bad_alloc&) {
            m_Batch.clear();
            return;
        }
    }
    PutInt32(&m_Batch[BatchCapacityMark], BatchCapacity - 1);
    PutInt32(&m_Batch[BatchSection], m_Section);
    PutInt32(&m_Batch[BatchCount], 0);
    PutInt32(&m_Batch[BatchSize], FullBatchSize);
}

int32_t TSyncClient::GetBatchCount() const {
    return m_Batch.empty() ? 0 : GetInt32(&m_Batch[BatchCount]);
}

void TSyncClient::Store(const std::string& pcPath, const std::string& devicePath) {
    int32_t count = GetInt32(&m_Batch[BatchCount]);
    uint8_t* entry = &m_Batch[BatchHeadSize + static_cast<size_t>(count) * EntrySize];
    ReplaceShortString(entry + EntryPcPath, pcPath);
    ReplaceShortString(entry + EntryDevicePath, devicePath);
    PutInt32(&m_Batch[BatchCount], count + 1);
}

void TSyncClient::BeginBatch() {
    if (!m_Unsent.empty())
        DLogMessage(this, "Batch dropped: %d full buffers unsent", {static_cast<int32_t>(m_Unsent.size())});
    m_Unsent.clear();
    NewBatchBuffer();
    if (IsAttached("DoDivEzivu"))
        AddToBatch("QTUNESSTART", "VERSION 1.0");
    if (IsAttached("VaZozur"))
        AddToBatch("PHOTOSTART", "VERSION 1.0");
}

uint8_t TSyncClient::AddToBatch(const std::string& pcPath, const std::string& devicePath) {
    if (!FitsShortString(pcPath) || !FitsShortString(devicePath)) {
        DLogMessage(this, "Pair refused, path over 255 bytes: %s", {pcPath});
        return SyncResultRefused;
    }
    if (m_Batch.empty())
        NewBatchBuffer();
    if (m_Batch.empty())
        return SyncResultFailed;
    if (GetInt32(&m_Batch[BatchCount]) >= static_cast<int32_t>(BatchCapacity)) {
        bool keep = false;
        uint8_t result = Send(m_Batch, keep);
        if (result != SyncResultOk) {
            DLogMessage(this, "Full buffer unsent (%d), kept for the end of the batch",
                        {static_cast<int>(result)});
            m_Unsent.push_back(std::move(m_Batch));
        } else {
            m_Spare = std::move(m_Batch);
        }
        NewBatchBuffer();
        if (m_Batch.empty())
            return SyncResultFailed;
    }
    Store(pcPath, devicePath);
    return SyncResultOk;
}

uint8_t TSyncClient::EndBatch() {
    if (!m_Batch.empty())
        DLogMessage(this, "AddEnd: %d, %d, %d",
                    {GetInt32(&m_Batch[BatchSize]), GetInt32(&m_Batch[BatchCapacityMark]), GetBatchCount()});
    if (IsAttached("DoDivEzivu"))
        AddToBatch("QTUNESEND", "");
    if (IsAttached("VaZozur"))
        AddToBatch("PHOTOEND", "");
    uint8_t failed = SyncResultOk;
    for (std::vector<uint8_t>& buffer : m_Unsent) {
        bool keep = false;
        uint8_t result = Send(buffer, keep);
        if (result != SyncResultOk) {
            DLogMessage(this, "Full buffer lost (%d)", {static_cast<int>(result)});
            failed = SyncResultFailed;
        }
    }
    m_Unsent.clear();
    uint8_t result = SendBatch();
    return failed != SyncResultOk ? failed : result;
}

uint8_t TSyncClient::SendBatch() {
    if (m_Batch.empty())
        return SyncResultFailed;
    bool keep = false;
    uint8_t result = Send(m_Batch, keep);
    if (!keep) {
        m_Spare = std::move(m_Batch);
        m_Batch.clear();
    }
    return result;
}

uint8_t TSyncClient::Send(std::vector<uint8_t>& buffer, bool& keep) {
    keep = false;
    int32_t count = GetInt32(&buffer[BatchCount]);
    int32_t capacityMark = GetInt32(&buffer[BatchCapacityMark]);
    if (count < static_cast<int32_t>(BatchCapacity) - 2) {
        DLogMessage(this, "Realloc: %d, %d, %d", {GetInt32(&buffer[BatchSize]), capacityMark, count});
        PutInt32(&buffer[BatchCapacityMark], count);
        PutInt32(&buffer[BatchSize], static_cast<int32_t>(BatchHeadSize + EntrySize * count));
    } else {
        // Sent whole: the entries past Count may hold an earlier batch's.
        PutInt32(&buffer[BatchCapacityMark], BatchCapacity - 1);
        PutInt32(&buffer[BatchSize], FullBatchSize);
        std::memset(&buffer[BatchHeadSize + EntrySize * static_cast<size_t>(count)], 0,
                    EntrySize * (BatchCapacity - static_cast<size_t>(count)));
    }
    auto size = static_cast<uint32_t>(GetInt32(&buffer[BatchSize]));
    uint8_t result = SyncResultFailed;
    void* reply = nullptr;
    uint32_t replySize = 0;
    try {
        bool answered = m_Client->Call(NameId(m_ServerName), NameId("ipcSyncCommands"), buffer.data(), size,
                                       reply, replySize);
        if (answered && reply && replySize >= 4)
            result = static_cast<const uint8_t*>(reply)[0];
    } catch (const EKivException&) {
        keep = true;
        result = SyncResultFailed;
    }
    TKivIpcClient::FreeData(reply);
    return result;
}
