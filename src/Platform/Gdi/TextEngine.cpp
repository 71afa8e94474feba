#include "Platform/Gdi/TextEngine.h"

#include "Platform/Gdi/Gdi.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Platform/Text/TextUtils.h"

namespace Platform::Gdi {

namespace {

struct TGlyph {
    std::vector<uint8_t> Coverage;  // Width x Height, 0..255, rows top-down
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Left = 0;     // from the pen position
    int32_t Top = 0;      // rows above the baseline
    int32_t Advance = 0;  // pixels
};

// One FreeType library for the process (main thread).
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            l = nullptr;
        return l;
    }();
    return library;
}

std::string MappedFace(const std::string& face) {
    std::string upper = UpperCase(face);
    if (upper == "VERDANA" || upper == "TAHOMA")
        return "DejaVu Sans";
    if (upper == "ARIAL" || upper == "MS SANS SERIF" || upper == "MICROSOFT SANS SERIF" || upper.empty())
        return "Liberation Sans";
    return face;
}

std::string Match(const std::string& family, bool bold, bool italic, bool& exactFamily) {
    exactFamily = false;
    // fontconfig's own start-up keeps memory that only FcFini gives back.
    static bool ready = [] {
        if (!FcInit())
            return false;
        std::atexit([] { FcFini(); });
        return true;
    }();
    if (!ready)
        return "";
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The suite's second choice wherever the first is missing.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        int weight = 0, slant = 0;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Styles the file lacks are synthesised by the font.
        exactFamily = (weight >= FC_WEIGHT_BOLD) == bold && (slant != FC_SLANT_ROMAN) == italic;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

class TEngineFont : public TGdiFont {
public:
    TEngineFont(const LOGFONT& font, FT_Face face, bool synthBold, bool synthItalic)
        : m_Log(font), m_Face(face), m_SynthBold(synthBold), m_SynthItalic(synthItalic) {
        int32_t em = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight == 0 ? 11 : font.lfHeight;
        FT_Set_Pixel_Sizes(m_Face, 0, static_cast<FT_UInt>(std::max(em, 1)));
        if (font.lfHeight > 0) {
            // A cell height: scale the em so that ascent + descent fit it.
            int32_t cell = CellHeight();
            if (cell > 0 && cell != font.lfHeight) {
                auto scaled = static_cast<FT_UInt>(std::max<int64_t>(1, int64_t(em) * font.lfHeight / cell));
                FT_Set_Pixel_Sizes(m_Face, 0, scaled);
            }
        }
        const FT_Size_Metrics& m = m_Face->size->metrics;
        m_Metrics.tmAscent = static_cast<int32_t>((m.ascender + 63) >> 6);
        m_Metrics.tmDescent = static_cast<int32_t>((-m.descender + 63) >> 6);
        m_Metrics.tmHeight = m_Metrics.tmAscent + m_Metrics.tmDescent;
        m_Metrics.tmInternalLeading = std::max(0, m_Metrics.tmHeight - static_cast<int32_t>(m.y_ppem));
        m_Metrics.tmExternalLeading =
            std::max(0, static_cast<int32_t>((m.height + 63) >> 6) - m_Metrics.tmHeight);
        m_Metrics.tmAveCharWidth = Glyph(U'x').Advance;
        m_Metrics.tmMaxCharWidth = static_cast<int32_t>((m.max_advance + 63) >> 6);
        m_Metrics.tmWeight = font.lfWeight;
        m_Metrics.tmItalic = font.lfItalic;
    }
    ~TEngineFont() override { FT_Done_Face(m_Face); }

    const TEXTMETRIC& Metrics() const { return m_Metrics; }
    const LOGFONT& Log() const { return m_Log; }

    const TGlyph& Glyph(char32_t cp) {
        auto it = m_Glyphs.find(cp);
        if (it != m_Glyphs.end())
            return it->second;
        TGlyph glyph;
        FT_UInt index = FT_Get_Char_Index(m_Face, cp);
        if (index == 0 && cp != U'?')
            index = FT_Get_Char_Index(m_Face, U'?');
        if (FT_Load_Glyph(m_Face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
            FT_GlyphSlot slot = m_Face->glyph;
            if (m_SynthBold)
                FT_GlyphSlot_Embolden(slot);
            if (m_SynthItalic)
                FT_GlyphSlot_Oblique(slot);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bitmap = slot->bitmap;
                glyph.Width = static_cast<int32_t>(bitmap.width);
                glyph.Height = static_cast<int32_t>(bitmap.rows);
                glyph.Left = slot->bitmap_left;
                glyph.Top = slot->bitmap_top;
                glyph.Advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
                glyph.Coverage.resize(static_cast<size_t>(glyph.Width) * glyph.Height);
                for (int32_t y = 0; y < glyph.Height; ++y) {
                    const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                        std::copy(row, row + glyph.Width,
                                  glyph.Coverage.begin() + static_cast<ptrdiff_t>(y) * glyph.Width);
                    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                        for (int32_t x = 0; x < glyph.Width; ++x)
                            glyph.Coverage[static_cast<size_t>(y) * glyph.Width + x] =
                                (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                    }
                }
            }
        }
        return m_Glyphs.emplace(cp, std::move(glyph)).first->second;
    }

    int32_t Width(const std::u32string& text) {
        int32_t width = 0;
        for (char32_t cp : text) width += Glyph(cp).Advance;
        return width;
    }

private:
    int32_t CellHeight() const {
        const FT_Size_Metrics& m = m_Face->size->metrics;
        return static_cast<int32_t>(((m.ascender + 63) >> 6) + ((-m.descender + 63) >> 6));
    }

    LOGFONT m_Log;
    FT_Face m_Face;
    bool m_SynthBold;
    bool m_SynthItalic;
    TEXTMETRIC m_Metrics;
    std::unordered_map<char32_t, TGlyph> m_Glyphs;
};

TEngineFont* NewFont(const LOGFONT& font) {
    if (!Library())
        return nullptr;
    bool bold = font.lfWeight >= 600, italic = font.lfItalic, exact = false;
    std::string file = Match(MappedFace(font.lfFaceName), bold, italic, exact);
    if (file.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), file.c_str(), 0, &face) != 0)
        return nullptr;
    bool fileBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    bool fileItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    return new TEngineFont(font, face, bold && !fileBold, italic && !fileItalic);
}

