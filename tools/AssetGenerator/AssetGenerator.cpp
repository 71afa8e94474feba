// kiv_assetgen: draws every image the catalogues list and writes each
// collection as a compressed bitmap-collection "Data" blob, <out>/<Collection>.kbc.
//
//   kiv_assetgen <out folder> <catalogue>...
//
// The output depends only on the catalogues and the installed fonts: no time
// stamps, no paths, no iteration over unordered containers, so two builds give
// identical blobs. Any malformed line stops the run with its file and line.

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "Painter.h"
#include "Platform/Classes/Stream.h"
#include "Platform/System/NativeFiles.h"

using namespace AssetGen;

namespace {

// The face every glyph collection and label falls back to.
const char* const LabelFace = "DejaVu Sans";

struct TDrawError {
    std::string Text;
};

double Num(const TOp& op, size_t index) {
    double v = 0;
    if (index >= op.Args.size() || !ParseNumber(op.Args[index], v))
        throw TDrawError{op.Name + ": argument " + std::to_string(index + 1) + " must be a number"};
    return v;
}

uint32_t Col(const TOp& op, size_t index) {
    uint32_t c = 0;
    if (index >= op.Args.size() || !ParseColor(op.Args[index], c))
        throw TDrawError{op.Name + ": argument " + std::to_string(index + 1) + " must be #RRGGBB"};
    return c;
}

void Paint(const TEntry& entry, TImage& image, std::string& sourceExtra) {
    for (const TOp& op : entry.Ops) {
        if (op.Name == "fill") {
            image.Fill(Col(op, 0));
        } else if (op.Name == "gradient") {
            image.VerticalGradient(Col(op, 0), Col(op, 1));
        } else if (op.Name == "rect") {
            image.FillRect(int32_t(Num(op, 0)), int32_t(Num(op, 1)), int32_t(Num(op, 2)), int32_t(Num(op, 3)),
                           Col(op, 4));
        } else if (op.Name == "frame") {
            image.Frame(Col(op, 0), op.Args.size() > 1 ? int32_t(Num(op, 1)) : 1);
        } else if (op.Name == "symbol") {
            if (op.Args.empty())
                throw TDrawError{"symbol: name missing"};
            const uint32_t fill = Col(op, 5);
            const uint32_t outline = op.Args.size() > 6 ? Col(op, 6) : fill;
            if (!DrawSymbol(image, op.Args[0], Num(op, 1), Num(op, 2), Num(op, 3), Num(op, 4), fill, outline))
                throw TDrawError{"unknown symbol \"" + op.Args[0] + "\"; known: " + SymbolNames()};
        } else if (op.Name == "text") {
            if (op.Args.empty())
                throw TDrawError{"text: label missing"};
            const int32_t em = op.Args.size() > 2 ? int32_t(Num(op, 2)) : 11;
            const bool bold = op.Args.size() > 3 && op.Args[3] == "bold";
            if (!DrawLabel(image, op.Args[0], Col(op, 1), em, bold, LabelFace))
                throw TDrawError{"text: no font for \"" + std::string(LabelFace) + "\""};
        } else if (op.Name == "blend") {
            image.BlendAll(Col(op, 0), int32_t(Num(op, 1)));
        } else if (op.Name == "crisp") {
            image.SetCrisp(true);
        } else if (op.Name == "hotspot") {
            sourceExtra =
                " hotspot=" + std::to_string(int32_t(Num(op, 0))) + "," + std::to_string(int32_t(Num(op, 1)));
        } else {
            throw TDrawError{"unknown op \"" + op.Name + "\""};
        }
    }
}

// A pf24bit node holding image's pixels.
TKivBitmap* ToNode(const TImage& image) {
    auto* node = new TKivBitmap();
    node->ChangeImageSize(image.Width(), image.Height(), pf24bit);
    const TKivBitmapData& data = node->GetWritableImageData();
    // A new image block is not cleared, and the row padding goes into the
    // blob as it stands: cleared, two builds write the same bytes.
    std::memset(data.Bits, 0, static_cast<size_t>(data.Size));
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* row = data.Row(y);
        for (int32_t x = 0; x < image.Width(); ++x) {
            const uint32_t c = image.Pixel(x, y);
            row[x * 3] = c & 0xFF;
            row[x * 3 + 1] = (c >> 8) & 0xFF;
            row[x * 3 + 2] = (c >> 16) & 0xFF;
        }
    }
    return node;
}

