// The node "System": against a node in another process on a real bus group
// (Peer/SystemPeer.cpp), and in this process where only its log is looked at.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "BusTestSupport.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Player/Nodes/IpcPcSystem.h"

namespace {

// A call's outcome: whether the bus delivered it and the reply's bytes.
struct TCallResult {
    bool Delivered = false;
    std::string Reply;
};

template <class T>
T As(const std::string& bytes) {
    return RecordFromPayload<T>(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

class IpcSystemTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(m_Group);
        ASSERT_TRUE(m_Ipc->Open());
        m_Recorder = std::make_unique<TBusRecorder>(*m_Ipc);
        m_Tester = std::make_unique<TKivIpcClient>(nullptr);
        m_Tester->SetClientName("Tester");
        // A source (it hears "AllStandby") that also follows the debug stream.
        m_Tester->SetClientTypes("Source;DebugRavelbus");
        m_Tester->OnDispatch = TKivIpcDispatchEvent::Bind(m_Recorder.get(), &TBusRecorder::Dispatch);
        m_Tester->SetIpc(m_Ipc.get());
        ASSERT_TRUE(m_Tester->GetAttached());
    }
    void TearDown() override {
        m_Tester.reset();
        m_Ipc.reset();
        BusTest::TearDown();
    }

    uint32_t Id(const std::string& name) { return m_Ipc->NameToId(name); }
    // Starts the peer and waits for its node's "OnOpen".
    void StartSystem(const std::string& mode) {
        int peer = StartPeer(mode);
        WaitPeer(peer, "ready opened=1");
        ASSERT_TRUE(Pump([&] { return Count("OnOpen", "System") == 1; }));
    }
    TCallResult Call(const std::string& target, const std::string& command, const std::string& payload) {
        void* reply = nullptr;
        uint32_t size = 0;
        TCallResult result;
        result.Delivered = m_Tester->Call(Id(target), Id(command), payload.data(),
                                          static_cast<uint32_t>(payload.size()), reply, size);
        if (reply)
            result.Reply.assign(static_cast<const char*>(reply), size);
        TKivIpcClient::FreeData(reply);
        return result;
    }
    int Count(const std::string& command, const std::string& sender = "") const {
        int n = 0;
        for (auto& e : m_Recorder->Entries)
            if (e.Command == command && (sender.empty() || e.Sender == sender))
                ++n;
        return n;
    }
    const TBusRecorder::TEntry* Last(const std::string& command) const {
        const TBusRecorder::TEntry* found = nullptr;
        for (auto& e : m_Recorder->Entries)
            if (e.Command == command)
                found = &e;
        return found;
    }
    // Lets everything queued for us so far arrive: a marker sent to ourselves
    // comes after it.
    void Drain() {
        int before = Count("Marker");
        m_Tester->Notify(m_Tester->GetNameId(), Id("Marker"), nullptr, 0);
        ASSERT_TRUE(Pump([&] { return Count("Marker") > before; }));
    }
    static std::string Bytes(const void* data, size_t size) {
        return std::string(static_cast<const char*>(data), size);
    }

    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<TBusRecorder> m_Recorder;
    std::unique_ptr<TKivIpcClient> m_Tester;
};

// Sources ask before they open or close: answered (Allowed 1 unless the
// node's handler refuses) and announced to every client with the reply.
TEST_F(IpcSystemTest, BeforeOpenAndBeforeCloseAreAnsweredAndAnnounced) {
    StartSystem("system");

    struct TCase {
        const char* Command;
        int32_t SourceId;
        size_t RequestSize;
        size_t ReplySize;
        int32_t Allowed;
    };
    const TCase cases[] = {
        {"BeforeOpen", 3, 33, 33, 1},  {"BeforeOpen", 3, 29, 33, 1},  {"BeforeOpen", 7, 33, 33, 0},
        {"BeforeClose", 3, 12, 16, 1}, {"BeforeClose", 7, 12, 16, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " source " + std::to_string(c.SourceId) + " size " +
                     std::to_string(c.RequestSize));
        std::string request(c.RequestSize, '\x05');
        std::memcpy(request.data(), &c.SourceId, 4);
        std::string announcement = std::string("On") + c.Command;
        int announced = Count(announcement, "System");

        TCallResult result = Call("System", c.Command, request);
        ASSERT_TRUE(result.Delivered);
        ASSERT_EQ(result.Reply.size(), c.ReplySize);
        // Zero except Allowed in the last four bytes.
        std::string expected(c.ReplySize, '\0');
        std::memcpy(expected.data() + c.ReplySize - 4, &c.Allowed, 4);
        EXPECT_EQ(result.Reply, expected);

        ASSERT_TRUE(Pump([&] { return Count(announcement, "System") == announced + 1; }));
        EXPECT_EQ(Last(announcement)->Payload, expected);
    }
}

// Shorter than a command needs: ignored, and the call gets no reply.
TEST_F(IpcSystemTest, ShortPayloadsAreNotAnswered) {
    StartSystem("system");
    const std::pair<const char*, size_t> shortCalls[] = {
        {"BeforeOpen", 28}, {"BeforeClose", 11}, {"Timer", 3}, {"Option", 35}, {"Sound", 35},
    };
    for (auto [command, size] : shortCalls) {
        SCOPED_TRACE(command);
        TCallResult result = Call("System", command, std::string(size, '\x01'));
        EXPECT_TRUE(result.Delivered);
        EXPECT_TRUE(result.Reply.empty());
    }
    // The same commands at their size are answered with the stored records.
    EXPECT_EQ(Call("System", "Timer", std::string(4, '\0')).Reply.size(), 4u);
    TSystemOption option = As<TSystemOption>(Call("System", "Option", std::string(36, '\0')).Reply);
    EXPECT_EQ(option.Option, -1);
    EXPECT_EQ(Call("System", "Sound", std::string(36, '\0')).Reply.size(), 36u);
    Drain();
    EXPECT_EQ(Count("OnBeforeOpen"), 0);
    EXPECT_EQ(Count("OnBeforeClose"), 0);

    void* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(m_Ipc->GetProperty(Id("System"), Id("Version"), data, size));
    EXPECT_EQ(Bytes(data, size), Bytes("\0\0\0\0\x04\0\0\0\x01\0\0\0", 12));
    TKivIpc::FreeData(data);
}

TEST_F(IpcSystemTest, AllStandbyClosesEverySource) {
    StartSystem("system");
    m_Tester->Notify(Id("System"), Id("AllStandby"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return Count("Close", "System") == 1; }));
}

