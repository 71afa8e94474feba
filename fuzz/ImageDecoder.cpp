// Arbitrary bytes, as a picture file, to every decoder of the imaging layer
// (whatever the first bytes say, so each library meets every input) and to
// the decoder the first bytes choose, at a scale the input picks: each
// answers a picture of the stated size or a failure, never a crash, a read
// past the file or an allocation above the cap.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DriveCFolder.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Imaging/ImageDecoder.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/System/DriveTable.h"

using namespace Platform::Imaging;

namespace {

const std::string& Folder() {
    return KivFuzz::DriveCFolder("decoder");
}

// Small enough that a hostile size costs the fuzzer nothing, large enough for
// every seed.
constexpr int64_t FuzzPixelCap = 4'000'000;

void Check(TDecodeResult result, const TDecodedImage& image, const TDecodeOptions& options) {
    if (result != TDecodeResult::Ok)
        return;
    if (image.Width <= 0 || image.Height <= 0 || int64_t(image.Width) * image.Height > options.MaxPixels ||
        image.Stride < image.Width * 3 || image.Stride % 4 != 0 ||
        image.Pixels.size() != size_t(image.Stride) * size_t(image.Height))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Platform::SafeWriteFile(Folder() + "/input.img", data, size))
        std::abort();
    TImageFile file;
    std::string error;
    if (!file.Open("C:\\input.img", error))
        std::abort();
    TDecodeOptions options;
    options.MaxPixels = FuzzPixelCap;
    for (TImageFormat format :
         {TImageFormat::Jpeg, TImageFormat::Png, TImageFormat::Gif, TImageFormat::Tiff, TImageFormat::Bmp}) {
        TDecodedImage image;
        Check(CreateImageDecoder(format)->Decode(file, options, image, error), image, options);
    }
    options.MinWidth = int32_t(size % 97);
    options.MinHeight = int32_t(size % 53);
    TDecodedImage image;
    Check(DecodeImage(file, options, image, error), image, options);
    return 0;
}
