// The source proxy against a source node in this process: its name and types,
// the notification gates, the records it reads and the "StatusTag" block.

#include "Player/Nodes/IpcSourceProxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"

namespace {

class TFakeSource : public TCustomNode {
public:
    explicit TFakeSource(const std::string& name) : TCustomNode(nullptr) {
        GetClient()->SetClientName(name);
        GetClient()->SetClientTypes("Source;PcSource");
        GetClient()->AddCommand("Language", TKivIpcDispatchEvent::Bind(this, &TFakeSource::Language));
        GetClient()->AddCommand("Audio", TKivIpcDispatchEvent::Bind(this, &TFakeSource::AudioCall));
    }
    bool GetOpened() const override { return m_Opened; }
    void Language(TObject*, PKivIpcMessage message) {
        auto payload = KivIpcLayout::MessagePayload(message);
        LanguageRecords.emplace_back(payload.begin(), payload.end());
    }
    // Answers with the request's fields plus 10, so the cache shows the reply.
    void AudioCall(TObject* sender, PKivIpcMessage message) {
        auto request = RecordFromPayload<TSourceAudio>(KivIpcLayout::MessagePayload(message));
        AudioRequests.push_back(request);
        TSourceAudio answer{request.Type1 + 10, request.Type2 + 10};
        static_cast<TKivIpcClient*>(sender)->Reply(message, &answer, sizeof answer);
    }
    std::vector<std::string> LanguageRecords;
    std::vector<TSourceAudio> AudioRequests;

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

class TEvents : public TObject {
public:
    void Fired(TObject*) { ++Count; }
    void Log(TObject*, const std::string& text) { Lines.push_back(text); }
    int Count = 0;
    std::vector<std::string> Lines;
};

}  // namespace

class IpcSourceProxyTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(std::string("Proxy.") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(m_Ipc->Open());
        m_Source = new TFakeSource("VaZozur");
        m_Source->SetIpc(m_Ipc.get());
        m_Stranger = new TFakeSource("DoDivEzivu");
        m_Stranger->SetIpc(m_Ipc.get());
        m_Proxy = new TIpcVelmorSourceProxy(nullptr);
        m_Proxy->SetKind(TSourceKind::Pc);
        m_Proxy->SetName("Photo");
        TNotifyEvent fired = TNotifyEvent::Bind(&m_Events, &TEvents::Fired);
        m_Proxy->OnAudio = m_Proxy->OnDisplay = m_Proxy->OnPicture = m_Proxy->OnVideo = m_Proxy->OnStatus =
            m_Proxy->OnStatusTag = fired;
        m_Proxy->OnLog = TKivNodeLogEvent::Bind(&m_Events, &TEvents::Log);
        m_Proxy->SetIpc(m_Ipc.get());
        ASSERT_TRUE(m_Proxy->GetAttached());
    }
    void TearDown() override {
        TObject::Free(m_Proxy);
        TObject::Free(m_Stranger);
        TObject::Free(m_Source);
        m_Ipc.reset();
        KivTest::TearDown();
    }
    // Sends and lets everything queued so far arrive: a marker comes after it.
    void Deliver(TCustomNode* from, const std::string& command, const std::string& payload) {
        from->GetClient()->Notify(m_Proxy->GetClient()->GetNameId(), m_Ipc->NameToId(command), payload.data(),
                                  static_cast<uint32_t>(payload.size()));
        Flush();
    }
    void Flush() {
        bool arrived = false;
        TKivIpcClient marker(nullptr);
        marker.SetClientName("Marker");
        marker.OnDispatch = TKivIpcDispatchEvent::Bind(&m_Flag, &TFlag::Set);
        m_Flag.Value = &arrived;
        marker.SetIpc(m_Ipc.get());
        marker.Notify(marker.GetNameId(), m_Ipc->NameToId("Marker"), nullptr, 0);
        uint64_t deadline = Platform::MonotonicTicks() + 20000;
        while (!arrived && Platform::MonotonicTicks() < deadline) {
            Platform::ProcessMessages();
            if (!arrived)
                Platform::WaitMessage(10);
        }
        marker.SetIpc(nullptr);
        ASSERT_TRUE(arrived);
    }
    struct TFlag : public TObject {
        void Set(TObject*, PKivIpcMessage) { *Value = true; }
        bool* Value = nullptr;
    };

