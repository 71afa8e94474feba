#include "Graphics/KivFont.h"

#include <algorithm>
#include <climits>
#include <map>

#include "Graphics/KivBitmapGlobals.h"
#include "Graphics/KivBitmaps.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Text/TextUtils.h"

namespace {

const char* const PunctuationNames32[] = {"_SPACE",        "_BANG",          "_QUOTE_DOUBLE", "_HASH",
                                          "_DOLLAR",       "_PERCENT",       "_AND",          "_QUOTE_SINGLE",
                                          "_BRACKET_OPEN", "_BRACKET_CLOSE", "_MULTIPLY",     "_PLUS",
                                          "_COMMA",        "_MINUS",         "_DOT",          "_SLASH"};
const char* const PunctuationNames58[] = {"_COLON", "_SEMICOLON", "_LESS", "_EQUAL",
                                          "_MORE",  "_QUESTION",  "_AT"};
const char* const PunctuationNames91[] = {
    "_SQUARE_BRACKET_OPEN", "_BACKSLASH", "_SQUARE_BRACKET_CLOSE", "_HAT", "_UNDERSCORE", "_FUNNY_QUOTE"};
const char* const PunctuationNames123[] = {"_CURLY_BRACKET_OPEN", "_PIPE", "_CURLY_BRACKET_CLOSE", "_TILDE"};

constexpr size_t RunGrowth = 128;
constexpr size_t LineGrowth = 64;

void AppendRun(TKivTextBlock& line, const TKivGlyphRun& run) {
    if (line.Runs.size() == line.Runs.capacity())
        line.Runs.reserve(line.Runs.size() + RunGrowth);
    line.Runs.push_back(run);
    line.RunCount = static_cast<int32_t>(line.Runs.size());
}

void AppendLine(TKivTextRect& rect, TKivTextBlock&& line) {
    if (rect.Lines.size() == rect.Lines.capacity())
        rect.Lines.reserve(rect.Lines.size() + LineGrowth);
    rect.Lines.push_back(std::move(line));
    rect.LineCount = static_cast<int32_t>(rect.Lines.size());
}

int32_t RightEnd(const TKivTextBlock& line) {
    int32_t right = 0;
    for (const auto& run : line.Runs) right = std::max(right, run.X + run.Width);
    return right;
}

// Copies rows/columns of src into dst at (dx, dy), clipped to dst; keyed
// copies leave the key colour out.
void CopyGlyph(TKivBitmap* target, TKivBitmap* glyph, int32_t dx, int32_t dy, int32_t width, int32_t height,
               int32_t srcY, bool keyed, uint32_t key) {
    const TKivBitmapData& src = glyph->GetImageData();
    width = std::min(width, src.Width);
    height = std::min(height, src.Height - srcY);
    const TKivBitmapData& dst = target->GetWritableImageData();
    int32_t sx = 0;
    if (dx < 0) {
        sx -= dx;
        width += dx;
        dx = 0;
    }
    if (dy < 0) {
        srcY -= dy;
        height += dy;
        dy = 0;
    }
    width = std::min(width, dst.Width - dx);
    height = std::min(height, dst.Height - dy);
    if (width <= 0 || height <= 0)
        return;
    const TKivBlitRoutines* routines = target->Routines();
    if (routines && routines == glyph->Routines()) {
        if (keyed)
            routines->CopyKeyed(&dst, &src, dx, dy, width, height, sx, srcY, key);
        else
            routines->Copy(&dst, &src, dx, dy, width, height, sx, srcY);
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel = glyph->GetPixel(sx + x, srcY + y);
            if (!keyed || (pixel & 0xFFFFFF) != (key & 0xFFFFFF))
                target->SetPixel(dx + x, dy + y, pixel);
        }
}

}  // namespace

