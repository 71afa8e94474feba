// The browser's full node against the panel "Velmor", the navigator
// "ZeVovodadez" and the tray agent "Tray" played by a peer process: the panel
// fields read at open and on "OnGUI", the display timeout, the calls the form
// makes, and the senders whose notifications count.

#include "Browser/Nodes/IpcPcGUISource.h"

#include <gtest/gtest.h>

#include "NodesBusTest.h"
#include "Platform/Windowing/Headless.h"

namespace {

class TGuiEvents : public TObject {
public:
    void Notify(TObject*) { Fired.push_back("notify"); }
    void Timeout(TObject*, bool active) { Fired.push_back(std::string("timeout ") + (active ? "1" : "0")); }
    void Selected(TObject*, bool value) { Fired.push_back(std::string("selected ") + (value ? "1" : "0")); }
    void Destroyed(TObject*, uint32_t id) { Fired.push_back("destroyed " + std::to_string(id)); }
    std::vector<std::string> Fired;
};

}  // namespace

class IpcPcGUISourceTest : public NodesBusTest {
protected:
    void SetUp() override {
        NodesBusTest::SetUp();
        m_Tester = std::make_unique<TKivIpcClient>(nullptr);
        m_Tester->SetClientName("Tester");
        m_Tester->SetIpc(m_Ipc.get());
    }
    void TearDown() override {
        if (m_Node)
            TObject::Free(m_Node);
        m_Tester.reset();
        NodesBusTest::TearDown();
    }
    void MakeNode() {
        m_Node = TIpcPcGUISource::CreateNamed(nullptr, "VaZozur");
        m_Node->OnGuiChanged = TNotifyEvent::Bind(&m_Events, &TGuiEvents::Notify);
        m_Node->OnDisplayTimeout = TIpcDisplayTimeoutEvent::Bind(&m_Events, &TGuiEvents::Timeout);
        m_Node->OnLocallySelected = TIpcBoolEvent::Bind(&m_Events, &TGuiEvents::Selected);
        m_Node->OnCancelFileCopy = TNotifyEvent::Bind(&m_Events, &TGuiEvents::Notify);
        m_Node->OnSynchronizationFinished = TNotifyEvent::Bind(&m_Events, &TGuiEvents::Notify);
        m_Node->OnBrowserDestroyed = TIpcClientIdEvent::Bind(&m_Events, &TGuiEvents::Destroyed);
        m_Node->OnConfigurationChanged = TNotifyEvent::Bind(&m_Events, &TGuiEvents::Notify);
        m_Node->SetIpc(m_Ipc.get());
        ASSERT_TRUE(Pump([&] { return m_Node->GetAttached(); }));
    }
    // "Open" as the source control sends it, with the activation mode first.
    void OpenFromControl(int32_t mode) {
        std::string record = Int32s({mode, 0, 0}) + std::string(13, '\0');
        Do("SourceControl", "notify", "VaZozur", "Open", record, *m_Tester);
        ASSERT_TRUE(Pump([&] { return m_Node->GetOpened(); }));
    }

    std::unique_ptr<TKivIpcClient> m_Tester;
    TIpcPcGUISource* m_Node = nullptr;
    TGuiEvents m_Events;
};

