#pragma once
// The photo library's decoders: one interface over JPEG (libjpeg-turbo, with
// DCT scaling), PNG, GIF (first frame), TIFF and BMP (the GDI layer's
// validated reader). The decoder is chosen by the file's first bytes, never by
// its extension.
//
// Output is always 24 bits per pixel, blue-green-red, rows bottom-up and each
// padded to 4 bytes: the layout of a 24-bit DIB, so the renderer blits it
// as is. Alpha (PNG, TIFF, GIF transparency) is flattened onto white; 16-bit
// samples are scaled to 8 bits with rounding; palettes and grey are expanded.
//
// Files are outside input. A picture whose size (before JPEG scaling, since
// the library's own buffers follow the stored size) exceeds the pixel cap is
// refused before anything of that size is allocated; library errors (the
// JPEG and PNG libraries' longjmp) become failures. A JPEG that ends early
// decodes with the missing rows filled by the library (Truncated is set);
// other formats that end early fail. Never a crash, never an allocation the
// file's headers alone can inflate.
//
// Abort: the decoders look at the flag between batches of rows (at most
// DecodeRowBatch rows) and answer Aborted as soon as it is set. Decoders hold
// no shared state: one per thread, or a new one per picture.
//
// Continued in: ImageDecoder_Jpeg.cpp, ImageDecoder_Formats.cpp (PNG, GIF, TIFF).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Imaging/ImageProbe.h"

namespace Platform::Imaging {

class TImageFile;

// 120 megapixels: above every camera the suite's users carry, small enough
// that the 24-bit output (about 360 MB) still fits a desktop's memory.
inline constexpr int64_t MaxDecodePixels = 120'000'000;
inline constexpr int32_t DecodeRowBatch = 64;

struct TDecodedImage {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;  // bytes per row, a multiple of 4
    // Rows bottom-up: the last row of the picture comes first.
    std::vector<uint8_t> Pixels;
    // The file ended before the last row; the rows beyond are the library's fill.
    bool Truncated = false;

    // Row y counted from the top.
    const uint8_t* Row(int32_t y) const { return Pixels.data() + size_t(Height - 1 - y) * size_t(Stride); }
    uint8_t* Row(int32_t y) { return Pixels.data() + size_t(Height - 1 - y) * size_t(Stride); }
    // Sizes the buffer for width x height (zeroed); false beyond maxPixels.
    bool Allocate(int32_t width, int32_t height, int64_t maxPixels);
};

struct TDecodeOptions {
    // JPEG: the smallest DCT scale (1/8 .. 8/8) whose output is at least this
    // size in both directions; 0 x 0 asks for the full size. Other formats
    // always decode at full size.
    int32_t MinWidth = 0;
    int32_t MinHeight = 0;
    // Set from any thread to stop a decode; may be null.
    const std::atomic<bool>* Abort = nullptr;
    // Pictures above this many pixels are refused (TooLarge).
    int64_t MaxPixels = MaxDecodePixels;
};

enum class TDecodeResult : uint8_t {
    Ok,
    NotAnImage,  // no decoder knows the first bytes
    Malformed,   // the library refused the file
    TooLarge,    // above the pixel cap
    Aborted,
};

class IImageDecoder {
public:
    virtual ~IImageDecoder() = default;
    virtual TImageFormat Format() const = 0;
    // Decodes the open file from its start (the stream position is not used).
    // image is filled for Ok only; error says why otherwise.
    virtual TDecodeResult Decode(TImageFile& file, const TDecodeOptions& options, TDecodedImage& image,
                                 std::string& error) = 0;
};

// The format whose signature starts head (Unknown when none does).
TImageFormat DetectImageFormat(const uint8_t* head, size_t size);
// The decoder of a format; nullptr for Unknown.
std::unique_ptr<IImageDecoder> CreateImageDecoder(TImageFormat format);
// Reads the file's first bytes, picks the decoder and decodes.
TDecodeResult DecodeImage(TImageFile& file, const TDecodeOptions& options, TDecodedImage& image,
                          std::string& error);

// The DCT scale (numerator over 8) DecodeImage picks for a JPEG of the given
// stored size: the smallest that reaches the minimum size, 8 when none does.
int JpegScaleFor(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight);

// Internal to the decoders' units.
namespace Detail {
std::unique_ptr<IImageDecoder> CreateJpegDecoder();
std::unique_ptr<IImageDecoder> CreatePngDecoder();
std::unique_ptr<IImageDecoder> CreateGifDecoder();
std::unique_ptr<IImageDecoder> CreateTiffDecoder();
// The whole file, refused above maxBytes.
bool ReadWholeFile(TImageFile& file, int64_t maxBytes, std::vector<uint8_t>& data, std::string& error);
inline bool Aborted(const TDecodeOptions& options) {
    return options.Abort && options.Abort->load(std::memory_order_relaxed);
}
// Flattens a pixel of the given opacity onto white.
inline uint8_t OnWhite(unsigned value, unsigned alpha) {
    return uint8_t((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
}
}  // namespace Detail

}  // namespace Platform::Imaging
