// The bus group across real processes: this test process is one member, the
// peer program (Peer/BusPeer.cpp) the others. Every test uses its own group.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/System/NamedObject.h"
#include "Platform/System/Process.h"
#include "Platform/System/RuntimeDir.h"
#include "TestIpc.h"

using namespace KivIpcLayout;

namespace {

class TEvents : public TObject {
public:
    void Damaged(TObject*) { ++DamagedCount; }
    void Opened(TObject*) { ++OpenCount; }
    void Closed(TObject*) { ++CloseCount; }
    int DamagedCount = 0;
    int OpenCount = 0;
    int CloseCount = 0;
};

}  // namespace

class KivIpcTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Group = std::string("BusTest.") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_Ipc = std::make_unique<TTestIpc>(nullptr);
        m_Ipc->SetGroupName(m_Group);
        m_Ipc->OnDamaged = TNotifyEvent::Bind(&m_Events, &TEvents::Damaged);
        m_Ipc->OnOpen = TNotifyEvent::Bind(&m_Events, &TEvents::Opened);
        m_Ipc->OnClose = TNotifyEvent::Bind(&m_Events, &TEvents::Closed);
    }
    void TearDown() override {
        std::ofstream(StatusPath() + ".quit").put('q');
        for (auto& peer : m_Peers) {
            if (!peer->Wait(10000))
                peer->Signal(SIGKILL);
            peer->Wait(5000);
        }
        m_Ipc.reset();
        KivTest::TearDown();
    }

    std::string StatusPath() const { return Root() + "/peer-status"; }

    Platform::TProcess& StartPeer(const std::string& mode, const std::vector<std::string>& extra = {}) {
        std::filesystem::remove(StatusPath());
        std::vector<std::string> argv = {KIV_BUS_PEER, mode, m_Group, StatusPath()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::string error;
        auto process = Platform::StartProcess(argv, {}, &error);
        if (!process)
            throw std::runtime_error("cannot start the peer: " + error);
        m_Peers.push_back(std::move(process));
        return *m_Peers.back();
    }

    // Waits (dispatching this process's messages, as a member must) until the
    // status file holds a text for which done answers true; answers the text.
    std::string WaitForStatus(const std::function<bool(const std::string&)>& done, bool pump = true,
                              int timeoutMs = 30000) {
        uint64_t deadline = Platform::MonotonicTicks() + timeoutMs;
        std::string text;
        while (Platform::MonotonicTicks() < deadline) {
            if (pump)
                Platform::ProcessMessages();
            text = KivTestSupport::FileExists(StatusPath()) ? KivTestSupport::ReadFile(StatusPath()) : "";
            if (!text.empty() && done(text))
                return text;
            if (pump)
                Platform::WaitMessage(10);
            else
                Platform::Clock().Sleep(10);
        }
        ADD_FAILURE() << "peer status not reached; last: " << text;
        return text;
    }
    static std::function<bool(const std::string&)> Has(const std::string& part) {
        return [part](const std::string& text) { return text.find(part) != std::string::npos; };
    }

    // The files of this test's group in the runtime folder.
    std::vector<std::string> GroupFiles() const {
        std::vector<std::string> files;
        std::string upper = "KivIpc.BUSTEST.";
        for (auto& entry : std::filesystem::directory_iterator(Platform::RuntimeDir())) {
            std::string name = entry.path().filename().string();
            if (name.find(upper) != std::string::npos)
                files.push_back(name);
        }
        return files;
    }
    bool SectionExists(const std::string& name) const {
        return KivTestSupport::FileExists(
            Platform::RuntimeDir() + "/" +
            Platform::NamedObjectFileName(Platform::TObjectKind::Section, name));
    }
    // Opens the bus, starts an idle peer and grows the body under it; answers
    // once the peer has remapped to the second generation.
    void GrowUnderAnIdlePeer() {
        ASSERT_TRUE(m_Ipc->Open());
        StartPeer("idle");
        WaitForStatus(Has("ready id=2 gen=1"));
        ASSERT_TRUE(m_Ipc->Lock(-1));
        m_Ipc->FreeBlock(m_Ipc->Alloc(0x8000));
        m_Ipc->Unlock();
        WaitForStatus(Has("gen=2 remaps=1"));
    }
    std::string Upper() const {
        std::string g = m_Group;
        for (char& c : g) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return g;
    }

    std::string m_Group;
    std::unique_ptr<TTestIpc> m_Ipc;
    TEvents m_Events;
    std::vector<std::unique_ptr<Platform::TProcess>> m_Peers;
};

