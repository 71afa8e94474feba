#pragma once
// Unit ConfigViewAssets: TConfigViewAssets, the looks of the settings page:
// the glyph fonts Verdana12N (rows without the focus) and Verdana12NA (the
// focused row, and the page caption), the font set Fonts keyed by button
// state (0 N, 1 NA, 2 R, 3 RA, 4 RG, 5 D; the row's states N, NA, NA, NA, N,
// N), and the collection Bitmaps with the on/off looks "ItemOkN", "ItemOkNA",
// "ItemCancelN", "ItemCancelNA" (32 x 32) and the row buttons' looks
// "ItemCaptionN", "ItemCaptionNA" (4 x 30), "ItemValueN", "ItemValueNA"
// (24 x 20). Generated from assets/graphics/configviewassets.cat.
//
// Ownership: every font, set and collection is a component of the module.
// Thread: main thread.

#include "Platform/Classes/Component.h"

class TKivBitmaps;
class TKivFont;
class TKivFonts;

class TConfigViewAssets : public TComponent {
public:
    // Raises EResNotFound when a collection cannot be had.
    explicit TConfigViewAssets(TComponent* owner);

    TKivBitmaps* Bitmaps() const { return m_Bitmaps; }
    TKivFonts* Fonts() const { return m_Fonts; }
    TKivFont* Verdana12N() const { return m_Verdana12N; }
    TKivFont* Verdana12NA() const { return m_Verdana12NA; }

private:
    TKivBitmaps* m_Bitmaps;
    TKivFont* m_Verdana12N;
    TKivFont* m_Verdana12NA;
    TKivFonts* m_Fonts;
};
