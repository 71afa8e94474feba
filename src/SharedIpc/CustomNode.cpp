#include "SharedIpc/CustomNode.h"

#include <algorithm>
#include <cstring>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/Process.h"

namespace {

// Sets a node's message field for the length of one handler.
class TMessageScope {
public:
    TMessageScope(PKivIpcMessage& field, PKivIpcMessage message) : m_Field(field) { m_Field = message; }
    ~TMessageScope() { m_Field = nullptr; }
    TMessageScope(const TMessageScope&) = delete;
    TMessageScope& operator=(const TMessageScope&) = delete;

private:
    PKivIpcMessage& m_Field;
};

}  // namespace

TCustomNode::TCustomNode(TComponent* owner) : TComponent(owner), m_Client(new TKivIpcClient(this)) {
    // Process, thread, the client's address and the tick: unique even for two
    // nodes made in the same millisecond.
    m_Client->SetClientName(
        Format("%.8x%.8x%.8x%.8x", {static_cast<unsigned>(Platform::CurrentProcessId()),
                                    static_cast<unsigned>(Platform::CurrentThreadId()),
                                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_Client)),
                                    static_cast<unsigned>(GetTickCount64())}));
    m_Client->OnOpen = TNotifyEvent::Bind(this, &TCustomNode::ClientOpened);
    m_Client->OnClose = TNotifyEvent::Bind(this, &TCustomNode::ClientClosing);
    m_Client->AddCommand("Create", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcCreate));
    m_Client->AddCommand("Destroy", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcDestroy));
    m_Client->AddCommand("Open", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcOpen));
    m_Client->AddCommand("Close", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcClose));
    m_Client->AddCommand("KeyDown", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcKeyDown));
    m_Client->AddCommand("KeyUp", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcKeyUp));
    m_Client->AddCommand("KeyPress", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcKeyPress));
    m_Client->AddCommand("KeyDeadPress", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcKeyDeadPress));
    m_Client->AddCommand("OnCreate", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcOnCreate));
    m_Client->AddCommand("OnDestroy", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcOnDestroy));
    m_Client->AddCommand("OnDied", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcOnDied));
    m_Client->AddCommand("OnOpen", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcOnOpen));
    m_Client->AddCommand("OnClose", TKivIpcDispatchEvent::Bind(this, &TCustomNode::IpcOnClose));
}

void TCustomNode::BeforeDestruction() {
    // Leaves the bus while the node is whole, so that DoDestroy of the actual
    // class runs and announces it.
    try {
        m_Client->SetIpc(nullptr);
    } catch (...) {
        // Destruction goes on; the bus purges what is left.
    }
    TComponent::BeforeDestruction();
}

TCustomNode::~TCustomNode() {
    // Reached by a plain delete without BeforeDestruction: the node's class is
    // gone already, so the client leaves without calling back.
    if (!IsDestroying() && m_Client) {
        m_Client->OnOpen = nullptr;
        m_Client->OnClose = nullptr;
        for (int i = 0; i < m_Client->GetCommands()->Count(); ++i)
            m_Client->GetCommands()->Items(i)->OnDispatch = nullptr;
        try {
            m_Client->SetIpc(nullptr);
        } catch (...) {
        }
    }
}

// ---------------------------------------------------------------------------
// Logging, state and properties

void TCustomNode::Log(const std::string& text) {
    if (OnLog)
        OnLog(this, text);
}

void TCustomNode::LogFmt(std::string_view fmt, const TFormatArgs& args) {
    std::string text;
    try {
        text = Format(fmt, args);
    } catch (const std::exception&) {
        text = "Illegal Format String: " + std::string(fmt);
    }
    Log(text);
}

bool TCustomNode::GetAttached() const {
    return m_Client->GetAttached();
}

uint32_t TCustomNode::NameId(const std::string& name) {
    TKivIpc* ipc = GetIpc();
    return ipc ? ipc->NameToId(name) : 0;
}

void TCustomNode::SetVersion(int32_t major, int32_t minor, int32_t build) {
    m_Version = {major, minor, build};
    if (GetAttached())
        SetProperty(OwnId(), NameId("Version"), &m_Version, sizeof m_Version);
}

