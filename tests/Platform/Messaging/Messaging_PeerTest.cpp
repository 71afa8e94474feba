// Messages between real processes: the test steers a peer program.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "KivTest.h"
#include "MessagePeer.h"
#include "MessagingTestSupport.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Process.h"
#include "Platform/System/RuntimeDir.h"

using namespace Platform;
using namespace std::chrono_literals;

namespace {

class MessagingPeerTest : public KivTest {
protected:
    void TearDown() override {
        if (m_Peer) {
            PostMessage(m_Wnd, WM_QUIT, 0, 0);
            if (!m_Peer->Wait(5000))
                m_Peer->Signal(SIGKILL);
            m_Peer->Wait(5000);
        }
        m_Peer.reset();
        KivTest::TearDown();
    }

    // Starts the peer, waits until its loop is idle, and answers the numbers
    // it registered for names.
    std::vector<uint32_t> StartPeer(const std::vector<std::string>& names = {}) {
        std::string file = Root() + "/peer.txt";
        std::vector<std::string> argv{KIV_MESSAGE_PEER, file};
        argv.insert(argv.end(), names.begin(), names.end());
        TStartOptions options;
        options.WaitForIdle = true;
        options.IdleTimeoutMs = 10000;
        std::string error;
        m_Peer = StartProcess(argv, options, &error);
        EXPECT_TRUE(m_Peer) << error;
        std::ifstream in(file);
        std::vector<uint32_t> values;
        uint32_t v;
        while (in >> v) values.push_back(v);
        EXPECT_EQ(values.size(), names.size() + 1) << "the peer was not ready after its first idle";
        m_Wnd = values.empty() ? 0 : values[0];
        values.erase(values.begin(), values.begin() + (values.empty() ? 0 : 1));
        return values;
    }

    LRESULT Send(uint32_t msg, WPARAM w, LPARAM l, uint32_t timeoutMs = 5000, bool* ok = nullptr) {
        LRESULT r = -12345;
        bool answered = SendMessageTimeout(m_Wnd, msg, w, l, SMTO_NORMAL, timeoutMs, &r);
        if (ok)
            *ok = answered;
        return r;
    }

