#include "Platform/Messaging/MessagePacket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "Platform/System/RuntimeDir.h"

namespace Platform::MessagingDetail {

bool ParsePacket(const void* data, size_t size, TMessagePacket& packet) {
    if (data == nullptr || size != sizeof(TMessagePacket))
        return false;
    std::memcpy(&packet, data, sizeof packet);
    if (packet.Magic != PacketMagic)
        return false;
    switch (static_cast<TPacketKind>(packet.Kind)) {
        case TPacketKind::Post:
        case TPacketKind::Send:
            return packet.Wnd != 0 &&
                   (packet.Kind != static_cast<uint32_t>(TPacketKind::Send) || packet.ReplyTo != 0);
        case TPacketKind::Reply:
            return true;
    }
    return false;
}

// The suite never changes its effective uid, so one geteuid() serves every
// datagram (it is a real system call, paid twice per round trip otherwise).
bool PeerUidAllowed(uint32_t uid) {
    static const uint32_t ownUid = static_cast<uint32_t>(geteuid());
    return uid == ownUid;
}

bool PeerCredentialsAllowed(const msghdr& header) {
    if ((header.msg_flags & MSG_CTRUNC) != 0)
        return false;
    for (const cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr;
         c = CMSG_NXTHDR(const_cast<msghdr*>(&header), const_cast<cmsghdr*>(c))) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
            c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
            ucred cred;
            std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
            return PeerUidAllowed(cred.uid);
        }
    }
    return false;
}

const std::string& SocketFolder() {
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] { folder = RuntimeSubDir("msg"); });
    return folder;
}

std::string SocketPath(uint32_t handle) {
    char name[10];
    FormatSocketName(handle, name);
    return SocketFolder() + name;
}

void FormatSocketName(uint32_t handle, char (&name)[10]) {
    static const char digits[] = "0123456789abcdef";
    name[0] = '/';
    for (int i = 0; i < 8; ++i) name[1 + i] = digits[(handle >> (28 - 4 * i)) & 0xF];
    name[9] = 0;
}

}  // namespace Platform::MessagingDetail
