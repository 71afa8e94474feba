#pragma once
// Screenshots that tests keep in the build tree for a person to look at.

#include <cstdint>
#include <string>
#include <vector>

namespace KivTestSupport {

// A 24-bit bottom-up BMP of 0x00BBGGRR pixels.
inline std::string BmpOf(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageSize = stride * static_cast<uint32_t>(height);
    std::string out;
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    out += "BM";
    put(54 + imageSize, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(imageSize, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t c = pixels[size_t(y) * size_t(width) + size_t(x)];
            out += static_cast<char>((c >> 16) & 0xFF);  // blue
            out += static_cast<char>((c >> 8) & 0xFF);
            out += static_cast<char>(c & 0xFF);
        }
        out.append(stride - static_cast<uint32_t>(width) * 3, '\0');
    }
    return out;
}

}  // namespace KivTestSupport
