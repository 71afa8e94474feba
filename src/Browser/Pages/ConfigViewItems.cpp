#include "Browser/Pages/ConfigViewItems.h"

#include "Browser/Pages/ConfigRegistryEditor.h"

namespace {

// Alignment codes of the node layout.
constexpr uint8_t AlignStart = 1, AlignCentre = 2, AlignEnd = 3, AlignFill = 4;

// A row button's state looks: N, NA, NA, NA, N, N for N, NA, R, RA, RG, D,
// so the mouse never changes a row's look; only the focus does.
void SetRowSuffixes(TKivButton& button) {
    const char* suffixes[] = {"N", "NA", "NA", "NA", "N", "N"};
    for (int32_t state = 0; state < TKivButton::StateCount; ++state)
        button.SetStateSuffix(state, suffixes[state]);
}

TKivButton* MakeRowButton(const char* look) {
    auto* button = new TKivButton();
    // A look of its own also makes the button take its state fonts once
    // the page's collection and font set reach it.
    button->SetBitmapName(look);
    button->SetIgnoreMouse(true);
    button->SetParentColor(false);
    button->SetParentColors(false);
    button->SetImageAlign(AlignStart, AlignCentre);
    SetRowSuffixes(*button);
    return button;
}

}  // namespace

// ------------------------------------------------------------- TConfigViewItem

TConfigViewItem::TConfigViewItem(TKivObjects* objects) : TKivDarkenBitmap(objects) {
    SetTransparent(true);
    SetAlign(AlignCentre, AlignStart);
    SetBounds(0, 0, DefaultWidth, DefaultHeight);

    m_ValueButton = MakeRowButton("ItemValue");
    m_ValueButton->SetAlign(AlignEnd, AlignFill);
    m_ValueButton->SetWidth(DefaultValueWidth);
    // The on/off images sit at the right edge of the value column.
    for (int32_t state = 0; state < TKivButton::StateCount; ++state) {
        TKivBitmap* image = m_ValueButton->GetStateBitmap(state);
        image->SetAlign(AlignCentre, AlignCentre);
        image->SetImageAlign(AlignEnd, AlignCentre);
    }
    m_ValueButton->SetParent(this);

    m_CaptionButton = MakeRowButton("ItemCaption");
    m_CaptionButton->SetAlign(AlignFill, AlignFill);
    m_CaptionButton->SetPaddingLeft(10);
    // The focus bar stands in the padding, left of the text.
    for (int32_t state = 0; state < TKivButton::StateCount; ++state)
        m_CaptionButton->GetStateBitmap(state)->SetAlign(AlignStart, AlignCentre);
    m_CaptionButton->SetParent(this);
}

TConfigViewItem::~TConfigViewItem() {
    FreeButtons();
}

void TConfigViewItem::BeforeDestruction() {
    TKivDarkenBitmap::BeforeDestruction();
    FreeButtons();
}

void TConfigViewItem::FreeButtons() {
    FreeAndNil(m_CaptionButton);
    FreeAndNil(m_ValueButton);
}

bool TConfigViewItem::CanFocus() const {
    return Visible() && Darken() == 0;
}

void TConfigViewItem::SetFocused(bool value) {
    if (m_CaptionButton)
        m_CaptionButton->SetActive(value);
    if (m_ValueButton)
        m_ValueButton->SetActive(value);
}

bool TConfigViewItem::IsFocused() const {
    return m_ValueButton && m_ValueButton->Active();
}

void TConfigViewItem::SetItemFocused(bool value) {
    if (value != IsFocused())
        SetFocused(value);
}

void TConfigViewItem::DoChange() {
    if (OnChange)
        OnChange(this);
    Changed();
}

// ----------------------------------------------------- TConfigViewOkCancelItem

TConfigViewOkCancelItem::TConfigViewOkCancelItem(TKivObjects* objects) : TConfigViewItemEx(objects) {
    SetOk(true);
}

void TConfigViewOkCancelItem::SetOk(bool value) {
    m_Ok = value;
    if (ValueButton())
        ValueButton()->SetBitmapName(value ? "ItemOk" : "ItemCancel");
    DoChange();
}

void TConfigViewOkCancelItem::LoadFrom(TConfigRegistryEditor& editor) {
    TConfigValue value = m_Ok;
    editor.ReadValue(ValueIndex, value);
    const bool ok = ConfigValueAsBool(value);
    if (ok != m_Ok)
        SetOk(ok);
}

void TConfigViewOkCancelItem::SaveTo(TConfigRegistryEditor& editor) {
    editor.WriteValue(ValueIndex, TConfigValue(m_Ok));
}

// -------------------------------------------------------- TConfigViewValueItem

TConfigViewValueItem::TConfigViewValueItem(TKivObjects* objects) : TConfigViewItemEx(objects) {
    SetValue(Min);
}

void TConfigViewValueItem::SetValue(int32_t value) {
    m_Value = value;
    UpdateText();
    DoChange();
}

void TConfigViewValueItem::SetPrefix(const std::string& value) {
    m_Prefix = value;
    UpdateText();
}

void TConfigViewValueItem::SetSuffix(const std::string& value) {
    m_Suffix = value;
    UpdateText();
}

void TConfigViewValueItem::UpdateText() {
    if (ValueButton())
        ValueButton()->SetCaption(m_Prefix + std::to_string(m_Value) + m_Suffix);
}

void TConfigViewValueItem::LoadFrom(TConfigRegistryEditor& editor) {
    TConfigValue value = m_Value;
    editor.ReadValue(ValueIndex, value);
    SetValue(ConfigValueAsInteger(value));
}

void TConfigViewValueItem::SaveTo(TConfigRegistryEditor& editor) {
    editor.WriteValue(ValueIndex, TConfigValue(m_Value));
    if (OnSaved)
        OnSaved(nullptr);
}