// "DebugRavelbusReceive" counts listeners; telegrams reach the clients of
// type "DebugRavelbus" only while the count is not 0.
TEST_F(IpcSystemTest, TheDebugStreamStopsWhenTheCountReturnsToZero) {
    StartSystem("system");
    auto telegram = [&](uint8_t byte) {
        std::string payload(4, '\0');
        int32_t direction = 2;
        std::memcpy(payload.data(), &direction, 4);
        payload += std::string(3, static_cast<char>(byte));
        ASSERT_TRUE(Call("SystemPeerControl", "Telegram", payload).Delivered);
    };
    auto enable = [&](int32_t value, int32_t expectedCount) {
        int before = Count("OnDebugRavelbus", "System");
        m_Tester->Notify(Id("System"), Id("DebugRavelbusReceive"), &value, sizeof value);
        ASSERT_TRUE(Pump([&] { return Count("OnDebugRavelbus", "System") == before + 1; }));
        EXPECT_EQ(As<TSystemDebugRavelbus>(Last("OnDebugRavelbus")->Payload).EnableCount, expectedCount);
    };

    telegram(0x11);
    Drain();
    EXPECT_EQ(Count("OnDebugRavelbusReceive"), 0) << "nobody asked for the stream yet";

    enable(1, 1);
    telegram(0xAB);
    ASSERT_TRUE(Pump([&] { return Count("OnDebugRavelbusReceive", "System") == 1; }));
    // Direction, Length, the bytes and one zero byte.
    std::string expected = Bytes("\x02\0\0\0\x03\0\0\0\xAB\xAB\xAB\0", 12);
    EXPECT_EQ(Last("OnDebugRavelbusReceive")->Payload, expected);

    enable(0, 0);
    telegram(0xCD);
    Drain();
    EXPECT_EQ(Count("OnDebugRavelbusReceive"), 1) << "a count of 0 stops the stream";
}

