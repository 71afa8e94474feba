// The PNG, GIF and TIFF decoders of ImageDecoder.h. GIF and TIFF read the
// whole file into memory first (bounded): their libraries seek about. PNG is
// read in order, straight from the file into the library's buffers, since a
// photo-sized PNG is mostly its compressed data and a second copy of it would
// cost as much as the decode.

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include "Platform/Imaging/ImageDecoder.h"
#include "Platform/Imaging/ImageFile.h"

namespace Platform::Imaging {

namespace {

constexpr int64_t MaxFileBytes = int64_t(512) << 20;

// ---- PNG ----
// The chunk headers and checksums libpng reads between data blocks are a few
// bytes each; they come out of a buffer rather than one system call apiece.
struct TPngState {
    TImageFile* File;
    std::vector<uint8_t>* Buffer;
    size_t Start;
    size_t End;
    char Message[200];
};

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
    std::snprintf(state->Message, sizeof(state->Message), "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

void PngRead(png_structp png, png_bytep to, png_size_t count) {
    auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
    while (count > 0) {
        if (state->Start == state->End) {
            if (count >= state->Buffer->size()) {
                if (state->File->Read(to, int64_t(count)) != int64_t(count))
                    png_error(png, "file ends early");
                return;
            }
            const int64_t got = state->File->Read(state->Buffer->data(), int64_t(state->Buffer->size()));
            if (got <= 0)
                png_error(png, "file ends early");
            state->Start = 0;
            state->End = size_t(got);
        }
        const size_t n = std::min(count, state->End - state->Start);
        std::memcpy(to, state->Buffer->data() + state->Start, n);
        state->Start += n;
        to += n;
        count -= n;
    }
}

// Plain data between setjmp and the library's longjmp: the buffers belong to
// the caller, so the jump skips no destructor.
TDecodeResult DecodePngData(TPngState& state, const TDecodeOptions& options, TDecodedImage& out,
                            std::vector<uint8_t>& wide, std::string& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (!png) {
        error = "no memory for the PNG reader";
        return TDecodeResult::Malformed;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        error = state.Message[0] ? state.Message : "PNG error";
        return TDecodeResult::Malformed;
    }
    png_set_read_fn(png, &state, PngRead);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (int64_t(width) * height > options.MaxPixels ||
        !out.Allocate(int32_t(width), int32_t(height), options.MaxPixels)) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "picture above the pixel cap";
        return TDecodeResult::TooLarge;
    }
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const bool alpha = png_get_channels(png, info) == 4;
    // With alpha the rows are read into a 4-byte-per-pixel copy (the whole
    // picture when interlaced, since later passes refine earlier rows) and
    // flattened; without, straight into the output rows.
    const int32_t wideRows = alpha ? (passes > 1 ? int32_t(height) : DecodeRowBatch) : 0;
    if (alpha)
        wide.resize(size_t(width) * 4 * size_t(wideRows));
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t first = 0; first < int32_t(height); first += DecodeRowBatch) {
            if (Detail::Aborted(options)) {
                png_destroy_read_struct(&png, &info, nullptr);
                return TDecodeResult::Aborted;
            }
            const int32_t count = std::min<int32_t>(DecodeRowBatch, int32_t(height) - first);
            png_bytep rows[DecodeRowBatch];
            for (int32_t i = 0; i < count; ++i) {
                rows[i] = !alpha       ? out.Row(first + i)
                          : passes > 1 ? wide.data() + size_t(first + i) * width * 4
                                       : wide.data() + size_t(i) * width * 4;
            }
            png_read_rows(png, rows, nullptr, png_uint_32(count));
            if (!alpha || (passes > 1 && pass + 1 < passes))
                continue;
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* in = rows[i];
                uint8_t* to = out.Row(first + i);
                for (png_uint_32 x = 0; x < width; ++x, in += 4, to += 3) {
                    to[0] = Detail::OnWhite(in[0], in[3]);
                    to[1] = Detail::OnWhite(in[1], in[3]);
                    to[2] = Detail::OnWhite(in[2], in[3]);
                }
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return TDecodeResult::Ok;
}

class TPngDecoder : public IImageDecoder {
public:
    TImageFormat Format() const override { return TImageFormat::Png; }

    TDecodeResult Decode(TImageFile& file, const TDecodeOptions& options, TDecodedImage& image,
                         std::string& error) override {
        file.SetPosition(0);
        std::vector<uint8_t> buffer(size_t(64) << 10);
        TPngState state{&file, &buffer, 0, 0, {}};
        TDecodedImage out;
        std::vector<uint8_t> wide;
        TDecodeResult result = DecodePngData(state, options, out, wide, error);
        if (result == TDecodeResult::Ok)
            image = std::move(out);
        return result;
    }
};

// ---- GIF ----
struct TGifSource {
    const uint8_t* Data;
    size_t Size;
    size_t Position;
};

int GifRead(GifFileType* gif, GifByteType* to, int count) {
    auto* source = static_cast<TGifSource*>(gif->UserData);
    const size_t n = std::min(size_t(count < 0 ? 0 : count), source->Size - source->Position);
    std::memcpy(to, source->Data + source->Position, n);
    source->Position += n;
    return int(n);
}

struct TGifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "GIF error";
}

class TGifDecoder : public IImageDecoder {
public:
    TImageFormat Format() const override { return TImageFormat::Gif; }

