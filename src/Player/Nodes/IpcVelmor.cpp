#include "Player/Nodes/IpcVelmor.h"

#include "KivMediaCommunication/KivUtils.h"

namespace W = Platform::Windowing;

TVelmorIpc::TVelmorIpc(TComponent* owner) : TCustomNode(owner) {
    TKivIpcClient* client = GetClient();
    client->SetClientName("Velmor");
    client->SetClientTypes("Velmor");
    m_GUI.Valid = 1;
    client->AddCommand("OnConfigurationChanged",
                       TKivIpcDispatchEvent::Bind(this, &TVelmorIpc::IpcConfigurationChanged));
    client->AddCommand("EdgeWindows", TKivIpcDispatchEvent::Bind(this, &TVelmorIpc::IpcEdgeWindows));
    client->AddCommand("Show", TKivIpcDispatchEvent::Bind(this, &TVelmorIpc::IpcShow));
    client->AddCommand("SetForegroundWindow",
                       TKivIpcDispatchEvent::Bind(this, &TVelmorIpc::IpcSetForegroundWindow));
    client->AddCommand("Synchronize", TKivIpcDispatchEvent::Bind(this, &TVelmorIpc::IpcSynchronize));
    client->AddCommand("InvalidateDesktop", TKivIpcDispatchEvent::Bind(this, &TVelmorIpc::IpcSynchronize));
}

// ---------------------------------------------------------------------------
// Life cycle and publishing

void TVelmorIpc::DoCreate() {
    TCustomNode::DoCreate();
    Open();
}

void TVelmorIpc::DoOpen() {
    PublishGUI();
    m_Opened = true;
    TCustomNode::DoOpen();
    CheckGuideLanguage();
}

void TVelmorIpc::DoClose() {
    m_Opened = false;
    TCustomNode::DoClose();
}

void TVelmorIpc::PublishGUI() {
    m_GUI.Valid = 1;
    SetPropertyAndNotify(OwnId(), NameId("GUI"), NameId("OnGUI"), &m_GUI, sizeof m_GUI);
}

// ---------------------------------------------------------------------------
// Commands

void TVelmorIpc::Answer(PKivIpcMessage message, const char* notification, const void* data, uint32_t size) {
    if (TKivIpcClient::IsNotification(message))
        GetClient()->Notify(message->Sender, NameId(notification), data, size);
    else
        GetClient()->Reply(message, data, size);
}

void TVelmorIpc::IpcClose(TObject* sender, PKivIpcMessage message) {
    std::string name = message && GetIpc() ? GetIpc()->IdToName(message->Sender) : std::string();
    if (name.empty())
        DWriteLn(this, "IpcClose: Velmor closed, sender unknown");
    else
        DWriteLn(this, "IpcClose: Velmor closed by %s", {name});
    TCustomNode::IpcClose(sender, message);
}

void TVelmorIpc::IpcConfigurationChanged(TObject*, PKivIpcMessage) {
    if (OnConfigurationChanged)
        OnConfigurationChanged(this);
}

void TVelmorIpc::IpcOnOpen(TObject* sender, PKivIpcMessage message) {
    TCustomNode::IpcOnOpen(sender, message);
    if (OnNodeOpened)
        OnNodeOpened(this, message);
    if (!m_GuideOpen && GetIpc() && GetIpc()->IdToName(message->Sender) == GuideNodeName) {
        m_GuideOpen = true;
        if (OnGuideState)
            OnGuideState(this, true);
    }
}

void TVelmorIpc::IpcOnClose(TObject* sender, PKivIpcMessage message) {
    TCustomNode::IpcOnClose(sender, message);
    if (OnNodeClosed)
        OnNodeClosed(this, message);
    if (m_GuideOpen && GetIpc() && GetIpc()->IdToName(message->Sender) == GuideNodeName) {
        m_GuideOpen = false;
        if (OnGuideState)
            OnGuideState(this, false);
    }
}

void TVelmorIpc::IpcEdgeWindows(TObject*, PKivIpcMessage message) {
    // X11 has no auto-hide application bars to report.
    const TVelmorEdgeWindows edges{};
    Answer(message, "OnEdgeWindows", &edges, sizeof edges);
}

void TVelmorIpc::IpcShow(TObject*, PKivIpcMessage) {
    if (OnShowPanel)
        OnShowPanel(this);
}

void TVelmorIpc::IpcSetForegroundWindow(TObject*, PKivIpcMessage message) {
    if (message->Size < sizeof(TVelmorWindowHandle))
        return;
    const auto request = RecordFromPayload<TVelmorWindowHandle>(KivIpcLayout::MessagePayload(message));
    // The id comes from another program: the window layer answers false for
    // one that names no window, and so does this command.
    TVelmorWindowHandle answer{0};
    W::TBackend& backend = W::Backend();
    if (m_MainWindow != 0 && backend.GetForegroundWindow() == m_MainWindow && request.Window != 0)
        answer.Window = backend.SetForegroundWindow(static_cast<uint32_t>(request.Window)) ? 1 : 0;
    Answer(message, "OnSetForegroundWindow", &answer, sizeof answer);
}

void TVelmorIpc::IpcSynchronize(TObject*, PKivIpcMessage) {
    if (OnDesktopStale)
        OnDesktopStale(this);
}