bool TCustomNode::GetProperty(uint32_t clientId, uint32_t propertyId, void* dest, uint32_t size) {
    if (!GetAttached())
        return false;
    void* data = nullptr;
    uint32_t dataSize = 0;
    bool found = GetIpc()->GetProperty(clientId, propertyId, data, dataSize);
    if (found) {
        if (dataSize < size)
            std::memset(dest, 0, size);
        if (data)
            std::memcpy(dest, data, std::min(dataSize, size));
    }
    FreeData(data);
    return found;
}

bool TCustomNode::GetPropertyData(uint32_t clientId, uint32_t propertyId, void*& data, uint32_t& size) {
    data = nullptr;
    size = 0;
    return GetAttached() && GetIpc()->GetProperty(clientId, propertyId, data, size);
}

bool TCustomNode::SetProperty(uint32_t clientId, uint32_t propertyId, const void* data, uint32_t size) {
    return GetAttached() && GetIpc()->SetProperty(clientId, propertyId, data, size);
}

bool TCustomNode::SetPropertyAndNotify(uint32_t clientId, uint32_t propertyId, uint32_t commandId,
                                       const void* data, uint32_t size) {
    if (!GetAttached())
        return false;
    bool result = SetProperty(clientId, propertyId, data, size);
    m_Client->Notify(0, commandId, data, size);
    return result;
}

bool TCustomNode::SetPropertyAndNotifyType(uint32_t clientId, uint32_t propertyId, uint32_t commandId,
                                           uint32_t typeId, const void* data, uint32_t size) {
    if (!GetAttached())
        return false;
    bool result = SetProperty(clientId, propertyId, data, size);
    m_Client->NotifyAll({typeId}, commandId, data, size);
    return result;
}

bool TCustomNode::CallFixed(uint32_t targetId, uint32_t commandId, const void* data, void* dest,
                            uint32_t size) {
    if (!GetAttached())
        return false;
    void* reply = nullptr;
    uint32_t replySize = 0;
    bool answered = m_Client->Call(targetId, commandId, data, size, reply, replySize);
    std::memset(dest, 0, size);
    if (reply)
        std::memcpy(dest, reply, std::min(replySize, size));
    FreeData(reply);
    return answered;
}

// ---------------------------------------------------------------------------
// Life cycle

void TCustomNode::Open() {
    if (GetAttached() && !GetOpened())
        DoOpen();
}

void TCustomNode::Close() {
    if (GetOpened())
        DoClose();
}

void TCustomNode::ClientOpened(TObject*) {
    DoCreate();
}

void TCustomNode::ClientClosing(TObject*) {
    DoDestroy();
}

void TCustomNode::DoCreate() {
    if (!GetAttached())
        return;
    SetProperty(OwnId(), NameId("Version"), &m_Version, sizeof m_Version);
    m_Client->Notify(0, NameId("OnCreate"), nullptr, 0);
    if (OnCreate)
        OnCreate(this);
}

void TCustomNode::DoDestroy() {
    if (!GetAttached())
        return;
    Close();
    m_Client->Notify(0, NameId("OnDestroy"), nullptr, 0);
    if (OnDestroy)
        OnDestroy(this);
}

void TCustomNode::PublishActive(int32_t value) {
    SetProperty(OwnId(), NameId("Active"), &value, sizeof value);
}

void TCustomNode::DoOpen() {
    if (!GetOpened() || !GetAttached())
        return;
    PublishActive(1);
    m_Client->Notify(0, NameId("OnOpen"), nullptr, 0);
    if (OnOpen)
        OnOpen(this);
}

void TCustomNode::DoClose() {
    if (GetOpened() || !GetAttached())
        return;
    PublishActive(0);
    m_Client->Notify(0, NameId("OnClose"), nullptr, 0);
    if (OnClose)
        OnClose(this);
}

// ---------------------------------------------------------------------------
// Standard commands

