// The program table in the registry, starting a missing program once however
// many ask, and the single-instance lock. The registered program is the peer
// (Peer/BusPeer.cpp) in "serve" or "exit" mode.

#include <gtest/gtest.h>

#include <sstream>

#include "BusTestSupport.h"
#include "KivMediaCommunication/KivSync.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/NamedObjectWatch.h"
#include "Platform/Text/TextUtils.h"
#include "SharedIpc/KivPlayerIpc.h"

class KivIpcProgramsTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(m_Group);
    }
    void TearDown() override {
        m_Ipc.reset();
        BusTest::TearDown();
    }
    std::string StartLog() const { return Root() + "/starts"; }
    int CountStarts() const {
        if (!KivTestSupport::FileExists(StartLog()))
            return 0;
        std::istringstream lines(KivTestSupport::ReadFile(StartLog()));
        int n = 0;
        for (std::string line; std::getline(lines, line);) n += line.rfind("started", 0) == 0;
        return n;
    }
    // The argument line a starter hands to the program.
    std::string ServeLine(const std::string& mode, const std::string& name) const {
        return mode + " " + m_Group + " " + Root() + "/served " + name + " " + StartLog();
    }

    std::unique_ptr<TKivIpc> m_Ipc;
};

TEST_F(KivIpcProgramsTest, TheTableIsWrittenEscapedAndReadBackAsGiven) {
    std::string application;
    TKivIpcClientParameters parameters;
    EXPECT_FALSE(m_Ipc->ReadClientRegistration("VaZozur", application, parameters));

    // The first program that resolves wins; a bare name resolves beside the
    // running program.
    ASSERT_TRUE(m_Ipc->RegisterClients("VaZozur;Other", "Missing.exe;kiv_bus_peer.exe",
                                       {{"a=b", "c;d"}, {"x", "y"}}));
    ASSERT_TRUE(m_Ipc->ReadClientRegistration("vazozur", application, parameters));
    EXPECT_EQ(application, AnsiUpperCase(KIV_BUS_PEER));
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].Name, "a=b");
    EXPECT_EQ(parameters[0].Value, "c;d");
    EXPECT_EQ(parameters[1].Name, "x");
    EXPECT_EQ(parameters[1].Value, "y");
    ASSERT_TRUE(m_Ipc->ReadClientRegistration("Other", application));
    EXPECT_EQ(application, AnsiUpperCase(KIV_BUS_PEER));

    Platform::TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Arvelon\\KivIpc\\" + m_Group + "\\VaZozur"));
    EXPECT_EQ(registry.ReadString("Application"), KIV_BUS_PEER);
    EXPECT_EQ(registry.ReadString("Parameters"), "a%3Db=c%3Bd;x=y");

    // Nothing resolves, or only through the current folder: refused.
    std::filesystem::path peer(KIV_BUS_PEER);
    std::filesystem::current_path(peer.parent_path().parent_path());
    EXPECT_FALSE(m_Ipc->RegisterClients("Rel", "bin/kiv_bus_peer"));
    EXPECT_FALSE(m_Ipc->RegisterClients("Rel", "Nothing.exe"));
    EXPECT_EQ(TKivIpc::ResolveProgramPath("bin\\kiv_bus_peer"), "");
    EXPECT_EQ(TKivIpc::ResolveProgramPath(KIV_BUS_PEER), KIV_BUS_PEER);
    TKivIpc nameless(nullptr);
    EXPECT_FALSE(nameless.RegisterClients("X", "kiv_bus_peer.exe"));

    // The suite's table: 12 rows, in order; rows whose program is not
    // installed beside us are passed over.
    EXPECT_STREQ(KivIpcPrograms[0].ClientNames, "Velmor;SourceControl");
    EXPECT_STREQ(KivIpcPrograms[8].Program, "KivPhoto.exe");
    EXPECT_STREQ(KivIpcPrograms[11].ClientNames, "PcVideo");
    EXPECT_LE(RegisterSuitePrograms(*m_Ipc), KivIpcProgramCount);
}

