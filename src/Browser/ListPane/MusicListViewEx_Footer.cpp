// TMusicListFooter: the pane's footer and its New drop-down.

#include "Browser/ListPane/MusicListViewEx.h"
#include "Graphics/KivFonts.h"
#include "KivMediaCommunication/StringConstants.h"

namespace {

constexpr uint8_t AlignStart = 1, AlignCentre = 2, AlignEnd = 3, AlignFill = 4, AlignLeft = 5;
constexpr int32_t DropDownExtraWidth = 27, DropDownGap = 10;

// One footer button: its place, width, caption and how its state images sit.
struct TButtonStyle {
    const char* Name;
    uint8_t Align;
    int32_t Width;
    int TextId;  // 0: no caption
    uint8_t StateAlign;
    int32_t StateTop, StateLeft, StateRight;
};

constexpr int NoText = 0;

const TButtonStyle ButtonStyles[TMusicListFooter::ButtonCount] = {
    {"ShowList", AlignEnd, 60, int(TTextId::PaneShowList), AlignEnd, 27, 0, 0},
    {"HideList", AlignEnd, 60, int(TTextId::PaneHideList), AlignStart, 27, 4, 0},
    {"ShowEdit", AlignStart, 65, int(TTextId::PaneShowEdit), AlignEnd, 27, 0, 4},
    {"HideEdit", AlignStart, 60, int(TTextId::PaneHideEdit), AlignStart, 27, 0, 0},
    {"New", AlignCentre, 170, int(TTextId::PaneNew), AlignStart, 29, 0, 0},
    {"Delete", AlignEnd, 80, NoText, AlignFill, 0, 0, 0},
    {"Hide", AlignEnd, 80, int(TTextId::PaneHide), AlignEnd, 32, 0, 0},
    {"Hide", AlignEnd, 80, int(TTextId::PaneShowHidden), AlignEnd, 32, 0, 0},
};

template <class T>
void FreeOwned(T*& node) {
    T* doomed = node;
    node = nullptr;
    TObject::Free(doomed);
}

}  // namespace

TMusicListFooter::TMusicListFooter(TKivObjects* objects) : TPresentKivDarkenBitmap(objects) {
    SetHeight(FooterHeight);
    DisableAlign();
    for (int32_t i = 0; i < ButtonCount; ++i) {
        const TButtonStyle& style = ButtonStyles[i];
        const bool isNew = EButton(i) == EButton::New;
        TKivButton* button = isNew ? (m_New = new TNewButton()) : new TKivButton();
        m_Buttons[size_t(i)] = button;
        button->SetTransparent(true);
        button->SetAlign(style.Align, AlignFill);
        button->SetWidth(style.Width);
        if (style.TextId != NoText)
            button->SetCaption(GetString(style.TextId));
        for (int32_t s = 0; s < TKivButton::StateCount; ++s) {
            TKivBitmap* state = button->GetStateBitmap(s);
            if (EButton(i) == EButton::Delete) {
                state->SetTransparent(true);
                state->SetSizeMode(smIndependent);
                state->SetPadding(40, 0, 0, 3);
                state->SetAlign(AlignFill, AlignFill);
                state->SetImageAlign(AlignCentre, AlignCentre);
            } else {
                state->SetAlign(style.StateAlign, AlignStart);
                state->SetMargins(style.StateLeft, style.StateTop, style.StateRight, 0);
            }
        }
        if (isNew) {
            button->SetPaddingLeft(15);
            button->SetImageAlign(AlignStart, AlignCentre);
        }
        button->SetBitmapName(style.Name);
        button->SetParent(this);
    }
    m_New->OnMouseDown = TKivMouseButtonEvent::Bind(this, &TMusicListFooter::NewMouseDown);
    m_New->OnMouseUp = TKivMouseButtonEvent::Bind(this, &TMusicListFooter::NewMouseUp);
    m_New->OnMouseMove = TKivMouseEvent::Bind(this, &TMusicListFooter::NewMouseMove);
    m_New->OnCaptureRelease = TKivNodeEvent::Bind(this, &TMusicListFooter::NewCaptureRelease);

    m_CapacityBar = new TCapacityBar();
    m_CapacityBar->SetAlign(AlignLeft, AlignEnd);
    m_CapacityBar->SetMargins(15, 0, 0, 24);
    m_CapacityBar->SetBounds(0, 0, 34, 1);
    m_CapacityBar->SetSegmented(1);
    m_CapacityBar->SetSegmentWidth(1);
    m_CapacityBar->SetBarColor(TCapacityBar::FullColor);
    m_CapacityBar->SetParent(this);

    m_ScrollUp = new TDisplayScrollButton();
    m_ScrollUp->SetAlign(AlignEnd, AlignCentre);
    m_ScrollUp->SetMarginRight(5);
    m_ScrollUp->SetBounds(0, 0, 20, 20);
    m_ScrollUp->SetBitmapName("ScrollArrowUp");
    m_ScrollUp->SetVisible(false);
    m_ScrollUp->SetParent(this);

    m_Label = new TKivLabel();
    m_Label->SetAlign(AlignFill, AlignFill);
    m_Label->SetImageAlign(AlignCentre, AlignCentre);
    m_Label->SetVisible(false);
    m_Label->SetParent(this);
    EnableAlign();
}

TMusicListFooter::~TMusicListFooter() {
    TMusicListFooter::BeforeDestruction();
}

