// The virtual device: the display lines of a status and their turns on the
// fake clock, and against a source node in this process the open, active and
// focused states, the function-key events, the keys it sends and the window
// it brings to the front.

#include "Player/Sources/VirtualDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "SharedIpc/KivIPC.h"

namespace {

class TDeviceEvents : public TObject {
public:
    void Text(TObject*, const std::string& text) { Texts.push_back(text); }
    void Info(TObject*, bool state) { Keys.push_back(std::string("Info ") + (state ? "1" : "0")); }
    void Random(TObject*, bool state) { Keys.push_back(std::string("Random ") + (state ? "1" : "0")); }
    void Scan(TObject*, bool state) { Keys.push_back(std::string("Scan ") + (state ? "1" : "0")); }
    void Focus(TObject*) { ++FocusChanges; }
    void Bind(TVirtualDevice& device) {
        device.OnDisplayText = TDeviceTextEvent::Bind(this, &TDeviceEvents::Text);
        device.OnInfo = TDeviceStateEvent::Bind(this, &TDeviceEvents::Info);
        device.OnRandom = TDeviceStateEvent::Bind(this, &TDeviceEvents::Random);
        device.OnScan = TDeviceStateEvent::Bind(this, &TDeviceEvents::Scan);
        device.OnFocusChanged = TNotifyEvent::Bind(this, &TDeviceEvents::Focus);
    }
    std::vector<std::string> Texts;
    std::vector<std::string> Keys;
    int FocusChanges = 0;
};

TSourceStatus Status(int32_t activity, int32_t position, int32_t media, const std::string& formatted = "",
                     int32_t random = -1) {
    TSourceStatus status{};
    status.Activity = activity;
    status.Position = position;
    status.MediaPosition = media;
    status.Random = random;
    status.FormattedLength = static_cast<uint8_t>(formatted.size());
    std::memcpy(status.Formatted, formatted.data(), formatted.size());
    return status;
}

// A source node that records the keys it gets.
class TFakeSource : public TCustomNode {
public:
    explicit TFakeSource(const std::string& name) : TCustomNode(nullptr) {
        GetClient()->SetClientName(name);
        GetClient()->SetClientTypes("Source;RbSource");
        for (const char* key : {"Info", "Random", "Record", "Scan", "Language"})
            GetClient()->AddCommand(key, TKivIpcDispatchEvent::Bind(this, &TFakeSource::Key));
        GetClient()->AddCommand("Minimize", TKivIpcDispatchEvent::Bind(this, &TFakeSource::Minimize));
    }
    bool GetOpened() const override { return m_Opened; }
    void Key(TObject*, PKivIpcMessage message) {
        auto key = RecordFromPayload<TSourceKey>(KivIpcLayout::MessagePayload(message));
        Keys.push_back(GetIpc()->IdToName(message->Command) + " " + std::to_string(key.Sender) + " " +
                       std::to_string(key.Target) + " " + std::to_string(key.Extra) + " " +
                       std::to_string(key.Key));
    }
    void Minimize(TObject* sender, PKivIpcMessage message) {
        Keys.push_back("Minimize");
        static_cast<TKivIpcClient*>(sender)->Reply(message, nullptr, 0);
    }
    // Sends a command to the device's proxy as this source.
    void Tell(TVirtualDevice& device, const char* command, const void* data, uint32_t size) {
        GetClient()->Notify(device.GetProxy()->GetClient()->GetNameId(), GetIpc()->NameToId(command), data,
                            size);
    }
    std::vector<std::string> Keys;

protected:
    void DoOpen() override {
        m_Opened = true;
        TCustomNode::DoOpen();
    }
    void DoClose() override {
        m_Opened = false;
        TCustomNode::DoClose();
    }

private:
    bool m_Opened = false;
};

bool Pump(const std::function<bool()>& done) {
    uint64_t deadline = Platform::MonotonicTicks() + 20000;
    while (Platform::MonotonicTicks() < deadline) {
        Platform::ProcessMessages();
        if (done())
            return true;
        Platform::WaitMessage(10);
    }
    return done();
}

}  // namespace

