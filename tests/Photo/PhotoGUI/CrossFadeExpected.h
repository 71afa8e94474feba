#pragma once
// What a cross-fade frame must hold, computed as the rule states it and not as
// the picture computes it: every byte d of the old picture moves to
// d + floor((s - d) x (alpha + 1) / 256), s the new picture's byte.

#include <cstdint>

inline int ExpectedFadeByte(int from, int to, int alpha) {
    const int product = (to - from) * (alpha + 1);
    return from + (product >= 0 ? product / 256 : -((-product + 255) / 256));
}

// The same for the three colour bytes of a pixel (0x00BBGGRR or 0x00RRGGBB).
inline uint32_t ExpectedFadePixel(uint32_t from, uint32_t to, int alpha) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= uint32_t(ExpectedFadeByte(int(from >> shift & 255), int(to >> shift & 255), alpha)) << shift;
    return out;
}
