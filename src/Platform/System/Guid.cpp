#include "Platform/System/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "Platform/Classes/Exception.h"

bool IsEqualGUID(const TGUID& a, const TGUID& b) {
    return a == b;
}

std::string GUIDToString(const TGUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3,
                  g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return buf;
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ReadHex(std::string_view text, size_t& pos, int digits, uint64_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i, ++pos) {
        if (pos >= text.size())
            return false;
        int v = HexValue(text[pos]);
        if (v < 0)
            return false;
        value = value * 16 + static_cast<uint64_t>(v);
    }
    return true;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

}  // namespace

bool TryStringToGUID(std::string_view text, TGUID& guid) {
    size_t pos = 0;
    uint64_t v;
    TGUID g;
    if (!Expect(text, pos, '{') || !ReadHex(text, pos, 8, v))
        return false;
    g.D1 = static_cast<uint32_t>(v);
    if (!Expect(text, pos, '-') || !ReadHex(text, pos, 4, v))
        return false;
    g.D2 = static_cast<uint16_t>(v);
    if (!Expect(text, pos, '-') || !ReadHex(text, pos, 4, v))
        return false;
    g.D3 = static_cast<uint16_t>(v);
    if (!Expect(text, pos, '-'))
        return false;
    for (int i = 0; i < 8; ++i) {
        if (i == 2 && !Expect(text, pos, '-'))
            return false;
        if (!ReadHex(text, pos, 2, v))
            return false;
        g.D4[i] = static_cast<uint8_t>(v);
    }
    if (!Expect(text, pos, '}') || pos != text.size())
        return false;
    guid = g;
    return true;
}

TGUID StringToGUID(std::string_view text) {
    TGUID g;
    if (!TryStringToGUID(text, g))
        throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
    return g;
}

TGUID CreateGUID() {
    uint8_t bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // No system randomness: fall back to the library's device.
            std::random_device rd;
            for (; got < sizeof bytes; ++got) bytes[got] = static_cast<uint8_t>(rd());
            break;
        }
        got += static_cast<size_t>(n);
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    TGUID g;
    g.D1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.D2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    g.D3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) g.D4[i] = bytes[8 + i];
    return g;
}

void GUIDToBytes(const TGUID& g, uint8_t b[16]) {
    b[0] = static_cast<uint8_t>(g.D1);
    b[1] = static_cast<uint8_t>(g.D1 >> 8);
    b[2] = static_cast<uint8_t>(g.D1 >> 16);
    b[3] = static_cast<uint8_t>(g.D1 >> 24);
    b[4] = static_cast<uint8_t>(g.D2);
    b[5] = static_cast<uint8_t>(g.D2 >> 8);
    b[6] = static_cast<uint8_t>(g.D3);
    b[7] = static_cast<uint8_t>(g.D3 >> 8);
    for (int i = 0; i < 8; ++i) b[8 + i] = g.D4[i];
}

TGUID BytesToGUID(const uint8_t b[16]) {
    TGUID g;
    g.D1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    g.D2 = static_cast<uint16_t>(b[4] | b[5] << 8);
    g.D3 = static_cast<uint16_t>(b[6] | b[7] << 8);
    for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
    return g;
}
