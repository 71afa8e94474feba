// The main form's key map, media keys, application commands and the ageing
// of mouse messages as tables, then the form itself on the headless desktop
// with a "Tray" and a music source in processes of their own: keys reach the
// source through "SourceControl", and FormClose runs in order on the fake
// clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../Peer/SourcePeerSet.h"
#include "ChildProcess.h"
#include "KivTest.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Power/Power.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/MediaKeys.h"
#include "Platform/Windowing/ScreenCursors.h"
#include "Player/App/KivLinkApplication.h"
#include "Player/App/MMKeyboardHook.h"
#include "Player/Nodes/IpcSourceControl.h"
#include "SharedIpc/KivIPC.h"
#include "SharedIpc/KivIpcClient.h"
#include "Wait.h"

namespace W = Platform::Windowing;

namespace {

TEST(KivLinkApplicationTables, TheLocalKeyMap) {
    struct TCase {
        uint16_t Key;
        TShiftState Shift;
        TLocalKeyAction Action;
        int32_t Digit;
    };
    const TCase cases[] = {
        {W::VK_NUMPAD0 + 5, ssShift, TLocalKeyAction::ShiftDigit, 5},
        {W::VK_NUMPAD0 + 5, ssShift | ssCtrl, TLocalKeyAction::Digit, 5},
        {'5', ssCtrl | ssShift, TLocalKeyAction::Digit, 5},
        {'0', 0, TLocalKeyAction::Digit, 0},
        {'9', ssShift, TLocalKeyAction::ShiftDigit, 9},
        {W::VK_NUMPAD9, ssShift | ssAlt, TLocalKeyAction::Digit, 9},
        {W::VK_RETURN, 0, TLocalKeyAction::Play, -1},
        {W::VK_ESCAPE, 0, TLocalKeyAction::Exit, -1},
        {W::VK_SPACE, 0, TLocalKeyAction::Stop, -1},
        {W::VK_DECIMAL, 0, TLocalKeyAction::Stop, -1},
        {W::VK_LEFT, 0, TLocalKeyAction::Rewind, -1},
        {W::VK_UP, 0, TLocalKeyAction::StepUp, -1},
        {W::VK_RIGHT, 0, TLocalKeyAction::Wind, -1},
        {W::VK_DOWN, 0, TLocalKeyAction::StepDown, -1},
        {W::VK_ADD, 0, TLocalKeyAction::VolumeUp, -1},
        {W::VK_SUBTRACT, 0, TLocalKeyAction::VolumeDown, -1},
        {0x73, ssAlt, TLocalKeyAction::None, -1},  // Alt+F4 goes on to the source
        {'A', 0, TLocalKeyAction::None, -1},
    };
    for (const TCase& c : cases) {
        int32_t digit = 99;
        EXPECT_EQ(TKivLinkApplication::LocalKeyAction(c.Key, c.Shift, digit), c.Action) << c.Key;
        EXPECT_EQ(digit, c.Digit) << c.Key;
    }
}

TEST(KivLinkApplicationTables, MediaCommandsAndTheirNames) {
    struct TCase {
        int32_t Command;
        TMediaAction Action;
        const char* Name;
    };
    const TCase cases[] = {
        {8, TMediaAction::Mute, "Mute"},          {9, TMediaAction::VolumeDown, "VolDown"},
        {10, TMediaAction::VolumeUp, "VolUp"},    {11, TMediaAction::StepUp, "Next"},
        {12, TMediaAction::StepDown, "Previous"}, {13, TMediaAction::Stop, "Stop"},
        {14, TMediaAction::Play, "Play"},         {7, TMediaAction::None, "Unknown"},
        {15, TMediaAction::None, "Unknown"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TKivLinkApplication::MediaActionOf(c.Command), c.Action) << c.Command;
        EXPECT_STREQ(TKivLinkApplication::AppCommandName(c.Command), c.Name);
    }
    // WM_APPCOMMAND's command is the high word without its top bit.
    EXPECT_EQ(W::AppCommandOf(W::AppCommandLParam(W::TMediaCommand::VolumeUp)), 10);
    EXPECT_EQ(W::AppCommandOf(static_cast<Platform::LPARAM>(0x800E0000u)), 14);
}

TEST(KivLinkApplicationTables, OldMouseMessagesAreDroppedAlsoAcrossATickWrap) {
    struct TCase {
        uint32_t Msg;
        uint64_t Time;
        uint64_t Now;
        bool Stale;
    };
    const uint64_t base = 1000000;
    const uint64_t wrap = 0xFFFFFF00u;  // 256 ms before the 32-bit counter wraps
    const TCase cases[] = {
        {W::WM_MOUSEMOVE, base, base + 600, true},
        {W::WM_MOUSEMOVE, base, base + 500, false},
        {W::WM_LBUTTONDOWN, base, base + 1500, true},
        {W::WM_LBUTTONDOWN, base, base + 600, false},
        {W::WM_RBUTTONDOWN, base, base + 1001, true},
        {W::WM_MBUTTONDOWN, base, base + 1000, false},
        {W::WM_MOUSEWHEEL, base, base + 1500, true},
        {W::WM_LBUTTONUP, base, base + 5000, false},  // releases are never dropped
        // Across the wrap: the stamp holds the old high part, now the new one.
        {W::WM_MOUSEMOVE, wrap, 0x100000000ull + 344, true},
        {W::WM_MOUSEMOVE, wrap, 0x100000000ull + 100, false},
        {W::WM_LBUTTONDOWN, wrap, 0x100000000ull + 1244, true},
        {W::WM_LBUTTONDOWN, wrap, 0x100000000ull + 500, false},
        // A stamp a little after now (clocks of two processes) is fresh.
        {W::WM_LBUTTONDOWN, base + 5, base, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TKivLinkApplication::IsStaleMouse(c.Msg, c.Time, c.Now), c.Stale)
            << c.Msg << " " << c.Time << " " << c.Now;
}

// The form on the headless desktop, its "Tray" a source peer of that name.
class KivLinkApplicationTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        setenv("XDG_CONFIG_HOME", (Root() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root() + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (Root() + "/system").c_str(), 1);
        setenv("KIV_AUDIO", "null", 1);
        W::SetBackend(&m_Backend);
        m_Backend.SetScreen(W::RECT{0, 0, 1280, 800}, {W::RECT{0, 0, 1280, 800}});
        Platform::Gdi::InstallTextEngine();
        Platform::SetClock(&m_Clock);
        m_Group = std::string("App.") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_Peers = std::make_unique<TSourcePeerSet>(Root());
        Peer({"mode=source", "name=Tray", "types=Tray"});
        m_System = Peer({"mode=system"});
        m_Music = Peer({"mode=source", "name=DoDivEzivu", "types=Source;PcSource"});
        TKivLinkApplication::TOptions options;
        options.GroupName = m_Group;
        m_Form = TForm::Create<TKivLinkApplication>(nullptr, options);
        m_Form->Terminate = [this] { ++m_Terminations; };
        m_Form->FormCreate();
        m_Form->ShowWithoutActivation();
    }
    void TearDown() override {
        if (m_Form)
            TObject::Free(m_Form);
        m_Peers.reset();
        Platform::SetClock(nullptr);
        W::SetBackend(nullptr);
        KivTest::TearDown();
    }
    size_t Peer(const std::vector<std::string>& words) {
        bool ready = false;
        const size_t index = m_Peers->Start(m_Group, words, &ready);
        EXPECT_TRUE(ready);
        return index;
    }
    std::string Report(size_t peer) const { return m_Peers->Report(peer); }
    bool Pump(const std::function<bool()>& done) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            W::PumpMessages();
            return done();
        });
    }
    // The music source open and focused at "SourceControl".
    void FocusMusic() {
        TKivIpc& ipc = *m_Form->Ipc();
        TIpcVelmorSourceControl* control = m_Form->Panel()->Sources()->GetSourceControl();
        // The node opens from its own timer, which runs on the fake clock.
        ASSERT_TRUE(Pump([&] {
            m_Clock.Advance(10);
            return control->GetOpened();
        }));
        TKivIpcClient tester(nullptr);
        tester.SetClientName("Tester");
        tester.SetIpc(&ipc);
        ASSERT_TRUE(Pump([&] { return tester.GetAttached(); }));
        // Opened by its own hand, the source tells everyone ("OnOpen"): the
        // source control focuses it.
        const TSourceOpen open{};
        tester.Notify(ipc.NameToId("DoDivEzivu"), ipc.NameToId("Open"), &open, sizeof open);
        ASSERT_TRUE(Pump([&] {
            m_Clock.Advance(10);
            return control->GetFocused() == ipc.NameToId("DoDivEzivu");
        })) << Report(m_Music);
        tester.SetIpc(nullptr);
    }

    W::THeadlessBackend m_Backend;
    Platform::TFakeClock m_Clock;
    std::string m_Group;
    std::unique_ptr<TSourcePeerSet> m_Peers;
    size_t m_System = 0;
    size_t m_Music = 0;
    TKivLinkApplication* m_Form = nullptr;
    int m_Terminations = 0;
};