    std::unique_ptr<TProcess> m_Peer;
    TWindowHandle m_Wnd = 0;
};

TEST_F(MessagingPeerTest, PostsArriveInOrderAndSendsGiveResults) {
    StartPeer();
    ASSERT_NE(m_Wnd, 0u);
    EXPECT_TRUE(IsWindow(m_Wnd));
    EXPECT_EQ(Send(MessagePeer::Echo, 40, 2), 42);
    EXPECT_EQ(Send(MessagePeer::Echo, 0, -5), -5);
    // More posts than a datagram socket queues at once.
    for (int i = 1; i <= 200; ++i)
        ASSERT_TRUE(PostMessage(m_Wnd, MessagePeer::Add, static_cast<WPARAM>(i), 0));
    // A send overtakes queued posts; ask until all 200 arrived.
    LRESULT sum = 0;
    uint64_t until = MonotonicTicks() + 5000;
    while ((sum = Send(MessagePeer::Query, 0, 0)) != 20100 * 1000 + 200 && MonotonicTicks() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(sum, 20100 * 1000 + 200);
}

TEST_F(MessagingPeerTest, SendTimesOutWithZeroAndLateAnswersAreDropped) {
    StartPeer();
    bool ok = true;
    uint64_t start = MonotonicTicks();
    EXPECT_EQ(Send(MessagePeer::Sleep, 600, 0, 100, &ok), 0);
    EXPECT_FALSE(ok);
    uint64_t elapsed = MonotonicTicks() - start;
    EXPECT_GE(elapsed, 100u);
    EXPECT_LT(elapsed, 550u);
    // The next send waits for the sleeper, then gets its own answer, not the stale 7.
    EXPECT_EQ(Send(MessagePeer::Echo, 1, 1, 5000, &ok), 2);
    EXPECT_TRUE(ok);
}

TEST_F(MessagingPeerTest, EarlyReplyReturnsWhileTheHandlerGoesOn) {
    StartPeer();
    uint64_t start = MonotonicTicks();
    EXPECT_EQ(Send(MessagePeer::EarlyReply, 55, 400), 55);
    EXPECT_LT(MonotonicTicks() - start, 350u);
    // Query queues behind the handler, which then has finished.
    EXPECT_EQ(Send(MessagePeer::Query, 0, 0), 1000000);
}

TEST_F(MessagingPeerTest, NestedSendFromThePeerBackToUsCompletes) {
    StartPeer();
    std::vector<uint32_t> seen;
    TLambdaWindow own([&](TMessage& m) {
        seen.push_back(m.Msg);
        if (m.Msg == MessagePeer::CallBackMsg)
            m.Result = m.LParam + static_cast<LRESULT>(m.WParam) * 2;
    });
    EXPECT_EQ(Send(MessagePeer::CallBack, own.Handle(), 21), 43);
    EXPECT_EQ(seen, std::vector<uint32_t>{MessagePeer::CallBackMsg});
    // A post from the peer arrives through our loop, not during the send.
    EXPECT_EQ(Send(MessagePeer::PostBack, own.Handle(), 8), 1);
    EXPECT_EQ(seen.size(), 1u);
    uint64_t until = MonotonicTicks() + 5000;
    while (seen.size() < 2 && MonotonicTicks() < until) {
        WaitMessage(100);
        ProcessMessages();
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{MessagePeer::CallBackMsg, MessagePeer::PostBackMsg}));
}

TEST_F(MessagingPeerTest, SendToAKilledPeerReturnsZeroWithinTheTimeOut) {
    StartPeer();
    auto pending = std::async(std::launch::async, [&] {
        bool ok = true;
        uint64_t start = MonotonicTicks();
        LRESULT r = Send(MessagePeer::Sleep, 20000, 0, 10000, &ok);
        return std::make_tuple(ok, r, MonotonicTicks() - start);
    });
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(m_Peer->Signal(SIGKILL));
    ASSERT_TRUE(m_Peer->Wait(5000));
    auto [ok, r, elapsed] = pending.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(r, 0);
    EXPECT_LT(elapsed, 1500u);  // noticed well before the 10 s time-out

    uint64_t start = MonotonicTicks();
    EXPECT_EQ(Send(MessagePeer::Echo, 1, 1, 10000, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_LT(MonotonicTicks() - start, 100u);  // a dead process fails at once
    EXPECT_FALSE(PostMessage(m_Wnd, MessagePeer::Add, 1, 0));
    EXPECT_FALSE(IsWindow(m_Wnd));
    int code = 0;
    EXPECT_TRUE(m_Peer->GetExitCode(code));
    EXPECT_EQ(code, 128 + SIGKILL);
    m_Peer.reset();
}

// A killed process leaves its window's socket file behind; asking for stale
// windows to go removes it and nothing that lives.
TEST_F(MessagingPeerTest, AKilledPeersWindowIsRemovedOnRequest) {
    StartPeer();
    TLambdaWindow own;
    ASSERT_NE(own.Handle(), 0u);
    std::string folder = RuntimeDir() + "/msg/";
    char name[16];
    std::snprintf(name, sizeof name, "%08x", m_Wnd);
    ASSERT_TRUE(KivTestSupport::FileExists(folder + name));
    ASSERT_TRUE(m_Peer->Signal(SIGKILL));
    ASSERT_TRUE(m_Peer->Wait(5000));
    m_Peer.reset();
    EXPECT_TRUE(KivTestSupport::FileExists(folder + name));
    RemoveStaleMessageWindows();
    EXPECT_FALSE(KivTestSupport::FileExists(folder + name));
    std::snprintf(name, sizeof name, "%08x", own.Handle());
    EXPECT_TRUE(KivTestSupport::FileExists(folder + name));
    EXPECT_TRUE(PostMessage(own.Handle(), WM_USER, 1, 2));
}

// Repeated sends go over a socket kept connected to the peer's window; once
// the peer is gone that socket must fail as fast as a send by path does.
TEST_F(MessagingPeerTest, RepeatedSendsToAPeerThatDiesFailAtOnce) {
    StartPeer();
    bool ok = false;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Send(MessagePeer::Echo, static_cast<WPARAM>(i), 1, 5000, &ok), i + 1);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(PostMessage(m_Wnd, MessagePeer::Add, 1, 0));
    }
    ASSERT_TRUE(m_Peer->Signal(SIGKILL));
    ASSERT_TRUE(m_Peer->Wait(5000));
    for (int i = 0; i < 3; ++i) {
        uint64_t start = MonotonicTicks();
        EXPECT_EQ(Send(MessagePeer::Echo, 1, 1, 10000, &ok), 0);
        EXPECT_FALSE(ok);
        EXPECT_LT(MonotonicTicks() - start, 100u);
        EXPECT_FALSE(PostMessage(m_Wnd, MessagePeer::Add, 1, 0));
    }
    m_Peer.reset();
}

TEST_F(MessagingPeerTest, RegisteredNumbersAgreeAcrossProcesses) {
    uint32_t call = RegisterWindowMessage("WM_KIVIPC_CALL");
    auto numbers = StartPeer({"wm_kivipc_call", "WM_KIVIPC_NOTIFY"});
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0], call);
    EXPECT_EQ(RegisterWindowMessage("Wm_KivIpc_Notify"), numbers[1]);
    EXPECT_NE(numbers[0], numbers[1]);
}

TEST_F(MessagingPeerTest, TheLoopsExitCodeIsTheProcessExitCode) {
    StartPeer();
    ASSERT_TRUE(PostMessage(m_Wnd, WM_QUIT, 3, 0));
    ASSERT_TRUE(m_Peer->Wait(5000));
    int code = -1;
    EXPECT_TRUE(m_Peer->GetExitCode(code));
    EXPECT_EQ(code, 3);
    m_Peer.reset();
}

}  // namespace
