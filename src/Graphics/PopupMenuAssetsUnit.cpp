#include "Graphics/PopupMenuAssetsUnit.h"

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"

namespace {

// The platform's highlight-text colour (white on the suite's desktops).
constexpr uint32_t HighlightTextColor = 0xFFFFFF;

TKivFont* MakeFont(TComponent* owner, const char* name, int32_t height, uint32_t color, uint32_t gdiColor,
                   int32_t fontHeight) {
    auto* font = new TKivFont(owner);
    font->SetName(name);
    font->GdiFont().SetName("Verdana");
    font->GdiFont().SetHeight(height);
    font->GdiFont().SetColor(color);
    font->GdiColor = gdiColor;
    font->FontHeight = fontHeight;
    font->AutoFontHeight = true;
    return font;
}

}  // namespace

TPopupMenuAssets::TPopupMenuAssets(TComponent* owner)
    : TComponent(owner),
      m_FrutigerN(MakeFont(this, "FrutigerN", -13, 0xA0A0A0, 0x3C3C3C, 16)),
      m_FrutigerNBitmaps(CreateAssetCollection(this, "FrutigerNBitmaps")),
      m_FrutigerNA(MakeFont(this, "FrutigerNA", -13, 0xFFFFFF, 0x3C3C3C, 16)),
      m_FrutigerNABitmaps(CreateAssetCollection(this, "FrutigerNABitmaps")),
      m_DeletePopUpText(MakeFont(this, "DeletePopUpText", -19, 0xA0A0A0, 0x3C3C3C, 0)),
      m_DeletePopUpTextHh(MakeFont(this, "DeletePopUpTextHh", -19, 0x000000, 0xFFFFFF, 0)),
      m_DeletePopUpIconText(MakeFont(this, "DeletePopUpIconText", -53, 0xA0A0A0, 0x3C3C3C, 0)),
      m_ActiveTitleCaption(MakeFont(this, "ActiveTitleCaption", -19, HighlightTextColor, 0x3C3C3C, 16)),
      m_WarningFormButtonIcon(CreateAssetCollection(this, "WarningFormButtonIcon")) {
    m_FrutigerNA->SetBitmaps(m_FrutigerNABitmaps);
}
