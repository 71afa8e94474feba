#include "SharedIpc/KivIpcClient.h"

#include <exception>

#include "KivMediaCommunication/KivSync.h"
#include "KivMediaCommunication/KivUtils.h"

using namespace KivIpcLayout;

// ---------------------------------------------------------------------------
// Commands

TKivIpcCommandItem::TKivIpcCommandItem(TCollection* collection) : TCollectionItem(collection) {}

TKivIpcClient* TKivIpcCommandItem::Client() const {
    return GetCollection() ? dynamic_cast<TKivIpcClient*>(GetCollection()->GetOwner()) : nullptr;
}

void TKivIpcCommandItem::Resolve() {
    TKivIpcClient* client = Client();
    m_Id = client && client->GetAttached() ? client->GetIpc()->NameToId(m_CommandName) : 0;
}

void TKivIpcCommandItem::SetCommandName(const std::string& name) {
    m_CommandName = name;
    Resolve();
}

std::string TKivIpcCommandItem::GetDisplayName() const {
    return m_CommandName.empty() ? TCollectionItem::GetDisplayName() : m_CommandName;
}

void TKivIpcCommandItem::SetDisplayName(const std::string& name) {
    if (name != m_CommandName)
        SetCommandName(name);
}

std::string TKivIpcCommandItem::GetNamePath() const {
    TKivIpcClient* client = Client();
    if (!client || m_CommandName.empty())
        return ClassName();
    return client->GetName() + ".Commands." + m_CommandName;
}

void TKivIpcCommandItem::Assign(TPersistent* source) {
    if (auto* item = dynamic_cast<TKivIpcCommandItem*>(source)) {
        OnDispatch = item->OnDispatch;
        SetCommandName(item->m_CommandName);
        return;
    }
    TCollectionItem::Assign(source);
}

TKivIpcCommands::TKivIpcCommands(TKivIpcClient* owner)
    : TOwnedCollection(owner, &CollectionItemClassOf<TKivIpcCommandItem>) {}

// ---------------------------------------------------------------------------
// The client

TKivIpcClient::TKivIpcClient(TComponent* owner)
    : TComponent(owner), m_Commands(std::make_unique<TKivIpcCommands>(this)) {}

TKivIpcClient::~TKivIpcClient() {
    try {
        SetIpc(nullptr);
    } catch (...) {
        // A destructor cannot report; the bus purges what is left.
    }
}

template <class Change>
void TKivIpcClient::Reattach(Change change) {
    if (!m_Attached) {
        change();
        return;
    }
    TKivIpc::TGroupLock lock(*m_Ipc);
    if (OnClose)
        OnClose(this);
    Detach();
    change();
    if (Attach() && OnOpen)
        OnOpen(this);
}

void TKivIpcClient::SetClientName(const std::string& name) {
    if (name != m_ClientName)
        Reattach([&] { m_ClientName = name; });
}

void TKivIpcClient::SetClientTypes(const std::string& types) {
    if (types != m_ClientTypes)
        Reattach([&] { m_ClientTypes = types; });
}

void TKivIpcClient::SetCommands(TKivIpcCommands* value) {
    m_Commands->Assign(value);
    ResolveCommands();
}

void TKivIpcClient::SetIpc(TKivIpc* value) {
    if (value == m_Ipc)
        return;
    if (m_Attached && OnClose)
        OnClose(this);
    Detach();
    if (m_Ipc)
        m_Ipc->RemoveClient(this);
    m_Ipc = value;
    if (m_Ipc) {
        m_Ipc->AddClient(this);
        if (Attach() && OnOpen)
            OnOpen(this);
    }
}

TKivIpcCommandItem* TKivIpcClient::AddCommand(const std::string& name, TKivIpcDispatchEvent handler) {
    auto* item = static_cast<TKivIpcCommandItem*>(m_Commands->Add());
    item->OnDispatch = handler;
    item->SetCommandName(name);
    return item;
}

TKivIpcCommandItem* TKivIpcClient::FindCommand(uint32_t id) const {
    if (id == 0)
        return nullptr;
    for (int i = 0; i < m_Commands->Count(); ++i)
        if (m_Commands->Items(i)->m_Id == id)
            return m_Commands->Items(i);
    return nullptr;
}

void TKivIpcClient::ResolveCommands() {
    for (int i = 0; i < m_Commands->Count(); ++i) m_Commands->Items(i)->Resolve();
}