    std::unique_ptr<TKivIpc> m_Ipc;
    TFakeSource* m_Source = nullptr;
    TFakeSource* m_Stranger = nullptr;
    TIpcVelmorSourceProxy* m_Proxy = nullptr;
    TEvents m_Events;
    TFlag m_Flag;
};

// A panel source's node: the name table for PC sources, "Rb" + name for link
// sources; renaming replaces only the proxy's own type.
TEST_F(IpcSourceProxyTest, NamesAndTypesFollowTheSource) {
    const std::string suffix =
        m_Proxy->GetClient()->GetClientName().substr(std::string("VaZozurProxy").size());
    EXPECT_EQ(suffix.substr(0, 1), ":");
    EXPECT_EQ(m_Proxy->GetClient()->GetClientTypes(), "SourceProxy;PcSourceProxy;VaZozurProxy");
    EXPECT_EQ(m_Proxy->GetSourceId(), m_Ipc->NameToId("VaZozur"));

    TIpcVelmorSourceProxy proxy(nullptr);
    EXPECT_EQ(proxy.SourceName(), "");
    EXPECT_EQ(proxy.GetClient()->GetClientName().substr(0, 6), "Proxy:");
    proxy.SetKind(TSourceKind::Pc);
    proxy.SetName("Cd");
    EXPECT_EQ(proxy.GetClient()->GetClientTypes(), "SourceProxy;PcSourceProxy;VoRuProxy");
    proxy.SetName("Photo");
    EXPECT_EQ(proxy.GetClient()->GetClientTypes(), "SourceProxy;PcSourceProxy;VaZozurProxy");
    EXPECT_EQ(proxy.SourceName(), "VaZozur");
    proxy.SetKind(TSourceKind::Rb);
    proxy.SetName("Radio");
    EXPECT_EQ(proxy.GetClient()->GetClientTypes(), "SourceProxy;RbSourceProxy;RbRadioProxy");
    EXPECT_EQ(proxy.SourceName(), "RbRadio");

    const std::pair<const char*, const char*> pcNames[] = {
        {"Cd", "VoRu"},
        {"NetMusic", "DoDivEzivu"},
        {"NetRadio", "VoZivIvezu"},
        {"Photo", "VaZozur"},
        {"Video", "PcVideo"},
        {"Tv", "PcTv"},
        {"Dvd", "PcDvd"},
        {"Pc", "PcPc"},
    };
    for (auto& [panel, node] : pcNames)
        EXPECT_EQ(TIpcVelmorSourceProxy::NodeName(TSourceKind::Pc, panel), node);
    EXPECT_EQ(TIpcVelmorSourceProxy::NodeName(TSourceKind::Rb, "Cd"), "RbCd");
}

// Each notification counts only from the source and only at its least size.
TEST_F(IpcSourceProxyTest, NotificationsNeedTheSourceAndTheirSize) {
    struct TCase {
        const char* Command;
        size_t Size;
        bool FromSource;
        bool Fires;
    };
    const TCase cases[] = {
        {"OnStatus", 288, true, true},  {"OnStatus", 287, true, false}, {"OnStatus", 288, false, false},
        {"OnAudio", 8, true, true},     {"OnAudio", 7, true, false},    {"OnDisplay", 12, true, true},
        {"OnDisplay", 11, true, false}, {"OnPicture", 12, true, true},  {"OnPicture", 11, false, false},
        {"OnVideo", 8, true, true},     {"OnVideo", 7, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + std::to_string(c.Size) +
                     (c.FromSource ? "" : " stranger"));
        int before = m_Events.Count;
        Deliver(c.FromSource ? m_Source : m_Stranger, c.Command, std::string(c.Size, '\x01'));
        EXPECT_EQ(m_Events.Count - before, c.Fires ? 1 : 0);
    }

    // The text of "OnStatus" is read by its length byte only.
    TSourceStatus status{};
    status.Position = 7;
    status.FormattedLength = 3;
    std::memcpy(status.Formatted, "abcdef", 6);
    m_Events.Lines.clear();
    Deliver(m_Source, "OnStatus", std::string(reinterpret_cast<const char*>(&status), sizeof status));
    ASSERT_EQ(m_Events.Lines.size(), 1u);
    EXPECT_NE(m_Events.Lines[0].find("OnStatus\n  Position: 7;"), std::string::npos) << m_Events.Lines[0];
    EXPECT_NE(m_Events.Lines[0].find("Formatted: abc"), std::string::npos) << m_Events.Lines[0];
    EXPECT_EQ(m_Events.Lines[0].find("abcd"), std::string::npos) << m_Events.Lines[0];
}

