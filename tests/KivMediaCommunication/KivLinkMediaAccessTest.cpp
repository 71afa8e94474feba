#include "KivMediaCommunication/KivLinkMediaAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "KivLinkTestSupport.h"
#include "KivMediaCommunication/KivLinkPresence.h"
#include "Platform/System/DriveTable.h"
#include "Wait.h"

namespace {

using KivTestSupport::WaitUntil;

// Another participant: records it writes count as another writer's.
const TGUID Other = {0xBBBB0002, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

struct TEvent {
    std::string Name;
    std::string Value;
    std::thread::id Thread;
};

class KivLinkMediaAccessTest : public KivLinkTest,
                               public TObject,
                               public ::testing::WithParamInterface<Platform::TFolderWatchMode> {
protected:
    void SetUp() override {
        KivLinkTest::SetUp();
        MakeShareRoot();
        m_Share = std::make_unique<TKivLinkShare>(m_ShareRoot);
        m_Sac = std::make_unique<TKivLinkMediaSac>();
        m_Sac->SetWatchMode(GetParam());
        m_Sac->OnChange = TKivLinkMediaSacChangeEvent::Bind(this, &KivLinkMediaAccessTest::Changed);
        m_Sac->OnJobStopped = TNotifyEvent::Bind(this, &KivLinkMediaAccessTest::Stopped);
    }
    void TearDown() override {
        m_Sac.reset();
        KivTest::TearDown();
    }

    void Changed(TObject*, const std::string& name, TKivlinkMediaSacStream& stream) {
        m_Events.push_back({name,
                            std::string(reinterpret_cast<const char*>(stream.Memory()),
                                        static_cast<size_t>(stream.GetSize())),
                            std::this_thread::get_id()});
    }
    void Stopped(TObject*) { ++m_Stops; }

    void Write(const std::string& name, const std::string& value) {
        ASSERT_NE(m_Share->WriteProperty(name, Other, value.data(), value.size()), 0u);
    }
    // Pumps the loop until count events arrived; false after the bound.
    bool WaitForEvents(size_t count) {
        return PumpUntil([&] { return m_Events.size() >= count; });
    }
    // Proves that nothing else is on its way: a sentinel written after it
    // arrives, and everything queued before it was delivered first.
    void Settle() {
        m_Sac->Add("Sentinel");
        size_t before = m_Events.size();
        Write("Sentinel", std::to_string(++m_Sentinels));
        ASSERT_TRUE(PumpUntil([&] {
            for (size_t i = before; i < m_Events.size(); ++i)
                if (m_Events[i].Name == "Sentinel" && m_Events[i].Value == std::to_string(m_Sentinels))
                    return true;
            return false;
        }));
        m_Events.erase(std::remove_if(m_Events.begin(), m_Events.end(),
                                      [](const TEvent& e) { return e.Name == "Sentinel"; }),
                       m_Events.end());
    }

    std::unique_ptr<TKivLinkShare> m_Share;
    std::unique_ptr<TKivLinkMediaSac> m_Sac;
    std::vector<TEvent> m_Events;
    int m_Stops = 0;
    int m_Sentinels = 0;
};

TEST_P(KivLinkMediaAccessTest, AnotherWritersValuesArriveOnceInOrderOnTheOwnersThread) {
    m_Sac->Add("PhotoFileCollection");
    ASSERT_TRUE(m_Sac->JobActive());
    // The worker reports its way of watching once it watches.
    if (GetParam() == Platform::TFolderWatchMode::Auto)
        EXPECT_TRUE(WaitUntil([&] { return m_Sac->UsesEvents(); }));
    else
        EXPECT_FALSE(m_Sac->UsesEvents());
    for (int i = 1; i <= 3; ++i) {
        Write("PhotoFileCollection", "v" + std::to_string(i));
        ASSERT_TRUE(WaitForEvents(static_cast<size_t>(i))) << i;
    }
    Write("NotSubscribed", "x");
    Settle();
    ASSERT_EQ(m_Events.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_Events[i].Name, "PhotoFileCollection");
        EXPECT_EQ(m_Events[i].Value, "v" + std::to_string(i + 1));
        EXPECT_EQ(m_Events[i].Thread, std::this_thread::get_id());
    }
    EXPECT_EQ(m_Stops, 0);
}

TEST_P(KivLinkMediaAccessTest, AddDeliversTheCurrentValueAndGetPropertyGivesItsExactBytes) {
    const std::string bytes("mac\0ip\xFF\n", 8);
    Write("MacIPAdress", bytes);
    m_Sac->Add("MacIPAdress");
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(m_Events[0].Value, bytes);
    TMemoryStream stream;
    stream.WriteBuffer("old contents", 12);
    ASSERT_TRUE(m_Sac->GetProperty("MacIPAdress", stream));
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize())),
        bytes);
    EXPECT_FALSE(m_Sac->GetProperty("NeverWritten", stream));
    // A second Add of the same name delivers nothing new.
    m_Sac->Add("MacIPAdress");
    Settle();
    EXPECT_EQ(m_Events.size(), 1u);
}

