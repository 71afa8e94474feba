#include "Photo/PhotoGUI/View/PhotoViewChrome.h"

#include <initializer_list>

#include "Graphics/KivFonts.h"
#include "KivMediaCommunication/StringConstants.h"

namespace {

// Alignment codes of the toolkit: 1 from the left (top), 2 centred, 3 from
// the right (bottom), 4 filling. Label text: 0 left, 1 right, 2 centred.
constexpr uint8_t AlignStart = 1;
constexpr uint8_t AlignCentre = 2;
constexpr uint8_t AlignEnd = 3;
constexpr uint8_t AlignFill = 4;
constexpr uint8_t TextRight = 1;
constexpr uint8_t TextCentre = 2;
constexpr int32_t FollowNode = -1;

// Space kept at the panel's ends and the least space between two buttons.
constexpr int32_t PanelGap = 20;
constexpr int32_t ButtonHeight = 20;

template <class T>
void FreeOwned(std::initializer_list<T**> parts) {
    for (T** part : parts) {
        T* doomed = *part;
        *part = nullptr;
        TObject::Free(doomed);
    }
}

TKivFont* FontOf(TKivFonts* fonts, int32_t key) {
    return fonts ? fonts->Font(key) : nullptr;
}

// A header button: 15 x 15 at the right, its state images centred.
TKivButton* MakeWindowButton(TKivObjects* objects, TKivBitmap* parent, int32_t rightMargin,
                             const std::string& image) {
    auto* button = new TKivButton(objects);
    button->SetAlign(AlignEnd, AlignCentre);
    button->SetMargins(0, 0, rightMargin, 0);
    button->SetBounds(0, 0, 15, 15);
    button->SetBitmapName(image);
    static const TKivButtonSuffixes Suffixes{"N", "RA", "R", "RA", "RA", "N"};
    button->BeginUpdate();
    for (int32_t i = 0; i < TKivButton::StateCount; ++i) {
        button->GetStateBitmap(i)->SetAlign(AlignCentre, AlignCentre);
        button->SetStateSuffix(i, Suffixes[size_t(i)]);
    }
    button->EndUpdate();
    button->SetParent(parent);
    return button;
}

// A footer hint: 20 high at the right, centred vertically, not yet attached.
template <class T>
T* MakeHint(TKivObjects* objects, TTextId caption, int32_t width) {
    auto* button = new T(objects);
    button->SetAlign(AlignEnd, AlignCentre);
    button->SetBounds(0, 0, width, ButtonHeight);
    button->SetCaption(GetString(caption));
    return button;
}

TDoubleButton* MakeDoubleHint(TKivObjects* objects, TTextId caption, int32_t width, const std::string& first,
                              const std::string& second, int32_t paddingTop) {
    auto* button = MakeHint<TDoubleButton>(objects, caption, width);
    button->SetFirstBitmapName(first);
    button->SetSecondBitmapName(second);
    for (int32_t i = 0; i < TKivButton::StateCount; ++i) {
        button->GetFirstStateBitmap(i)->SetPadding(0, paddingTop, 0, 0);
        button->GetSecondStateBitmap(i)->SetPadding(0, paddingTop, 0, 0);
    }
    return button;
}

// Where a single-image hint's state images sit: the dot buttons put them at
// the top left corner, the others keep the toolkit's placement.
enum class TStatePlace { Toolkit, TopLeft };

TKivButton* MakeImageHint(TKivObjects* objects, TTextId caption, int32_t width, const std::string& image,
                          int32_t paddingLeft, int32_t stateTopMargin, TStatePlace place) {
    auto* button = MakeHint<TKivButton>(objects, caption, width);
    button->SetPadding(paddingLeft, 4, 0, 0);
    button->SetBitmapName(image);
    for (int32_t i = 0; i < TKivButton::StateCount; ++i) {
        TKivBitmap* state = button->GetStateBitmap(i);
        if (place == TStatePlace::TopLeft)
            state->SetAlign(AlignStart, AlignStart);
        state->SetMargins(0, stateTopMargin, 0, 0);
    }
    return button;
}

}  // namespace

// ----------------------------------------------------------------- header

