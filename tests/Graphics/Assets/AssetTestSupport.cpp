#include "AssetTestSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "Graphics/KivBitmap.h"

namespace AssetTest {

bool Differ(TKivBitmap& a, TKivBitmap& b) {
    const TKivBitmapData& da = a.GetImageData();
    const TKivBitmapData& db = b.GetImageData();
    if (da.Width != db.Width || da.Height != db.Height || da.PixelFormat != db.PixelFormat)
        return true;
    for (int32_t y = 0; y < da.Height; ++y)
        if (std::memcmp(da.Row(y), db.Row(y), static_cast<size_t>(da.Width) * da.BytesPerPixel) != 0)
            return true;
    return false;
}

int ColourCount(TKivBitmap& image, int limit) {
    const TKivBitmapData& d = image.GetImageData();
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < d.Height; ++y) {
        const uint8_t* row = d.Row(y);
        for (int32_t x = 0; x < d.Width; ++x) {
            colours.insert(uint32_t(row[x * 3]) | uint32_t(row[x * 3 + 1]) << 8 |
                           uint32_t(row[x * 3 + 2]) << 16);
            if (static_cast<int>(colours.size()) >= limit)
                return limit;
        }
    }
    return static_cast<int>(colours.size());
}

std::vector<std::string> BlobNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".kbc")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace AssetTest
