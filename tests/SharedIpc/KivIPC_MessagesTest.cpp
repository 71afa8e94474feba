// Notifications, calls, properties, monitor copies and clients across real
// processes: this test process is one member, peers in "bus" mode the others.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "BusTestSupport.h"
#include "TestIpc.h"
#include "Wait.h"

class KivIpcMessageTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        m_Ipc = std::make_unique<TTestIpc>(nullptr);
        m_Ipc->SetGroupName(m_Group);
        m_Recorder = std::make_unique<TBusRecorder>(*m_Ipc);
    }
    void TearDown() override {
        // Handlers of a test's own objects are gone with the test body.
        for (auto& client : m_Clients) {
            client->OnOpen = nullptr;
            client->OnClose = nullptr;
            client->OnDispatch = nullptr;
        }
        m_Clients.clear();
        m_Ipc.reset();
        BusTest::TearDown();
    }
    TKivIpcClient& AddClient(const std::string& name, const std::string& types = "",
                             TBusRecorder* recorder = nullptr) {
        m_Clients.push_back(std::make_unique<TKivIpcClient>(nullptr));
        TKivIpcClient& client = *m_Clients.back();
        client.SetClientName(name);
        client.SetClientTypes(types);
        client.OnDispatch =
            TKivIpcDispatchEvent::Bind(recorder ? recorder : m_Recorder.get(), &TBusRecorder::Dispatch);
        client.SetIpc(m_Ipc.get());
        return client;
    }
    uint32_t Id(const std::string& name) { return m_Ipc->NameToId(name); }
    uint32_t Used() {
        m_Ipc->Lock(-1);
        m_Ipc->CheckGeneration();
        uint32_t used = m_Ipc->Records().Heap().GetUsed();
        m_Ipc->Unlock();
        return used;
    }

    std::unique_ptr<TTestIpc> m_Ipc;
    std::unique_ptr<TBusRecorder> m_Recorder;
    std::vector<std::unique_ptr<TKivIpcClient>> m_Clients;
};

TEST_F(KivIpcMessageTest, NotifyToOneToAllAndByTypes) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    AddClient("Plain");
    ASSERT_TRUE(tester.GetAttached());
    int a = StartPeer("bus", {"PeerA"});
    int b = StartPeer("bus", {"PeerB", "Source;PcSource"});
    WaitPeer(a, "ready attached=1");
    WaitPeer(b, "ready attached=1");

    EXPECT_TRUE(tester.NotifyString(Id("PeerA"), Id("Hello"), "hi"));
    WaitPeer(a, "Hello from=Tester");
    EXPECT_NE(PeerText(a).find("size=3 text=hi."), std::string::npos);
    EXPECT_FALSE(tester.Notify(Id("Nobody"), Id("Hello"), nullptr, 0));

    // To all: the sender's own client too, every copy with one Sequence.
    ASSERT_TRUE(tester.Notify(0, Id("Everyone"), "x", 1));
    ASSERT_TRUE(Pump([&] {
        int n = 0;
        for (auto& e : m_Recorder->Entries) n += e.Command == "Everyone";
        return n == 2;
    }));
    uint32_t sequence = m_Recorder->Find("Everyone")->Sequence;
    for (auto& e : m_Recorder->Entries) {
        if (e.Command == "Everyone") {
            EXPECT_EQ(e.Sequence, sequence);
        }
    }
    std::string seq = "Everyone from=Tester seq=" + std::to_string(sequence) + " ";
    WaitPeer(a, seq);
    WaitPeer(b, seq);

    // By types: either of PeerB's types reaches it and nobody else; an empty
    // list or one holding 0 reaches every client; no match is false.
    EXPECT_TRUE(tester.NotifyAll({Id("PcSource")}, Id("TypedPc"), nullptr, 0));
    EXPECT_TRUE(tester.NotifyAll({Id("Unknown"), Id("Source")}, Id("TypedSource"), nullptr, 0));
    EXPECT_TRUE(tester.NotifyAll({}, Id("TypedAll"), nullptr, 0));
    EXPECT_TRUE(tester.NotifyAll({Id("Unknown"), 0}, Id("TypedZero"), nullptr, 0));
    EXPECT_FALSE(tester.NotifyAll({Id("Unknown")}, Id("TypedNone"), nullptr, 0));
    WaitPeer(b, "TypedZero");
    WaitPeer(a, "TypedZero");
    std::string textB = PeerText(b);
    EXPECT_NE(textB.find("TypedPc"), std::string::npos);
    EXPECT_NE(textB.find("TypedSource"), std::string::npos);
    EXPECT_NE(textB.find("TypedAll"), std::string::npos);
    std::string textA = PeerText(a);
    EXPECT_EQ(textA.find("TypedPc"), std::string::npos);
    EXPECT_EQ(textA.find("TypedSource"), std::string::npos);
    EXPECT_NE(textA.find("TypedAll"), std::string::npos);
    ASSERT_TRUE(Pump([&] { return m_Recorder->Has("TypedZero"); }));
    EXPECT_FALSE(m_Recorder->Has("TypedPc"));
    EXPECT_FALSE(m_Recorder->Has("TypedNone"));

    m_Ipc->Close();
    EXPECT_THROW(
        {
            try {
                m_Ipc->Notify(1, 0, 1, nullptr, 0);
            } catch (const EKivFatal& e) {
                EXPECT_STREQ(e.what(), "TTestIpc.Notify: Not active");
                throw;
            }
        },
        EKivFatal);
    EXPECT_THROW(m_Ipc->NotifyAll(1, {}, 1, nullptr, 0), EKivFatal);
}

