// Feeds bytes from the share to the music centre channel's record reader, as
// if they were a property or heartbeat file, and to the file-name decoder.
// Whatever the bytes, the reader must not fail; a record it accepts must be
// exactly what the writer would have made of its fields, so nothing torn or
// padded passes; the writer's check of an old record must agree with the
// reader; and a name it decodes must escape back to the same text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "KivMediaCommunication/KivLinkRecord.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TKivLinkRecord record;
    const TKivLinkRecordError error = DecodeKivLinkRecord(data, size, record);
    // The writer's numbering check refuses and accepts exactly what the reader does.
    uint64_t sequence = 0;
    Check(CheckKivLinkRecord(data, size, sequence) == error);
    if (error == TKivLinkRecordError::None) {
        Check(sequence == record.Sequence);
        Check(record.Value.size() <= KivLinkMaxValueSize);
        std::vector<uint8_t> again =
            EncodeKivLinkRecord(record.Sequence, record.Writer, record.Value.data(), record.Value.size());
        Check(again.size() == size && std::equal(again.begin(), again.end(), data));
    }

    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string name;
    if (UnescapeKivLinkName(text, name))
        Check(EscapeKivLinkName(name) == text);
    std::string escaped = EscapeKivLinkName(text);
    Check(escaped.find_first_of("/.") == std::string::npos);
    Check(UnescapeKivLinkName(escaped, name) && name == text);
    return 0;
}
