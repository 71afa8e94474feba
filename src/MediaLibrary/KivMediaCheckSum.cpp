#include "MediaLibrary/KivMediaCheckSum.h"

#include <algorithm>
#include <cstring>

#include "Platform/Classes/Stream.h"

namespace {

constexpr int BlockSize = 512;
// A pass ends when fewer than this many media bytes are left from the
// position, before the block is read.
constexpr int EndMargin = 513;

struct TParameters {
    int64_t Start;
    int64_t Alternative;
    int64_t Skip;
};

TParameters ParametersFor(int64_t avail, bool kindOneOrTwo) {
    if (avail <= 10000)
        return kindOneOrTwo ? TParameters{512, 513, 0} : TParameters{513, 513, 0};
    if (avail <= 100000)
        return kindOneOrTwo ? TParameters{5000, 10000, 1024} : TParameters{10000, 10000, 1024};
    if (avail <= 1000000)
        return {30000, 90000, 2048};
    if (avail <= 2500000)
        return {40000, 900000, 4096};
    // 8196, not 8192: stored fingerprints were made with this gap.
    if (avail <= 4000000)
        return {70000, 2300000, 8196};
    return {100000, 3500000, 8196};
}

}  // namespace

bool TKivMediaCheckSum::IsEmpty(const TKivMediaDigest& digest) {
    return std::all_of(digest.begin(), digest.end(), [](uint8_t b) { return b == 0; });
}

bool TKivMediaCheckSum::WindowQualifies(const uint8_t* window) const {
    uint8_t counts[256] = {};
    for (int i = 0; i < m_WindowSize; ++i) {
        uint8_t value = window[i];
        if (m_RefuseBlank && (value == 0x00 || value == 0xFF))
            return false;
        if (++counts[value] > m_RepeatLimit)
            return false;
    }
    return true;
}

bool TKivMediaCheckSum::ReadAt(TStream& stream, int64_t position, uint8_t* buffer, int64_t count) {
    try {
        if (stream.Seek(position, TSeekOrigin::soBeginning) != position)
            return false;
        int64_t done = 0;
        while (done < count) {
            int64_t got = stream.Read(buffer + done, count - done);
            if (got <= 0)
                return false;
            done += got;
        }
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

void TKivMediaCheckSum::TakeWindow(TKivMediaDigest& digest, uint32_t positionValue,
                                   const uint8_t* window) const {
    digest[0] = static_cast<uint8_t>(positionValue >> 24);
    digest[1] = static_cast<uint8_t>(positionValue >> 16);
    digest[2] = static_cast<uint8_t>(positionValue >> 8);
    digest[3] = static_cast<uint8_t>(positionValue);
    std::memcpy(digest.data() + 4, window, static_cast<size_t>(m_WindowSize));
}

void TKivMediaCheckSum::Calculate(TStream& stream, int64_t dataLength, TKivMediaDigest& digest,
                                  uint8_t mediaKind) {
    digest.fill(0);
    m_WindowSize = WindowSize;
    const bool kindOneOrTwo = mediaKind == 1 || mediaKind == 2;
    m_RepeatLimit = kindOneOrTwo ? 12 : 3;
    m_RefuseBlank = mediaKind == 0;

    try {
        m_StreamSize = stream.GetSize();
    } catch (const EStreamError&) {
        return;
    }
    const int64_t size = m_StreamSize;
    if (size < DigestSize)
        return;
    // Media data longer than the stream (or a length below -1) cannot be read;
    // refusing it here gives the zero digest every read would end in.
    if (dataLength < -1 || dataLength > size)
        return;
    const int64_t tail = dataLength == -1 ? 0 : size - dataLength;
    const int64_t avail = size - 4 - tail;
    if (avail < DigestSize)
        return;
    const int64_t dataEnd = size - tail;

    uint8_t buffer[BlockSize];
    if (avail <= BlockSize) {
        std::memset(buffer, 0, sizeof buffer);
        if (!ReadAt(stream, dataEnd - avail, buffer, avail))
            return;
        for (int64_t i = kindOneOrTwo ? 18 : 0; i <= avail - m_WindowSize; ++i) {
            if (WindowQualifies(buffer + i)) {
                TakeWindow(digest, static_cast<uint32_t>(avail + i), buffer + i);
                return;
            }
        }
        return;
    }

    const TParameters params = ParametersFor(avail, kindOneOrTwo);
    int64_t value = params.Start;
    int pass = 1;
    int64_t position = dataEnd - params.Start;
    bool checkEnd = true;
    for (;;) {
        if (checkEnd && position + EndMargin >= dataEnd) {
            if (pass == 2 || params.Start == params.Alternative)
                return;
            pass = 2;
            value = params.Alternative;
            position = dataEnd - params.Alternative;
            // The first block of the second pass is read without the end test.
            checkEnd = false;
            continue;
        }
        checkEnd = true;
        if (!ReadAt(stream, position, buffer, BlockSize))
            return;
        position += BlockSize;
        for (int j = 0; j < BlockSize / WindowSize; ++j) {
            const uint8_t* window = buffer + j * WindowSize;
            if (WindowQualifies(window)) {
                TakeWindow(digest, static_cast<uint32_t>(value + j * WindowSize), window);
                return;
            }
        }
        position += params.Skip;
        value -= params.Skip;
    }
}