TEST_F(KivLinkApplicationTest, KeysOfTheMapReachTheFocusedSourceAndAltF4GoesOnAfterTheCloseNote) {
    ASSERT_TRUE(m_Form->SetUpComplete());
    ASSERT_TRUE(m_Form->PanelReady());
    EXPECT_EQ(m_Terminations, 0);
    FocusMusic();

    uint16_t key = W::VK_NUMPAD0 + 5;
    m_Form->HandleLocalKey(key, ssShift);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(Pump([&] { return Report(m_Music).find("Key ShiftDigit") != std::string::npos; }))
        << Report(m_Music);
    key = '5';
    m_Form->HandleLocalKey(key, ssShift | ssCtrl);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(Pump([&] { return Report(m_Music).find("Key Digit") != std::string::npos; }))
        << Report(m_Music);

    key = 0x73;
    m_Form->HandleLocalKey(key, ssAlt);
    EXPECT_EQ(key, 0x73);
    EXPECT_TRUE(m_Form->Panel()->Sources()->GetUserClosing());
    key = 'Q';
    m_Form->HandleLocalKey(key, 0);
    EXPECT_EQ(key, 'Q');
}

// A source's window passes a key it does not use on to "SourceControl" as
// "KeyDown": the local key map acts on it, and the call is answered as not
// handled (a plain key the map does not know acts on nothing).
TEST_F(KivLinkApplicationTest, AKeyDownSentToTheSourceControlRunsTheLocalKeyMap) {
    ASSERT_TRUE(m_Form->PanelReady());
    FocusMusic();
    const size_t caller = Peer({"mode=caller"});
    TKivIpc& ipc = *m_Form->Ipc();
    TKivIpcClient tester(nullptr);
    tester.SetClientName("Tester");
    tester.SetIpc(&ipc);
    ASSERT_TRUE(Pump([&] { return tester.GetAttached(); }));
    const auto keyDown = [&](uint16_t key, int16_t shiftState) {
        const TKivKeyRecord record{key, 0, shiftState, 0, 0};
        std::string payload("KeyDown", sizeof "KeyDown");
        payload.append(reinterpret_cast<const char*>(&record), sizeof record);
        tester.Notify(ipc.NameToId("Caller"), ipc.NameToId("Do"), payload.data(),
                      static_cast<uint32_t>(payload.size()));
    };
    const auto count = [&](size_t peer, const std::string& piece) {
        const std::string text = Report(peer);
        int n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
        return n;
    };
    keyDown(W::VK_UP, 0);
    ASSERT_TRUE(Pump([&] { return count(caller, "Reply 1 4 0") == 1; })) << Report(caller);
    EXPECT_TRUE(Pump([&] { return Report(m_Music).find("Key StepUp") != std::string::npos; }))
        << Report(m_Music);
    // Shift travels as the sign-extended key state: numeric pad 5 with it is "ShiftDigit".
    keyDown(W::VK_NUMPAD0 + 5, -128);
    ASSERT_TRUE(Pump([&] { return count(caller, "Reply 1 4 0") == 2; })) << Report(caller);
    EXPECT_TRUE(Pump([&] { return Report(m_Music).find("Key ShiftDigit") != std::string::npos; }))
        << Report(m_Music);
    keyDown('Q', 0);
    ASSERT_TRUE(Pump([&] { return count(caller, "Reply 1 4 0") == 3; })) << Report(caller);
    tester.SetIpc(nullptr);
}

