#include "KivMediaCommunication/KivZLibFileStream.h"

#include <zlib.h>

#include <limits>

#include "KivMediaCommunication/KivUtils.h"

namespace {

// zlib counts in uInt; a single Z_FINISH call must see the whole buffer.
constexpr size_t MaxZlibCount = std::numeric_limits<uInt>::max();

void KivDebugLine(const char* text) {
    DWriteLn(text);
}

}  // namespace

bool Compress(const void* buffer, size_t size, std::vector<uint8_t>& output) {
    output.clear();
    if (size == 0)
        return true;
    if (buffer == nullptr || size > MaxZlibCount)
        return false;

    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    // deflateBound is the size one Z_FINISH call is guaranteed to fit in; the
    // old rule of thumb (size / 1000 + size + 1012) is not a bound for every input.
    uLong bound = deflateBound(&zs, static_cast<uLong>(size));
    if (bound > MaxZlibCount) {
        deflateEnd(&zs);
        return false;
    }
    output.resize(static_cast<size_t>(bound));
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = output.data();
    zs.avail_out = static_cast<uInt>(output.size());
    int rc = deflate(&zs, Z_FINISH);
    size_t produced = static_cast<size_t>(zs.total_out);
    bool ok = rc == Z_STREAM_END;
    if (ok && produced > output.size()) {
        KivDebugLine("Compress: Defalte buffer overflow. This is very very bad news!");
        ok = false;
    }
    if (deflateEnd(&zs) != Z_OK) {
        KivDebugLine("Compress: DeflateEnd failed");
        ok = false;
    }
    if (!ok) {
        output.clear();
        return false;
    }
    output.resize(produced);
    return true;
}

int64_t Expand(const void* source, size_t sourceSize, void* dest, size_t destSize) {
    if (destSize == 0)
        return 0;
    if (source == nullptr || dest == nullptr || sourceSize > MaxZlibCount || destSize > MaxZlibCount)
        return -1;

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return -1;
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    zs.avail_in = static_cast<uInt>(sourceSize);
    zs.next_out = static_cast<Bytef*>(dest);
    zs.avail_out = static_cast<uInt>(destSize);
    int rc = inflate(&zs, Z_FINISH);
    int64_t result = static_cast<int64_t>(zs.total_out);
    if (rc != Z_STREAM_END) {
        // Output space ran out before the stream ended: the data is larger
        // than the caller said. zlib stopped at destSize, so nothing was
        // written past it.
        if (zs.avail_out == 0 && (rc == Z_OK || rc == Z_BUF_ERROR))
            KivDebugLine("Expand: Inflate buffer overflow. This is very very bad news!");
        result = -1;
    }
    if (inflateEnd(&zs) != Z_OK) {
        KivDebugLine("Expand: InflateEnd failed");
        result = -1;
    }
    return result;
}