TEST_F(KivIpcProgramsTest, ThreeAskAtOnceAndTheProgramStartsOnce) {
    ASSERT_TRUE(m_Ipc->Open());
    ASSERT_TRUE(m_Ipc->RegisterClients("Served", KIV_BUS_PEER));
    // Unregistered names cannot be started.
    EXPECT_FALSE(m_Ipc->StartClient("Unknown", "", 1000));

    std::vector<int> starters;
    for (int i = 0; i < 3; ++i)
        starters.push_back(StartPeer("start", {"Served", ServeLine("serve", "Served")}));
    for (int starter : starters) WaitPeer(starter, "waiting");
    for (int starter : starters) std::ofstream(Status(starter) + ".go").put('g');
    for (int starter : starters) {
        std::string text = WaitPeer(starter, "start=", 40000);
        EXPECT_NE(text.find("start=1 attached=1"), std::string::npos) << text;
    }
    EXPECT_EQ(CountStarts(), 1);
    EXPECT_NE(KivTestSupport::ReadFile(StartLog()).find("started lock=1"), std::string::npos);
    uint32_t served = m_Ipc->NameToId("Served");
    EXPECT_TRUE(m_Ipc->IsClientAttached(served));
    // Attached already: no registry needed, no second start.
    EXPECT_TRUE(m_Ipc->StartClient("Served", ServeLine("serve", "Served"), 1000));
    EXPECT_TRUE(m_Ipc->StartClientAsync("Served", ServeLine("serve", "Served")));
    EXPECT_EQ(CountStarts(), 1);

    std::ofstream(Root() + "/served.quit").put('q');
    EXPECT_TRUE(Pump([&] { return !m_Ipc->IsClientAttached(served); }));
}

TEST_F(KivIpcProgramsTest, AProgramThatEndsBeforeAttachingEndsTheWait) {
    ASSERT_TRUE(m_Ipc->Open());
    ASSERT_TRUE(m_Ipc->RegisterClients("Quitter", KIV_BUS_PEER));
    uint64_t start = Platform::MonotonicTicks();
    EXPECT_FALSE(m_Ipc->StartClient("Quitter", ServeLine("exit", "Quitter"), 20000));
    EXPECT_LT(Platform::MonotonicTicks() - start, 10000u);
    EXPECT_EQ(CountStarts(), 1);
}

TEST_F(KivIpcProgramsTest, LockInstanceRefusesASecondInstance) {
    int first = StartPeer("lock");
    WaitPeer(first, "lock=");
    int second = StartPeer("lock");
    WaitPeer(second, "lock=");
    EXPECT_NE(PeerText(first).find("lock=1"), std::string::npos);
    EXPECT_NE(PeerText(second).find("lock=0"), std::string::npos);
    // In the holder, asking again answers true at once.
    EXPECT_TRUE(TKivIpc::LockInstance(0));
    EXPECT_TRUE(TKivIpc::LockInstance(0));
    TKivIpc::UnlockInstance();
}

// The watch that answers IsProcessAlive must agree with the named objects'
// own notion of "held".
TEST_F(KivIpcProgramsTest, AWatchSeesAMutexHeldUntilItsHoldersAreGone) {
    Platform::TNamedObjectWatch watch;
    EXPECT_FALSE(watch.Open(Platform::TObjectKind::Mutex, "Watched"));
    EXPECT_FALSE(watch.IsHeld());
    {
        TKivMutex mutex;
        bool existed = false;
        mutex.Open("Watched", existed);
        ASSERT_TRUE(watch.Open(Platform::TObjectKind::Mutex, "Watched"));
        EXPECT_TRUE(watch.IsHeld());
    }
    EXPECT_FALSE(watch.IsHeld());  // closed and unlinked: the watch does not keep it

    // A bus's process mutex (kept open by a second bus of this process, so
    // that the runtime folder stays): held from Open to Close. Killed peers are
    // covered by the purge tests, which go through the watch.
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpc other(nullptr);
    other.SetGroupName(m_Group + ".Other");
    ASSERT_TRUE(other.Open());
    ASSERT_TRUE(watch.Open(Platform::TObjectKind::Mutex, "KivIpc." + AnsiUpperCase(m_Group) + ".Mutex.1"));
    EXPECT_TRUE(watch.IsHeld());
    m_Ipc->Close();
    EXPECT_FALSE(watch.IsHeld());
    other.Close();
}
