// The key machine of the on-screen layer as timed scripts: a remote client
// and the node in this process on one bus, under the fake clock. Each script
// sends key messages at given times (optionally delivered late, which ages
// them) and lists what reaches the form: "<ms> <command> <extra> <phase>".

#include "Browser/Nodes/IpcOnScreenPcGUISource.h"

#include <gtest/gtest.h>

#include "Browser/Nodes/IpcPcGUISource.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Clock.h"

namespace {

constexpr uint64_t Start = 1000000;

// Counts the key messages the bus delivers, so the script knows when one is in.
class TCountingNode : public TIpcPcGUISource {
public:
    explicit TCountingNode(TComponent* owner) : TIpcPcGUISource(owner) {}
    int Delivered = 0;
    // A message straight into the plain source's dispatch (as a subclass would pass one).
    void PassOn(PKivIpcMessage message) { TIpcPcSource::DispatchKey(this, message); }

protected:
    void DispatchKey(TObject* sender, PKivIpcMessage message) override {
        ++Delivered;
        TIpcPcGUISource::DispatchKey(sender, message);
    }
};

struct TStep {
    int At;               // ms after the start
    const char* Command;  // "" only advances the clock
    int32_t Key;
    int32_t Extra = 0;
    int Late = 0;  // ms the clock moves between sending and delivery
};

struct TScript {
    const char* Name;
    std::vector<TStep> Steps;
    int End;
    std::vector<std::string> Expected;
};

void PrintTo(const TScript& s, std::ostream* os) {
    *os << s.Name;
}

class TFormKeys : public TObject {
public:
    void Key(TObject*, PKivIpcMessage message) {
        TIpcSourceKey key = CopyRecord<TIpcSourceKey>(KivIpcLayout::MessagePayload(message));
        Seen.push_back(std::to_string(Platform::Clock().Ticks() - Start) + " " +
                       Ipc->IdToName(message->Command) + " " + std::to_string(key.Extra) + " " +
                       std::to_string(key.Key));
    }
    void ShiftDigit(TObject*, int32_t sender, int32_t extra, int32_t phase) {
        Seen.push_back("ShiftDigit " + std::to_string(sender) + " " + std::to_string(extra) + " " +
                       std::to_string(phase));
    }
    TKivIpc* Ipc = nullptr;
    std::vector<std::string> Seen;
};

}  // namespace

class KeyMachineTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_SavedMaxKeyAge = GetMaxKeyAge();
        SetMaxKeyAge(250);
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(std::string("Keys.") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(m_Ipc->Open());
        m_Remote = std::make_unique<TKivIpcClient>(nullptr);
        m_Remote->SetClientName("Remote");
        m_Remote->SetIpc(m_Ipc.get());
        m_Node = new TCountingNode(nullptr);
        m_Node->GetClient()->SetClientName("VaZozur");
        m_Form.Ipc = m_Ipc.get();
        m_Node->OnKeyCommand = TIpcSourceMessageEvent::Bind(&m_Form, &TFormKeys::Key);
        m_Node->OnShiftDigit = TIpcSourceKeyEvent::Bind(&m_Form, &TFormKeys::ShiftDigit);
        m_Node->SetIpc(m_Ipc.get());
        ASSERT_TRUE(m_Node->GetAttached());
    }
    void TearDown() override {
        TObject::Free(m_Node);
        m_Remote.reset();
        m_Ipc.reset();
        SetMaxKeyAge(m_SavedMaxKeyAge);
        KivTest::TearDown();
    }
    // Moves the clock a millisecond at a time, so each timer runs at its own tick.
    void AdvanceTo(int ms) {
        while (Now() < ms) {
            m_Clock->Advance(1);
            Platform::ProcessMessages();
        }
    }
    int Now() { return static_cast<int>(Platform::Clock().Ticks() - Start); }
    void Send(const TStep& step) {
        TIpcSourceKey key{7, 0, step.Extra, step.Key};
        int before = m_Node->Delivered;
        ASSERT_TRUE(
            m_Remote->Notify(m_Ipc->NameToId("VaZozur"), m_Ipc->NameToId(step.Command), &key, sizeof key));
        if (step.Late > 0)
            m_Clock->Advance(step.Late);
        uint64_t deadline = Platform::MonotonicTicks() + 20000;
        while (m_Node->Delivered == before && Platform::MonotonicTicks() < deadline) {
            Platform::ProcessMessages();
            if (m_Node->Delivered == before)
                Platform::WaitMessage(10);
        }
        ASSERT_GT(m_Node->Delivered, before) << step.Command << " was not delivered";
    }
    void Run(const TScript& script) {
        for (const TStep& step : script.Steps) {
            AdvanceTo(step.At);
            if (step.Command[0])
                Send(step);
        }
        AdvanceTo(script.End);
    }

    Platform::TScopedFakeClock m_Clock{Start};
    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<TKivIpcClient> m_Remote;
    TCountingNode* m_Node = nullptr;
    TFormKeys m_Form;
    int32_t m_SavedMaxKeyAge = 250;
};

