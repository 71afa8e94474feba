#include "Browser/Pages/ConfigViewAssets.h"

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"

namespace {

// A glyph font drawn from the collection named glyphs; the GDI settings
// describe the same face for callers that measure by GDI.
TKivFont* MakeGlyphFont(TComponent* owner, const char* name, uint32_t color, const char* glyphs) {
    auto* font = new TKivFont(owner);
    font->SetName(name);
    font->GdiFont().SetName("Verdana");
    font->GdiFont().SetHeight(-16);
    font->GdiFont().SetColor(color);
    font->GdiColor = 0x000000;
    font->FontHeight = 20;
    font->AutoFontHeight = true;
    font->SetBitmaps(CreateAssetCollection(owner, glyphs));
    return font;
}

}  // namespace

TConfigViewAssets::TConfigViewAssets(TComponent* owner)
    : TComponent(owner),
      m_Bitmaps(CreateAssetCollection(this, "ConfigViewBitmaps")),
      m_Verdana12N(MakeGlyphFont(this, "Verdana12N", 0xA0A0A0, "Verdana12NBitmaps")),
      m_Verdana12NA(MakeGlyphFont(this, "Verdana12NA", 0xFFFFFF, "Verdana12NABitmaps")),
      m_Fonts(new TKivFonts(this)) {
    m_Bitmaps->SetName("Bitmaps");
    m_Fonts->SetName("Fonts");
    const bool active[] = {false, true, true, true, false, false};
    for (int32_t key = 0; key < 6; ++key) m_Fonts->SetFont(key, active[key] ? m_Verdana12NA : m_Verdana12N);
}