TEST_F(KivIpcMessageTest, CallsWithAndWithoutReplyAndATimeOut) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    int a = StartPeer("bus", {"PeerA"});
    WaitPeer(a, "ready attached=1");
    uint32_t peer = Id("PeerA");

    void* reply = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(tester.Call(peer, Id("Echo"), "ping", 4, reply, size));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(std::string(static_cast<char*>(reply), 4), "ping");
    TKivIpc::FreeData(reply);
    EXPECT_NE(PeerText(a).find("Echo from=Tester"), std::string::npos);
    EXPECT_NE(PeerText(a).find("call=1"), std::string::npos);

    // A handler that does not reply: answered, with no reply.
    EXPECT_TRUE(tester.Call(peer, Id("Silent"), nullptr, 0, reply, size));
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(tester.CallNoResult(peer, Id("Echo"), "x", 1));
    EXPECT_FALSE(tester.Call(Id("Nobody"), Id("Echo"), nullptr, 0, reply, size));

    // A handler slower than the caller's time-out: false, and the late reply
    // leaves nothing behind in the body.
    uint32_t slow = Id("Slow");
    uint32_t baseline = Used();
    uint64_t start = Platform::MonotonicTicks();
    EXPECT_FALSE(tester.CallEx(peer, slow, TKivSendMode::Normal, 200, nullptr, 0, reply, size));
    EXPECT_LT(Platform::MonotonicTicks() - start, 550u);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(Used(), baseline);
    WaitPeer(a, "replied");
    EXPECT_EQ(Used(), baseline);

    // Calls refuse to run with the group mutex held.
    ASSERT_TRUE(m_Ipc->Lock(-1));
    try {
        tester.Call(peer, Id("Echo"), nullptr, 0, reply, size);
        ADD_FAILURE() << "no exception";
    } catch (const EKivFatal& e) {
        EXPECT_STREQ(e.what(), "TTestIpc.Call: Locked");
    }
    m_Ipc->Unlock();
}

// A reply written after the caller's send gave up: the caller frees it with
// its call record instead of leaving it in the body for the group's life.
TEST_F(KivIpcMessageTest, AReplyTheCallerNoLongerWaitsForIsFreed) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    TKivIpcClient& target = AddClient("Target");
    struct TReplier : TObject {
        void Answer(TObject* sender, PKivIpcMessage m) {
            static_cast<TKivIpcClient*>(sender)->Reply(m, "answer", 6);
        }
    } replier;
    target.OnDispatch = TKivIpcDispatchEvent::Bind(&replier, &TReplier::Answer);
    uint32_t echo = Id("Echo");
    void* reply = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(tester.Call(target.GetNameId(), echo, "q", 1, reply, size));  // in-process calls work
    EXPECT_EQ(std::string(static_cast<char*>(reply), size), "answer");
    TKivIpc::FreeData(reply);

    uint32_t baseline = Used();
    m_Ipc->DropCallResults = true;
    EXPECT_FALSE(tester.Call(target.GetNameId(), echo, "q", 1, reply, size));
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(Used(), baseline);
    m_Ipc->DropCallResults = false;
    target.OnDispatch = nullptr;
}

