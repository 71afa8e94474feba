// The node "SourceControl" in this process against sources, a "System" and a
// caller in processes of their own (Peer/SourcePeer.cpp).

#include "Player/Nodes/IpcSourceControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>

#include "BusTestSupport.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/Registry/Registry.h"
#include "Player/App/HiddenSourceName.h"
#include "SharedIpc/KivPlayerIpc.h"

namespace {

constexpr uint64_t DeferredOpenProbeMs = 299;

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

class IpcSourceControlTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(m_Group);
        ASSERT_TRUE(m_Ipc->Open());
        m_Recorder = std::make_unique<TBusRecorder>(*m_Ipc);
        m_Tester = std::make_unique<TKivIpcClient>(nullptr);
        m_Tester->SetClientName("Tester");
        m_Tester->OnDispatch = TKivIpcDispatchEvent::Bind(m_Recorder.get(), &TBusRecorder::Dispatch);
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
        m_Node->SetIpc(m_Ipc.get());
        ASSERT_TRUE(m_Node->GetOpened());
        // The sources answer the node's "Create" with "OnCreate".
        ASSERT_TRUE(Pump([&] { return m_Node->GetAttachedSources().size() == m_SourceCount; }));
    }
    // A peer of kind words ("mode=source", ...) waited for until ready.
    int Peer(std::vector<std::string> words) {
        int index = static_cast<int>(m_Peers.size());
        std::vector<std::string> argv = {KIV_SOURCE_PEER, "group=" + m_Group, "status=" + Status(index)};
        argv.insert(argv.end(), words.begin(), words.end());
        std::string error;
        auto process = Platform::StartProcess(argv, {}, &error);
        if (!process)
            throw std::runtime_error("cannot start the peer: " + error);
        m_Peers.push_back(std::move(process));
        WaitPeer(index, "ready");
        return index;
    }
    int Source(const std::string& name, const std::string& types = "Source;PcSource") {
        int peer = Peer({"mode=source", "name=" + name, "types=" + types});
        EXPECT_TRUE(Pump([&] { return m_Ipc->IsClientAttached(Id(name)); }));
        ++m_SourceCount;
        return peer;
    }
    int System(std::vector<std::string> words = {"rb=1"}) {
        words.insert(words.begin(), "mode=system");
        int peer = Peer(words);
        EXPECT_TRUE(Pump([&] { return m_Ipc->IsClientAttached(Id("System")); }));
        return peer;
    }
    // Activates the source from the panel and waits until it is focused.
    void Open(const std::string& name) {
        m_Node->ActivateSource(Id(name), TSourceOpen{}, TSourceSend::Notify);
        ASSERT_TRUE(Pump([&] { return m_Node->GetFocused() == Id(name); })) << name;
    }
    std::string Activate(int32_t sourceId, int32_t mode, size_t size = sizeof(TSourceActivate)) {
        TSourceActivate record{};
        record.SourceId = sourceId;
        record.Mode = mode;
        record.Param1 = 3;
        std::string bytes(reinterpret_cast<const char*>(&record), sizeof record);
        bytes.resize(size);
        return bytes;
    }
    void Send(const std::string& command, const std::string& payload) {
        m_Tester->Notify(Id("SourceControl"), Id(command), payload.data(),
                         static_cast<uint32_t>(payload.size()));
    }
    static std::string Key(int32_t target, int32_t extra = 0) {
        TSourceKey record{5, target, extra, 0};
        return std::string(reinterpret_cast<const char*>(&record), sizeof record);
    }

    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<TBusRecorder> m_Recorder;
    std::unique_ptr<TKivIpcClient> m_Tester;
    TIpcVelmorSourceControl* m_Node = nullptr;
    size_t m_SourceCount = 0;
};

// Which sources may run together: the case's new source is activated while
// "DoDivEzivu" is open.
struct TRuleCase {
    const char* Name;
    int32_t ProductCode;
    const char* Veto;
    const char* NewSource;
    const char* Expected;  // what "DoDivEzivu" gets
    const char* Hidden;    // the stored hidden-source name afterwards
};

void PrintTo(const TRuleCase& c, std::ostream* os) {
    *os << c.Name;
}

class IpcSourceControlRules : public IpcSourceControlTest, public ::testing::WithParamInterface<TRuleCase> {};

