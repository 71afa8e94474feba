// Arbitrary bytes to the BMP reader: it refuses or answers a bitmap whose
// every pixel can be read and which writes back out, never reading past the
// input or allocating beyond what the input can describe.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gdi/BmpFile.h"
#include "Platform/Gdi/Gdi.h"

using namespace Platform::Gdi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    HBITMAP bitmap = ReadBmp(data, size, error);
    if (!bitmap)
        return 0;
    // Touch every pixel and serialise: the sanitizers check the sizes.
    uint32_t sum = 0;
    for (int32_t y = 0; y < bitmap->Height(); ++y) {
        std::vector<uint32_t> row(static_cast<size_t>(bitmap->Width()));
        DecodeRow(*bitmap, 0, y, bitmap->Width(), row.data());
        for (uint32_t q : row) sum += q;
    }
    std::vector<uint8_t> out;
    if (!WriteBmp(bitmap, out))
        __builtin_trap();
    HBITMAP again = ReadBmp(out.data(), out.size(), error);
    if (!again)
        __builtin_trap();
    DeleteObject(again);
    DeleteObject(bitmap);
    return static_cast<int>(sum & 0);
}