TEST_P(KivLinkMediaAccessTest, ThisProcesssOwnNotificationsAreNotReportedBack) {
    m_Sac->Add("DatabaseXVMFavoritesChanged");
    TKivlinkMediaSacStream value("fav", 3);
    ASSERT_TRUE(m_Sac->Notify("DatabaseXVMFavoritesChanged", value));
    ASSERT_TRUE(m_Sac->Notify("DatabaseXVMFavoritesChanged"));
    Settle();
    EXPECT_TRUE(m_Events.empty());
    TMemoryStream stream;
    ASSERT_TRUE(m_Sac->GetProperty("DatabaseXVMFavoritesChanged", stream));
    EXPECT_EQ(stream.GetSize(), 0);  // the last notification carried no value
    TKivLinkRecord record;
    ASSERT_TRUE(m_Share->ReadProperty("DatabaseXVMFavoritesChanged", record));
    EXPECT_EQ(record.Sequence, 2u);
}

TEST_P(KivLinkMediaAccessTest, ValuesArrivingWhileTheOwnerIsBusyCoalesceToTheNewest) {
    m_Sac->Add("NetMusicFileChanged");
    ASSERT_TRUE(WaitUntil([&] { return m_Sac->JobActive(); }));
    // The owner dispatches nothing while the values are written.
    for (int i = 1; i <= 200; ++i) Write("NetMusicFileChanged", std::to_string(i));
    ASSERT_TRUE(PumpUntil([&] { return !m_Events.empty() && m_Events.back().Value == "200"; }));
    Settle();
    ASSERT_FALSE(m_Events.empty());
    EXPECT_LT(m_Events.size(), 200u);
    for (size_t i = 1; i < m_Events.size(); ++i)
        EXPECT_LT(std::stoi(m_Events[i - 1].Value), std::stoi(m_Events[i].Value)) << i;
    EXPECT_EQ(m_Events.back().Value, "200");
}

TEST_P(KivLinkMediaAccessTest, HostileFilesDeliverNothingAndTheNextGoodValueArrives) {
    m_Sac->Add("SoftwareVersionsEx");
    ASSERT_TRUE(WaitUntil([&] { return m_Sac->JobActive(); }));
    std::string path = m_Share->PropertyPath("SoftwareVersionsEx");
    std::vector<uint8_t> good = EncodeKivLinkRecord(3, Other, "1.0", 3);
    std::string wrongMagic(good.begin(), good.end());
    wrongMagic[0] = 'Z';
    std::string badCrc(good.begin(), good.end());
    badCrc.back() ^= 0x20;
    std::string hugeLength(good.begin(), good.end());
    hugeLength[35] = 0x40;  // a length of 1 GB
    for (const std::string& hostile :
         {wrongMagic, badCrc, hugeLength, std::string(good.begin(), good.begin() + 20)}) {
        // Put in place as a writer would, so both ways of watching look at it.
        KivTestSupport::WriteFile(path + ".plant", hostile);
        std::filesystem::rename(path + ".plant", path);
        Platform::AppendChangeMark(m_Share->CounterPath());
        Settle();
    }
    EXPECT_TRUE(m_Events.empty());
    Write("SoftwareVersionsEx", "5.2");
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(m_Events[0].Value, "5.2");
    EXPECT_EQ(m_Stops, 0);
}