TEST_F(KivIpcTest, FirstProcessStartsTheGroupAndASecondSharesItsNames) {
    EXPECT_EQ(m_Ipc->NameToId("Alpha"), 0u);  // not active
    ASSERT_TRUE(m_Ipc->Open());
    EXPECT_EQ(m_Events.OpenCount, 1);
    EXPECT_EQ(m_Ipc->GetProcessId(), 1u);
    ASSERT_TRUE(m_Ipc->Lock(-1));
    THeadRecord* head = m_Ipc->Head();
    EXPECT_EQ(head->Magic, 207u);
    EXPECT_EQ(std::string(head->GroupName), Upper());
    EXPECT_EQ(head->BodyGeneration, 1u);
    EXPECT_EQ(head->BodySize, 0x4000u);
    EXPECT_EQ(m_Ipc->BodyRoot()->Generation, 1u);
    EXPECT_EQ(m_Ipc->BodyRoot()->IdCounter, 1u);
    EXPECT_EQ(m_Ipc->Records().Heap().GetSize(), 0x4048u);
    m_Ipc->Unlock();

    StartPeer("names", {"alpha", "größe", "Gamma", "ondied"});
    WaitForStatus(Has("ready id=2"));
    EXPECT_EQ(m_Ipc->NameToId(""), 0u);
    EXPECT_EQ(m_Ipc->NameToId("*"), 0u);
    uint32_t alpha = m_Ipc->NameToId("Alpha");
    EXPECT_EQ(alpha, 3u);  // names continue the counter of the processes
    EXPECT_EQ(m_Ipc->NameToId("ALPHA"), alpha);
    // "GRÖSSE" is the upper case of "Größe", but the shared table compares them
    // unequal; the cache must not make them one name in this process only.
    uint32_t upper = m_Ipc->NameToId("GRÖSSE");
    uint32_t umlaut = m_Ipc->NameToId("Größe");
    EXPECT_EQ(upper, 4u);
    EXPECT_EQ(umlaut, 5u);
    EXPECT_EQ(m_Ipc->NameToId("GRÖßE"), umlaut);
    EXPECT_EQ(m_Ipc->IdToName(umlaut), "Größe");
    // Special names are registered on first use, under their default texts.
    EXPECT_EQ(m_Ipc->GetClientDiedName(), "OnDied");
    uint32_t died = m_Ipc->GetSpecialNameId(TKivIpcSpecialName::ClientDied);
    EXPECT_EQ(died, 6u);
    EXPECT_EQ(m_Ipc->IdToName(died), "OnDied");

    std::ofstream(StatusPath() + ".go").put('g');
    std::string status = WaitForStatus(Has("ondied="));
    std::istringstream lines(status);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "id=2");
    std::getline(lines, line);
    EXPECT_EQ(line, "alpha=3 Alpha");
    std::getline(lines, line);
    EXPECT_EQ(line, "größe=5 Größe");
    std::getline(lines, line);
    EXPECT_EQ(line, "Gamma=7 Gamma");
    std::getline(lines, line);
    EXPECT_EQ(line, "ondied=6 OnDied");

    // A name the peer registered, seen here through the shared list.
    EXPECT_EQ(m_Ipc->NameToId("gAMMA"), 7u);
    EXPECT_EQ(m_Ipc->IdToName(7), "Gamma");
    EXPECT_EQ(m_Ipc->IdToName(999), "");
    EXPECT_EQ(m_Ipc->IdToName(0), "");
    // A renamed special name is resolved again at once.
    m_Ipc->SetDebugClientName("Monitor");
    EXPECT_EQ(m_Ipc->GetSpecialNameId(TKivIpcSpecialName::DebugClient), 8u);
    m_Ipc->Close();
    EXPECT_EQ(m_Events.CloseCount, 1);
    EXPECT_EQ(m_Ipc->NameToId("Alpha"), 0u);
    EXPECT_EQ(m_Ipc->GetSpecialNameId(TKivIpcSpecialName::ClientDied), 0u);
    EXPECT_EQ(m_Events.DamagedCount, 0);
}

