#include "Photo/KivPhotoInfo/KivMusicInfoBody.h"

#include "Graphics/KivButton.h"
#include "Graphics/KivFonts.h"
#include "Photo/KivPhotoInfo/KivInfoAlign.h"

using namespace KivInfoAlign;

namespace {

constexpr int32_t BodyFont = 0;
constexpr int32_t BodyCaptionFont = 19;

}  // namespace

// ------------------------------------------------------------------- body

TKivMusicInfoBodyClass::TKivMusicInfoBodyClass(TKivObjects* objects) : TPresentKivDarkenBitmap(objects) {
    SetColor(0);
    m_RowColumn = new TKivBitmap();
    m_RowColumn->SetTransparent(true);
    m_RowColumn->SetAlign(AlignFill, AlignFill);
    m_RowColumn->SetParent(this);
    m_CaptionLabel = new TKivLabel();
    m_CaptionLabel->SetColor(0);
    m_CaptionLabel->SetAlign(AlignFill, AlignStart);
    m_CaptionLabel->SetImageAlign(AlignCentre, AlignCentre);
    m_CaptionLabel->SetMargins(8, 0, 8, 0);
    m_CaptionLabel->SetHeight(CaptionHeight);
    m_CaptionLabel->SetTextWidth(-1);
    m_CaptionLabel->SetTextHeight(-1);
    m_CaptionLabel->SetParent(m_RowColumn);
}

TKivMusicInfoBodyClass::~TKivMusicInfoBodyClass() {
    FreeParts();
}

void TKivMusicInfoBodyClass::BeforeDestruction() {
    TPresentKivDarkenBitmap::BeforeDestruction();
    FreeParts();
}

void TKivMusicInfoBodyClass::FreeParts() {
    while (!m_Items.empty()) {
        TKivMusicInfoItem* item = m_Items.back();
        m_Items.pop_back();
        TObject::Free(item);
    }
    FreeAndNil(m_Filler);
    FreeAndNil(m_CaptionLabel);
    FreeAndNil(m_RowColumn);
}

void TKivMusicInfoBodyClass::AddItem(TKivMusicInfoItem* item) {
    if (!item || !m_RowColumn)
        return;
    item->SetAlign(AlignFill, AlignStart);
    item->SetHeight(TKivMusicInfoItem::RowHeight);
    item->SetParent(m_RowColumn);
    item->SetPresent(Present());
    m_Items.push_back(item);
    // The filler stays below the last row.
    if (m_Filler)
        m_Filler->BringToFront();
    AutoSize();
}

TKivBitmap* TKivMusicInfoBodyClass::Filler() {
    if (!m_Filler && m_RowColumn) {
        m_Filler = new TKivBitmap();
        m_Filler->SetTransparent(true);
        m_Filler->SetAlign(AlignFill, AlignStart);
        m_Filler->SetParent(m_RowColumn);
    }
    return m_Filler;
}

void TKivMusicInfoBodyClass::AutoSize() {
    if (!m_RowColumn)
        return;
    int32_t height = 0;
    for (int32_t i = 0; i < m_RowColumn->ChildCount(); ++i)
        if (TKivBitmap* child = m_RowColumn->Children(i); child->Visible())
            height += child->Height();
    // The column keeps the height of its contents until the body aligns
    // its children again.
    DisableAlign();
    m_RowColumn->SetHeight(height);
    ReleaseAlignLock();
}

void TKivMusicInfoBodyClass::ValueChanged(TKivMusicInfoItem* item, const std::string&, std::string& result) {
    result = item ? item->GetValue() : std::string();
}

void TKivMusicInfoBodyClass::DoItemTab(TObject*) {}

void TKivMusicInfoBodyClass::ApplyFonts(TKivFonts* value) {
    TPresentKivDarkenBitmap::ApplyFonts(value);
    SetFont(value ? value->Font(BodyFont) : nullptr);
    if (m_CaptionLabel)
        m_CaptionLabel->SetFont(value ? value->Font(BodyCaptionFont) : nullptr);
}

void TKivMusicInfoBodyClass::DoBoundsChanged(bool moved, bool resized) {
    TPresentKivDarkenBitmap::DoBoundsChanged(moved, resized);
    if (resized)
        AutoSize();
}

void TKivMusicInfoBodyClass::ChangePresent(bool value) {
    TPresentKivDarkenBitmap::ChangePresent(value);
    for (TKivMusicInfoItem* item : m_Items) item->SetPresent(value);
}

// ------------------------------------------------------------- edit body

TKivMusicInfoBodyEditClass::TKivMusicInfoBodyEditClass(TKivObjects* objects)
    : TKivMusicInfoBodyClass(objects) {
    CaptionLabel()->OnMouseDown =
        TKivMouseButtonEvent::Bind(this, &TKivMusicInfoBodyEditClass::ItemMouseDown);
}

void TKivMusicInfoBodyEditClass::BeforeDestruction() {
    CloseAllEdits();
    TKivMusicInfoBodyClass::BeforeDestruction();
}

bool TKivMusicInfoBodyEditClass::CanEdit() const {
    return m_EditMode && !Present();
}

void TKivMusicInfoBodyEditClass::SetEditMode(bool value) {
    if (value == CanEdit())
        return;
    m_EditMode = value;
    for (int32_t i = 0; i < ItemCount(); ++i)
        if (auto* row = dynamic_cast<TKivMusicInfoEditItem*>(Items(i)))
            row->SetEditMarker(value);
}

void TKivMusicInfoBodyEditClass::DoEditOpened() {
    if (OnEditOpened)
        OnEditOpened(this);
}

void TKivMusicInfoBodyEditClass::DoEditClosed() {
    if (OnEditClosed)
        OnEditClosed(this);
}

void TKivMusicInfoBodyEditClass::CloseAllEdits() {
    for (int32_t i = 0; i < ItemCount(); ++i)
        if (auto* row = dynamic_cast<TKivMusicInfoEditItem*>(Items(i)))
            row->CloseEdit();
}

void TKivMusicInfoBodyEditClass::ItemMouseDown(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    PostCloseAllEdits();
}

void TKivMusicInfoBodyEditClass::PostCloseAllEdits() {
    if (TKivBitmapHost* host = GetControl())
        host->PostCallback(this, TKivCallbackMethod::Bind(this, &TKivMusicInfoBodyEditClass::CloseAllEdits));
    else
        CloseAllEdits();
}