TKivFont::TKivFont(TComponent* owner, TKivObjects* objects)
    : TKivComponent(owner, objects),
      m_Kerning(std::make_unique<TStringList>()),
      m_GdiFont(std::make_unique<Platform::Gdi::TFont>()) {
    m_Kerning->OnChange = TNotifyEvent::Bind(this, &TKivFont::KerningChanged);
    m_GdiFont->OnChange = TNotifyEvent::Bind(this, &TKivFont::GdiFontChanged);
    GdiFontChanged(nullptr);
}

TKivFont::~TKivFont() {
    if (!m_Destroyed)
        TKivFont::BeforeDestruction();
}

void TKivFont::BeforeDestruction() {
    if (m_Destroyed)
        return;
    m_Destroyed = true;
    SetBitmaps(nullptr);
    m_Observers.OwnerDestroyed();
    TKivComponent::BeforeDestruction();
}

void TKivFont::Change() {
    TKivComponent::Change();
    if (GetUpdateCount() == 0 && !m_Destroyed)
        m_Observers.Notify(false);
}

std::string TKivFont::GlyphName(uint8_t code) {
    if (code >= '0' && code <= '9')
        return std::string(1, static_cast<char>(code));
    if (code >= 'A' && code <= 'Z')
        return std::string("U") + static_cast<char>(code);
    if (code >= 'a' && code <= 'z')
        return std::string("L") + static_cast<char>(code - 'a' + 'A');
    if (code >= 160)
        return "C" + std::to_string(code);
    if (code >= 32 && code <= 47)
        return PunctuationNames32[code - 32];
    if (code >= 58 && code <= 64)
        return PunctuationNames58[code - 58];
    if (code >= 91 && code <= 96)
        return PunctuationNames91[code - 91];
    if (code >= 123 && code <= 126)
        return PunctuationNames123[code - 123];
    return "";
}

// ---- properties ----

void TKivFont::SetBitmaps(TKivBitmaps* value) {
    if (value == m_Bitmaps)
        return;
    TNotifyEvent onChange = TNotifyEvent::Bind(this, &TKivFont::BitmapsChanged);
    TNotifyEvent onDestroy = TNotifyEvent::Bind(this, &TKivFont::BitmapsDestroyed);
    if (m_Bitmaps)
        m_Bitmaps->GetObservers().Remove(onChange, onDestroy);
    m_Bitmaps = value;
    if (m_Bitmaps)
        m_Bitmaps->GetObservers().Add(onChange, onDestroy);
    LoadGlyphs();
}

void TKivFont::BitmapsChanged(TObject*) {
    LoadGlyphs();
}

void TKivFont::BitmapsDestroyed(TObject*) {
    SetBitmaps(nullptr);
}

void TKivFont::SetPrefix(const std::string& value) {
    if (value == m_Prefix)
        return;
    m_Prefix = value;
    LoadGlyphs();
}

void TKivFont::SetSuffix(const std::string& value) {
    if (value == m_Suffix)
        return;
    m_Suffix = value;
    LoadGlyphs();
}

void TKivFont::SetKerning(TStrings& value) {
    m_Kerning->Assign(&value);
}

void TKivFont::SetGdiFont(Platform::Gdi::TFont& value) {
    m_GdiFont->Assign(&value);
}

void TKivFont::SetGdiColor(uint32_t value) {
    if (value == GdiColor)
        return;
    GdiColor = value;
    Change();
}

void TKivFont::SetGdiFontHeight(int32_t value) {
    m_GdiFont->SetHeight(value);
}

void TKivFont::GdiFontChanged(TObject*) {
    m_GdiFontHeight = m_GdiFont->GetHeight();
    TKivGdiLockGuard lock;
    Platform::Gdi::HDC dc = MeasureBitmap()->GetDC();
    Platform::Gdi::HFONT font = m_GdiFont->GetHandle();
    if (dc && font) {
        Platform::Gdi::TSelectObject select(dc, font);
        Platform::Gdi::GetTextMetrics(dc, m_TextMetric);
    }
    Change();
}

