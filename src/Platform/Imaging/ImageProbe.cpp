#include "Platform/Imaging/ImageProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "Platform/Gdi/BmpFile.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Imaging/ImageFile.h"

namespace Platform::Imaging {

namespace {

// A BMP is read whole to be checked; larger ones (beyond any the reader
// accepts at 32767 x 32767 pixels of 32 bits) are refused before reading.
constexpr int64_t MaxBmpBytes = int64_t(32767) * 32767 * 4 + 4096;

struct TFileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using TUniqueFile = std::unique_ptr<FILE, TFileCloser>;

// A second descriptor on the file, positioned at its start, for libraries that
// own and close what they are given.
int DupAtStart(const TImageFile& file) {
    int fd = ::fcntl(file.Handle(), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TUniqueFile OpenStdio(const TImageFile& file) {
    int fd = DupAtStart(file);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f)
        ::close(fd);
    return TUniqueFile(f);
}

bool Positive(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX;
}

TPixelLayout IndexedByDepth(int bits) {
    if (bits <= 1)
        return TPixelLayout::Indexed1;
    if (bits <= 4)
        return TPixelLayout::Indexed4;
    return TPixelLayout::Indexed8;
}

// ---- JPEG ----
struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->Message);
    std::longjmp(error->Jump, 1);
}

void JpegQuiet(j_common_ptr /*info*/, int /*level*/) {}

// Kept free of objects with destructors between setjmp and longjmp.
TProbeResult ProbeJpeg(FILE* in, TImageInfo& info, std::string& error) {
    jpeg_decompress_struct decoder;
    TJpegError jerr;
    decoder.err = jpeg_std_error(&jerr.Manager);
    jerr.Manager.error_exit = JpegErrorExit;
    jerr.Manager.emit_message = JpegQuiet;
    jerr.Message[0] = '\0';
    if (setjmp(jerr.Jump)) {
        jpeg_destroy_decompress(&decoder);
        error = jerr.Message;
        return TProbeResult::Malformed;
    }
    jpeg_create_decompress(&decoder);
    jpeg_stdio_src(&decoder, in);
    jpeg_read_header(&decoder, TRUE);
    int64_t width = decoder.image_width, height = decoder.image_height;
    J_COLOR_SPACE space = decoder.jpeg_color_space;
    jpeg_destroy_decompress(&decoder);
    if (!Positive(width, height)) {
        error = "JPEG without a size";
        return TProbeResult::Malformed;
    }
    info.Width = int32_t(width);
    info.Height = int32_t(height);
    info.Layout = space == JCS_GRAYSCALE                     ? TPixelLayout::Indexed8
                  : (space == JCS_CMYK || space == JCS_YCCK) ? TPixelLayout::Cmyk32
                                                             : TPixelLayout::Rgb24;
    return TProbeResult::Ok;
}

// ---- PNG ----
struct TPngError {
    char Message[200];
};

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<TPngError*>(png_get_error_ptr(png));
    std::snprintf(error->Message, sizeof(error->Message), "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

TPixelLayout PngLayout(int type, int depth, bool transparentColour) {
    const bool wide = depth == 16;
    switch (type) {
        case PNG_COLOR_TYPE_PALETTE:
            return IndexedByDepth(depth);
        case PNG_COLOR_TYPE_GRAY:
            if (transparentColour)
                return wide ? TPixelLayout::Argb64 : TPixelLayout::Argb32;
            return wide ? TPixelLayout::Rgb48 : IndexedByDepth(depth);
        case PNG_COLOR_TYPE_RGB:
            if (transparentColour)
                return wide ? TPixelLayout::Argb64 : TPixelLayout::Argb32;
            return wide ? TPixelLayout::Rgb48 : TPixelLayout::Rgb24;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return wide ? TPixelLayout::Argb64 : TPixelLayout::Argb32;
        default:
            return TPixelLayout::Unknown;
    }
}

TProbeResult ProbePng(FILE* in, TImageInfo& info, std::string& error) {
    TPngError perr;
    perr.Message[0] = '\0';
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &perr, PngError, PngWarning);
    if (!png) {
        error = "no memory for the PNG reader";
        return TProbeResult::Malformed;
    }
    png_infop pngInfo = png_create_info_struct(png);
    if (!pngInfo || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, pngInfo ? &pngInfo : nullptr, nullptr);
        error = perr.Message[0] ? perr.Message : "PNG error";
        return TProbeResult::Malformed;
    }
    png_init_io(png, in);
    png_read_info(png, pngInfo);
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0;
    png_get_IHDR(png, pngInfo, &width, &height, &depth, &type, nullptr, nullptr, nullptr);
    bool transparentColour =
        type != PNG_COLOR_TYPE_PALETTE && png_get_valid(png, pngInfo, PNG_INFO_tRNS) != 0;
    png_destroy_read_struct(&png, &pngInfo, nullptr);
    if (!Positive(width, height)) {
        error = "PNG size out of range";
        return TProbeResult::Malformed;
    }
    info.Width = int32_t(width);
    info.Height = int32_t(height);
    info.Layout = PngLayout(type, depth, transparentColour);
    return TProbeResult::Ok;
}

