// Two-sided changes with a sync process killed at random points: whatever the
// point (inside a copy, inside a save, between them), no file under a final
// name is ever partial or missing, SyncDB.kiv always loads whole, and the run
// that completes afterwards leaves every pair with the content the direction
// rule picks.

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "ChildProcess.h"
#include "Platform/System/FileCopy.h"
#include "SyncFixture.h"
#include "Tray/Sync/SyncDb.h"

using KivTestSupport::FileExists;
using KivTestSupport::ReadFile;
using KivTestSupport::TChildProcess;

namespace {

constexpr int PairCount = 16;
constexpr int Rounds = 12;

class SyncPeerTest : public SyncTest {
protected:
    std::string Name(int i) const { return "f" + std::to_string(i) + ".bin"; }

    std::string NewContent(int i) {
        // Every fourth pair is large enough for several copy chunks.
        const size_t size =
            i % 4 == 0 ? 2 * Platform::CopyChunkSize + m_Random() % 100000 : m_Random() % 40000;
        return Pattern(size, static_cast<unsigned>(m_Random()));
    }
    void Write(const std::string& path, int i, const std::string& content) {
        WriteAt(path, content, m_Time++);
        m_Versions[static_cast<size_t>(i)].insert(content);
    }

    void StartPeer() {
        m_Peer = std::make_unique<TChildProcess>(std::vector<std::string>{KIV_SYNC_PEER});
        ASSERT_EQ(m_Peer->ReadLine(), "ready");
    }
    void Kill() {
        m_Peer->Kill();
        m_Peer.reset();
    }

    // After a kill: both sides of every pair hold a whole version that was
    // written for that pair, and the database file loads to its end.
    void ExpectNothingPartial() {
        for (int i = 0; i < PairCount; ++i) {
            for (const std::string& file : {ClientFile(Name(i)), DeviceFile(Name(i))}) {
                ASSERT_TRUE(FileExists(file)) << file;
                EXPECT_EQ(m_Versions[static_cast<size_t>(i)].count(ReadFile(file)), 1u)
                    << file << " is partial";
            }
        }
        const std::string db = ReadFile(DbFile());
        std::vector<TDbRecord> records;
        EXPECT_EQ(ParseSyncDb(std::span(reinterpret_cast<const uint8_t*>(db.data()), db.size()), records),
                  TSyncDbParse::Complete);
    }
    void ExpectAllInStep() {
        for (int i = 0; i < PairCount; ++i) {
            EXPECT_EQ(ReadFile(ClientFile(Name(i))) == m_Expected[static_cast<size_t>(i)], true) << Name(i);
            EXPECT_EQ(ReadFile(DeviceFile(Name(i))) == m_Expected[static_cast<size_t>(i)], true) << Name(i);
        }
    }

    std::mt19937 m_Random;
    int64_t m_Time = 1700000000;
    std::vector<std::set<std::string>> m_Versions{PairCount};
    std::vector<std::string> m_Expected{PairCount};
    std::unique_ptr<TChildProcess> m_Peer;
};

}  // namespace

TEST_F(SyncPeerTest, KilledAtRandomPointsNoFileIsEverPartialOrMissing) {
    // KIV_SYNC_SEED repeats a run that failed.
    const char* fixed = std::getenv("KIV_SYNC_SEED");
    const unsigned seed =
        fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    m_Random.seed(seed);

    for (int i = 0; i < PairCount; ++i) {
        m_Expected[static_cast<size_t>(i)] = NewContent(i);
        Write(ClientFile(Name(i)), i, m_Expected[static_cast<size_t>(i)]);
    }
    StartPeer();
    for (int i = 0; i < PairCount; ++i)
        m_Peer->Send("add " + ClientPath(Name(i)) + " " + DevicePath(Name(i)));
    m_Peer->Send("sync");
    ASSERT_NE(m_Peer->WaitForLine("finished"), "");
    ExpectAllInStep();

    int kills = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Changes on either side or both, made while no run is going; a pair
        // changed on the PC in this round takes its last PC content, even when
        // its share file changed afterwards.
        std::vector<bool> pcChanged(PairCount, false);
        const int changes = 1 + static_cast<int>(m_Random() % 5);
        for (int n = 0; n < changes; ++n) {
            const size_t i = m_Random() % PairCount;
            const unsigned sides = 1 + m_Random() % 3;  // 1 PC, 2 share, 3 both
            if (sides & 2) {
                const std::string share = NewContent(static_cast<int>(i));
                Write(DeviceFile(Name(static_cast<int>(i))), static_cast<int>(i), share);
                if (!pcChanged[i])
                    m_Expected[i] = share;
            }
            if (sides & 1) {
                const std::string pc = NewContent(static_cast<int>(i));
                Write(ClientFile(Name(static_cast<int>(i))), static_cast<int>(i), pc);
                m_Expected[i] = pc;
                pcChanged[i] = true;
            }
        }
        // Runs until one completes; most attempts are killed somewhere.
        for (int attempt = 0;; ++attempt) {
            if (!m_Peer)
                StartPeer();
            m_Peer->Send("sync");
            const unsigned how = attempt >= 3 ? 0 : m_Random() % 3;
            if (how == 0) {
                ASSERT_NE(m_Peer->WaitForLine("finished"), "");
                break;
            }
            if (how == 1) {
                const int lines = static_cast<int>(m_Random() % 8);
                for (int n = 0; n < lines; ++n)
                    if (m_Peer->ReadLine(2000) == "finished")
                        break;
            } else {
                m_Peer->WaitForLine("saving", 20000);
            }
            Kill();
            ++kills;
            ExpectNothingPartial();
            if (HasFailure())
                return;
        }
        ExpectAllInStep();
        if (HasFailure())
            return;
    }
    m_Peer->Send("quit");
    EXPECT_TRUE(m_Peer->Wait());
    RecordProperty("kills", kills);
}