TPhotoViewHeader::TPhotoViewHeader(TKivObjects* objects) : TKivBitmap(objects) {
    SetColor(0);
    AsyncPaint = false;
    m_CloseButton = MakeWindowButton(objects, this, 10, "Close");
    m_WindowButton = MakeWindowButton(objects, this, 3, "Minimize");
    m_CaptionLabel = new TKivLabel(objects);
    m_CaptionLabel->SetAlign(AlignFill, AlignFill);
    m_CaptionLabel->SetImageAlign(AlignCentre, AlignCentre);
    m_CaptionLabel->SetAlignment(TextCentre);
    m_CaptionLabel->SetPadding(10, 0, 5, 0);
    m_CaptionLabel->SetTextWidth(FollowNode);
    m_CaptionLabel->SetTextHeight(FollowNode);
    m_CaptionLabel->SetCaption(GetString(TTextId::PhotoViewCaption));
    m_CaptionLabel->SetParent(this);
    m_Embedded = true;
    ApplyEmbedded();
}

TPhotoViewHeader::~TPhotoViewHeader() {
    FreeParts();
}

void TPhotoViewHeader::BeforeDestruction() {
    TKivBitmap::BeforeDestruction();
    FreeParts();
}

void TPhotoViewHeader::FreeParts() {
    FreeOwned<TKivButton>({&m_WindowButton, &m_CloseButton});
    FreeOwned<TKivLabel>({&m_CaptionLabel});
}

void TPhotoViewHeader::SetEmbedded(bool value) {
    if (value == m_Embedded)
        return;
    m_Embedded = value;
    ApplyEmbedded();
}

void TPhotoViewHeader::ApplyEmbedded() {
    m_WindowButton->SetBitmapName(m_Embedded ? "Minimize" : "Maximize");
}

void TPhotoViewHeader::SetCaption(const std::string& text) {
    m_CaptionLabel->SetCaption(text);
}

void TPhotoViewHeader::ApplyFonts(TKivFonts* value) {
    TKivBitmap::ApplyFonts(value);
    if (!IsDestroying() && m_CaptionLabel)
        m_CaptionLabel->SetFont(FontOf(Fonts(), 17));
}

// ----------------------------------------------------------- button panel

TPhotoViewButtonPanel::TPhotoViewButtonPanel(TKivObjects* objects) : TKivBitmap(objects) {
    SetColor(0);
    AsyncPaint = false;
    m_UpDownButton = MakeDoubleHint(objects, TTextId::PhotoViewRotate, 55, "ARROWUP", "ARROWDOWN", 5);
    m_UpDownButton->SetMargins(0, 0, 10, 0);
    m_LeftRightButton = MakeDoubleHint(objects, TTextId::PhotoViewBrowse, 73, "ARROWLEFT", "ARROWRIGHT", 3);
    m_LeftRightButton->SetMargins(0, 0, PanelGap, 0);
    m_FirstDotButton =
        MakeImageHint(objects, TTextId::PhotoViewShowInfo, 90, "DOT", 12, 5, TStatePlace::TopLeft);
    m_FirstDotButton->SetMargins(0, 0, PanelGap, 0);
    m_SecondDotButton =
        MakeImageHint(objects, TTextId::PhotoViewBack, 50, "DOT", 12, 5, TStatePlace::TopLeft);
    m_SecondDotButton->SetMargins(0, 0, PanelGap, 0);
    m_MinusPlusButton = MakeDoubleHint(objects, TTextId::PhotoViewZoom, 64, "MINUS", "PLUS", 5);
    m_MinusPlusButton->SetMargins(0, 0, PanelGap, 0);
    m_ForwardButton =
        MakeImageHint(objects, TTextId::PhotoViewForward, 30, "ARROWRIGHT", 11, 3, TStatePlace::Toolkit);
    m_ForwardButton->SetMargins(0, 0, PanelGap, 0);
    m_SquareButton =
        MakeImageHint(objects, TTextId::PhotoViewStop, 45, "SQUARE", 11, 6, TStatePlace::Toolkit);
    m_SquareButton->SetMargins(0, 0, PanelGap, 0);
    SetMode(0);
}

TPhotoViewButtonPanel::~TPhotoViewButtonPanel() {
    FreeParts();
}

void TPhotoViewButtonPanel::BeforeDestruction() {
    TKivBitmap::BeforeDestruction();
    FreeParts();
}

void TPhotoViewButtonPanel::FreeParts() {
    FreeOwned<TDoubleButton>({&m_UpDownButton, &m_LeftRightButton, &m_MinusPlusButton});
    FreeOwned<TKivButton>({&m_FirstDotButton, &m_SecondDotButton, &m_SquareButton, &m_ForwardButton});
}

std::array<TKivButton*, 7> TPhotoViewButtonPanel::AllButtons() const {
    return {m_UpDownButton,    m_LeftRightButton, m_MinusPlusButton, m_FirstDotButton,
            m_SecondDotButton, m_SquareButton,    m_ForwardButton};
}

