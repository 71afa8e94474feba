// UnSyncFiles.kiv is a text file in the user's database folder: any bytes must
// parse to source/target pairs with both sides present, never crash, and
// every pair must name a path the copy engine then checks on its own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Tray/Sync/SyncCopy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const TFileCopyRecord& e : ParseUnsyncedList(text)) {
        if (e.Source.empty() || e.Target.empty() || e.Source.find('=') != std::string::npos ||
            e.Source.find('\n') != std::string::npos || e.Target.find('\n') != std::string::npos)
            std::abort();
        // Whatever the list names, only a clean drive path maps to a file.
        if (!TUtil::IsSyncPath(e.Source) && !TUtil::NativeSyncPath(e.Source).empty())
            std::abort();
    }
    return 0;
}
