// The thumbnail cache file is read back at every start, and whatever lies on
// the disk under its name is outside input: any bytes must open as a valid
// cache or be refused and recreated, never crash, and never leave a key whose
// slot lies outside the file. What opens must flush and reopen unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"

namespace {

constexpr int32_t ItemSize = 16;
std::string g_Native;

std::unique_ptr<TKivFileCache> MakeCache() {
    auto cache = std::make_unique<TKivFileCache>(nullptr);
    cache->SetFileName("C:\\cache.kiv");
    cache->SetItemSize(ItemSize);
    cache->SetFileMagic("Fuzz");
    // Small, so that files of more slots take the shrink and of fewer the grow.
    cache->SetCapacity(4);
    return cache;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string root = "/tmp/kiv-fuzz-cache-XXXXXX";
    if (!mkdtemp(root.data()))
        std::abort();
    setenv("KIV_ROOT", root.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + root).c_str(), 1);
    g_Native = root + "/cache.kiv";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(g_Native, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::vector<std::string> keys;
    {
        auto cache = MakeCache();
        cache->Open();
        if (!cache->IsOpen() || cache->ItemCount() != 4)
            std::abort();
        keys = cache->SortedItemList();
        if (keys.size() != 4)
            std::abort();
        // Every key's slot lies inside the file: a read of it succeeds.
        std::vector<uint8_t> item(ItemSize);
        for (const std::string& key : keys)
            if (!key.empty() && (!cache->Read(key, item.data()) || !cache->IsOpen()))
                std::abort();
    }
    auto cache = MakeCache();
    cache->Open();
    if (!cache->IsOpen() || cache->SortedItemList() != keys)
        std::abort();
    return 0;
}