TEST_F(KivIpcTest, AKilledProcessIsPurgedWithItsClients) {
    ASSERT_TRUE(m_Ipc->Open());
    m_Ipc->Lock(-1);
    uint32_t usedBefore = m_Ipc->Records().Heap().GetUsed();
    m_Ipc->Unlock();

    Platform::TProcess& peer = StartPeer("client", {"Victim"});
    WaitForStatus(Has("ready id=2"));
    uint32_t victim = m_Ipc->NameToId("victim");
    uint32_t peerType = m_Ipc->NameToId("PeerType");
    EXPECT_TRUE(m_Ipc->ClientHasType(victim, peerType));
    EXPECT_FALSE(m_Ipc->ClientHasType(victim, victim));
    EXPECT_FALSE(m_Ipc->ClientHasType(peerType, peerType));  // no such client

    ASSERT_TRUE(peer.Signal(SIGKILL));
    ASSERT_TRUE(peer.Wait(10000));

    m_Ipc->Lock(-1);
    uint32_t client = m_Ipc->FindClientRecord(victim);
    ASSERT_NE(client, 0u);
    EXPECT_FALSE(m_Ipc->IsClientAlive(client));  // noticed and purged at once
    EXPECT_EQ(m_Ipc->FindClientRecord(victim), 0u);
    EXPECT_EQ(m_Ipc->Died, std::vector<uint32_t>{victim});
    auto processes = m_Ipc->ProcessList();
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].first, 1u);
    // Only the peer's three names are left of it, and the name of the "OnDied"
    // notice; its record, client, type array, property and queued message were
    // all freed.
    uint32_t names = 0;
    for (const char* name : {"Victim", "PeerType", "OtherType", "OnDied"})
        names += static_cast<uint32_t>(TKivMemoryManager::BlockSize(NameRecordSize(std::strlen(name))));
    EXPECT_EQ(m_Ipc->Records().Heap().GetUsed(), usedBefore + names);
    std::string report;
    m_Ipc->Records().Heap().Check(report);
    EXPECT_EQ(report, "");
    m_Ipc->PurgeDeadProcesses();  // nothing more to do
    EXPECT_EQ(m_Ipc->Died.size(), 1u);
    m_Ipc->Unlock();
}

TEST_F(KivIpcTest, AProcessKilledHoldingTheGroupMutexDoesNotBlockTheGroup) {
    ASSERT_TRUE(m_Ipc->Open());
    Platform::TProcess& peer = StartPeer("hold");
    WaitForStatus(Has("ready id=2"));
    EXPECT_FALSE(m_Ipc->Lock(0));  // the peer holds it
    ASSERT_TRUE(peer.Signal(SIGKILL));
    ASSERT_TRUE(peer.Wait(10000));
    // The mutex is abandoned to the next locker, and the dead process is purged.
    EXPECT_EQ(m_Ipc->NameToId("AfterTheCrash"), 3u);
    ASSERT_TRUE(m_Ipc->Lock(1000));
    m_Ipc->PurgeDeadProcesses();
    EXPECT_EQ(m_Ipc->ProcessList(), (std::vector<std::pair<uint32_t, uint32_t>>{{1u, 1u}}));
    m_Ipc->Unlock();
    EXPECT_EQ(m_Events.DamagedCount, 0);
}

