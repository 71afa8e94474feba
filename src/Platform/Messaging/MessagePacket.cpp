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
    if (data == nullptr || size != sizeof(TMessagePacket)) return false;
    std::memcpy(&packet, data, sizeof packet);
    if (packet.Magic != PacketMagic) return false;
    switch (static_cast<TPacketKind>(packet.Kind)) {
        case TPacketKind::Post:
        case TPacketKind::Send:
            return packet.Wnd != 0 && (packet.Kind != static_cast<uint32_t>(TPacketKind::Send) || packet.ReplyTo != 0);
        case TPacketKind::Reply:
            return true;
    }
    return false;
}

bool PeerUidAllowed(uint32_t uid) { return uid == static_cast<uint32_t>(geteuid()); }

bool PeerCredentialsAllowed(const msghdr& header) {
    if ((header.msg_flags & MSG_CTRUNC) != 0) return false;
    for (const cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(const_cast<msghdr*>(&header), const_cast<cmsghdr*>(c))) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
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
    std::call_once(once, [] {
        folder = RuntimeDir() + "/msg";
        if (!MakeDirs(folder, 0700)) throw std::runtime_error("cannot create the folder " + folder);
    });
    return folder;
}

std::string SocketPath(uint32_t handle) {
    char name[16];
    std::snprintf(name, sizeof name, "/%08x", handle);
    return SocketFolder() + name;
}

}  // namespace Platform::MessagingDetail