TEST_P(IpcSourceControlRules, TheOpenMusicSourceIsClosedOrHidden) {
    const TRuleCase& c = GetParam();
    if (c.ProductCode >= 0) {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(KivLinkMediaKey, true));
        reg.WriteInteger("ProductCode", c.ProductCode);
    }
    System(c.Veto[0] ? std::vector<std::string>{"rb=1", std::string("veto=") + c.Veto}
                     : std::vector<std::string>{"rb=1"});
    int music = Source("DoDivEzivu");
    Source(c.NewSource);
    MakeNode();
    Open("DoDivEzivu");
    Open(c.NewSource);
    // The new source's own "OnOpen" applies the rules once more.
    std::string text = WaitPeer(music, c.Expected);
    std::string other = std::string(c.Expected) == "Hide " ? "Close " : "Hide ";
    EXPECT_EQ(text.find(other), std::string::npos) << text;
    EXPECT_EQ(GetHiddenSourceName(), c.Hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IpcSourceControlRules,
    ::testing::Values(TRuleCase{"PhotoHidesMusic", -1, "", "VaZozur", "Hide ", "QTunes"},
                      TRuleCase{"RadioClosesMusic", -1, "", "VoZivIvezu", "Close ", ""},
                      TRuleCase{"ProductTwoClosesEveryPcSource", 2, "", "VaZozur", "Close ", ""},
                      TRuleCase{"VetoTurnsCloseIntoHide", -1, "DoDivEzivu", "VoZivIvezu", "Hide ", ""}),
    [](const ::testing::TestParamInfo<TRuleCase>& info) { return std::string(info.param.Name); });

// Leaving the photos reopens the music that was hidden for them.
TEST_F(IpcSourceControlTest, LeavingPhotoReopensTheHiddenMusic) {
    System();
    int music = Source("DoDivEzivu");
    int photo = Source("VaZozur");
    MakeNode();
    Open("DoDivEzivu");
    Open("VaZozur");
    WaitPeer(music, "Hide ");
    ASSERT_EQ(GetHiddenSourceName(), "QTunes");
    m_Node->CloseCurrent(0);
    WaitPeer(photo, "Close -1 0");
    ASSERT_TRUE(Pump([&] { return Occurrences(PeerText(music), "Open ") == 2; })) << PeerText(music);
    ASSERT_TRUE(Pump([&] { return m_Node->GetFocused() == Id("DoDivEzivu"); }));

    // All standby forgets the hidden source.
    Send("AllStandby", "");
    ASSERT_TRUE(Pump([&] { return GetHiddenSourceName().empty(); }));
}

// An "Activate" from another program waits while the link server does not run;
// a later one replaces it, and "OnRBServerIsRunning" carries out the last.
TEST_F(IpcSourceControlTest, ActivationWaitsForTheLinkServer) {
    System({"rb=0"});
    int photo = Source("VaZozur");
    int music = Source("DoDivEzivu");
    MakeNode();
    Send("Activate", Activate(static_cast<int32_t>(Id("VaZozur")), 1, 36));  // one byte short
    Send("Activate", Activate(static_cast<int32_t>(Id("VaZozur")), 1));
    ASSERT_TRUE(Pump([&] { return m_Node->GetCachedSourceId() == Id("VaZozur"); }));
    Send("Activate", Activate(static_cast<int32_t>(Id("DoDivEzivu")), 1));
    ASSERT_TRUE(Pump([&] { return m_Node->GetCachedSourceId() == Id("DoDivEzivu"); }));
    // Publishes RBServerIsRunning 1, then the readiness arrives.
    void* reply = nullptr;
    uint32_t size = 0;
    uint8_t one = 1;
    ASSERT_TRUE(m_Tester->Call(Id("SystemPeerControl"), Id("RB"), &one, 1, reply, size));
    TKivIpcClient::FreeData(reply);
    Send("OnRBServerIsRunning", "");
    WaitPeer(music, "Open 25");
    ASSERT_TRUE(Pump([&] { return m_Node->GetFocused() == Id("DoDivEzivu"); }));
    EXPECT_EQ(m_Node->GetCachedSourceId(), 0u);
    EXPECT_EQ(PeerText(photo).find("Open"), std::string::npos) << PeerText(photo);
}