TEST_F(KivLinkApplicationTest, HookVolumeKeysActOnlyWithTheLinkHardwareAppCommandsAlways) {
    ASSERT_TRUE(m_Form->PanelReady());
    ASSERT_TRUE(Pump([&] { return m_Form->Panel()->Sources()->GetLocalSystem() == nullptr; }));
    const auto count = [&](const std::string& piece) {
        const std::string text = Report(m_System);
        int n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
        return n;
    };
    // Without the link hardware the hook's mute is ignored; the volume-up
    // command after it shows that everything before it went through.
    m_Form->MultimediaKey(nullptr, 8);
    Platform::SendMessage(m_Form->Handle(), W::WM_APPCOMMAND, 0,
                          W::AppCommandLParam(W::TMediaCommand::VolumeUp));
    ASSERT_TRUE(Pump([&] { return count("Sound VolumeUp") == 1; })) << Report(m_System);
    EXPECT_EQ(count("Sound MuteSpeaker"), 0);
    // The application command always acts.
    Platform::SendMessage(m_Form->Handle(), W::WM_APPCOMMAND, 0, W::AppCommandLParam(W::TMediaCommand::Mute));
    ASSERT_TRUE(Pump([&] { return count("Sound MuteSpeaker") == 1; })) << Report(m_System);
    // With the link hardware the hook's volume keys act too; its step keys always.
    m_Form->SetLinkHardware(TLinkHardware::Present);
    m_Form->MultimediaKey(nullptr, 8);
    EXPECT_TRUE(Pump([&] { return count("Sound MuteSpeaker") == 2; })) << Report(m_System);
}

