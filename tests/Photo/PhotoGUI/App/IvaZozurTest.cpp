// KivPhoto's bus node on a bus group of the test's own: its name and types,
// the sound-processing value it publishes, and the key filter: a remote
// client sends key records and the test counts which reach the form.

#include "Photo/PhotoGUI/App/IvaZozur.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Wait.h"

namespace {

constexpr uint64_t Start = 1000000;

// Counts what the bus delivers, so that a dropped record is known to have
// arrived before the test says it was dropped.
class TCountingZozur : public TIvaZozur {
public:
    explicit TCountingZozur(TComponent* owner) : TIvaZozur(owner) {}
    int Delivered = 0;

protected:
    void DispatchKey(TObject* sender, PKivIpcMessage message) override {
        ++Delivered;
        TIvaZozur::DispatchKey(sender, message);
    }
};

class TFormKeys : public TObject {
public:
    void Key(TObject*, PKivIpcMessage message) {
        Senders.push_back(CopyRecord<TIpcSourceKey>(KivIpcLayout::MessagePayload(message)).Sender);
    }
    std::vector<int32_t> Senders;
};

class IvaZozurTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(std::string("Zozur.") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(m_Ipc->Open());
        m_Remote = std::make_unique<TKivIpcClient>(nullptr);
        m_Remote->SetClientName("Velmor");
        m_Remote->SetIpc(m_Ipc.get());
        m_Node = new TCountingZozur(nullptr);
        m_Node->OnKeyCommand = TIpcSourceMessageEvent::Bind(&m_Form, &TFormKeys::Key);
        m_Node->SetIpc(m_Ipc.get());
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return m_Node->GetAttached();
        }));
    }
    void TearDown() override {
        TObject::Free(m_Node);
        m_Remote.reset();
        m_Ipc.reset();
        KivTest::TearDown();
    }
    // Sends payload as "StepUp" (a key the on-screen layer passes at once) and
    // waits until the node has it.
    void Send(const std::string& payload) {
        const int before = m_Node->Delivered;
        ASSERT_TRUE(m_Remote->Notify(m_Ipc->NameToId(TIvaZozur::ClientName), m_Ipc->NameToId("StepUp"),
                                     payload.data(), static_cast<uint32_t>(payload.size())));
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return m_Node->Delivered > before;
        }));
    }
    static std::string Key(int32_t sender) {
        const TIpcSourceKey key{sender, 0, 0, 0};
        return std::string(reinterpret_cast<const char*>(&key), sizeof key);
    }

    Platform::TScopedFakeClock m_Clock{Start};
    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<TKivIpcClient> m_Remote;
    TCountingZozur* m_Node = nullptr;
    TFormKeys m_Form;
};

TEST_F(IvaZozurTest, TheNodeIsVaZozurOfTheSourceTypesWithSoundProcessingOne) {
    EXPECT_EQ(m_Node->GetClient()->GetClientName(), "VaZozur");
    EXPECT_EQ(m_Node->GetClient()->GetClientTypes(), "VaZozur;PcSource;Source");
    const uint32_t id = m_Ipc->NameToId("VaZozur");
    EXPECT_TRUE(m_Ipc->IsClientAttached(id));
    for (const char* type : {"VaZozur", "PcSource", "Source"})
        EXPECT_TRUE(m_Ipc->ClientHasType(id, m_Ipc->NameToId(type))) << type;
    EXPECT_EQ(m_Node->GetSoundProcessing(), 1);
    void* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(m_Ipc->GetProperty(id, m_Ipc->NameToId("SoundProcessing"), data, size));
    ASSERT_EQ(size, 4u);
    int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    m_Ipc->FreeData(data);
    EXPECT_EQ(value, 1);
}

TEST_F(IvaZozurTest, OnlyWholeKeyRecordsOfTheRemotesSendersReachTheForm) {
    struct TCase {
        int32_t Sender;
        bool Passes;
    };
    const std::vector<TCase> cases = {{0, true}, {1, true},   {2, true},  {5, true},  {6, true},
                                      {7, true}, {-1, false}, {3, false}, {4, false}, {8, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("sender " + std::to_string(c.Sender));
        m_Form.Senders.clear();
        Send(Key(c.Sender));
        EXPECT_EQ(m_Form.Senders, c.Passes ? std::vector<int32_t>{c.Sender} : std::vector<int32_t>{});
    }
    // A record one byte longer than a key is not a key, whatever its sender.
    m_Form.Senders.clear();
    Send(Key(0) + std::string(1, '\0'));
    Send(Key(0).substr(0, 15));
    EXPECT_TRUE(m_Form.Senders.empty());
    EXPECT_TRUE(TIvaZozur::IsAcceptedSender(2));
    EXPECT_FALSE(TIvaZozur::IsAcceptedSender(int32_t(0x80000001)));
}

}  // namespace
