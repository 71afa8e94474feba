// The suite's side and the stand-in centre (a separate process) exchange
// properties through a temporary share folder.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "ChildProcess.h"
#include "KivLinkTestSupport.h"
#include "KivMediaCommunication/KivLinkMediaAccess.h"
#include "Platform/System/DriveTable.h"
#include "Wait.h"

namespace {

using KivTestSupport::TChildProcess;
using KivTestSupport::WaitUntil;

class KivLinkCentreExchangeTest : public KivLinkTest,
                                  public TObject,
                                  public ::testing::WithParamInterface<bool> {
protected:
    bool Polling() const { return GetParam(); }

    void SetUp() override {
        KivLinkTest::SetUp();
        std::vector<std::string> argv = {KIV_CENTRE_SIM, "--share", m_ShareRoot};
        if (Polling())
            argv.push_back("--poll");
        m_Centre = std::make_unique<TChildProcess>(argv);
        ASSERT_NE(m_Centre->WaitForLine("ready"), "");
        m_Sac = std::make_unique<TKivLinkMediaSac>();
        if (Polling())
            m_Sac->SetWatchMode(Platform::TFolderWatchMode::Poll);
        m_Sac->OnChange = TKivLinkMediaSacChangeEvent::Bind(this, &KivLinkCentreExchangeTest::Changed);
    }
    void TearDown() override {
        m_Sac.reset();
        m_Centre.reset();
        KivTest::TearDown();
    }

    void Changed(TObject*, const std::string& name, TKivlinkMediaSacStream& stream) {
        m_Values[name].emplace_back(reinterpret_cast<const char*>(stream.Memory()),
                                    static_cast<size_t>(stream.GetSize()));
    }
    bool WaitForValue(const std::string& name, const std::string& value) {
        return PumpUntil([&] {
            auto& values = m_Values[name];
            return !values.empty() && values.back() == value;
        });
    }

    std::unique_ptr<TChildProcess> m_Centre;
    std::unique_ptr<TKivLinkMediaSac> m_Sac;
    std::map<std::string, std::vector<std::string>> m_Values;
};

TEST_P(KivLinkCentreExchangeTest, EveryValueArrivesOnceInOrderInBothDirections) {
    for (const char* name : {"SoftwareVersionsEx", "MacIPAdress", "PhotoFileCollection"}) m_Sac->Add(name);
    ASSERT_TRUE(WaitForValue("SoftwareVersionsEx", "KivSound 5=5.2.0.118\nKivMedia 1=1.4.2.7\n"));
    ASSERT_TRUE(WaitForValue("MacIPAdress", "MAC=02:00:00:4B:49:56\nIP=127.0.0.1\n"));
    // The centre answers each change with its collection; each answer is
    // awaited, so no value may be coalesced away.
    std::vector<std::string> sent;
    for (int i = 1; i <= 5; ++i) {
        std::string value = "photos-" + std::to_string(i);
        TKivlinkMediaSacStream stream(value.data(), value.size());
        ASSERT_TRUE(m_Sac->Notify("PhotoFileChanged", stream));
        ASSERT_NE(m_Centre->WaitForLine("got PhotoFileChanged " + std::to_string(value.size()) + " " + value),
                  "");
        ASSERT_TRUE(WaitForValue("PhotoFileCollection", value)) << i;
        sent.push_back(value);
    }
    EXPECT_EQ(m_Values["PhotoFileCollection"], sent);
    EXPECT_EQ(m_Values["SoftwareVersionsEx"].size(), 1u);
    EXPECT_EQ(m_Values["MacIPAdress"].size(), 1u);
}

TEST_P(KivLinkCentreExchangeTest, AfterAThousandQuickNotificationsTheLastValueIsTheLastSent) {
    m_Sac->Add("NetMusicFileCollection");
    m_Sac->Add("PhotoFileCollection");
    ASSERT_TRUE(WaitUntil([&] { return m_Sac->JobActive(); }));
    ASSERT_EQ(m_Centre->Ask("burst NetMusicFileCollection 1000", 120000),
              "burst-done NetMusicFileCollection 1000");
    // A later value of another property gives a repeat of the burst's values,
    // were there one, time to show up before the order is checked.
    ASSERT_EQ(m_Centre->Ask("send PhotoFileCollection end"), "sent PhotoFileCollection");
    ASSERT_TRUE(WaitForValue("PhotoFileCollection", "end"));
    ASSERT_TRUE(WaitForValue("NetMusicFileCollection", "1000"));
    const auto& values = m_Values["NetMusicFileCollection"];
    for (size_t i = 1; i < values.size(); ++i) EXPECT_LT(std::stoi(values[i - 1]), std::stoi(values[i])) << i;
    EXPECT_EQ(values.back(), "1000");
}

INSTANTIATE_TEST_SUITE_P(WatchModes, KivLinkCentreExchangeTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("Polling") : std::string("Events");
});

}  // namespace