// A caller killed while its call waits, answered or not: the purge of its
// process frees its call record and the reply with everything else it owned.
TEST_F(KivIpcMessageTest, ACallerKilledDuringACallLeavesNothingBehind) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    struct THolder : TObject {
        Platform::TProcess* Caller = nullptr;
        bool Answer = false;
        bool Held = false;
        void Hold(TObject* sender, PKivIpcMessage message) {
            Caller->Signal(SIGKILL);
            Caller->Wait(10000);
            if (Answer)
                static_cast<TKivIpcClient*>(sender)->Reply(message, "too late", 8);
            Held = true;
        }
    } holder;
    tester.AddCommand("Hold", TKivIpcDispatchEvent::Bind(&holder, &THolder::Hold));
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "answered" : "not answered");
        std::string name = answer ? "Answered" : "Unanswered";
        int caller = StartPeer("bus", {name});
        WaitPeer(caller, "ready attached=1");
        holder.Caller = m_Peers[caller].get();
        holder.Answer = answer;
        holder.Held = false;
        tester.NotifyString(Id(name), Id("CallBack"), "Tester");
        ASSERT_TRUE(Pump([&] { return holder.Held; }));
        // A notification to everyone purges the dead.
        tester.Notify(0, Id("Sync"), nullptr, 0);
        EXPECT_EQ(m_Ipc->CheckBody(), "");
        m_Ipc->Lock(-1);
        EXPECT_EQ(m_Ipc->ProcessList().size(), 1u);
        m_Ipc->Unlock();
    }
}

// A process killed in the middle of a change of the body while it holds the
// group mutex: the next holder repairs the body, completes what can be
// completed, and nobody sees damage.
TEST_F(KivIpcMessageTest, AChangeCutShortByAKillIsRepairedByTheNextHolder) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    struct TDamage : TObject {
        int Count = 0;
        void Damaged(TObject*) { ++Count; }
    } damage;
    m_Ipc->OnDamaged = TNotifyEvent::Bind(&damage, &TDamage::Damaged);
    uint32_t color = Id("Color");
    for (const char* change : {"alloc", "unlink", "dirty", "wake", "property"}) {
        SCOPED_TRACE(change);
        int peer = StartPeer("half", {change});
        WaitPeer(peer, "ready");
        ASSERT_TRUE(m_Peers[peer]->Signal(SIGKILL));
        ASSERT_TRUE(m_Peers[peer]->Wait(10000));
        // The first holder after the kill repairs; the check takes the mutex.
        EXPECT_EQ(m_Ipc->CheckBody(), "");
        if (std::string(change) == "wake") {
            // Its wake-up is posted now, before anything else is sent to us.
            EXPECT_TRUE(Pump([&] { return m_Recorder->Has("Woken"); }, 5000));
        }
        if (std::string(change) == "property") {
            void* data = nullptr;
            uint32_t size = 0;
            ASSERT_TRUE(m_Ipc->GetProperty(tester.GetNameId(), color, data, size));
            EXPECT_EQ(std::string(static_cast<char*>(data), size), "new");
            TKivIpc::FreeData(data);
            m_Ipc->Lock(-1);
            TKivIpcRecords records = m_Ipc->Records();
            int copies = 0;
            for (uint32_t p = records.Client(m_Ipc->FindClientRecord(tester.GetNameId()))->Properties; p != 0;
                 p = records.Property(p)->Next)
                copies += records.Property(p)->PropertyId == color;
            EXPECT_EQ(copies, 1);
            m_Ipc->Unlock();
        }
        // A notification to everyone purges the dead.
        tester.Notify(0, Id("Sync"), nullptr, 0);
        EXPECT_EQ(m_Ipc->CheckBody(), "");
    }
    EXPECT_TRUE(m_Ipc->GetActive());
    EXPECT_EQ(damage.Count, 0);
    m_Ipc->OnDamaged = nullptr;
}