TEST_F(KivIpcTest, TheBodyGrowsAndAnIdleProcessRemapsOnOneRequest) {
    ASSERT_TRUE(m_Ipc->Open());
    StartPeer("idle");
    WaitForStatus(Has("ready id=2 gen=1 remaps=0"));

    // Two growths in a row while the peer cannot take the mutex: one request.
    ASSERT_TRUE(m_Ipc->Lock(-1));
    void* big = m_Ipc->Alloc(0x5000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(m_Ipc->Head()->BodyGeneration, 2u);
    EXPECT_EQ(m_Ipc->Head()->BodySize, 0xC000u);  // (0x4048 + 0x5000) rounded up to 0x4000
    uint32_t bigOffset = m_Ipc->Records().Heap().PointerToOffset(big);
    void* bigger = m_Ipc->Alloc(0x10000);
    EXPECT_EQ(m_Ipc->Head()->BodyGeneration, 3u);
    EXPECT_EQ(m_Ipc->Head()->BodySize, 0x20000u);
    EXPECT_EQ(m_Ipc->GetMappedGeneration(), 3u);
    auto processes = m_Ipc->ProcessList();
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0], std::make_pair(2u, 1u));  // the peer, still on the first body
    EXPECT_EQ(m_Ipc->Records().Process(m_Ipc->Records().Root()->Processes)->Pending, 1u);
    EXPECT_TRUE(SectionExists("KivIpc." + Upper() + ".Body.1"));
    m_Ipc->FreeBlock(m_Ipc->Records().Heap().OffsetToPointer(bigOffset));
    m_Ipc->FreeBlock(bigger);
    m_Ipc->Unlock();

    WaitForStatus(Has("gen=3 remaps=1"));
    ASSERT_TRUE(m_Ipc->Lock(-1));
    m_Ipc->CheckGeneration();
    processes = m_Ipc->ProcessList();
    EXPECT_EQ(processes[0], std::make_pair(2u, 3u));
    EXPECT_EQ(m_Ipc->Records().Process(m_Ipc->Records().Root()->Processes)->Pending, 0u);
    m_Ipc->Unlock();
    // Nobody maps the older bodies any more.
    EXPECT_FALSE(SectionExists("KivIpc." + Upper() + ".Body.1"));
    EXPECT_FALSE(SectionExists("KivIpc." + Upper() + ".Body.2"));
    // Names registered on either side are seen on the other after the move.
    EXPECT_EQ(m_Ipc->NameToId("AfterGrowth"), 3u);
}

TEST_F(KivIpcTest, TheLastToLeaveTheNewestBodyHandsItOn) {
    ASSERT_TRUE(m_Ipc->Open());
    // As if a remap request were already pending here, so that the growth below
    // posts none: only the grower's leaving can make this process remap.
    ASSERT_TRUE(m_Ipc->Lock(-1));
    m_Ipc->Records().Process(m_Ipc->ProcessOffset())->Pending = 1;
    m_Ipc->Unlock();
    // The peer grows the body by registering names, then leaves, and must make
    // this process remap first.
    StartPeer("grow");
    WaitForStatus(Has("grown"), false);
    EXPECT_EQ(m_Ipc->GetMappedGeneration(), 1u);
    EXPECT_TRUE(SectionExists("KivIpc." + Upper() + ".Body.2"));
    std::ofstream(StatusPath() + ".quit").put('q');
    WaitForStatus(Has("closed"));
    EXPECT_EQ(m_Ipc->RemapRequests, 1);
    EXPECT_EQ(m_Ipc->GetMappedGeneration(), 2u);
    EXPECT_TRUE(SectionExists("KivIpc." + Upper() + ".Body.2"));
    EXPECT_FALSE(SectionExists("KivIpc." + Upper() + ".Body.1"));
    EXPECT_EQ(m_Ipc->IdToName(m_Ipc->NameToId("grown-name-0")), "grown-name-0");
    EXPECT_TRUE(m_Ipc->GetActive());
    EXPECT_EQ(m_Events.DamagedCount, 0);
}

