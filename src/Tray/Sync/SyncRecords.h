#pragma once
// The records the sync server takes on the "Tray" client, as the browsers'
// sync client writes them (int = int32 little-endian; a short string is 256
// bytes: one length byte, up to 255 characters):
//   "ipcSyncCommand", 524 bytes: +0 Flag (low byte used), +4 Kind, +8 Section
//     (low byte used), +12 ClientPath, +268 DevicePath.
//   "ipcSyncCommands": +0 CapacityMark, +4 Section, +8 Count, +12 Size, then
//     entries of 512 bytes: ClientPath, DevicePath.
//   "ipcSyncRegistration", at least 260 bytes: +0 Action, +4 ClientName.
// Every reader takes outside bytes: it never reads past the payload, whatever
// a count or a length byte claims.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace SyncRecords {

constexpr uint32_t ShortStringSize = 256;
constexpr uint32_t CommandSize = 524;
constexpr uint32_t CommandFlag = 0;
constexpr uint32_t CommandKind = 4;
constexpr uint32_t CommandSection = 8;
constexpr uint32_t CommandClientPath = 12;
constexpr uint32_t CommandDevicePath = 268;
constexpr uint32_t BatchHeadSize = 16;
constexpr uint32_t BatchSection = 4;
constexpr uint32_t BatchCount = 8;
constexpr uint32_t EntrySize = 512;
constexpr uint32_t RegistrationSize = 260;
constexpr uint32_t RegistrationAction = 0;
constexpr uint32_t RegistrationClientName = 4;

// The layouts as structures, so that the compiler checks the offsets.
struct TCommandLayout {
    uint8_t Flag;
    uint8_t Unused[3];
    int32_t Kind;
    int32_t Section;
    uint8_t ClientPath[ShortStringSize];
    uint8_t DevicePath[ShortStringSize];
};
static_assert(sizeof(TCommandLayout) == CommandSize);
static_assert(offsetof(TCommandLayout, Kind) == CommandKind);
static_assert(offsetof(TCommandLayout, Section) == CommandSection);
static_assert(offsetof(TCommandLayout, ClientPath) == CommandClientPath);
static_assert(offsetof(TCommandLayout, DevicePath) == CommandDevicePath);
struct TEntryLayout {
    uint8_t ClientPath[ShortStringSize];
    uint8_t DevicePath[ShortStringSize];
};
static_assert(sizeof(TEntryLayout) == EntrySize);
struct TRegistrationLayout {
    int32_t Action;
    uint8_t ClientName[ShortStringSize];
};
static_assert(sizeof(TRegistrationLayout) == RegistrationSize);
static_assert(offsetof(TRegistrationLayout, ClientName) == RegistrationClientName);

struct TCommand {
    uint8_t Flag = 0;
    int32_t Kind = 0;
    uint8_t Section = 0;
    std::string ClientPath;
    std::string DevicePath;
};

struct TPair {
    std::string ClientPath;
    std::string DevicePath;
};

struct TBatch {
    int32_t Section = 0;
    std::vector<TPair> Pairs;
};

struct TRegistration {
    int32_t Action = 0;
    std::string ClientName;
};

// Nothing for a payload shorter than its record.
std::optional<TCommand> ReadCommand(std::span<const uint8_t> payload);
std::optional<TRegistration> ReadRegistration(std::span<const uint8_t> payload);
// The Count entries the payload holds: a Count beyond them reads only those
// present, a negative Count none; nothing for a payload shorter than the head.
std::optional<TBatch> ReadBatch(std::span<const uint8_t> payload);

// One "ipcSyncCommand" record (for the tray's own calls and for tests); a
// path longer than 255 bytes travels as its first 255.
std::vector<uint8_t> WriteCommand(const TCommand& command);

}  // namespace SyncRecords
