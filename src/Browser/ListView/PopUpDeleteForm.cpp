#include "Browser/ListView/PopUpDeleteForm.h"

#include "Graphics/KivFonts.h"
#include "Graphics/PopupMenuAssetsUnit.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;

bool DeletePopupFixedLayout = false;

namespace {

constexpr int32_t FixedWidth = 575;
// Font keys of the page's font set.
constexpr int32_t TextFont = 47, FocusTextFont = 46, IconFont = 17;

TKivLabel* MakeLabel(TKivBitmap* parent, TKivFont* font) {
    auto* label = new TKivLabel();
    label->SetParent(parent);
    label->SetTransparent(true);
    label->SetFont(font);
    return label;
}

TKivButton* MakeButton(TKivBitmap* parent, int32_t leftMargin, const std::string& caption) {
    auto* button = new TKivButton();
    button->SetParent(parent);
    button->SetTransparent(true);
    button->SetAlign(5, 6);
    button->SetImageAlign(2, 2);
    button->SetBounds(0, 0, 40, 25);
    button->SetMargins(leftMargin, 125, 0, 7);
    button->SetStateFontKey(0, TextFont);
    for (int32_t state = 1; state < TKivButton::StateCount; ++state)
        button->SetStateFontKey(state, FocusTextFont);
    button->SetCaption(caption);
    return button;
}

void ShowFocus(TKivButton* button) {
    button->SetColor(TPopUpDeleteForm::FocusColour);
    button->SetTransparent(false);
    button->SetActive(true);
}

void HideFocus(TKivButton* button) {
    button->SetActive(false);
    button->SetTransparent(true);
}

}  // namespace

int32_t GetDeletePopupWidth() {
    if (DeletePopupFixedLayout)
        return FixedWidth;
    const W::RECT screen = W::Backend().GetScreenRect();
    const std::vector<W::RECT> monitors = W::Backend().GetMonitors();
    const W::RECT first = monitors.empty() ? screen : monitors.front();
    const int32_t h = screen.bottom - screen.top, m = first.right - first.left;
    return h * 4 >= m * 3 ? m * 2 / 5 : m / 3;
}

// ---- TPopUpDeleteForm ----

TPopUpDeleteForm::TPopUpDeleteForm(TKivObjects* objects)
    : TKivBitmap(objects), m_Assets(std::make_unique<TPopupMenuAssets>(nullptr)) {
    const int32_t w = GetDeletePopupWidth();
    const bool fixed = DeletePopupFixedLayout;
    DisableAlign();
    SetBounds(0, 0, w, PageHeight);
    SetParentFonts(false);
    SetParentBitmaps(false);
    m_Fonts = new TKivFonts(m_Assets.get());
    m_Fonts->SetFont(TextFont, m_Assets->DeletePopUpText());
    m_Fonts->SetFont(FocusTextFont, m_Assets->DeletePopUpTextHh());
    m_Fonts->SetFont(IconFont, m_Assets->DeletePopUpIconText());
    SetFonts(m_Fonts);
    SetColor(PageColour);

    // The order counts: the flowing children stack in it.
    TitleLabel = MakeLabel(this, m_Fonts->Font(TextFont));
    TitleLabel->SetAlign(4, 1);
    TitleLabel->SetBounds(0, 0, w - 10, 30);
    TitleLabel->SetMargins(10, 0, 0, 0);
    TitleLabel->SetPadding(0, 2, 0, 0);

    Separator = new TKivBitmap();
    Separator->SetParent(this);
    Separator->SetAlign(4, 1);
    Separator->SetBounds(0, 0, w, 1);
    Separator->SetColor(SeparatorColour);

    IconLabel = MakeLabel(this, m_Fonts->Font(IconFont));
    IconLabel->SetAlign(5, 5);
    IconLabel->SetImageAlign(2, 2);
    IconLabel->SetBounds(0, 0, 40, 60);
    IconLabel->SetMargins(5, fixed ? 4 : 2, 0, 0);
    IconLabel->SetCaption("?");

    MessageLabel = MakeLabel(this, m_Fonts->Font(TextFont));
    MessageLabel->SetAlign(5, 5);
    MessageLabel->SetImageAlign(1, 2);
    MessageLabel->SetBounds(0, 0, fixed ? w - 75 : w - 80, fixed ? 120 : 60);
    MessageLabel->SetMargins(50, 5, 5, 0);
    MessageLabel->SetTextWidth(-1);
    MessageLabel->SetTextHeight(-1);

    NameLabel = MakeLabel(this, m_Fonts->Font(TextFont));
    NameLabel->SetAlign(5, 5);
    NameLabel->SetBounds(0, 0, w - 80, 60);
    NameLabel->SetMargins(50, 65, 5, 0);
    NameLabel->SetTextWidth(-1);
    NameLabel->SetTextHeight(-1);

    ConfirmButton = MakeButton(this, 10, GetString(TTextId::DeletePopupConfirm));
    CancelButton = MakeButton(this, 60, GetString(TTextId::DeletePopupCancel));
    ShowFocus(CancelButton);
    TwoLineMessage = true;
    EnableAlign();
}

