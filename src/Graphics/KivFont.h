#pragma once
// Unit KivFont: TKivFont, text drawn from pre-rendered glyph images of a bitmap
// collection (glyph mode), or, without a collection, by the platform's GDI
// text with a class-library font (GDI mode). A layout (TKivTextRect) holds the
// lines and the placed glyphs of one text; PaintText copies them into a node.
//
// Glyphs are indexed by the Windows-1252 code of a character (the text is
// UTF-8; characters outside that code page become "?"). The glyph of a code is
// the collection's image named Prefix + name + Suffix (case ignored), where
// name is: the digit; "U" + letter for A-Z; "L" + upper-case letter for a-z;
// "C" + decimal code for 160-255; and for punctuation the names of the table
// below (GlyphName). Codes 0-31 and 127-159 have no glyph.
//
// Kerning rules, one per line: LEFT.RIGHT=VALUE with glyph names (without
// prefix and suffix) or "*" for every code, a non-zero integer value, ";"
// starting a comment; case and surrounding spaces are ignored. The value is
// added to the gap between a LEFT and a following RIGHT.
//
// Thread: main thread. GDI measuring and filling go through GdiLock.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivBitmap.h"
#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Strings.h"
#include "Platform/Gdi/TextEngine.h"

class TKivBitmaps;

// One placed glyph.
struct TKivGlyphRun {
    int32_t Gap = 0;  // from the previous glyph's right end: kerning plus character spacing
    int32_t X = 0;    // in the line
    int32_t Width = 0;
    int32_t Index = 0;  // 1-based position of the character in the text
    TKivBitmap* Glyph = nullptr;
};

// One line.
struct TKivTextBlock {
    int32_t X = 0;  // in the text rectangle
    int32_t Y = 0;
    int32_t Width = 0;   // right end of its last glyph
    int32_t Height = 0;  // the font height
    // The 1-based position of the character just before the first one scanned
    // for this line (0 for the first line); after a line feed, the position of
    // that first character itself.
    int32_t StartIndex = 0;
    std::vector<TKivGlyphRun> Runs;  // grown 128 entries at a time
    int32_t RunCount = 0;
};

// A laid-out text. In GDI mode only Text, Alignment, Width and Height are set.
struct TKivTextRect {
    std::string Text;
    uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FontTop = 0;
    int32_t FontHeight = 0;
    int32_t LineSpacing = 0;
    int32_t CharacterSpacing = 0;
    uint32_t KeyColor = 0;
    std::vector<TKivTextBlock> Lines;  // grown 64 entries at a time
    int32_t LineCount = 0;
};

class TKivFont : public TKivComponent {
public:
    explicit TKivFont(TComponent* owner = nullptr, TKivObjects* objects = nullptr);
    ~TKivFont() override;
    // SetBitmaps(nil) and tells the observers that the font goes.
    void BeforeDestruction() override;
    void Change() override;

    // The glyph name of a code ("" when it has none).
    static std::string GlyphName(uint8_t code);

    TKivBitmaps* GetBitmaps() const { return m_Bitmaps; }
    void SetBitmaps(TKivBitmaps* value);
    const std::string& GetPrefix() const { return m_Prefix; }
    void SetPrefix(const std::string& value);
    const std::string& GetSuffix() const { return m_Suffix; }
    void SetSuffix(const std::string& value);
    TStringList& Kerning() { return *m_Kerning; }
    void SetKerning(TStrings& value);
    Platform::Gdi::TFont& GdiFont() { return *m_GdiFont; }
    void SetGdiFont(Platform::Gdi::TFont& value);
    // The text background of GDI mode. Writing the field while a font is set
    // up tells nobody; SetGdiColor signals the change to the nodes showing it.
    uint32_t GdiColor = 0x00FFFFFF;
    void SetGdiColor(uint32_t value);
    int32_t GetGdiFontHeight() const { return m_GdiFontHeight; }
    void SetGdiFontHeight(int32_t value);
    const Platform::Gdi::TEXTMETRIC& TextMetric() const { return m_TextMetric; }

    int32_t FontTop = 0;
    int32_t FontHeight = 0;
    int32_t LineSpacing = 0;
    int32_t CharacterSpacing = 0;
    bool AutoFontHeight = true;

    TKivBitmap* Glyph(uint8_t code) const { return m_Glyphs[code].Image; }
    int32_t GetKerning(uint8_t previous, uint8_t current) const;

    void Assign(TPersistent* source) override;

    // WrapMode: 0 drop what does not fit, 1 wrap anywhere, 2 wrap at break
    // positions (spaces; after "*", ",", "-", ".", ":"), else anywhere.
    virtual void LayoutText(const std::string& text, uint8_t alignment, uint8_t wrapMode,
                            const std::string& ellipsis, int32_t maxWidth, int32_t maxHeight,
                            TKivTextRect& rect);
    // GDI mode only: one line shortened with an ellipsis; Rect.Text becomes
    // the text shown. With glyph bitmaps Rect is left untouched.
    virtual void LayoutSingleLine(const std::string& text, uint8_t alignment, int32_t maxWidth,
                                  int32_t maxHeight, TKivTextRect& rect);
    // LayoutText(text, alignment, 2, "...", unbounded) then PaintText.
    virtual void DrawText(TKivBitmap* target, const std::string& text, int32_t x, int32_t y,
                          uint8_t alignment);
    virtual void PaintText(TKivBitmap* target, const TKivTextRect& rect, int32_t x, int32_t y);
    virtual void PaintTextEx(TKivBitmap* target, const TKivTextRect& rect, int32_t x, int32_t y,
                             bool wordBreak);

    // The font's own observer list (font sets, nodes): change handlers after
    // every change (glyphs, kerning, GDI font, SetGdiColor), destroy handlers when it goes (Sender = this
    // font).
    TKivObjects& GetObservers() { return m_Observers; }

private:
    struct TGlyphEntry {
        TKivBitmap* Image = nullptr;
        std::vector<std::pair<uint8_t, int32_t>> Pairs;  // (previous code, adjustment)
    };
    void LoadGlyphs();
    void ParseKerning();
    void KerningChanged(TObject* sender);
    void GdiFontChanged(TObject* sender);
    void BitmapsChanged(TObject* sender);
    void BitmapsDestroyed(TObject* sender);
    void GdiLayout(const std::string& text, uint8_t alignment, int32_t maxWidth, int32_t maxHeight,
                   uint32_t format, TKivTextRect& rect);
    void GdiPaint(TKivBitmap* target, const TKivTextRect& rect, int32_t x, int32_t y, bool wordBreak);

    TKivBitmaps* m_Bitmaps = nullptr;  // not owned; observed
    std::array<TGlyphEntry, 256> m_Glyphs;
    std::unique_ptr<TStringList> m_Kerning;
    std::string m_Prefix;
    std::string m_Suffix;
    std::unique_ptr<Platform::Gdi::TFont> m_GdiFont;
    int32_t m_GdiFontHeight = 0;
    Platform::Gdi::TEXTMETRIC m_TextMetric;
    TKivObjects m_Observers{this};
    bool m_Destroyed = false;
};
