#include "Tray/Sync/SyncRecords.h"

#include <algorithm>
#include <cstring>

namespace SyncRecords {

namespace {

int32_t ReadInt(std::span<const uint8_t> payload, size_t offset) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(payload[offset]) | static_cast<uint32_t>(payload[offset + 1]) << 8 |
        static_cast<uint32_t>(payload[offset + 2]) << 16 | static_cast<uint32_t>(payload[offset + 3]) << 24);
}

// The caller has checked that the whole 256-byte field lies in the payload, so
// a length byte of at most 255 always stays inside it.
std::string ReadShortString(std::span<const uint8_t> payload, size_t offset) {
    const uint8_t length = payload[offset];
    return std::string(reinterpret_cast<const char*>(payload.data() + offset + 1), length);
}

void WriteShortString(uint8_t* field, const std::string& text) {
    const size_t length = std::min<size_t>(text.size(), ShortStringSize - 1);
    field[0] = static_cast<uint8_t>(length);
    std::memcpy(field + 1, text.data(), length);
}

}  // namespace

std::optional<TCommand> ReadCommand(std::span<const uint8_t> payload) {
    if (payload.size() < CommandSize)
        return std::nullopt;
    TCommand command;
    command.Flag = payload[CommandFlag];
    command.Kind = ReadInt(payload, CommandKind);
    command.Section = payload[CommandSection];
    command.ClientPath = ReadShortString(payload, CommandClientPath);
    command.DevicePath = ReadShortString(payload, CommandDevicePath);
    return command;
}

std::optional<TRegistration> ReadRegistration(std::span<const uint8_t> payload) {
    if (payload.size() < RegistrationSize)
        return std::nullopt;
    return TRegistration{ReadInt(payload, RegistrationAction),
                         ReadShortString(payload, RegistrationClientName)};
}

std::optional<TBatch> ReadBatch(std::span<const uint8_t> payload) {
    if (payload.size() < BatchHeadSize)
        return std::nullopt;
    TBatch batch;
    batch.Section = ReadInt(payload, BatchSection);
    const int64_t held = static_cast<int64_t>((payload.size() - BatchHeadSize) / EntrySize);
    const int64_t count = std::clamp<int64_t>(ReadInt(payload, BatchCount), 0, held);
    batch.Pairs.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const size_t entry = BatchHeadSize + static_cast<size_t>(i) * EntrySize;
        batch.Pairs.push_back(
            {ReadShortString(payload, entry), ReadShortString(payload, entry + ShortStringSize)});
    }
    return batch;
}

std::vector<uint8_t> WriteCommand(const TCommand& command) {
    std::vector<uint8_t> record(CommandSize, 0);
    TCommandLayout layout{};
    layout.Flag = command.Flag;
    layout.Kind = command.Kind;
    layout.Section = command.Section;
    WriteShortString(layout.ClientPath, command.ClientPath);
    WriteShortString(layout.DevicePath, command.DevicePath);
    std::memcpy(record.data(), &layout, CommandSize);
    return record;
}

}  // namespace SyncRecords