// The font of a DC: the selected engine font, else the default one.
TEngineFont* FontOf(HDC dc) {
    if (dc && IsLiveDC(dc) && dc->m_Font)
        if (auto* font = dynamic_cast<TEngineFont*>(dc->m_Font))
            return font;
    // Lives as long as the process, like the platform's stock font.
    static TEngineFont* fallback = NewFont(LOGFONT{-11, FW_NORMAL, false, false, false, "MS Sans Serif"});
    return fallback;
}

std::u32string Decode(const std::string& text, bool prefix) {
    std::u32string out;
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = NextCodePoint(text, pos);
        if (prefix && cp == U'&') {
            if (pos < text.size() && text[pos] == '&')
                ++pos;  // "&&" shows one "&"
            else
                continue;
        }
        out.push_back(cp);
    }
    return out;
}

std::string Encode(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text) AppendUtf8(out, cp);
    return out;
}

// Shortens line so that it plus "..." fits width.
std::u32string Ellipsised(TEngineFont& font, std::u32string line, int32_t width) {
    static const std::u32string dots = U"...";
    int32_t dotsWidth = font.Width(dots);
    while (!line.empty() && font.Width(line) + dotsWidth > width) line.pop_back();
    return line + dots;
}

std::vector<std::u32string> BreakLines(TEngineFont& font, const std::u32string& text, int32_t width,
                                       uint32_t format) {
    std::vector<std::u32string> paragraphs;
    if (format & DT_SINGLELINE) {
        std::u32string flat;
        for (char32_t cp : text)
            if (cp != U'\r')
                flat.push_back(cp == U'\n' ? U' ' : cp);
        paragraphs.push_back(flat);
    } else {
        std::u32string current;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
                continue;
            if (text[i] == U'\n' || text[i] == U'\r') {
                paragraphs.push_back(current);
                current.clear();
            } else {
                current.push_back(text[i]);
            }
        }
        paragraphs.push_back(current);
    }
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE))
        return paragraphs;
    std::vector<std::u32string> lines;
    for (const auto& paragraph : paragraphs) {
        std::u32string line;
        size_t i = 0;
        bool any = false;
        while (i < paragraph.size()) {
            // The next word with the spaces before it.
            size_t start = i;
            while (i < paragraph.size() && paragraph[i] == U' ') ++i;
            while (i < paragraph.size() && paragraph[i] != U' ') ++i;
            std::u32string piece = paragraph.substr(start, i - start);
            if (line.empty() && !any) {
                line = piece;
                any = true;
            } else if (font.Width(line + piece) <= width) {
                line += piece;
            } else {
                lines.push_back(line);
                size_t first = piece.find_first_not_of(U' ');
                line = first == std::u32string::npos ? std::u32string() : piece.substr(first);
            }
        }
        // Trailing spaces take no room.
        while (!line.empty() && line.back() == U' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void BlendGlyph(TGdiBitmap& bitmap, const TGlyph& glyph, int32_t penX, int32_t baseline, const RECT& clip,
                uint32_t quad) {
    int32_t x0 = penX + glyph.Left, y0 = baseline - glyph.Top;
    int32_t left = std::max({x0, clip.left, 0});
    int32_t right = std::min({x0 + glyph.Width, clip.right, bitmap.Width()});
    int32_t top = std::max({y0, clip.top, 0});
    int32_t bottom = std::min({y0 + glyph.Height, clip.bottom, bitmap.Height()});
    if (left >= right || top >= bottom)
        return;
    std::vector<uint32_t> row(static_cast<size_t>(right - left));
    for (int32_t y = top; y < bottom; ++y) {
        DecodeRow(bitmap, left, y, right - left, row.data());
        const uint8_t* coverage =
            glyph.Coverage.data() + static_cast<size_t>(y - y0) * glyph.Width + (left - x0);
        for (int32_t i = 0; i < right - left; ++i) {
            uint32_t a = coverage[i];
            if (a == 0)
                continue;
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                uint32_t bg = (row[i] >> shift) & 0xFF, fg = (quad >> shift) & 0xFF;
                out |= ((fg * a + bg * (255 - a) + 127) / 255) << shift;
            }
            row[i] = out;
        }
        EncodeRow(bitmap, left, y, right - left, row.data());
    }
}