// What a status shows: one line or the lines that take turns.
TEST(VirtualDeviceTextTest, StatusBecomesTheDisplayLines) {
    struct TCase {
        const char* DisplayName;
        TSourceStatus Record;
        std::vector<std::string> Lines;
    };
    const TCase cases[] = {
        {"CD", Status(5, 3, 0), {"RECORD", "CD 3"}},
        {"CD", Status(0, 5, 2), {"CD-2 5"}},
        {"CD", Status(5, 5, 2), {"RECORD", "CD-2 5"}},
        {"CD", Status(0, 4, 0), {"CD 4"}},
        {"CD", Status(0, 0, 0), {"CD"}},
        {"CD", Status(5, 0, 3), {"RECORD", "CD"}},
        {"CD", Status(0, 0, 3, "  Track 7 "), {"Track 7"}},
        {"CD", Status(0, -1, 0, "   "), {"CD"}},
        {"Radio", Status(3, 9, 1), {"Radio >>"}},
        {"Radio", Status(4, 9, 1), {"<< Radio"}},
        {"V.DECK", Status(7, 0, 0), {"LOAD", "DISC"}},
        {"A.DECK2", Status(7, 0, 0), {"LOAD", "DISC"}},
        {"My Tape", Status(7, 0, 0), {"LOAD", "TAPE"}},
        {"TAPE 2", Status(7, 0, 0), {"LOAD", "TAPE"}},
        {"ÉtApE", Status(7, 0, 0), {"LOAD", "TAPE"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.DisplayName + std::string(" activity ") + std::to_string(c.Record.Activity));
        TVirtualDevice device(nullptr, "Cd", TSourceKind::Rb);
        TDeviceEvents events;
        events.Bind(device);
        device.SetDisplayName(c.DisplayName);
        device.ShowStatus(c.Record);
        EXPECT_EQ(device.GetLines(), c.Lines);
        ASSERT_EQ(events.Texts.size(), 1u);
        EXPECT_EQ(events.Texts[0], c.Lines[0]);
        EXPECT_EQ(device.GetCycling(), c.Lines.size() > 1);
    }
}

// Two lines take turns every 1500 ms; a loading source settles on
// "<name> <>" after the sixth turn; a new status stops the turns.
TEST(VirtualDeviceTextTest, LinesTakeTurnsOnTheClock) {
    Platform::TScopedFakeClock clock;
    TVirtualDevice device(nullptr, "Cd", TSourceKind::Rb);
    TDeviceEvents events;
    events.Bind(device);
    device.SetDisplayName("CD");
    auto tick = [&](uint32_t ms) {
        clock->Advance(ms);
        Platform::ProcessMessages();
    };

    device.ShowStatus(Status(5, 3, 0));
    tick(1499);
    EXPECT_EQ(events.Texts, (std::vector<std::string>{"RECORD"}));
    tick(1);
    tick(1500);
    tick(1500);
    EXPECT_EQ(events.Texts, (std::vector<std::string>{"RECORD", "CD 3", "RECORD", "CD 3"}));

    events.Texts.clear();
    device.ShowStatus(Status(7, 0, 0));
    for (int i = 0; i < 8; ++i) tick(1500);
    EXPECT_EQ(events.Texts,
              (std::vector<std::string>{"LOAD", "DISC", "LOAD", "DISC", "LOAD", "DISC", "CD <>"}));
    EXPECT_FALSE(device.GetCycling());

    events.Texts.clear();
    device.ShowStatus(Status(5, 3, 0));
    device.ShowStatus(Status(0, 4, 0));
    tick(3000);
    EXPECT_EQ(events.Texts, (std::vector<std::string>{"RECORD", "CD 4"}));
}

class VirtualDeviceBusTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(std::string("Device.") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(m_Ipc->Open());
        m_Source = new TFakeSource("RbCd");
        m_Source->SetIpc(m_Ipc.get());
        m_Stranger = new TFakeSource("RbRadio");
        m_Stranger->SetIpc(m_Ipc.get());
        m_Device = std::make_unique<TVirtualDevice>(m_Ipc.get(), "Cd", TSourceKind::Rb);
        m_Device->SetDisplayName("CD");
        m_Events.Bind(*m_Device);
    }
    void TearDown() override {
        m_Device.reset();
        TObject::Free(m_Source);
        TObject::Free(m_Stranger);
        m_Ipc.reset();
        KivTest::TearDown();
    }
    void OpenAndFocus() {
        m_Source->Open();
        ASSERT_TRUE(Pump([&] { return m_Device->GetOpened(); }));
        m_Device->SetActive(true);
        m_Device->SetFocused(true);
        ASSERT_TRUE(m_Device->GetFocused());
    }
    void SendGui(TFakeSource& from, int32_t view, uint32_t size = TVirtualDevice::GuiSize) {
        std::vector<int32_t> gui(size / 4 + 1, 0);
        gui[3] = view;
        from.Tell(*m_Device, "OnGUI", gui.data(), size);
    }

    std::unique_ptr<TKivIpc> m_Ipc;
    TFakeSource* m_Source = nullptr;
    TFakeSource* m_Stranger = nullptr;
    std::unique_ptr<TVirtualDevice> m_Device;
    TDeviceEvents m_Events;
};

