#include "ImageFixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace KivImageFixtures {

namespace {

// A small deterministic pattern generator (xorshift).
struct TPattern {
    uint32_t State;
    explicit TPattern(uint32_t seed) : State(seed * 2654435761u + 0x9E3779B9u) {}
    uint8_t Next() {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return static_cast<uint8_t>(State >> 24);
    }
};

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("image fixture: " + what);
}

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string MakeJpeg(int width, int height, int components, uint32_t seed) {
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(width);
    encoder.image_height = static_cast<JDIMENSION>(height);
    encoder.input_components = components;
    encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 90, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    TPattern pattern(seed);
    std::vector<unsigned char> row(static_cast<size_t>(width * components));
    while (encoder.next_scanline < encoder.image_height) {
        for (auto& b : row) b = pattern.Next();
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string AddExif(const std::string& image, const TExifTags& tags) {
    try {
        Exiv2::Image::AutoPtr picture = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(image.data()), static_cast<long>(image.size()));
        picture->readMetadata();
        Exiv2::ExifData& exif = picture->exifData();
        if (!tags.DateTimeOriginal.empty())
            exif["Exif.Photo.DateTimeOriginal"] = tags.DateTimeOriginal;
        if (!tags.DateTime.empty())
            exif["Exif.Image.DateTime"] = tags.DateTime;
        if (!tags.Description.empty())
            exif["Exif.Image.ImageDescription"] = tags.Description;
        if (!tags.Make.empty())
            exif["Exif.Image.Make"] = tags.Make;
        if (!tags.Model.empty())
            exif["Exif.Image.Model"] = tags.Model;
        picture->writeMetadata();
        Exiv2::BasicIo& io = picture->io();
        io.seek(0, Exiv2::BasicIo::beg);
        Exiv2::DataBuf data = io.read(static_cast<long>(io.size()));
        return std::string(reinterpret_cast<const char*>(data.pData_), static_cast<size_t>(data.size_));
    } catch (const std::exception& e) {
        Fail(std::string("exiv2: ") + e.what());
    }
}

namespace {

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void PngFlush(png_structp) {}

}  // namespace

std::string MakePng(int width, int height, int colourType, int depth, bool transparentColour, uint32_t seed) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        Fail("libpng refused the picture");
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(size_t(1) << depth);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = png_color{png_byte(i * 7), png_byte(i * 13), png_byte(i * 29)};
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    if (transparentColour) {
        // A palette marks its first entry transparent; other types name a colour.
        png_byte alpha[1] = {0};
        png_color_16 colour{};
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, alpha, 1, nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    size_t rowBytes = (size_t(width) * channels * depth + 7) / 8;
    std::vector<png_byte> row(rowBytes);
    TPattern pattern(seed);
    for (int y = 0; y < height; ++y) {
        for (auto& b : row) b = pattern.Next();
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(length));
    return length;
}

}  // namespace

std::string MakeGif(int width, int height, int colourBits, bool globalTable, uint32_t seed) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (!gif)
        Fail("giflib refused to open");
    const int colours = 1 << colourBits;
    std::vector<GifColorType> table(static_cast<size_t>(colours));
    for (int i = 0; i < colours; ++i)
        table[size_t(i)] = GifColorType{GifByteType(i * 3), GifByteType(i * 5), GifByteType(i * 11)};
    ColorMapObject* map = GifMakeMapObject(colours, table.data());
    bool ok = EGifPutScreenDesc(gif, width, height, colourBits, 0, globalTable ? map : nullptr) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, globalTable ? nullptr : map) == GIF_OK;
    TPattern pattern(seed);
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; ++y) {
        for (auto& p : row) p = GifPixelType(pattern.Next() % colours);
        ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        Fail("giflib refused the picture");
    return out;
}

std::string MakeTiff(int width, int height, int photometric, int bitsPerSample, int samplesPerPixel,
                     int extraSample, uint32_t seed) {
    char name[] = "/tmp/kiv-fixture-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0)
        Fail("no temporary file");
    TIFF* tiff = TIFFFdOpen(fd, name, "w");
    if (!tiff) {
        ::close(fd);
        ::unlink(name);
        Fail("libtiff refused to open");
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bitsPerSample));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samplesPerPixel));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    if (extraSample) {
        uint16_t kind = extraSample == 1 ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
    }
    std::vector<uint16_t> map;
    if (photometric == PHOTOMETRIC_PALETTE) {
        map.assign(size_t(1) << bitsPerSample, 0);
        for (size_t i = 0; i < map.size(); ++i) map[i] = uint16_t(i * 997);
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    size_t rowBytes = (size_t(width) * samplesPerPixel * bitsPerSample + 7) / 8;
    std::vector<uint8_t> row(rowBytes);
    TPattern pattern(seed);
    for (int y = 0; y < height; ++y) {
        for (auto& b : row) b = pattern.Next();
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tiff);
    std::ifstream in(name, std::ios::binary);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(name);
    return out;
}

std::string MakeBmp(int width, int height, int bits, bool rgb565, uint32_t seed) {
    const bool bitfields = bits == 16 && rgb565;
    const uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    const uint32_t stride = ((uint32_t(width) * bits + 31) / 32) * 4;
    const uint32_t offBits = 14 + 40 + (bitfields ? 12 : 0) + colours * 4;
    std::string out = "BM";
    PutLe(out, offBits + stride * uint32_t(height), 4);
    PutLe(out, 0, 4);
    PutLe(out, offBits, 4);
    PutLe(out, 40, 4);
    PutLe(out, uint32_t(width), 4);
    PutLe(out, uint32_t(height), 4);
    PutLe(out, 1, 2);
    PutLe(out, uint32_t(bits), 2);
    PutLe(out, bitfields ? 3 : 0, 4);
    PutLe(out, stride * uint32_t(height), 4);
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, colours, 4);
    PutLe(out, 0, 4);
    if (bitfields) {
        PutLe(out, 0xF800, 4);
        PutLe(out, 0x07E0, 4);
        PutLe(out, 0x001F, 4);
    }
    for (uint32_t i = 0; i < colours; ++i) PutLe(out, i * 0x010203u & 0xFFFFFF, 4);
    TPattern pattern(seed);
    for (uint32_t i = 0; i < stride * uint32_t(height); ++i) out += static_cast<char>(pattern.Next());
    return out;
}

}  // namespace KivImageFixtures

#pragma GCC diagnostic pop
