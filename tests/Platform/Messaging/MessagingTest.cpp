// Message windows, posts, sends, timers and loops between threads of one process.

#include "Platform/Messaging/Messaging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "KivTest.h"
#include "MessagingTestSupport.h"
#include "Platform/System/Clock.h"

using namespace Platform;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t MsgA = WM_USER + 1;
constexpr uint32_t MsgB = WM_USER + 2;
constexpr uint32_t MsgC = WM_USER + 3;

uint64_t Now() {
    return MonotonicTicks();
}

class MessagingTest : public KivTest {};

TEST_F(MessagingTest, PostsFromManyThreadsArriveInOrderPerThread) {
    std::map<int64_t, std::vector<uint64_t>> seen;
    TLoopThread loop([&](TMessage& m) {
        if (m.Msg == MsgA)
            seen[m.LParam].push_back(m.WParam);
        if (m.Msg == MsgB)
            m.Result = 99;
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (uint64_t i = 0; i < 500; ++i) EXPECT_TRUE(PostMessage(loop.Handle(), MsgA, i, t));
        });
    for (auto& p : posters) p.join();
    LRESULT r = 0;
    ASSERT_TRUE(SendMessageTimeout(loop.Handle(), MsgB, 0, 0, SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, 99);
    // WM_QUIT queues behind every post, so all of them have run once the loop ends.
    loop.Stop();
    ASSERT_EQ(seen.size(), 4u);
    for (auto& [thread, values] : seen) {
        ASSERT_EQ(values.size(), 500u) << thread;
        for (uint64_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], i);
    }
}

TEST_F(MessagingTest, SendGivesTheHandlersResultAndSameThreadSendIsDirect) {
    std::atomic<bool> inSend{false};
    TLoopThread loop([&](TMessage& m) {
        inSend = InSendMessage();
        m.Result = static_cast<LRESULT>(m.WParam) * 2 + m.LParam;
    });
    EXPECT_EQ(SendMessage(loop.Handle(), MsgA, 20, 2), 42);
    EXPECT_TRUE(inSend);

    bool ranDirect = false;
    TLambdaWindow own([&](TMessage& m) {
        ranDirect = !InSendMessage() && !ReplyMessage(5);
        m.Result = -7;
    });
    LRESULT r = 0;
    EXPECT_TRUE(SendMessageTimeout(own.Handle(), MsgA, 0, 0, SMTO_BLOCK, 0, &r));
    EXPECT_EQ(r, -7);
    EXPECT_TRUE(ranDirect);
}

TEST_F(MessagingTest, ReplyMessageLetsTheSenderGoOnWhileTheHandlerRuns) {
    std::promise<void> senderReturned;
    auto returned = senderReturned.get_future();
    std::atomic<bool> secondReply{true}, handlerSawReturn{false};
    TLoopThread loop([&](TMessage& m) {
        EXPECT_TRUE(ReplyMessage(42));
        secondReply = ReplyMessage(43);
        handlerSawReturn = returned.wait_for(5s) == std::future_status::ready;
        m.Result = 1;  // too late: the sender already has its answer
    });
    LRESULT r = 0;
    EXPECT_TRUE(SendMessageTimeout(loop.Handle(), MsgA, 0, 0, SMTO_NORMAL, 3000, &r));
    EXPECT_EQ(r, 42);
    senderReturned.set_value();
    loop.Stop();
    EXPECT_TRUE(handlerSawReturn);
    EXPECT_FALSE(secondReply);
}