void TKivFont::Assign(TPersistent* source) {
    if (auto* font = dynamic_cast<TKivFont*>(source)) {
        if (font == this)
            return;
        // One change for the whole copy, not one per property.
        BeginUpdate();
        SetBitmaps(nullptr);
        m_GdiFont->Assign(font->m_GdiFont.get());
        GdiColor = font->GdiColor;
        SetPrefix(font->m_Prefix);
        SetSuffix(font->m_Suffix);
        FontTop = font->FontTop;
        FontHeight = font->FontHeight;
        LineSpacing = font->LineSpacing;
        CharacterSpacing = font->CharacterSpacing;
        AutoFontHeight = font->AutoFontHeight;
        SetBitmaps(font->m_Bitmaps);
        m_Kerning->Assign(font->m_Kerning.get());
        EndUpdate();
        return;
    }
    TKivComponent::Assign(source);
}

// ---- glyphs and kerning ----

void TKivFont::LoadGlyphs() {
    for (int code = 0; code < 256; ++code) {
        m_Glyphs[size_t(code)].Image = nullptr;
        if (!m_Bitmaps)
            continue;
        std::string name = GlyphName(static_cast<uint8_t>(code));
        if (!name.empty())
            m_Glyphs[size_t(code)].Image = m_Bitmaps->Find(m_Prefix + name + m_Suffix);
    }
    Change();
}

void TKivFont::KerningChanged(TObject*) {
    ParseKerning();
    Change();
}

void TKivFont::ParseKerning() {
    for (auto& glyph : m_Glyphs) glyph.Pairs.clear();
    std::map<std::string, int> codes;
    for (int code = 0; code < 256; ++code) {
        std::string name = GlyphName(static_cast<uint8_t>(code));
        if (!name.empty())
            codes.emplace(name, code);
    }
    auto resolve = [&](const std::string& name, std::vector<int>& out) {
        out.clear();
        if (name == "*") {
            for (int code = 0; code < 256; ++code) out.push_back(code);
            return true;
        }
        auto it = codes.find(name);
        if (it == codes.end())
            return false;
        out.push_back(it->second);
        return true;
    };
    std::vector<int> lefts, rights;
    for (int i = 0; i < m_Kerning->Count(); ++i) {
        std::string line = Trim(UpperCase(m_Kerning->Strings(i)));
        if (line.empty() || line[0] == ';')
            continue;
        size_t dot = line.find('.');
        if (dot == std::string::npos)
            continue;
        std::string left = Trim(line.substr(0, dot));
        std::string rest = line.substr(dot + 1);
        size_t eq = rest.find('=');
        if (eq == std::string::npos)
            continue;
        std::string right = Trim(rest.substr(0, eq));
        std::string valueText = Trim(rest.substr(eq + 1));
        if (left.empty() || right.empty() || valueText.empty())
            continue;
        char* end = nullptr;
        long value = std::strtol(valueText.c_str(), &end, 10);
        if (!end || *end != '\0' || value == 0 || value < INT32_MIN || value > INT32_MAX)
            continue;
        if (!resolve(left, lefts) || !resolve(right, rights))
            continue;
        for (int r : rights)
            for (int l : lefts) {
                auto& pairs = m_Glyphs[size_t(r)].Pairs;
                auto it =
                    std::find_if(pairs.begin(), pairs.end(), [l](const auto& p) { return p.first == l; });
                if (it != pairs.end())
                    it->second += static_cast<int32_t>(value);
                else
                    pairs.emplace_back(static_cast<uint8_t>(l), static_cast<int32_t>(value));
            }
    }
}

int32_t TKivFont::GetKerning(uint8_t previous, uint8_t current) const {
    for (const auto& pair : m_Glyphs[current].Pairs)
        if (pair.first == previous)
            return pair.second;
    return 0;
}

// ---- layout ----

