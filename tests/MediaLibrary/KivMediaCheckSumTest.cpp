#include "MediaLibrary/KivMediaCheckSum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/Classes/FileStream.h"
#include "Platform/Classes/Stream.h"

namespace {

class KivMediaCheckSumTest : public KivTest {};

// A byte that repeats everywhere never lets a window qualify.
constexpr uint8_t Filler = 0x41;

std::string FillerBytes(size_t size) {
    return std::string(size, static_cast<char>(Filler));
}

// 32 distinct bytes without 0x00 and 0xFF: qualifies for every kind.
std::string GoodWindow(uint8_t first = 1) {
    std::string window;
    for (int i = 0; i < 32; ++i) window.push_back(static_cast<char>(first + i));
    return window;
}

void Put(std::string& data, size_t offset, const std::string& bytes) {
    data.replace(offset, bytes.size(), bytes);
}

TKivMediaDigest Compute(const std::string& data, int64_t dataLength, uint8_t kind) {
    TReadOnlyMemoryStream stream(data.data(), static_cast<int64_t>(data.size()));
    TKivMediaDigest digest;
    digest.fill(0xEE);  // must be cleared whatever the outcome
    TKivMediaCheckSum().Calculate(stream, dataLength, digest, kind);
    return digest;
}

TKivMediaDigest Expected(uint32_t positionValue, const std::string& window) {
    TKivMediaDigest digest{};
    digest[0] = static_cast<uint8_t>(positionValue >> 24);
    digest[1] = static_cast<uint8_t>(positionValue >> 16);
    digest[2] = static_cast<uint8_t>(positionValue >> 8);
    digest[3] = static_cast<uint8_t>(positionValue);
    std::memcpy(digest.data() + 4, window.data(), 32);
    return digest;
}

TEST_F(KivMediaCheckSumTest, NoFingerprintForShortOrUnusableInput) {
    std::string good = GoodWindow() + GoodWindow(40) + GoodWindow(80);
    struct Case {
        std::string data;
        int64_t dataLength;
        uint8_t kind;
    } cases[] = {
        {good.substr(0, 35), -1, 0},                                    // stream under 36 bytes
        {good.substr(0, 35), 35, 3},      {good.substr(0, 60), 39, 0},  // media data leaves Avail 35
        {good.substr(0, 60), 61, 0},                                    // media data longer than the stream
        {good.substr(0, 60), -2, 0},                                    // no valid length
        {good.substr(0, 40), -1, 1},  // Avail 36: kinds 1 and 2 start at index 18 > 4
        {good.substr(0, 40), -1, 2},      {FillerBytes(600), -1, 1},  // nothing qualifies
        {std::string(5000, '\0'), -1, 3},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(TKivMediaCheckSum::IsEmpty(Compute(c.data, c.dataLength, c.kind)))
            << c.data.size() << " " << c.dataLength << " kind " << int(c.kind);
}

TEST_F(KivMediaCheckSumTest, WindowRulesPerKind) {
    // A 40-byte stream (Avail 36): kinds 0 and 3 look at indexes 0 to 4. The
    // rule under test sits in the middle of the window, so every shifted
    // window breaks it too.
    auto withWindow = [](const std::string& window) {
        std::string data = FillerBytes(40);
        Put(data, 4, window);
        return data;
    };
    auto repeat = [](uint8_t value, std::initializer_list<int> at) {
        std::string window = GoodWindow();
        for (int i : at) window[static_cast<size_t>(i)] = static_cast<char>(value);
        return window;
    };
    std::string threeTimes = repeat(17, {8, 12});  // 17 is already at 16
    std::string fourTimes = repeat(17, {8, 12, 20});
    std::string withZero = repeat(0, {10});
    std::string withFF = repeat(0xFF, {15});
    std::string twelve = repeat(0x7E, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    std::string thirteen = repeat(0x7E, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});

    struct Case {
        const char* what;
        const std::string& window;
        bool kind0, kind12, kind3;
    } cases[] = {
        {"three repeats", threeTimes, true, true, true}, {"four repeats", fourTimes, false, true, false},
        {"zero byte", withZero, false, true, true},      {"0xFF byte", withFF, false, true, true},
        {"twelve repeats", twelve, false, true, false},  {"thirteen repeats", thirteen, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Compute(withWindow(c.window), -1, 0) == Expected(36, c.window), c.kind0) << c.what;
        EXPECT_EQ(!TKivMediaCheckSum::IsEmpty(Compute(withWindow(c.window), -1, 0)), c.kind0) << c.what;
        EXPECT_EQ(Compute(withWindow(c.window), -1, 3) == Expected(36, c.window), c.kind3) << c.what;
        EXPECT_EQ(!TKivMediaCheckSum::IsEmpty(Compute(withWindow(c.window), -1, 3)), c.kind3) << c.what;
        // Kinds 1 and 2 start at index 18: 54 bytes (Avail 50) look at it alone.
        std::string small = FillerBytes(54);
        Put(small, 4 + 18, c.window);
        for (uint8_t kind : {1, 2}) {
            TKivMediaDigest digest = Compute(small, -1, kind);
            EXPECT_EQ(!TKivMediaCheckSum::IsEmpty(digest), c.kind12) << c.what;
            if (c.kind12) {
                EXPECT_EQ(digest, Expected(50 + 18, c.window)) << c.what;
            }
        }
    }
}

TEST_F(KivMediaCheckSumTest, SmallFileTakesFirstQualifyingIndex) {
    // Avail 36: the window at index 2 is the first that qualifies (indexes 0
    // and 1 still cover the 0x00 at index 1).
    std::string data = FillerBytes(40);
    Put(data, 4, std::string("x") + std::string(1, '\0') + GoodWindow(2));
    EXPECT_EQ(Compute(data, -1, 0), Expected(36 + 2, GoodWindow(2)));
    // Index 4 is the last one looked at.
    std::string late(40, '\0');
    Put(late, 8, GoodWindow());
    EXPECT_EQ(Compute(late, -1, 0), Expected(36 + 4, GoodWindow()));
    // The first four bytes never belong to a window.
    std::string head = FillerBytes(40);
    Put(head, 0, GoodWindow());
    EXPECT_TRUE(TKivMediaCheckSum::IsEmpty(Compute(head, -1, 0)));
}

TEST_F(KivMediaCheckSumTest, MediumDataReadsOneBlockForKindOneOnly) {
    // 2000 bytes of data with one good window: kind 0 ends before reading
    // (Start = Alternative = 513); kind 1 reads the block 513 bytes before the end.
    std::string data = FillerBytes(2000);
    Put(data, 2000 - 513 + 64, GoodWindow());
    EXPECT_TRUE(TKivMediaCheckSum::IsEmpty(Compute(data, -1, 0)));
    EXPECT_EQ(Compute(data, -1, 1), Expected(513 + 64, GoodWindow()));
    EXPECT_EQ(Compute(data, -1, 2), Expected(513 + 64, GoodWindow()));
    // Only windows on the 32-byte grid of the block are looked at: a window
    // straddling two of them is not seen.
    std::string offGrid = FillerBytes(2000);
    Put(offGrid, 2000 - 513 + 80, GoodWindow());
    EXPECT_TRUE(TKivMediaCheckSum::IsEmpty(Compute(offGrid, -1, 1)));
}

TEST_F(KivMediaCheckSumTest, PositionValueCountsBackBySkip) {
    struct Case {
        const char* what;
        size_t size;
        uint8_t kind;
        size_t windowFromEnd;  // where the window starts, back from the end
        uint32_t value;
    } cases[] = {
        // 50000 bytes, kind 1: blocks 5000, 3464, 1928 before the end, then
        // the second pass from 10000.
        {"pass 1 block 1", 50000, 1, 5000 - 96, 5000 + 96},
        {"pass 1 block 2", 50000, 1, 3464 - 64, 5000 - 1024 + 64},
        {"pass 1 block 3", 50000, 1, 1928 - 480, 5000 - 2048 + 480},
        {"pass 2 block 1", 50000, 1, 10000, 10000},
        {"pass 2 block 2", 50000, 1, 10000 - 1536 - 32, 10000 - 1024 + 32},
        {"kind 0, 50000", 50000, 0, 10000 - 1536, 10000 - 1024},
        {"skip 2048", 500000, 0, 30000 - 2560 * 2, 30000 - 2048 * 2},
        {"alternative 90000", 500000, 0, 90000, 90000},
        {"skip 4096", 2000000, 1, 40000 - 4608, 40000 - 4096},
        {"skip 8196", 3000000, 1, 70000 - 8708, 70000 - 8196},
        {"alternative 2300000", 3000000, 0, 2300000 - 8708 - 32, 2300000 - 8196 + 32},
        {"over 4000000", 4100000, 0, 100000 - 8708 * 3, 100000 - 8196 * 3},
        {"alternative 3500000", 4100000, 1, 3500000, 3500000},
    };
    for (const Case& c : cases) {
        std::string data = FillerBytes(c.size);
        Put(data, c.size - c.windowFromEnd, GoodWindow(7));
        EXPECT_EQ(Compute(data, -1, c.kind), Expected(c.value, GoodWindow(7))) << c.what;
    }
    // Pass 1 stops before the block 392 bytes before the end; pass 2 reaches
    // that region with its seventh block, 784 bytes before the end, where the
    // grid window at offset 384 holds 8 filler bytes and 24 of the window.
    std::string data = FillerBytes(50000);
    Put(data, 50000 - 392, GoodWindow());
    EXPECT_EQ(Compute(data, -1, 1), Expected(10000 - 6 * 1024 + 384, data.substr(50000 - 784 + 384, 32)));
}

TEST_F(KivMediaCheckSumTest, TrailerIsLeftOut) {
    std::mt19937 random(7);
    std::string media(30000, '\0');
    for (char& c : media) c = static_cast<char>(random());
    TKivMediaDigest plain = Compute(media, -1, 1);
    ASSERT_FALSE(TKivMediaCheckSum::IsEmpty(plain));
    std::string withTrailer = media + GoodWindow() + FillerBytes(700);
    EXPECT_EQ(Compute(withTrailer, static_cast<int64_t>(media.size()), 1), plain);
    EXPECT_EQ(Compute(media, static_cast<int64_t>(media.size()), 1), plain);
    // Small data with a trailer: the window comes from the media data only.
    std::string small = FillerBytes(100);
    Put(small, 4 + 18, GoodWindow());
    EXPECT_EQ(Compute(small + GoodWindow(100), 100, 1), Expected(96 + 18, GoodWindow()));
}

// A stream whose reads fail after a number of bytes.
class TBrokenStream : public TMemoryStream {
public:
    explicit TBrokenStream(int64_t readable) : m_Readable(readable) {}
    int64_t Read(void* buffer, int64_t count) override {
        int64_t allowed = std::min(count, m_Readable);
        if (allowed <= 0)
            return 0;
        m_Readable -= allowed;
        return TMemoryStream::Read(buffer, allowed);
    }

private:
    int64_t m_Readable;
};

TEST_F(KivMediaCheckSumTest, ReadFailureGivesNoFingerprint) {
    // Pass 1 finds nothing; the first read of pass 2 fails although a good
    // window lies there.
    std::string data = FillerBytes(50000);
    Put(data, 50000 - 10000, GoodWindow());
    for (int64_t readable : {0, 100, 512 * 3}) {
        TBrokenStream stream(readable);
        stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
        TKivMediaDigest digest;
        digest.fill(1);
        TKivMediaCheckSum().Calculate(stream, -1, digest, 1);
        EXPECT_TRUE(TKivMediaCheckSum::IsEmpty(digest)) << readable;
    }
    TBrokenStream whole(1 << 20);
    whole.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    TKivMediaDigest digest;
    TKivMediaCheckSum().Calculate(whole, -1, digest, 1);
    EXPECT_EQ(digest, Expected(10000, GoodWindow()));
}

TEST_F(KivMediaCheckSumTest, RealFilesOnTheDrive) {
    // Random media files as the search finds them: a large one is recognised
    // by the first block of pass 1, whatever its name, and a copy on the
    // share gives the same fingerprint.
    std::mt19937 random(42);
    std::string video(4500000, '\0');
    for (char& c : video) c = static_cast<char>(random());
    KivForceDirectories("C:\\media");
    KivForceDirectories("E:\\zq-share\\Video");
    KivTestSupport::WriteFile(KivNativePath("C:\\media\\clip.mpg"), video);
    KivTestSupport::WriteFile(KivNativePath("E:\\zq-share\\Video\\other name.mpg"), video);

    TKivMediaDigest onPc, onShare;
    {
        TFileStream stream(KivNativePath("C:\\media\\clip.mpg"), fmOpenRead | fmShareDenyWrite);
        TKivMediaCheckSum().Calculate(stream, stream.GetSize(), onPc, 1);
    }
    {
        TFileStream stream(KivNativePath("E:\\zq-share\\Video\\other name.mpg"), fmOpenRead);
        TKivMediaCheckSum().Calculate(stream, -1, onShare, 1);
    }
    // Random bytes qualify at once for kind 1 (repeat limit 12).
    EXPECT_EQ(onPc, Expected(100000, video.substr(video.size() - 100000, 32)));
    EXPECT_EQ(onShare, onPc);

    // A one-byte change inside the window changes the fingerprint; one
    // outside what is read does not.
    std::string changed = video;
    changed[video.size() - 100000 + 5] ^= 1;
    changed[1000] ^= 1;
    KivTestSupport::WriteFile(KivNativePath("C:\\media\\changed.mpg"), changed);
    TFileStream stream(KivNativePath("C:\\media\\changed.mpg"), fmOpenRead);
    TKivMediaDigest other;
    TKivMediaCheckSum().Calculate(stream, -1, other, 1);
    EXPECT_NE(other, onPc);
    EXPECT_EQ(std::memcmp(other.data(), onPc.data(), 4), 0);
}

}  // namespace