    // The first image, placed on the logical screen; what it leaves uncovered
    // and its transparent colour show white.
    TDecodeResult Decode(TImageFile& file, const TDecodeOptions& options, TDecodedImage& image,
                         std::string& error) override {
        std::vector<uint8_t> data;
        if (!Detail::ReadWholeFile(file, MaxFileBytes, data, error))
            return TDecodeResult::Malformed;
        TGifSource source{data.data(), data.size(), 0};
        int code = 0;
        std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&source, GifRead, &code));
        if (!gif) {
            error = GifError(code);
            return TDecodeResult::Malformed;
        }
        TDecodedImage out;
        if (!out.Allocate(gif->SWidth, gif->SHeight, options.MaxPixels)) {
            error =
                gif->SWidth > 0 && gif->SHeight > 0 ? "picture above the pixel cap" : "GIF without a size";
            return gif->SWidth > 0 && gif->SHeight > 0 ? TDecodeResult::TooLarge : TDecodeResult::Malformed;
        }
        std::fill(out.Pixels.begin(), out.Pixels.end(), uint8_t(255));
        int transparent = NO_TRANSPARENT_COLOR;
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
                error = GifError(gif->Error);
                return TDecodeResult::Malformed;
            }
            if (record == TERMINATE_RECORD_TYPE) {
                error = "GIF without an image";
                return TDecodeResult::Malformed;
            }
            if (record == EXTENSION_RECORD_TYPE) {
                int extCode = 0;
                GifByteType* ext = nullptr;
                if (DGifGetExtension(gif.get(), &extCode, &ext) == GIF_ERROR) {
                    error = GifError(gif->Error);
                    return TDecodeResult::Malformed;
                }
                while (ext) {
                    GraphicsControlBlock control;
                    if (extCode == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4 &&
                        DGifExtensionToGCB(ext[0], ext + 1, &control) == GIF_OK)
                        transparent = control.TransparentColor;
                    extCode = 0;
                    if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) {
                        error = GifError(gif->Error);
                        return TDecodeResult::Malformed;
                    }
                }
                continue;
            }
            if (record != IMAGE_DESC_RECORD_TYPE)
                continue;
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
                error = GifError(gif->Error);
                return TDecodeResult::Malformed;
            }
            TDecodeResult result = ReadFirstImage(gif.get(), transparent, options, out, error);
            if (result == TDecodeResult::Ok)
                image = std::move(out);
            return result;
        }
    }

private:
    static TDecodeResult ReadFirstImage(GifFileType* gif, int transparent, const TDecodeOptions& options,
                                        TDecodedImage& out, std::string& error) {
        const GifImageDesc& desc = gif->Image;
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || !map->Colors) {
            error = "GIF without a colour table";
            return TDecodeResult::Malformed;
        }
        if (desc.Width <= 0 || desc.Height <= 0) {
            error = "GIF image without a size";
            return TDecodeResult::Malformed;
        }
        std::vector<GifPixelType> line(size_t(desc.Width));
        static const int Starts[] = {0, 4, 2, 1};
        static const int Steps[] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        int32_t done = 0;
        for (int pass = 0; pass < passes; ++pass) {
            for (int row = desc.Interlace ? Starts[pass] : 0; row < desc.Height;
                 row += desc.Interlace ? Steps[pass] : 1) {
                if (done++ % DecodeRowBatch == 0 && Detail::Aborted(options))
                    return TDecodeResult::Aborted;
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
                    error = GifError(gif->Error);
                    return TDecodeResult::Malformed;
                }
                const int64_t y = int64_t(desc.Top) + row;
                if (y >= out.Height)
                    continue;
                uint8_t* to = out.Row(int32_t(y));
                for (int x = 0; x < desc.Width; ++x) {
                    const int64_t at = int64_t(desc.Left) + x;
                    if (at >= out.Width)
                        break;
                    const int index = line[size_t(x)];
                    if (index == transparent)
                        continue;
                    uint8_t* p = to + at * 3;
                    // An index past the table reads as black.
                    if (index < map->ColorCount) {
                        p[0] = map->Colors[index].Blue;
                        p[1] = map->Colors[index].Green;
                        p[2] = map->Colors[index].Red;
                    } else {
                        p[0] = p[1] = p[2] = 0;
                    }
                }
            }
        }
        return TDecodeResult::Ok;
    }
};

// ---- TIFF ----
struct TTiffSource {
    const uint8_t* Data;
    toff_t Size;
    toff_t Position;
};

tmsize_t TiffRead(thandle_t handle, void* to, tmsize_t count) {
    auto* source = static_cast<TTiffSource*>(handle);
    if (count < 0 || source->Position >= source->Size)
        return 0;
    const toff_t n = std::min<toff_t>(toff_t(count), source->Size - source->Position);
    std::memcpy(to, source->Data + source->Position, size_t(n));
    source->Position += n;
    return tmsize_t(n);
}

