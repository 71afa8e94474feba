#include "Photo/KivPhotoInfo/KivMusicInfo.h"

#include "Graphics/KivButton.h"
#include "Graphics/KivFonts.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Photo/KivPhotoInfo/KivInfoAlign.h"

using namespace KivInfoAlign;

namespace {

constexpr int32_t BodyFont = 16;

}  // namespace

// ----------------------------------------------------------------- footer

TKivMusicInfoFooter::TKivMusicInfoFooter(TKivObjects* objects) : TKivDarkenBitmap(objects) {
    SetBuffered(true);
    SetColor(0);
    m_HideButton = new TKivButton();
    m_HideButton->SetTransparent(true);
    m_HideButton->SetAlign(AlignCentre, AlignStart);
    m_HideButton->SetImageAlign(AlignCentre, AlignCentre);
    m_HideButton->SetBounds(0, 0, 105, 11);
    m_HideButton->SetBitmapName("HideInfo");
    m_HideButton->SetCaption(GetString(TTextId::InfoHide));
    // The arrow of every state but the disabled one sits at the button's left.
    for (int32_t state = 0; state < 5; ++state) {
        TKivBitmap* image = m_HideButton->GetStateBitmap(state);
        image->SetAlign(AlignStart, AlignStart);
        image->SetMargins(2, 0, image->MarginRight(), image->MarginBottom());
    }
    m_HideButton->OnMouseUp = TKivMouseButtonEvent::Bind(this, &TKivMusicInfoFooter::HideMouseUp);
    m_HideButton->SetParent(this);
}

TKivMusicInfoFooter::~TKivMusicInfoFooter() {
    FreeAndNil(m_HideButton);
}

void TKivMusicInfoFooter::BeforeDestruction() {
    TKivDarkenBitmap::BeforeDestruction();
    FreeAndNil(m_HideButton);
}

void TKivMusicInfoFooter::HideMouseUp(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    if (OnHide)
        OnHide(this);
}

// --------------------------------------------------------------- template

TKivMusicInfoTemplate::TKivMusicInfoTemplate(TKivObjects* objects) : TPresentKivBitmap(objects) {
    SetTransparent(true);
    const auto frameUp = TKivMouseButtonEvent::Bind(this, &TKivMusicInfoTemplate::FrameMouseUp);
    auto part = [&](TKivBitmap* node, uint8_t horz, uint8_t vert) {
        node->SetColor(0);
        node->SetAlign(horz, vert);
        node->OnMouseUp = frameUp;
        node->SetParent(this);
        return node;
    };
    m_TopStrip = part(new TKivBitmap(), AlignFill, AlignStart);
    m_TopStrip->SetHeight(0);
    m_LeftMargin = part(new TKivBitmap(), AlignStart, AlignFill);
    m_RightMargin = part(new TKivBitmap(), AlignEnd, AlignFill);
    m_Footer = new TKivMusicInfoFooter();
    part(m_Footer, AlignFill, AlignEnd);
    m_Footer->SetHeight(TKivMusicInfoFooter::FooterHeight);
    m_Footer->OnHide = TKivNotifyEvent::Bind(this, &TKivMusicInfoTemplate::FooterHide);
    m_SecondRightStrip = part(new TKivBitmap(), AlignEnd, AlignFill);
}

TKivMusicInfoTemplate::~TKivMusicInfoTemplate() {
    FreeParts();
}

void TKivMusicInfoTemplate::BeforeDestruction() {
    TPresentKivBitmap::BeforeDestruction();
    FreeParts();
}

void TKivMusicInfoTemplate::FreeParts() {
    // The body goes first: it closes its edits while the frame stands.
    FreeAndNil(m_Body);
    FreeAndNil(m_SecondRightStrip);
    if (m_Footer)
        m_Footer->OnHide = {};
    FreeAndNil(m_Footer);
    FreeAndNil(m_RightMargin);
    FreeAndNil(m_LeftMargin);
    FreeAndNil(m_TopStrip);
}

void TKivMusicInfoTemplate::CreateBody() {
    if (m_Body)
        return;
    TKivMusicInfoBodyFactory factory = GetBodyClass();
    m_Body = factory ? factory(nullptr) : nullptr;
    if (!m_Body)
        return;
    m_Body->SetColor(0);
    m_Body->SetBuffered(true);
    m_Body->SetAlign(AlignFill, AlignStart);
    m_Body->SetHeight(BodyHeight);
    m_Body->SetParent(this);
    m_Body->PlaceBelow(m_SecondRightStrip);
    m_Body->SetPresent(Present());
    m_Body->SetDarken(m_Darkness);
    if (Fonts())
        m_Body->SetFont(Fonts()->Font(BodyFont));
}

void TKivMusicInfoTemplate::SetDarkness(uint8_t value) {
    m_Darkness = value;
    if (m_Body)
        m_Body->SetDarken(value);
    if (m_Footer)
        m_Footer->SetDarken(value);
}

void TKivMusicInfoTemplate::FrameMouseUp(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {}

void TKivMusicInfoTemplate::FooterHide(TObject*) {
    DoHide();
}

void TKivMusicInfoTemplate::DoHide() {
    if (OnHide)
        OnHide(this);
}

void TKivMusicInfoTemplate::ChangePresent(bool value) {
    TPresentKivBitmap::ChangePresent(value);
    if (m_Footer && m_Footer->HideButton())
        m_Footer->HideButton()->SetParent(value ? nullptr : m_Footer);
    if (m_Body)
        m_Body->SetPresent(value);
}

void TKivMusicInfoTemplate::ApplyFonts(TKivFonts* value) {
    TPresentKivBitmap::ApplyFonts(value);
    if (m_Body)
        m_Body->SetFont(value ? value->Font(BodyFont) : nullptr);
}

// ---------------------------------------------------------- edit template

TKivMusicInfoBodyEditClass* TKivMusicInfoEditTemplate::EditBody() const {
    return dynamic_cast<TKivMusicInfoBodyEditClass*>(Body());
}

void TKivMusicInfoEditTemplate::CreateBody() {
    TKivMusicInfoTemplate::CreateBody();
    if (TKivMusicInfoBodyEditClass* body = EditBody()) {
        body->OnEditOpened = TKivNotifyEvent::Bind(this, &TKivMusicInfoEditTemplate::DoEditOpened);
        body->OnEditClosed = TKivNotifyEvent::Bind(this, &TKivMusicInfoEditTemplate::DoEditClosed);
    }
}

bool TKivMusicInfoEditTemplate::IsEditing() const {
    return EditBody() && EditBody()->IsEditing();
}

bool TKivMusicInfoEditTemplate::CanEdit() const {
    return EditBody() && EditBody()->CanEdit();
}

void TKivMusicInfoEditTemplate::SetEditMode(bool value) {
    if (TKivMusicInfoBodyEditClass* body = EditBody())
        body->SetEditMode(value);
}

void TKivMusicInfoEditTemplate::DoEditOpened(TObject*) {
    if (OnEditOpened)
        OnEditOpened(this);
}

void TKivMusicInfoEditTemplate::DoEditClosed(TObject*) {
    if (OnEditClosed)
        OnEditClosed(this);
}

void TKivMusicInfoEditTemplate::CloseAllEdits() {
    if (TKivMusicInfoBodyEditClass* body = EditBody())
        body->PostCloseAllEdits();
}

void TKivMusicInfoEditTemplate::FrameMouseUp(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    CloseAllEdits();
}