// The replier dies after it wrote its reply and linked it to the call, but
// before it marked the call answered: the caller's call fails and leaves
// nothing behind.
TEST_F(KivIpcMessageTest, ACallWhoseReplierIsKilledHalfwayLeavesNothingBehind) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    int peer = StartPeer("bus", {"Replier"});
    WaitPeer(peer, "ready attached=1");
    std::thread killer([&] {
        KivTestSupport::WaitUntil([&] { return PeerText(peer).find("half") != std::string::npos; }, 20000, 5);
        m_Peers[peer]->Signal(SIGKILL);
    });
    void* reply = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(tester.Call(Id("Replier"), Id("HalfReply"), nullptr, 0, reply, size));
    killer.join();
    EXPECT_EQ(reply, nullptr);
    ASSERT_TRUE(m_Peers[peer]->Wait(10000));
    tester.Notify(0, Id("Sync"), nullptr, 0);
    EXPECT_EQ(m_Ipc->CheckBody(), "");
    EXPECT_TRUE(m_Ipc->GetActive());
}

// Offsets that arrive in window messages are checked before they are used:
// a call message naming no call record is answered and ignored.
TEST_F(KivIpcMessageTest, ACallMessageWithABadOffsetIsIgnored) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    int a = StartPeer("bus", {"PeerA"});
    WaitPeer(a, "ready attached=1");
    uint32_t peer = Id("PeerA");
    m_Ipc->Lock(-1);
    m_Ipc->CheckGeneration();
    TKivIpcRecords records = m_Ipc->Records();
    const KivIpcLayout::TClientRecord* client = records.Client(m_Ipc->FindClientRecord(peer));
    const KivIpcLayout::TProcessRecord* process = records.Process(client->Process);
    Platform::TWindowHandle window = process->Window;
    uint32_t processId = process->ProcessId;
    uint32_t clientOffset = m_Ipc->FindClientRecord(peer);
    m_Ipc->Unlock();
    for (int64_t offset :
         {int64_t(0), int64_t(3), int64_t(0x7FFFFFF4), int64_t(clientOffset), int64_t(-20)}) {
        Platform::LRESULT result = 0;
        EXPECT_TRUE(Platform::SendMessageTimeout(window, m_Ipc->GetCallMessage(), processId, offset,
                                                 Platform::SMTO_NORMAL, 5000, &result));
    }
    void* reply = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(tester.Call(peer, Id("Echo"), "ok", 2, reply, size));
    EXPECT_EQ(size, 2u);
    TKivIpc::FreeData(reply);
    EXPECT_EQ(PeerText(a).find("Echo from=Tester"), PeerText(a).rfind("Echo from="));  // dispatched once
}

TEST_F(KivIpcMessageTest, ARaisingHandlerLeavesNoQueuedMessageBehind) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    int a = StartPeer("bus", {"PeerA"});
    WaitPeer(a, "ready attached=1");
    uint32_t peer = Id("PeerA");
    // One burst, so one wake-up: the handler of the first raises.
    ASSERT_TRUE(m_Ipc->Lock(-1));
    tester.Notify(peer, Id("Raise"), nullptr, 0);
    tester.Notify(peer, Id("After1"), nullptr, 0);
    tester.Notify(peer, Id("After2"), nullptr, 0);
    m_Ipc->Unlock();
    std::string text = WaitPeer(a, "raised handler raised");
    EXPECT_NE(text.find("After2"), std::string::npos);
    EXPECT_LT(text.find("After2"), text.find("raised handler raised"));
}

