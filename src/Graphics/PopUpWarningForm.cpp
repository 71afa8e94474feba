#include "Graphics/PopUpWarningForm.h"

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "Graphics/PopupMenuAssetsUnit.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;

namespace {

constexpr uint32_t PanelColor = 0x3C3C3C;
constexpr uint32_t FrameColor = 0x616161;
constexpr uint32_t SeparatorColor = 0x969696;
constexpr int32_t HighlightState = 3;  // RA

TKivLabel* MakeLabel(TKivBitmap* parent, uint8_t h, uint8_t v, uint8_t imageH, uint8_t imageV) {
    auto* label = new TKivLabel();
    label->SetParent(parent);
    label->SetTransparent(true);
    label->SetAlign(h, v);
    label->SetImageAlign(imageH, imageV);
    return label;
}

TKivButton* MakeTextButton(TKivBitmap* parent, int32_t width, int32_t leftMargin) {
    auto* button = new TKivButton();
    button->SetParent(parent);
    button->SetTransparent(true);
    button->SetAlign(1, 5);
    button->SetImageAlign(2, 2);
    button->SetBounds(0, 0, width, 25);
    button->SetMargins(leftMargin, 145, 0, 7);
    for (int32_t state = 0; state < TKivButton::StateCount; ++state) button->SetStateFontKey(state, 46);
    button->SetColor(PanelColor);
    button->SetBitmapName("DOT");
    for (int32_t state = 0; state < TKivButton::StateCount; ++state)
        if (TKivBitmap* image = button->GetStateBitmap(state))
            image->SetImageAlign(3, 2);
    return button;
}

}  // namespace

int32_t GetPopupWidth(int32_t screenWidth, int32_t screenHeight) {
    if (4 * screenHeight >= 3 * screenWidth)
        return 2 * screenWidth / 5;
    return screenWidth / 3;
}

int32_t GetPopupWidth() {
    W::RECT screen = W::Backend().GetScreenRect();
    return GetPopupWidth(screen.right - screen.left, screen.bottom - screen.top);
}

// ---- TPopUpWarningForm ----

TPopUpWarningForm::TPopUpWarningForm(TKivObjects* objects)
    : TKivBitmap(objects), m_Assets(std::make_unique<TPopupMenuAssets>(nullptr)) {
    const int32_t w = GetPopupWidth();
    DisableAlign();
    SetBounds(0, 0, w, 190);
    m_Fonts = new TKivFonts(m_Assets.get());
    m_Fonts->SetFont(47, m_Assets->FrutigerN());
    m_Fonts->SetFont(46, m_Assets->FrutigerNA());
    m_Fonts->SetFont(17, m_Assets->DeletePopUpIconText());
    m_Fonts->SetFont(19, m_Assets->ActiveTitleCaption());
    SetFonts(m_Fonts);
    SetColor(PanelColor);
    SetBitmaps(m_Assets->WarningFormButtonIcon());

    TitleLabel = MakeLabel(this, 4, 1, 1, 2);
    TitleLabel->SetBounds(0, 0, w - 10, 30);
    TitleLabel->SetMargins(10, 0, 0, 0);
    TitleLabel->SetPadding(0, 2, 0, 0);
    TitleLabel->SetFont(m_Fonts->Font(19));

    Separator = new TKivBitmap();
    Separator->SetParent(this);
    Separator->SetAlign(4, 1);
    Separator->SetBounds(0, 0, w, 1);
    Separator->SetColor(SeparatorColor);

    IconLabel = MakeLabel(this, 5, 5, 2, 2);
    IconLabel->SetBounds(0, 0, 35, 100);
    IconLabel->SetMargins(5, 2, 0, 0);
    IconLabel->SetFont(m_Fonts->Font(17));
    IconLabel->SetCaption("?");

    TextLabel = MakeLabel(this, 5, 5, 1, 2);
    TextLabel->SetBounds(0, 0, w - 75, 100);
    TextLabel->SetMargins(50, 2, 5, 0);
    TextLabel->SetFont(m_Fonts->Font(47));
    TextLabel->SetTextWidth(-1);
    TextLabel->SetTextHeight(-1);

    CheckboxButton = new TKivButton();
    CheckboxButton->SetParent(this);
    CheckboxButton->SetTransparent(true);
    CheckboxButton->SetAlign(5, 5);
    CheckboxButton->SetBounds(0, 0, w - 80, 50);
    CheckboxButton->SetMargins(35, 125, 5, 0);
    CheckboxButton->SetStateFontKey(0, 47);
    for (int32_t state = 1; state < TKivButton::StateCount; ++state)
        CheckboxButton->SetStateFontKey(state, 46);
    CheckboxButton->SetCaption("      Do not show this message again");
    const char* suffixes[TKivButton::StateCount] = {"N", "N", "R", "R", "R", "N"};
    for (int32_t state = 0; state < TKivButton::StateCount; ++state)
        CheckboxButton->SetStateSuffix(state, suffixes[state]);
    CheckboxButton->SetBitmapName("Checkbox");
    CheckboxButton->OnClick = TKivMouseEvent::Bind(this, &TPopUpWarningForm::CheckboxClick);

    Button1 = MakeTextButton(this, 65, 2);
    Button2 = MakeTextButton(this, 65, 0);
    Button3 = MakeTextButton(this, 75, 0);
    Button3->SetCaption("CANCEL");
    Button3->SetVisible(false);
    for (TKivButton* button : {Button1, Button2, Button3}) {
        button->OnCapture = TKivNodeEvent::Bind(this, &TPopUpWarningForm::ButtonEnter);
        button->OnMouseInside = TKivNodeEvent::Bind(this, &TPopUpWarningForm::ButtonEnter);
        button->OnMouseOutside = TKivNodeEvent::Bind(this, &TPopUpWarningForm::ButtonLeave);
    }
    Ticked = false;
    EnableAlign();
}

