// The browser's source node against the player front end's "SourceControl"
// played by a peer process (Peer/NodesPeer.cpp): the command table with its
// sizes and replies, the open and close acknowledgements, the order of the
// records published on opening and the golden bytes of "Status".

#include "Browser/Nodes/IpcSource.h"

#include <gtest/gtest.h>

#include "Browser/Nodes/IpcPcGUISource.h"
#include "NodesBusTest.h"

namespace {

class TEvents : public TObject {
public:
    void Record(TObject*, std::span<const uint8_t> data) {
        Fired.push_back("record " + std::to_string(data.size()));
    }
    void Reactivate(TObject*, int32_t value, std::span<const uint8_t>) {
        Fired.push_back("Reactivate " + std::to_string(value));
    }
    void Hide(TObject*, std::span<const uint8_t>, int32_t& result) {
        Fired.push_back("Hide");
        result = 5;
    }
    void Key(TObject*, int32_t sender, int32_t extra, int32_t phase) {
        Fired.push_back("Key " + std::to_string(sender) + " " + std::to_string(extra) + " " +
                        std::to_string(phase));
    }
    void Log(TObject*, const std::string& text) { Logs.push_back(text); }
    void Open(TObject*) {
        Fired.push_back("Open mode " + std::to_string(Node->GetActivationMode()));
        Node->SetOpened(KeepClosed ? 0 : 1);
    }

    TIpcSource* Node = nullptr;
    bool KeepClosed = false;
    std::vector<std::string> Fired;
    std::vector<std::string> Logs;
};

}  // namespace

class IpcSourceTest : public NodesBusTest {
protected:
    void SetUp() override {
        NodesBusTest::SetUp();
        m_SavedMaxKeyAge = GetMaxKeyAge();
        // A loaded machine may take long to deliver; the age rule has its own tests.
        SetMaxKeyAge(600000);
        m_Tester = std::make_unique<TKivIpcClient>(nullptr);
        m_Tester->SetClientName("Tester");
        m_Tester->SetIpc(m_Ipc.get());
    }
    void TearDown() override {
        if (m_Node)
            TObject::Free(m_Node);
        m_Tester.reset();
        SetMaxKeyAge(m_SavedMaxKeyAge);
        NodesBusTest::TearDown();
    }
    void Bind(TIpcSource* node) {
        m_Node = node;
        m_Events.Node = node;
        for (TIpcSourceRecordEvent* e :
             {&node->OnPicture, &node->OnDisplay, &node->OnVideo, &node->OnAudio, &node->OnPlayFile})
            *e = TIpcSourceRecordEvent::Bind(&m_Events, &TEvents::Record);
        node->OnReactivate = TIpcSourceReactivateEvent::Bind(&m_Events, &TEvents::Reactivate);
        node->OnHide = TIpcSourceHideEvent::Bind(&m_Events, &TEvents::Hide);
        node->OnStepUp = TIpcSourceKeyEvent::Bind(&m_Events, &TEvents::Key);
        node->OnLog = TKivNodeLogEvent::Bind(&m_Events, &TEvents::Log);
        node->SetIpc(m_Ipc.get());
    }
    std::string Property(const std::string& client, const std::string& name) {
        void* data = nullptr;
        uint32_t size = 0;
        std::string bytes;
        if (m_Ipc->GetProperty(Id(client), Id(name), data, size) && data)
            bytes.assign(static_cast<const char*>(data), size);
        TKivIpc::FreeData(data);
        return bytes;
    }
    // The peer's replies so far.
    size_t Replies(int peer) { return Lines(peer, "Reply ").size(); }
    std::string CallFromControl(int peer, const std::string& target, const std::string& command,
                                const std::string& payload) {
        size_t before = Replies(peer);
        Do("SourceControl", "call", target, command, payload, *m_Tester);
        EXPECT_TRUE(Pump([&] { return Replies(peer) > before; })) << command;
        std::vector<std::string> replies = Lines(peer, "Reply ");
        return replies.empty() ? "" : replies.back();
    }
    // Notifications the peer's SourceControl got of these commands, in order.
    std::vector<std::string> Heard(int peer, std::initializer_list<const char*> commands) {
        std::vector<std::string> heard;
        for (const std::string& line : Lines(peer, "SourceControl "))
            for (const char* command : commands)
                if (line.rfind(std::string("SourceControl ") + command + " ", 0) == 0)
                    heard.push_back(line);
        return heard;
    }

