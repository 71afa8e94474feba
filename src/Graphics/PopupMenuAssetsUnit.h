#pragma once
// Unit PopupMenuAssetsUnit: TPopupMenuAssets, the fonts and icons of the
// pop-up warning (and of the browser's delete confirmation). Glyph and icon
// images come from the generated collections FrutigerNBitmaps,
// FrutigerNABitmaps and WarningFormButtonIcon (assets/graphics/
// popupmenuassets.cat).
//
// Ownership: every font and collection is a component of the module.
// Thread: main thread.

#include "Platform/Classes/Component.h"

class TKivBitmaps;
class TKivFont;

class TPopupMenuAssets : public TComponent {
public:
    // Raises EResNotFound when a collection cannot be had.
    explicit TPopupMenuAssets(TComponent* owner);

    TKivFont* FrutigerN() const { return m_FrutigerN; }
    TKivBitmaps* FrutigerNBitmaps() const { return m_FrutigerNBitmaps; }
    TKivFont* FrutigerNA() const { return m_FrutigerNA; }
    TKivBitmaps* FrutigerNABitmaps() const { return m_FrutigerNABitmaps; }
    TKivFont* DeletePopUpText() const { return m_DeletePopUpText; }
    TKivFont* DeletePopUpTextHh() const { return m_DeletePopUpTextHh; }
    TKivFont* DeletePopUpIconText() const { return m_DeletePopUpIconText; }
    TKivFont* ActiveTitleCaption() const { return m_ActiveTitleCaption; }
    TKivBitmaps* WarningFormButtonIcon() const { return m_WarningFormButtonIcon; }

private:
    TKivFont* m_FrutigerN;
    TKivBitmaps* m_FrutigerNBitmaps;
    TKivFont* m_FrutigerNA;
    TKivBitmaps* m_FrutigerNABitmaps;
    TKivFont* m_DeletePopUpText;
    TKivFont* m_DeletePopUpTextHh;
    TKivFont* m_DeletePopUpIconText;
    TKivFont* m_ActiveTitleCaption;
    TKivBitmaps* m_WarningFormButtonIcon;
};