TPopUpWarningForm::~TPopUpWarningForm() = default;

void TPopUpWarningForm::BeforeDestruction() {
    // The children first: they follow the font set and collection the assets own.
    for (TKivBitmap** child :
         {reinterpret_cast<TKivBitmap**>(&CheckboxButton), reinterpret_cast<TKivBitmap**>(&Button3),
          reinterpret_cast<TKivBitmap**>(&Button2), reinterpret_cast<TKivBitmap**>(&Button1),
          reinterpret_cast<TKivBitmap**>(&TextLabel), reinterpret_cast<TKivBitmap**>(&IconLabel), &Separator,
          reinterpret_cast<TKivBitmap**>(&TitleLabel)}) {
        TObject::Free(*child);
        *child = nullptr;
    }
    TKivBitmap::BeforeDestruction();
    m_Assets.reset();
}

void TPopUpWarningForm::DoBoundsChanged(bool moved, bool resized) {
    if (resized && !m_Relayout && CheckboxButton) {
        m_Relayout = true;
        const int32_t w = GetPopupWidth();
        const bool checkbox = CheckboxButton->Visible();
        DisableAlign();
        SetBounds(Left(), Top(), w, checkbox ? 220 : 190);
        TitleLabel->SetWidth(w - 10);
        Separator->SetWidth(w);
        TextLabel->SetWidth(w - 75);
        for (TKivButton* button : {Button1, Button2, Button3}) button->SetMarginTop(checkbox ? 145 : 115);
        EnableAlign();
        m_Relayout = false;
        Invalidate();
    }
    TKivBitmap::DoBoundsChanged(moved, resized);
}

void TPopUpWarningForm::CheckboxClick(TObject*, TShiftState, int32_t, int32_t) {
    Ticked = !Ticked;
    CheckboxButton->SetBitmapName(Ticked ? "CheckboxSelected" : "Checkbox");
}

bool TPopUpWarningForm::HighlightShown(const TKivButton* button) {
    TKivBitmap* image = button ? button->GetStateBitmap(HighlightState) : nullptr;
    return image && image->Visible();
}

void TPopUpWarningForm::HideButtonHighlights() {
    for (TKivButton* button : {Button1, Button2, Button3})
        for (int32_t state = 0; state < TKivButton::StateCount; ++state)
            if (TKivBitmap* image = button->GetStateBitmap(state))
                image->SetVisible(false);
}

void TPopUpWarningForm::ShowHighlight(TKivButton* button) {
    HideButtonHighlights();
    if (TKivBitmap* image = button ? button->GetStateBitmap(HighlightState) : nullptr)
        image->SetVisible(true);
}

TKivButton* TPopUpWarningForm::AsTextButton(TObject* sender) const {
    for (TKivButton* button : {Button1, Button2, Button3})
        if (sender == button)
            return button;
    return nullptr;
}

void TPopUpWarningForm::ButtonEnter(TObject* sender, TKivBitmap*) {
    if (TKivButton* button = AsTextButton(sender))
        ShowHighlight(button);
}