// The character of a Windows-1252 code that has a glyph name, as UTF-8
// (codes 160-255 are the same code points in Unicode).
std::string Utf8OfCode(uint8_t code) {
    if (code < 0x80)
        return std::string(1, static_cast<char>(code));
    return {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
}

struct TBand {
    std::string Face;
    int32_t Em = 0;
    bool Bold = false;
    uint32_t Fg = 0;
    uint32_t Bg = 0;
    int32_t Row = 0;
    int32_t Rows = 0;
};

std::vector<TBand> Bands(const TEntry& entry) {
    std::vector<TBand> bands;
    for (const TOp& op : entry.Ops) {
        if (op.Name != "band" || op.Args.size() != 7)
            throw TDrawError{"a glyph collection takes only: band \"FACE\" em regular|bold #fg #bg row rows"};
        TBand b{op.Args[0], int32_t(Num(op, 1)), op.Args[2] == "bold", Col(op, 3),
                Col(op, 4), int32_t(Num(op, 5)), int32_t(Num(op, 6))};
        if (b.Em < 4 || b.Row < 0 || b.Rows < 1 || b.Row + b.Rows > entry.Height)
            throw TDrawError{"band outside the glyph height"};
        bands.push_back(b);
    }
    return bands;
}

void AddGlyphs(const TEntry& entry, TKivBitmaps& collection) {
    const std::vector<TBand> bands = Bands(entry);
    for (int code = 32; code < 256; ++code) {
        const std::string name = TKivFont::GlyphName(static_cast<uint8_t>(code));
        if (name.empty())
            continue;
        const std::string text = Utf8OfCode(static_cast<uint8_t>(code));
        std::vector<TTextMask> masks(bands.size());
        int32_t width = 1;
        for (size_t i = 0; i < bands.size(); ++i) {
            if (!RenderText(text, bands[i].Face, bands[i].Em, bands[i].Bold, 0, masks[i]))
                throw TDrawError{"no font for \"" + bands[i].Face + "\""};
            width = std::max(width, masks[i].Advance);
        }
        TImage image(width, entry.Height, bands.front().Bg);
        for (size_t i = 0; i < bands.size(); ++i) {
            const TBand& b = bands[i];
            const TTextMask& m = masks[i];
            image.FillRect(0, b.Row, width, b.Rows, b.Bg);
            const int32_t top = b.Row + (b.Rows - m.Height) / 2;
            for (int32_t y = 0; y < m.Height; ++y) {
                if (top + y < b.Row || top + y >= b.Row + b.Rows)
                    continue;
                for (int32_t x = 0; x < m.Width && x < width; ++x)
                    image.Blend(x, top + y, b.Fg, m.Coverage[static_cast<size_t>(y) * m.Width + x] / 255.0);
            }
        }
        TKivBitmap* node = ToNode(image);
        collection.Add(name, node);
        TObject::Free(node);
    }
}

struct TCollection {
    std::unique_ptr<TKivBitmaps, void (*)(TKivBitmaps*)> Bitmaps{nullptr,
                                                                 [](TKivBitmaps* b) { TObject::Free(b); }};
    std::set<std::string> Names;  // upper-cased, to refuse duplicates
    std::string Source = "path=assets\\graphics\r\n";
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kiv_assetgen <out folder> <catalogue>...\n");
        return 2;
    }
    const std::string out = argv[1];
    std::vector<TEntry> entries;
    for (int i = 2; i < argc; ++i) {
        std::string error;
        if (!ReadCatalogue(argv[i], entries, error)) {
            std::fprintf(stderr, "kiv_assetgen: %s\n", error.c_str());
            return 1;
        }
    }
    std::map<std::string, TCollection> collections;
    for (const TEntry& entry : entries) {
        TCollection& c = collections[entry.Collection];
        if (!c.Bitmaps) {
            c.Bitmaps.reset(new TKivBitmaps());
            c.Bitmaps->SetCompressed(true);
        }
        try {
            if (entry.Name == "@glyphs") {
                AddGlyphs(entry, *c.Bitmaps);
                c.Source += "@glyphs=" + entry.File + "\r\n";
                continue;
            }
            if (entry.Width < 1)
                throw TDrawError{"an image needs a width"};
            if (!c.Names.insert(Upper(entry.Name)).second)
                throw TDrawError{"\"" + entry.Name + "\" is listed twice in " + entry.Collection};
            TImage image(entry.Width, entry.Height);
            std::string extra;
            Paint(entry, image, extra);
            TKivBitmap* node = ToNode(image);
            c.Bitmaps->Add(entry.Name, node);
            TObject::Free(node);
            c.Source += entry.Name + "=" + entry.File + extra + "\r\n";
        } catch (const TDrawError& e) {
            std::fprintf(stderr, "kiv_assetgen: %s:%d: %s\n", entry.File.c_str(), entry.Line, e.Text.c_str());
            return 1;
        }
    }
    for (auto& [name, c] : collections) {
        c.Bitmaps->SetSource(c.Source);
        TMemoryStream stream;
        c.Bitmaps->WriteData(stream);
        const std::string path = out + "/" + name + ".kbc";
        if (!Platform::ReplaceNativeFile(path, stream.Memory(), static_cast<size_t>(stream.GetSize()))) {
            std::fprintf(stderr, "kiv_assetgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