void FillBox(TGdiBitmap& bitmap, RECT box, const RECT& clip, uint32_t quad) {
    box.left = std::max({box.left, clip.left, 0});
    box.right = std::min({box.right, clip.right, bitmap.Width()});
    box.top = std::max({box.top, clip.top, 0});
    box.bottom = std::min({box.bottom, clip.bottom, bitmap.Height()});
    if (box.left >= box.right || box.top >= box.bottom)
        return;
    std::vector<uint32_t> row(static_cast<size_t>(box.right - box.left), quad);
    for (int32_t y = box.top; y < box.bottom; ++y)
        EncodeRow(bitmap, box.left, y, box.right - box.left, row.data());
}

void DrawLine(HDC dc, TEngineFont& font, const std::u32string& line, int32_t x, int32_t y, const RECT& clip) {
    TGdiBitmap* bitmap = dc->m_Bitmap;
    if (!bitmap || !bitmap->Bits())
        return;
    int32_t width = font.Width(line);
    if (dc->m_BkMode == OPAQUE)
        FillBox(*bitmap, RECT{x, y, x + width, y + font.Metrics().tmHeight}, clip,
                QuadFromColorRef(dc->m_BkColor));
    uint32_t quad = QuadFromColorRef(dc->m_TextColor);
    int32_t baseline = y + font.Metrics().tmAscent;
    int32_t pen = x;
    for (char32_t cp : line) {
        const TGlyph& glyph = font.Glyph(cp);
        BlendGlyph(*bitmap, glyph, pen, baseline, clip, quad);
        pen += glyph.Advance;
    }
    const LOGFONT& log = font.Log();
    int32_t thickness = std::max(1, font.Metrics().tmHeight / 16);
    if (log.lfUnderline)
        FillBox(*bitmap, RECT{x, baseline + 1, pen, baseline + 1 + thickness}, clip, quad);
    if (log.lfStrikeOut) {
        int32_t mid = baseline - font.Metrics().tmAscent / 3;
        FillBox(*bitmap, RECT{x, mid, pen, mid + thickness}, clip, quad);
    }
}

class TFreeTypeEngine : public TGdiTextEngine {
public:
    int DrawTextEx(HDC dc, std::string& text, RECT& rect, uint32_t format) override {
        if (!dc || !IsLiveDC(dc)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        TEngineFont* font = FontOf(dc);
        if (!font) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return 0;
        }
        int32_t width = std::max(0, rect.right - rect.left);
        int32_t lineHeight = font->Metrics().tmHeight;
        std::u32string decoded = Decode(text, !(format & DT_NOPREFIX));
        std::vector<std::u32string> lines = BreakLines(*font, decoded, width, format);
        bool calc = (format & DT_CALCRECT) != 0;
        bool ellipsis = (format & DT_END_ELLIPSIS) != 0;
        if (!calc && ellipsis && !(format & DT_SINGLELINE) && lineHeight > 0) {
            // Lines that do not fit below: the last one shown says so.
            size_t fit = static_cast<size_t>(std::max(1, (rect.bottom - rect.top) / lineHeight));
            if (lines.size() > fit) {
                lines.resize(fit);
                lines.back() = Ellipsised(*font, lines.back(), width);
            }
        }
        if (ellipsis)
            for (auto& line : lines)
                if (font->Width(line) > width)
                    line = Ellipsised(*font, line, width);
        if (format & DT_MODIFYSTRING) {
            std::u32string shown;
            for (size_t i = 0; i < lines.size(); ++i) {
                if (i)
                    shown.push_back(U'\n');
                shown += lines[i];
            }
            text = Encode(shown);
        }
        int32_t height = static_cast<int32_t>(lines.size()) * lineHeight;
        if (calc) {
            int32_t widest = 0;
            for (const auto& line : lines) widest = std::max(widest, font->Width(line));
            rect.right = rect.left + widest;
            rect.bottom = rect.top + height;
            return height;
        }
        int32_t y = rect.top;
        for (const auto& line : lines) {
            int32_t lineWidth = font->Width(line);
            int32_t x = rect.left;
            if (format & DT_RIGHT)
                x = rect.right - lineWidth;
            else if (format & DT_CENTER)
                x = rect.left + (width - lineWidth) / 2;
            DrawLine(dc, *font, line, x, y, rect);
            y += lineHeight;
        }
        return height;
    }

