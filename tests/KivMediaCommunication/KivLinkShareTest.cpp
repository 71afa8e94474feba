#include "KivMediaCommunication/KivLinkShare.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "KivLinkTestSupport.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FolderWatch.h"

namespace {

const TGUID Other = {0xAAAA0001, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

class KivLinkShareTest : public KivLinkTest {
protected:
    void SetUp() override {
        KivLinkTest::SetUp();
        MakeShareRoot();
    }
};

TEST_F(KivLinkShareTest, TheDefaultShareIsTheConfiguredRootOnTheShareDrive) {
    EXPECT_EQ(TKivLinkShare::DefaultShareFolder(), m_ShareRoot);
    TKivLinkShare share(m_ShareRoot + "/");
    EXPECT_EQ(share.Folder(), m_ShareRoot + "/.kivlink");
    EXPECT_EQ(share.PropertyPath("../x"), m_ShareRoot + "/.kivlink/%2E%2E%2Fx.prop");
}

TEST_F(KivLinkShareTest, EachWriteIsAWholeRecordWithTheNextSequenceNumber) {
    TKivLinkShare share(m_ShareRoot);
    for (uint64_t expected = 1; expected <= 3; ++expected) {
        std::string value = "v" + std::to_string(expected);
        EXPECT_EQ(share.WriteProperty("MacIPAdress", Other, value.data(), value.size()), expected);
        TKivLinkRecord record;
        ASSERT_TRUE(share.ReadProperty("MacIPAdress", record));
        EXPECT_EQ(record.Sequence, expected);
        EXPECT_EQ(std::string(record.Value.begin(), record.Value.end()), value);
    }
    // Every write moved the change counter the polling readers stat.
    EXPECT_EQ(Platform::ReadFileSignature(share.CounterPath()).Size, 3u);
    // Nothing but the record and the counter is left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(share.Folder())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2);
}

TEST_F(KivLinkShareTest, TheNextWriterRemovesACrashedWritersTemporaries) {
    TKivLinkShare share(m_ShareRoot);
    ASSERT_TRUE(share.EnsureFolder());
    std::string crashed = share.PropertyPath("PhotoFileCollection") + ".kivq1w2e3.tmp";
    std::string otherProperty = share.PropertyPath("MacIPAdress") + ".kivq1w2e3.tmp";
    KivTestSupport::WriteFile(crashed, "half a rec");
    KivTestSupport::WriteFile(otherProperty, "another writer's");
    ASSERT_EQ(share.WriteProperty("PhotoFileCollection", Other, "x", 1), 1u);
    EXPECT_FALSE(KivTestSupport::FileExists(crashed));
    // Another property's temporary may belong to a live writer of that property.
    EXPECT_TRUE(KivTestSupport::FileExists(otherProperty));
}

TEST_F(KivLinkShareTest, HostileFilesAreRefusedWithATraceAndTheNextWriteRecovers) {
    std::vector<std::string> traces;
    TDebugSink previous = SetDebugSink([&](const std::string& line) { traces.push_back(line); });
    TKivLinkShare share(m_ShareRoot);
    ASSERT_TRUE(share.EnsureFolder());
    std::string path = share.PropertyPath("SoftwareVersionsEx");
    std::vector<uint8_t> good = EncodeKivLinkRecord(5, Other, "abc", 3);

    KivTestSupport::WriteFile(path, std::string(good.begin(), good.end() - 1));  // torn
    TKivLinkRecord record;
    EXPECT_FALSE(share.ReadProperty("SoftwareVersionsEx", record));
    // A real file past the cap is refused before it is read.
    std::filesystem::resize_file(path, uint64_t(1) << 30);
    EXPECT_FALSE(share.ReadProperty("SoftwareVersionsEx", record));
    SetDebugSink(previous);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_NE(traces[0].find("length does not match"), std::string::npos) << traces[0];
    EXPECT_NE(traces[1].find("too large"), std::string::npos) << traces[1];

    // A refused record restarts the numbering instead of blocking the property.
    EXPECT_EQ(share.WriteProperty("SoftwareVersionsEx", Other, "new", 3), 1u);
    ASSERT_TRUE(share.ReadProperty("SoftwareVersionsEx", record));
    EXPECT_EQ(std::string(record.Value.begin(), record.Value.end()), "new");
}

TEST_F(KivLinkShareTest, PresenceFilesCarryStateAndRole) {
    TKivLinkShare share(m_ShareRoot);
    ASSERT_TRUE(share.WritePresence("centre", Other, TKivLinkPresenceState::Alive, TKivLinkRole::Centre, 4));
    ASSERT_TRUE(share.WritePresence("pc-1", Other, TKivLinkPresenceState::Disconnected, TKivLinkRole::Pc, 9));
    TKivLinkPresence presence;
    ASSERT_TRUE(share.ReadPresence("centre", presence));
    EXPECT_EQ(presence.State, TKivLinkPresenceState::Alive);
    EXPECT_EQ(presence.Role, TKivLinkRole::Centre);
    EXPECT_EQ(presence.Sequence, 4u);
    ASSERT_TRUE(share.ReadPresence("pc-1", presence));
    EXPECT_EQ(presence.State, TKivLinkPresenceState::Disconnected);
    std::vector<std::string> names = share.PresenceNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"centre", "pc-1"}));

    // A well-formed record with a value that is no presence is refused.
    std::vector<uint8_t> odd = EncodeKivLinkRecord(1, Other, "Sleeping\nCentre\n", 16);
    KivTestSupport::WriteFile(share.PresencePath("centre"), std::string(odd.begin(), odd.end()));
    EXPECT_FALSE(share.ReadPresence("centre", presence));
}

}  // namespace
