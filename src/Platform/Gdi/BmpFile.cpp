#include "Platform/Gdi/BmpFile.h"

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
    } else if (compression != BI_RGB) {
        return Refuse(error, "compressed bitmaps are not supported");
    }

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
    // The last row may lack its padding.
    const int64_t need = stride * (absHeight - 1) + rowBytes;
    if (pixels > size || int64_t(size - pixels) < need)
        return Refuse(error, "truncated pixel data");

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
