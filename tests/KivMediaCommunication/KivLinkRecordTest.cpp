#include "KivMediaCommunication/KivLinkRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const TGUID Writer = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

std::vector<uint8_t> Record(const std::string& value, uint64_t sequence = 7) {
    return EncodeKivLinkRecord(sequence, Writer, value.data(), value.size());
}

void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Recomputes the CRC, so a case tests the field check and not the checksum.
void Reseal(std::vector<uint8_t>& bytes) {
    uint32_t crc = KivLinkCrc32(bytes.data(), 36);
    crc = KivLinkCrc32(bytes.data() + KivLinkHeaderSize, bytes.size() - KivLinkHeaderSize, crc);
    Put32(bytes, 36, crc);
}

TEST(KivLinkRecordTest, EncodesTheDocumentedLayoutAndDecodesItBack) {
    std::vector<uint8_t> bytes = Record("value", 0x1122334455667788ULL);
    ASSERT_EQ(bytes.size(), KivLinkHeaderSize + 5);
    EXPECT_EQ(std::memcmp(bytes.data(), "KVLK", 4), 0);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(bytes[8], 0x88);
    EXPECT_EQ(bytes[15], 0x11);
    EXPECT_EQ(bytes[16], 0x04);  // the GUID's first field, little-endian
    EXPECT_EQ(bytes[32], 5);
    // zlib's crc32 of "123456789" is the classic check value.
    EXPECT_EQ(KivLinkCrc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);

    TKivLinkRecord record;
    ASSERT_EQ(DecodeKivLinkRecord(bytes.data(), bytes.size(), record), TKivLinkRecordError::None);
    EXPECT_EQ(record.Sequence, 0x1122334455667788ULL);
    EXPECT_TRUE(record.Writer == Writer);
    EXPECT_EQ(std::string(record.Value.begin(), record.Value.end()), "value");
    uint64_t sequence = 0;
    ASSERT_EQ(CheckKivLinkRecord(bytes.data(), bytes.size(), sequence), TKivLinkRecordError::None);
    EXPECT_EQ(sequence, 0x1122334455667788ULL);

    std::vector<uint8_t> empty = Record("");
    ASSERT_EQ(DecodeKivLinkRecord(empty.data(), empty.size(), record), TKivLinkRecordError::None);
    EXPECT_TRUE(record.Value.empty());
}

TEST(KivLinkRecordTest, HostileAndTornRecordsAreRefusedWithoutTouchingTheResult) {
    struct TCase {
        const char* What;
        void (*Spoil)(std::vector<uint8_t>&);
        TKivLinkRecordError Expected;
    };
    const TCase cases[] = {
        {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, TKivLinkRecordError::Short},
        {"torn header", [](std::vector<uint8_t>& b) { b.resize(KivLinkHeaderSize - 1); },
         TKivLinkRecordError::Short},
        {"wrong magic",
         [](std::vector<uint8_t>& b) {
             b[0] = 'X';
             Reseal(b);
         },
         TKivLinkRecordError::BadMagic},
        {"later version",
         [](std::vector<uint8_t>& b) {
             b[4] = 2;
             Reseal(b);
         },
         TKivLinkRecordError::BadVersion},
        {"reserved set",
         [](std::vector<uint8_t>& b) {
             b[6] = 1;
             Reseal(b);
         },
         TKivLinkRecordError::BadReserved},
        {"torn value", [](std::vector<uint8_t>& b) { b.pop_back(); }, TKivLinkRecordError::BadLength},
        {"trailing bytes", [](std::vector<uint8_t>& b) { b.push_back(0); }, TKivLinkRecordError::BadLength},
        {"length past the end",
         [](std::vector<uint8_t>& b) {
             Put32(b, 32, 1000);
             Reseal(b);
         },
         TKivLinkRecordError::BadLength},
        {"1 GB length",
         [](std::vector<uint8_t>& b) {
             Put32(b, 32, 1u << 30);
             Reseal(b);
         },
         TKivLinkRecordError::Oversized},
        {"length 0xFFFFFFFF", [](std::vector<uint8_t>& b) { Put32(b, 32, 0xFFFFFFFFu); },
         TKivLinkRecordError::Oversized},
        {"flipped value bit", [](std::vector<uint8_t>& b) { b.back() ^= 1; },
         TKivLinkRecordError::BadChecksum},
        {"flipped sequence bit", [](std::vector<uint8_t>& b) { b[9] ^= 1; },
         TKivLinkRecordError::BadChecksum},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> bytes = Record("payload");
        c.Spoil(bytes);
        TKivLinkRecord record;
        record.Sequence = 99;
        record.Value = {1, 2};
        EXPECT_EQ(DecodeKivLinkRecord(bytes.data(), bytes.size(), record), c.Expected) << c.What;
        EXPECT_EQ(record.Sequence, 99u) << c.What;
        EXPECT_EQ(record.Value.size(), 2u) << c.What;
        uint64_t sequence = 99;
        EXPECT_EQ(CheckKivLinkRecord(bytes.data(), bytes.size(), sequence), c.Expected) << c.What;
        EXPECT_EQ(sequence, 99u) << c.What;
    }
}

TEST(KivLinkRecordTest, EscapedNamesStayInsideTheFolderAndRoundTrip) {
    struct TCase {
        const char* Name;
        const char* File;
    };
    const TCase cases[] = {
        {"SoftwareVersionsEx", "SoftwareVersionsEx"},
        {"Net_Music-1", "Net_Music-1"},
        {"../etc/passwd", "%2E%2E%2Fetc%2Fpasswd"},
        {".hidden", "%2Ehidden"},
        {"a b%", "a%20b%25"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(EscapeKivLinkName(c.Name), c.File) << c.Name;
        std::string back;
        ASSERT_TRUE(UnescapeKivLinkName(c.File, back)) << c.File;
        EXPECT_EQ(back, c.Name);
    }
    // Only the escaper's own forms are names: anything else in the folder is
    // not a property.
    for (const char* foreign : {"a.b", "%2", "%zz", "%41", "%2e", "x%"}) {
        std::string name;
        EXPECT_FALSE(UnescapeKivLinkName(foreign, name)) << foreign;
    }
}

}  // namespace
