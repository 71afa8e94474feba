// Arbitrary bytes, as a picture file, to the imaging layer's tagger and header
// probe: every tag read and every probe answers or refuses, never reading
// past the file or crashing, whatever the bytes claim.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DriveCFolder.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/ImageProbe.h"
#include "Platform/Imaging/ImageTagger.h"
#include "Platform/System/DriveTable.h"

using namespace Platform::Imaging;

namespace {

const std::string& Folder() {
    return KivFuzz::DriveCFolder("imaging");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Platform::SafeWriteFile(Folder() + "/input.jpg", data, size))
        std::abort();
    TImageFile file;
    std::string error;
    if (!file.Open("C:\\input.jpg", error))
        std::abort();
    TImageInfo info;
    if (ProbeImage(file, info, error) == TProbeResult::Ok && (info.Width <= 0 || info.Height <= 0))
        __builtin_trap();
    TImageTagger tagger;
    tagger.Open(file);
    std::string text;
    int64_t fileTime = 0;
    for (uint16_t tag : {TagImageDescription, TagMake, TagModel}) tagger.GetTextTag(tag, text);
    for (uint16_t tag : {TagDateTimeOriginal, TagDateTime, TagFileDate}) tagger.GetDateTag(tag, fileTime);
    return 0;
}