TEST_F(KivIpcMessageTest, PropertiesAreReplacedAndMayBeEmpty) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    int a = StartPeer("bus", {"PeerA"});
    WaitPeer(a, "ready attached=1");
    uint32_t peer = Id("PeerA");
    uint32_t greeting = Id("Greeting");
    void* data = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(m_Ipc->GetProperty(peer, greeting, data, size));

    tester.NotifyString(peer, Id("Publish"), "first");
    WaitPeer(a, "published");
    ASSERT_TRUE(m_Ipc->GetProperty(peer, greeting, data, size));
    EXPECT_EQ(std::string(static_cast<char*>(data), size), std::string("first\0", 6));
    TKivIpc::FreeData(data);

    uint32_t own = tester.GetNameId();
    uint32_t color = Id("Color");
    uint32_t nobody = Id("Nobody");
    uint32_t baseline = Used();
    EXPECT_TRUE(m_Ipc->SetProperty(own, color, "red", 3));
    EXPECT_TRUE(m_Ipc->SetProperty(own, color, "green", 5));
    ASSERT_TRUE(m_Ipc->GetProperty(own, color, data, size));
    EXPECT_EQ(std::string(static_cast<char*>(data), size), "green");
    TKivIpc::FreeData(data);
    EXPECT_TRUE(m_Ipc->SetProperty(own, color, nullptr, 0));
    ASSERT_TRUE(m_Ipc->GetProperty(own, color, data, size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(m_Ipc->SetProperty(own, color, nullptr, 5));
    EXPECT_FALSE(m_Ipc->SetProperty(nobody, color, "x", 1));
    // Only the newest blob is kept: one empty record (a 32-byte block) more.
    EXPECT_EQ(Used(), baseline + 32);
    // Properties go with their client.
    tester.Detach();
    EXPECT_FALSE(m_Ipc->GetProperty(own, color, data, size));
}

TEST_F(KivIpcMessageTest, TheMonitorGetsCopiesOfTrafficBetweenOthers) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    int debug = StartPeer("bus", {"Debug"});
    int a = StartPeer("bus", {"PeerA"});
    WaitPeer(debug, "ready attached=1");
    WaitPeer(a, "ready attached=1");
    uint32_t peer = Id("PeerA");

    tester.NotifyString(peer, Id("Hello"), "hi");
    WaitPeer(debug, "OnNotify from=Tester seq=0 call=0 size=39 inner=Hello:Tester>PeerA state=0");
    void* reply = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(tester.Call(peer, Id("Echo"), "abc", 3, reply, size));
    TKivIpc::FreeData(reply);
    WaitPeer(debug, "OnCall from=Tester seq=0 call=0 size=39 inner=Echo:Tester>PeerA state=-1");
    WaitPeer(debug, "OnResult from=Tester seq=0 call=0 size=39 inner=Echo:PeerA>Tester state=0 data=abc");
    ASSERT_TRUE(tester.Call(peer, Id("Silent"), nullptr, 0, reply, size));
    WaitPeer(debug, "OnResult from=Tester seq=0 call=0 size=36 inner=Silent:PeerA>Tester state=-1");
    m_Ipc->SetProperty(tester.GetNameId(), Id("Color"), "red", 3);
    WaitPeer(debug, "OnProperty from=Color seq=0 call=0 size=39 text=red");

    // Traffic to the monitor itself is not copied.
    tester.NotifyString(Id("Debug"), Id("Direct"), "d");
    tester.NotifyString(peer, Id("Marker"), "m");
    std::string text = WaitPeer(debug, "inner=Marker");
    EXPECT_NE(text.find("Direct from=Tester"), std::string::npos);
    EXPECT_EQ(text.find("inner=Direct"), std::string::npos);
}

TEST_F(KivIpcMessageTest, AttachDetachAndDiedArriveInOrderAndNamesAreUnique) {
    ASSERT_TRUE(m_Ipc->Open());
    TBusRecorder watcher(*m_Ipc);
    AddClient("Watcher", "", &watcher);
    int first = StartPeer("bus", {"PeerA"});
    WaitPeer(first, "ready attached=1");
    // The name is held by a live process.
    TKivIpcClient& twin = AddClient("PeerA");
    EXPECT_FALSE(twin.GetAttached());
    EXPECT_FALSE(twin.Attach());
    {
        // A bus whose client's name is taken does not open, and is not damaged.
        TKivIpc second(nullptr);
        second.SetGroupName(m_Group);
        struct TDamage : TObject {
            bool Seen = false;
            void Damaged(TObject*) { Seen = true; }
        } damage;
        second.OnDamaged = TNotifyEvent::Bind(&damage, &TDamage::Damaged);
        TKivIpcClient clash(nullptr);
        clash.SetClientName("peera");
        clash.SetIpc(&second);
        EXPECT_FALSE(second.Open());
        EXPECT_FALSE(second.GetActive());
        EXPECT_FALSE(clash.GetAttached());
        EXPECT_FALSE(damage.Seen);
        clash.SetIpc(nullptr);
    }

    std::ofstream(Status(first) + ".quit").put('q');
    ASSERT_TRUE(m_Peers[first]->Wait(10000));
    int second = StartPeer("bus", {"PeerA"});
    WaitPeer(second, "ready attached=1");
    m_Peers[second]->Signal(SIGKILL);
    m_Peers[second]->Wait(5000);
    // The next attach purges the dead process, and the name is free again.
    EXPECT_TRUE(twin.Attach());
    ASSERT_TRUE(Pump([&] { return watcher.Has("OnDied"); }));
    Settle(100);

    std::vector<std::string> seen;
    for (auto& e : watcher.Entries)
        if (e.Sender == "PeerA" && e.Command.rfind("On", 0) == 0)
            seen.push_back(e.Command);
    std::vector<std::string> expected = {"OnAttach", "OnDetach", "OnAttach", "OnDied", "OnAttach"};
    EXPECT_EQ(seen, expected);
}