TPopUpDeleteForm::~TPopUpDeleteForm() = default;

void TPopUpDeleteForm::BeforeDestruction() {
    // The children first: they follow the font set the assets own.
    for (TKivBitmap** child :
         {reinterpret_cast<TKivBitmap**>(&CancelButton), reinterpret_cast<TKivBitmap**>(&ConfirmButton),
          reinterpret_cast<TKivBitmap**>(&NameLabel), reinterpret_cast<TKivBitmap**>(&MessageLabel),
          reinterpret_cast<TKivBitmap**>(&IconLabel), &Separator,
          reinterpret_cast<TKivBitmap**>(&TitleLabel)}) {
        TObject::Free(*child);
        *child = nullptr;
    }
    TKivBitmap::BeforeDestruction();
    m_Assets.reset();
}

void TPopUpDeleteForm::DoBoundsChanged(bool moved, bool resized) {
    TKivBitmap::DoBoundsChanged(moved, resized);
    if (!resized || m_Relayout)
        return;
    m_Relayout = true;
    const int32_t w = GetDeletePopupWidth();
    DisableAlign();
    SetWidth(w);
    if (TitleLabel) {
        TitleLabel->SetWidth(w - 10);
        TitleLabel->SetAlign(4, 1);
    }
    if (Separator) {
        Separator->SetWidth(w);
        Separator->SetAlign(4, 1);
    }
    if (IconLabel) {
        IconLabel->SetAlign(5, 5);
        IconLabel->SetImageAlign(2, 2);
    }
    if (MessageLabel) {
        MessageLabel->SetWidth(w - 80);
        MessageLabel->SetAlign(5, 5);
        MessageLabel->SetImageAlign(4, 2);
    }
    if (NameLabel) {
        NameLabel->SetWidth(w - 80);
        NameLabel->SetAlign(5, 5);
    }
    EnableAlign();
    m_Relayout = false;
    Invalidate();
}

void TPopUpDeleteForm::SetTexts(const std::string& kindWord, const std::string& caption) {
    const std::string title = GetString(TTextId::DeletePopupTitle) + " " + kindWord + " ";
    if (TwoLineMessage) {
        MessageLabel->SetCaption(GetString(TTextId::DeletePopupQuestion) + " " + kindWord + ":");
        TitleLabel->SetCaption(title + GetString(TTextId::MenuDelete));
        NameLabel->SetCaption(caption);
    } else {
        MessageLabel->SetCaption(GetString(TTextId::DeletePopupMarkedQuestion));
        TitleLabel->SetCaption(title + GetString(TTextId::ListMenuProperties));
    }
}

void TPopUpDeleteForm::SelectFirstButton() {
    HideFocus(CancelButton);
    ShowFocus(ConfirmButton);
}

void TPopUpDeleteForm::SelectSecondButton() {
    CancelButton->SetActive(true);
    HideFocus(ConfirmButton);
    ShowFocus(CancelButton);
}

// ---- TPopUpDeleteWindow ----

TPopUpDeleteWindow* TPopUpDeleteWindow::CreateForMode(TComponent* owner, EDeleteLayout layout) {
    DeletePopupFixedLayout = layout == EDeleteLayout::Fixed;
    return new TPopUpDeleteWindow(owner);
}

TPopUpDeleteWindow::TPopUpDeleteWindow(TComponent* owner) : TForm(owner) {
    SetColor(FrameColour);
    SetBorderStyle(TFormBorderStyle::None);
    const int32_t w = GetDeletePopupWidth(), h = TPopUpDeleteForm::PageHeight;
    // The root lies 2 px inside the window: the window's colour frames it.
    m_Root = new TKivBitmap();
    m_Root->SetTransparent(true);
    m_Root->SetBounds(2, 2, w - 4, h - 4);
    Host()->SetBitmap(m_Root);
    m_Page = new TPopUpDeleteForm();
    SetPosition(TFormPosition::DesktopCenter);
    SetBounds(Left(), Top(), w, h);
    CentreOnMonitor();
    Show();
    m_Page->SetParent(m_Root);
    m_Page->SetAlign(2, 2);
}

TPopUpDeleteWindow::~TPopUpDeleteWindow() = default;

void TPopUpDeleteWindow::BeforeDestruction() {
    if (m_Root)
        while (m_Root->ChildCount() > 0) m_Root->Children(m_Root->ChildCount() - 1)->SetParent(nullptr);
    TObject::Free(m_Page);
    m_Page = nullptr;
    if (Host())
        Host()->SetBitmap(nullptr);
    TObject::Free(m_Root);
    m_Root = nullptr;
    TForm::BeforeDestruction();
}

void TPopUpDeleteWindow::UpdateLayout() {
    const int32_t w = GetDeletePopupWidth(), h = TPopUpDeleteForm::PageHeight;
    SetBounds(Left(), Top(), w, h);
    m_Root->SetBounds(2, 2, w - 4, Height() - 4);
    m_Page->DoBoundsChanged(false, true);
    m_Page->SetAlign(2, 2);
    m_Root->AlignChildren();
    SetPosition(TFormPosition::DesktopCenter);
    CentreOnMonitor();
    Host()->Repaint();
}