void TPhotoViewButtonPanel::SetMode(uint8_t mode) {
    m_Mode = mode;
    for (TKivButton* button : AllButtons())
        if (button)
            button->SetParent(nullptr);
    if (IsDestroying() || !m_UpDownButton)
        return;
    // From the right edge inwards.
    std::vector<TKivButton*> list;
    if (mode == 0)
        list = {m_UpDownButton, m_LeftRightButton, m_MinusPlusButton, m_FirstDotButton};
    else if (mode == 1)
        list = {m_UpDownButton, m_ForwardButton, m_SquareButton, m_MinusPlusButton};
    if (list.empty())
        return;
    int32_t total = PanelGap;
    for (const TKivButton* button : list) total += button->Width();
    while (list.size() >= 2 && total + PanelGap * int32_t(list.size() - 1) > Width()) {
        total -= list.back()->Width();
        list.pop_back();
    }
    list[0]->SetMargins(0, 0, 10, 0);
    list[0]->SetParent(this);
    if (list.size() < 2)
        return;
    const int32_t spacing = (Width() - total) / int32_t(list.size() - 1);
    for (size_t i = 1; i < list.size(); ++i) {
        list[i]->SetMargins(0, 0, spacing, 0);
        list[i]->SetParent(this);
    }
}

void TPhotoViewButtonPanel::DoBoundsChanged(bool moved, bool resized) {
    TKivBitmap::DoBoundsChanged(moved, resized);
    if (resized && !IsDestroying())
        SetMode(m_Mode);
}

// ------------------------------------------------------------- television

TTvHeader::TTvHeader(TKivObjects* objects) : TKivBitmap(objects) {
    m_TextLabel = new TKivLabel(objects);
    m_TextLabel->SetAlign(AlignFill, AlignFill);
    m_TextLabel->SetImageAlign(AlignCentre, AlignCentre);
    m_TextLabel->SetAlignment(TextCentre);
    m_TextLabel->SetPadding(10, 0, 10, 0);
    m_TextLabel->SetTextWidth(FollowNode);
    m_TextLabel->SetTextHeight(FollowNode);
    m_TextLabel->SetParent(this);
}

TTvHeader::~TTvHeader() {
    FreeParts();
}

void TTvHeader::BeforeDestruction() {
    TKivBitmap::BeforeDestruction();
    FreeParts();
}

void TTvHeader::FreeParts() {
    FreeOwned<TKivLabel>({&m_TextLabel});
}

void TTvHeader::ApplyFonts(TKivFonts* value) {
    TKivBitmap::ApplyFonts(value);
    if (!IsDestroying() && m_TextLabel)
        m_TextLabel->SetFont(FontOf(Fonts(), 16));
}

TTvFooter::TTvFooter(TKivObjects* objects) : TKivBitmap(objects) {
    SetTransparent(true);
    AsyncPaint = true;
    m_RightLabel = new TKivLabel(objects);
    m_RightLabel->SetAlign(AlignEnd, AlignFill);
    m_RightLabel->SetImageAlign(AlignEnd, AlignCentre);
    m_RightLabel->SetPadding(0, 0, 5, 0);
    m_RightLabel->SetBounds(0, 0, 130, 0);
    m_RightLabel->SetTextWidth(FollowNode);
    m_RightLabel->SetAlignment(TextRight);
    m_RightLabel->SetParent(this);
    m_LeftLabel = new TKivLabel(objects);
    m_LeftLabel->SetAlign(AlignFill, AlignFill);
    m_LeftLabel->SetImageAlign(AlignStart, AlignCentre);
    m_LeftLabel->SetPadding(5, 0, 0, 0);
    m_LeftLabel->SetTextWidth(FollowNode);
    m_LeftLabel->SetTextHeight(FollowNode);
    m_LeftLabel->SetParent(this);
}

TTvFooter::~TTvFooter() {
    FreeParts();
}

void TTvFooter::BeforeDestruction() {
    TKivBitmap::BeforeDestruction();
    FreeParts();
}

void TTvFooter::FreeParts() {
    FreeOwned<TKivLabel>({&m_LeftLabel, &m_RightLabel});
}

void TTvFooter::ApplyFonts(TKivFonts* value) {
    TKivBitmap::ApplyFonts(value);
    if (IsDestroying())
        return;
    for (TKivLabel* label : {m_LeftLabel, m_RightLabel})
        if (label)
            label->SetFont(FontOf(Fonts(), 18));
}