TEST_P(KivLinkMediaAccessTest, ALostFolderStopsTheJobAndRemoveCurrentJobRestartsIt) {
    m_Sac->Add("PhotoFileChanged");
    Write("PhotoFileChanged", "before");
    ASSERT_TRUE(WaitForEvents(1));
    std::filesystem::remove_all(m_Share->Folder());
    ASSERT_TRUE(PumpUntil([&] { return m_Stops == 1; }));
    EXPECT_FALSE(m_Sac->JobActive());
    m_Sac->RemoveCurrentJob();
    EXPECT_TRUE(m_Sac->JobActive());
    Write("PhotoFileChanged", "after");
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(m_Events[1].Value, "after");
    EXPECT_EQ(m_Stops, 1);
}

TEST_P(KivLinkMediaAccessTest, ARestartDeliversEverySubscribedValueOnce) {
    m_Sac->Add("A");
    m_Sac->Add("B");
    Write("A", "a1");
    Write("B", "b1");
    ASSERT_TRUE(WaitForEvents(2));
    m_Events.clear();
    m_Sac->RemoveCurrentJob();
    Settle();
    ASSERT_EQ(m_Events.size(), 2u);
    std::set<std::string> values = {m_Events[0].Value, m_Events[1].Value};
    EXPECT_EQ(values, (std::set<std::string>{"a1", "b1"}));
    EXPECT_EQ(m_Stops, 0);  // a restart asked for is no stop to report
}

TEST_P(KivLinkMediaAccessTest, OtherParticipantsHeartbeatsArriveAsPresenceEvents) {
    m_Sac->Add("ClientConnected");
    m_Sac->Add("ClientDisconnected");
    ASSERT_TRUE(
        m_Share->WritePresence("centre", Other, TKivLinkPresenceState::Connected, TKivLinkRole::Centre, 1));
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(m_Events[0].Name, "ClientConnected");
    EXPECT_EQ(m_Events[0].Value, "centre");
    // Beats of a state nobody subscribed to are not reported.
    ASSERT_TRUE(
        m_Share->WritePresence("centre", Other, TKivLinkPresenceState::Alive, TKivLinkRole::Centre, 2));
    ASSERT_TRUE(m_Share->WritePresence("centre", Other, TKivLinkPresenceState::Disconnected,
                                       TKivLinkRole::Centre, 3));
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(m_Events[1].Name, "ClientDisconnected");
    Settle();
    EXPECT_EQ(m_Events.size(), 2u);
}

TEST_P(KivLinkMediaAccessTest, ClientAliveArrivesOnceAfterEachHelloNotWithEveryBeat) {
    m_Sac->Add("ClientConnected");
    m_Sac->Add("ClientAlive");
    uint64_t sequence = 0;
    auto beat = [&](TKivLinkPresenceState state) {
        ASSERT_TRUE(m_Share->WritePresence("centre", Other, state, TKivLinkRole::Centre, ++sequence));
    };
    for (int hello = 1; hello <= 2; ++hello) {
        SCOPED_TRACE(hello);
        beat(TKivLinkPresenceState::Connected);
        ASSERT_TRUE(WaitForEvents(size_t(2 * hello - 1)));
        beat(TKivLinkPresenceState::Alive);
        ASSERT_TRUE(WaitForEvents(size_t(2 * hello)));
        EXPECT_EQ(m_Events.back().Name, "ClientAlive");
        EXPECT_EQ(m_Events.back().Value, "centre");
        // The beats that only keep it present wake nobody.
        for (int more = 0; more < 3; ++more) beat(TKivLinkPresenceState::Alive);
        Settle();
        EXPECT_EQ(m_Events.size(), size_t(2 * hello));
    }
}

INSTANTIATE_TEST_SUITE_P(WatchModes, KivLinkMediaAccessTest,
                         ::testing::Values(Platform::TFolderWatchMode::Auto,
                                           Platform::TFolderWatchMode::Poll),
                         [](const auto& info) {
                             return info.param == Platform::TFolderWatchMode::Auto ? std::string("Events")
                                                                                   : std::string("Polling");
                         });

}  // namespace