// An Option record whose Option is -1 is not valid: the base node keeps it to
// itself, the PC node publishes it all the same.
TEST_F(IpcSystemTest, AnInvalidOptionIsPublishedOnlyByThePcNode) {
    StartSystem("system");
    EXPECT_EQ(Count("OnOption", "System"), 0);
    void* data = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(m_Ipc->GetProperty(Id("System"), Id("Option"), data, size));
    TKivIpc::FreeData(data);
    EXPECT_EQ(Count("OnSound", "System"), 1);
    EXPECT_EQ(Count("OnTimer", "System"), 1);

    std::ofstream(Status(0) + ".quit").put('q');
    ASSERT_TRUE(m_Peers[0]->Wait(20000));
    ASSERT_TRUE(Pump([&] { return !m_Ipc->IsClientAttached(Id("System")); }));

    int peer = StartPeer("pcsystem");
    WaitPeer(peer, "ready opened=1");
    ASSERT_TRUE(Pump([&] { return Count("OnOption", "System") == 1 && Count("OnOpen", "System") == 2; }));
    TSystemOption option = As<TSystemOption>(Last("OnOption")->Payload);
    EXPECT_EQ(option.Option, -1);
    EXPECT_EQ(option.Further[4], -1);
    EXPECT_EQ(option.Further[5], 0) << "only the first eight fields are -1";
    // Without a mixer the PC node runs on its stored record.
    TSystemSound sound = As<TSystemSound>(Last("OnSound")->Payload);
    EXPECT_EQ(sound.Volume, 0);
    EXPECT_EQ(sound.Speaker, 1);
    EXPECT_EQ(sound.Bass, -1);
}

namespace {

class TNodeWatch : public TObject {
public:
    void Log(TObject*, const std::string& text) { Lines.push_back(text); }
    void TrebleDown(TObject*, int32_t sender, int32_t extra) {
        Keys.push_back("TrebleDown " + std::to_string(sender) + " " + std::to_string(extra));
    }
    std::vector<std::string> Lines;
    std::vector<std::string> Keys;
};

}  // namespace

// In this process: what the node logs of sound keys and of the telegrams it is
// asked to transmit, whose Size field may claim more bytes than came.
TEST_F(IpcSystemTest, LogsKeysAndTelegramsAsFarAsTheirBytesGo) {
    std::vector<std::string> debug;
    TDebugSink previous = SetDebugSink([&](const std::string& line) { debug.push_back(line); });
    TNodeWatch watch;
    auto* node = new TIpcSystem(nullptr);
    node->OnLog = TKivNodeLogEvent::Bind(&watch, &TNodeWatch::Log);
    node->OnTrebleDown = TSystemSoundKeyEvent::Bind(&watch, &TNodeWatch::TrebleDown);
    TSystemOption invalid{};
    invalid.Option = -1;
    node->SetOption(invalid);
    node->SetIpc(m_Ipc.get());
    Platform::ProcessMessages();
    ASSERT_TRUE(node->GetOpened());

    auto send = [&](const std::string& command, const std::string& payload) {
        watch.Lines.clear();
        m_Tester->Notify(Id("System"), Id(command), payload.data(), static_cast<uint32_t>(payload.size()));
        Platform::ProcessMessages();
    };
    auto transmit = [&](int32_t size, const std::string& bytes) {
        TSystemRavelbusTransmit head{1, 2, size};
        send("DebugRavelbusTransmit", Bytes(&head, sizeof head) + bytes);
    };

    send("TrebelDown", Bytes("\x05\0\0\0\x06\0\0\0", 8));
    EXPECT_EQ(watch.Lines, std::vector<std::string>{"TrebelDown\n  Sender: 5; Extra: 6"});
    EXPECT_EQ(watch.Keys, std::vector<std::string>{"TrebleDown 5 6"});

    transmit(2, "\xAB\x0C\x7F");
    EXPECT_EQ(watch.Lines,
              std::vector<std::string>{"RavelbusTransmit\n  ToRB: 1; ToPC: 2; Size: 2; Telegram: $AB $C"});
    transmit(1000, "\x01\x02");
    EXPECT_EQ(watch.Lines,
              std::vector<std::string>{"RavelbusTransmit\n  ToRB: 1; ToPC: 2; Size: 1000; Telegram: $1 $2"});
    transmit(-3, "\x01");
    EXPECT_EQ(watch.Lines,
              std::vector<std::string>{"RavelbusTransmit\n  ToRB: 1; ToPC: 2; Size: -3; Telegram:"});
    transmit(5, "");
    EXPECT_TRUE(watch.Lines.empty()) << "12 bytes are only the head";

    // A reset publishes the Sound record under its own notification.
    TSystemSound sound{};
    sound.Volume = 42;
    node->SetSound(sound);
    node->UpdateSoundReset();
    Platform::ProcessMessages();
    ASSERT_NE(Last("OnSoundReset"), nullptr);
    EXPECT_EQ(As<TSystemSound>(Last("OnSoundReset")->Payload).Volume, 42);

    bool warned = false;
    for (auto& line : debug)
        warned |= line.find("We are NOT sending IpcOnOption - data is NOT valid: -1") != std::string::npos;
    EXPECT_TRUE(warned);
    SetDebugSink(previous);
    TObject::Free(node);
}