// The proxy opens with its source, reads its records and its tagged block.
TEST_F(IpcSourceProxyTest, ReadsTheSourcesRecordsAndFollowsItsState) {
    EXPECT_FALSE(m_Proxy->GetOpened());
    m_Source->Open();
    Flush();
    EXPECT_TRUE(m_Proxy->GetOpened());
    m_Source->Close();
    Flush();
    EXPECT_FALSE(m_Proxy->GetOpened());

    TSourceAudio audio{3, 4};
    m_Source->SetProperty(m_Source->GetClient()->GetNameId(), m_Ipc->NameToId("Audio"), &audio, sizeof audio);
    EXPECT_EQ(m_Proxy->Audio().Type2, 4);

    // A good block is taken; one whose tag does not fit its size is refused
    // and logged.
    struct TBlock {
        uint32_t Tag;
        uint32_t Data[3];
    } block{static_cast<uint32_t>(sizeof(TBlock)) ^ TKivTaggedArray::Tag, {1, 2, 3}};
    uint32_t tagId = m_Ipc->NameToId("StatusTag");
    m_Source->SetProperty(m_Source->GetClient()->GetNameId(), tagId, &block, sizeof block);
    int before = m_Events.Count;
    Deliver(m_Stranger, "OnStatusTag", "");
    EXPECT_EQ(m_Events.Count, before + 1);
    EXPECT_EQ(m_Proxy->StatusTag().GetSize(), sizeof block);
    block.Tag ^= 1;
    m_Source->SetProperty(m_Source->GetClient()->GetNameId(), tagId, &block, sizeof block);
    m_Events.Lines.clear();
    EXPECT_FALSE(m_Proxy->RefreshStatusTag());
    EXPECT_EQ(m_Proxy->StatusTag().GetSize(), 0u);
    ASSERT_EQ(m_Events.Lines.size(), 1u);
    EXPECT_NE(m_Events.Lines[0].find("RefreshStatusTag"), std::string::npos);

    // "Language" with the key record {0, source, 0, 0}.
    m_Proxy->SendLanguage();
    Flush();
    ASSERT_EQ(m_Source->LanguageRecords.size(), 1u);
    TSourceKey key{0, static_cast<int32_t>(m_Ipc->NameToId("VaZozur")), 0, 0};
    EXPECT_EQ(m_Source->LanguageRecords[0], std::string(reinterpret_cast<const char*>(&key), sizeof key));
}

// SetAudio calls "Audio" on the source with {Type1, Type2}; the reply becomes
// the cache that Audio answers while the source publishes no record. Without
// a source nothing is sent.
TEST_F(IpcSourceProxyTest, SetAudioCallsTheSourceAndCachesItsReply) {
    ASSERT_TRUE(m_Proxy->SetAudio(1, 2));
    ASSERT_EQ(m_Source->AudioRequests.size(), 1u);
    EXPECT_EQ(m_Source->AudioRequests[0].Type1, 1);
    EXPECT_EQ(m_Source->AudioRequests[0].Type2, 2);
    EXPECT_EQ(m_Proxy->Audio().Type1, 11);
    EXPECT_EQ(m_Proxy->Audio().Type2, 12);

    m_Proxy->SetIpc(nullptr);
    EXPECT_FALSE(m_Proxy->SetAudio(3, 4));
    EXPECT_EQ(m_Source->AudioRequests.size(), 1u);
    EXPECT_EQ(m_Proxy->Audio().Type2, 12);
}
