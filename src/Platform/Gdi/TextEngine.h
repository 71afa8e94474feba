#pragma once
// The GDI text engine on FreeType and fontconfig: fonts by face, height and
// style, their metrics, and DrawTextEx / TextOut / GetTextExtentPoint32 into
// the bitmap selected in a DC (through the seam of GdiText.h).
//
// Faces: the suite's Windows faces map to installed ones ("Verdana" and
// "Tahoma" to DejaVu Sans, "Arial" and "MS Sans Serif" to Liberation Sans,
// then DejaVu Sans); fontconfig picks the closest file. A style the file does
// not have (bold, italic) is synthesised.
//
// DrawTextEx, as the suite uses it:
//   lines      break at "\n" ("\r\n" counts as one) unless DT_SINGLELINE;
//   DT_WORDBREAK  words wrap at spaces to the rectangle's width; a word wider
//              than the line stays whole and is cut (or ellipsised);
//   DT_END_ELLIPSIS  a line wider than the rectangle ends in "..."; when lines
//              are left out at the bottom, the last line shown ends in "..."
//              too (not with DT_CALCRECT, which measures every line);
//   DT_CALCRECT  rect.right/bottom become the extent of the text, no drawing;
//   DT_MODIFYSTRING  text becomes what is shown (with its ellipsis);
//   DT_LEFT / DT_CENTER / DT_RIGHT  per line; lines start at rect.top;
//   without DT_NOPREFIX "&x" shows "x" and "&&" shows "&".
// Drawing is clipped to the rectangle and the bitmap, blends the DC's text
// colour by glyph coverage and, in OPAQUE mode, first fills each line's text
// box with the background colour. The answer is the height of the lines.
//
// Thread: main thread (FreeType's library and the glyph caches are not locked).

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/Method.h"
#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Gdi/GdiText.h"

namespace Platform::Gdi {

inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;

struct LOGFONT {
    // Negative: character height (em) in pixels; positive: cell height
    // (ascent + descent); 0: the default of 11 pixels em.
    int32_t lfHeight = 0;
    int32_t lfWeight = FW_NORMAL;
    bool lfItalic = false;
    bool lfUnderline = false;
    bool lfStrikeOut = false;
    std::string lfFaceName;
};

struct TEXTMETRIC {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    bool tmItalic = false;
};

// A font object (select it into a DC; free it with DeleteObject). Installs the
// engine on first use. nullptr when no font file can be found or loaded.
HFONT CreateFontIndirect(const LOGFONT& font);
// The metrics of the font selected in dc (the default font when none is).
bool GetTextMetrics(HDC dc, TEXTMETRIC& metrics);
// The font file a face and style resolve to (diagnostics and tests).
std::string ResolveFontFile(const std::string& face, bool bold, bool italic);
// Installs the engine with SetTextEngine when none is installed.
void InstallTextEngine();

// The class library's font: face, height, style and colour, with a change
// event and a font handle made on demand (owned; remade after a change of
// face, height or style; the colour is applied at drawing).
enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TFont : public TPersistent {
public:
    TFont() = default;
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& value);
    // Negative: character height in pixels; positive: cell height.
    int32_t GetHeight() const { return m_Height; }
    void SetHeight(int32_t value);
    uint8_t GetStyle() const { return m_Style; }
    void SetStyle(uint8_t value);
    COLORREF GetColor() const { return m_Color; }
    void SetColor(COLORREF value);
    // nullptr when no font file serves the face.
    HFONT GetHandle();
    void Assign(TPersistent* source) override;

    TNotifyEvent OnChange;

private:
    void Changed();

    std::string m_Name = "MS Sans Serif";
    int32_t m_Height = -11;
    uint8_t m_Style = 0;
    COLORREF m_Color = 0;
    HFONT m_Handle = nullptr;
    std::vector<HFONT> m_Retired;  // replaced while still selected somewhere
};

}  // namespace Platform::Gdi
