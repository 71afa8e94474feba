#pragma once
// Unit FontAssets: the font data module. Twenty fonts that draw through their
// GDI fonts, the eight glyph collections rendered at build time (no font uses
// them as its Bitmaps), and the sets the list views and browser forms take:
// ItemFonts, DisplayFonts and DisplayColors. Every font, collection and set is
// a component of the module, named as below, and ends with it.
//
// Colours are $BBGGRR. The face KivFontX is the suite's screen font (drawn
// with DejaVu Sans); "Arial Unicode MS" and "@Arial Unicode MS" fall back to
// DejaVu Sans in the text engine, as every face it does not know.
//
// Thread: main thread.

#include <array>
#include <cstdint>
#include <string>

#include "Platform/Classes/Component.h"

class TKivBitmaps;
class TKivColors;
class TKivFont;
class TKivFonts;

// The fonts of the module, in their stored order.
enum TFontAssetId : uint8_t {
    faVerdana10N,
    faVerdana8N,
    faFrutiger12N,
    faFrutiger12GN,
    faFrutiger12NA,
    faFrutiger12GNA,
    faFrutiger12D,
    faFrutiger12GD,
    faFlopN,
    faVerdana10GN,
    faVerdana10GrayN,
    faGrayVerdana10N,
    faGrayVerdana10GN,
    faFrutiger16,
    faVerdana10GrayOnDarkGray,
    faVerdana10WhiteOnDarkGray,
    faArial10N,
    faArial10GN,
    faArial10GrayN,
    faArial10UnderlineN,
    faArial10UnderlineGN,
    faVerdana8GR,
    FontAssetCount
};

// The glyph collections, in their stored order.
enum TGlyphAssetId : uint8_t {
    gaFrutiger12B,
    gaFrutiger12GB,
    gaGrayVerdana10NB,
    gaGrayVerdana10GNB,
    gaFrutiger16B,
    gaVerdana10GNB,
    gaVerdana10GrayNB,
    gaVerdana10NB,
    GlyphAssetCount
};

class TFontAssetsForm : public TComponent {
public:
    // Builds the stored fonts and sets, then runs DataModuleCreate. Raises
    // EResNotFound when a glyph collection cannot be had.
    explicit TFontAssetsForm(TComponent* owner);

    // The OnCreate handler: fills the sets and adjusts the fonts.
    void DataModuleCreate(TObject* sender);

    TKivFont* Font(TFontAssetId id) const { return m_Fonts[id]; }
    static const char* FontName(TFontAssetId id);
    TKivBitmaps* Glyphs(TGlyphAssetId id) const { return m_Glyphs[id]; }
    static const char* GlyphsName(TGlyphAssetId id);
    TKivFonts* ItemFonts() const { return m_ItemFonts; }
    TKivFonts* DisplayFonts() const { return m_DisplayFonts; }
    TKivColors* DisplayColors() const { return m_DisplayColors; }

private:
    // Owned as components.
    std::array<TKivFont*, FontAssetCount> m_Fonts{};
    std::array<TKivBitmaps*, GlyphAssetCount> m_Glyphs{};
    TKivFonts* m_ItemFonts = nullptr;
    TKivFonts* m_DisplayFonts = nullptr;
    TKivColors* m_DisplayColors = nullptr;
};
