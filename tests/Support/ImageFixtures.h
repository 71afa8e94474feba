#pragma once
// Pictures generated in memory for the imaging tests, the photo tag reader's
// tests, the fuzz corpus and the benchmark: JPEGs encoded here with EXIF tags
// written through exiv2, and PNG, GIF, TIFF and BMP variants of chosen pixel
// layouts. Pixels are a seeded pattern, so different seeds give different
// fingerprints. Raise std::runtime_error when a library refuses.

#include <cstdint>
#include <string>

namespace KivImageFixtures {

// EXIF texts to write; empty ones are left out.
struct TExifTags {
    std::string DateTimeOriginal;  // "YYYY:MM:DD HH:MM:SS"
    std::string DateTime;
    std::string Description;
    std::string Make;
    std::string Model;
};

// components: 1 grey, 3 colour, 4 CMYK.
std::string MakeJpeg(int width, int height, int components, uint32_t seed = 1);
// image with the given EXIF tags added (any format exiv2 writes).
std::string AddExif(const std::string& image, const TExifTags& tags);

// colourType: the PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey+alpha,
// 6 RGBA); transparentColour adds a tRNS chunk.
std::string MakePng(int width, int height, int colourType, int depth, bool transparentColour = false,
                    uint32_t seed = 1);
// colourBits 1..8: the colour table's depth; globalTable false puts it on the image.
std::string MakeGif(int width, int height, int colourBits, bool globalTable = true, uint32_t seed = 1);
// photometric: TIFF's (0 min-is-white, 1 min-is-black, 2 RGB, 3 palette, 5 CMYK);
// extraSample: 0 none, 1 associated alpha, 2 unassociated alpha (one more sample).
std::string MakeTiff(int width, int height, int photometric, int bitsPerSample, int samplesPerPixel,
                     int extraSample = 0, uint32_t seed = 1);
// bits: 1, 4, 8, 16 (5-5-5), 24, 32; rgb565 writes 16 bits as 5-6-5 bit fields.
std::string MakeBmp(int width, int height, int bits, bool rgb565 = false, uint32_t seed = 1);

}  // namespace KivImageFixtures
