// What a receiver accepts from outside: packet bytes, sender credentials, and
// the shared table of registered message names.

#include "Platform/Messaging/MessagePacket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Messaging/RegisteredMessages.h"
#include "Platform/System/RuntimeDir.h"

using namespace Platform;
using namespace Platform::MessagingDetail;

namespace {

TMessagePacket ValidPost() {
    TMessagePacket p{};
    p.Magic = PacketMagic;
    p.Kind = static_cast<uint32_t>(TPacketKind::Post);
    p.Wnd = 0x1234;
    p.Msg = WM_USER;
    return p;
}

TEST(MessagePacket, OnlyWellFormedPacketsParse) {
    struct TCase {
        const char* name;
        void (*change)(TMessagePacket&);
        size_t size;
        bool ok;
    };
    const TCase cases[] = {
        {"post", [](TMessagePacket&) {}, sizeof(TMessagePacket), true},
        {"short", [](TMessagePacket&) {}, sizeof(TMessagePacket) - 1, false},
        {"empty", [](TMessagePacket&) {}, 0, false},
        {"magic", [](TMessagePacket& p) { p.Magic ^= 1; }, sizeof(TMessagePacket), false},
        {"kind 0", [](TMessagePacket& p) { p.Kind = 0; }, sizeof(TMessagePacket), false},
        {"kind 4", [](TMessagePacket& p) { p.Kind = 4; }, sizeof(TMessagePacket), false},
        {"no window", [](TMessagePacket& p) { p.Wnd = 0; }, sizeof(TMessagePacket), false},
        {"send without reply address",
         [](TMessagePacket& p) { p.Kind = static_cast<uint32_t>(TPacketKind::Send); }, sizeof(TMessagePacket),
         false},
        {"send",
         [](TMessagePacket& p) {
             p.Kind = static_cast<uint32_t>(TPacketKind::Send);
             p.ReplyTo = 9;
         },
         sizeof(TMessagePacket), true},
        {"reply", [](TMessagePacket& p) { p.Kind = static_cast<uint32_t>(TPacketKind::Reply), p.Wnd = 0; },
         sizeof(TMessagePacket), true},
    };
    for (const auto& c : cases) {
        TMessagePacket p = ValidPost();
        c.change(p);
        unsigned char bytes[sizeof(TMessagePacket) + 8] = {};
        std::memcpy(bytes, &p, sizeof p);
        TMessagePacket out;
        EXPECT_EQ(ParsePacket(bytes, c.size, out), c.ok) << c.name;
    }
    TMessagePacket out;
    EXPECT_FALSE(ParsePacket(nullptr, sizeof(TMessagePacket), out));
}

// Builds the ancillary data a receiver would see and runs the check on it.
bool CheckCredentials(bool withCredentials, uint32_t uid, int flags = 0) {
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(ucred))] = {};
    msghdr header{};
    header.msg_flags = flags;
    if (withCredentials) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&header);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_CREDENTIALS;
        c->cmsg_len = CMSG_LEN(sizeof(ucred));
        ucred cred{getpid(), uid, getgid()};
        std::memcpy(CMSG_DATA(c), &cred, sizeof cred);
    }
    return PeerCredentialsAllowed(header);
}

TEST(MessagePacket, DatagramsOfOtherUsersAreRefused) {
    const uint32_t own = static_cast<uint32_t>(geteuid());
    EXPECT_TRUE(CheckCredentials(true, own));
    EXPECT_FALSE(CheckCredentials(true, own + 1));
    EXPECT_FALSE(CheckCredentials(true, 65534 == own ? 0 : 65534));
    EXPECT_FALSE(CheckCredentials(false, own));
    EXPECT_FALSE(CheckCredentials(true, own, MSG_CTRUNC));
    EXPECT_TRUE(PeerUidAllowed(own));
    EXPECT_FALSE(PeerUidAllowed(own ^ 0x8000u));
}

class RegisteredMessageTest : public KivTest {};

TEST_F(RegisteredMessageTest, NamesGetStableNumbersIgnoringCase) {
    uint32_t notify = RegisterWindowMessage("WM_KIVIPC_NOTIFY");
    uint32_t call = RegisterWindowMessage("WM_KIVIPC_CALL");
    EXPECT_GE(notify, 0xC000u);
    EXPECT_LE(notify, 0xFFFFu);
    EXPECT_NE(notify, call);
    EXPECT_EQ(RegisterWindowMessage("wm_kivipc_notify"), notify);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage("two\nlines"), 0u);
    // The shared file, not the process's cache, is what other processes read.
    auto entries = ParseRegisteredMessages(KivTestSupport::ReadFile(RuntimeDir() + "/msg/messages"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], std::make_pair(notify, std::string("WM_KIVIPC_NOTIFY")));
    EXPECT_EQ(entries[1], std::make_pair(call, std::string("WM_KIVIPC_CALL")));
}

TEST_F(RegisteredMessageTest, DamagedTableLinesAreSkipped) {
    const std::string text =
        "C000 First\n"
        "C001 first\n"  // the same name again: the first number stands
        "C000 Other\n"  // the same number again
        "BFFF Low\n"    // below the range
        "C00G Bad\n"    // not hex
        "C002Tight\n"   // no blank
        "C003 \n"       // no name
        "C004 Kept\n"
        "C005 Torn";  // no line end: a write that did not finish
    auto entries = ParseRegisteredMessages(text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], std::make_pair(0xC000u, std::string("First")));
    EXPECT_EQ(entries[1], std::make_pair(0xC004u, std::string("Kept")));

    KivTestSupport::WriteFile(RuntimeSubDir("msg") + "/messages", text);
    EXPECT_EQ(RegisterWindowMessage("FIRST"), 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("New"), 0xC005u);
    EXPECT_EQ(RegisterWindowMessage("kept"), 0xC004u);
}

TEST_F(RegisteredMessageTest, ARangeThatIsUsedUpGivesZero) {
    KivTestSupport::WriteFile(RuntimeSubDir("msg") + "/messages", "FFFF Last\n");
    EXPECT_EQ(RegisterWindowMessage("Last"), 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage("OneMore"), 0u);
}

}  // namespace