void TPopUpWarningForm::ButtonLeave(TObject* sender, TKivBitmap*) {
    if (!AsTextButton(sender))
        return;
    HideButtonHighlights();
    for (TKivButton* button : {Button1, Button2, Button3})
        if (button->Active()) {
            ShowHighlight(button);
            return;
        }
}

TPopUpWarningForm* CreatePopUpWarningForm(TKivObjects* objects) {
    return new TPopUpWarningForm(objects);
}

// ---- TPopUpWrngWindow ----

TPopUpWrngWindow::TPopUpWrngWindow(TComponent* owner, TPopUpPanelClass panelClass) : TForm(owner) {
    SetColor(FrameColor);
    SetBorderStyle(TFormBorderStyle::None);
    SetFormStyle(TFormStyle::StayOnTop);
    SetToolWindow(true);
    SetPosition(TFormPosition::DesktopCenter);
    const int32_t w = GetPopupWidth();
    SetBounds(0, 0, w, 190);

    m_Root = new TKivBitmap();
    m_Root->SetTransparent(true);
    m_Root->SetBounds(2, 2, w - 4, 190 - 4);
    Host()->SetBitmap(m_Root);

    try {
        m_Panel = (panelClass ? panelClass : CreatePopUpWarningForm)(nullptr);
    } catch (...) {
        // A constructor that throws never reaches BeforeDestruction: the root
        // made above is given back here (a panel fails when its artwork is missing).
        Host()->SetBitmap(nullptr);
        TObject::Free(m_Root);
        m_Root = nullptr;
        throw;
    }
    m_Panel->SetParent(m_Root);
    m_Panel->SetAlign(2, 2);
    CentreOnMonitor();

    m_Panel->Button1->OnClick = TKivMouseEvent::Bind(this, &TPopUpWrngWindow::Button1Click);
    m_Panel->Button2->OnClick = TKivMouseEvent::Bind(this, &TPopUpWrngWindow::Button2Click);
    m_Panel->Button3->OnClick = TKivMouseEvent::Bind(this, &TPopUpWrngWindow::Button3Click);
    OnShow = TNotifyEvent::Bind(this, &TPopUpWrngWindow::FormShow);
    OnHide = TNotifyEvent::Bind(this, &TPopUpWrngWindow::FormHide);
}

TPopUpWrngWindow::~TPopUpWrngWindow() = default;

void TPopUpWrngWindow::BeforeDestruction() {
    // A window freed while up gives the application its handler back.
    if (m_HookInstalled) {
        Application().OnMessage = m_SavedOnMessage;
        m_HookInstalled = false;
    }
    if (Host())
        Host()->SetBitmap(nullptr);
    TObject::Free(m_Panel);
    m_Panel = nullptr;
    TObject::Free(m_Root);
    m_Root = nullptr;
    TForm::BeforeDestruction();
}

void TPopUpWrngWindow::ShowWarning(const std::string& title, const std::string& text,
                                   const std::string& button1Caption, const std::string& button2Caption,
                                   TButton3 button3, TCheckbox checkbox) {
    m_ChosenCaption.clear();
    TPopUpWarningForm& panel = *m_Panel;
    panel.TitleLabel->SetCaption(title);
    panel.TextLabel->SetCaption(text);
    panel.Button1->SetCaption(button1Caption);
    panel.Button2->SetCaption(button2Caption);
    panel.Button3->SetVisible(button3 == TButton3::Shown);
    panel.Ticked = false;
    panel.CheckboxButton->SetBitmapName("Checkbox");
    panel.CheckboxButton->SetVisible(checkbox == TCheckbox::Shown);
    // Escape hid the panel and every choice left all buttons inactive: a
    // later question shows the panel again with the first button active.
    panel.SetVisible(true);
    if (!FirstActiveButton())
        panel.Button1->SetActive(true);
    panel.ShowHighlight(FirstActiveButton());
    LayoutWindow();
    // One save per showing: a second question while up must not keep our own
    // handler as the one to put back.
    if (!m_HookInstalled) {
        m_SavedOnMessage = Application().OnMessage;
        Application().OnMessage = TApplicationMessageEvent::Bind(this, &TPopUpWrngWindow::AppMessage);
        m_HookInstalled = true;
    }
    if (button2Caption != GetProductName())
        Show();
}

