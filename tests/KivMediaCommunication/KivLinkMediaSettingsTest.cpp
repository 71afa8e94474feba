#include "KivMediaCommunication/KivLinkMediaSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KivLinkTestSupport.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/RuntimeDir.h"

namespace {

class KivLinkMediaSettingsTest : public KivLinkTest {
protected:
    void TearDown() override {
        SetKivSecretStore(nullptr);
        KivLinkTest::TearDown();
    }
    // Every byte the registry store holds on disk, its journal included.
    static std::string RegistryBytes() {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(Platform::ConfigDir())) {
            if (entry.path().filename().string().rfind("registry", 0) == 0 && entry.is_regular_file())
                all += KivTestSupport::ReadFile(entry.path().string());
        }
        return all;
    }
    static std::vector<std::string> Pool() {
        TStringList ips, macs;
        GetKivLinkMediaIpMacPool(ips, macs);
        std::vector<std::string> pool;
        EXPECT_EQ(ips.GetCount(), macs.GetCount());
        for (int i = 0; i < ips.GetCount(); ++i) pool.push_back(macs.Get(i) + " " + ips.Get(i));
        return pool;
    }
    static int Update(const std::string& text) {
        TStringList lines;
        lines.SetText(text);
        return UpdateKivLinkMediaIpMacPool(lines);
    }
};

TEST_F(KivLinkMediaSettingsTest, ServerAndUserRoundTripWithThePasswordOnlyInTheSecretStore) {
    const std::string password = "Zq7-never-in-the-clear";
    std::string traced;
    TDebugSink previous = SetDebugSink([&](const std::string& line) { traced += line + "\n"; });
    testing::internal::CaptureStderr();
    SetKivSecretStore(Platform::MakeMemorySecretStore());

    std::string server, share, user, got;
    EXPECT_FALSE(GetServerInformation(server, share));
    EXPECT_FALSE(GetUserInformation(user, got));
    EXPECT_EQ(got, "");

    ASSERT_TRUE(SetServerInformation("centre.local", "zq-share"));
    ASSERT_TRUE(SetUserInformation("kiv", password));
    EXPECT_TRUE(GetServerInformation(server, share));
    EXPECT_EQ(server, "centre.local");
    EXPECT_EQ(share, "zq-share");
    EXPECT_TRUE(GetUserInformation(user, got));
    EXPECT_EQ(user, "kiv");
    EXPECT_EQ(got, password);

    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(KivLinkMediaKey));
    for (const std::string& name : reg.GetValueNames())
        EXPECT_NE(reg.ReadStringDef(name, ""), password) << name;
    EXPECT_EQ(RegistryBytes().find(password), std::string::npos);

    // An empty password forgets the kept one.
    ASSERT_TRUE(SetUserInformation("kiv", ""));
    EXPECT_TRUE(GetUserInformation(user, got));
    EXPECT_EQ(got, "");
    SetDebugSink(previous);
    EXPECT_EQ(traced.find(password), std::string::npos);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find(password), std::string::npos);
}

TEST_F(KivLinkMediaSettingsTest, ThePoolTakesWellFormedPairsNewestFirstOncePerMac) {
    EXPECT_EQ(Update("MAC=02:00:00:4B:49:56\nIP=127.0.0.1\n"), 1);
    EXPECT_EQ(Pool(), std::vector<std::string>{"02:00:00:4B:49:56 127.0.0.1"});
    // A newer address of the same centre replaces the old one; a second centre
    // comes first; malformed and unpaired lines are skipped.
    EXPECT_EQ(Update("MAC=aa:bb:cc:dd:ee:ff\nIP=10.0.0.9\n"
                     "MAC=02:00:00:4b:49:56\nIP=192.168.1.20\n"
                     "MAC=nonsense\nIP=10.0.0.1\n"
                     "IP=10.0.0.2\n"
                     "MAC=11:22:33:44:55:66\nIP=300.1.1.1\n"
                     "MAC=11:22:33:44:55:66\nnoise\nIP=10.0.0.3\n"),
              2);
    EXPECT_EQ(Pool(),
              (std::vector<std::string>{"AA:BB:CC:DD:EE:FF 10.0.0.9", "02:00:00:4B:49:56 192.168.1.20"}));
    EXPECT_EQ(Update("garbage\n"), 0);
    EXPECT_EQ(Pool().size(), 2u);

    std::string many;
    for (int i = 0; i < KivLinkIpMacPoolLimit + 5; ++i) {
        char mac[18];
        snprintf(mac, sizeof mac, "02:00:00:00:00:%02X", i);
        many += std::string("MAC=") + mac + "\nIP=10.1.0." + std::to_string(i) + "\n";
    }
    Update(many);
    std::vector<std::string> pool = Pool();
    ASSERT_EQ(pool.size(), static_cast<size_t>(KivLinkIpMacPoolLimit));
    EXPECT_EQ(pool.front(), "02:00:00:00:00:00 10.1.0.0");

    // A pool edited by hand in the store is checked like the centre's lines.
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(KivLinkMediaKey, true));
    reg.WriteString("IpMacPool", "02:00:00:00:00:01 10.0.0.1\nbad line\n02:00:00:00:00:02 ;rm -rf\n");
    EXPECT_EQ(Pool(), std::vector<std::string>{"02:00:00:00:00:01 10.0.0.1"});
}

TEST_F(KivLinkMediaSettingsTest, AddressSyntax) {
    struct TCase {
        const char* Text;
        bool Ip;
        bool Mac;
    };
    const TCase cases[] = {
        {"127.0.0.1", true, false},
        {"255.255.255.255", true, false},
        {"256.1.1.1", false, false},
        {"1.2.3", false, false},
        {"01.2.3.4", false, false},
        {"1.2.3.4.", false, false},
        {"fe80::1", true, false},
        {"::1", true, false},
        {"1:2:3:4:5:6:7:8", true, false},
        {"1:2:3:4:5:6:7", false, false},
        {"1:::2", false, false},
        {"fe80::1::2", false, false},
        {"12345::1", false, false},
        {"centre.local", false, false},
        {"", false, false},
        {"02:00:00:4B:49:56", false, true},
        {"02-00-00-4b-49-56", false, true},
        {"02:00:00:4B:49", false, false},
        {"02:00:00:4B:49:5G", false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsIpAddressText(c.Text), c.Ip) << c.Text;
        EXPECT_EQ(IsMacAddressText(c.Text), c.Mac) << c.Text;
    }
}

TEST_F(KivLinkMediaSettingsTest, MappedDriveLastAddressAndClientKind) {
    EXPECT_FALSE(ValidateMappedDrive(0));  // no share root folder yet
    MakeShareRoot();
    EXPECT_TRUE(ValidateMappedDrive(0));
    EXPECT_TRUE(ValidateMappedDrive('E'));
    EXPECT_FALSE(ValidateMappedDrive('Q'));  // not in the drive table
    EXPECT_FALSE(ValidateMappedDrive('C'));  // no share root there

    EXPECT_EQ(LastEnteredIP(), "");
    SetLastEnteredIP("10.0.0.7");
    EXPECT_EQ(LastEnteredIP(), "10.0.0.7");

    EXPECT_TRUE(IsKivLinkMediaClient());  // the default product type
    SetProductType(0);
    EXPECT_FALSE(IsKivLinkMediaClient());
}

}  // namespace
