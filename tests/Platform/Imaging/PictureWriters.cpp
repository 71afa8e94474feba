#include "PictureWriters.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "Platform/Gdi/BmpFile.h"
#include "Platform/Gdi/GdiObjects.h"

namespace KivPictureWriters {

TPixels MakePattern(int width, int height, int channels) {
    TPixels pixels;
    pixels.Width = width;
    pixels.Height = height;
    pixels.Channels = channels;
    pixels.Samples.resize(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels.Samples.data() + (size_t(y) * width + x) * channels;
            const uint8_t r = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            const uint8_t g = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            const uint8_t b = uint8_t((x + y) * 255 / (width + height));
            switch (channels) {
                case 1:
                    p[0] = r;
                    break;
                case 2:
                    p[0] = r;
                    p[1] = uint8_t((x * 7 + y * 13) & 0xFF);
                    break;
                default:
                    p[0] = r;
                    p[1] = g;
                    p[2] = b;
                    if (channels == 4)
                        p[3] = uint8_t((x * 7 + y * 13) & 0xFF);
            }
        }
    }
    return pixels;
}

std::string WriteJpeg(const TPixels& pixels, int quality, bool progressive) {
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = JDIMENSION(pixels.Width);
    encoder.image_height = JDIMENSION(pixels.Height);
    encoder.input_components = pixels.Channels;
    encoder.in_color_space = pixels.Channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    while (encoder.next_scanline < encoder.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.At(0, int(encoder.next_scanline)));
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&encoder);
    std::free(buffer);
    return out;
}

namespace {

void PngAppend(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

void PngFlush(png_structp /*png*/) {}

int GifAppend(GifFileType* gif, const GifByteType* data, int size) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(size));
    return size;
}

}  // namespace

std::string WritePng(const TPixels& pixels, int depth, bool interlaced) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG writer refused");
    }
    static const int Types[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_write_fn(png, &out, PngAppend, PngFlush);
    png_set_IHDR(png, info, png_uint_32(pixels.Width), png_uint_32(pixels.Height), depth,
                 Types[pixels.Channels], interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowSamples = size_t(pixels.Width) * pixels.Channels;
    std::vector<std::vector<uint8_t>> rows(size_t(pixels.Height));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < pixels.Height; ++y) {
        const uint8_t* in = pixels.At(0, y);
        std::vector<uint8_t>& row = rows[size_t(y)];
        if (depth == 16) {
            row.resize(rowSamples * 2);
            for (size_t i = 0; i < rowSamples; ++i) {
                const unsigned wide = in[i] * 257u;
                row[2 * i] = uint8_t(wide >> 8);
                row[2 * i + 1] = uint8_t(wide & 0xFF);
            }
        } else {
            row.assign(in, in + rowSamples);
        }
        pointers.push_back(row.data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string WriteGif(int width, int height, const std::vector<uint8_t>& indices,
                     const std::vector<uint8_t>& paletteRgb, int transparentIndex) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifAppend, &error);
    if (!gif)
        throw std::runtime_error("GIF writer refused");
    int entries = 2;
    while (entries < int(paletteRgb.size() / 3)) entries *= 2;
    std::vector<GifColorType> colours(static_cast<size_t>(entries));
    for (size_t i = 0; i < paletteRgb.size() / 3; ++i)
        colours[i] = {paletteRgb[3 * i], paletteRgb[3 * i + 1], paletteRgb[3 * i + 2]};
    ColorMapObject* map = GifMakeMapObject(entries, colours.data());
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    if (ok && transparentIndex >= 0) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = transparentIndex;
        GifByteType block[4];
        EGifGCBToExtension(&control, block);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + size_t(y) * width), width) == GIF_OK;
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        throw std::runtime_error("GIF writer refused");
    return out;
}

void WriteTiff(const std::string& nativePath, const TPixels& pixels) {
    TIFF* tiff = TIFFOpen(nativePath.c_str(), "w");
    if (!tiff)
        throw std::runtime_error("TIFF writer refused");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(pixels.Width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(pixels.Height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, pixels.Channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    if (pixels.Channels == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    bool ok = true;
    for (int y = 0; ok && y < pixels.Height; ++y)
        ok = TIFFWriteScanline(tiff, const_cast<uint8_t*>(pixels.At(0, y)), uint32_t(y), 0) == 1;
    TIFFClose(tiff);
    if (!ok)
        throw std::runtime_error("TIFF writer refused");
}

std::string WriteBmp24(const TPixels& pixels) {
    auto bitmap = std::make_unique<Platform::Gdi::TGdiBitmap>(pixels.Width, pixels.Height, 24, false, true);
    for (int y = 0; y < pixels.Height; ++y) {
        uint8_t* row = bitmap->Row(y);
        for (int x = 0; x < pixels.Width; ++x) {
            const uint8_t* p = pixels.At(x, y);
            row[3 * x] = p[2];
            row[3 * x + 1] = p[1];
            row[3 * x + 2] = p[0];
        }
    }
    std::vector<uint8_t> out;
    if (!Platform::Gdi::WriteBmp(bitmap.get(), out))
        throw std::runtime_error("BMP writer refused");
    return std::string(out.begin(), out.end());
}

}  // namespace KivPictureWriters
