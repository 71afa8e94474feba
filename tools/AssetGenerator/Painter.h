#pragma once
// The asset generator's drawing surface: an RGB image with anti-aliased
// polygon fills, the vector symbols the catalogues name, and text through the
// GDI text engine. Everything is computed the same way on every run, so two
// builds give byte-identical collections.
//
// Colours are 0xRRGGBB (as written in the catalogues).

#include <cstdint>
#include <string>
#include <vector>

namespace AssetGen {

struct TPointF {
    double X = 0;
    double Y = 0;
};
using TPolygon = std::vector<TPointF>;

class TImage {
public:
    TImage(int32_t width, int32_t height, uint32_t color = 0);

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    uint32_t Pixel(int32_t x, int32_t y) const { return m_Pixels[static_cast<size_t>(y) * m_Width + x]; }
    // coverage 0..1 of color over the pixel; outside the image nothing happens.
    void Blend(int32_t x, int32_t y, uint32_t color, double coverage);

    void Fill(uint32_t color);
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color);
    // A frame of width pixels just inside the image.
    void Frame(uint32_t color, int32_t width);
    void VerticalGradient(uint32_t top, uint32_t bottom);
    // Moves every pixel percent of the way towards color.
    void BlendAll(uint32_t color, int32_t percent);
    // Nonzero winding: a polygon wound the other way cuts a hole.
    void FillPolygons(const std::vector<TPolygon>& polygons, uint32_t color);
    // Crisp images (cursors over a key colour) take a pixel wholly or not at
    // all, so no edge pixel mixes with the key.
    void SetCrisp(bool value) { m_Crisp = value; }

private:
    bool m_Crisp = false;
    int32_t m_Width;
    int32_t m_Height;
    std::vector<uint32_t> m_Pixels;
};

// A symbol in the box (x, y, width, height): its body filled with fill and,
// when outline differs from fill, a rim of about a fourteenth of the box (at least
// one pixel) in outline. False for an unknown symbol name.
bool DrawSymbol(TImage& image, const std::string& name, double x, double y, double width, double height,
                uint32_t fill, uint32_t outline);
// The names DrawSymbol knows (for the catalogue checker's message).
std::string SymbolNames();

// Centred text in the image, em pixels high (shrunk until it fits, down to 6),
// face resolved by the text engine. False when no font could be had.
bool DrawLabel(TImage& image, const std::string& text, uint32_t color, int32_t em, bool bold,
               const std::string& face);

// Coverage (0..255) of text drawn with its cell's top-left at (0, 0) into a
// width x height mask, and the advance of the text.
struct TTextMask {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Advance = 0;
    std::vector<uint8_t> Coverage;
};
bool RenderText(const std::string& utf8, const std::string& face, int32_t em, bool bold, int32_t height,
                TTextMask& mask);

}  // namespace AssetGen