    bool TextOut(HDC dc, int32_t x, int32_t y, const std::string& text) override {
        if (!dc || !IsLiveDC(dc) || !dc->m_Bitmap) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        TEngineFont* font = FontOf(dc);
        if (!font)
            return false;
        RECT clip{0, 0, dc->m_Bitmap->Width(), dc->m_Bitmap->Height()};
        DrawLine(dc, *font, Decode(text, false), x, y, clip);
        return true;
    }

    bool GetTextExtentPoint32(HDC dc, const std::string& text, SIZE& size) override {
        if (!dc || !IsLiveDC(dc)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        TEngineFont* font = FontOf(dc);
        if (!font)
            return false;
        size.cx = font->Width(Decode(text, false));
        size.cy = font->Metrics().tmHeight;
        return true;
    }
};

}  // namespace

void InstallTextEngine() {
    static TFreeTypeEngine engine;
    if (!GetTextEngine())
        SetTextEngine(&engine);
}

HFONT CreateFontIndirect(const LOGFONT& font) {
    InstallTextEngine();
    TEngineFont* made = NewFont(font);
    if (!made)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return made;
}

bool GetTextMetrics(HDC dc, TEXTMETRIC& metrics) {
    TEngineFont* font = FontOf(dc);
    if (!font)
        return false;
    metrics = font->Metrics();
    return true;
}

std::string ResolveFontFile(const std::string& face, bool bold, bool italic) {
    bool exact = false;
    return Match(MappedFace(face), bold, italic, exact);
}

TFont::~TFont() {
    if (m_Handle)
        DeleteObject(m_Handle);
    for (HFONT retired : m_Retired) DeleteObject(retired);
}

void TFont::Changed() {
    if (m_Handle) {
        // A DC may still hold it: then it goes with the font.
        if (m_Handle->SelectCount() == 0)
            DeleteObject(m_Handle);
        else
            m_Retired.push_back(m_Handle);
        m_Handle = nullptr;
    }
    if (OnChange)
        OnChange(this);
}

void TFont::SetName(const std::string& value) {
    if (value == m_Name)
        return;
    m_Name = value;
    Changed();
}

void TFont::SetHeight(int32_t value) {
    if (value == m_Height)
        return;
    m_Height = value;
    Changed();
}

void TFont::SetStyle(uint8_t value) {
    if (value == m_Style)
        return;
    m_Style = value;
    Changed();
}

void TFont::SetColor(COLORREF value) {
    if (value == m_Color)
        return;
    m_Color = value;
    // The colour is applied when text is drawn, not held by the handle: the
    // handle stays, so text drawn in turns of colours does not match the face
    // again for every turn.
    if (OnChange)
        OnChange(this);
}

HFONT TFont::GetHandle() {
    if (!m_Handle) {
        LOGFONT log;
        log.lfHeight = m_Height;
        log.lfWeight = (m_Style & fsBold) ? FW_BOLD : FW_NORMAL;
        log.lfItalic = (m_Style & fsItalic) != 0;
        log.lfUnderline = (m_Style & fsUnderline) != 0;
        log.lfStrikeOut = (m_Style & fsStrikeOut) != 0;
        log.lfFaceName = m_Name;
        m_Handle = CreateFontIndirect(log);
    }
    return m_Handle;
}

void TFont::Assign(TPersistent* source) {
    if (auto* font = dynamic_cast<TFont*>(source)) {
        if (font == this)
            return;
        m_Name = font->m_Name;
        m_Height = font->m_Height;
        m_Style = font->m_Style;
        m_Color = font->m_Color;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

}  // namespace Platform::Gdi