class KeyScripts : public KeyMachineTest, public ::testing::WithParamInterface<TScript> {};

TEST_P(KeyScripts, FormReceives) {
    const TScript& script = GetParam();
    Run(script);
    EXPECT_EQ(m_Form.Seen, script.Expected);
}

// Repeat intervals of StepUp/StepDown: 150 - KivAccelerate(count, 25, 120).
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScripts,
    ::testing::Values(
        TScript{
            "StaleDropped", {{0, "StepUp", 0, 0, 251}, {300, "StepUp", 0, 0, 250}}, 600, {"550 StepUp 0 0"}},
        TScript{"StaleStopsRepeat",
                {{0, "StepDown", 0}, {100, "StepDown", 1}, {200, "StepDown", 1, 0, 251}},
                1200,
                {"0 StepDown 0 0", "100 StepDown 0 1"}},
        TScript{"ShortPlay", {{0, "Play", 0}, {100, "Play", 2}}, 1000, {"100 Play 0 0"}},
        TScript{"PlayHeldWithoutRepeats", {{0, "Play", 0}, {800, "Play", 2}}, 1000, {"500 Play 0 0"}},
        TScript{"PlayLongPress",
                {{0, "Play", 0}, {300, "Play", 1}, {400, "Play", 1}, {500, "Play", 2}},
                1000,
                {"300 Play 0 3"}},
        TScript{
            "TwoPlaysInAWindow", {{0, "Play", 0}, {200, "Play", 0}}, 1000, {"200 Play 0 0", "200 Play 0 0"}},
        TScript{"MenuThenExit", {{0, "Menu", 0}, {100, "Exit", 0}}, 1000, {"500 Menu 0 0", "500 Exit 0 0"}},
        TScript{"MenuThenExitWithReleases",
                {{0, "Menu", 0}, {50, "Menu", 2}, {100, "Exit", 0}, {150, "Exit", 2}},
                1000,
                {"500 Menu 0 0", "500 Exit 0 0"}},
        TScript{"MenuExitExit", {{0, "Menu", 0}, {100, "Exit", 0}, {200, "Exit", 0}}, 1500, {}},
        TScript{"MenuAloneWithRelease", {{0, "Menu", 0}, {60, "Menu", 2}}, 1000, {"400 Menu 0 0"}},
        TScript{"MenuHeld",
                {{0, "Menu", 0}, {100, "Menu", 1}, {200, "Menu", 1}, {300, "Menu", 2}},
                1000,
                {"100 Menu 0 3"}},
        TScript{"RandomThenStepUp", {{0, "Random", 0}, {100, "StepUp", 0}}, 1000, {"100 Random 1 0"}},
        TScript{"RandomThenStepDown", {{0, "Random", 0}, {100, "StepDown", 0}}, 1000, {"100 Random 0 0"}},
        TScript{"RandomAlone", {{0, "Random", 0}}, 1000, {"250 Random 1 0"}},
        TScript{"RandomThenStop", {{0, "Random", 0}, {100, "Stop", 0}}, 1000, {}},
        TScript{"RandomPressAndRelease", {{0, "Random", 0}, {80, "Random", 2}}, 1000, {"250 Random 1 0"}},
        TScript{"RandomReleaseThenStepUp",
                {{0, "Random", 0}, {80, "Random", 2}, {150, "StepUp", 0}},
                1000,
                {"150 Random 1 0"}},
        TScript{"RepeatToggleHeld",
                {{0, "Repeat", 0}, {100, "Repeat", 1}, {200, "Repeat", 2}},
                1000,
                {"250 Repeat 1 0"}},
        TScript{"LoneZeroIsMenu", {{0, "Digit", 0, 0}}, 100, {"0 Menu -1 0"}},
        TScript{"ZeroAfterDigit",
                {{0, "Digit", 0, 3}, {500, "Digit", 0, 0}},
                600,
                {"0 Digit 3 0", "500 Digit 0 0"}},
        TScript{"ZeroAfterDigitReleased",
                {{0, "Digit", 0, 3}, {100, "Digit", 2, 3}, {500, "Digit", 0, 0}},
                600,
                {"0 Digit 3 0", "100 Digit 3 2", "500 Digit 0 0"}},
        TScript{"ZeroLongAfterDigit",
                {{0, "Digit", 0, 3}, {1600, "Digit", 0, 0}},
                1700,
                {"0 Digit 3 0", "1600 Menu -1 0"}},
        TScript{"HeldStepDownRepeats",
                {{0, "StepDown", 0}, {100, "StepDown", 1}, {800, "StepDown", 2}},
                1500,
                {"0 StepDown 0 0", "100 StepDown 0 1", "500 StepDown 0 1", "648 StepDown 0 1",
                 "793 StepDown 0 1", "800 StepDown 0 2"}},
        TScript{"LostReleaseStopsRepeating",
                {{0, "StepUp", 0}, {100, "StepUp", 1}},
                3000,
                {"0 StepUp 0 0", "100 StepUp 0 1", "500 StepUp 0 1", "648 StepUp 0 1", "793 StepUp 0 1",
                 "935 StepUp 0 1", "1073 StepUp 0 1"}},
        TScript{
            "RepeatOfAnotherKeyIsDropped", {{0, "StepUp", 0}, {100, "StepDown", 1}}, 1000, {"0 StepUp 0 0"}}),
    [](const ::testing::TestParamInfo<TScript>& info) { return std::string(info.param.Name); });

