// String-list files and compressed lists come from disk and from the music
// centre: any bytes must be refused with EReadError or loaded, never crash,
// and whatever loads must write back the same bytes it consumed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "MediaLibrary/MusicStringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the reader: the plain stream or the compressed form.
    bool compressed = data[0] & 1;
    TReadOnlyMemoryStream stream(data + 1, static_cast<int64_t>(size - 1));
    TMusicStringList list;
    try {
        if (compressed) {
            LoadCompressedStringList(stream, list);
        } else {
            list.LoadFromStream(stream);
            int64_t consumed = stream.GetPosition();
            TMemoryStream out;
            list.SaveToStream(out);
            if (out.GetSize() != consumed ||
                std::memcmp(out.Memory(), data + 1, static_cast<size_t>(consumed)) != 0)
                std::abort();
        }
    } catch (const EReadError&) {
    }
    return 0;
}
