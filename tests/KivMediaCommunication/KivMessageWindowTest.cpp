// The hidden message window of a thread and KivSendMessage.

#include "KivMediaCommunication/KivMessageWindow.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "KivTest.h"
#include "Platform/System/Clock.h"

using Platform::TMessage;
using Platform::WM_USER;

namespace {

class TReceiver : public TObject {
public:
    void OnMessage(TObject* sender, TMessage& msg, bool& handled) {
        Senders.push_back(sender);
        Seen.push_back(msg.Msg);
        msg.Result = 77;  // only counts when handled
        handled = msg.Msg != WM_USER + 9;
    }
    std::vector<TObject*> Senders;
    std::vector<uint32_t> Seen;
};

class KivMessageWindowTest : public KivTest {};

TEST_F(KivMessageWindowTest, OpenCloseAndHandledOrUnhandledResults) {
    TKivMessageWindow window;
    EXPECT_FALSE(window.GetActive());
    EXPECT_EQ(window.GetHandle(), 0u);
    ASSERT_TRUE(window.Open());
    Platform::TWindowHandle handle = window.GetHandle();
    EXPECT_TRUE(window.GetActive());
    EXPECT_TRUE(window.Open());
    EXPECT_EQ(window.GetHandle(), handle);

    TReceiver receiver;
    // Without a handler every message answers 0.
    EXPECT_EQ(KivSendMessage(handle, WM_USER + 1, 0, 0, TKivSendMode::Normal, 1000), 0);
    window.OnMessage = TKivMessageEvent::Bind(&receiver, &TReceiver::OnMessage);
    EXPECT_EQ(KivSendMessage(handle, WM_USER + 1, 0, 0, TKivSendMode::Normal, 1000), 77);
    EXPECT_EQ(KivSendMessage(handle, WM_USER + 9, 0, 0, TKivSendMode::Normal, 1000), 0);
    ASSERT_EQ(receiver.Senders.size(), 2u);
    EXPECT_EQ(receiver.Senders[0], &window);

    window.Close();
    EXPECT_FALSE(window.GetActive());
    EXPECT_FALSE(Platform::IsWindow(handle));
    EXPECT_EQ(KivSendMessage(handle, WM_USER + 1, 0, 0, TKivSendMode::Normal, 1000), 0);
    window.Close();
}

TEST_F(KivMessageWindowTest, PostsFromWorkersRunOnTheWindowsThread) {
    TKivMessageWindow window;
    ASSERT_TRUE(window.Open());
    TReceiver receiver;
    window.OnMessage = TKivMessageEvent::Bind(&receiver, &TReceiver::OnMessage);
    std::thread worker([&] {
        for (uint32_t i = 0; i < 3; ++i) Platform::PostMessage(window.GetHandle(), WM_USER + i, 0, 0);
    });
    worker.join();
    EXPECT_TRUE(receiver.Seen.empty());
    EXPECT_TRUE(window.ProcessMessages());
    EXPECT_EQ(receiver.Seen, (std::vector<uint32_t>{WM_USER, WM_USER + 1, WM_USER + 2}));
}

TEST_F(KivMessageWindowTest, KivSendMessageGivesZeroOnTimeOut) {
    std::promise<Platform::TWindowHandle> ready;
    std::promise<void> stop;
    std::thread owner([&, stopped = stop.get_future()] {
        TKivMessageWindow busy;
        busy.Open();
        ready.set_value(busy.GetHandle());
        // Never dispatches while the test sends.
        stopped.wait();
    });
    Platform::TWindowHandle handle = ready.get_future().get();
    uint64_t start = Platform::MonotonicTicks();
    EXPECT_EQ(KivSendMessage(handle, WM_USER, 0, 0, TKivSendMode::Normal, 100), 0);
    uint64_t elapsed = Platform::MonotonicTicks() - start;
    EXPECT_GE(elapsed, 100u);
    EXPECT_LT(elapsed, 10000u);  // ended by its time-out, not by a dispatch that never comes
    stop.set_value();
    owner.join();
}

}  // namespace
