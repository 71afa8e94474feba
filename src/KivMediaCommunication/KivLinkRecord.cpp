#include "KivMediaCommunication/KivLinkRecord.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr uint8_t Magic[4] = {'K', 'V', 'L', 'K'};
constexpr size_t CrcOffset = 36;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint64_t Get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool IsPlainNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

const char* KivLinkRecordErrorText(TKivLinkRecordError error) {
    switch (error) {
        case TKivLinkRecordError::None:
            return "ok";
        case TKivLinkRecordError::Short:
            return "short record";
        case TKivLinkRecordError::BadMagic:
            return "wrong magic";
        case TKivLinkRecordError::BadVersion:
            return "unknown format version";
        case TKivLinkRecordError::BadReserved:
            return "reserved field set";
        case TKivLinkRecordError::Oversized:
            return "value too large";
        case TKivLinkRecordError::BadLength:
            return "length does not match the record";
        case TKivLinkRecordError::BadChecksum:
            return "CRC mismatch";
    }
    return "?";
}

uint32_t KivLinkCrc32(const uint8_t* data, size_t size, uint32_t crc) {
    // zlib's is the same CRC, many times faster than a byte-wise table on the
    // large collection values; it counts in uInt.
    constexpr size_t Step = std::numeric_limits<uInt>::max();
    do {
        const size_t n = std::min(size, Step);
        crc = static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(n)));
        data += n;
        size -= n;
    } while (size > 0);
    return crc;
}

std::vector<uint8_t> EncodeKivLinkRecord(uint64_t sequence, const TGUID& writer, const void* value,
                                         size_t size) {
    std::vector<uint8_t> bytes(KivLinkHeaderSize + size);
    uint8_t* h = bytes.data();
    std::memcpy(h, Magic, 4);
    Put16(h + 4, KivLinkFormatVersion);
    Put16(h + 6, 0);
    Put64(h + 8, sequence);
    GUIDToBytes(writer, h + 16);
    Put32(h + 32, static_cast<uint32_t>(size));
    if (size)
        std::memcpy(h + KivLinkHeaderSize, value, size);
    uint32_t crc = KivLinkCrc32(h, CrcOffset);
    crc = KivLinkCrc32(h + KivLinkHeaderSize, size, crc);
    Put32(h + CrcOffset, crc);
    return bytes;
}

TKivLinkRecordError CheckKivLinkRecord(const uint8_t* data, size_t size, uint64_t& sequence) {
    if (size < KivLinkHeaderSize)
        return TKivLinkRecordError::Short;
    if (std::memcmp(data, Magic, 4) != 0)
        return TKivLinkRecordError::BadMagic;
    if (Get16(data + 4) != KivLinkFormatVersion)
        return TKivLinkRecordError::BadVersion;
    if (Get16(data + 6) != 0)
        return TKivLinkRecordError::BadReserved;
    uint32_t length = Get32(data + 32);
    if (length > KivLinkMaxValueSize)
        return TKivLinkRecordError::Oversized;
    if (size - KivLinkHeaderSize != length)
        return TKivLinkRecordError::BadLength;
    uint32_t crc = KivLinkCrc32(data, CrcOffset);
    crc = KivLinkCrc32(data + KivLinkHeaderSize, length, crc);
    if (crc != Get32(data + CrcOffset))
        return TKivLinkRecordError::BadChecksum;
    sequence = Get64(data + 8);
    return TKivLinkRecordError::None;
}

TKivLinkRecordError DecodeKivLinkRecord(const uint8_t* data, size_t size, TKivLinkRecord& record) {
    uint64_t sequence = 0;
    TKivLinkRecordError error = CheckKivLinkRecord(data, size, sequence);
    if (error != TKivLinkRecordError::None)
        return error;
    record.Sequence = sequence;
    record.Writer = BytesToGUID(data + 16);
    record.Value.assign(data + KivLinkHeaderSize, data + size);
    return TKivLinkRecordError::None;
}

std::string EscapeKivLinkName(std::string_view name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (IsPlainNameChar(c)) {
            out += c;
        } else {
            auto b = static_cast<uint8_t>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

bool UnescapeKivLinkName(std::string_view escaped, std::string& name) {
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (IsPlainNameChar(c)) {
            out += c;
            continue;
        }
        if (c != '%' || i + 2 >= escaped.size())
            return false;
        int hi = HexValue(escaped[i + 1]);
        int lo = HexValue(escaped[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        char decoded = static_cast<char>(hi * 16 + lo);
        // Only the escaper's own form: a plain character is never escaped.
        if (IsPlainNameChar(decoded))
            return false;
        out += decoded;
        i += 2;
    }
    name = std::move(out);
    return true;
}