TEST_F(KivIpcMessageTest, RenamingAnAttachedClientDetachesAndAttachesAgain) {
    ASSERT_TRUE(m_Ipc->Open());
    TBusRecorder watcher(*m_Ipc);
    AddClient("Watcher", "", &watcher);
    TKivIpcClient& client = AddClient("OldName");
    struct TEvents : TObject {
        std::vector<std::string> Seen;
        void Opened(TObject*) { Seen.push_back("open"); }
        void Closed(TObject*) { Seen.push_back("close"); }
    } events;
    client.OnOpen = TNotifyEvent::Bind(&events, &TEvents::Opened);
    client.OnClose = TNotifyEvent::Bind(&events, &TEvents::Closed);
    client.AddCommand("Before", TKivIpcDispatchEvent::Bind(m_Recorder.get(), &TBusRecorder::Dispatch));
    client.SetClientName("NewName");
    EXPECT_TRUE(client.GetAttached());
    EXPECT_EQ(events.Seen, (std::vector<std::string>{"close", "open"}));
    // Commands are resolved again, and one added while attached works at once.
    client.AddCommand("Later", TKivIpcDispatchEvent::Bind(m_Recorder.get(), &TBusRecorder::Dispatch));
    EXPECT_NE(client.FindCommand(Id("Before")), nullptr);
    EXPECT_NE(client.FindCommand(Id("Later")), nullptr);
    ASSERT_TRUE(Pump([&] { return watcher.Find("OnDetach") && watcher.Entries.size() >= 4; }));
    std::vector<std::string> order;
    for (auto& e : watcher.Entries)
        if (e.Command == "OnDetach" || (e.Command == "OnAttach" && e.Sender == "NewName"))
            order.push_back(e.Command + ":" + e.Sender);
    EXPECT_EQ(order, (std::vector<std::string>{"OnDetach:OldName", "OnAttach:NewName"}));
    m_Ipc->Close();
    EXPECT_FALSE(client.GetAttached());
    EXPECT_EQ(events.Seen.back(), "close");
    client.OnOpen = nullptr;
    client.OnClose = nullptr;
}

// A burst larger than the body: the body grows under the queue, the receiver
// remaps and drains every message in order.
TEST_F(KivIpcMessageTest, ABurstThatGrowsTheBodyArrivesWholeAndInOrder) {
    ASSERT_TRUE(m_Ipc->Open());
    TKivIpcClient& tester = AddClient("Tester");
    int a = StartPeer("bus", {"PeerA"});
    WaitPeer(a, "ready attached=1");
    uint32_t peer = Id("PeerA");
    uint32_t bulk = Id("Bulk");
    std::string payload(1000, 'b');
    ASSERT_TRUE(m_Ipc->Lock(-1));
    for (int i = 0; i < 100; ++i) {
        std::string text = std::to_string(1000 + i) + payload;
        ASSERT_TRUE(tester.Notify(peer, bulk, text.data(), static_cast<uint32_t>(text.size())));
    }
    m_Ipc->Unlock();
    EXPECT_GT(m_Ipc->GetMappedGeneration(), 1u);
    std::string text = WaitPeer(a, "text=1099bbb");
    size_t last = 0;
    for (int i = 0; i < 100; ++i) {
        size_t at = text.find("text=" + std::to_string(1000 + i));
        ASSERT_NE(at, std::string::npos) << i;
        EXPECT_GE(at, last);
        last = at;
    }
}
