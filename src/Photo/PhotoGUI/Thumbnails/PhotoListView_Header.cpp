// TPhotoListHeader: the photo pane's header.

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/KivFonts.h"
#include "Photo/PhotoGUI/Thumbnails/PhotoListView.h"

namespace {

constexpr uint8_t AlignNone = 0, AlignStart = 1, AlignCentre = 2, AlignFill = 4;
// The selector's looks that sit centred (the sixth, disabled, keeps its own).
constexpr int32_t CentredSelectorLooks = 5;

void TakeOutChildren(TKivBitmap* node) {
    while (node->ChildCount() > 0) node->Children(node->ChildCount() - 1)->SetParent(nullptr);
}

}  // namespace

TPhotoListHeader::TPhotoListHeader(TKivObjects* objects) : TMusicListHeader(objects) {
    SetHeight(HeaderHeight);
    DisableAlign();

    TKivButton* selector = ViewSelector();
    selector->SetTransparent(true);
    selector->SetAlign(AlignStart, AlignFill);
    selector->SetImageAlign(AlignStart, AlignCentre);
    selector->SetMarginLeft(12);
    selector->SetWidth(12);
    selector->SetBitmapName("ViewNext");
    for (int32_t i = 0; i < CentredSelectorLooks; ++i) {
        TKivBitmap* look = selector->GetStateBitmap(i);
        look->SetAlign(AlignCentre, AlignCentre);
        look->SetImageAlign(AlignCentre, AlignCentre);
    }

    TMusicViewIcon* icon = ViewIcon();
    icon->SetTransparent(true);
    icon->SetAlign(AlignStart, AlignFill);
    icon->SetImageAlign(AlignNone, AlignCentre);
    icon->SetImageLeft(-1);
    icon->SetSizeMode(smBoundsFollowImage);

    TKivLabel* caption = CaptionLabel();
    caption->SetTransparent(true);
    caption->SetAlign(AlignFill, AlignFill);
    caption->SetImageAlign(AlignStart, AlignCentre);
    caption->SetTextWidth(-1);
    caption->SetTextHeight(-1);
    caption->SetCaption("");
    // The capacity text fills the same room after the caption: drawn opaque
    // it would hide every caption letter right of the view icon.
    CapacityLabel()->SetTransparent(true);

    m_StatusLabel = new TKivLabel();
    m_StatusLabel->SetTransparent(true);
    m_StatusLabel->SetAlign(AlignFill, AlignFill);
    m_StatusLabel->SetImageAlign(AlignCentre, AlignNone);
    m_StatusLabel->SetImageTop(Height() - StatusBottomOffset);
    m_StatusLabel->SetImageWidth(StatusImageWidth);
    m_StatusLabel->SetVisible(false);
    m_StatusLabel->SetParent(this);

    EnableAlign();
    DisplayModeChanged(1);
}

TPhotoListHeader::~TPhotoListHeader() {
    TPhotoListHeader::BeforeDestruction();
}

void TPhotoListHeader::BeforeDestruction() {
    // The label is out of the tree in the TV presentation: free it here
    // rather than leave it to the tree.
    TKivLabel* doomed = m_StatusLabel;
    m_StatusLabel = nullptr;
    TObject::Free(doomed);
    TMusicListHeader::BeforeDestruction();
}

std::string TPhotoListHeader::GetViewName(uint8_t view) const {
    return view < ViewCount ? ViewNames[view] : "";
}

void TPhotoListHeader::DisplayModeChanged(uint8_t mode) {
    TMusicListHeader::DisplayModeChanged(mode);
    if (IsDestroying() || !m_StatusLabel)
        return;
    DisableAlign();
    TakeOutChildren(this);
    CaptionLabel()->SetMarginLeft(-12);
    CaptionLabel()->SetImageAlign(AlignStart, AlignCentre);
    ViewIcon()->SetVisible(true);
    ViewIcon()->SetState(1);
    ViewIcon()->SetMarginLeft(0);
    if (!IsTVMode()) {
        ViewSelector()->SetParent(this);
        m_StatusLabel->SetParent(this);
    }
    ViewIcon()->SetParent(this);
    CaptionLabel()->SetParent(this);
    CapacityLabel()->SetParent(this);
    ApplyBitmaps(Bitmaps());
    EnableAlign();
}

void TPhotoListHeader::ApplyFonts(TKivFonts* value) {
    TMusicListHeader::ApplyFonts(value);
    if (value && !IsDestroying() && m_StatusLabel)
        m_StatusLabel->SetFont(value->Font(FontStatus));
}