void TKivFont::LayoutText(const std::string& text, uint8_t alignment, uint8_t wrapMode,
                          const std::string& ellipsis, int32_t maxWidth, int32_t maxHeight,
                          TKivTextRect& rect) {
    if (!m_Bitmaps) {
        GdiLayout(text, alignment, maxWidth, maxHeight,
                  Platform::Gdi::DT_WORDBREAK | Platform::Gdi::DT_NOPREFIX | Platform::Gdi::DT_END_ELLIPSIS,
                  rect);
        return;
    }
    rect.Text = text;
    rect.Alignment = alignment;
    rect.Width = 0;
    rect.Height = 0;
    rect.Lines.clear();
    rect.LineCount = 0;
    TKivBitmap* space = m_Glyphs[32].Image;
    if (maxWidth < 1 || maxHeight < 1 || !space)
        return;

    const int32_t glyphHeight = space->ImageHeight();
    if (AutoFontHeight || FontHeight > glyphHeight)
        FontHeight = glyphHeight;
    if (FontTop + FontHeight > glyphHeight)
        FontTop = glyphHeight - FontHeight;
    if (LineSpacing < -FontHeight)
        LineSpacing = -FontHeight;
    rect.KeyColor = space->GetPixel(0, FontTop);
    rect.FontHeight = FontHeight;
    rect.FontTop = FontTop;
    rect.LineSpacing = LineSpacing;
    rect.CharacterSpacing = CharacterSpacing;

    TKivTextBlock ellipsisLine;
    bool haveEllipsis = false;
    if (!ellipsis.empty()) {
        TKivTextRect alone;
        LayoutText(ellipsis, 0, 0, "", INT32_MAX, INT32_MAX, alone);
        if (alone.LineCount > 0) {
            ellipsisLine = alone.Lines[0];
            haveEllipsis = true;
        }
    }

    const std::string codes = Utf8ToWin1252(text);
    const auto count = static_cast<int32_t>(codes.size());
    TKivTextBlock line;
    line.Height = FontHeight;
    int32_t x = 0, previous = -1, previousWidth = 0, breakPosition = -1;
    bool skipSpaces = false, inSpace = false;
    auto newLine = [&](int32_t startIndex, bool skip) {
        AppendLine(rect, std::move(line));
        line = TKivTextBlock{};
        line.Height = FontHeight;
        line.StartIndex = startIndex;
        x = 0;
        previous = -1;
        previousWidth = 0;
        breakPosition = -1;
        inSpace = false;
        skipSpaces = skip;
    };

    for (int32_t i = 0; i < count; ++i) {
        const auto code = static_cast<uint8_t>(codes[size_t(i)]);
        if (code == 10) {
            newLine(i + 2, false);
            continue;
        }
        if (skipSpaces) {
            if (code == 32)
                continue;
            skipSpaces = false;
        }
        TKivBitmap* glyph = m_Glyphs[code].Image;
        if (!glyph || glyph->ImageHeight() != glyphHeight)
            continue;
        // The line's first character has no gap; a dropped one still counts
        // as the previous character.
        int32_t gap = 0;
        if (previous >= 0) {
            gap = GetKerning(static_cast<uint8_t>(previous), code) + CharacterSpacing;
            if (gap < -previousWidth)
                gap = -previousWidth;
        }
        const int32_t width = std::min(glyph->ImageWidth(), maxWidth);
        const int32_t runX = x + gap;
        if (code == 32) {
            if (!inSpace)
                breakPosition = line.RunCount;
            inSpace = true;
        } else {
            if (code == '*' || code == ',' || code == '-' || code == '.' || code == ':')
                breakPosition = line.RunCount + 1;
            inSpace = false;
        }
        if (runX + width > maxWidth) {
            if (wrapMode == 0) {
                previous = code;
                previousWidth = width;
                continue;
            }
            if (wrapMode == 2 && breakPosition >= 1 && breakPosition <= line.RunCount) {
                int32_t lastKept = line.Runs[size_t(breakPosition - 1)].Index;
                line.Runs.resize(size_t(breakPosition));
                line.RunCount = breakPosition;
                newLine(lastKept, true);
                i = lastKept - 1;
                continue;
            }
            if (line.RunCount == 0) {
                // Nothing to move: a glyph alone never overflows (its width is
                // capped), but a kerned start could; place it at the margin.
                AppendRun(line, TKivGlyphRun{0, 0, width, i + 1, glyph});
                x = width;
                previous = code;
                previousWidth = width;
                continue;
            }
            newLine(i, true);
            --i;
            continue;
        }
        AppendRun(line, TKivGlyphRun{gap, runX, width, i + 1, glyph});
        x = runX + width;
        previous = code;
        previousWidth = width;
    }
    if (line.RunCount > 0)
        AppendLine(rect, std::move(line));

    // Vertical fit.
    int64_t used = 0;
    int32_t kept = 0;
    for (; kept < rect.LineCount; ++kept) {
        TKivTextBlock& block = rect.Lines[size_t(kept)];
        int64_t next = used + block.Height + LineSpacing;
        if (next > maxHeight)
            break;
        block.Y = static_cast<int32_t>(used);
        used = next;
    }
    bool dropped = kept < rect.LineCount;
    rect.Lines.resize(size_t(kept));
    rect.LineCount = kept;
    rect.Height = used > 0 ? static_cast<int32_t>(used - LineSpacing) : 0;

    if (dropped && kept > 0 && haveEllipsis) {
        TKivTextBlock& last = rect.Lines[size_t(kept - 1)];
        int32_t ellipsisWidth = RightEnd(ellipsisLine);
        if (ellipsisWidth > maxWidth) {
            last.Runs.clear();
            last.RunCount = 0;
        } else {
            while (last.RunCount > 0 && RightEnd(last) + ellipsisWidth > maxWidth) {
                last.Runs.pop_back();
                last.RunCount = static_cast<int32_t>(last.Runs.size());
            }
            int32_t position = RightEnd(last);
            for (size_t j = 0; j < ellipsisLine.Runs.size(); ++j) {
                TKivGlyphRun run = ellipsisLine.Runs[j];
                run.Gap = j == 0 ? 0 : run.Gap;
                run.X = position + run.Gap;
                position = run.X + run.Width;
                AppendRun(last, run);
            }
        }
    }

    for (auto& block : rect.Lines) {
        block.Width = RightEnd(block);
        rect.Width = std::max(rect.Width, block.Width);
    }
    for (auto& block : rect.Lines) {
        if (alignment == 1)
            block.X = rect.Width - block.Width;
        else if (alignment == 2)
            block.X = (rect.Width - block.Width) / 2;
        else
            block.X = 0;
    }
}

