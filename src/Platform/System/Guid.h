#pragma once
// GUIDs as the suite stores them: 16 bytes, the first three fields
// little-endian, so that a GUID written to a
// 16-byte field or file reads back the same everywhere. Text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex).

#include <cstdint>
#include <string>
#include <string_view>

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};

    friend bool operator==(const TGUID& a, const TGUID& b) {
        if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.D4[i] != b.D4[i])
                return false;
        return true;
    }
};
static_assert(sizeof(TGUID) == 16, "a GUID is stored as 16 bytes");

bool IsEqualGUID(const TGUID& a, const TGUID& b);
std::string GUIDToString(const TGUID& guid);
// Raises EConvertError "'%s' is not a valid GUID value" for a bad text.
TGUID StringToGUID(std::string_view text);
bool TryStringToGUID(std::string_view text, TGUID& guid);
// A new random (version 4) GUID from the system's random source.
TGUID CreateGUID();
// The 16 stored bytes and back.
void GUIDToBytes(const TGUID& guid, uint8_t bytes[16]);
TGUID BytesToGUID(const uint8_t bytes[16]);
