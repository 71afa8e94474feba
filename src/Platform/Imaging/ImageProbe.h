#pragma once
// The image header probe: width, height and pixel layout of a picture from its
// headers, without decoding pixels (a BMP is checked whole by the GDI layer's
// reader, which is cheap for the format). Decoding joins this area later on the
// same libraries.
//
// Pixel layouts name the pixel formats a decoder of the original platform
// delivered. How each format's header maps to them:
//   JPEG  grey -> Indexed8; YCbCr or RGB -> Rgb24; CMYK or YCCK -> Cmyk32
//   PNG   palette and grey of 1 bit -> Indexed1, of 2 or 4 bits -> Indexed4,
//         of 8 bits -> Indexed8; grey 16 bits -> Rgb48; RGB 8 -> Rgb24,
//         RGB 16 -> Rgb48; grey with alpha or a transparent colour, RGBA and
//         RGB with a transparent colour -> Argb32 (8 bits or less) or Argb64
//         (16 bits). A palette with transparency stays indexed.
//   GIF   by the depth of the global colour table (the first image's own table
//         when there is none): 1 bit -> Indexed1, 2 to 4 -> Indexed4, else Indexed8.
//         Width and height are the logical screen's.
//   TIFF  palette, and grey without alpha, by bits per sample as for PNG;
//         grey 16 -> Gray16; grey with alpha -> Argb32 / Argb64; RGB and YCbCr
//         8 bits -> Rgb24, with an extra sample Argb32 (Pargb32 when it is
//         associated alpha); RGB 16 bits -> Rgb48, Argb64 / Pargb64; CMYK -> Cmyk32;
//         anything else Unknown.
//   BMP   by the file's bit count: 1, 4, 8 indexed; 16 -> Rgb555 (Rgb565 for
//         5-6-5 bit fields); 24 -> Rgb24; 32 -> Rgb32.
//
// Files are outside input: a header a library refuses is Malformed, never a
// crash; library messages are silenced. Thread-safe (no shared state).

#include <cstdint>
#include <string>

namespace Platform::Imaging {

class TImageFile;

enum class TImageFormat : uint8_t { Unknown, Jpeg, Png, Gif, Tiff, Bmp };

enum class TPixelLayout : uint8_t {
    Unknown,
    Indexed1,
    Indexed4,
    Indexed8,
    Gray16,
    Rgb555,
    Rgb565,
    Argb1555,
    Rgb24,
    Rgb32,
    Argb32,
    Pargb32,
    Rgb48,
    Argb64,
    Pargb64,
    Cmyk32,
};

struct TImageInfo {
    TImageFormat Format = TImageFormat::Unknown;
    int32_t Width = 0;
    int32_t Height = 0;
    TPixelLayout Layout = TPixelLayout::Unknown;
};

enum class TProbeResult : uint8_t {
    Ok,
    NotAnImage,  // no format of the list above starts this way
    Malformed,   // a known format whose headers are refused
};

// Reads the headers of the open file (from its start; the stream position is
// not used). info is filled only for Ok; error says why otherwise.
TProbeResult ProbeImage(TImageFile& file, TImageInfo& info, std::string& error);

}  // namespace Platform::Imaging
