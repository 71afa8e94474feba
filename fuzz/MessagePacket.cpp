// What other processes can hand a message queue: datagram bytes, and the
// shared table of registered message names.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Messaging/MessagePacket.h"
#include "Platform/Messaging/RegisteredMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Platform::MessagingDetail;
    TMessagePacket packet;
    if (ParsePacket(data, size, packet)) {
        if (packet.Magic != PacketMagic || packet.Kind < 1 || packet.Kind > 3)
            __builtin_trap();
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    TRegisteredMessages entries = ParseRegisteredMessages(text);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].first < FirstRegisteredMessage || entries[i].first > LastRegisteredMessage)
            __builtin_trap();
        if (entries[i].second.empty() || entries[i].second.find('\n') != std::string::npos)
            __builtin_trap();
        for (size_t j = 0; j < i; ++j)
            if (entries[j].first == entries[i].first || SameMessageName(entries[j].second, entries[i].second))
                __builtin_trap();
    }
    return 0;
}