TEST_F(IpcPcGUISourceTest, PanelFieldsComeFromVelmorWithoutNavigator) {
    int peer = Peer({"roles=control,velmor", "gui=1,4660,7,1", "edge=16"}, {"SourceControl", "Velmor"});
    MakeNode();
    OpenFromControl(3);
    EXPECT_EQ(m_Node->GetPanelWindow(), 4660);
    EXPECT_TRUE(m_Node->GetPanelAbove());
    EXPECT_TRUE(m_Node->GetPanelFlag());
    EXPECT_EQ(m_Node->GetVelmorWindow(), 4660);
    EXPECT_EQ(m_Node->GetVelmorValue(), 7);
    EXPECT_EQ(m_Node->GetNavigatorId(), 0u);

    std::array<uint8_t, EdgeWindowsSize> edges{};
    m_Node->GetEdgeWindows(edges);
    for (size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(edges[i], i + 1);

    // Without a navigator the display timeout goes to nobody: Velmor hears
    // the call that follows and nothing before it.
    m_Node->ResetDisplayTimeout();
    m_Node->Synchronize();
    EXPECT_EQ(Lines(peer, "Velmor Synchronize VaZozur 0 - call").size(), 1u);
    EXPECT_TRUE(Lines(peer, "Velmor DisplayTimeoutChanged").empty());
    EXPECT_TRUE(Lines(peer, "SourceControl DisplayTimeoutChanged").empty());

    // "OnGUI" from Velmor: the window stays the one read at open.
    Do("Velmor", "gui", "", "", Int32s({1, 999, 0, 0}), *m_Tester);
    ASSERT_TRUE(Pump([&] { return !m_Events.Fired.empty(); }));
    EXPECT_EQ(m_Node->GetPanelWindow(), 4660);
    EXPECT_FALSE(m_Node->GetPanelAbove());
    EXPECT_TRUE(m_Node->GetPanelFlag());
}

TEST_F(IpcPcGUISourceTest, NavigatorTakesThePanelAndTheDisplayTimeout) {
    int peer = Peer({"roles=control,velmor,navigator", "gui=1,4660,7,1", "edge=15", "timeout=1,0"},
                    {"SourceControl", "Velmor", "ZeVovodadez"});
    MakeNode();
    EXPECT_EQ(m_Node->GetDisplayTimeout().Active, 1);
    EXPECT_EQ(m_Node->GetNavigatorId(), Id("ZeVovodadez"));
    // Mode 0 comes from the remote: the navigator's timeout is reset.
    OpenFromControl(0);
    WaitPeer(peer, "ZeVovodadez DisplayTimeoutChanged");
    EXPECT_EQ(Lines(peer, "ZeVovodadez DisplayTimeoutChanged")[0],
              "ZeVovodadez DisplayTimeoutChanged VaZozur 8 " + Hex(Int32s({0, 1})));
    EXPECT_TRUE(Lines(peer, "Velmor DisplayTimeoutChanged").empty());
    EXPECT_EQ(m_Events.Fired, std::vector<std::string>{"timeout 0"});
    EXPECT_EQ(m_Node->GetPanelWindow(), 4660);
    EXPECT_TRUE(m_Node->GetPanelAbove());

    // An answer of 15 bytes is not an edge rectangle.
    std::array<uint8_t, EdgeWindowsSize> edges;
    edges.fill(9);
    m_Node->GetEdgeWindows(edges);
    EXPECT_EQ(edges, (std::array<uint8_t, EdgeWindowsSize>{}));

    m_Node->Intro();
    EXPECT_EQ(Lines(peer, "ZeVovodadez Intro VaZozur 0 - call").size(), 1u);
    m_Node->Outtro();
    EXPECT_EQ(Lines(peer, "ZeVovodadez Outtro VaZozur 0 - call").size(), 1u);
    m_Node->ReactivateNavigator();
    WaitPeer(peer, "ZeVovodadez ipcReactivateNavigator VaZozur 0 -");
}

TEST_F(IpcPcGUISourceTest, SendersAreChecked) {
    int peer = Peer({"roles=tray"}, {"Tray"});
    MakeNode();
    TKivIpcClient stranger(nullptr);
    stranger.SetClientName("Stranger");
    stranger.SetIpc(m_Ipc.get());
    TKivIpcClient proxy(nullptr);
    proxy.SetClientName("VaZozurProxy1");
    proxy.SetIpc(m_Ipc.get());
    uint32_t node = Id("VaZozur");

    // The tray agent's notifications count only from "Tray".
    for (const char* command : {"ipcCancelFileCopy", "ipcSynchronizationFinished"}) {
        m_Events.Fired.clear();
        stranger.Notify(node, Id(command), nullptr, 0);
        Do("Tray", "notify", "VaZozur", command, "", *m_Tester);
        // The stranger's came first, so it has been handled by now.
        ASSERT_TRUE(Pump([&] { return !m_Events.Fired.empty(); })) << command;
        EXPECT_EQ(m_Events.Fired.size(), 1u) << command;
    }
    (void)peer;

    // "OnLocallySelected" counts only from the node's own proxy, and only while open.
    m_Events.Fired.clear();
    int32_t one = 1;
    proxy.Notify(node, Id("OnLocallySelected"), &one, 4);
    proxy.Notify(node, Id("OnConfigurationChanged"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return !m_Events.Fired.empty(); }));
    EXPECT_EQ(m_Events.Fired, std::vector<std::string>{"notify"}) << "closed: not taken";
    m_Events.Fired.clear();
    m_Node->Open();
    stranger.Notify(node, Id("OnLocallySelected"), &one, 4);
    proxy.Notify(node, Id("OnLocallySelected"), &one, 4);
    ASSERT_TRUE(Pump([&] { return !m_Events.Fired.empty(); }));
    int32_t zero = 0;
    stranger.Notify(node, Id("OnLocallySelected"), &zero, 4);
    proxy.Notify(node, Id("OnLocallySelected"), &zero, 4);
    ASSERT_TRUE(Pump([&] { return m_Events.Fired.size() >= 2; }));
    EXPECT_EQ(m_Events.Fired, (std::vector<std::string>{"selected 1", "selected 0"}));
}

