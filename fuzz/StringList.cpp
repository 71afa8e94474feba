// Feeds bytes to the string-list text parsers: Text loading from a stream,
// DelimitedText with the delimiter, quote and strictness the first byte picks,
// and CommaText. Whatever the bytes, parsing must not fail, and writing the
// parsed list back and parsing it again must give the same items. A sorted,
// case-insensitive list is filled with the items to run the collator over
// arbitrary (also malformed) UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Classes/Stream.h"
#include "Platform/Classes/Strings.h"

namespace {

std::vector<std::string> Items(const TStrings& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // Text from a stream.
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    TStringList lines;
    lines.LoadFromStream(stream);
    // Lines hold no line breaks, so Text gives them back unchanged.
    TStringList linesAgain;
    linesAgain.SetText(lines.GetText());
    Check(Items(linesAgain) == Items(lines));

    // DelimitedText with the settings the control byte picks.
    static const char Delimiters[] = {',', ';', '|', ' ', '\t', '"', '=', '\0'};
    static const char Quotes[] = {'"', '\'', ',', ';'};
    TStringList list;
    char delimiter = Delimiters[control & 7];
    char quote = Quotes[(control >> 3) & 3];
    list.SetDelimiter(delimiter);
    list.SetQuoteChar(quote);
    list.SetStrictDelimiter((control & 0x20) != 0);
    list.SetDelimitedText(text);
    if (delimiter != quote) {
        TStringList again;
        again.SetDelimiter(delimiter);
        again.SetQuoteChar(quote);
        again.SetStrictDelimiter(list.GetStrictDelimiter());
        again.SetDelimitedText(list.GetDelimitedText());
        Check(Items(again) == Items(list));
    }

    // CommaText round trip.
    TStringList comma;
    comma.SetCommaText(text);
    TStringList commaAgain;
    commaAgain.SetCommaText(comma.GetCommaText());
    Check(Items(commaAgain) == Items(comma));

    // Sorted, case-insensitive: every item can be found again.
    TStringList sorted;
    sorted.SetSorted(true);
    sorted.SetDuplicates((control & 0x40) ? TDuplicates::dupAccept : TDuplicates::dupIgnore);
    sorted.SetCaseSensitive((control & 0x80) != 0);
    for (int i = 0; i < comma.Count() && i < 64; ++i) sorted.Add(comma[i]);
    for (int i = 0; i < comma.Count() && i < 64; ++i) Check(sorted.IndexOf(comma[i]) >= 0);
    for (int i = 0; i < list.Count() && i < 64; ++i) (void)sorted.GetValue(list[i]);
    return 0;
}
