#include "Photo/PhotoGUI/View/PhotoViewAssets.h"

#include <initializer_list>
#include <utility>

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "Platform/Classes/Strings.h"

namespace {

using Platform::Gdi::fsBold;

TKivFont* MakeFont(TComponent* owner, const char* name, const char* face, int32_t height, uint8_t style,
                   uint32_t color) {
    auto* font = new TKivFont(owner);
    font->SetName(name);
    Platform::Gdi::TFont& gdi = font->GdiFont();
    gdi.SetName(face);
    gdi.SetHeight(height);
    gdi.SetColor(color);
    gdi.SetStyle(style);
    // Text is drawn on this colour: the view's bars are black, and the white
    // default hid the white captions in a white box.
    font->GdiColor = 0;
    return font;
}

// A font drawn from the glyph collection, its band starting at fontTop.
TKivFont* MakeGlyphFont(TComponent* owner, const char* name, TKivBitmaps* glyphs, uint32_t color,
                        int32_t fontTop) {
    TKivFont* font = MakeFont(owner, name, "Arial", -13, fsBold, color);
    font->FontTop = fontTop;
    font->FontHeight = 12;
    font->AutoFontHeight = false;
    font->CharacterSpacing = 2;
    TStringList kerning;
    for (const char* line : {"ua.*=-1", "ur.*=-1", "uc.*=-1", "ut.*=-1", "ua.uy=-2", "uy.ua=-2"})
        kerning.Add(line);
    font->SetKerning(kerning);
    font->SetBitmaps(glyphs);
    return font;
}

}  // namespace

TPhotoViewAssetsForm::TPhotoViewAssetsForm(TComponent* owner) : TComponent(owner) {
    m_Bitmaps = CreateAssetCollection(this, "PhotoViewBitmaps");
    m_Frutiger12B = CreateAssetCollection(this, "PhotoViewGlyphs");
    m_Frutiger12N = MakeGlyphFont(this, "Frutiger12N", m_Frutiger12B, 0xA0A0A0, 2);
    m_Frutiger12NA = MakeGlyphFont(this, "Frutiger12NA", m_Frutiger12B, 0xFFFFFF, 17);
    m_TextFont = MakeFont(this, "TextFont", "Verdana", -19, 0, 0xFFFFFF);
    m_SmallTextFont = MakeFont(this, "SmallTextFont", "Arial", -16, fsBold, 0xFFFFFF);
    m_TrackbarFont = MakeFont(this, "TrackbarFont", "Verdana", -19, 0, 0x969696);
    m_TrackbarSmallFont = MakeFont(this, "TrackbarSmallFont", "Arial", -16, fsBold, 0x969696);
    m_MessageFont = MakeFont(this, "MessageFont", "Verdana", -19, 0, 0x0032FF);
    m_SmallMessageFont = MakeFont(this, "SmallMessageFont", "Arial", -13, fsBold, 0x0032FF);
    m_DisplayFonts = new TKivFonts(this);
    m_DisplayFonts->SetName("DisplayFonts");
    for (auto [key, font] : std::initializer_list<std::pair<int32_t, TKivFont*>>{{0, m_Frutiger12N},
                                                                                 {1, m_Frutiger12NA},
                                                                                 {2, m_Frutiger12N},
                                                                                 {3, m_Frutiger12NA},
                                                                                 {4, m_Frutiger12N},
                                                                                 {16, m_TextFont},
                                                                                 {17, m_SmallTextFont},
                                                                                 {18, m_TrackbarFont},
                                                                                 {19, m_Frutiger12N},
                                                                                 {20, m_MessageFont},
                                                                                 {21, m_SmallMessageFont}})
        m_DisplayFonts->SetFont(key, font);
}