void TKivFont::LayoutSingleLine(const std::string& text, uint8_t alignment, int32_t maxWidth,
                                int32_t maxHeight, TKivTextRect& rect) {
    if (m_Bitmaps)
        return;
    GdiLayout(text, alignment, maxWidth, maxHeight,
              Platform::Gdi::DT_NOPREFIX | Platform::Gdi::DT_END_ELLIPSIS | Platform::Gdi::DT_MODIFYSTRING,
              rect);
}

void TKivFont::GdiLayout(const std::string& text, uint8_t alignment, int32_t maxWidth, int32_t maxHeight,
                         uint32_t format, TKivTextRect& rect) {
    rect.Text = text;
    rect.Alignment = alignment;
    rect.Width = 0;
    rect.Height = 0;
    rect.Lines.clear();
    rect.LineCount = 0;
    if (text.empty() || maxWidth < 1 || maxHeight < 1)
        return;
    maxWidth = std::min(maxWidth, 32767);
    maxHeight = std::min(maxHeight, 32767);
    if (m_TextMetric.tmHeight > 0)
        maxHeight -= maxHeight % m_TextMetric.tmHeight;
    TKivGdiLockGuard lock;
    Platform::Gdi::HDC dc = MeasureBitmap()->GetDC();
    Platform::Gdi::HFONT font = m_GdiFont->GetHandle();
    if (!dc || !font)
        return;
    Platform::Gdi::TSelectObject select(dc, font);
    Platform::Gdi::RECT r{0, 0, maxWidth, maxHeight};
    std::string shown = text;
    Platform::Gdi::DrawTextEx(dc, shown, r, format | Platform::Gdi::DT_CALCRECT);
    if (format & Platform::Gdi::DT_MODIFYSTRING)
        rect.Text = shown;
    rect.Width = std::min(r.right - r.left, maxWidth);
    rect.Height = std::min(r.bottom - r.top, maxHeight);
}