    std::unique_ptr<TKivIpcClient> m_Tester;
    TIpcSource* m_Node = nullptr;
    TEvents m_Events;
    int32_t m_SavedMaxKeyAge = 250;
};

struct TCommandCase {
    const char* Command;
    uint32_t Size;
    const char* Reply;  // "<answered> <size> <hex>" as the caller saw it
    const char* Event;  // what the node's events saw ("" nothing)
};

TEST_F(IpcSourceTest, CommandsTakeTheirSizesAndReplyAsTheTableSays) {
    int peer = Peer({"roles=control"}, {"SourceControl"});
    Bind(TIpcPcGUISource::CreateNamed(nullptr, "VaZozur"));
    ASSERT_TRUE(Pump([&] { return m_Node->GetAttached(); }));
    m_Node->SetPicture({1, 2, 3});
    m_Events.Fired.clear();
    const TCommandCase cases[] = {
        {"Picture", 11, "1 0 -", ""},
        {"Picture", 12, "1 12 010000000200000003000000", "record 12"},
        {"Picture", 13, "1 0 -", ""},
        {"Display", 12, "1 12 000000000000000000000000", "record 12"},
        {"Video", 8, "1 8 0000000000000000", "record 8"},
        {"Audio", 7, "1 0 -", ""},
        {"Audio", 8, "1 8 0000000000000000", "record 8"},
        {"StepUp", 16, "1 0 -", "Key 0 0 0"},
        {"StepUp", 15, "1 0 -", ""},
        {"StepUp", 20, "1 0 -", ""},
        {"Reactivate", 28, "1 0 -", ""},
        {"Reactivate", 29, "1 0 -", "Reactivate 0"},
        {"Reactivate", 30, "1 0 -", ""},
        {"Hide", 7, "1 0 -", ""},
        {"Hide", 8, "1 4 05000000", "Hide"},
        {"PlayFile", 255, "1 0 -", ""},
        {"PlayFile", 256, "1 0 -", "record 256"},
        {"Open", 24, "1 0 -", ""},
        {"Open", 26, "1 0 -", ""},
        {"Open", 25, "1 12 000000000100000000000000", ""},
    };
    for (const TCommandCase& c : cases) {
        m_Events.Fired.clear();
        size_t logs = m_Events.Logs.size();
        std::string reply = CallFromControl(peer, "VaZozur", c.Command, std::string(c.Size, '\0'));
        EXPECT_EQ(reply, std::string("Reply ") + c.Command + " " + c.Reply) << c.Command << " " << c.Size;
        std::string fired = m_Events.Fired.empty() ? "" : m_Events.Fired.front();
        EXPECT_EQ(fired, c.Event) << c.Command << " " << c.Size;
        if (std::string(c.Command) == "StepUp" && c.Size != 16) {
            EXPECT_EQ(m_Events.Logs.size(), logs) << "a key of the wrong size writes no log line";
        }
    }
    EXPECT_TRUE(m_Node->GetOpened());
    EXPECT_EQ(m_Events.Logs.front().find("UpdatePicture\n  Contrast: 1; Brightness: 2; Color: 3"), 0u);
}

