#pragma once
// Unit PhotoViewAssets: TPhotoViewAssetsForm, the fonts and images of the
// full-screen photo view's chrome. Bitmaps holds the 29 hint and window
// button images (generated from assets/graphics/photoviewassets.cat as
// PhotoViewBitmaps); Frutiger12B the glyph images (PhotoViewGlyphs, 44 rows)
// that Frutiger12N and Frutiger12NA draw from, Arial bold -13 where a glyph
// is missing. DisplayFonts: keys 0-4 the five button states, 16 TextFont,
// 17 SmallTextFont, 18 TrackbarFont, 19 the normal font, 20 MessageFont,
// 21 SmallMessageFont.
//
// Colours are $BBGGRR. Ownership: every font, collection and set is a
// component of the module and ends with it. Thread: main thread.

#include "Platform/Classes/Component.h"

class TKivBitmaps;
class TKivFont;
class TKivFonts;

class TPhotoViewAssetsForm : public TComponent {
public:
    // Raises EResNotFound when a collection cannot be had.
    explicit TPhotoViewAssetsForm(TComponent* owner);

    TKivFont* Frutiger12N() const { return m_Frutiger12N; }
    TKivFont* Frutiger12NA() const { return m_Frutiger12NA; }
    TKivFonts* DisplayFonts() const { return m_DisplayFonts; }
    TKivBitmaps* Bitmaps() const { return m_Bitmaps; }
    TKivBitmaps* Frutiger12B() const { return m_Frutiger12B; }
    TKivFont* TextFont() const { return m_TextFont; }
    TKivFont* SmallTextFont() const { return m_SmallTextFont; }
    TKivFont* TrackbarFont() const { return m_TrackbarFont; }
    TKivFont* TrackbarSmallFont() const { return m_TrackbarSmallFont; }
    TKivFont* MessageFont() const { return m_MessageFont; }
    TKivFont* SmallMessageFont() const { return m_SmallMessageFont; }

private:
    TKivFont* m_Frutiger12N = nullptr;
    TKivFont* m_Frutiger12NA = nullptr;
    TKivFonts* m_DisplayFonts = nullptr;
    TKivBitmaps* m_Bitmaps = nullptr;
    TKivBitmaps* m_Frutiger12B = nullptr;
    TKivFont* m_TextFont = nullptr;
    TKivFont* m_SmallTextFont = nullptr;
    TKivFont* m_TrackbarFont = nullptr;
    TKivFont* m_TrackbarSmallFont = nullptr;
    TKivFont* m_MessageFont = nullptr;
    TKivFont* m_SmallMessageFont = nullptr;
};
