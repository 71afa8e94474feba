#pragma once
// Wire format of messages between processes and the checks on what arrives.
//
// Every queue and every window owns a Unix datagram socket named
// "<RuntimeDir>/msg/<handle as 8 lower-case hex digits>"; handles of windows
// and of queues' reply sockets share one number space, kept unique by bind().
// A datagram is exactly one TMessagePacket in host byte order (all processes
// of the user run the same build on the same machine). A receiver drops every
// datagram that is not exactly that size, has another magic or kind, or does
// not carry SCM_CREDENTIALS of our own effective uid.

#include <cstddef>
#include <cstdint>
#include <string>

struct msghdr;

namespace Platform::MessagingDetail {

constexpr uint32_t PacketMagic = 0x4B4D5347;  // "KMSG"

enum class TPacketKind : uint32_t {
    Post = 1,   // queue a message; no answer
    Send = 2,   // run the handler; answer with a Reply to ReplyTo, echoing SendId
    Reply = 3,  // Result for SendId; Flags bit 0 set when the receiver could not run it
};

constexpr uint32_t ReplyFailed = 1;

struct TMessagePacket {
    uint32_t Magic;
    uint32_t Kind;
    uint32_t Wnd;  // target window (Post, Send)
    uint32_t Msg;
    uint64_t WParam;
    int64_t LParam;
    int64_t Result;    // Reply
    uint32_t ReplyTo;  // Send: the sender queue's socket handle
    uint32_t Flags;
    uint64_t SendId;  // Send, Reply: the sender's number of this send
};
static_assert(sizeof(TMessagePacket) == 56, "wire size of a message packet");
static_assert(offsetof(TMessagePacket, WParam) == 16 && offsetof(TMessagePacket, SendId) == 48,
              "wire layout of a message packet");

// Checks and copies received bytes; false for anything that is not a
// well-formed packet.
bool ParsePacket(const void* data, size_t size, TMessagePacket& packet);

// True when the ancillary data of a received datagram holds credentials of a
// process running under our own effective uid. Datagrams without credentials
// are refused.
bool PeerCredentialsAllowed(const msghdr& header);
// The uid rule itself.
bool PeerUidAllowed(uint32_t uid);

// "<RuntimeDir>/msg"; made 0700 on first use.
const std::string& SocketFolder();
std::string SocketPath(uint32_t handle);
// "/<handle as 8 lower-case hex digits>", the part SocketPath adds to the folder.
void FormatSocketName(uint32_t handle, char (&name)[10]);

}  // namespace Platform::MessagingDetail