// Keys go to the focused source with the target written in; calls bring the
// source's reply back; wrong sizes are ignored.
TEST_F(IpcSourceControlTest, KeysReachTheFocusedSource) {
    // Without a "System" the opens go ahead unasked; the tester plays it below.
    int music = Source("DoDivEzivu");
    int caller = Peer({"mode=caller"});
    MakeNode();
    // No focus: the key goes nowhere.
    Send("Play", Key(0));
    Open("DoDivEzivu");
    int32_t music32 = static_cast<int32_t>(Id("DoDivEzivu"));
    Send("Play", Key(0));
    WaitPeer(music, "Key Play 5 " + std::to_string(music32) + " 0 notify");
    EXPECT_EQ(Occurrences(PeerText(music), "Key Play"), 1);

    auto call = [&](const std::string& command, const std::string& payload) {
        std::string request = command + std::string(1, '\0') + payload;
        m_Tester->Notify(Id("Caller"), Id("Do"), request.data(), static_cast<uint32_t>(request.size()));
    };
    call("Digit", Key(0, 7));
    WaitPeer(caller, "Reply 1 4 42");
    WaitPeer(music, "Key Digit 5 " + std::to_string(music32) + " 7 call");

    // DebugLowSpeed: a call the source leaves unanswered goes again as a notification.
    // The source keeps the call until the node gave up on it and answered
    // the caller.
    call("DebugLowSpeed", Key(0));
    ASSERT_TRUE(Pump([&] { return Occurrences(PeerText(caller), "Reply ") == 2; })) << PeerText(caller);
    std::ofstream(Status(music) + ".go").put('g');
    WaitPeer(music, "Key DebugLowSpeed 5 " + std::to_string(music32) + " 0 notify");

    // Gates: a key of 15 bytes, DebugLowSpeed of 17, Activate of 36, RBSystemRestart of 3 or 5.
    m_Recorder->Entries.clear();
    m_Tester->SetClientName("System");
    Send("Stop", Key(0).substr(0, 15));
    Send("DebugLowSpeed", Key(0) + "x");
    Send("RBSystemRestart", std::string(3, '\0'));
    Send("RBSystemRestart", std::string(5, '\0'));
    Send("RBSystemRestart", std::string("\x10\x27\0\0", 4));  // 10 s: the restart does not run here
    ASSERT_TRUE(Pump([&] { return m_Recorder->Has("ShutDown"); }));
    Send("Play", Key(0));
    WaitPeer(music, "Key Play 5 " + std::to_string(music32) + " 0 notify\n");
    std::string text = PeerText(music);
    EXPECT_EQ(text.find("Key Stop"), std::string::npos) << text;
    EXPECT_EQ(Occurrences(text, "Key DebugLowSpeed"), 2) << text;
    int shutdowns = 0;
    for (auto& e : m_Recorder->Entries) shutdowns += e.Command == "ShutDown";
    EXPECT_EQ(shutdowns, 1);
}

// A source killed outright: the bus announces "OnDied" and the focus moves on.
TEST_F(IpcSourceControlTest, ADeadSourceHandsTheFocusOn) {
    System();
    Source("ZoVav", "Source");
    int music = Source("DoDivEzivu");
    MakeNode();
    Open("ZoVav");
    Open("DoDivEzivu");
    ASSERT_EQ(m_Node->GetActiveSources().size(), 2u);
    m_Peers[music]->Signal(SIGKILL);
    m_Peers[music]->Wait(10000);
    // The next broadcast purges the dead process.
    m_Tester->Notify(0, Id("Marker"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return m_Node->GetFocused() == Id("ZoVav"); }, 40000));
    EXPECT_EQ(m_Node->GetActiveSources(), std::vector<uint32_t>{Id("ZoVav")});
}

// "BeforeOpen" of a "System" that dies counts as allowed at once; of one that
// hangs, after the bound.
TEST_F(IpcSourceControlTest, AnUnansweredBeforeOpenAllowsTheOpen) {
    for (const char* behaviour : {"die", "hang"}) {
        SCOPED_TRACE(behaviour);
        int system = System({"rb=1", std::string("onopen=") + behaviour});
        if (!m_Node) {
            Source("DoDivEzivu");
            MakeNode();
        }
        m_Node->SetReplyBoundMs(2000);
        Open("DoDivEzivu");
        if (std::string(behaviour) == "hang")
            std::ofstream(Status(system) + ".go").put('g');
        else
            m_Peers[system]->Wait(10000);
        // The next round needs a closed source and no "System".
        m_Node->DeactivateSource(Id("DoDivEzivu"), 0, 0, TSourceSend::Notify);
        ASSERT_TRUE(Pump([&] { return m_Node->GetFocused() == 0; }));
        std::ofstream(Status(system) + ".quit").put('q');
        ASSERT_TRUE(Pump([&] { return !m_Ipc->IsClientAttached(Id("System")); }, 40000));
    }
}

