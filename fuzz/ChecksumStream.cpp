// The checksum list the music centre publishes is outside input: any bytes
// must be refused (the list keeps what it held) or read whole, never crash;
// what is read re-encodes to a stream that reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MediaLibrary/MusicStringList.h"
#include "MediaLibrary/PlayerClassEx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
    TMusicStringList list;
    list.AddObject("kept", new TMusicStringItem("E:\\zq-share\\Photo\\kept.jpg"));
    if (!ReadChecksumStream(stream, list)) {
        if (list.Count() != 1 || list.Get(0) != "kept")
            std::abort();
        return 0;
    }
    TMemoryStream again;
    SaveCompressedStringList(list, again);
    again.SetPosition(0);
    TMusicStringList reread;
    if (!ReadChecksumStream(again, reread) || !reread.Equals(list))
        std::abort();
    return 0;
}
