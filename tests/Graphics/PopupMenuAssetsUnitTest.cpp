// The pop-up's fonts and generated collections: every name at its size.

#include "Graphics/PopupMenuAssetsUnit.h"

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "Graphics/TextInputAssetsUnit.h"
#include "KivTest.h"

namespace {

class PopupMenuAssetsUnitTest : public KivTest {};

TEST_F(PopupMenuAssetsUnitTest, CollectionsHoldEveryNameAtItsSize) {
    TPopupMenuAssets assets(nullptr);
    struct {
        const char* Name;
        int32_t Width, Height;
    } icons[] = {{"CHECKBOXN", 20, 20},         {"CHECKBOXR", 20, 20}, {"CHECKBOXSELECTEDN", 20, 20},
                 {"CHECKBOXSELECTEDR", 20, 20}, {"DOTR", 9, 8},        {"DOTRA", 9, 8}};
    for (const auto& icon : icons) {
        TKivBitmap* image = assets.WarningFormButtonIcon()->Find(icon.Name);
        ASSERT_NE(image, nullptr) << icon.Name;
        EXPECT_EQ(image->ImageWidth(), icon.Width) << icon.Name;
        EXPECT_EQ(image->ImageHeight(), icon.Height) << icon.Name;
    }
    // Names are looked up without regard to case, as the tick box asks for them.
    EXPECT_NE(assets.WarningFormButtonIcon()->Find("CheckboxSelectedN"), nullptr);
    for (TKivBitmaps* glyphs : {assets.FrutigerNBitmaps(), assets.FrutigerNABitmaps()}) {
        EXPECT_EQ(glyphs->Count(), 191);
        for (int i = 0; i < glyphs->Count(); ++i)
            EXPECT_EQ(glyphs->Bitmaps(i)->ImageHeight(), 16) << glyphs->Names(i);
    }
    EXPECT_EQ(assets.FrutigerNA()->GetBitmaps(), assets.FrutigerNABitmaps());
    EXPECT_EQ(assets.FrutigerN()->GetBitmaps(), nullptr);
    EXPECT_EQ(assets.DeletePopUpIconText()->GdiFont().GetHeight(), -53);
    EXPECT_EQ(assets.ActiveTitleCaption()->FontHeight, 16);
}

TEST_F(PopupMenuAssetsUnitTest, TextInputArrows) {
    TTextInputAssets assets(nullptr);
    struct {
        const char* Name;
        int32_t Width, Height;
    } arrows[] = {{"up", 20, 12}, {"down", 20, 12}, {"left", 12, 19}, {"right", 12, 19}};
    for (const auto& arrow : arrows) {
        TKivBitmap* image = assets.Bitmaps()->Find(arrow.Name);
        ASSERT_NE(image, nullptr) << arrow.Name;
        EXPECT_EQ(image->ImageWidth(), arrow.Width) << arrow.Name;
        EXPECT_EQ(image->ImageHeight(), arrow.Height) << arrow.Name;
    }
}

}  // namespace