TEST_F(KeyMachineTest, PlainDispatchKnowsShiftDigitAndIgnoresOtherSizes) {
    // "ShiftDigit" is not a registered command; a subclass may pass it on.
    TIpcSourceKey key{4, 0, 6, 0};
    std::vector<uint8_t> message(KivIpcLayout::MessageRecordSize(sizeof key), 0);
    auto* head = reinterpret_cast<PKivIpcMessage>(message.data());
    head->Command = m_Ipc->NameToId("ShiftDigit");
    head->Size = sizeof key;
    std::memcpy(message.data() + KivIpcLayout::MessagePayloadOffset, &key, sizeof key);
    m_Node->PassOn(head);
    // "Repeat" with its handler unbound reaches OnKeyCommand only.
    head->Command = m_Ipc->NameToId("Repeat");
    m_Node->PassOn(head);
    head->Size = 12;
    m_Node->PassOn(head);
    EXPECT_EQ(m_Form.Seen,
              (std::vector<std::string>{"0 ShiftDigit 6 0", "ShiftDigit 4 6 0", "0 Repeat 6 0"}));
}

TEST_F(KeyMachineTest, FastWindShortensTheWindRepeat) {
    m_Node->NoDeferWind = true;
    m_Node->SetFastWind(true);
    Run({"FastWind", {{0, "Wind", 0}, {100, "Wind", 1}, {900, "Wind", 2}}, 1000, {}});
    // The node's own repeats: 400 ms after the first repeat message, then
    // 150 - KivAccelerate(count, 3, 105) apart.
    std::vector<std::string> expected = {"0 Wind 0 0", "100 Wind 0 1"};
    int count = 1;
    for (int t = 500; t < 900; t += 150 - KivAccelerate(count, 3, 105)) {
        expected.push_back(std::to_string(t) + " Wind 0 1");
        ++count;
    }
    expected.push_back("900 Wind 0 2");
    EXPECT_EQ(m_Form.Seen, expected);
}

class MaxKeyAgeTest : public KivTest {};

TEST_F(MaxKeyAgeTest, TheFirstNodeReadsDeviceSetting25) {
    EXPECT_EQ(GetMaxKeyAge(), 250);
    {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(KivLinkMediaKey, true));
        reg.WriteInteger(TKivLinkMediaRegistry::ValueName(25), 40);
    }
    auto* node = new TIpcOnScreenPcGUISource(nullptr);
    EXPECT_EQ(GetMaxKeyAge(), 40);
    TObject::Free(node);
    {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(KivLinkMediaKey, true));
        reg.WriteInteger(TKivLinkMediaRegistry::ValueName(25), -5);
    }
    LoadMaxKeyAge();
    EXPECT_EQ(GetMaxKeyAge(), 40) << "a negative age is not taken";
}