// Active and focused follow only an open source; the source's close
// deactivates and unfocuses.
TEST_F(VirtualDeviceBusTest, StatesFollowTheOpenSource) {
    m_Device->SetActive(true);
    EXPECT_FALSE(m_Device->GetActive());
    OpenAndFocus();
    EXPECT_EQ(m_Events.FocusChanges, 1);
    m_Source->Close();
    ASSERT_TRUE(Pump([&] { return !m_Device->GetOpened(); }));
    EXPECT_FALSE(m_Device->GetActive());
    EXPECT_FALSE(m_Device->GetFocused());
    EXPECT_EQ(m_Events.FocusChanges, 2);
}

// Info and Scan light and go out on transitions of the view state while
// focused; Random follows the status unless it is -1 and "OnRandom"; a
// stranger's or a short "OnGUI" changes nothing.
TEST_F(VirtualDeviceBusTest, FunctionKeysFollowTheSourceWhileFocused) {
    m_Source->Open();
    ASSERT_TRUE(Pump([&] { return m_Device->GetOpened(); }));
    SendGui(*m_Source, 1);  // not focused: remembered, no event
    ASSERT_TRUE(Pump([&] { return m_Device->GetGui()[3] == 1; }));
    m_Device->SetActive(true);
    m_Device->SetFocused(true);

    SendGui(*m_Stranger, 2);
    SendGui(*m_Source, 2, TVirtualDevice::GuiSize - 4);
    SendGui(*m_Source, 2);
    SendGui(*m_Source, 2);
    SendGui(*m_Source, 0);
    SendGui(*m_Source, 1);
    ASSERT_TRUE(Pump([&] { return m_Events.Keys.size() >= 4; }));
    m_Device->ShowStatus(Status(0, 1, 0, "", -1));
    m_Device->ShowStatus(Status(0, 1, 0, "", 1));
    m_Device->ShowStatus(Status(0, 1, 0, "", 0));
    uint8_t on = 1;
    m_Stranger->Tell(*m_Device, "OnRandom", &on, 1);
    m_Source->Tell(*m_Device, "OnRandom", &on, 0);
    m_Source->Tell(*m_Device, "OnRandom", &on, 1);
    ASSERT_TRUE(Pump([&] { return m_Events.Keys.size() >= 7; }));
    EXPECT_EQ(m_Events.Keys, (std::vector<std::string>{"Info 0", "Scan 1", "Scan 0", "Info 1", "Random 1",
                                                       "Random 0", "Random 1"}));
}

// The function keys go to the source with {0, its id, 0, 0}; "Minimize" is
// a call that the source answers.
TEST_F(VirtualDeviceBusTest, SendsTheFunctionKeysToTheSource) {
    OpenAndFocus();
    m_Device->SendInfo();
    m_Device->SendRandom();
    m_Device->SendRecord();
    m_Device->SendScan();
    m_Device->SendSound();
    EXPECT_TRUE(m_Device->Minimize());
    ASSERT_TRUE(Pump([&] { return m_Source->Keys.size() >= 6; }));
    std::string id = std::to_string(m_Ipc->NameToId("RbCd"));
    EXPECT_EQ(m_Source->Keys,
              (std::vector<std::string>{"Minimize", "Info 0 " + id + " 0 0", "Random 0 " + id + " 0 0",
                                        "Record 0 " + id + " 0 0", "Scan 0 " + id + " 0 0",
                                        "Language 0 " + id + " 0 0"}));
}

// The foreground goes to the window the source named only while that window
// exists; a source without one (int 0 or int 4 zero) has none to activate.
TEST_F(VirtualDeviceBusTest, ActivatesOnlyALiveWindow) {
    Platform::Windowing::THeadlessBackend backend;
    Platform::Windowing::SetBackend(&backend);
    auto window = backend.AddForeignWindow({"TRadioForm", "Radio"});
    auto other = backend.AddForeignWindow({"TOther", "Other"});
    OpenAndFocus();
    std::vector<int32_t> gui(20, 0);
    gui[0] = 1;
    gui[4] = static_cast<int32_t>(window);
    m_Source->Tell(*m_Device, "OnGUI", gui.data(), 80);
    ASSERT_TRUE(Pump([&] { return m_Device->GetGui()[4] != 0; }));
    EXPECT_FALSE(m_Device->HasWindow());
    EXPECT_TRUE(m_Device->ActivateWindow());
    EXPECT_EQ(backend.GetForegroundWindow(), window);

    backend.SetForegroundWindow(other);
    backend.RemoveForeignWindow(window);
    EXPECT_FALSE(m_Device->ActivateWindow());
    EXPECT_EQ(backend.GetForegroundWindow(), other);
    Platform::Windowing::SetBackend(nullptr);
}
