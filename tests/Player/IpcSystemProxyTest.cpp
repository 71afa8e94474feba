// The panel's proxy of "System", against a stand-in "System" client in this
// process that sends what a faulty or foreign node might.

#include <gtest/gtest.h>

#include <cstring>

#include "BusTestSupport.h"
#include "Player/Nodes/IpcSystemProxy.h"

namespace {

class TProxyEvents : public TObject {
public:
    void Option(TObject*, PKivIpcMessage message) {
        Seen.push_back("OnOption");
        LastOption = RecordFromPayload<TSystemOption>(KivIpcLayout::MessagePayload(message));
    }
    void Sound(TObject*, PKivIpcMessage) { Seen.push_back("OnSound"); }
    void SoundReset(TObject*, PKivIpcMessage) { Seen.push_back("OnSoundReset"); }
    void Timer(TObject*, PKivIpcMessage) { Seen.push_back("OnTimer"); }
    void Debug(TObject*) { Seen.push_back("OnDebugRavelbus"); }
    void DebugReceive(TObject*) { Seen.push_back("OnDebugRavelbusReceive"); }
    void Log(TObject*, const std::string& text) { Lines.push_back(text); }
    std::vector<std::string> Seen;
    std::vector<std::string> Lines;
    TSystemOption LastOption{};
};

}  // namespace

class IpcSystemProxyTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(std::string("Proxy.") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(m_Ipc->Open());
        m_System = MakeClient("System");
        m_Stranger = MakeClient("Stranger");
        m_Proxy = new TIpcSystemProxy(nullptr);
        m_Proxy->OnOption = TKivIpcDispatchEvent::Bind(&m_Events, &TProxyEvents::Option);
        m_Proxy->OnSound = TKivIpcDispatchEvent::Bind(&m_Events, &TProxyEvents::Sound);
        m_Proxy->OnSoundReset = TKivIpcDispatchEvent::Bind(&m_Events, &TProxyEvents::SoundReset);
        m_Proxy->OnTimer = TKivIpcDispatchEvent::Bind(&m_Events, &TProxyEvents::Timer);
        m_Proxy->OnDebugRavelbus = TNotifyEvent::Bind(&m_Events, &TProxyEvents::Debug);
        m_Proxy->OnDebugRavelbusReceive = TNotifyEvent::Bind(&m_Events, &TProxyEvents::DebugReceive);
        m_Proxy->OnLog = TKivNodeLogEvent::Bind(&m_Events, &TProxyEvents::Log);
        m_Proxy->SetIpc(m_Ipc.get());
        Platform::ProcessMessages();
    }
    void TearDown() override {
        TObject::Free(m_Proxy);
        m_System.reset();
        m_Stranger.reset();
        m_Ipc.reset();
        KivTest::TearDown();
    }
    std::unique_ptr<TKivIpcClient> MakeClient(const std::string& name) {
        auto client = std::make_unique<TKivIpcClient>(nullptr);
        client->SetClientName(name);
        client->SetIpc(m_Ipc.get());
        return client;
    }
    uint32_t Id(const std::string& name) { return m_Ipc->NameToId(name); }
    void Send(TKivIpcClient& from, const std::string& command, uint32_t size) {
        std::string payload(size, '\x07');
        from.Notify(m_Proxy->GetClient()->GetNameId(), Id(command), payload.data(), size);
        Platform::ProcessMessages();
    }
    void SetActive(int32_t value) {
        m_Ipc->SetProperty(Id("System"), Id("Active"), &value, sizeof value);
        m_System->Notify(0, Id(value == 1 ? "OnOpen" : "OnClose"), nullptr, 0);
        Platform::ProcessMessages();
    }

    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<TKivIpcClient> m_System;
    std::unique_ptr<TKivIpcClient> m_Stranger;
    TIpcSystemProxy* m_Proxy = nullptr;
    TProxyEvents m_Events;
};