TEST_F(IpcPcGUISourceTest, CommandsAreRegisteredOnceAcrossAttaches) {
    MakeNode();
    m_Node->GetClient()->SetClientName("VaZozur2");
    m_Node->GetClient()->SetClientName("VaZozur");
    ASSERT_TRUE(m_Node->GetAttached());
    int infos = 0;
    TKivIpcCommands* commands = m_Node->GetClient()->GetCommands();
    for (int i = 0; i < commands->Count(); ++i)
        if (commands->Items(i)->GetCommandName() == "Info")
            ++infos;
    EXPECT_EQ(infos, 1);

    // Another browser's end is reported with its id.
    auto* other = TIpcPcGUISource::CreateNamed(nullptr, "DoDivEzivu");
    other->SetIpc(m_Ipc.get());
    uint32_t otherId = Id("DoDivEzivu");
    TObject::Free(other);
    ASSERT_TRUE(Pump([&] { return !m_Events.Fired.empty(); }));
    EXPECT_EQ(m_Events.Fired, std::vector<std::string>{"destroyed " + std::to_string(otherId)});
}

TEST_F(IpcPcGUISourceTest, VolumeKeysGoToSystem) {
    int peer = Peer({"roles=system,control"}, {"System", "SourceControl"});
    MakeNode();
    m_Node->VolumeUp();
    m_Node->VolumeDown();
    WaitPeer(peer, "System VolumeDown VaZozur 8 0000000000000000");
    EXPECT_EQ(Lines(peer, "System Volume")[0], "System VolumeUp VaZozur 8 0000000000000000");
    EXPECT_TRUE(Lines(peer, "SourceControl Volume").empty());
}

TEST_F(IpcPcGUISourceTest, GuideAndConfigurationWindowsAreLookedUpWhenTheyOpen) {
    namespace W = Platform::Windowing;
    W::THeadlessBackend backend;
    W::SetBackend(&backend);
    W::TDesktopWindow guide =
        backend.AddForeignWindow({"TKivGuideForm", "KivGuideForm", W::TWindowType::Normal, W::RECT{}, false});
    W::TDesktopWindow config =
        backend.AddForeignWindow({"TVoRuConfigForm", "Settings", W::TWindowType::Normal, W::RECT{}, false});
    MakeNode();
    EXPECT_EQ(m_Node->GetGuideWindow(), static_cast<TIpcWindow>(guide)) << "looked up on attaching";
    EXPECT_FALSE(m_Node->HasConfigWindow());

    TKivIpcClient guideClient(nullptr);
    guideClient.SetClientName("KivGuide");
    guideClient.SetIpc(m_Ipc.get());
    TKivIpcClient configClient(nullptr);
    configClient.SetClientName("SystemConfig");
    configClient.SetIpc(m_Ipc.get());
    uint32_t node = Id("VaZozur");
    backend.RemoveForeignWindow(guide);
    guideClient.Notify(node, Id("OnOpen"), nullptr, 0);
    configClient.Notify(node, Id("OnOpen"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return m_Node->HasConfigWindow(); }));
    EXPECT_TRUE(m_Node->GetGuideOpen());
    EXPECT_EQ(m_Node->GetGuideWindow(), -1) << "the guide's window has gone";
    EXPECT_EQ(m_Node->GetConfigWindow(), static_cast<TIpcWindow>(config));

    configClient.Notify(node, Id("OnClose"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return !m_Node->HasConfigWindow(); }));
    TObject::Free(m_Node);
    m_Node = nullptr;
    W::SetBackend(nullptr);
}
