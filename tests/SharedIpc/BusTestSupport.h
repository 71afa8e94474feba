#pragma once
// A fixture for bus tests with real peer processes (Peer/BusPeer.cpp): each
// test has its own group and KIV_ROOT, each peer its own status file.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Process.h"
#include "SharedIpc/KivIpcClient.h"

// Records what a local client receives.
class TBusRecorder : public TObject {
public:
    struct TEntry {
        std::string Command, Sender;
        uint32_t Sequence = 0;
        int32_t State = 0;
        std::string Payload;
    };
    explicit TBusRecorder(TKivIpc& ipc) : m_Ipc(ipc) {}
    void Dispatch(TObject*, PKivIpcMessage message) {
        std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
        Entries.push_back({m_Ipc.IdToName(message->Command), m_Ipc.IdToName(message->Sender),
                           message->Sequence, message->State, std::string(payload.begin(), payload.end())});
    }
    bool Has(const std::string& command) const {
        for (auto& e : Entries)
            if (e.Command == command)
                return true;
        return false;
    }
    const TEntry* Find(const std::string& command) const {
        for (auto& e : Entries)
            if (e.Command == command)
                return &e;
        return nullptr;
    }
    std::vector<TEntry> Entries;

private:
    TKivIpc& m_Ipc;
};

class BusTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Group = std::string("Bus2.") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        for (size_t i = 0; i < m_Peers.size(); ++i) std::ofstream(Status(int(i)) + ".quit").put('q');
        for (auto& peer : m_Peers) {
            if (!peer->Wait(10000))
                peer->Signal(SIGKILL);
            peer->Wait(5000);
        }
        KivTest::TearDown();
    }

    std::string Status(int peer) const { return Root() + "/peer" + std::to_string(peer); }

    // Starts a peer; answers its index.
    int StartPeer(const std::string& mode, const std::vector<std::string>& extra = {}) {
        int index = static_cast<int>(m_Peers.size());
        std::vector<std::string> argv = {KIV_BUS_PEER, mode, m_Group, Status(index)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::string error;
        auto process = Platform::StartProcess(argv, {}, &error);
        if (!process)
            throw std::runtime_error("cannot start the peer: " + error);
        m_Peers.push_back(std::move(process));
        return index;
    }
    std::string PeerText(int peer) const {
        return KivTestSupport::FileExists(Status(peer)) ? KivTestSupport::ReadFile(Status(peer)) : "";
    }
    // Pumps this process's messages until done answers true (bounded).
    bool Pump(const std::function<bool()>& done, int timeoutMs = 20000) {
        uint64_t deadline = Platform::MonotonicTicks() + timeoutMs;
        while (Platform::MonotonicTicks() < deadline) {
            Platform::ProcessMessages();
            if (done())
                return true;
            Platform::WaitMessage(10);
        }
        return done();
    }
    // Pumps until the peer's status holds part; answers the status.
    std::string WaitPeer(int peer, const std::string& part, int timeoutMs = 20000) {
        std::string text;
        bool found = Pump(
            [&] {
                text = PeerText(peer);
                return text.find(part) != std::string::npos;
            },
            timeoutMs);
        EXPECT_TRUE(found) << "peer " << peer << " never showed \"" << part << "\"; it showed:\n" << text;
        return text;
    }
    // Lets messages through for a while (to show that something does not come).
    void Settle(int ms) {
        uint64_t end = Platform::MonotonicTicks() + ms;
        Pump([&] { return Platform::MonotonicTicks() >= end; }, ms + 1000);
    }

    std::string m_Group;
    std::vector<std::unique_ptr<Platform::TProcess>> m_Peers;
};
