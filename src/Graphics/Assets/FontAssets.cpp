#include "Graphics/Assets/FontAssets.h"

#include <initializer_list>
#include <utility>

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/Assets/FontManager.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"

namespace {

using Platform::Gdi::fsBold;
using Platform::Gdi::fsUnderline;

enum TKerning : uint8_t { kNone, kK1, kK2, kK3 };

struct TStoredFont {
    const char* Name;
    const char* Face;
    int32_t Height;
    uint32_t Color;
    uint8_t Style;
    uint32_t GdiColor;
    int32_t FontTop;
    int32_t FontHeight;
    bool AutoFontHeight;
    int32_t CharacterSpacing;
    TKerning Kerning;
    int EmptyLines;  // blank lines stored after the kerning rules
};

// In the order of TFontAssetId.
constexpr TStoredFont StoredFonts[FontAssetCount] = {
    {"Verdana10N", "KivFontX", -19, 0xFFFFFF, 0, 0x000000, 0, 23, true, 1, kK1, 0},
    {"Verdana8N", "KivFontX", -11, 0xC0C0C0, 0, 0x000000, 0, 0, true, 0, kNone, 0},
    {"Frutiger12N", "Arial", -12, 0xA0A0A0, fsBold, 0x000000, 2, 12, false, 2, kK2, 0},
    {"Frutiger12GN", "Arial", -12, 0xA0A0A0, fsBold, 0x000000, 2, 12, false, 2, kK2, 0},
    {"Frutiger12NA", "Arial", -12, 0xFFFFFF, fsBold, 0x000000, 17, 12, false, 2, kK2, 0},
    {"Frutiger12GNA", "Arial", -12, 0xFFFFFF, fsBold, 0x000000, 17, 12, false, 2, kK2, 0},
    {"Frutiger12D", "KivFontX", -12, 0x404040, fsBold, 0x000000, 32, 12, false, 2, kK2, 0},
    {"Frutiger12GD", "Arial", -12, 0x404040, fsBold, 0x000000, 32, 12, false, 2, kK2, 0},
    {"FlopN", "KivFontX", -11, 0xC8C8C8, 0, 0x646464, 0, 11, true, 0, kNone, 0},
    {"Verdana10GN", "KivFontX", -19, 0xFFFFFF, 0, 0x464646, 0, 23, true, 1, kK1, 2},
    {"Verdana10GrayN", "KivFontX", -19, 0xFFFFFF, 0, 0x3C3C3C, 0, 23, true, 1, kK1, 2},
    {"GrayVerdana10N", "KivFontX", -13, 0x707070, 0, 0x000000, 0, 16, true, 0, kK3, 0},
    {"GrayVerdana10GN", "KivFontX", -13, 0x707070, 0, 0x464646, 0, 16, true, 0, kK3, 1},
    {"Frutiger16", "KivFontX", -21, 0xFFFFFF, 0, 0x000000, 0, 25, true, 2, kNone, 0},
    {"Verdana10GrayOnDarkGray", "KivFontX", -13, 0xA0A0A0, 0, 0x3C3C3C, 0, 23, true, 0, kNone, 0},
    {"Verdana10WhiteOnDarkGray", "KivFontX", -13, 0xFFFFFF, 0, 0x3C3C3C, 0, 23, true, 0, kNone, 0},
    {"Arial10N", "Arial Unicode MS", -17, 0xFFFFFF, 0, 0x000000, 0, 23, true, 1, kK1, 0},
    {"Arial10GN", "Arial Unicode MS", -17, 0xFFFFFF, 0, 0x464646, 0, 23, true, 1, kK1, 2},
    {"Arial10GrayN", "Arial Unicode MS", -17, 0xFFFFFF, 0, 0x3C3C3C, 0, 23, true, 1, kK1, 2},
    {"Arial10UnderlineN", "Arial Unicode MS", -17, 0xFFFFFF, fsUnderline, 0x000000, 0, 23, true, 1, kK1, 0},
    {"Arial10UnderlineGN", "Arial Unicode MS", -17, 0xFFFFFF, fsUnderline, 0x464646, 0, 23, true, 1, kK1, 2},
    {"Verdana8GR", "@Arial Unicode MS", -12, 0x0000FF, 0, 0x464646, 0, 16, true, 1, kK1, 0},
};

constexpr const char* GlyphNames[GlyphAssetCount] = {
    "Frutiger12B", "Frutiger12GB", "GrayVerdana10NB", "GrayVerdana10GNB",
    "Frutiger16B", "Verdana10GNB", "Verdana10GrayNB", "Verdana10NB",
};

const std::initializer_list<const char*> K1 = {"*._colon = 1", "lp.lq = -1", "lr.ls = -1", "lm.ls = -1",
                                               "lt.ls = -1",   "lr.le = -1", "la.ly = -1", "ll.lb = 1",
                                               "uf.lo = -1",   "li.ls = -1", "ls.lt = -1"};
const std::initializer_list<const char*> K2 = {"ua.*=-1", "ur.*=-1",  "uc.*=-1",
                                               "ut.*=-1", "ua.uy=-2", "uy.ua=-2"};

void StoreKerning(TKivFont& font, TKerning kerning, int emptyLines) {
    TStringList lines;
    if (kerning == kK1)
        for (const char* line : K1) lines.Add(line);
    if (kerning == kK2 || kerning == kK3)
        for (const char* line : K2) lines.Add(line);
    if (kerning == kK3)
        lines.Delete(0);
    for (int i = 0; i < emptyLines; ++i) lines.Add("");
    font.SetKerning(lines);
}

}  // namespace

