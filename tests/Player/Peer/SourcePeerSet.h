#pragma once
// The SourcePeer processes of one test: each started on a bus group with its
// words, writing what it sees to a status file in the test's folder, and
// told to quit (killed if it does not) when the set stops.
//
// KIV_SOURCE_PEER (the peer program's path) is defined by the test target.

#include <cstddef>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "Wait.h"

class TSourcePeerSet {
public:
    explicit TSourcePeerSet(std::string folder) : m_Folder(std::move(folder)) {}
    ~TSourcePeerSet() { Stop(); }
    TSourcePeerSet(const TSourcePeerSet&) = delete;
    TSourcePeerSet& operator=(const TSourcePeerSet&) = delete;

    std::string Status(size_t peer) const { return m_Folder + "/peer" + std::to_string(peer); }
    std::string Report(size_t peer) const {
        std::ifstream in(Status(peer));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The new peer's index, once it reported "ready" (false in ready when it
    // never did).
    size_t Start(const std::string& group, const std::vector<std::string>& words, bool* ready = nullptr) {
        const size_t index = m_Peers.size();
        std::vector<std::string> argv = {KIV_SOURCE_PEER, "group=" + group, "status=" + Status(index)};
        argv.insert(argv.end(), words.begin(), words.end());
        m_Peers.push_back(std::make_unique<KivTestSupport::TChildProcess>(
            argv, KivTestSupport::TChildProcess::TOptions{false, false, false}));
        const bool up =
            KivTestSupport::WaitUntil([&] { return Report(index).find("ready") != std::string::npos; });
        if (ready)
            *ready = up;
        return index;
    }
    void Stop() {
        for (size_t i = 0; i < m_Peers.size(); ++i) std::ofstream(Status(i) + ".quit").put('q');
        for (auto& peer : m_Peers)
            if (!peer->Wait())
                peer->Kill();
        m_Peers.clear();
    }

private:
    std::string m_Folder;
    std::vector<std::unique_ptr<KivTestSupport::TChildProcess>> m_Peers;
};
