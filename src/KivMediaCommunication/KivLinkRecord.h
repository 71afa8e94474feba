#pragma once
// The record format of the music centre's channel (docs/device-protocol.md):
// every property and heartbeat file in the share's ".kivlink" folder is one
// record, a fixed 40-byte little-endian header followed by the value's bytes.
//
//   offset size field
//        0    4 magic "KVLK"
//        4    2 format version (KivLinkFormatVersion)
//        6    2 reserved, 0
//        8    8 sequence number (1 for the first value of a file)
//       16   16 writer's client id (GUID bytes)
//       32    4 value length
//       36    4 CRC-32 (IEEE) over bytes 0..35 and the value
//
// Records come from another machine: a reader checks every field before it
// uses one, and refuses a record of another version, a short or torn file, a
// length that does not match the file or exceeds KivLinkMaxValueSize, and a
// CRC mismatch. A refused record delivers nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/Guid.h"

inline constexpr uint16_t KivLinkFormatVersion = 1;
inline constexpr size_t KivLinkHeaderSize = 40;
// Largest value a record may carry; collections of a large library fit well
// below it, and a reader never allocates more for a hostile length.
inline constexpr uint32_t KivLinkMaxValueSize = 16u << 20;

struct TKivLinkRecord {
    uint64_t Sequence = 0;
    TGUID Writer;
    std::vector<uint8_t> Value;
};

enum class TKivLinkRecordError {
    None,
    Short,  // fewer bytes than a header
    BadMagic,
    BadVersion,
    BadReserved,
    Oversized,  // length above KivLinkMaxValueSize
    BadLength,  // length does not match the bytes present
    BadChecksum,
};

const char* KivLinkRecordErrorText(TKivLinkRecordError error);

// CRC-32 (IEEE 802.3, reflected, as zlib's crc32) continuing from crc.
uint32_t KivLinkCrc32(const uint8_t* data, size_t size, uint32_t crc = 0);

// The file's bytes for a record.
std::vector<uint8_t> EncodeKivLinkRecord(uint64_t sequence, const TGUID& writer, const void* value,
                                         size_t size);
// Checks and decodes a whole file's bytes; record is untouched unless the
// answer is None.
TKivLinkRecordError DecodeKivLinkRecord(const uint8_t* data, size_t size, TKivLinkRecord& record);
// The same checks; answers only the sequence number (untouched unless the
// answer is None), without copying the value.
TKivLinkRecordError CheckKivLinkRecord(const uint8_t* data, size_t size, uint64_t& sequence);

// File names inside the ".kivlink" folder. A property name keeps ASCII
// letters, digits, '-' and '_'; every other byte becomes "%XX", so no name can
// climb out of the folder, hide itself or collide with the suite's own files.
std::string EscapeKivLinkName(std::string_view name);
// The reverse; false for a text that EscapeKivLinkName cannot have made.
bool UnescapeKivLinkName(std::string_view escaped, std::string& name);

inline constexpr const char* KivLinkFolderName = ".kivlink";
inline constexpr const char* KivLinkPropertySuffix = ".prop";
inline constexpr const char* KivLinkPresenceSuffix = ".client";
inline constexpr const char* KivLinkCounterName = "changes";