bool TKivIpcClient::Attach() {
    if (m_Attached || !m_Ipc || !m_Ipc->GetActive())
        return false;
    TKivIpc& ipc = *m_Ipc;
    try {
        TKivIpc::TGroupLock lock(ipc);
        ipc.CheckGeneration();
        ipc.PurgeDeadProcesses();
        if (!ipc.GetActive())
            return false;
        uint32_t nameId = ipc.NameToId(m_ClientName);
        if (nameId == 0 || ipc.FindClientRecord(nameId) != 0)
            return false;
        std::vector<uint32_t> typeIds;
        for (const std::string& type : KivSplitStr(";", m_ClientTypes, true))
            if (uint32_t id = ipc.NameToId(type))
                typeIds.push_back(id);
        m_RecordOffset = ipc.AddClientRecord(nameId, typeIds);
        if (nameId == ipc.GetSpecialNameId(TKivIpcSpecialName::DebugClient))
            ipc.BodyRoot()->DebugClient = m_RecordOffset;
        m_NameId = nameId;
        m_Attached = true;
        ResolveCommands();
        ipc.Notify(nameId, 0, ipc.GetSpecialNameId(TKivIpcSpecialName::ClientAttach), nullptr, 0);
        // Waiters for this client (program start) opened the event before they
        // let go of the group mutex, so they cannot miss this.
        TKivEvent attached;
        bool existed = false;
        TKivIpc::Retry([&] { attached.Open(ipc.ClientEventName(nameId), true, false, existed); });
        attached.Signal();
        attached.Close();
        return m_Attached;
    } catch (const EKivDamaged&) {
        ipc.Damage();
        return false;
    }
}

void TKivIpcClient::Detach() {
    if (!m_Attached)
        return;
    if (!m_Ipc || !m_Ipc->GetActive()) {
        m_Attached = false;
        ResolveCommands();
        return;
    }
    TKivIpc& ipc = *m_Ipc;
    try {
        TKivIpc::TGroupLock lock(ipc);
        ipc.CheckGeneration();
        m_Attached = false;
        ResolveCommands();
        uint32_t offset = m_RecordOffset;
        m_RecordOffset = 0;
        if (ipc.Records().Client(offset)->NameId != m_NameId)
            TKivIpcRecords::Damaged("a client record");
        ipc.FreeClientRecord(offset);
        ipc.Notify(m_NameId, 0, ipc.GetSpecialNameId(TKivIpcSpecialName::ClientDetach), nullptr, 0);
    } catch (const EKivDamaged&) {
        ipc.Damage();
    }
}

// ---------------------------------------------------------------------------
// Receiving

void TKivIpcClient::DrainQueue() {
    if (!m_Ipc)
        return;
    std::exception_ptr error;
    std::vector<uint8_t> copy;
    bool first = true;
    // A raising handler must not strand the rest of the queue: its wake-up was
    // counted already, so nothing would announce the rest until the next
    // notification.
    while (m_Ipc && m_Ipc->TakeQueued(this, first, copy)) {
        first = false;
        try {
            Dispatch(reinterpret_cast<PKivIpcMessage>(copy.data()));
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

void TKivIpcClient::Dispatch(PKivIpcMessage message) {
    if (TKivIpcCommandItem* item = FindCommand(message->Command)) {
        if (item->OnDispatch)
            item->OnDispatch(this, message);
        return;
    }
    if (OnDispatch)
        OnDispatch(this, message);
}

// ---------------------------------------------------------------------------
// Sending

bool TKivIpcClient::Notify(uint32_t targetId, uint32_t commandId, const void* data, uint32_t size) {
    return m_Ipc && m_Ipc->Notify(GetNameId(), targetId, commandId, data, size);
}

bool TKivIpcClient::NotifyString(uint32_t targetId, uint32_t commandId, const std::string& text) {
    return Notify(targetId, commandId, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

bool TKivIpcClient::NotifyAll(const std::vector<uint32_t>& typeIds, uint32_t commandId, const void* data,
                              uint32_t size) {
    return m_Ipc && m_Ipc->NotifyAll(GetNameId(), typeIds, commandId, data, size);
}

bool TKivIpcClient::CallEx(uint32_t targetId, uint32_t commandId, TKivSendMode mode, int timeoutMs,
                           const void* data, uint32_t size, void*& replyData, uint32_t& replySize) {
    replyData = nullptr;
    replySize = 0;
    return m_Ipc &&
           m_Ipc->Call(GetNameId(), targetId, commandId, mode, timeoutMs, data, size, replyData, replySize);
}

bool TKivIpcClient::Call(uint32_t targetId, uint32_t commandId, const void* data, uint32_t size,
                         void*& replyData, uint32_t& replySize) {
    return CallEx(targetId, commandId, TKivSendMode::Normal, -1, data, size, replyData, replySize);
}

bool TKivIpcClient::CallNoResult(uint32_t targetId, uint32_t commandId, const void* data, uint32_t size) {
    void* reply = nullptr;
    uint32_t replySize = 0;
    bool answered = Call(targetId, commandId, data, size, reply, replySize);
    FreeData(reply);
    return answered;
}

void TKivIpcClient::Reply(PKivIpcMessage message, const void* data, uint32_t size) {
    if (m_Ipc)
        m_Ipc->Reply(GetNameId(), message, data, size);
}