// ---- GIF ----
struct TGifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

TProbeResult ProbeGif(const TImageFile& file, TImageInfo& info, std::string& error) {
    int fd = DupAtStart(file);
    if (fd < 0) {
        error = "cannot read the file";
        return TProbeResult::Malformed;
    }
    int code = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpenFileHandle(fd, &code));
    if (!gif) {
        ::close(fd);
        error = GifErrorString(code) ? GifErrorString(code) : "GIF error";
        return TProbeResult::Malformed;
    }
    int bits = gif->SColorMap ? gif->SColorMap->BitsPerPixel : 0;
    // Without a global table the first image's own decides; extensions before
    // it are skipped unread.
    while (bits == 0) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK)
            break;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_OK && gif->Image.ColorMap)
                bits = gif->Image.ColorMap->BitsPerPixel;
            break;
        }
        if (record != EXTENSION_RECORD_TYPE)
            break;
        int extCode = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &extCode, &block) != GIF_OK)
            break;
        while (block) {
            if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) {
                block = nullptr;
                bits = -1;
            }
        }
    }
    if (!Positive(gif->SWidth, gif->SHeight)) {
        error = "GIF without a size";
        return TProbeResult::Malformed;
    }
    info.Width = gif->SWidth;
    info.Height = gif->SHeight;
    info.Layout = IndexedByDepth(bits <= 0 ? 8 : bits);
    return TProbeResult::Ok;
}

// ---- TIFF ----
void TiffQuiet(const char* /*module*/, const char* /*format*/, va_list /*args*/) {}

struct TTiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

TPixelLayout TiffLayout(uint16_t photometric, uint16_t bits, uint16_t samples, bool associatedAlpha) {
    const bool wide = bits == 16;
    switch (photometric) {
        case PHOTOMETRIC_PALETTE:
            return bits <= 8 ? IndexedByDepth(bits) : TPixelLayout::Unknown;
        case PHOTOMETRIC_MINISBLACK:
        case PHOTOMETRIC_MINISWHITE:
            if (samples >= 2)
                return wide ? TPixelLayout::Argb64 : bits == 8 ? TPixelLayout::Argb32 : TPixelLayout::Unknown;
            if (wide)
                return TPixelLayout::Gray16;
            return bits <= 8 ? IndexedByDepth(bits) : TPixelLayout::Unknown;
        case PHOTOMETRIC_RGB:
        case PHOTOMETRIC_YCBCR:
            if (bits != 8 && bits != 16)
                return TPixelLayout::Unknown;
            if (samples == 3)
                return wide ? TPixelLayout::Rgb48 : TPixelLayout::Rgb24;
            if (samples >= 4) {
                if (associatedAlpha)
                    return wide ? TPixelLayout::Pargb64 : TPixelLayout::Pargb32;
                return wide ? TPixelLayout::Argb64 : TPixelLayout::Argb32;
            }
            return TPixelLayout::Unknown;
        case PHOTOMETRIC_SEPARATED:
            return TPixelLayout::Cmyk32;
        default:
            return TPixelLayout::Unknown;
    }
}

TProbeResult ProbeTiff(const TImageFile& file, TImageInfo& info, std::string& error) {
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        TIFFSetErrorHandler(TiffQuiet);
        TIFFSetWarningHandler(TiffQuiet);
    });
    int fd = DupAtStart(file);
    if (fd < 0) {
        error = "cannot read the file";
        return TProbeResult::Malformed;
    }
    // "m": no memory mapping, so a file truncated under us is a read error and
    // not a fault.
    std::unique_ptr<TIFF, TTiffCloser> tiff(TIFFFdOpen(fd, "image", "rm"));
    if (!tiff) {
        ::close(fd);
        error = "TIFF headers refused";
        return TProbeResult::Malformed;
    }
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = 0xFFFF;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
        error = "TIFF without a size";
        return TProbeResult::Malformed;
    }
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    bool associated = false;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra)
        associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    if (!Positive(width, height)) {
        error = "TIFF size out of range";
        return TProbeResult::Malformed;
    }
    info.Width = int32_t(width);
    info.Height = int32_t(height);
    info.Layout = TiffLayout(photometric, bits, samples, associated);
    return TProbeResult::Ok;
}