TEST_F(KivIpcTest, ADamagedHeadFailsTheOpenWithOnDamaged) {
    struct Case {
        const char* name;
        uint32_t offset;  // in the head heap's block
        uint32_t value;
    } cases[] = {
        {"magic", 16 + 256, 5},
        {"group name", 16, 0x41},
        {"root size", 12, 100},
        {"body size", 16 + 264, 0x7FFFFFFF},
    };
    ASSERT_TRUE(m_Ipc->Open());
    TKivMappedMemory headSection;
    bool existed;
    headSection.Open("KivIpc." + Upper() + ".Head",
                     static_cast<uint32_t>(TKivProcessMemory::SectionSize(0, 268)), existed);
    ASSERT_TRUE(existed);
    auto* block = static_cast<uint8_t*>(headSection.GetView());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t saved;
        std::memcpy(&saved, block + c.offset, 4);
        std::memcpy(block + c.offset, &c.value, 4);
        StartPeer("open");
        EXPECT_EQ(WaitForStatus(Has("open=")), "open=0 damaged=1\n");
        std::memcpy(block + c.offset, &saved, 4);
    }
    // Sound again: a peer gets in.
    StartPeer("open");
    EXPECT_EQ(WaitForStatus(Has("open=")), "open=1 damaged=0\n");
    EXPECT_EQ(m_Events.DamagedCount, 0);
}

TEST_F(KivIpcTest, ABodyGenerationThatCannotBeFoundIsDamage) {
    ASSERT_TRUE(m_Ipc->Open());
    uint32_t alpha = m_Ipc->NameToId("Alpha");
    ASSERT_NE(alpha, 0u);
    ASSERT_TRUE(m_Ipc->Lock(-1));
    m_Ipc->Head()->BodyGeneration = 7;  // as if a grower died before anyone remapped
    m_Ipc->Unlock();
    EXPECT_EQ(m_Ipc->IdToName(alpha), "");
    EXPECT_FALSE(m_Ipc->GetActive());
    EXPECT_EQ(m_Events.DamagedCount, 1);
    EXPECT_FALSE(m_Ipc->Lock(0));
    EXPECT_TRUE(GroupFiles().empty());
}

TEST_F(KivIpcTest, NothingOfTheGroupIsLeftAfterTheLastClose) {
    GrowUnderAnIdlePeer();
    EXPECT_FALSE(GroupFiles().empty());
    std::ofstream(StatusPath() + ".quit").put('q');
    ASSERT_TRUE(m_Peers.back()->Wait(20000));
    m_Ipc->Close();
    EXPECT_EQ(GroupFiles(), std::vector<std::string>{});
    // The next opener starts the group afresh.
    ASSERT_TRUE(m_Ipc->Open());
    EXPECT_EQ(m_Ipc->GetProcessId(), 1u);
    EXPECT_EQ(m_Ipc->GetMappedGeneration(), 1u);
}

TEST_F(KivIpcTest, OpenKeepLockedAndTheLockOfAClosedBus) {
    EXPECT_FALSE(m_Ipc->Lock(0));
    m_Ipc->Unlock();  // nothing to give back
    ASSERT_TRUE(m_Ipc->Open(true));
    EXPECT_TRUE(m_Ipc->Lock(0));  // recursive: ours already
    m_Ipc->Unlock();
    // Held: another process cannot get in until we let go.
    StartPeer("open");
    Platform::Clock().Sleep(300);
    EXPECT_FALSE(KivTestSupport::FileExists(StatusPath()));
    ASSERT_TRUE(m_Ipc->Open(true));  // already active: one more level
    m_Ipc->Unlock();
    m_Ipc->Unlock();
    EXPECT_EQ(WaitForStatus(Has("open=")), "open=1 damaged=0\n");
    // A new group name closes the bus.
    m_Ipc->SetGroupName(m_Group + ".Other");
    EXPECT_FALSE(m_Ipc->GetActive());
    EXPECT_EQ(m_Events.CloseCount, 1);
}

