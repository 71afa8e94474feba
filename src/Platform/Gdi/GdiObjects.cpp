#include "Platform/Gdi/GdiObjects.h"

#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace Platform::Gdi {

namespace {

// Pixel blocks are capped at 1 GiB; larger requests fail as out of memory
// before any allocation is tried.
constexpr int64_t MaxImageBytes = int64_t(1) << 30;
constexpr int32_t MaxDimension = 65535;

struct TRegistry {
    std::mutex Lock;
    std::unordered_set<const void*> Objects;
    std::unordered_set<const void*> DCs;
};

TRegistry& Registry() {
    // Never destroyed: stock objects and late static destructors still
    // unregister after the end of main.
    static TRegistry* registry = new TRegistry;
    return *registry;
}

thread_local uint32_t t_LastError = 0;

std::array<PALETTEENTRY, 256> MakeSystemPalette() {
    std::array<PALETTEENTRY, 256> p{};
    static const uint8_t base[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                        {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) p[i] = PALETTEENTRY{base[i][0], base[i][1], base[i][2], 0};
    int n = 16;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[n++] = PALETTEENTRY{uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0};
    for (int i = 0; i < 24; ++i) {
        uint8_t v = uint8_t(8 + i * 10);
        p[n++] = PALETTEENTRY{v, v, v, 0};
    }
    return p;
}

inline uint8_t Expand5(uint32_t v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}

}  // namespace

// ---- objects and registry ----

TGdiObject::TGdiObject(TGdiObjectKind kind, bool stock) : m_Kind(kind), m_Stock(stock) {
    std::lock_guard<std::mutex> guard(Registry().Lock);
    Registry().Objects.insert(this);
}

TGdiObject::~TGdiObject() {
    std::lock_guard<std::mutex> guard(Registry().Lock);
    Registry().Objects.erase(this);
}

bool IsLiveObject(const TGdiObject* object) {
    if (!object)
        return false;
    std::lock_guard<std::mutex> guard(Registry().Lock);
    return Registry().Objects.count(object) != 0;
}

TGdiDC::TGdiDC(bool screen) : m_Screen(screen) {
    std::lock_guard<std::mutex> guard(Registry().Lock);
    Registry().DCs.insert(this);
}

TGdiDC::~TGdiDC() {
    std::lock_guard<std::mutex> guard(Registry().Lock);
    Registry().DCs.erase(this);
}

bool IsLiveDC(const TGdiDC* dc) {
    if (!dc)
        return false;
    std::lock_guard<std::mutex> guard(Registry().Lock);
    return Registry().DCs.count(dc) != 0;
}

// ---- bitmaps ----

int64_t TGdiBitmap::StrideOf(int32_t width, int bitCount) {
    if (width <= 0 || width > MaxDimension)
        return -1;
    return ((int64_t(bitCount) * width + 31) >> 3) & ~int64_t(3);
}

TGdiBitmap::TGdiBitmap(int32_t width, int32_t height, int bitCount, bool topDown, bool isDib, bool stock)
    : TGdiObject(TGdiObjectKind::Bitmap, stock),
      m_Width(width),
      m_Height(height),
      m_BitCount(bitCount),
      m_Stride(0),
      m_TopDown(topDown),
      m_IsDib(isDib) {
    int64_t stride = StrideOf(width, bitCount);
    if (stride < 0 || height <= 0 || height > MaxDimension || stride * height > MaxImageBytes)
        return;
    m_Stride = static_cast<int32_t>(stride);
    m_Bits.reset(new (std::nothrow) uint8_t[static_cast<size_t>(stride * height)]());
    if (bitCount <= 8) {
        size_t n = size_t(1) << bitCount;
        m_ColorTable.resize(n);
        // Monochrome default: black and white, as a fresh bitmap of one bit has.
        if (bitCount == 1)
            m_ColorTable[1] = RGBQUAD{255, 255, 255, 0};
    }
}

void TGdiBitmap::ColorTableChanged() {
    m_NearestCache.clear();
}

uint8_t TGdiBitmap::NearestIndex(uint32_t quad) {
    quad &= 0xFFFFFF;
    if (m_ColorTable.empty())
        return 0;
    constexpr size_t CacheSize = 4096;
    if (m_NearestCache.empty())
        m_NearestCache.assign(CacheSize, ~uint64_t(0));
    size_t slot = ((quad * 2654435761u) >> 20) & (CacheSize - 1);
    uint64_t cached = m_NearestCache[slot];
    if ((cached >> 8) == quad)
        return static_cast<uint8_t>(cached);
    int r = (quad >> 16) & 0xFF, g = (quad >> 8) & 0xFF, b = quad & 0xFF;
    int best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < m_ColorTable.size(); ++i) {
        const RGBQUAD& e = m_ColorTable[i];
        int dr = e.rgbRed - r, dg = e.rgbGreen - g, db = e.rgbBlue - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0)
                break;
        }
    }
    m_NearestCache[slot] = (uint64_t(quad) << 8) | uint64_t(best);
    return static_cast<uint8_t>(best);
}

// ---- errors ----

uint32_t GetLastError() {
    return t_LastError;
}
void SetLastError(uint32_t code) {
    t_LastError = code;
}

