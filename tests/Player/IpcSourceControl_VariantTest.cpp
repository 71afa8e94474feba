// The panel's source control: which "System" and configuration nodes it
// follows, the "Config" command that starts or closes a configuration
// program, and the program table its client writes when it attaches.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BusTestSupport.h"
#include "Platform/System/Process.h"
#include "Player/Nodes/IpcSourceControl.h"
#include "SharedIpc/KivPlayerIpc.h"

namespace {

class TVariantEvents : public TObject {
public:
    void SystemOpened(TObject*) { ++System[1]; }
    void SystemClosed(TObject*) { ++System[0]; }
    void ConfigOpened(TObject*) { ++Config[1]; }
    void ConfigClosed(TObject*) { ++Config[0]; }
    int System[2] = {0, 0};  // closed, opened
    int Config[2] = {0, 0};
};

}  // namespace

class IpcSourceControlVariantTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(m_Group);
        ASSERT_TRUE(m_Ipc->Open());
        m_Tester = std::make_unique<TKivIpcClient>(nullptr);
        m_Tester->SetClientName("Tester");
        m_Tester->SetIpc(m_Ipc.get());
    }
    void TearDown() override {
        if (m_Node)
            TObject::Free(m_Node);
        m_Tester.reset();
        m_Ipc.reset();
        BusTest::TearDown();
    }
    uint32_t Id(const std::string& name) { return m_Ipc->NameToId(name); }
    void MakeNode() {
        m_Node = new TIpcVelmorSourceControl(nullptr);
        m_Node->OnSystemOpened = TNotifyEvent::Bind(&m_Events, &TVariantEvents::SystemOpened);
        m_Node->OnSystemClosed = TNotifyEvent::Bind(&m_Events, &TVariantEvents::SystemClosed);
        m_Node->OnConfigOpened = TNotifyEvent::Bind(&m_Events, &TVariantEvents::ConfigOpened);
        m_Node->OnConfigClosed = TNotifyEvent::Bind(&m_Events, &TVariantEvents::ConfigClosed);
        m_Node->SetIpc(m_Ipc.get());
        ASSERT_TRUE(m_Node->GetOpened());
    }
    // Registers the source peer as the program of a configuration node.
    void RegisterConfig(const std::string& name, const std::string& status) {
        ASSERT_TRUE(m_Ipc->RegisterClients(name, KIV_SOURCE_PEER,
                                           {{"mode", "source"},
                                            {"group", m_Group},
                                            {"status", status},
                                            {"name", name},
                                            {"types", "Config"}}));
    }
    void Quit(const std::string& status, const std::string& name) {
        std::ofstream(status + ".quit").put('q');
        ASSERT_TRUE(Pump([&] { return !m_Ipc->IsClientAttached(Id(name)); }, 40000)) << name;
    }

    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<TKivIpcClient> m_Tester;
    TIpcVelmorSourceControl* m_Node = nullptr;
    TVariantEvents m_Events;
};

// "OnOpen" and "OnClose" of "System", "SystemConfig" and "VoRuConfig" set
// their flag and fire their event; another sender's change nothing.
TEST_F(IpcSourceControlVariantTest, FollowsSystemAndTheConfigurationNodes) {
    MakeNode();
    struct TCase {
        const char* Name;
        bool (TIpcVelmorSourceControl::*Flag)() const;
        int (TVariantEvents::*Counts)[2];
    };
    const TCase cases[] = {
        {"System", &TIpcVelmorSourceControl::GetSystemOpen, &TVariantEvents::System},
        {"SystemConfig", &TIpcVelmorSourceControl::GetSystemConfigOpen, &TVariantEvents::Config},
        {"VoRuConfig", &TIpcVelmorSourceControl::GetVoRuConfigOpen, &TVariantEvents::Config},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TKivIpcClient client(nullptr);
        client.SetClientName(c.Name);
        client.SetIpc(m_Ipc.get());
        int systemBefore[2] = {m_Events.System[0], m_Events.System[1]};
        int configBefore[2] = {m_Events.Config[0], m_Events.Config[1]};
        int* counts = m_Events.*c.Counts;
        const int* before = c.Counts == &TVariantEvents::System ? systemBefore : configBefore;
        // The stranger's notification goes first: by the time the node saw
        // the watched one, it saw the stranger's too.
        m_Tester->Notify(Id("SourceControl"), Id("OnOpen"), nullptr, 0);
        client.Notify(Id("SourceControl"), Id("OnOpen"), nullptr, 0);
        ASSERT_TRUE(Pump([&] { return (m_Node->*c.Flag)(); }));
        EXPECT_EQ(counts[1], before[1] + 1);
        EXPECT_EQ(counts[0], before[0]);
        m_Tester->Notify(Id("SourceControl"), Id("OnClose"), nullptr, 0);
        client.Notify(Id("SourceControl"), Id("OnClose"), nullptr, 0);
        ASSERT_TRUE(Pump([&] { return !(m_Node->*c.Flag)(); }));
        EXPECT_EQ(counts[0], before[0] + 1);
        EXPECT_EQ(counts[1], before[1] + 1);
        client.SetIpc(nullptr);
    }
    EXPECT_EQ(m_Events.System[1], 1);
    EXPECT_EQ(m_Events.Config[1], 2);
}

