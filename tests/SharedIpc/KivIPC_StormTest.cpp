// A kill storm: six member processes call, notify and notify by type one
// another while the test kills one at random every 50-200 ms and starts a
// replacement, a hundred times. After each kill the group mutex must come
// free and every survivor must answer a call; at the end the body must be
// whole, hold exactly what the living hold, and nobody may have seen damage.
// KIV_STORM_SEED repeats a run.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BusTestSupport.h"
#include "TestIpc.h"

class KivIpcStormTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        m_Ipc = std::make_unique<TTestIpc>(nullptr);
        m_Ipc->SetGroupName(m_Group);
    }
    void TearDown() override {
        m_Tester.reset();
        m_Ipc.reset();
        BusTest::TearDown();
    }

    std::unique_ptr<TTestIpc> m_Ipc;
    std::unique_ptr<TKivIpcClient> m_Tester;
};

TEST_F(KivIpcStormTest, SixMembersSurviveAHundredKills) {
    constexpr int Members = 6;
    constexpr int Kills = 100;
    unsigned seed = static_cast<unsigned>(Platform::MonotonicTicks());
    if (const char* text = std::getenv("KIV_STORM_SEED"))
        seed = static_cast<unsigned>(std::strtoul(text, nullptr, 10));
    SCOPED_TRACE("KIV_STORM_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);

    struct TDamage : TObject {
        int Count = 0;
        void Damaged(TObject*) { ++Count; }
    } damage;
    m_Ipc->OnDamaged = TNotifyEvent::Bind(&damage, &TDamage::Damaged);
    ASSERT_TRUE(m_Ipc->Open());
    m_Tester = std::make_unique<TKivIpcClient>(nullptr);
    m_Tester->SetClientName("Tester");
    m_Tester->SetIpc(m_Ipc.get());
    ASSERT_TRUE(m_Tester->GetAttached());
    uint32_t ping = m_Ipc->NameToId("Ping");

    // The peer index of each member.
    std::vector<int> member(Members);
    auto start = [&](int k) {
        member[k] = StartPeer("storm", {"Storm" + std::to_string(k), std::to_string(Members)});
    };
    for (int k = 0; k < Members; ++k) start(k);
    for (int k = 0; k < Members; ++k) WaitPeer(member[k], "ready");

    for (int kill = 1; kill <= Kills && !HasFailure(); ++kill) {
        Settle(50 + static_cast<int>(random() % 151));
        int victim = static_cast<int>(random() % Members);
        std::vector<int> survivors;
        for (int k = 0; k < Members; ++k)
            if (k != victim && PeerText(member[k]).find("ready") != std::string::npos)
                survivors.push_back(k);
        ASSERT_TRUE(m_Peers[member[victim]]->Signal(SIGKILL));
        ASSERT_TRUE(m_Peers[member[victim]]->Wait(10000));
        start(victim);

        ASSERT_TRUE(m_Ipc->Lock(30000)) << "the group mutex stayed held after kill " << kill;
        m_Ipc->Unlock();
        for (int k : survivors) {
            void* reply = nullptr;
            uint32_t size = 0;
            EXPECT_TRUE(m_Tester->CallEx(m_Ipc->NameToId("Storm" + std::to_string(k)), ping,
                                         TKivSendMode::Normal, 2000, nullptr, 0, reply, size))
                << "Storm" << k << " did not answer after kill " << kill;
            TKivIpc::FreeData(reply);
        }
    }

    for (int k = 0; k < Members; ++k) std::ofstream(Status(member[k]) + ".quiet").put('q');
    for (int k = 0; k < Members; ++k) WaitPeer(member[k], "quiet");
    // A notification to everyone purges the members killed last.
    m_Tester->Notify(0, m_Ipc->NameToId("Sync"), nullptr, 0);
    EXPECT_EQ(m_Ipc->CheckBody(), "");

    // Used counts the heap's header and tail, the root rounded up to 16 bytes,
    // and exactly the blocks the lists reach.
    ASSERT_TRUE(m_Ipc->Lock(-1));
    m_Ipc->CheckGeneration();
    TKivIpcRecords records = m_Ipc->Records();
    uint64_t held = TKivMemoryManager::HeaderSize() + (sizeof(KivIpcLayout::TBodyRoot) + 15) / 16 * 16;
    for (const auto& block : records.ReachableBlocks()) held += block.Length;
    EXPECT_EQ(records.Heap().GetUsed(), held);
    EXPECT_EQ(m_Ipc->ProcessList().size(), size_t(Members + 1));
    m_Ipc->Unlock();

    for (size_t i = 0; i < m_Peers.size(); ++i)
        EXPECT_EQ(PeerText(static_cast<int>(i)).find("damaged"), std::string::npos) << "peer " << i;
    EXPECT_TRUE(m_Ipc->GetActive());
    EXPECT_EQ(damage.Count, 0);
    m_Ipc->OnDamaged = nullptr;
}
