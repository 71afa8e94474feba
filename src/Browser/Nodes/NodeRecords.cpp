#include "Browser/Nodes/NodeRecords.h"

#include <algorithm>

#include "Platform/Text/TextUtils.h"

void TIpcSourceStatus::SetFormatted(std::string_view text) {
    std::string cut = CutToBytes(text, sizeof Formatted);
    std::memset(Formatted, 0, sizeof Formatted);
    std::memcpy(Formatted, cut.data(), cut.size());
    FormattedLength = static_cast<uint8_t>(cut.size());
}

void PutShortString(uint8_t* field, std::string_view text) {
    size_t length = std::min<size_t>(text.size(), SyncLayout::MaxPathBytes);
    std::memset(field, 0, SyncLayout::ShortStringSize);
    field[0] = static_cast<uint8_t>(length);
    std::memcpy(field + 1, text.data(), length);
}

void ReplaceShortString(uint8_t* field, std::string_view text) {
    size_t length = std::min<size_t>(text.size(), SyncLayout::MaxPathBytes);
    size_t old = field[0];
    field[0] = static_cast<uint8_t>(length);
    std::memcpy(field + 1, text.data(), length);
    if (old > length)
        std::memset(field + 1 + length, 0, old - length);
}

std::string GetShortString(const uint8_t* field) {
    return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}

std::vector<uint8_t> PackSyncRegistration(int32_t action, std::string_view clientName) {
    std::vector<uint8_t> bytes(SyncLayout::RegistrationSize, 0);
    PutInt32(&bytes[SyncLayout::RegistrationAction], action);
    PutShortString(&bytes[SyncLayout::RegistrationClientName],
                   CutToBytes(clientName, SyncLayout::MaxPathBytes));
    return bytes;
}

std::vector<uint8_t> PackSyncCommand(uint8_t flag, int32_t kind, int32_t section, std::string_view pcPath,
                                     std::string_view devicePath) {
    std::vector<uint8_t> bytes(SyncLayout::CommandSize, 0);
    bytes[SyncLayout::CommandFlag] = flag;
    PutInt32(&bytes[SyncLayout::CommandKind], kind);
    PutInt32(&bytes[SyncLayout::CommandSection], section);
    PutShortString(&bytes[SyncLayout::CommandPcPath], pcPath);
    PutShortString(&bytes[SyncLayout::CommandDevicePath], devicePath);
    return bytes;
}
