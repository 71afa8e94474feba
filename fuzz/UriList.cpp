// Feeds bytes to the file-list parser as text/uri-list or as copied-files (the
// first byte picks), under a drive table whose C: is the whole file system so
// that every file URI of this host reaches the path mapping. Whatever the
// bytes, parsing must not fail, every path kept must be valid UTF-8 on a
// drive, and writing the kept paths and reading them again gives them back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/System/DriveTable.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/UriList.h"

using namespace Platform::Windowing;

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        setenv("KIV_DRIVES", "C=/", 1);
        Platform::ReloadDriveTable();
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    auto format = (data[0] & 1) ? TFileListFormat::CopiedFiles : TFileListFormat::UriList;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    TFileList list = ParseFileList(text, format, "fuzzhost");
    Check(list.Paths.size() <= MaxFileListPaths);
    for (const auto& path : list.Paths) {
        Check(IsValidUtf8(path));
        Check(path.size() >= 3 && path[1] == ':' && path[2] == '\\');
    }
    TFileList again = ParseFileList(FormatFileList(list.Paths, format), format, "fuzzhost");
    Check(again.Paths == list.Paths);
    return 0;
}
