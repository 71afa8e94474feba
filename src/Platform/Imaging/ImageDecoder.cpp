#include "Platform/Imaging/ImageDecoder.h"

#include <cstring>

#include "Platform/Gdi/BmpFile.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Imaging/ImageFile.h"

namespace Platform::Imaging {

namespace {

// The largest BMP the GDI reader accepts (32767 x 32767 at 32 bits) plus headers.
constexpr int64_t MaxBmpBytes = int64_t(32767) * 32767 * 4 + 4096;

class TBmpDecoder : public IImageDecoder {
public:
    TImageFormat Format() const override { return TImageFormat::Bmp; }

    TDecodeResult Decode(TImageFile& file, const TDecodeOptions& options, TDecodedImage& image,
                         std::string& error) override {
        std::vector<uint8_t> data;
        if (!Detail::ReadWholeFile(file, MaxBmpBytes, data, error))
            return TDecodeResult::Malformed;
        Gdi::TUniqueBitmap bitmap(Gdi::ReadBmp(data.data(), data.size(), error));
        if (!bitmap)
            return TDecodeResult::Malformed;
        data = {};
        TDecodedImage out;
        if (!out.Allocate(bitmap->Width(), bitmap->Height(), options.MaxPixels)) {
            error = "picture above the pixel cap";
            return TDecodeResult::TooLarge;
        }
        const int bits = bitmap->BitCount();
        const auto& table = bitmap->ColorTable();
        for (int32_t y = 0; y < out.Height; ++y) {
            if (y % DecodeRowBatch == 0 && Detail::Aborted(options))
                return TDecodeResult::Aborted;
            const uint8_t* in = bitmap->Row(y);
            uint8_t* to = out.Row(y);
            for (int32_t x = 0; x < out.Width; ++x, to += 3) {
                uint32_t b = 0, g = 0, r = 0;
                if (bits <= 8) {
                    const int perByte = 8 / bits;
                    const int shift = 8 - bits * (1 + x % perByte);
                    const unsigned index = (in[x / perByte] >> shift) & ((1u << bits) - 1);
                    // An index past a short table reads as black, as the GDI draws it.
                    if (index < table.size()) {
                        b = table[index].rgbBlue;
                        g = table[index].rgbGreen;
                        r = table[index].rgbRed;
                    }
                } else if (bits == 16) {
                    // The reader keeps only 5-5-5; other masks it widened to 24 or 32 bits.
                    const unsigned v = in[2 * x] | in[2 * x + 1] << 8;
                    b = (v & 0x1F) * 255 / 31;
                    g = (v >> 5 & 0x1F) * 255 / 31;
                    r = (v >> 10 & 0x1F) * 255 / 31;
                } else {
                    const uint8_t* p = in + size_t(x) * (bits / 8);
                    b = p[0];
                    g = p[1];
                    r = p[2];
                }
                to[0] = uint8_t(b);
                to[1] = uint8_t(g);
                to[2] = uint8_t(r);
            }
        }
        image = std::move(out);
        return TDecodeResult::Ok;
    }
};

}  // namespace

bool TDecodedImage::Allocate(int32_t width, int32_t height, int64_t maxPixels) {
    if (width <= 0 || height <= 0 || int64_t(width) * height > maxPixels)
        return false;
    Width = width;
    Height = height;
    Stride = int32_t((int64_t(width) * 3 + 3) & ~int64_t(3));
    Pixels.assign(size_t(Stride) * size_t(height), 0);
    Truncated = false;
    return true;
}

TImageFormat DetectImageFormat(const uint8_t* head, size_t size) {
    auto starts = [&](const char* signature, size_t length) {
        return size >= length && std::memcmp(head, signature, length) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return TImageFormat::Jpeg;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return TImageFormat::Png;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return TImageFormat::Gif;
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return TImageFormat::Tiff;
    if (starts("BM", 2))
        return TImageFormat::Bmp;
    return TImageFormat::Unknown;
}

std::unique_ptr<IImageDecoder> CreateImageDecoder(TImageFormat format) {
    switch (format) {
        case TImageFormat::Jpeg:
            return Detail::CreateJpegDecoder();
        case TImageFormat::Png:
            return Detail::CreatePngDecoder();
        case TImageFormat::Gif:
            return Detail::CreateGifDecoder();
        case TImageFormat::Tiff:
            return Detail::CreateTiffDecoder();
        case TImageFormat::Bmp:
            return std::make_unique<TBmpDecoder>();
        case TImageFormat::Unknown:
            break;
    }
    return nullptr;
}

TDecodeResult DecodeImage(TImageFile& file, const TDecodeOptions& options, TDecodedImage& image,
                          std::string& error) {
    if (!file.IsOpen()) {
        error = "no file open";
        return TDecodeResult::NotAnImage;
    }
    uint8_t head[8] = {};
    file.SetPosition(0);
    const int64_t got = file.Read(head, sizeof(head));
    std::unique_ptr<IImageDecoder> decoder =
        CreateImageDecoder(DetectImageFormat(head, got > 0 ? size_t(got) : 0));
    if (!decoder) {
        error = "not a picture of a known format";
        return TDecodeResult::NotAnImage;
    }
    return decoder->Decode(file, options, image, error);
}

int JpegScaleFor(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight) {
    if (minWidth <= 0 && minHeight <= 0)
        return 8;
    for (int scale = 1; scale < 8; ++scale) {
        // The library rounds scaled sizes up.
        const int64_t w = (int64_t(width) * scale + 7) / 8;
        const int64_t h = (int64_t(height) * scale + 7) / 8;
        if (w >= minWidth && h >= minHeight)
            return scale;
    }
    return 8;
}

namespace Detail {

bool ReadWholeFile(TImageFile& file, int64_t maxBytes, std::vector<uint8_t>& data, std::string& error) {
    const int64_t size = file.GetSize();
    if (size <= 0 || size > maxBytes) {
        error = size <= 0 ? "empty file" : "file too large";
        return false;
    }
    data.resize(size_t(size));
    file.SetPosition(0);
    if (file.Read(data.data(), size) != size) {
        error = "cannot read the file";
        return false;
    }
    return true;
}

}  // namespace Detail

}  // namespace Platform::Imaging