// ---- BMP ----
TProbeResult ProbeBmp(TImageFile& file, TImageInfo& info, std::string& error) {
    const int64_t size = file.GetSize();
    if (size > MaxBmpBytes) {
        error = "bitmap file too large";
        return TProbeResult::Malformed;
    }
    std::vector<uint8_t> data(static_cast<size_t>(size));
    file.SetPosition(0);
    if (file.Read(data.data(), size) != size) {
        error = "cannot read the file";
        return TProbeResult::Malformed;
    }
    Gdi::TUniqueBitmap bitmap(Gdi::ReadBmp(data.data(), data.size(), error));
    if (!bitmap)
        return TProbeResult::Malformed;
    // The reader has checked the header; its own bit count (before any
    // conversion of unusual masks) is the file's pixel format.
    const uint32_t headerSize = data[14] | data[15] << 8 | data[16] << 16 | uint32_t(data[17]) << 24;
    const size_t bitsAt = headerSize == 12 ? 24 : 28;
    const int bits = data[bitsAt] | data[bitsAt + 1] << 8;
    info.Width = bitmap->Width();
    info.Height = bitmap->Height();
    switch (bits) {
        case 1:
        case 4:
        case 8:
            info.Layout = IndexedByDepth(bits);
            break;
        case 16: {
            // BI_BITFIELDS with a 6-bit green mask.
            const uint32_t compression = headerSize == 12 ? 0 : data[30] | data[31] << 8;
            bool wideGreen = false;
            if (compression == 3) {
                size_t masks = headerSize >= 52 ? 14 + 40 : 14 + headerSize;
                if (masks + 8 <= data.size())
                    wideGreen = (data[masks + 4] | data[masks + 5] << 8) == 0x07E0;
            }
            info.Layout = wideGreen ? TPixelLayout::Rgb565 : TPixelLayout::Rgb555;
            break;
        }
        case 24:
            info.Layout = TPixelLayout::Rgb24;
            break;
        default:
            info.Layout = TPixelLayout::Rgb32;
            break;
    }
    return TProbeResult::Ok;
}

TImageFormat Sniff(TImageFile& file) {
    uint8_t head[8] = {};
    file.SetPosition(0);
    const int64_t n = file.Read(head, sizeof(head));
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return TImageFormat::Jpeg;
    if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return TImageFormat::Png;
    if (n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        return TImageFormat::Gif;
    if (n >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0))
        return TImageFormat::Tiff;
    if (n >= 2 && head[0] == 'B' && head[1] == 'M')
        return TImageFormat::Bmp;
    return TImageFormat::Unknown;
}

}  // namespace

TProbeResult ProbeImage(TImageFile& file, TImageInfo& info, std::string& error) {
    if (!file.IsOpen()) {
        error = "no file open";
        return TProbeResult::Malformed;
    }
    TImageInfo found;
    found.Format = Sniff(file);
    TProbeResult result = TProbeResult::NotAnImage;
    switch (found.Format) {
        case TImageFormat::Jpeg:
        case TImageFormat::Png: {
            TUniqueFile in = OpenStdio(file);
            if (!in) {
                error = "cannot read the file";
                return TProbeResult::Malformed;
            }
            result = found.Format == TImageFormat::Jpeg ? ProbeJpeg(in.get(), found, error)
                                                        : ProbePng(in.get(), found, error);
            break;
        }
        case TImageFormat::Gif:
            result = ProbeGif(file, found, error);
            break;
        case TImageFormat::Tiff:
            result = ProbeTiff(file, found, error);
            break;
        case TImageFormat::Bmp:
            result = ProbeBmp(file, found, error);
            break;
        case TImageFormat::Unknown:
            error = "not an image format the probe knows";
            break;
    }
    if (result == TProbeResult::Ok)
        info = found;
    return result;
}

}  // namespace Platform::Imaging