void TMusicListFooter::BeforeDestruction() {
    if (!m_Label)
        return;
    FreeOwned(m_NewMenu);
    FreeOwned(m_Label);
    FreeOwned(m_ScrollUp);
    FreeOwned(m_CapacityBar);
    m_New = nullptr;
    for (auto it = m_Buttons.rbegin(); it != m_Buttons.rend(); ++it) FreeOwned(*it);
    TPresentKivDarkenBitmap::BeforeDestruction();
}

void TMusicListFooter::SetDisplayMode(uint8_t mode) {
    if (mode != m_DisplayMode)
        DisplayModeChanged(mode);
}

void TMusicListFooter::SetFlagA(uint8_t value) {
    if (value == m_FlagA)
        return;
    m_FlagA = value;
    DisplayModeChanged(m_DisplayMode);
}

void TMusicListFooter::SetFlagB(uint8_t value) {
    if (value == m_FlagB)
        return;
    m_FlagB = value;
    DisplayModeChanged(m_DisplayMode);
}

void TMusicListFooter::SetFlagC(uint8_t value) {
    if (value == m_FlagC)
        return;
    m_FlagC = value;
    DisplayModeChanged(m_DisplayMode);
}

void TMusicListFooter::DisplayModeChanged(uint8_t mode) {
    m_DisplayMode = mode;
}

std::string TMusicListFooter::GetMenuCaption(int32_t index) const {
    return index >= 0 && index < MenuCaptionCount ? m_MenuCaptions[size_t(index)] : std::string();
}

void TMusicListFooter::SetMenuCaption(int32_t index, const std::string& text) {
    if (index >= 0 && index < MenuCaptionCount)
        m_MenuCaptions[size_t(index)] = text;
}

// ---- New drop-down ----

void TMusicListFooter::CloseNewMenu() {
    TNewPlaylistDropDownMenu* menu = m_NewMenu;
    m_NewMenu = nullptr;
    ClosePaneMenu(menu);
}

void TMusicListFooter::NewMouseDown(TObject*, TMouseButton button, TShiftState, int32_t x, int32_t y) {
    TKivBitmap* pane = GetParent();
    if (button != mbLeft || !pane)
        return;
    bool allow = true;
    if (OnBeforeNewMenu)
        OnBeforeNewMenu(this, allow);
    if (!allow)
        return;
    CloseNewMenu();
    const TPoint anchor =
        m_New->PointToAncestor(TPoint{(m_New->ImageLeft() + m_New->Width()) / 2,
                                      m_New->ImageTop() + m_New->ImageHeight() + DropDownGap},
                               pane);
    m_NewMenu = new TNewPlaylistDropDownMenu();
    m_NewMenu->SetWidth(m_New->Width() + DropDownExtraWidth);
    for (int32_t i = 0; i < MenuCaptionCount; ++i) m_NewMenu->Item(i)->SetCaption(m_MenuCaptions[size_t(i)]);
    m_NewMenu->SetLeft(anchor.X - m_NewMenu->Width() / 2);
    m_NewMenu->SetTop(anchor.Y - m_NewMenu->Height());
    m_NewMenu->SetParent(pane);
    const TPoint p = PointInMenu(m_New, m_NewMenu, x, y);
    m_NewMenu->TrackMouse(p.X, p.Y);
    ShowPaneMenu(m_NewMenu, pane);
}

void TMusicListFooter::NewMouseMove(TObject* sender, TShiftState, int32_t x, int32_t y) {
    auto* from = dynamic_cast<TKivBitmap*>(sender);
    if (!m_NewMenu || !from)
        return;
    const TPoint p = PointInMenu(from, m_NewMenu, x, y);
    m_NewMenu->TrackMouse(p.X, p.Y);
}

void TMusicListFooter::NewMouseUp(TObject* sender, TMouseButton button, TShiftState, int32_t, int32_t) {
    if (button != mbLeft)
        return;
    const bool wasOpen = m_NewMenu != nullptr;
    ChosenIndex = wasOpen ? m_NewMenu->SelectedIndex : 0;
    CloseNewMenu();
    // Only a choice made in an open drop-down creates something: a refused
    // drop-down or a release beside every entry is no choice.
    if (sender == m_New && m_New->Pending() == 0 && wasOpen && ChosenIndex >= 0 && OnNewMenuItem)
        OnNewMenuItem(this);
}

void TMusicListFooter::NewCaptureRelease(TObject*, TKivBitmap*) {
    if (!m_NewMenu)
        return;
    ChosenIndex = -1;
    CloseNewMenu();
}

// ---- look ----

void TMusicListFooter::DoBoundsChanged(bool moved, bool resized) {
    TPresentKivDarkenBitmap::DoBoundsChanged(moved, resized);
    if (resized && Width() > 0 && !IsDestroying())
        DisplayModeChanged(m_DisplayMode);
}

void TMusicListFooter::ApplyFonts(TKivFonts* value) {
    TPresentKivDarkenBitmap::ApplyFonts(value);
    if (!IsDestroying() && m_Label)
        m_Label->SetFont(value ? value->Font(FontLabel) : nullptr);
}

void TMusicListFooter::ChangePresent(bool value) {
    TPresentKivDarkenBitmap::ChangePresent(value);
    m_ScrollUp->SetVisible(m_ScrollUp->Visible() && value);
    DisplayModeChanged(m_DisplayMode);
}
