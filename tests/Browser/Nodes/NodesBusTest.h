#pragma once
// The fixture of the browser node tests against the peer program
// (Peer/NodesPeer.cpp): a bus group of the test's own, the peer's roles, and
// helpers to steer the peer and read what it recorded.

#include <cstring>
#include <string>
#include <vector>

#include "BusTestSupport.h"

class NodesBusTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(m_Group);
        ASSERT_TRUE(m_Ipc->Open());
    }
    void TearDown() override {
        m_Ipc.reset();
        BusTest::TearDown();
    }

    uint32_t Id(const std::string& name) { return m_Ipc->NameToId(name); }

    // A peer with words ("roles=control,velmor", ...), waited for until its
    // clients are attached.
    int Peer(const std::vector<std::string>& words, const std::vector<std::string>& clients) {
        int index = static_cast<int>(m_Peers.size());
        std::vector<std::string> argv = {KIV_BROWSER_NODES_PEER, "group=" + m_Group,
                                         "status=" + Status(index)};
        argv.insert(argv.end(), words.begin(), words.end());
        std::string error;
        auto process = Platform::StartProcess(argv, {}, &error);
        if (!process)
            throw std::runtime_error("cannot start the peer: " + error);
        m_Peers.push_back(std::move(process));
        WaitPeer(index, "ready");
        for (const std::string& client : clients)
            EXPECT_TRUE(Pump([&] { return m_Ipc->IsClientAttached(Id(client)); })) << client;
        return index;
    }

    // Asks the peer's client from to call (or notify) command of target.
    void Do(const std::string& from, const std::string& how, const std::string& target,
            const std::string& command, const std::string& payload, TKivIpcClient& sender) {
        std::string text = how + std::string(1, '\0') + target + std::string(1, '\0') + command +
                           std::string(1, '\0') + payload;
        ASSERT_TRUE(sender.Notify(Id(from), Id("Do"), text.data(), static_cast<uint32_t>(text.size())));
    }

    static std::string Hex(const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned char c : bytes) {
            text += digits[c >> 4];
            text += digits[c & 15];
        }
        return text.empty() ? "-" : text;
    }
    template <class T>
    static std::string Bytes(const T& record) {
        return std::string(reinterpret_cast<const char*>(&record), sizeof record);
    }
    static std::string Int32s(std::initializer_list<int32_t> values) {
        std::string bytes;
        for (int32_t v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
        return bytes;
    }
    // The lines of a peer's status that start with prefix, in order.
    std::vector<std::string> Lines(int peer, const std::string& prefix) {
        std::vector<std::string> lines;
        std::string text = PeerText(peer);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(at, end - at);
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }

    std::unique_ptr<TKivIpc> m_Ipc;
};
