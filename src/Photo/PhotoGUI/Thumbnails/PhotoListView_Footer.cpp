// TPhotoListFooter: the photo pane's footer, its buttons rearranged per
// display mode.

#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Photo/PhotoGUI/Thumbnails/PhotoListView.h"

namespace {

constexpr uint8_t AlignStart = 1, AlignCentre = 2, AlignEnd = 3, AlignFill = 4;
constexpr int NoText = 0;

// One button as the photo footer styles it: node alignment, width, caption
// and bitmap name, and where its state looks sit.
struct TPhotoButtonStyle {
    uint8_t Align;
    uint8_t ImageAlign;
    int32_t Width;
    int TextId;
    const char* BitmapName;
    uint8_t LookAlign;
    int32_t LookTop, LookLeft, LookRight;
};

// In the order of TMusicListFooter::EButton. Delete's looks are styled apart.
const TPhotoButtonStyle PhotoButtonStyles[TMusicListFooter::ButtonCount] = {
    {AlignEnd, AlignCentre, 60, int(TTextId::PaneShowList), "ShowList", AlignEnd, 27, 0, 0},
    {AlignEnd, AlignCentre, 60, int(TTextId::PaneHideList), "HideList", AlignStart, 27, 4, 0},
    {AlignStart, AlignCentre, 60, int(TTextId::PaneShowEdit), "ShowEdit", AlignEnd, 27, 0, 4},
    {AlignStart, AlignCentre, 60, int(TTextId::PaneHideEdit), "HideEdit", AlignStart, 27, 0, 0},
    {AlignCentre, AlignStart, 170, int(TTextId::PaneNew), "New", AlignStart, 29, 0, 0},
    {AlignEnd, AlignCentre, 80, NoText, "Delete", AlignFill, 0, 0, 0},
    {AlignCentre, AlignCentre, 80, int(TTextId::PaneHide), "Hide", AlignEnd, 32, 0, 0},
    // The alternative to Hide shows hidden entries again, under New's picture.
    {AlignCentre, AlignCentre, 80, int(TTextId::PaneShowHidden), "New", AlignEnd, 29, 0, 0},
};

void TakeOutChildren(TKivBitmap* node) {
    while (node->ChildCount() > 0) node->Children(node->ChildCount() - 1)->SetParent(nullptr);
}

}  // namespace

TPhotoListFooter::TPhotoListFooter(TKivObjects* objects) : TMusicListFooter(objects) {
    SetHeight(FooterHeight);
    DisableAlign();
    for (int32_t i = 0; i < ButtonCount; ++i) {
        const TPhotoButtonStyle& style = PhotoButtonStyles[i];
        const EButton which = EButton(i);
        TKivButton* button = Button(which);
        button->SetTransparent(true);
        button->SetAlign(style.Align, AlignFill);
        button->SetImageAlign(style.ImageAlign, AlignCentre);
        button->SetWidth(style.Width);
        button->SetCaption(style.TextId != NoText ? GetString(style.TextId) : std::string());
        button->SetBitmapName(style.BitmapName);
        if (which == EButton::New)
            button->SetPaddingLeft(15);
        for (int32_t s = 0; s < TKivButton::StateCount; ++s) {
            TKivBitmap* look = button->GetStateBitmap(s);
            if (which == EButton::Delete) {
                look->SetTransparent(true);
                look->SetSizeMode(smIndependent);
                look->SetPadding(40, 0, 0, 3);
                look->SetAlign(AlignFill, AlignFill);
                look->SetImageAlign(AlignCentre, AlignCentre);
            } else {
                look->SetAlign(style.LookAlign, AlignStart);
                look->SetMargins(style.LookLeft, style.LookTop, style.LookRight, 0);
            }
        }
    }
    Label()->SetAlign(AlignFill, AlignFill);
    Label()->SetImageAlign(AlignCentre, AlignCentre);
    Label()->SetVisible(false);
    EnableAlign();
    DisplayModeChanged(1);
}

void TPhotoListFooter::DisplayModeChanged(uint8_t mode) {
    TMusicListFooter::DisplayModeChanged(mode);
    if (IsDestroying() || !Label())
        return;
    DisableAlign();
    TakeOutChildren(this);
    if (IsTVMode()) {
        Label()->SetImageAlign(AlignCentre, AlignCentre);
        Label()->SetPaddingBottom(0);
        Label()->SetParent(this);
        ScrollUpButton()->SetParent(this);
    } else if (!EditFlag()) {
        Label()->SetImageAlign(AlignCentre, AlignEnd);
        Label()->SetPaddingBottom(5);
        TKivButton* hide = Button(AlternativeButton() ? EButton::Show : EButton::Hide);
        TKivButton* showEdit = Button(EButton::ShowEdit);
        switch (mode) {
            case 1:
                showEdit->SetParent(this);
                Button(EButton::ShowList)->SetParent(this);
                hide->SetMarginLeft(0);
                hide->SetParent(this);
                break;
            case 2:
                showEdit->SetParent(this);
                Button(EButton::HideList)->SetParent(this);
                hide->SetMarginLeft(0);
                hide->SetParent(this);
                break;
            case 3:
                // Hide keeps the place it has beside ShowEdit in the other modes.
                Button(EButton::HideList)->SetParent(this);
                hide->SetMarginLeft(showEdit->MarginLeft() + showEdit->Width());
                hide->SetParent(this);
                break;
            default:
                break;
        }
    } else if (mode == 3 && EditStage() < 2) {
        Button(EButton::HideEdit)->SetParent(this);
        Button(EButton::New)->SetParent(this);
        Button(EButton::Delete)->SetParent(this);
    }
    EnableAlign();
}
