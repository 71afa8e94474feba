// The node base: a node in a peer process ("node" mode) driven from here, and
// the helpers that need no second process.

#include <gtest/gtest.h>

#include <cstring>

#include "BusTestSupport.h"
#include "Platform/System/Clock.h"
#include "SharedIpc/CustomNode.h"
#include "SharedIpc/KivTaggedArray.h"

namespace {

// Records the life-cycle notices of other nodes, and attach/detach notices.
class TDriverNode : public TCustomNode {
public:
    explicit TDriverNode(TComponent* owner) : TCustomNode(owner) {
        GetClient()->OnDispatch = TKivIpcDispatchEvent::Bind(this, &TDriverNode::Other);
    }
    bool GetOpened() const override { return m_Opened; }
    std::vector<std::string> Seen;
    bool m_Opened = false;

protected:
    void Note(const char* what, PKivIpcMessage message) {
        Seen.push_back(std::string(what) + ":" + GetIpc()->IdToName(message->Sender));
    }
    void IpcOnCreate(TObject*, PKivIpcMessage m) override { Note("OnCreate", m); }
    void IpcOnDestroy(TObject*, PKivIpcMessage m) override { Note("OnDestroy", m); }
    void IpcOnOpen(TObject*, PKivIpcMessage m) override { Note("OnOpen", m); }
    void IpcOnClose(TObject*, PKivIpcMessage m) override { Note("OnClose", m); }
    void IpcOnDied(TObject*, PKivIpcMessage m) override { Note("OnDied", m); }
    void DoOpen() override {
        m_Opened = true;
        TCustomNode::DoOpen();
    }
    void DoClose() override {
        m_Opened = false;
        TCustomNode::DoClose();
    }

private:
    void Other(TObject*, PKivIpcMessage m) {
        std::string command = GetIpc()->IdToName(m->Command);
        if (command == "OnAttach" || command == "OnDetach")
            Note(command.c_str(), m);
    }
};

class TLogSink : public TObject {
public:
    void Log(TObject*, const std::string& text) { Lines.push_back(text); }
    std::vector<std::string> Lines;
};

}  // namespace

class CustomNodeTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(m_Group);
    }
    void TearDown() override {
        for (TDriverNode* node : m_Nodes) TObject::Free(node);
        m_Nodes.clear();
        m_Ipc.reset();
        BusTest::TearDown();
    }
    TDriverNode& MakeNode(const std::string& name) {
        m_Nodes.push_back(new TDriverNode(nullptr));
        m_Nodes.back()->GetClient()->SetClientName(name);
        m_Nodes.back()->SetIpc(m_Ipc.get());
        return *m_Nodes.back();
    }
    uint32_t Id(const std::string& name) { return m_Ipc->NameToId(name); }
    std::vector<std::string> From(const TDriverNode& node, const std::string& sender) {
        std::vector<std::string> list;
        for (auto& s : node.Seen)
            if (s.size() > sender.size() && s.compare(s.size() - sender.size(), sender.size(), sender) == 0)
                list.push_back(s.substr(0, s.size() - sender.size() - 1));
        return list;
    }

    std::unique_ptr<TKivIpc> m_Ipc;
    std::vector<TDriverNode*> m_Nodes;
};

