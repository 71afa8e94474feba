// Change-log lines come from files on the PC and on the music centre's share:
// any text must either convert line by line or be refused as a whole, and a
// converted log must convert back to the GUIDs it was read from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MediaLibrary/DatabaseWithFavorites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TStringList log;
    log.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
    TStringList converted;
    if (!TDatabaseWithFavorites::ConvertGuidByteOrder(log, converted))
        return 0;
    if (converted.Count() != log.Count())
        std::abort();
    TStringList back;
    if (!TDatabaseWithFavorites::ConvertGuidByteOrder(converted, back))
        std::abort();
    for (int i = 0; i < log.Count(); ++i) {
        std::string field, text;
        TDatabaseWithFavorites::GuidTextToField(log.Get(i), field);
        TDatabaseWithFavorites::FieldToGuidText(field, text);
        if (field.size() != GuidSize || back.Get(i) != text)
            std::abort();
    }
    return 0;
}
