// Media fingerprints of arbitrary file bytes with an arbitrary media-data
// length and kind. The first three input bytes choose the kind and how much of
// the rest is media data; the rest is the file. A digest is either all zero or
// holds a window that is really in the file after its first four bytes.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "MediaLibrary/KivMediaCheckSum.h"
#include "Platform/Classes/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const uint8_t kind = data[0];
    const int64_t fileSize = static_cast<int64_t>(size - 3);
    // Lengths from -2 to a little past the file, so refused lengths are tried too.
    const int64_t choice = (data[1] << 8) | data[2];
    const int64_t dataLength = choice == 0xFFFF ? -1 : (choice % (fileSize + 3)) - 2;
    const uint8_t* file = data + 3;

    TReadOnlyMemoryStream stream(file, fileSize);
    TKivMediaDigest digest;
    TKivMediaCheckSum().Calculate(stream, dataLength, digest, kind);
    if (TKivMediaCheckSum::IsEmpty(digest))
        return 0;
    const int64_t end = dataLength == -1 ? fileSize : dataLength;
    bool found = false;
    for (int64_t at = 4; at + 32 <= end && !found; ++at)
        found = std::memcmp(file + at, digest.data() + 4, 32) == 0;
    if (!found)
        std::abort();
    return 0;
}