void TPopUpWrngWindow::LayoutWindow() {
    const int32_t w = GetPopupWidth();
    const int32_t h = m_Panel->CheckboxButton->Visible() ? 210 : 180;
    SetBounds(Left(), Top(), w, h);
    CentreOnMonitor();
    m_Root->SetBounds(2, 2, w - 4, h - 4);
    m_Panel->DoBoundsChanged(false, true);
    m_Panel->SetAlign(2, 2);
    m_Root->AlignChildren();
}

TKivButton* TPopUpWrngWindow::FirstActiveButton() const {
    for (TKivButton* button : {m_Panel->Button1, m_Panel->Button2, m_Panel->Button3})
        if (button->Active() && (button != m_Panel->Button3 || button->Visible()))
            return button;
    return nullptr;
}

void TPopUpWrngWindow::AppMessage(Platform::TMessage& message, bool& handled) {
    if (handled || message.Msg != W::WM_KEYDOWN)
        return;
    auto key = static_cast<uint16_t>(message.WParam);
    if ((W::Backend().GetShiftState() & (W::ShiftShift | W::ShiftCtrl | W::ShiftAlt)) == 0)
        HandleKey(key);
    handled = key == 0;
}

void TPopUpWrngWindow::HandleKey(uint16_t& key) {
    if (!Visible())
        return;
    switch (key) {
        case W::VK_ESCAPE:
            key = 0;
            DeactivateButtons();
            m_Panel->SetVisible(false);
            Close();
            if (OnCancel)
                OnCancel(nullptr);
            return;
        case W::VK_RETURN: {
            key = 0;
            TKivButton* button = FirstActiveButton();
            if (button == m_Panel->Button1)
                Button1Click(button, 0, 0, 0);
            else if (button == m_Panel->Button2)
                Button2Click(button, 0, 0, 0);
            else if (button == m_Panel->Button3)
                Button3Click(button, 0, 0, 0);
            return;
        }
        case W::VK_TAB:
        case W::VK_RIGHT:
            key = 0;
            MoveHighlight(+1);
            return;
        case W::VK_LEFT:
            key = 0;
            MoveHighlight(-1);
            return;
        default:
            return;
    }
}

void TPopUpWrngWindow::MoveHighlight(int direction) {
    TPopUpWarningForm& p = *m_Panel;
    const bool three = p.Button3->Visible();
    TKivButton* from = FirstActiveButton();
    TKivButton* to = nullptr;
    if (from == p.Button1)
        to = direction > 0 ? p.Button2 : (three ? p.Button3 : p.Button2);
    else if (from == p.Button2)
        to = direction > 0 ? (three ? p.Button3 : p.Button1) : p.Button1;
    else if (from == p.Button3)
        to = direction > 0 ? p.Button1 : p.Button2;
    if (!to)
        return;
    from->SetActive(false);
    to->SetActive(true);
    p.ShowHighlight(to);
}

void TPopUpWrngWindow::DeactivateButtons() {
    for (TKivButton* button : {m_Panel->Button1, m_Panel->Button2, m_Panel->Button3})
        button->SetActive(false);
}

void TPopUpWrngWindow::Choose(TKivButton* button) {
    m_ChosenCaption = button->Caption();
    DeactivateButtons();
    Hide();
    if (OnChoice)
        OnChoice(this);
}

void TPopUpWrngWindow::Button1Click(TObject*, TShiftState, int32_t, int32_t) {
    Choose(m_Panel->Button1);
}

void TPopUpWrngWindow::Button2Click(TObject*, TShiftState, int32_t, int32_t) {
    Choose(m_Panel->Button2);
}

void TPopUpWrngWindow::Button3Click(TObject*, TShiftState, int32_t, int32_t) {
    if (m_Panel->Button3->Caption() == "DETAILS") {
        // The desktop's opener, from an argument vector; the pop-up stays.
        Platform::StartProcess({"/usr/bin/xdg-open", HelpAddress});
        return;
    }
    Choose(m_Panel->Button3);
}

void TPopUpWrngWindow::FormShow(TObject*) {
    OnDeactivate = TNotifyEvent::Bind(this, &TPopUpWrngWindow::FormDeactivate);
}

void TPopUpWrngWindow::FormDeactivate(TObject*) {
    // The pop-up keeps the focus while it is up.
    if (Visible())
        SetFocus();
}

void TPopUpWrngWindow::FormHide(TObject*) {
    OnDeactivate = TNotifyEvent();
    if (m_HookInstalled) {
        Application().OnMessage = m_SavedOnMessage;
        m_HookInstalled = false;
    }
    m_SavedOnMessage = TApplicationMessageEvent();
}