TEST_F(IpcSystemProxyTest, NamesItselfAndFollowsTheSystemNodesState) {
    const std::string& name = m_Proxy->GetClient()->GetClientName();
    EXPECT_EQ(name.rfind("SystemProxy:", 0), 0u);
    EXPECT_GT(name.size(), std::string("SystemProxy:").size());
    EXPECT_EQ(m_Proxy->GetClient()->GetClientTypes(), "SystemProxy;DebugRavelbus");
    EXPECT_EQ(m_Proxy->GetSystemId(), Id("System"));
    EXPECT_FALSE(m_Proxy->GetOpened()) << "\"System\" has not opened";

    SetActive(1);
    EXPECT_TRUE(m_Proxy->GetOpened());
    // "OnClose" from anybody else changes nothing.
    m_Stranger->Notify(0, Id("OnClose"), nullptr, 0);
    Platform::ProcessMessages();
    EXPECT_TRUE(m_Proxy->GetOpened());
    SetActive(0);
    EXPECT_FALSE(m_Proxy->GetOpened());
}

// Notifications count only from "System" and only with their least sizes.
TEST_F(IpcSystemProxyTest, NotificationsNeedTheSenderAndTheirSize) {
    struct TCase {
        const char* Command;
        uint32_t Least;
    };
    const TCase cases[] = {
        {"OnOption", 32}, {"OnSound", 36},        {"OnSoundReset", 36},
        {"OnTimer", 4},   {"OnDebugRavelbus", 4}, {"OnDebugRavelbusReceive", 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Command);
        m_Events.Seen.clear();
        Send(*m_System, c.Command, c.Least - 1);
        Send(*m_Stranger, c.Command, c.Least);
        EXPECT_TRUE(m_Events.Seen.empty());
        Send(*m_System, c.Command, c.Least);
        EXPECT_EQ(m_Events.Seen, std::vector<std::string>{c.Command});
    }
    EXPECT_NE(
        std::find(m_Events.Lines.begin(), m_Events.Lines.end(), "OnDebugRavelbus\n  EnableCount: 117901063"),
        m_Events.Lines.end());
}

// A 32-byte "OnOption" is accepted; a 36-byte reader finds zero in the rest.
TEST_F(IpcSystemProxyTest, AShortOptionReadsAsZeroBeyondItsEnd) {
    int32_t fields[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    m_System->Notify(m_Proxy->GetClient()->GetNameId(), Id("OnOption"), fields, sizeof fields);
    Platform::ProcessMessages();
    ASSERT_EQ(m_Events.Seen, std::vector<std::string>{"OnOption"});
    EXPECT_EQ(m_Events.LastOption.Option, 1);
    EXPECT_EQ(m_Events.LastOption.Further[4], 8);
    EXPECT_EQ(m_Events.LastOption.Further[5], 0);
}

TEST_F(IpcSystemProxyTest, ReadsTheRecordsAndSendsTheKeysToSystem) {
    TSystemSound sound{};
    sound.Volume = 77;
    sound.Speaker = 1;
    m_Ipc->SetProperty(Id("System"), Id("Sound"), &sound, sizeof sound);
    int32_t shortOption[2] = {5, 6};
    m_Ipc->SetProperty(Id("System"), Id("Option"), shortOption, sizeof shortOption);
    EXPECT_EQ(m_Proxy->Sound().Volume, 77);
    EXPECT_EQ(m_Proxy->Sound().Speaker, 1);
    EXPECT_EQ(m_Proxy->Option().Option2, 6);
    EXPECT_EQ(m_Proxy->Option().Distribution, 0);

    TBusRecorder recorder(*m_Ipc);
    m_System->OnDispatch = TKivIpcDispatchEvent::Bind(&recorder, &TBusRecorder::Dispatch);
    m_Proxy->VolumeUp();
    m_Proxy->VolumeDown();
    m_Proxy->MuteSpeaker();
    m_Proxy->MuteHeadphone();
    Platform::ProcessMessages();
    std::vector<std::string> commands;
    for (auto& e : recorder.Entries) {
        commands.push_back(e.Command);
        EXPECT_EQ(e.Payload, std::string(8, '\0'));
        EXPECT_EQ(e.Sender, m_Proxy->GetClient()->GetClientName());
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"VolumeUp", "VolumeDown", "MuteSpeaker", "MuteHeadphone"}));
}
