#pragma once
// Pictures of known pixels written by the format libraries themselves, so a
// decoder's output can be compared with what went in. Pixels are 8-bit
// samples, rows top-down, no padding. Raise std::runtime_error when a library
// refuses.

#include <cstdint>
#include <string>
#include <vector>

namespace KivPictureWriters {

struct TPixels {
    int Width = 0;
    int Height = 0;
    int Channels = 3;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    std::vector<uint8_t> Samples;
    const uint8_t* At(int x, int y) const { return Samples.data() + (size_t(y) * Width + x) * Channels; }
};

// A smooth pattern (JPEG keeps it within a small error); alpha, when there is
// one, runs through every value.
TPixels MakePattern(int width, int height, int channels);

std::string WriteJpeg(const TPixels& pixels, int quality = 95, bool progressive = false);
// depth 8 or 16; at 16 bits each sample is written as value * 257, which
// scales back to value exactly.
std::string WritePng(const TPixels& pixels, int depth, bool interlaced = false);
// Palette picture: indices into a colour table of the given RGB entries;
// transparentIndex -1 for none.
std::string WriteGif(int width, int height, const std::vector<uint8_t>& indices,
                     const std::vector<uint8_t>& paletteRgb, int transparentIndex);
// RGB or RGBA (unassociated alpha), 8 bits, to the native path.
void WriteTiff(const std::string& nativePath, const TPixels& pixels);
// 24-bit BMP through the GDI layer's writer.
std::string WriteBmp24(const TPixels& pixels);

}  // namespace KivPictureWriters