TEST_F(MessagingTest, NestedSendsCompleteButSmtoBlockHoldsThemBack) {
    std::vector<uint32_t> mainSeen;
    TLambdaWindow main([&](TMessage& m) {
        mainSeen.push_back(m.Msg);
        m.Result = m.LParam + 1;
    });
    TLoopThread loop([&](TMessage& m) {
        // B, while A waits for it: a send back to A, and a post to A.
        PostMessage(main.Handle(), MsgC, 0, 0);
        LRESULT back = -1;
        bool ok = SendMessageTimeout(main.Handle(), MsgB, 0, m.LParam, SMTO_NORMAL, 300, &back);
        m.Result = ok ? back * 10 : -1;
    });
    LRESULT r = 0;
    ASSERT_TRUE(SendMessageTimeout(loop.Handle(), MsgA, 0, 4, SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, 50);
    // Only the sent message ran while waiting; the posted one waits for the loop.
    EXPECT_EQ(mainSeen, std::vector<uint32_t>{MsgB});
    ProcessMessages();
    EXPECT_EQ(mainSeen, (std::vector<uint32_t>{MsgB, MsgC}));

    mainSeen.clear();
    uint64_t start = Now();
    ASSERT_TRUE(SendMessageTimeout(loop.Handle(), MsgA, 0, 4, SMTO_BLOCK, 5000, &r));
    EXPECT_EQ(r, -1);  // B's send back timed out: A dispatched nothing while blocked
    EXPECT_GE(Now() - start, 290u);
    EXPECT_TRUE(mainSeen.empty());
    ProcessMessages();
    // The held-back send still reaches A afterwards (its sender gave up), then the post.
    EXPECT_EQ(mainSeen, (std::vector<uint32_t>{MsgB, MsgC}));
}

TEST_F(MessagingTest, SendsToMissingWindowsFailAtOnce) {
    LRESULT r = 5;
    uint64_t start = Now();
    EXPECT_FALSE(SendMessageTimeout(0x12345678, MsgA, 0, 0, SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(PostMessage(0x12345678, MsgA, 0, 0));
    EXPECT_FALSE(PostMessage(0, MsgA, 0, 0));
    EXPECT_FALSE(IsWindow(0x12345678));

    TWindowHandle gone;
    {
        TLoopThread loop([](TMessage& m) { m.Result = 1; });
        gone = loop.Handle();
        EXPECT_TRUE(IsWindow(gone));
    }
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(SendMessageTimeout(gone, MsgA, 0, 0, SMTO_NORMAL, 5000, &r));
    EXPECT_LT(Now() - start, 1000u);
}

TEST_F(MessagingTest, SenderLearnsWhenTheReceivingThreadEnds) {
    std::promise<void> entered;
    auto enteredFuture = entered.get_future();
    std::atomic<bool> release{false};
    auto loop = std::make_unique<TLoopThread>([&](TMessage& m) {
        if (m.Msg == MsgA) {
            entered.set_value();
            while (!release) std::this_thread::sleep_for(1ms);
            PostQuitMessage(0);  // the thread ends with the second send still queued
        }
    });
    TWindowHandle wnd = loop->Handle();
    std::thread first([&] { SendMessage(wnd, MsgA, 0, 0); });
    enteredFuture.wait();
    auto second = std::async(std::launch::async, [&] {
        LRESULT r = 1;
        bool ok = SendMessageTimeout(wnd, MsgB, 0, 0, SMTO_NORMAL, 10000, &r);
        return std::make_pair(ok, r);
    });
    std::this_thread::sleep_for(50ms);
    uint64_t start = Now();
    release = true;
    first.join();
    auto [ok, r] = second.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(r, 0);
    EXPECT_LT(Now() - start, 2000u);
    loop.reset();
}

TEST_F(MessagingTest, TimersFireInDueOrderOnTheFakeClock) {
    TScopedFakeClock fake(1000);
    std::vector<WPARAM> fired;
    TLambdaWindow window([&](TMessage& m) {
        if (m.Msg == WM_TIMER)
            fired.push_back(m.WParam);
    });
    ASSERT_TRUE(SetTimer(window.Handle(), 1, 30));
    ASSERT_TRUE(SetTimer(window.Handle(), 2, 10));
    ASSERT_TRUE(SetTimer(window.Handle(), 3, 20));
    ProcessMessages();
    EXPECT_TRUE(fired.empty());
    fake->Advance(25);
    ProcessMessages();
    EXPECT_EQ(fired, (std::vector<WPARAM>{2, 3}));
    EXPECT_TRUE(KillTimer(window.Handle(), 2));
    EXPECT_FALSE(KillTimer(window.Handle(), 2));
    fake->Advance(10);
    ProcessMessages();
    EXPECT_EQ(fired, (std::vector<WPARAM>{2, 3, 1}));
    EXPECT_FALSE(SetTimer(0x1234, 1, 10));
}

TEST_F(MessagingTest, AdvancingTheFakeClockWakesAWaitingLoop) {
    TScopedFakeClock fake(1000);
    std::promise<uint64_t> fired;
    auto firedAt = fired.get_future();
    std::promise<TWindowHandle> ready;
    std::thread loop([&] {
        bool once = false;
        TLambdaWindow window([&](TMessage& m) {
            if (m.Msg == WM_TIMER && !once) {
                once = true;
                fired.set_value(Clock().Ticks());
            }
        });
        SetTimer(window.Handle(), 7, 500);
        ready.set_value(window.Handle());
        RunMessageLoop();
    });
    TWindowHandle wnd = ready.get_future().get();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(firedAt.wait_for(0ms), std::future_status::timeout);
    fake->Advance(499);
    EXPECT_EQ(firedAt.wait_for(50ms), std::future_status::timeout);
    fake->Advance(1);
    ASSERT_EQ(firedAt.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(firedAt.get(), 1500u);
    PostMessage(wnd, WM_QUIT, 0, 0);
    loop.join();
}

TEST_F(MessagingTest, IdleHandlersRunWhenTheQueueIsEmpty) {
    std::vector<std::string> log;
    TLambdaWindow window([&](TMessage& m) { log.push_back("msg" + std::to_string(m.WParam)); });
    int rounds = 0;
    int second = 0;
    int first = AddIdleHandler([&] {
        log.push_back("idle");
        if (++rounds == 3) {
            RemoveIdleHandler(first);
            RemoveIdleHandler(second);
            PostMessage(window.Handle(), WM_QUIT, 9, 0);
        }
        return rounds < 3;  // more work: call again without waiting
    });
    second = AddIdleHandler([&] {
        log.push_back("second");
        return false;
    });
    PostMessage(window.Handle(), MsgA, 1, 0);
    PostMessage(window.Handle(), MsgA, 2, 0);
    EXPECT_EQ(RunMessageLoop(), 9);
    EXPECT_EQ(log, (std::vector<std::string>{"msg1", "msg2", "idle", "second", "idle", "second", "idle"}));
}

TEST_F(MessagingTest, QuitEndsTheInnermostLoopAndProcessMessagesReportsIt) {
    std::vector<int> exits;
    TLambdaWindow window;
    window.SetHandler([&](TMessage& m) {
        if (m.Msg == MsgA) {
            // A modal loop inside a handler.
            PostMessage(window.Handle(), MsgB, 0, 0);
            exits.push_back(RunMessageLoop());
            PostMessage(window.Handle(), WM_QUIT, 5, 0);
        } else if (m.Msg == MsgB) {
            PostQuitMessage(4);
        }
    });
    PostMessage(window.Handle(), MsgA, 0, 0);
    exits.push_back(RunMessageLoop());
    EXPECT_EQ(exits, (std::vector<int>{4, 5}));

    PostQuitMessage(1);
    EXPECT_FALSE(ProcessMessages());
    EXPECT_EQ(RunMessageLoop(), 1);
    EXPECT_TRUE(ProcessMessages());
}

TEST_F(MessagingTest, WaitMessageEndsWhenSomethingArrivesOrTimesOut) {
    TLambdaWindow window;
    EXPECT_FALSE(WaitMessage(20));
    std::thread poster([&] {
        std::this_thread::sleep_for(30ms);
        PostMessage(window.Handle(), MsgA, 0, 0);
    });
    uint64_t start = Now();
    EXPECT_TRUE(WaitMessage(5000));
    EXPECT_LT(Now() - start, 4000u);
    poster.join();
}

}  // namespace

namespace {

TEST_F(MessagingTest, AnExceptionFromAHandlerGoesToTheLoopsHandlerAndTheLoopGoesOn) {
    std::vector<std::string> reported;
    SetMessageLoopExceptionHandler([&](const std::exception& e) { reported.push_back(e.what()); });
    std::vector<WPARAM> ran;
    TLambdaWindow window([&](TMessage& m) {
        ran.push_back(m.WParam);
        if (m.WParam == 1)
            throw std::runtime_error("boom");
    });
    PostMessage(window.Handle(), MsgA, 1, 0);
    PostMessage(window.Handle(), MsgA, 2, 0);
    PostMessage(window.Handle(), WM_QUIT, 0, 0);
    EXPECT_EQ(RunMessageLoop(), 0);
    SetMessageLoopExceptionHandler(nullptr);
    EXPECT_EQ(ran, (std::vector<WPARAM>{1, 2}));
    EXPECT_EQ(reported, std::vector<std::string>{"boom"});

    // Outside the loop the exception reaches the caller.
    PostMessage(window.Handle(), MsgA, 1, 0);
    EXPECT_THROW(ProcessMessages(), std::runtime_error);
}

}  // namespace
