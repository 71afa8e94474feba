#include "KivMediaCommunication/KivZLibFileStream.h"

#include <zlib.h>

#include <cstring>
#include <random>

#include "KivTest.h"

namespace {

class ZLibFileStreamTest : public KivTest {};

std::vector<uint8_t> MakeData(size_t size, bool compressible, uint32_t seed) {
    std::vector<uint8_t> data(size);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < size; ++i) data[i] = compressible ? uint8_t((i / 7) % 13) : uint8_t(rng());
    return data;
}

TEST_F(ZLibFileStreamTest, RoundTripsCompressibleAndRandomData) {
    for (size_t size :
         {size_t(1), size_t(17), size_t(999), size_t(1000), size_t(65536), size_t(1 << 20) + 3}) {
        for (bool compressible : {true, false}) {
            SCOPED_TRACE(testing::Message() << size << (compressible ? " compressible" : " random"));
            std::vector<uint8_t> data = MakeData(size, compressible, uint32_t(size));
            std::vector<uint8_t> packed;
            ASSERT_TRUE(Compress(data.data(), data.size(), packed));
            ASSERT_FALSE(packed.empty());
            // A standard zlib stream: any inflater reads it.
            std::vector<uint8_t> viaZlib(size);
            uLongf outLen = uLongf(size);
            ASSERT_EQ(uncompress(viaZlib.data(), &outLen, packed.data(), uLong(packed.size())), Z_OK);
            EXPECT_EQ(viaZlib, data);

            std::vector<uint8_t> back(size);
            ASSERT_EQ(Expand(packed.data(), packed.size(), back.data(), back.size()), int64_t(size));
            EXPECT_EQ(back, data);
        }
    }
}

TEST_F(ZLibFileStreamTest, EmptyInputsAndOutputs) {
    std::vector<uint8_t> packed{1, 2, 3};
    EXPECT_TRUE(Compress(nullptr, 0, packed));
    EXPECT_TRUE(packed.empty());
    uint8_t junk = 0;
    EXPECT_EQ(Expand(&junk, 1, nullptr, 0), 0);
    EXPECT_EQ(Expand(nullptr, 0, nullptr, 0), 0);
}

TEST_F(ZLibFileStreamTest, ExpandNeverWritesPastDestSize) {
    std::vector<uint8_t> data = MakeData(4096, true, 1);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(Compress(data.data(), data.size(), packed));
    // A guard zone after the destination must stay untouched.
    for (size_t destSize : {size_t(1), size_t(100), size_t(4095)}) {
        std::vector<uint8_t> dest(destSize + 64, 0xAB);
        EXPECT_EQ(Expand(packed.data(), packed.size(), dest.data(), destSize), -1) << destSize;
        for (size_t i = destSize; i < dest.size(); ++i) ASSERT_EQ(dest[i], 0xAB) << destSize;
    }
    // Room to spare is fine: the count says how much was produced.
    std::vector<uint8_t> roomy(8192);
    EXPECT_EQ(Expand(packed.data(), packed.size(), roomy.data(), roomy.size()), 4096);
}

TEST_F(ZLibFileStreamTest, DamagedOrTruncatedStreamsFail) {
    std::vector<uint8_t> data = MakeData(10000, false, 2);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(Compress(data.data(), data.size(), packed));
    std::vector<uint8_t> out(data.size());
    for (size_t cut : {size_t(0), size_t(1), size_t(2), packed.size() / 2, packed.size() - 1})
        EXPECT_EQ(Expand(packed.data(), cut, out.data(), out.size()), -1) << cut;
    std::vector<uint8_t> damaged = packed;
    damaged[0] ^= 0xFF;  // header check fails
    EXPECT_EQ(Expand(damaged.data(), damaged.size(), out.data(), out.size()), -1);
    damaged = packed;
    damaged[damaged.size() - 1] ^= 0x01;  // adler32 trailer fails
    EXPECT_EQ(Expand(damaged.data(), damaged.size(), out.data(), out.size()), -1);
}

TEST_F(ZLibFileStreamTest, IncompressibleWorstCaseFitsTheBuffer) {
    // Random bytes grow under deflate; the buffer must still hold the result.
    for (size_t size : {size_t(1), size_t(5), size_t(1023), size_t(300000)}) {
        std::vector<uint8_t> data = MakeData(size, false, uint32_t(size * 31));
        std::vector<uint8_t> packed;
        ASSERT_TRUE(Compress(data.data(), data.size(), packed)) << size;
        EXPECT_LE(packed.size(), size_t(compressBound(uLong(size))));
    }
}

}  // namespace
