// Arbitrary bytes as a node stream (TKivBitmap::LoadFromStream) and as a
// collection's "Data" blob (TKivBitmaps::ReadData). Either may refuse the
// bytes with an exception; neither may crash, read past the input or allocate
// more than the input can describe. The first byte picks the reader.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmaps.h"
#include "Platform/Classes/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    TReadOnlyMemoryStream stream(data + 1, int64_t(size - 1));
    if (data[0] & 1) {
        auto* node = new TKivBitmap();
        try {
            node->LoadFromStream(stream);
            // What was read must stream out again.
            TMemoryStream out;
            node->SaveToStream(out);
        } catch (const std::exception&) {
        }
        TObject::Free(node);
    } else {
        auto* bitmaps = new TKivBitmaps();
        try {
            bitmaps->ReadData(stream);
            TMemoryStream out;
            bitmaps->WriteData(out);
        } catch (const std::exception&) {
        }
        TObject::Free(bitmaps);
    }
    return 0;
}