TEST_F(KivIpcTest, SpoiledBodyRecordsAreDamageNeverAWildAccess) {
    struct Case {
        const char* name;
        void (*spoil)(TTestIpc&, uint32_t nameOffset);
    } cases[] = {
        {"name list offset off the grid", [](TTestIpc& ipc, uint32_t) { ipc.BodyRoot()->Names = 0x1001; }},
        {"name list offset past the end",
         [](TTestIpc& ipc, uint32_t) { ipc.BodyRoot()->Names = 0xFFFFFFF4; }},
        {"cyclic name list", [](TTestIpc& ipc, uint32_t name) { ipc.Records().Name(name)->Next = name; }},
        {"name without its terminating zero",
         [](TTestIpc& ipc, uint32_t name) {
             std::memset(ipc.Records().Heap().OffsetToPointer(name + NameTextOffset), 'x', 10);
         }},
        {"free list of the heap",
         [](TTestIpc& ipc, uint32_t) {
             uint32_t bogus = 0x2004;
             std::memcpy(static_cast<uint8_t*>(ipc.Records().Heap().OffsetToPointer(4)), &bogus, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Events.DamagedCount = 0;
        ASSERT_TRUE(m_Ipc->Open());
        uint32_t alpha = m_Ipc->NameToId("Alpha");
        ASSERT_TRUE(m_Ipc->Lock(-1));
        uint32_t nameOffset = m_Ipc->BodyRoot()->Names;
        c.spoil(*m_Ipc, nameOffset);
        m_Ipc->Unlock();
        // The cache still answers known names; anything that needs the table fails.
        EXPECT_EQ(m_Ipc->NameToId("Alpha"), alpha);
        EXPECT_EQ(m_Ipc->NameToId("Beta"), 0u);
        EXPECT_FALSE(m_Ipc->GetActive());
        EXPECT_EQ(m_Events.DamagedCount, 1);
        EXPECT_TRUE(GroupFiles().empty());
    }
}

// A process record whose generation no remap can make current (a stray
// write) is damage at once: Close reports it once and does not keep asking.
TEST_F(KivIpcTest, AnImpossibleGenerationEndsCloseAsDamage) {
    for (uint32_t spoiled : {0u, 7u}) {
        SCOPED_TRACE(spoiled);
        m_Events.DamagedCount = 0;
        ASSERT_TRUE(m_Ipc->Open());
        StartPeer("idle");
        WaitForStatus(Has("ready id="));
        ASSERT_TRUE(m_Ipc->Lock(-1));
        m_Ipc->Records().Process(m_Ipc->Records().Root()->Processes)->Generation = spoiled;
        m_Ipc->Unlock();
        m_Ipc->Close();
        EXPECT_FALSE(m_Ipc->GetActive());
        EXPECT_EQ(m_Events.DamagedCount, 1);
        std::ofstream(StatusPath() + ".quit").put('q');
        ASSERT_TRUE(m_Peers.back()->Wait(20000));
        std::filesystem::remove(StatusPath() + ".quit");
    }
}

// A record that shows an older body than its process maps is made current by
// the one remap request Close sends.
TEST_F(KivIpcTest, AStaleGenerationIsMadeCurrentByOneRemapRequest) {
    GrowUnderAnIdlePeer();
    ASSERT_TRUE(m_Ipc->Lock(-1));
    m_Ipc->CheckGeneration();
    m_Ipc->Records().Process(m_Ipc->Records().Root()->Processes)->Generation = 1;
    m_Ipc->Unlock();
    m_Ipc->Close();
    EXPECT_EQ(m_Events.DamagedCount, 0);
    WaitForStatus(Has("gen=2 remaps=2"));
}

// Every process of a group is killed; the next user starts the group afresh,
// and once it closes, nothing of the old group or of its processes is left.
TEST_F(KivIpcTest, NothingOfAKilledGroupIsLeftAfterItIsReopenedAndClosed) {
    auto sockets = [] {
        std::vector<std::string> found;
        for (auto& entry : std::filesystem::directory_iterator(Platform::RuntimeDir() + "/msg"))
            if (entry.is_socket())
                found.push_back(entry.path().filename().string());
        return found;
    };
    ASSERT_TRUE(sockets().empty());
    StartPeer("grow");
    WaitForStatus(Has("grown gen=2"), false);
    std::filesystem::remove(StatusPath());
    StartPeer("idle");
    WaitForStatus(Has("ready id="), false);
    std::filesystem::remove(StatusPath());
    StartPeer("hold");
    WaitForStatus(Has("ready id="), false);
    for (auto& peer : m_Peers) {
        ASSERT_TRUE(peer->Signal(SIGKILL));
        ASSERT_TRUE(peer->Wait(10000));
    }
    ASSERT_FALSE(GroupFiles().empty());
    std::vector<std::string> killed = sockets();
    ASSERT_FALSE(killed.empty());

    ASSERT_TRUE(m_Ipc->Open());
    EXPECT_EQ(m_Ipc->GetProcessId(), 1u);
    EXPECT_EQ(m_Ipc->GetMappedGeneration(), 1u);
    m_Ipc->Close();
    EXPECT_EQ(GroupFiles(), std::vector<std::string>{});
    // This process's own sockets stay while it lives.
    for (const std::string& name : sockets())
        EXPECT_EQ(std::find(killed.begin(), killed.end(), name), killed.end()) << name;
    EXPECT_EQ(m_Events.DamagedCount, 0);
}

// The grower of the body is killed after the head names the new body but
// before anybody else mapped it: nobody holds that body any more, yet it is
// the group's state, and the next process to look joins it as it stands.
TEST_F(KivIpcTest, ABodyWhoseGrowerWasKilledIsJoinedAsItStands) {
    ASSERT_TRUE(m_Ipc->Open());
    // As if a remap request were pending here, so that the growth posts none.
    ASSERT_TRUE(m_Ipc->Lock(-1));
    m_Ipc->Records().Process(m_Ipc->ProcessOffset())->Pending = 1;
    m_Ipc->Unlock();
    Platform::TProcess& peer = StartPeer("grow");
    WaitForStatus(Has("grown gen=2"), false);
    ASSERT_TRUE(peer.Signal(SIGKILL));
    ASSERT_TRUE(peer.Wait(10000));
    EXPECT_EQ(m_Ipc->GetMappedGeneration(), 1u);

    ASSERT_TRUE(m_Ipc->Lock(-1));
    m_Ipc->CheckGeneration();
    uint32_t counter = m_Ipc->BodyRoot()->IdCounter;
    m_Ipc->Unlock();
    EXPECT_EQ(m_Ipc->GetMappedGeneration(), 2u);
    // The names the peer registered in the new body are there.
    EXPECT_EQ(m_Ipc->IdToName(m_Ipc->NameToId("grown-name-0")), "grown-name-0");
    ASSERT_TRUE(m_Ipc->Lock(-1));
    EXPECT_EQ(m_Ipc->BodyRoot()->IdCounter, counter);
    m_Ipc->PurgeDeadProcesses();
    m_Ipc->Unlock();
    EXPECT_EQ(m_Ipc->CheckBody(), "");
    EXPECT_TRUE(m_Ipc->GetActive());
    EXPECT_EQ(m_Events.DamagedCount, 0);
}
