#include "KivMediaCommunication/KivLinkMediaPinger.h"

#include <gtest/gtest.h>

#include <memory>

#include "ChildProcess.h"
#include "KivLinkTestSupport.h"
#include "KivMediaCommunication/KivLinkMediaAccess.h"
#include "Platform/System/DriveTable.h"
#include "Wait.h"

namespace {

using KivTestSupport::TChildProcess;
using KivTestSupport::WaitUntil;

class KivLinkMediaPingerTest : public KivLinkTest, public TObject {
protected:
    void SetUp() override {
        KivLinkTest::SetUp();
        m_Pinger = std::make_unique<TKivLinkMediaPinger>();
        m_Pinger->OnProductReachable = TNotifyEvent::Bind(this, &KivLinkMediaPingerTest::Reachable);
        m_Pinger->OnDriveLost = TNotifyEvent::Bind(this, &KivLinkMediaPingerTest::Lost);
    }
    void TearDown() override {
        m_Pinger.reset();
        m_Centre.reset();
        KivTest::TearDown();
    }

    void StartCentre() {
        m_Centre =
            std::make_unique<TChildProcess>(std::vector<std::string>{KIV_CENTRE_SIM, "--share", m_ShareRoot});
        ASSERT_NE(m_Centre->WaitForLine("ready"), "");
    }
    void Reachable(TObject*) { m_Events += "R"; }
    void Lost(TObject*) { m_Events += "L"; }
    bool WaitForEvents(const std::string& events) {
        return PumpUntil([&] { return m_Events == events; });
    }

    std::unique_ptr<TChildProcess> m_Centre;
    std::unique_ptr<TKivLinkMediaPinger> m_Pinger;
    std::string m_Events;
};

TEST_F(KivLinkMediaPingerTest, AKilledCentreIsReportedLostAndFoundAgainWhenItRestarts) {
    StartCentre();
    m_Pinger->SetDrive('e');
    EXPECT_EQ(m_Pinger->GetDrive(), 'E');
    ASSERT_TRUE(WaitForEvents("R"));
    EXPECT_TRUE(m_Pinger->Reachable());

    // The suite's channel keeps the centre's values across the crash.
    TKivLinkMediaSac sac;
    int versions = 0;
    struct TCounter : TObject {
        int* Count;
        void Changed(TObject*, const std::string& name, TKivlinkMediaSacStream&) {
            if (name == "SoftwareVersionsEx")
                ++*Count;
        }
    } counter;
    counter.Count = &versions;
    sac.OnChange = TKivLinkMediaSacChangeEvent::Bind(&counter, &TCounter::Changed);
    sac.Add("SoftwareVersionsEx");
    ASSERT_TRUE(PumpUntil([&] { return versions == 1; }));

    m_Centre->Kill();
    ASSERT_TRUE(WaitForEvents("RL"));
    EXPECT_FALSE(m_Pinger->Reachable());

    StartCentre();
    ASSERT_TRUE(WaitForEvents("RLR"));
    // The restarted centre publishes its versions again: a new value.
    ASSERT_TRUE(PumpUntil([&] { return versions == 2; }));
    // Restarting the channel reads the subscribed property once more.
    sac.RemoveCurrentJob();
    ASSERT_TRUE(PumpUntil([&] { return versions == 3; }));
}

TEST_F(KivLinkMediaPingerTest, ACentreThatStopsBeatingOrSaysGoodbyeIsLost) {
    for (const char* command : {"lose", "quit"}) {
        m_Events.clear();
        StartCentre();
        m_Pinger->SetDrive('E');
        ASSERT_TRUE(WaitForEvents("R")) << command;
        m_Centre->Send(command);
        ASSERT_TRUE(WaitForEvents("RL")) << command;
        m_Centre.reset();
    }
}

TEST_F(KivLinkMediaPingerTest, ADriveWithoutACentreReportsNothingAndADriveLetterOfNoDriveIsNeverReachable) {
    // A stale heartbeat of a centre that is gone must not count: it never moves.
    StartCentre();
    m_Centre->Kill();
    m_Pinger->SetDrive('E');
    m_Pinger->SetDrive('Q');
    TKivLinkMediaPinger second;
    second.SetDrive('E');
    // Pump the loop while another centre, in a folder of its own, beats five
    // times: longer than a heartbeat bound, measured by its beats, not a sleep.
    TChildProcess elsewhere({KIV_CENTRE_SIM, "--share", Root() + "/other"});
    ASSERT_NE(elsewhere.WaitForLine("ready"), "");
    ASSERT_TRUE(PumpUntil(
        [&] { return Platform::ReadFileSignature(Root() + "/other/.kivlink/changes").Size >= 8; }, 60000));
    EXPECT_EQ(m_Events, "");
    EXPECT_FALSE(second.Reachable());
}

}  // namespace