tmsize_t TiffWrite(thandle_t /*handle*/, void* /*from*/, tmsize_t /*count*/) {
    return 0;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TTiffSource*>(handle);
    toff_t base = whence == SEEK_CUR ? source->Position : whence == SEEK_END ? source->Size : 0;
    source->Position = base + offset;
    return source->Position;
}

int TiffClose(thandle_t /*handle*/) {
    return 0;
}

toff_t TiffSize(thandle_t handle) {
    return static_cast<TTiffSource*>(handle)->Size;
}

void TiffQuiet(const char* /*module*/, const char* /*format*/, va_list /*args*/) {}

struct TTiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

class TTiffDecoder : public IImageDecoder {
public:
    TImageFormat Format() const override { return TImageFormat::Tiff; }

    TDecodeResult Decode(TImageFile& file, const TDecodeOptions& options, TDecodedImage& image,
                         std::string& error) override {
        static std::once_flag quiet;
        std::call_once(quiet, [] {
            TIFFSetErrorHandler(TiffQuiet);
            TIFFSetWarningHandler(TiffQuiet);
        });
        std::vector<uint8_t> data;
        if (!Detail::ReadWholeFile(file, MaxFileBytes, data, error))
            return TDecodeResult::Malformed;
        TTiffSource source{data.data(), toff_t(data.size()), 0};
        // One strip or tile buffer may not grow beyond what a picture at the
        // cap could need, whatever the headers claim.
        TIFFOpenOptions* openOptions = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetMaxSingleMemAlloc(openOptions,
                                            tmsize_t(std::min<int64_t>(options.MaxPixels * 8, MaxFileBytes)));
        std::unique_ptr<TIFF, TTiffCloser> tiff(TIFFClientOpenExt("image", "rm", &source, TiffRead, TiffWrite,
                                                                  TiffSeek, TiffClose, TiffSize, nullptr,
                                                                  nullptr, openOptions));
        TIFFOpenOptionsFree(openOptions);
        if (!tiff) {
            error = "TIFF headers refused";
            return TDecodeResult::Malformed;
        }
        char message[1024] = {};
        TIFFRGBAImage rgba;
        if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&rgba, tiff.get(), 1, message)) {
            error = message[0] ? message : "TIFF layout not supported";
            return TDecodeResult::Malformed;
        }
        TDecodeResult result = Read(rgba, options, image, error);
        TIFFRGBAImageEnd(&rgba);
        return result;
    }

private:
    // The library's RGBA rows carry alpha premultiplied, so flattening onto
    // white adds what the alpha leaves uncovered.
    static TDecodeResult Read(TIFFRGBAImage& rgba, const TDecodeOptions& options, TDecodedImage& image,
                              std::string& error) {
        TDecodedImage out;
        if (int64_t(rgba.width) * rgba.height > options.MaxPixels ||
            !out.Allocate(int32_t(rgba.width), int32_t(rgba.height), options.MaxPixels)) {
            error = "picture above the pixel cap";
            return TDecodeResult::TooLarge;
        }
        // Rows in the order stored, as for every format: the orientation tag
        // is the viewer's to apply, in quarter turns, like a JPEG's.
        rgba.req_orientation = rgba.orientation;
        std::vector<uint32_t> raster(size_t(out.Width) * DecodeRowBatch);
        for (int32_t first = 0; first < out.Height; first += DecodeRowBatch) {
            if (Detail::Aborted(options))
                return TDecodeResult::Aborted;
            const int32_t count = std::min<int32_t>(DecodeRowBatch, out.Height - first);
            rgba.row_offset = first;
            rgba.col_offset = 0;
            if (!TIFFRGBAImageGet(&rgba, raster.data(), uint32_t(out.Width), uint32_t(count))) {
                error = "TIFF data refused";
                return TDecodeResult::Malformed;
            }
            for (int32_t i = 0; i < count; ++i) {
                const uint32_t* in = raster.data() + size_t(i) * size_t(out.Width);
                uint8_t* to = out.Row(first + i);
                for (int32_t x = 0; x < out.Width; ++x, to += 3) {
                    const uint32_t p = in[x];
                    const unsigned uncovered = 255u - TIFFGetA(p);
                    to[0] = uint8_t(std::min(255u, TIFFGetB(p) + uncovered));
                    to[1] = uint8_t(std::min(255u, TIFFGetG(p) + uncovered));
                    to[2] = uint8_t(std::min(255u, TIFFGetR(p) + uncovered));
                }
            }
        }
        image = std::move(out);
        return TDecodeResult::Ok;
    }
};

}  // namespace

std::unique_ptr<IImageDecoder> Detail::CreatePngDecoder() {
    return std::make_unique<TPngDecoder>();
}

std::unique_ptr<IImageDecoder> Detail::CreateGifDecoder() {
    return std::make_unique<TGifDecoder>();
}

std::unique_ptr<IImageDecoder> Detail::CreateTiffDecoder() {
    return std::make_unique<TTiffDecoder>();
}

}  // namespace Platform::Imaging
