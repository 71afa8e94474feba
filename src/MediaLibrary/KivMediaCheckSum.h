#pragma once
// The media fingerprint that recognises one media file on the PC and on the
// music centre's share whatever its name and path.
//
// Format (36 bytes, stored in the databases and exchanged with the music
// centre, so every constant below is part of it):
//   offset 0, 4 bytes: position value, unsigned 32-bit, big-endian
//   offset 4, 32 bytes: the chosen window, 32 consecutive bytes of the stream
// 36 zero bytes mean that no fingerprint could be computed.
//
// The position value is the distance back from the end of the media data at
// which the search started, less the skipped gaps, plus the window's offset in
// its block: it is not the window's offset in the file.

#include <array>
#include <cstdint>

#include "Platform/Classes/Object.h"

class TStream;

using TKivMediaDigest = std::array<uint8_t, 36>;

class TKivMediaCheckSum : public TObject {
public:
    static constexpr int WindowSize = 32;
    static constexpr int DigestSize = 36;

    // Fills digest from stream. dataLength: the leading bytes of the stream
    // that are media data (the rest is a trailer), or -1 for the whole stream.
    // mediaKind: 0 refuses windows holding 0x00 or 0xFF and lets a value
    // repeat 3 times; 1 and 2 (photo tags, transcoding) let it repeat 12
    // times; above 2 as 0 without the 0x00/0xFF rule.
    // The digest stays all zero for a stream or media data too short, data
    // without a qualifying window, a dataLength outside -1..size and any read
    // failure. Moves the stream position; never raises for the stream's sake.
    void Calculate(TStream& stream, int64_t dataLength, TKivMediaDigest& digest, uint8_t mediaKind);

    // True when the digest is all zero (no fingerprint).
    static bool IsEmpty(const TKivMediaDigest& digest);

private:
    bool WindowQualifies(const uint8_t* window) const;
    bool ReadAt(TStream& stream, int64_t position, uint8_t* buffer, int64_t count);
    void TakeWindow(TKivMediaDigest& digest, uint32_t positionValue, const uint8_t* window) const;

    int64_t m_StreamSize = 0;
    int m_WindowSize = WindowSize;
    int m_RepeatLimit = 3;
    bool m_RefuseBlank = false;  // kind 0: 0x00 and 0xFF may not occur
};