TEST_F(CustomNodeTest, ANodeInAnotherProcessAnswersTheStandardCommands) {
    ASSERT_TRUE(m_Ipc->Open());
    TDriverNode& driver = MakeNode("Driver");
    ASSERT_TRUE(driver.GetAttached());
    int peer = StartPeer("node");
    WaitPeer(peer, "ready attached=1");
    uint32_t node = Id("PeerNode");
    ASSERT_TRUE(Pump([&] { return From(driver, "PeerNode").size() >= 2; }));

    // "Version" is published on attach; "Active" once the node opens.
    TKivNodeVersion version{};
    ASSERT_TRUE(driver.GetProperty(node, Id("Version"), &version, sizeof version));
    EXPECT_EQ(version.Major, 1);
    EXPECT_EQ(version.Minor, 2);
    EXPECT_EQ(version.Build, 3);
    int32_t active = -1;
    EXPECT_FALSE(driver.GetProperty(node, Id("Active"), &active, sizeof active));

    // "Create" as a call gets an empty reply; as a notification, "OnCreate" to
    // the sender.
    uint8_t buffer[8];
    std::memset(buffer, 0xFF, sizeof buffer);
    EXPECT_TRUE(driver.CallFixed(node, Id("Create"), nullptr, buffer, sizeof buffer));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), std::vector<uint8_t>(8, 0));
    driver.GetClient()->Notify(node, Id("Create"), nullptr, 0);

    // "Open" opens it; a second "Open" is answered with one "OnOpen" to us.
    driver.GetClient()->Notify(node, Id("Open"), nullptr, 0);
    WaitPeer(peer, "opened");
    driver.GetClient()->Notify(node, Id("Open"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return From(driver, "PeerNode").size() >= 5; }));
    ASSERT_TRUE(driver.GetProperty(node, Id("Active"), &active, sizeof active));
    EXPECT_EQ(active, 1);
    // A 4-byte property into a 12-byte buffer: the rest is zero.
    int32_t wide[3] = {-1, -1, -1};
    ASSERT_TRUE(driver.GetProperty(node, Id("Active"), wide, sizeof wide));
    EXPECT_EQ(wide[0], 1);
    EXPECT_EQ(wide[1], 0);
    EXPECT_EQ(wide[2], 0);

    // Keys: the 20-byte record reaches the event, which handles Enter only.
    EXPECT_TRUE(driver.SendKeyDown(node, 13, 7, 0, 0, 99));
    EXPECT_FALSE(driver.SendKeyDown(node, 65, 0, 0, 0, 0));
    WaitPeer(peer, "key 13 7 99");
    WaitPeer(peer, "key 65");
    // 19 bytes are not a key record: the event is not called, the reply is 0.
    TKivKeyRecord record{13, 0, 0, 0, 0};
    int32_t answer[5] = {-1, -1, -1, -1, -1};
    EXPECT_TRUE(driver.CallFixed(node, Id("KeyDown"), &record, answer, 19));
    EXPECT_EQ(answer[0], 0);
    // A command the base answers with nothing: the buffer is all zero.
    std::memset(answer, 0xFF, sizeof answer);
    EXPECT_TRUE(driver.CallFixed(node, Id("OnOpen"), &record, answer, sizeof answer));
    EXPECT_EQ(std::vector<int32_t>(answer, answer + 5), std::vector<int32_t>(5, 0));
    EXPECT_FALSE(driver.SendKeyUp(node, 13, 0, 0, 0, 0));  // no OnKeyUp handler: not handled

    driver.GetClient()->Notify(node, Id("Close"), nullptr, 0);
    WaitPeer(peer, "closed");
    std::ofstream(Status(peer) + ".quit").put('q');
    ASSERT_TRUE(Pump(
        [&] { return !From(driver, "PeerNode").empty() && From(driver, "PeerNode").back() == "OnDetach"; }));
    std::string text = PeerText(peer);
    EXPECT_EQ(text.find("key 13 0 0"), std::string::npos);  // the 19-byte record

    std::vector<std::string> expected = {"OnAttach", "OnCreate", "OnCreate",  "OnOpen",
                                         "OnOpen",   "OnClose",  "OnDestroy", "OnDetach"};
    EXPECT_EQ(From(driver, "PeerNode"), expected);
    EXPECT_FALSE(driver.GetProperty(node, Id("Active"), &active, sizeof active));  // gone with the client
}

TEST_F(CustomNodeTest, NodesMadeInOneMillisecondHaveDifferentNames) {
    Platform::TFakeClock clock(1000);
    Platform::SetClock(&clock);
    TDriverNode* first = new TDriverNode(nullptr);
    TDriverNode* second = new TDriverNode(nullptr);
    std::string a = first->GetClient()->GetClientName();
    std::string b = second->GetClient()->GetClientName();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(a.substr(24), "000003E8");          // the tick
    EXPECT_EQ(a.substr(0, 16), b.substr(0, 16));  // same process and thread
    TObject::Free(first);
    TObject::Free(second);
    Platform::SetClock(nullptr);
}