TEST_F(KivLinkApplicationTest, FormCloseStopsThePanelInOrderOnTheFakeClock) {
    ASSERT_TRUE(m_Form->PanelReady());
    TVelmor& panel = *m_Form->Panel();
    panel.Start();
    m_Clock.Advance(TVelmor::StartHoldMs + 1);
    ASSERT_TRUE(panel.GetShown());
    ASSERT_NE(m_Form->KeyboardHook(), nullptr);
    const uint64_t before = m_Clock.Ticks();
    TCloseAction action = TCloseAction::None;
    m_Form->FormClose(nullptr, action);
    EXPECT_EQ(action, TCloseAction::None);  // the program frees the form after its loop
    EXPECT_EQ(m_Terminations, 1);
    EXPECT_FALSE(m_Form->PanelReady());
    EXPECT_FALSE(m_Form->KeyboardHook()->OnKey);
    EXPECT_FALSE(panel.GetStarted());
    EXPECT_EQ(panel.GetPage(), 0);
    // The 400 ms wait came before the slide out.
    EXPECT_GE(m_Clock.Ticks() - before, TKivLinkApplication::CloseWaitMs);
    EXPECT_FALSE(panel.GetShown());
    // Keys do nothing once the panel is not ready.
    uint16_t key = W::VK_UP;
    m_Form->HandleLocalKey(key, 0);
    EXPECT_EQ(key, W::VK_UP);
}

TEST_F(KivLinkApplicationTest, TheSessionsEndSavesTheArrangementClosesTheSourceControlAndEndsTheLoop) {
    ASSERT_TRUE(m_Form->PanelReady());
    Platform::SendMessage(m_Form->Handle(), Platform::WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(m_Terminations, 1);
    EXPECT_FALSE(m_Form->PanelReady());
    EXPECT_FALSE(m_Form->Panel()->Sources()->GetSourceControl()->GetOpened());
    std::vector<uint8_t> config;
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\KivPlayer", false));
    EXPECT_TRUE(reg.ValueExists("SourceConfig"));
}

TEST_F(KivLinkApplicationTest, TheHookWritesItsSection) {
    TMMKeyboardHook* hook = m_Form->KeyboardHook();
    ASSERT_NE(hook, nullptr);
    const TMMHookSection* section = hook->Section();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->Window, static_cast<int32_t>(hook->Handle()));
    EXPECT_EQ(section->HookOn, 0);  // the headless desktop grabs nothing
    EXPECT_EQ(section->Message, 5120);
}

// The form's cursors: the toolkit's arrows, sleep, drag, selection and
// no-entry cursors, not its text beam (13) and hand (14).
TEST_F(KivLinkApplicationTest, TheFormLoadsItsFourteenCursors) {
    std::vector<int16_t> ids = W::ScreenCursorIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21}));
}

}  // namespace
