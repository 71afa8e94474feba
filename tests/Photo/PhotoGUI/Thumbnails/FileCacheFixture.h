#pragma once
// A small file cache on drive C: of the test's KIV_ROOT, and the raw view of
// its file, for the file-cache tests.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"

class FileCacheTest : public KivTest {
protected:
    static constexpr const char* CachePath = "C:\\thumbs.kiv";

    std::string NativePath() const { return DriveC() + "/thumbs.kiv"; }

    // A closed cache of capacity slots of itemSize bytes on CachePath.
    static std::unique_ptr<TKivFileCache> MakeCache(int32_t itemSize, uint32_t capacity,
                                                    const std::string& magic = "Test") {
        auto cache = std::make_unique<TKivFileCache>(nullptr);
        cache->SetFileName(CachePath);
        cache->SetItemSize(itemSize);
        cache->SetFileMagic(magic);
        cache->SetCapacity(capacity);
        return cache;
    }

    // Item byte i = seed + i.
    static std::vector<uint8_t> Pattern(size_t size, int seed) {
        std::vector<uint8_t> item(size);
        for (size_t i = 0; i < size; ++i) item[i] = static_cast<uint8_t>(seed + i);
        return item;
    }

    std::string Bytes() const { return KivTestSupport::ReadFile(NativePath()); }

    static uint32_t Le32(const std::string& bytes, size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }

    // The first count bytes of the file, without reading a large file whole.
    std::string Head(size_t count) const {
        std::string head(count, '\0');
        std::ifstream in(NativePath(), std::ios::binary);
        in.read(head.data(), static_cast<std::streamsize>(count));
        head.resize(static_cast<size_t>(in.gcount()));
        return head;
    }

    uint64_t FileSize() const { return std::filesystem::file_size(NativePath()); }

    // The NUL-terminated text at the start of the file.
    std::string StateText() const { return std::string(Head(32).c_str()); }
};
