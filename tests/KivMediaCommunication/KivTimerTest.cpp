// One-shot timer entries on a message window, driven by the fake clock.

#include "KivMediaCommunication/KivTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Wait.h"

namespace {

class TRecorder : public TObject {
public:
    void A(TObject* sender, int64_t time, intptr_t tag) { Log("A", sender, time, tag); }
    void B(TObject* sender, int64_t time, intptr_t tag) { Log("B", sender, time, tag); }
    void RemovesAAndB(TObject* sender, int64_t time, intptr_t tag) {
        Log("R", sender, time, tag);
        Timer->Remove(TKivTimerEvent::Bind(this, &TRecorder::A));
        Timer->Remove(TKivTimerEvent::Bind(this, &TRecorder::B));
        Timer->Remove(TKivTimerEvent::Bind(this, &TRecorder::RemovesAAndB));
    }
    void AddsAgain(TObject* sender, int64_t time, intptr_t tag) {
        Log("Again", sender, time, tag);
        if (tag < 2)
            Timer->Add(nullptr, time, TKivTimerEvent::Bind(this, &TRecorder::AddsAgain), tag + 1);
    }
    void Quits(TObject*, int64_t, intptr_t) { Platform::PostQuitMessage(6); }

    void Log(const char* what, TObject* sender, int64_t time, intptr_t tag) {
        EXPECT_EQ(sender, Timer);
        Calls.push_back(std::string(what) + std::to_string(tag));
        Times.push_back(time);
    }

    TKivTimer* Timer = nullptr;
    std::vector<std::string> Calls;
    std::vector<int64_t> Times;
};

class KivTimerTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        ASSERT_TRUE(m_Window.Open());
        m_Window.OnMessage = TKivMessageEvent::Bind(&m_Timer, &TKivTimer::WndProc);
        m_Timer.SetHandle(m_Window.GetHandle());
        m_Recorder.Timer = &m_Timer;
    }
    int64_t At(int64_t offset) { return static_cast<int64_t>(m_Start) + offset; }
    TKivTimerEvent A() { return TKivTimerEvent::Bind(&m_Recorder, &TRecorder::A); }
    TKivTimerEvent B() { return TKivTimerEvent::Bind(&m_Recorder, &TRecorder::B); }
    void Advance(uint64_t ms) {
        m_Clock->Advance(ms);
        m_Window.ProcessMessages();
    }

    Platform::TScopedFakeClock m_Clock{1000000};
    uint64_t m_Start = 1000000;
    TKivMessageWindow m_Window;
    TKivTimer m_Timer;
    TRecorder m_Recorder;
};

TEST_F(KivTimerTest, EntriesFireOnceInDueOrder) {
    m_Timer.Add(nullptr, At(300), A(), 3);
    m_Timer.Add(nullptr, At(100), A(), 1);
    m_Timer.Add(nullptr, At(200), B(), 2);
    m_Timer.Add(nullptr, At(100), B(), 4);  // same tick: in order of adding
    EXPECT_TRUE(m_Timer.Contains(A()));
    EXPECT_TRUE(m_Timer.Contains(B(), 2));
    EXPECT_FALSE(m_Timer.Contains(B(), 3));
    Advance(99);
    EXPECT_TRUE(m_Recorder.Calls.empty());
    Advance(2);
    EXPECT_EQ(m_Recorder.Calls, (std::vector<std::string>{"A1", "B4"}));
    EXPECT_EQ(m_Recorder.Times, (std::vector<int64_t>{At(101), At(101)}));
    Advance(1000);
    EXPECT_EQ(m_Recorder.Calls, (std::vector<std::string>{"A1", "B4", "B2", "A3"}));
    EXPECT_EQ(m_Timer.Count(), 0);
    Advance(1000);
    EXPECT_EQ(m_Recorder.Calls.size(), 4u);
}

TEST_F(KivTimerTest, ACallbackRemovesItselfAndOthers) {
    auto remover = TKivTimerEvent::Bind(&m_Recorder, &TRecorder::RemovesAAndB);
    m_Timer.Add(nullptr, At(50), A(), 1);
    m_Timer.Add(nullptr, At(100), remover, 0);
    m_Timer.Add(nullptr, At(100), B(), 2);      // due in the same pass, removed before it runs
    m_Timer.Add(nullptr, At(400), remover, 9);  // its own later entry goes too
    m_Timer.Add(nullptr, At(500), A(), 3);
    Advance(1000);
    EXPECT_EQ(m_Recorder.Calls, (std::vector<std::string>{"A1", "R0"}));
    EXPECT_EQ(m_Timer.Count(), 0);
    m_Timer.Remove(A());  // nothing left: no effect
}

TEST_F(KivTimerTest, EntriesAddedInACallbackWaitForTheNextPass) {
    m_Timer.Add(nullptr, At(10), TKivTimerEvent::Bind(&m_Recorder, &TRecorder::AddsAgain), 0);
    Advance(10);
    EXPECT_EQ(m_Recorder.Calls, (std::vector<std::string>{"Again0"}));
    Advance(1);
    Advance(1);
    EXPECT_EQ(m_Recorder.Calls, (std::vector<std::string>{"Again0", "Again1", "Again2"}));
}

TEST_F(KivTimerTest, AnEntryGoesWithTheObserverListItWasAddedWith) {
    auto owner = std::make_unique<TKivObjects>(nullptr);
    m_Timer.Add(owner.get(), At(100), A(), 1);
    m_Timer.Add(nullptr, At(100), B(), 2);
    EXPECT_EQ(owner->Count(), 1);
    owner.reset();
    EXPECT_FALSE(m_Timer.Contains(A()));
    Advance(200);
    EXPECT_EQ(m_Recorder.Calls, (std::vector<std::string>{"B2"}));
}

TEST_F(KivTimerTest, AdvancingTheClockWakesARunningLoop) {
    m_Timer.Add(nullptr, At(5000), TKivTimerEvent::Bind(&m_Recorder, &TRecorder::Quits), 0);
    // The loop's idle handlers run just before it waits: the clock moves only
    // once the loop has nothing left to do.
    std::atomic<bool> idle{false};
    int token = Platform::AddIdleHandler([&] {
        idle = true;
        return false;
    });
    ASSERT_NE(token, 0);
    std::thread advancer([&] {
        KivTestSupport::WaitUntil([&] { return idle.load(); });
        m_Clock->Advance(5000);
    });
    EXPECT_EQ(Platform::RunMessageLoop(), 6);
    advancer.join();
    Platform::RemoveIdleHandler(token);
    EXPECT_EQ(GetTickCount64(), m_Start + 5000);
}

TEST_F(KivTimerTest, EntriesWaitForAHandle) {
    TKivTimer detached;
    TRecorder recorder;
    recorder.Timer = &detached;
    detached.Add(nullptr, At(10), TKivTimerEvent::Bind(&recorder, &TRecorder::A), 1);
    Advance(100);
    EXPECT_TRUE(recorder.Calls.empty());
    // Given a window later, an entry that is already due runs at the next dispatch.
    m_Window.OnMessage = TKivMessageEvent::Bind(&detached, &TKivTimer::WndProc);
    detached.SetHandle(m_Window.GetHandle());
    Advance(1);
    EXPECT_EQ(recorder.Calls, std::vector<std::string>{"A1"});
}

}  // namespace
