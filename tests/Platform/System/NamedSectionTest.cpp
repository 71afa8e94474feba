#include "Platform/System/NamedSection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KivTest.h"
#include "PeerProcess.h"

using namespace Platform;

class NamedSectionTest : public KivTest {
protected:
    // A peer makes the section, writes 99 at offset 10 and is killed: the file
    // stays with nobody holding it.
    void LeaveSection(const std::string& name, size_t size) {
        TKobjPeer peer(KOBJ_PEER);
        ASSERT_EQ(peer.Ask("section " + name + " " + std::to_string(size)), "existed 0");
        ASSERT_EQ(peer.Ask("poke 10 99"), "ok");
        peer.Kill();
    }
};

TEST_F(NamedSectionTest, CreateOpenAndSizeRules) {
    TNamedSection first;
    bool existed = true;
    ASSERT_EQ(first.Open("KivIpc.G.Head", 0x4048, existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    ASSERT_EQ(first.Size(), 0x4048u);
    const auto* bytes = static_cast<const unsigned char*>(first.Data());
    for (size_t i = 0; i < first.Size(); ++i) ASSERT_EQ(bytes[i], 0) << i;

    TNamedSection other;
    EXPECT_EQ(other.Open("KivIpc.G.Head", 0x4000, existed), TObjectStatus::WrongSize);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.Open("KivIpc.G.Head", 0, existed), TObjectStatus::Failed);
    // A failed open leaves the object reusable.
    EXPECT_EQ(other.Open("KivIpc.G.Head", 0x4048, existed), TObjectStatus::Ok);
    EXPECT_TRUE(existed);

    TNamedSection anonymous, anonymous2;
    ASSERT_EQ(anonymous.Open("", 64, existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    ASSERT_EQ(anonymous2.Open("", 64, existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    EXPECT_NE(anonymous.Data(), anonymous2.Data());
}

TEST_F(NamedSectionTest, TwoProcessesShareBytesAndAnotherSizeFails) {
    TKobjPeer peer(KOBJ_PEER);
    ASSERT_EQ(peer.Ask("section Body.1 8192"), "existed 0");
    ASSERT_EQ(peer.Ask("poke 100 42"), "ok");

    TNamedSection mine;
    bool existed = false;
    ASSERT_EQ(mine.Open("Body.1", 8192, existed), TObjectStatus::Ok);
    EXPECT_TRUE(existed);
    EXPECT_EQ(static_cast<unsigned char*>(mine.Data())[100], 42);
    static_cast<unsigned char*>(mine.Data())[200] = 7;
    EXPECT_EQ(peer.Ask("peek 200"), "7");

    TNamedSection wrong;
    EXPECT_EQ(wrong.Open("Body.1", 4096, existed), TObjectStatus::WrongSize);
    TKobjPeer second(KOBJ_PEER);
    EXPECT_EQ(second.Ask("section Body.1 16384"), "wrongsize");
    EXPECT_EQ(second.Ask("section Body.1 8192"), "existed 1");
}

TEST_F(NamedSectionTest, ASectionWhoseLastHolderDiedStartsAfresh) {
    LeaveSection("Head", 4096);

    // The killed peer's file is still there, but nobody holds it: never trusted.
    TNamedSection mine;
    bool existed = true;
    ASSERT_EQ(mine.Open("Head", 4096, existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    EXPECT_EQ(static_cast<unsigned char*>(mine.Data())[10], 0);

    // Also when the stale file had another size.
    TKobjPeer again(KOBJ_PEER);
    ASSERT_EQ(again.Ask("section Other 4096"), "existed 0");
    again.Kill();
    TNamedSection other;
    ASSERT_EQ(other.Open("Other", 100, existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
}

// A section its last holder left by dying keeps its bytes for an opener that
// asks for them, when its size is right; otherwise it starts afresh as ever.
TEST_F(NamedSectionTest, AnOpenerMayKeepWhatADeadHolderLeft) {
    LeaveSection("Body.2", 4096);

    TNamedSection wrongSize;
    bool existed = true;
    TNamedSection kept;
    ASSERT_EQ(kept.Open("Body.2", 4096, existed, TUnheldFile::Keep), TObjectStatus::Ok);
    EXPECT_TRUE(existed);
    EXPECT_EQ(static_cast<unsigned char*>(kept.Data())[10], 99);
    kept.Close();
    // The last clean close removed it: nothing is left to keep.
    ASSERT_EQ(kept.Open("Body.2", 4096, existed, TUnheldFile::Keep), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    EXPECT_EQ(static_cast<unsigned char*>(kept.Data())[10], 0);
    kept.Close();

    LeaveSection("Body.3", 4096);
    ASSERT_EQ(wrongSize.Open("Body.3", 8192, existed, TUnheldFile::Keep), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    EXPECT_EQ(static_cast<unsigned char*>(wrongSize.Data())[10], 0);
}
