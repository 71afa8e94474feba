// Arbitrary bytes, as a photo whose EXIF may be hostile, opened by the tag
// reader, given an orientation and a description and saved to a copy through
// the photo save path: the save succeeds or fails, never crashing; a failed
// save leaves the copy as it was and no temporary beside it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DriveCFolder.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/System/DriveTable.h"

using namespace Platform::Imaging;

namespace {

const std::string& Folder() {
    return KivFuzz::DriveCFolder("tagsave");
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string copy = Folder() + "/copy.jpg";
    if (!Platform::SafeWriteFile(Folder() + "/input.jpg", data, size) ||
        !Platform::SafeWriteFile(copy, data, size))
        std::abort();
    TImageFile file;
    std::string error;
    if (!file.Open("C:\\input.jpg", error))
        std::abort();
    TImageTagger tagger;
    if (!tagger.Open(file))
        return 0;
    uint16_t value = 1;
    tagger.GetOrientationValue(value);
    tagger.SetOrientationValue(OrientationOfTurns(TurnsOfOrientation(value) + 1, value));
    tagger.SetTextTag(TagImageDescription, "fuzzed");
    if (!SavePhotoTags(copy, tagger.Edits(), error)) {
        if (ReadAll(copy) != std::string(reinterpret_cast<const char*>(data), size))
            __builtin_trap();
        for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
            if (entry.path().extension() == ".tmp")
                __builtin_trap();
        }
    }
    return 0;
}
