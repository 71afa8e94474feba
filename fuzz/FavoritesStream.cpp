// The music centre's favourites stream is outside input: any bytes must be
// refused with EReadError or read, never crash; what is read must hold only
// items the merges accept as they check them, and re-encode to a stream that
// reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/DatabaseWithFavorites_Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
    std::vector<std::unique_ptr<TMusicStringList>> lists;
    try {
        ReadDeviceFavoritesStream(stream, lists);
    } catch (const EReadError&) {
        if (!lists.empty())
            std::abort();
        return 0;
    }
    TMemoryStream again;
    for (size_t k = 0; k < lists.size(); ++k) {
        TMusicStringList& list = *lists[k];
        for (int i = 1; i < list.Count(); ++i) {
            TFavoriteListRecord master;
            TFavoriteEntryRecord entry;
            if (k == 0 && ReadListItem(list, i, master) && master.Guid.size() != GuidSize)
                std::abort();
            if (k > 0 && ReadEntryItem(list, i, entry) && entry.Guid.size() != GuidSize)
                std::abort();
        }
        SaveCompressedStringList(list, again);
    }
    std::vector<std::unique_ptr<TMusicStringList>> reread;
    ReadDeviceFavoritesStream(again, reread);
    if (reread.size() != lists.size())
        std::abort();
    for (size_t k = 0; k < lists.size(); ++k)
        if (!reread[k]->Equals(*lists[k]))
            std::abort();
    return 0;
}
