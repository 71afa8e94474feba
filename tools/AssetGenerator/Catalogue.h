#pragma once
// Catalogue files (assets/graphics/*.cat): one line per image,
//
//   <collection> <exact name> <width>x<height> <op> [args] ; <op> [args] ; ...
//
// blank lines and lines starting with "#" are skipped. Colours are #RRGGBB;
// coordinates and sizes are pixels (fractions allowed for symbols). Ops, in
// the order they are painted:
//   fill #c                      the whole image
//   gradient #top #bottom        a vertical gradient over the whole image
//   rect x y w h #c              a filled rectangle
//   frame #c [width]             a frame just inside the image (default 1)
//   symbol NAME x y w h #fill [#outline]   a vector symbol (Painter.h)
//   text "LABEL" #c [em] [bold]  centred text (default em 11)
//   blend #c percent             every pixel moved towards #c (dimmed looks)
//   hotspot x y                  a cursor's hot spot (kept in the Source text)
//   crisp                        later ops cover a pixel wholly or not at all
// A glyph collection has the name "@glyphs", width 0 and the glyph height, and
// one or more bands:
//   band "FACE" em regular|bold #fg #bg row rows
// each filling rows row .. row + rows - 1 with #bg and drawing the character
// centred in them; one image per character that has a glyph name, as wide as
// the widest band's advance.

#include <cstdint>
#include <string>
#include <vector>

namespace AssetGen {

struct TOp {
    std::string Name;
    std::vector<std::string> Args;
};

struct TEntry {
    std::string Collection;
    std::string Name;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TOp> Ops;
    std::string File;  // the catalogue's file name, for messages and the Source text
    int Line = 0;
};

// Appends the entries of one catalogue; false with a message naming file and
// line on the first malformed line.
bool ReadCatalogue(const std::string& path, std::vector<TEntry>& entries, std::string& error);

// "#RRGGBB" to 0xRRGGBB; false when malformed.
bool ParseColor(const std::string& text, uint32_t& color);
bool ParseNumber(const std::string& text, double& value);

}  // namespace AssetGen
