// Folder-view dump files are written by every program of the suite and read at
// start: any bytes must load or be refused, never crash, and whatever loads
// must convert into well-formed second-version folder entries in folder order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MediaLibrary/MusicDatabaseDump.h"

namespace {

bool IsPlainList(TObject* object, int count) {
    auto* list = dynamic_cast<TMusicStringList*>(object);
    if (!list || list->Count() != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (list->GetObject(i))
            return false;
    return true;
}

bool IsTag(const std::string& tag) {
    return tag == "L" || tag == "G";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The share's drive letter is a setting: keep the fuzzer's registry away
    // from the user's.
    static std::string root = "/tmp/kiv-fuzz-dump-XXXXXX";
    if (!mkdtemp(root.data()))
        std::abort();
    setenv("KIV_ROOT", root.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMusicDatabaseDump dump;
    TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
    try {
        dump.Sections().LoadFromStream(stream);
    } catch (const EReadError&) {
        // Refused bytes: Load keeps what was read before the fault.
    }
    TMusicStringList converted;
    ConvertFolderView(dump.GetSection(TDumpSection::FolderView), converted);
    for (int i = 0; i < converted.Count(); ++i) {
        auto* folder = dynamic_cast<TMusicStringList*>(converted.GetObject(i));
        if (!folder || folder->Count() != 2 || folder->GetObject(1) || !IsTag(folder->Get(1)))
            std::abort();
        auto* files = dynamic_cast<TMusicStringList*>(folder->GetObject(0));
        if (!files)
            std::abort();
        for (int j = 0; j < files->Count(); ++j) {
            auto* file = dynamic_cast<TMusicStringList*>(files->GetObject(j));
            if (!IsPlainList(file, 2) || !IsTag(file->Get(1)))
                std::abort();
        }
        if (i > 0 && CompareFolderEntries(converted, i - 1, i) > 0)
            std::abort();
    }
    return 0;
}