// ---- painting ----

void TKivFont::DrawText(TKivBitmap* target, const std::string& text, int32_t x, int32_t y,
                        uint8_t alignment) {
    TKivTextRect rect;
    LayoutText(text, alignment, 2, "...", INT32_MAX, INT32_MAX, rect);
    PaintText(target, rect, x, y);
}

void TKivFont::PaintText(TKivBitmap* target, const TKivTextRect& rect, int32_t x, int32_t y) {
    if (!target)
        return;
    if (!m_Bitmaps) {
        GdiPaint(target, rect, x, y, true);
        return;
    }
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (rect.Width <= 0 || rect.Height <= 0)
        return;
    int32_t width = std::max(target->ImageWidth(), x + rect.Width);
    int32_t height = std::max(target->ImageHeight(), y + rect.Height);
    if (width != target->ImageWidth() || height != target->ImageHeight())
        target->SetImageSize(width, height);
    target->FillRect(Bounds(x, y, rect.Width, rect.Height), rect.KeyColor);
    for (const auto& line : rect.Lines) {
        for (const auto& run : line.Runs) {
            if (!run.Glyph)
                continue;
            if (run.Glyph->PixelFormat() != target->PixelFormat())
                run.Glyph->SetPixelFormat(target->PixelFormat());
            bool keyed = run.Gap < 0 || rect.LineSpacing < 0;
            CopyGlyph(target, run.Glyph, x + line.X + run.X, y + line.Y, run.Width, rect.FontHeight,
                      rect.FontTop, keyed, rect.KeyColor);
        }
    }
    target->Invalidate();
}

void TKivFont::PaintTextEx(TKivBitmap* target, const TKivTextRect& rect, int32_t x, int32_t y,
                           bool wordBreak) {
    if (m_Bitmaps)
        PaintText(target, rect, x, y);
    else if (target)
        GdiPaint(target, rect, x, y, wordBreak);
}

void TKivFont::GdiPaint(TKivBitmap* target, const TKivTextRect& rect, int32_t x, int32_t y, bool wordBreak) {
    using namespace Platform::Gdi;
    if (rect.Width <= 0 || rect.Height <= 0 || rect.Text.empty())
        return;
    RECT r{x, y, x + rect.Width, y + rect.Height};
    int32_t width = std::max(target->ImageWidth(), r.right);
    int32_t height = std::max(target->ImageHeight(), r.bottom);
    if (width != target->ImageWidth() || height != target->ImageHeight())
        target->SetImageSize(width, height);
    bool wasMemory = target->UsesMemoryStorage();
    target->GetWritableImageData();
    HDC dc = target->GetDC();
    if (dc) {
        {
            TKivGdiLockGuard lock;
            TBrush* brush = SharedBrush();
            brush->SetColor(GdiColor & 0xFFFFFF);
            FillRect(dc, &r, brush->GetHandle());
        }
        if (HFONT font = m_GdiFont->GetHandle()) {
            TSelectObject select(dc, font);
            SetTextColor(dc, m_GdiFont->GetColor());
            SetBkColor(dc, GdiColor & 0xFFFFFF);
            uint32_t format = (rect.Alignment == 1   ? DT_RIGHT
                               : rect.Alignment == 2 ? DT_CENTER
                                                     : DT_LEFT) |
                              DT_NOPREFIX | DT_END_ELLIPSIS | (wordBreak ? DT_WORDBREAK : 0);
            std::string text = rect.Text;
            Platform::Gdi::DrawTextEx(dc, text, r, format);
        }
    }
    if (wasMemory)
        target->SetStorage(1);
    target->Invalidate();
}