const char* TFontAssetsForm::FontName(TFontAssetId id) {
    return StoredFonts[id].Name;
}

const char* TFontAssetsForm::GlyphsName(TGlyphAssetId id) {
    return GlyphNames[id];
}

TFontAssetsForm::TFontAssetsForm(TComponent* owner) : TComponent(owner) {
    for (int i = 0; i < FontAssetCount; ++i) {
        const TStoredFont& stored = StoredFonts[i];
        auto* font = new TKivFont(this);
        m_Fonts[static_cast<size_t>(i)] = font;
        font->SetName(stored.Name);
        Platform::Gdi::TFont& gdi = font->GdiFont();
        gdi.SetName(stored.Face);
        gdi.SetHeight(stored.Height);
        gdi.SetColor(stored.Color);
        gdi.SetStyle(stored.Style);
        font->GdiColor = stored.GdiColor;
        font->FontTop = stored.FontTop;
        font->FontHeight = stored.FontHeight;
        font->AutoFontHeight = stored.AutoFontHeight;
        font->CharacterSpacing = stored.CharacterSpacing;
        font->LineSpacing = 0;
        StoreKerning(*font, stored.Kerning, stored.EmptyLines);
    }
    for (int i = 0; i < GlyphAssetCount; ++i)
        m_Glyphs[static_cast<size_t>(i)] = CreateAssetCollection(this, GlyphNames[i]);

    m_ItemFonts = new TKivFonts(this);
    m_ItemFonts->SetName("ItemFonts");
    for (int key = 0; key <= 4; ++key) m_ItemFonts->SetFont(key, Font(faVerdana8N));
    m_DisplayFonts = new TKivFonts(this);
    m_DisplayFonts->SetName("DisplayFonts");
    for (auto [key, id] : {std::pair{0, faFrutiger12N},
                           {1, faFrutiger12NA},
                           {2, faFrutiger12N},
                           {3, faFrutiger12NA},
                           {4, faFrutiger12N}})
        m_DisplayFonts->SetFont(key, Font(id));
    m_DisplayColors = new TKivColors(this);
    m_DisplayColors->SetName("DisplayColors");
    for (int key = 0; key <= 4; ++key) m_DisplayColors->SetColor(key, 0);

    DataModuleCreate(this);
}

void TFontAssetsForm::DataModuleCreate(TObject* /*sender*/) {
    for (auto [key, id] : {std::pair{5, faFrutiger12D},
                           {17, faFrutiger12GN},
                           {18, faFrutiger12GNA},
                           {19, faFrutiger12GD},
                           {26, faVerdana10N},
                           {27, faVerdana10GN},
                           {28, faVerdana10GrayN},
                           {47, faVerdana10GrayOnDarkGray},
                           {46, faVerdana10WhiteOnDarkGray},
                           {37, faFrutiger16},
                           {51, faVerdana8GR},
                           {48, faGrayVerdana10N},
                           {49, faGrayVerdana10GN}})
        m_DisplayFonts->SetFont(key, Font(id));
    m_ItemFonts->SetFont(36, Font(faFlopN));

    for (int key : {0, 2, 4}) m_DisplayColors->SetColor(key, 0x808080);
    for (int key : {1, 3}) m_DisplayColors->SetColor(key, 0xFFFFFF);
    for (int key = 16; key <= 20; ++key) m_DisplayColors->SetColor(key, 0);
    m_DisplayColors->SetColor(21, 0x404040);
    m_DisplayColors->SetColor(22, 0x656565);
    m_DisplayColors->SetColor(23, 0x3C3C3C);

    Font(faVerdana10GrayN)->GdiColor = m_DisplayColors->Color(23);
    Font(faVerdana10GN)->GdiColor = 0x464646;

    TKivFont* verdana8 = Font(faVerdana8N);
    verdana8->GdiFont().SetColor(0xC0C0C0);
    verdana8->GdiFont().SetHeight(FontHeightOfPoints(14));
    verdana8->GdiFont().SetStyle(0);
    verdana8->GdiColor = 0;
    TKivFont* flop = Font(faFlopN);
    flop->GdiFont().SetColor(0xC8C8C8);
    flop->GdiFont().SetHeight(FontHeightOfPoints(10));
    flop->GdiFont().SetStyle(fsBold);
    flop->GdiColor = 0x646464;
}
