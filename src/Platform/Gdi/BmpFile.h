#pragma once
// BMP files: reading any bitmap file the suite may meet into a DIB section and
// writing a DIB back. Files are outside input: every header field is checked
// against the bytes actually present before anything is allocated, and a
// malformed, truncated or oversized file is refused with a reason.
//
// Accepted: BITMAPCOREHEADER (12 bytes) and the 40, 52, 56, 108 and 124 byte
// info headers; 1, 4, 8, 16, 24 and 32 bits; BI_RGB, and BI_BITFIELDS for 16 and
// 32 bits (other masks than 5-5-5 and 8-8-8 are converted to 24 or 32 bits);
// bottom-up and top-down rows (the DIB is always bottom-up); BI_RLE8 on 8 bits
// and BI_RLE4 on 4 bits (bottom-up only), every run, literal and jump checked
// against the image. Embedded JPEG/PNG are refused. Width and height are
// limited to 32767 pixels.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gdi/GdiObjects.h"

namespace Platform::Gdi {

inline constexpr int32_t MaxBmpDimension = 32767;

// Parses a whole file image. Answers a new DIB section (the caller owns it) or
// nullptr with error set.
HBITMAP ReadBmp(const uint8_t* data, size_t size, std::string& error);
// Serialises bitmap (BI_RGB, bottom-up, its colour table for up to 8 bits).
bool WriteBmp(HBITMAP bitmap, std::vector<uint8_t>& out);

// Reads a file; nullptr with error set (and the last error) when it cannot be
// read or is refused.
HBITMAP LoadBmpFile(const std::string& path, std::string& error);
// Writes through the safe-write path (Platform/Classes/SafeFile.h).
bool SaveBmpFile(const std::string& path, HBITMAP bitmap, std::string& error);

// LoadImageA for bitmap files: type IMAGE_BITMAP with LR_LOADFROMFILE; the
// result is always a DIB section. instance must be nullptr, cx and cy 0.
HBITMAP LoadImageA(void* instance, const char* name, uint32_t type, int cx, int cy, uint32_t flags);

}  // namespace Platform::Gdi
