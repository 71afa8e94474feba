#include "Platform/Gdi/BmpFile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>

#include "Platform/Classes/FileStream.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/System/NativeFiles.h"

namespace Platform::Gdi {

namespace {

// Files beyond this size are refused before they are read.
constexpr int64_t MaxBmpFileBytes = int64_t(1) << 30;

inline uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t S32(const uint8_t* p) {
    return static_cast<int32_t>(U32(p));
}
inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;

    uint8_t Extract(uint32_t pixel) const {
        uint32_t v = (pixel & Mask) >> Shift;
        if (Bits >= 8)
            return uint8_t(v >> (Bits - 8));
        uint32_t max = (1u << Bits) - 1;
        return uint8_t((v * 255 + max / 2) / max);
    }
};

// A mask must be one run of set bits inside the pixel.
bool MakeChannel(uint32_t mask, int bitCount, TChannel& channel) {
    if (mask == 0)
        return false;
    if (bitCount < 32 && (mask >> bitCount) != 0)
        return false;
    int shift = std::countr_zero(mask);
    uint32_t run = mask >> shift;
    if ((run & (run + 1)) != 0)
        return false;
    channel = TChannel{mask, shift, std::popcount(mask)};
    return true;
}

// Run-length coded pixels (BI_RLE8, BI_RLE4) into a zeroed 8- or 4-bit DIB of
// the image's size. The code is pairs of bytes: a run (count > 0: count pixels
// of one index, for 4 bits the two nibbles of the value in turn), or an
// escape (0, 0 end of line; 0, 1 end of bitmap; 0, 2, dx, dy a jump right and
// up; 0, n >= 3 n literal pixels padded to an even byte count). Lines run from
// the bottom up. Every run, literal and jump is checked against the image, so
// no write leaves it; the end of the data counts as the end of the bitmap.
// Pixels the code skips stay index 0. Answers nullptr, or why the code is bad.
const char* DecodeRle(const uint8_t* code, size_t size, bool four, TGdiBitmap& bitmap) {
    const int64_t width = bitmap.Width();
    const int64_t height = bitmap.Height();
    int64_t x = 0;
    int64_t line = 0;  // from the bottom
    auto put = [&](uint8_t index) {
        uint8_t* row = bitmap.Row(int32_t(height - 1 - line));
        if (four) {
            uint8_t& b = row[x / 2];
            b = (x % 2 == 0) ? uint8_t((b & 0x0F) | (index << 4)) : uint8_t((b & 0xF0) | (index & 0x0F));
        } else {
            row[x] = index;
        }
        ++x;
    };
    size_t i = 0;
    while (i < size) {
        if (size - i < 2)
            return "truncated run-length data";
        const uint8_t count = code[i];
        const uint8_t value = code[i + 1];
        i += 2;
        if (count > 0) {
            if (line >= height || count > width - x)
                return "run-length run outside the bitmap";
            for (int k = 0; k < count; ++k)
                put(four ? uint8_t(k % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        switch (value) {
            case 0:
                x = 0;
                if (++line > height)
                    return "run-length lines past the top of the bitmap";
                break;
            case 1:
                return nullptr;
            case 2: {
                if (size - i < 2)
                    return "truncated run-length data";
                const int64_t dx = code[i];
                const int64_t dy = code[i + 1];
                i += 2;
                if (x + dx > width || line + dy > height)
                    return "run-length jump outside the bitmap";
                x += dx;
                line += dy;
                break;
            }
            default: {
                const size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
                if (size - i < bytes)
                    return "truncated run-length data";
                if (line >= height || value > width - x)
                    return "run-length literal outside the bitmap";
                for (int k = 0; k < value; ++k) {
                    const uint8_t b = code[i + size_t(four ? k / 2 : k)];
                    put(four ? uint8_t(k % 2 == 0 ? b >> 4 : b & 0x0F) : b);
                }
                // Literals are padded to an even byte count; a file may end before the pad.
                i += std::min(bytes + (bytes & 1), size - i);
                break;
            }
        }
    }
    return nullptr;
}

HBITMAP Refuse(std::string& error, const char* why) {
    error = why;
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
}

}  // namespace

HBITMAP ReadBmp(const uint8_t* data, size_t size, std::string& error) {
    if (!data || size < 14 + 12)
        return Refuse(error, "file too short for a bitmap header");
    if (data[0] != 'B' || data[1] != 'M')
        return Refuse(error, "not a bitmap file");
    const uint32_t offBits = U32(data + 10);
    const uint32_t headerSize = U32(data + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        return Refuse(error, "unknown bitmap header size");
    if (14 + size_t(headerSize) > size)
        return Refuse(error, "truncated bitmap header");
    const uint8_t* h = data + 14;
    const bool core = headerSize == 12;

    int64_t width, height;
    uint32_t planes, bitCount, compression = BI_RGB, clrUsed = 0;
    if (core) {
        width = U16(h + 4);
        height = U16(h + 6);
        planes = U16(h + 8);
        bitCount = U16(h + 10);
    } else {
        width = S32(h + 4);
        height = S32(h + 8);
        planes = U16(h + 12);
        bitCount = U16(h + 14);
        compression = U32(h + 16);
        clrUsed = U32(h + 32);
    }
    if (planes != 1)
        return Refuse(error, "bitmap planes must be 1");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return Refuse(error, "unsupported bit count");
    if (core && (bitCount == 16 || bitCount == 32))
        return Refuse(error, "unsupported bit count");
    const bool topDown = height < 0;
    const int64_t absHeight = topDown ? -height : height;
    if (width <= 0 || width > MaxBmpDimension)
        return Refuse(error, "bitmap width out of range");
    if (absHeight == 0 || absHeight > MaxBmpDimension)
        return Refuse(error, "bitmap height out of range");

    size_t pos = 14 + size_t(headerSize);
    uint32_t masks[3] = {0, 0, 0};
    bool bitfields = false;
    if (compression == BI_BITFIELDS) {
        if (bitCount != 16 && bitCount != 32)
            return Refuse(error, "bit fields need 16 or 32 bits");
        const uint8_t* m = nullptr;
        if (headerSize >= 52) {
            m = h + 40;
        } else {
            if (size - pos < 12)
                return Refuse(error, "truncated bit field masks");
            m = data + pos;
            pos += 12;
        }
        for (int i = 0; i < 3; ++i) masks[i] = U32(m + 4 * i);
        bitfields = true;
    } else if (compression == BI_RLE8 || compression == BI_RLE4) {
        if (bitCount != (compression == BI_RLE8 ? 8u : 4u))
            return Refuse(error, "run-length coding does not fit the bit count");
        if (topDown)
            return Refuse(error, "run-length bitmaps must be bottom-up");
    } else if (compression != BI_RGB) {
        return Refuse(error, "compressed bitmaps are not supported");
    }
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;

    BITMAPINFO info{};
    uint32_t colors = 0;
    if (bitCount <= 8) {
        const uint32_t max = 1u << bitCount;
        colors = clrUsed ? clrUsed : max;
        if (colors > max)
            return Refuse(error, "colour table larger than the bit count allows");
        const size_t entry = core ? 3 : 4;
        if ((size - pos) / entry < colors)
            return Refuse(error, "truncated colour table");
        for (uint32_t i = 0; i < colors; ++i) {
            const uint8_t* e = data + pos + i * entry;
            info.bmiColors[i] = RGBQUAD{e[0], e[1], e[2], 0};
        }
        pos += colors * entry;
    }

    size_t pixels = pos;
    if (offBits != 0) {
        if (offBits < 14 + headerSize || offBits > size)
            return Refuse(error, "pixel data offset out of range");
        pixels = offBits;
    }
    const int64_t stride = TGdiBitmap::StrideOf(int32_t(width), int(bitCount));
    const int64_t rowBytes = (width * bitCount + 7) / 8;
    size_t codedBytes = 0;
    if (rle) {
        // The coded size is biSizeImage; 0 leaves it to the end of the file.
        const uint32_t sizeImage = U32(h + 20);
        if (pixels > size || (sizeImage != 0 && sizeImage > size - pixels))
            return Refuse(error, "truncated pixel data");
        codedBytes = sizeImage != 0 ? sizeImage : size - pixels;
    } else {
        // The last row may lack its padding.
        const int64_t need = stride * (absHeight - 1) + rowBytes;
        if (pixels > size || int64_t(size - pixels) < need)
            return Refuse(error, "truncated pixel data");
    }

    TChannel channels[3];
    int outBits = int(bitCount);
    bool convert = false;
    if (bitfields) {
        for (int i = 0; i < 3; ++i)
            if (!MakeChannel(masks[i], int(bitCount), channels[i]))
                return Refuse(error, "invalid bit field mask");
        if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]))
            return Refuse(error, "overlapping bit field masks");
        bool standard = bitCount == 16 ? (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)
                                       : (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
        if (!standard) {
            convert = true;
            outBits = bitCount == 16 ? 24 : 32;
        }
    }

    info.bmiHeader.biWidth = int32_t(width);
    info.bmiHeader.biHeight = int32_t(absHeight);
    info.bmiHeader.biBitCount = uint16_t(outBits);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biClrUsed = colors;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    if (!bitmap) {
        error = "not enough memory for the bitmap";
        return nullptr;
    }
    if (rle) {
        if (const char* why = DecodeRle(data + pixels, codedBytes, compression == BI_RLE4, *bitmap)) {
            DeleteObject(bitmap);
            return Refuse(error, why);
        }
        error.clear();
        return bitmap;
    }
    for (int64_t y = 0; y < absHeight; ++y) {
        const int64_t storage = topDown ? y : absHeight - 1 - y;
        const uint8_t* src = data + pixels + size_t(storage * stride);
        uint8_t* dst = bitmap->Row(int32_t(y));
        if (!convert) {
            std::memcpy(dst, src, size_t(rowBytes));
            continue;
        }
        const int outBytes = outBits / 8;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t v = bitCount == 16 ? U16(src + x * 2) : U32(src + x * 4);
            uint8_t* p = dst + x * outBytes;
            p[0] = channels[2].Extract(v);
            p[1] = channels[1].Extract(v);
            p[2] = channels[0].Extract(v);
        }
    }
    error.clear();
    return bitmap;
}

bool WriteBmp(HBITMAP bitmap, std::vector<uint8_t>& out) {
    if (!IsLiveObject(bitmap) || bitmap->Kind() != TGdiObjectKind::Bitmap || !bitmap->Bits()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const uint32_t colors = bitmap->BitCount() <= 8 ? uint32_t(bitmap->ColorTable().size()) : 0;
    const uint64_t offBits = 14 + 40 + uint64_t(colors) * 4;
    const uint64_t imageSize = uint64_t(bitmap->ImageSize());
    if (offBits + imageSize > 0xFFFFFFFFull) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    out.clear();
    out.reserve(size_t(offBits + imageSize));
    out.push_back('B');
    out.push_back('M');
    Put32(out, uint32_t(offBits + imageSize));
    Put32(out, 0);
    Put32(out, uint32_t(offBits));
    Put32(out, 40);
    Put32(out, uint32_t(bitmap->Width()));
    Put32(out, uint32_t(bitmap->Height()));
    Put16(out, 1);
    Put16(out, uint32_t(bitmap->BitCount()));
    Put32(out, BI_RGB);
    Put32(out, uint32_t(imageSize));
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    Put32(out, colors);
    Put32(out, 0);
    for (uint32_t i = 0; i < colors; ++i) {
        const RGBQUAD& e = bitmap->ColorTable()[i];
        out.push_back(e.rgbBlue);
        out.push_back(e.rgbGreen);
        out.push_back(e.rgbRed);
        out.push_back(0);
    }
    for (int32_t i = 0; i < bitmap->Height(); ++i) {
        const uint8_t* row = bitmap->Row(bitmap->Height() - 1 - i);
        out.insert(out.end(), row, row + bitmap->Stride());
    }
    return true;
}

HBITMAP LoadBmpFile(const std::string& path, std::string& error) {
    // Read without waiting: a FIFO or device under a bitmap's name is refused.
    std::vector<uint8_t> bytes;
    if (!ReadNativeFile(path, bytes, uint64_t(MaxBmpFileBytes))) {
        TNativeFileInfo info;
        if (GetNativeFileInfo(path, info) && !info.Directory && info.Size > MaxBmpFileBytes) {
            error = "file too large for a bitmap";
            SetLastError(ERROR_INVALID_DATA);
        } else {
            error = "cannot open " + path;
            SetLastError(ERROR_FILE_NOT_FOUND);
        }
        return nullptr;
    }
    return ReadBmp(bytes.data(), bytes.size(), error);
}

bool SaveBmpFile(const std::string& path, HBITMAP bitmap, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!WriteBmp(bitmap, bytes)) {
        error = "not a bitmap";
        return false;
    }
    int reason = 0;
    if (!SafeWriteFile(path, bytes.data(), bytes.size(), &reason)) {
        error = "cannot write " + path + ": " + FileErrorText(reason);
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

HBITMAP LoadImageA(void* instance, const char* name, uint32_t type, int cx, int cy, uint32_t flags) {
    if (instance || !name || type != IMAGE_BITMAP || cx != 0 || cy != 0 || !(flags & LR_LOADFROMFILE)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::string error;
    return LoadBmpFile(name, error);
}

}  // namespace Platform::Gdi