std::string SysErrorMessage(uint32_t code) {
    switch (code) {
        case 0:
            return "The operation completed successfully.";
        case ERROR_FILE_NOT_FOUND:
            return "The system cannot find the file specified.";
        case ERROR_INVALID_HANDLE:
            return "The handle is invalid.";
        case ERROR_NOT_ENOUGH_MEMORY:
            return "Not enough storage is available to process this command.";
        case ERROR_BAD_FORMAT:
            return "An attempt was made to load a program with an incorrect format.";
        case ERROR_INVALID_DATA:
            return "The data is invalid.";
        case ERROR_WRITE_FAULT:
            return "The system cannot write to the specified device.";
        case ERROR_READ_FAULT:
            return "The system cannot read from the specified device.";
        case ERROR_INVALID_PARAMETER:
            return "The parameter is incorrect.";
        case ERROR_NOT_SUPPORTED:
            return "The request is not supported.";
        default:
            return "Unknown error.";
    }
}

void RaiseLastGdiError() {
    uint32_t code = GetLastError();
    throw EGdiError(code, "System Error. Code: " + std::to_string(code) + ".\n" + SysErrorMessage(code));
}

const PALETTEENTRY* SystemPalette() {
    static const std::array<PALETTEENTRY, 256> palette = MakeSystemPalette();
    return palette.data();
}

// ---- pixel helpers ----

void DecodeRow(const TGdiBitmap& bitmap, int32_t x, int32_t y, int32_t count, uint32_t* out) {
    const uint8_t* row = bitmap.Row(y);
    const std::vector<RGBQUAD>& table = bitmap.ColorTable();
    auto fromTable = [&](uint32_t index) -> uint32_t {
        if (index >= table.size())
            return 0;
        const RGBQUAD& e = table[index];
        return uint32_t(e.rgbBlue) | (uint32_t(e.rgbGreen) << 8) | (uint32_t(e.rgbRed) << 16);
    };
    switch (bitmap.BitCount()) {
        case 1:
            for (int32_t i = 0; i < count; ++i) {
                int32_t px = x + i;
                out[i] = fromTable((row[px >> 3] >> (7 - (px & 7))) & 1);
            }
            break;
        case 4:
            for (int32_t i = 0; i < count; ++i) {
                int32_t px = x + i;
                uint8_t v = row[px >> 1];
                out[i] = fromTable((px & 1) ? (v & 0x0F) : (v >> 4));
            }
            break;
        case 8:
            for (int32_t i = 0; i < count; ++i) out[i] = fromTable(row[x + i]);
            break;
        case 16:
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* p = row + size_t(x + i) * 2;
                uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
                out[i] = uint32_t(Expand5(v & 31)) | (uint32_t(Expand5((v >> 5) & 31)) << 8) |
                         (uint32_t(Expand5((v >> 10) & 31)) << 16);
            }
            break;
        case 24:
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* p = row + size_t(x + i) * 3;
                out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
            }
            break;
        case 32:
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* p = row + size_t(x + i) * 4;
                out[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
            }
            break;
        default:
            std::memset(out, 0, sizeof(uint32_t) * size_t(count));
    }
}

void EncodeRow(TGdiBitmap& bitmap, int32_t x, int32_t y, int32_t count, const uint32_t* in) {
    uint8_t* row = bitmap.Row(y);
    switch (bitmap.BitCount()) {
        case 1:
            for (int32_t i = 0; i < count; ++i) {
                int32_t px = x + i;
                uint8_t bit = uint8_t(0x80 >> (px & 7));
                if (bitmap.NearestIndex(in[i]) & 1)
                    row[px >> 3] |= bit;
                else
                    row[px >> 3] &= uint8_t(~bit);
            }
            break;
        case 4:
            for (int32_t i = 0; i < count; ++i) {
                int32_t px = x + i;
                uint8_t index = bitmap.NearestIndex(in[i]) & 0x0F;
                uint8_t& b = row[px >> 1];
                b = (px & 1) ? uint8_t((b & 0xF0) | index) : uint8_t((b & 0x0F) | (index << 4));
            }
            break;
        case 8:
            for (int32_t i = 0; i < count; ++i) row[x + i] = bitmap.NearestIndex(in[i]);
            break;
        case 16:
            for (int32_t i = 0; i < count; ++i) {
                uint32_t q = in[i];
                uint32_t v = ((q >> 3) & 31) | (((q >> 11) & 31) << 5) | (((q >> 19) & 31) << 10);
                uint8_t* p = row + size_t(x + i) * 2;
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
            }
            break;
        case 24:
            for (int32_t i = 0; i < count; ++i) {
                uint8_t* p = row + size_t(x + i) * 3;
                uint32_t q = in[i];
                p[0] = uint8_t(q);
                p[1] = uint8_t(q >> 8);
                p[2] = uint8_t(q >> 16);
            }
            break;
        case 32:
            for (int32_t i = 0; i < count; ++i) {
                uint8_t* p = row + size_t(x + i) * 4;
                uint32_t q = in[i];
                p[0] = uint8_t(q);
                p[1] = uint8_t(q >> 8);
                p[2] = uint8_t(q >> 16);
                p[3] = 0;
            }
            break;
        default:
            break;
    }
}

uint32_t DecodePixel(const TGdiBitmap& bitmap, int32_t x, int32_t y) {
    uint32_t q = 0;
    DecodeRow(bitmap, x, y, 1, &q);
    return q;
}

void EncodePixel(TGdiBitmap& bitmap, int32_t x, int32_t y, uint32_t quad) {
    EncodeRow(bitmap, x, y, 1, &quad);
}

}  // namespace Platform::Gdi