void TCustomNode::IpcCreate(TObject*, PKivIpcMessage message) {
    TMessageScope scope(m_CreateMessage, message);
    // The node exists already; it only answers.
    if (TKivIpcClient::IsNotification(message))
        m_Client->Notify(message->Sender, NameId("OnCreate"), nullptr, 0);
    else
        m_Client->Reply(message, nullptr, 0);
}

void TCustomNode::IpcDestroy(TObject*, PKivIpcMessage message) {
    TMessageScope scope(m_DestroyMessage, message);
    DoDestroy();
}

void TCustomNode::IpcOpen(TObject*, PKivIpcMessage message) {
    TMessageScope scope(m_OpenMessage, message);
    if (!GetOpened()) {
        DoOpen();
    } else if (TKivIpcClient::IsNotification(message)) {
        m_Client->Notify(message->Sender, NameId("OnOpen"), nullptr, 0);
    } else {
        m_Client->Reply(message, nullptr, 0);
    }
}

void TCustomNode::IpcClose(TObject*, PKivIpcMessage message) {
    TMessageScope scope(m_CloseMessage, message);
    if (GetOpened())
        DoClose();
}

void TCustomNode::KeyCommand(PKivIpcMessage message, const TKivNodeKeyEvent& event) {
    bool handled = false;
    if (message->Size >= sizeof(TKivKeyRecord) && event) {
        TKivKeyRecord key;
        std::memcpy(&key, KivIpcLayout::MessagePayload(message).data(), sizeof key);
        event(this, &key, handled);
    }
    if (!TKivIpcClient::IsNotification(message)) {
        int32_t answer = handled ? 1 : 0;
        m_Client->Reply(message, &answer, sizeof answer);
    }
}

void TCustomNode::IpcKeyDown(TObject*, PKivIpcMessage message) {
    KeyCommand(message, OnKeyDown);
}

void TCustomNode::IpcKeyUp(TObject*, PKivIpcMessage message) {
    KeyCommand(message, OnKeyUp);
}

void TCustomNode::IpcKeyPress(TObject*, PKivIpcMessage message) {
    KeyCommand(message, OnKeyPress);
}

void TCustomNode::IpcKeyDeadPress(TObject*, PKivIpcMessage message) {
    KeyCommand(message, OnKeyDeadPress);
}

void TCustomNode::IpcOnCreate(TObject*, PKivIpcMessage) {}
void TCustomNode::IpcOnDestroy(TObject*, PKivIpcMessage) {}
void TCustomNode::IpcOnDied(TObject*, PKivIpcMessage) {}
void TCustomNode::IpcOnOpen(TObject*, PKivIpcMessage) {}
void TCustomNode::IpcOnClose(TObject*, PKivIpcMessage) {}

// ---------------------------------------------------------------------------
// Key sends

bool TCustomNode::SendKey(const char* command, uint32_t targetId, int32_t key, int32_t v2, int32_t v3,
                          int32_t v4, int32_t v5) {
    if (!GetAttached())
        return false;
    TKivKeyRecord record{key, v2, v3, v4, v5};
    void* reply = nullptr;
    uint32_t replySize = 0;
    bool answered = m_Client->CallEx(targetId, NameId(command), TKivSendMode::Normal, 1000, &record,
                                     sizeof record, reply, replySize);
    int32_t handled = 0;
    if (reply && replySize >= sizeof handled)
        std::memcpy(&handled, reply, sizeof handled);
    FreeData(reply);
    return answered && handled == 1;
}

bool TCustomNode::SendKeyDeadPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                                   int32_t v5) {
    return SendKey("KeyDeadPress", targetId, key, v2, v3, v4, v5);
}

bool TCustomNode::SendKeyDown(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                              int32_t v5) {
    return SendKey("KeyDown", targetId, key, v2, v3, v4, v5);
}

bool TCustomNode::SendKeyPress(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4,
                               int32_t v5) {
    return SendKey("KeyPress", targetId, key, v2, v3, v4, v5);
}

bool TCustomNode::SendKeyUp(uint32_t targetId, int32_t key, int32_t v2, int32_t v3, int32_t v4, int32_t v5) {
    return SendKey("KeyUp", targetId, key, v2, v3, v4, v5);
}