// StartSource starts the registered program once with its parameters as
// words, and calls "Create"; without a registration nothing starts.
TEST_F(IpcSourceControlTest, StartSourceStartsTheRegisteredProgram) {
    MakeNode();
    // DoCreate wrote the suite's table: every row whose program is here.
    for (const TKivIpcProgramRow& row : KivIpcPrograms) {
        std::string first = std::string(row.ClientNames).substr(0, std::string(row.ClientNames).find(';'));
        std::string application;
        bool expected = !TKivIpc::ResolveProgramPath(row.Program).empty();
        EXPECT_EQ(m_Ipc->ReadClientRegistration(first, application), expected) << first;
    }
    EXPECT_FALSE(m_Node->StartSource(Id("Unregistered")));

    std::string status = Status(0);
    ASSERT_TRUE(m_Ipc->RegisterClients("VaZozur", KIV_SOURCE_PEER,
                                       {{"mode", "source"},
                                        {"group", m_Group},
                                        {"status", status},
                                        {"name", "VaZozur"},
                                        {"types", "Source;PcSource"}}));
    ASSERT_TRUE(m_Node->StartSource(Id("VaZozur")));
    std::string text = WaitPeer(0, "Create");
    EXPECT_NE(text.find("argv=mode=source group=" + m_Group + " status=" + status +
                        " name=VaZozur types=Source;PcSource"),
              std::string::npos)
        << text;
    ASSERT_TRUE(m_Node->StartSource(Id("VaZozur")));
    text = WaitPeer(0, "Create\nCreate");
    EXPECT_EQ(Occurrences(text, "ready"), 1) << text;
    std::ofstream(status + ".quit").put('q');
    ASSERT_TRUE(Pump([&] { return !m_Ipc->IsClientAttached(Id("VaZozur")); }, 40000));
}

// With a configuration program up, the hidden source reopens 300 ms after the
// one in front closed (on the fake clock), not at once.
TEST_F(IpcSourceControlTest, TheReopenWaitsWhileAConfigurationRuns) {
    int music = Source("DoDivEzivu");
    int photo = Source("VaZozur");
    MakeNode();
    Open("DoDivEzivu");
    Open("VaZozur");
    WaitPeer(music, "Hide ");
    TKivIpcClient config(nullptr);
    config.SetClientName("SystemConfig");
    config.SetIpc(m_Ipc.get());

    Platform::TScopedFakeClock clock;
    m_Node->CloseCurrent(0);
    ASSERT_TRUE(m_Node->HasDeferredOpen());
    WaitPeer(photo, "Close -1 0");
    clock->Advance(DeferredOpenProbeMs);
    Platform::ProcessMessages();
    EXPECT_TRUE(m_Node->HasDeferredOpen());
    EXPECT_EQ(Occurrences(PeerText(music), "Open "), 1);
    clock->Advance(TIpcSourceControl::DeferredOpenMs - DeferredOpenProbeMs);
    ASSERT_TRUE(Pump([&] { return !m_Node->HasDeferredOpen(); }));
    ASSERT_TRUE(Pump([&] { return Occurrences(PeerText(music), "Open ") == 2; })) << PeerText(music);
    config.SetIpc(nullptr);
}

// "RBSystemRestart" tells "System" to shut down and, once the delay passed,
// starts the registered "System" again when it is gone; "Construct" starts a
// source's program or sends it "Destroy".
TEST_F(IpcSourceControlTest, RestartAndConstructStartRegisteredPrograms) {
    MakeNode();
    std::string systemStatus = Status(0), sourceStatus = Status(1);
    ASSERT_TRUE(m_Ipc->RegisterClients("System", KIV_SOURCE_PEER,
                                       {{"mode", "system"}, {"group", m_Group}, {"status", systemStatus}}));
    ASSERT_TRUE(m_Ipc->RegisterClients("VaZozur", KIV_SOURCE_PEER,
                                       {{"mode", "source"},
                                        {"group", m_Group},
                                        {"status", sourceStatus},
                                        {"name", "VaZozur"},
                                        {"types", "Source"}}));
    Send("RBSystemRestart", std::string(4, '\0'));
    ASSERT_TRUE(Pump([&] { return m_Ipc->IsClientAttached(Id("System")); }, 40000));

    TSourceConstruct construct{static_cast<int32_t>(Id("VaZozur")), 1, 0};
    std::string record(reinterpret_cast<const char*>(&construct), sizeof construct);
    Send("Construct", record.substr(0, 11));  // one byte short
    Send("Construct", record);
    WaitPeer(1, "Create");
    EXPECT_EQ(Occurrences(PeerText(1), "ready"), 1);
    auto attached = [&] {
        const std::vector<uint32_t>& list = m_Node->GetAttachedSources();
        return std::find(list.begin(), list.end(), Id("VaZozur")) != list.end();
    };
    ASSERT_TRUE(Pump(attached));
    // "Destroy": the source announces "OnDestroy" and leaves the node's list.
    construct.Action = 0;
    Send("Construct", std::string(reinterpret_cast<const char*>(&construct), sizeof construct));
    ASSERT_TRUE(Pump([&] { return !attached(); }));
    for (const std::string& status : {systemStatus, sourceStatus}) std::ofstream(status + ".quit").put('q');
    ASSERT_TRUE(Pump([&] { return !m_Ipc->IsClientAttached(Id("System")); }, 40000));
    ASSERT_TRUE(Pump([&] { return !m_Ipc->IsClientAttached(Id("VaZozur")); }, 40000));
}