TEST_F(IpcSourceTest, OpenPublishesEveryRecordInOrderThenAcknowledges) {
    int peer = Peer({"roles=control"}, {"SourceControl"});
    auto* node = new TIpcPcSource(nullptr);
    node->GetClient()->SetClientName("PhotoSource");
    node->TCustomNode::OnOpen = TNotifyEvent::Bind(&m_Events, &TEvents::Open);
    Bind(node);
    EXPECT_EQ(node->GetClient()->GetClientTypes(), "PcSource;Source");

    // An empty payload opens with the default activation record.
    Do("SourceControl", "notify", "PhotoSource", "Open", "", *m_Tester);
    ASSERT_TRUE(Pump([&] { return Heard(peer, {"OnOpen"}).size() == 1; }));
    EXPECT_EQ(m_Events.Fired, std::vector<std::string>{"Open mode -1"});
    std::vector<std::string> heard =
        Heard(peer, {"OnPicture", "OnVideo", "OnDisplay", "OnAudio", "OnStatus", "OnOpen"});
    ASSERT_EQ(heard.size(), 6u);
    const char* order[] = {"OnPicture", "OnVideo", "OnDisplay", "OnAudio", "OnStatus", "OnOpen"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(heard[i].find(std::string("SourceControl ") + order[i]), 0u) << heard[i];
    EXPECT_EQ(heard[5], "SourceControl OnOpen PhotoSource 12 000000000100000000000000");
    EXPECT_EQ(Property("PhotoSource", "Active"), Int32s({1}));
    EXPECT_EQ(Property("PhotoSource", "Version"), Int32s({0, 4, 1}));

    // Already open, as a notification: the sender hears it again; as a call: the reply says so.
    std::string record = Int32s({3, 0, 0}) + std::string(13, '\0');
    Do("SourceControl", "notify", "PhotoSource", "Open", record, *m_Tester);
    ASSERT_TRUE(Pump([&] { return Heard(peer, {"OnOpen"}).size() == 2; }));
    EXPECT_EQ(Heard(peer, {"OnOpen"})[1], "SourceControl OnOpen PhotoSource 12 000000000100000000000000");
    EXPECT_EQ(m_Events.Fired.back(), "Open mode 3");
    EXPECT_EQ(CallFromControl(peer, "PhotoSource", "Open", record),
              "Reply Open 1 12 000000000100000000000000");

    // Close: every client hears it once; a second close tells only the sender.
    Do("SourceControl", "notify", "PhotoSource", "Close", Int32s({4, 9}), *m_Tester);
    ASSERT_TRUE(Pump([&] { return Heard(peer, {"OnClose"}).size() == 1; }));
    EXPECT_EQ(Heard(peer, {"OnClose"})[0], "SourceControl OnClose PhotoSource 4 01000000");
    EXPECT_EQ(Hex(std::string(node->GetCloseRecord().begin(), node->GetCloseRecord().end())),
              "0400000009000000");
    EXPECT_EQ(CallFromControl(peer, "PhotoSource", "Close", ""), "Reply Close 1 4 01000000");
    EXPECT_EQ(Hex(std::string(node->GetCloseRecord().begin(), node->GetCloseRecord().end())),
              "ffffffff00000000");

    // A form that keeps the node closed: the open is answered with 0, and a
    // notification gets "OnOpen" 0 back.
    m_Events.KeepClosed = true;
    EXPECT_EQ(CallFromControl(peer, "PhotoSource", "Open", record),
              "Reply Open 1 12 000000000000000000000000");
    Do("SourceControl", "notify", "PhotoSource", "Open", record, *m_Tester);
    ASSERT_TRUE(Pump([&] { return Heard(peer, {"OnOpen"}).size() == 3; }));
    EXPECT_EQ(Heard(peer, {"OnOpen"})[2], "SourceControl OnOpen PhotoSource 12 000000000000000000000000");
    EXPECT_EQ(Heard(peer, {"OnStatus"}).size(), 1u);
}

TEST_F(IpcSourceTest, StatusAndGuiRecordsHaveTheirGoldenBytes) {
    int peer = Peer({"roles=control"}, {"SourceControl"});
    auto* node = TIpcPcGUISource::CreateNamed(nullptr, "VaZozur");
    Bind(node);
    ASSERT_TRUE(Pump([&] { return node->GetAttached(); }));
    EXPECT_EQ(node->GetClient()->GetClientTypes(), "VaZozur;PcSource;Source");

    // 254 letters and a two-byte character: the character does not fit and goes whole.
    TIpcSourceStatus status{};
    status.Position = 1;
    status.MediaPosition = 2;
    status.Activity = 3;
    status.Blanking = 4;
    status.Tuning = 5;
    status.RecordingSource = 6;
    status.RecordingTarget = 7;
    status.Random = 8;
    status.SetFormatted(std::string(254, 'a') + "\xc3\xa9");
    node->SetStatus(status);
    std::string golden = Int32s({1, 2, 3, 4, 5, 6, 7, 8}) + std::string(1, '\xfe') + std::string(254, 'a') +
                         std::string(1, '\0');
    ASSERT_EQ(golden.size(), 288u);
    ASSERT_TRUE(Pump([&] { return Heard(peer, {"OnStatus"}).size() == 1; }));
    EXPECT_EQ(Heard(peer, {"OnStatus"})[0], "SourceControl OnStatus VaZozur 288 " + Hex(golden));
    EXPECT_NE(m_Events.Logs.back().find("Random: 8; Formatted: aaa"), std::string::npos);

    // A text that fits keeps its last character whole.
    status.SetFormatted(std::string(253, 'b') + "\xc3\xa9");
    EXPECT_EQ(status.FormattedLength, 255);
    EXPECT_EQ(status.GetFormatted(), std::string(253, 'b') + "\xc3\xa9");

    // "GUI": offset 0 follows the panes and the view flag.
    node->Gui().Panes = 2;
    node->Gui().MainWindow = 0x1234;
    node->PublishGui();
    node->Gui().Panes = 0;
    node->PublishGui();
    node->SetGuiViewShown(1);
    node->SetGuiViewShown(1);  // unchanged: not published again
    ASSERT_TRUE(Pump([&] { return Heard(peer, {"OnGUI"}).size() == 3; }));
    std::vector<std::string> gui = Heard(peer, {"OnGUI"});
    std::string tail(60, '\0');
    EXPECT_EQ(gui[0], "SourceControl OnGUI VaZozur 80 " + Hex(Int32s({1, 0, 2, 0, 0x1234}) + tail));
    EXPECT_EQ(gui[1], "SourceControl OnGUI VaZozur 80 " + Hex(Int32s({0, 0, 0, 0, 0x1234}) + tail));
    EXPECT_EQ(gui[2], "SourceControl OnGUI VaZozur 80 " + Hex(Int32s({1, 0, 0, 1, 0x1234}) + tail));

    node->FileCopyProgress() = {40, 2};
    node->PublishFileCopyProgress();
    ASSERT_TRUE(Pump([&] { return Heard(peer, {"OnipcFileCopyProgress"}).size() == 1; }));
    EXPECT_EQ(Heard(peer, {"OnipcFileCopyProgress"})[0],
              "SourceControl OnipcFileCopyProgress VaZozur 8 " + Hex(Int32s({40, 2})));
}

TEST_F(IpcSourceTest, KeySendersWithoutTargetReachSourceControl) {
    int peer = Peer({"roles=control"}, {"SourceControl"});
    auto* node = new TIpcPcSource(nullptr);
    Bind(node);
    ASSERT_TRUE(Pump([&] { return node->GetAttached(); }));
    // The call waits for the peer, which answers 1 (handled).
    EXPECT_TRUE(node->SendKeyDown(0, 13, 2, 3, 4, 5));
    std::vector<std::string> keys = Lines(peer, "SourceControl KeyDown");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_NE(keys[0].find(" 20 " + Hex(Int32s({13, 2, 3, 4, 5})) + " call"), std::string::npos) << keys[0];
}
