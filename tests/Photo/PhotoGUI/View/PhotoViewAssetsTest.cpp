// The photo view's asset module: every image of the chrome at its size (and
// no SQUARE), the glyph collection its two glyph fonts draw from, and the
// display font keys.

#include "Photo/PhotoGUI/View/PhotoViewAssets.h"

#include <initializer_list>
#include <string>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "KivTest.h"

namespace {

class PhotoViewAssetsTest : public KivTest {};

TEST_F(PhotoViewAssetsTest, BitmapsHoldEveryNameAtItsSizeAndNoSquare) {
    TPhotoViewAssetsForm assets(nullptr);
    struct TFamily {
        const char* Prefix;
        int32_t Width, Height;
        std::initializer_list<const char*> Suffixes;
    };
    const TFamily families[] = {
        {"ARROWUP", 9, 8, {"D", "R", "RA"}},
        {"ARROWDOWN", 9, 8, {"D", "R", "RA"}},
        {"ARROWLEFT", 8, 11, {"D", "R", "RA"}},
        {"ARROWRIGHT", 8, 11, {"D", "R", "RA"}},
        {"MINUS", 8, 8, {"D", "R", "RA"}},
        {"PLUS", 8, 8, {"D", "R", "RA"}},
        {"DOT", 9, 8, {"R", "RA"}},
        {"CLOSE", 14, 15, {"N", "R", "RA"}},
        {"MAXIMIZE", 14, 15, {"N", "R", "RA"}},
        {"MINIMIZE", 14, 15, {"N", "R", "RA"}},
    };
    int32_t count = 0;
    for (const auto& family : families)
        for (const char* suffix : family.Suffixes) {
            const std::string name = std::string(family.Prefix) + suffix;
            TKivBitmap* image = assets.Bitmaps()->Find(name);
            ASSERT_NE(image, nullptr) << name;
            EXPECT_EQ(image->ImageWidth(), family.Width) << name;
            EXPECT_EQ(image->ImageHeight(), family.Height) << name;
            ++count;
        }
    EXPECT_EQ(count, 29);
    EXPECT_EQ(assets.Bitmaps()->Count(), 29);
    EXPECT_EQ(assets.Bitmaps()->Find("SQUARED"), nullptr);
    // The header asks for "Close" and "Minimize": names match without regard to case.
    EXPECT_NE(assets.Bitmaps()->Find("CloseN"), nullptr);
}

TEST_F(PhotoViewAssetsTest, GlyphFontsAndDisplayFontKeys) {
    TPhotoViewAssetsForm assets(nullptr);
    TKivBitmaps* glyphs = assets.Frutiger12B();
    ASSERT_GT(glyphs->Count(), 0);
    for (int i = 0; i < glyphs->Count(); ++i)
        EXPECT_EQ(glyphs->Bitmaps(i)->ImageHeight(), 44) << glyphs->Names(i);
    for (uint8_t code :
         {uint8_t('0'), uint8_t('9'), uint8_t('a'), uint8_t('z'), uint8_t('@'), uint8_t('!'), uint8_t(':'),
          uint8_t(','), uint8_t('.'), uint8_t('-'), uint8_t('+'), uint8_t('"'), uint8_t(';'), uint8_t(' ')})
        EXPECT_NE(glyphs->Find(TKivFont::GlyphName(code)), nullptr) << int(code);
    EXPECT_EQ(assets.Frutiger12N()->GetBitmaps(), glyphs);
    EXPECT_EQ(assets.Frutiger12NA()->GetBitmaps(), glyphs);
    EXPECT_EQ(assets.Frutiger12N()->FontTop, 2);
    EXPECT_EQ(assets.Frutiger12NA()->FontTop, 17);
    TKivFonts* fonts = assets.DisplayFonts();
    struct {
        int32_t Key;
        TKivFont* Font;
    } keys[] = {{0, assets.Frutiger12N()},    {1, assets.Frutiger12NA()},     {2, assets.Frutiger12N()},
                {3, assets.Frutiger12NA()},   {4, assets.Frutiger12N()},      {16, assets.TextFont()},
                {17, assets.SmallTextFont()}, {18, assets.TrackbarFont()},    {19, assets.Frutiger12N()},
                {20, assets.MessageFont()},   {21, assets.SmallMessageFont()}};
    for (const auto& k : keys) EXPECT_EQ(fonts->Font(k.Key), k.Font) << k.Key;
    EXPECT_EQ(assets.MessageFont()->GdiFont().GetHeight(), -19);
    EXPECT_EQ(assets.SmallMessageFont()->GdiFont().GetHeight(), -13);
}

}  // namespace
