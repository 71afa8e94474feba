// Feeds bytes to the parser of the music centre's "SoftwareVersionsEx" text
// and to the version-number scanner. Whatever the bytes, nothing may fail;
// an accepted text has exactly 8 lines and fits the size bound, and a record's
// texts are lines of it (no line break inside).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Tray/App/SWVersion.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::array<TSWVersion, 2> products;
    if (ParseSoftwareVersions(text, products)) {
        Check(size <= MaxSoftwareVersionsSize);
        for (const TSWVersion& record : products) {
            Check(!HasLineBreak(record.Setup) && !HasLineBreak(record.Parameters));
            for (int32_t number : record.Latest) Check(number >= 0);
            const int offer = CompareSoftwareVersion(record.Minimum, record);
            Check(offer == 0 || offer == 1);  // the minimum is never below itself
        }
    }
    TVersionNumbers numbers;
    ParseVersion(text, numbers);
    for (int32_t number : numbers) Check(number >= 0);
    return 0;
}
