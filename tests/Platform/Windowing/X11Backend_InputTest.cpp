// Real key events through XTest under a private Xvfb: keysyms to virtual
// keys, the keypad by Num Lock, Alt combinations as system keys, and event
// times on the tick clock.

#include <memory>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Windowing.h"
#include "Platform/Windowing/X11Backend.h"
#include "Wait.h"
#include "X11Fixture.h"

using namespace Platform;
using namespace Platform::Windowing;

namespace {

class TKeyLog : public TMessageHandler {
public:
    struct TEntry {
        uint32_t Msg;
        WPARAM Key;
        uint32_t Data;
        uint64_t Time;     // the message time
        uint64_t Handled;  // the tick clock when it was handled
        int16_t NumLock;
    };
    void HandleMessage(TMessage& message) override {
        if (message.Msg >= WM_KEYDOWN && message.Msg <= WM_SYSCHAR && Window)
            Log.push_back(TEntry{message.Msg, message.WParam, static_cast<uint32_t>(message.LParam),
                                 Window->MessageTime(), Clock().Ticks(), GetKeyState(VK_NUMLOCK)});
    }
    TWindow* Window = nullptr;
    std::vector<TEntry> Log;
};

class X11InputTest : public X11BackendTest {
protected:
    void SetUp() override {
        X11BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Window = m_Backend->CreateWindow(m_Log, TWindowParams{"keys", 10, 10, 100, 100, "TKivTestForm"});
        ASSERT_TRUE(m_Window);
        m_Log.Window = m_Window.get();
        m_Window->Show(true);
        ASSERT_TRUE(X11WaitMapped(*m_Backend, *m_Window, 10000));
        m_Window->SetFocus();
        PumpMessages();
    }
    void CloseWindows() override { m_Window.reset(); }
    // Sends the events and waits until at least count key messages came, the
    // last a release (every sequence here ends with one).
    void Keys(const std::vector<std::pair<const char*, TKeyAction>>& events, size_t count) {
        m_Log.Log.clear();
        for (const auto& [name, action] : events)
            ASSERT_TRUE(X11FakeKeyEvent(*m_Backend, name, action)) << name;
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
            PumpMessages();
            return m_Log.Log.size() >= count &&
                   (m_Log.Log.back().Msg == WM_KEYUP || m_Log.Log.back().Msg == WM_SYSKEYUP);
        })) << "only "
            << m_Log.Log.size() << " key messages";
    }
    static std::vector<std::pair<const char*, TKeyAction>> Tap(const char* name) {
        return {{name, TKeyAction::Press}, {name, TKeyAction::Release}};
    }

    TKeyLog m_Log;
    std::unique_ptr<TWindow> m_Window;
};

TEST_F(X11InputTest, KeysymsMapToVirtualKeys) {
    struct TCase {
        const char* Keysym;
        uint16_t Vk;
    };
    const TCase cases[] = {
        {"z", 'Z'},
        {"9", '9'},
        {"F12", VK_F1 + 11},
        {"Escape", VK_ESCAPE},
        {"Tab", VK_TAB},
        {"BackSpace", VK_BACK},
        {"Prior", VK_PRIOR},
        {"Next", VK_NEXT},
        {"Home", VK_HOME},
        {"End", VK_END},
        {"Delete", VK_DELETE},
        {"Insert", VK_INSERT},
        {"Up", VK_UP},
        {"Down", VK_DOWN},
        {"comma", VK_OEM_COMMA},
        {"minus", VK_OEM_MINUS},
        {"Shift_L", VK_SHIFT},
        {"Control_L", VK_CONTROL},
    };
    for (const TCase& c : cases) {
        Keys(Tap(c.Keysym), 2);
        std::vector<TKeyLog::TEntry> downs;
        for (const auto& e : m_Log.Log)
            if (e.Msg == WM_KEYDOWN)
                downs.push_back(e);
        ASSERT_FALSE(downs.empty()) << c.Keysym;
        EXPECT_EQ(downs[0].Key, c.Vk) << c.Keysym;
    }
}

TEST_F(X11InputTest, KeypadFollowsNumLock) {
    // One keypad key: End with Num Lock off, 1 with it on, End again after.
    struct TStep {
        bool ToggleFirst;
        uint16_t Vk;
        int16_t NumLockToggled;
    };
    const TStep steps[] = {{false, VK_END, 0}, {true, VK_NUMPAD1, 1}, {true, VK_END, 0}};
    for (const TStep& step : steps) {
        if (step.ToggleFirst)
            Keys(Tap("Num_Lock"), 2);
        Keys(Tap("KP_End"), 2);
        std::vector<TKeyLog::TEntry> downs;
        for (const auto& e : m_Log.Log)
            if (e.Msg == WM_KEYDOWN)
                downs.push_back(e);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].Key, step.Vk);
        EXPECT_EQ(downs[0].NumLock & 1, step.NumLockToggled);
    }
}

TEST_F(X11InputTest, AltLetterComesAsSystemKeysWithTheContextBit) {
    Keys({{"Alt_L", TKeyAction::Press},
          {"f", TKeyAction::Press},
          {"f", TKeyAction::Release},
          {"Alt_L", TKeyAction::Release}},
         5);
    struct TExpect {
        uint32_t Msg;
        WPARAM Key;
    };
    const TExpect expected[] = {{WM_SYSKEYDOWN, VK_MENU},
                                {WM_SYSKEYDOWN, 'F'},
                                {WM_SYSCHAR, 'f'},
                                {WM_SYSKEYUP, 'F'},
                                {WM_SYSKEYUP, VK_MENU}};
    ASSERT_EQ(m_Log.Log.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(m_Log.Log[i].Msg, expected[i].Msg) << i;
        EXPECT_EQ(m_Log.Log[i].Key, expected[i].Key) << i;
        EXPECT_NE(m_Log.Log[i].Data & KeyDataContext, 0u) << i;
    }
}

TEST_F(X11InputTest, EventTimesAreOnTheTickClock) {
    for (int round = 0; round < 3; ++round) {
        uint64_t sent = Clock().Ticks();
        Keys(Tap("a"), 2);
        for (const auto& e : m_Log.Log) {
            // The server stamped the event after it was sent and before it
            // was handled; the mapping may be off by its sync's round trip.
            EXPECT_GE(e.Time + 50, sent);
            EXPECT_LE(e.Time, e.Handled + 50);
        }
    }
}

}  // namespace