// "Config" starts "VoRuConfig" without "PcPc" and opens it; a second
// "Config" closes it; with "PcPc" attached it is "SystemConfig" that starts.
TEST_F(IpcSourceControlVariantTest, ConfigStartsOrClosesTheConfigurationProgram) {
    MakeNode();
    std::string voRuStatus = Status(0), systemStatus = Status(1);
    RegisterConfig("VoRuConfig", voRuStatus);
    RegisterConfig("SystemConfig", systemStatus);

    m_Tester->Notify(Id("SourceControl"), Id("Config"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return m_Node->GetVoRuConfigOpen(); }, 40000));
    EXPECT_EQ(m_Events.Config[1], 1);
    EXPECT_NE(PeerText(0).find("Open 0"), std::string::npos) << PeerText(0);
    EXPECT_FALSE(m_Ipc->IsClientAttached(Id("SystemConfig")));

    m_Tester->Notify(Id("SourceControl"), Id("Config"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return !m_Node->GetVoRuConfigOpen(); }));
    EXPECT_EQ(m_Events.Config[0], 1);
    EXPECT_NE(WaitPeer(0, "Close ").find("ready"), std::string::npos);
    EXPECT_FALSE(m_Ipc->IsClientAttached(Id("SystemConfig")));

    TKivIpcClient pc(nullptr);
    pc.SetClientName("PcPc");
    pc.SetIpc(m_Ipc.get());
    m_Tester->Notify(Id("SourceControl"), Id("Config"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return m_Node->GetSystemConfigOpen(); }, 40000));
    EXPECT_NE(PeerText(1).find("Open 0"), std::string::npos) << PeerText(1);
    // The closed "VoRuConfig" still runs: it was opened once only.
    EXPECT_EQ(PeerText(0).find("Open 0"), PeerText(0).rfind("Open 0")) << PeerText(0);
    pc.SetIpc(nullptr);
    Quit(voRuStatus, "VoRuConfig");
    Quit(systemStatus, "SystemConfig");
}

// The source control's client writes all twelve rows of the suite's table:
// run from a folder where every program of the table is present, each client
// name reads back with its program beside it and no parameters.
TEST_F(IpcSourceControlVariantTest, AttachingWritesAllTwelveRowsOfTheTable) {
    struct TRow {
        const char* ClientNames;
        const char* Program;
    };
    const TRow expected[] = {
        {"Velmor;SourceControl", "KivPlayer.exe"},
        {"Tray", "KivTray.exe"},
        {"System", "KivIpcRB.exe"},
        {"SystemConfig", "KivConfig.exe"},
        {"VoRu", "KivVoRu.exe"},
        {"VoRuConfig", "KivVoRuConfig.exe"},
        {"DoDivEzivu", "KivNetMusic.exe"},
        {"VoZivIvezu", "KivNetRadio.exe"},
        {"VaZozur", "KivPhoto.exe"},
        {"ZeVovodadez", "KivNavigator.exe"},
        {"ZoVav", "KivWeb.exe"},
        {"PcVideo", "KivVideo.exe"},
    };
    static_assert(std::size(expected) == KivIpcProgramCount);
    for (size_t i = 0; i < KivIpcProgramCount; ++i) {
        EXPECT_STREQ(KivIpcPrograms[i].ClientNames, expected[i].ClientNames) << i;
        EXPECT_STREQ(KivIpcPrograms[i].Program, expected[i].Program) << i;
    }

    // The programs resolve beside the running program: a copy of the peer
    // with a stand-in file for each.
    std::filesystem::path folder = std::filesystem::path(Root()) / "programs";
    std::filesystem::create_directories(folder);
    folder = std::filesystem::canonical(folder);
    std::filesystem::path peer = folder / "kiv_source_peer";
    std::filesystem::copy_file(KIV_SOURCE_PEER, peer);
    for (const TRow& row : expected) std::ofstream(folder / row.Program).put('#');

    std::string error;
    auto process = Platform::StartProcess(
        {peer.string(), "group=" + m_Group, "status=" + Status(0), "mode=control"}, {}, &error);
    ASSERT_TRUE(process) << error;
    m_Peers.push_back(std::move(process));
    WaitPeer(0, "ready");
    ASSERT_TRUE(Pump([&] { return m_Ipc->IsClientAttached(Id("SourceControl")); }));

    size_t names = 0;
    for (const TRow& row : expected) {
        std::string list = row.ClientNames;
        for (size_t start = 0; start <= list.size();) {
            size_t end = std::min(list.find(';', start), list.size());
            std::string name = list.substr(start, end - start);
            std::string application;
            TKivIpcClientParameters parameters{{"stale", "1"}};
            EXPECT_TRUE(m_Ipc->ReadClientRegistration(name, application, parameters)) << name;
            // Stored paths are upper case; they resolve back to the file.
            EXPECT_EQ(Platform::ResolveProgram(application), (folder / row.Program).string()) << name;
            EXPECT_TRUE(parameters.empty()) << name;
            ++names;
            start = end + 1;
        }
    }
    EXPECT_EQ(names, KivIpcProgramCount + 1);
}