TEST_F(CustomNodeTest, LocalLifeCycleAndHelpers) {
    TLogSink sink;
    TDriverNode& node = MakeNode("Local");
    node.OnLog = TKivNodeLogEvent::Bind(&sink, &TLogSink::Log);
    node.LogFmt("%d items", {3});
    node.LogFmt("%s and %s", {"one"});
    EXPECT_EQ(sink.Lines, (std::vector<std::string>{"3 items", "Illegal Format String: %s and %s"}));

    // Detached: every helper answers false.
    int32_t value = 0;
    EXPECT_FALSE(node.GetAttached());
    EXPECT_FALSE(node.SetProperty(1, 2, &value, 4));
    EXPECT_FALSE(node.GetProperty(1, 2, &value, 4));
    EXPECT_FALSE(node.CallFixed(1, 2, nullptr, &value, 4));
    EXPECT_FALSE(node.SendKeyDown(1, 13, 0, 0, 0, 0));
    EXPECT_FALSE(node.SetPropertyAndNotifyByType(1, 2, 3, 0, &value, 4));

    // Opening the bus attaches the node: "Version" is published.
    ASSERT_TRUE(m_Ipc->Open());
    ASSERT_TRUE(node.GetAttached());
    TDriverNode& watcher = MakeNode("Watcher");
    watcher.GetClient()->SetClientTypes("Gui");
    node.SetVersion(4, 5, 6);
    TKivNodeVersion version{};
    ASSERT_TRUE(watcher.GetProperty(Id("Local"), Id("Version"), &version, sizeof version));
    EXPECT_EQ(version.Build, 6);
    node.Open();
    EXPECT_TRUE(node.GetOpened());
    int32_t progress = 42;
    EXPECT_TRUE(node.SetPropertyAndNotifyByType(node.GetClient()->GetNameId(), Id("GUI"), Id("OnGUI"),
                                                Id("Gui"), &progress, 4));
    ASSERT_TRUE(Pump([&] { return From(watcher, "Local") == std::vector<std::string>{"OnOpen"}; }));
    node.Close();
    EXPECT_FALSE(node.GetOpened());
    m_Ipc->Close();  // detaches: DoDestroy
    EXPECT_FALSE(node.GetAttached());
}

TEST(KivTaggedArrayTest, ChecksTagsAndReleasesEveryBlockItLetsGo) {
    struct TReleases : TObject {
        std::vector<std::pair<void*, uint32_t>> Seen;
        void Release(TObject*, void* block, uint32_t size) { Seen.emplace_back(block, size); }
    } releases;
    TKivTaggedArray array;
    array.OnRelease = TKivTaggedArrayReleaseEvent::Bind(&releases, &TReleases::Release);
    uint32_t good[4] = {16 ^ TKivTaggedArray::Tag, 1, 2, 3};
    EXPECT_EQ(good[0], 0x42544157u);
    array.SetContents(good, 16);
    EXPECT_EQ(array.GetBlock(), good);
    EXPECT_EQ(array.GetSize(), 16u);

    // Replacing first releases the previous block; a refused block is handed
    // back too and leaves the array empty.
    uint32_t bad[5] = {16 ^ TKivTaggedArray::Tag, 0, 0, 0, 0};
    try {
        array.SetContents(bad, 20);
        ADD_FAILURE() << "accepted";
    } catch (const EKivFatal& e) {
        EXPECT_STREQ(e.what(), "TKivTaggedArray.Update: Invalid contents");
    }
    EXPECT_EQ(array.GetBlock(), nullptr);
    ASSERT_EQ(releases.Seen.size(), 2u);
    EXPECT_EQ(releases.Seen[0].first, good);
    EXPECT_EQ(releases.Seen[1].first, bad);
    EXPECT_THROW(array.SetContents(nullptr, 0), EKivFatal);  // an empty property
    EXPECT_THROW(array.SetContents(good, 3), EKivFatal);
    EXPECT_EQ(array.GetSize(), 0u);

    array.SetContents(good, 16);
    array.Lock();
    try {
        array.Clear();
        ADD_FAILURE() << "cleared";
    } catch (const EKivFatal& e) {
        EXPECT_STREQ(e.what(), "TKivTaggedArray.Clear: Contents locked");
    }
    array.Unlock();
    releases.Seen.clear();
    array.Clear();
    EXPECT_EQ(releases.Seen.size(), 1u);
}
