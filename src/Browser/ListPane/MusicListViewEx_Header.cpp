// TMusicListHeader: the pane's header and its view menu.

#include <algorithm>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"

namespace {

constexpr uint8_t AlignStart = 1, AlignCentre = 2, AlignEnd = 3, AlignFill = 4, AlignTop = 5;

template <class T>
void FreeOwned(T*& node) {
    T* doomed = node;
    node = nullptr;
    TObject::Free(doomed);
}

}  // namespace

TMusicListHeader::TMusicListHeader(TKivObjects* objects)
    : TPresentKivDarkenBitmap(objects), m_MouseHook(std::make_unique<TKivMouseHook>(nullptr)) {
    m_MouseHook->OnMouseUp = TKivHookMouseButtonEvent::Bind(this, &TMusicListHeader::HookMouseUp);
    SetHeight(HeaderHeight);
    DisableAlign();

    m_ViewSelector = new TKivButton();
    m_ViewSelector->SetAlign(AlignStart, AlignFill);
    m_ViewSelector->SetMarginLeft(12);
    m_ViewSelector->SetWidth(12);
    m_ViewSelector->SetImageAlign(AlignStart, AlignCentre);
    for (int32_t i = 0; i < TKivButton::StateCount; ++i)
        m_ViewSelector->GetStateBitmap(i)->SetAlign(AlignCentre, AlignCentre);
    m_ViewSelector->SetBitmapName("ViewNext");
    m_ViewSelector->SetVisible(false);
    m_ViewSelector->SetParent(this);

    m_ViewIcon = new TMusicViewIcon();
    m_ViewIcon->SetAlign(AlignStart, AlignFill);
    m_ViewIcon->SetSizeMode(smBoundsFollowImage);
    m_ViewIcon->SetImageLeft(-1);
    m_ViewIcon->OnMouseDown = TKivMouseButtonEvent::Bind(this, &TMusicListHeader::IconMouseDown);
    m_ViewIcon->OnMouseMove = TKivMouseEvent::Bind(this, &TMusicListHeader::IconMouseMove);
    m_ViewIcon->OnCaptureRelease = TKivNodeEvent::Bind(this, &TMusicListHeader::IconCaptureRelease);
    m_ViewIcon->SetParent(this);

    m_CaptionLabel = new TKivLabel();
    m_CaptionLabel->SetAlign(AlignFill, AlignFill);
    m_CaptionLabel->SetImageAlign(AlignStart, AlignCentre);
    m_CaptionLabel->SetTextWidth(-1);
    m_CaptionLabel->SetTextHeight(-1);
    m_CaptionLabel->SetParent(this);

    m_NoticeLabel = new TKivLabel();
    m_NoticeLabel->SetAlign(AlignFill, AlignFill);
    m_NoticeLabel->SetImageAlign(AlignEnd, AlignCentre);
    m_NoticeLabel->SetMarginRight(12);
    m_NoticeLabel->SetTextWidth(-1);
    m_NoticeLabel->SetTextHeight(-1);
    m_NoticeLabel->SetVisible(false);
    m_NoticeLabel->SetParent(this);

    m_CapacityLabel = new TCapacityBarLabel();
    m_CapacityLabel->SetAlign(AlignFill, AlignFill);
    m_CapacityLabel->SetImageAlign(AlignStart, AlignEnd);
    m_CapacityLabel->SetMarginTop(6);
    m_CapacityLabel->SetParent(this);

    m_Busy = new TBusyAnimation();
    m_Busy->SetAlign(AlignEnd, AlignTop);
    m_Busy->SetMarginTop(1);
    m_Busy->SetWidth(2);
    m_Busy->SetParent(this);

    m_ScrollDown = new TDisplayScrollButton();
    m_ScrollDown->SetAlign(AlignEnd, AlignCentre);
    m_ScrollDown->SetMarginRight(5);
    m_ScrollDown->SetBounds(0, 0, 20, 20);
    m_ScrollDown->SetBitmapName("ScrollArrowDown");
    m_ScrollDown->SetVisible(false);
    m_ScrollDown->SetParent(this);

    EnableAlign();
}

TMusicListHeader::~TMusicListHeader() {
    TMusicListHeader::BeforeDestruction();
}

void TMusicListHeader::BeforeDestruction() {
    if (!m_MouseHook)
        return;
    m_MouseHook.reset();
    FreeOwned(m_ViewMenu);
    m_Frames.clear();
    FreeOwned(m_ScrollDown);
    FreeOwned(m_Busy);
    FreeOwned(m_CapacityLabel);
    FreeOwned(m_NoticeLabel);
    FreeOwned(m_CaptionLabel);
    FreeOwned(m_ViewIcon);
    FreeOwned(m_ViewSelector);
    TPresentKivDarkenBitmap::BeforeDestruction();
}

void TMusicListHeader::SetViews(const std::vector<uint8_t>& views, const std::vector<std::string>& captions) {
    // The text is kept as it has always read.
    if (views.size() != captions.size())
        throw EKivFatal(ClassName() + ".SetViews: Length(AKinds) <> Lenght(ACaptions)");
    m_Views = views;
    m_Captions = captions;
    m_ViewNames.clear();
    for (uint8_t view : m_Views) m_ViewNames.push_back(GetViewName(view));
    m_ViewSelector->SetVisible(m_Captions.size() >= 2);
    DisplayModeChanged(m_DisplayMode);
}

void TMusicListHeader::SetView(uint8_t view) {
    if (std::find(m_Views.begin(), m_Views.end(), view) == m_Views.end())
        return;
    m_View = view;
    m_BaseName = "View" + GetViewName(view);
    m_ViewIcon->SetBitmapName(m_BaseName + "N");
}

void TMusicListHeader::SelectView(uint8_t view) {
    SetView(view);
}

void TMusicListHeader::SetCaption(const std::string& text) {
    m_CaptionLabel->SetCaption(text == GetString(TTextId::ViewHidden) ? GetString(TTextId::ViewHiddenCaption)
                                                                      : text);
}

std::string TMusicListHeader::GetCaption() const {
    return m_CaptionLabel->Caption();
}

int32_t TMusicListHeader::IndexOfCaption() const {
    const auto it = std::find(m_Captions.begin(), m_Captions.end(), GetCaption());
    return it == m_Captions.end() ? -1 : int32_t(it - m_Captions.begin());
}

void TMusicListHeader::SetDisplayMode(uint8_t mode) {
    if (mode != m_DisplayMode)
        DisplayModeChanged(mode);
}

void TMusicListHeader::SetFlagA(uint8_t value) {
    if (value == m_FlagA)
        return;
    m_FlagA = value;
    DisplayModeChanged(m_DisplayMode);
}

void TMusicListHeader::SetFlagB(uint8_t value) {
    if (value == m_FlagB)
        return;
    m_FlagB = value;
    DisplayModeChanged(m_DisplayMode);
}

void TMusicListHeader::SetCaptionClickable(uint8_t value) {
    m_CaptionClickable = value;
    if (value) {
        m_CaptionLabel->OnMouseDown = m_ViewIcon->OnMouseDown;
        m_CaptionLabel->OnMouseMove = m_ViewIcon->OnMouseMove;
        m_CaptionLabel->OnCaptureRelease = m_ViewIcon->OnCaptureRelease;
    } else {
        m_CaptionLabel->OnMouseDown = TKivMouseButtonEvent();
        m_CaptionLabel->OnMouseMove = TKivMouseEvent();
        m_CaptionLabel->OnCaptureRelease = TKivNodeEvent();
    }
}

void TMusicListHeader::DisplayModeChanged(uint8_t mode) {
    m_DisplayMode = mode;
}

// ---- view menu ----

void TMusicListHeader::CloseViewMenu() {
    TMusicSelectView* menu = m_ViewMenu;
    m_ViewMenu = nullptr;
    ClosePaneMenu(menu);
}

void TMusicListHeader::IconMouseDown(TObject*, TMouseButton button, TShiftState, int32_t, int32_t) {
    if (button != mbLeft)
        return;
    CloseViewMenu();
    bool allow = true;
    if (OnBeforeViewMenu)
        OnBeforeViewMenu(this, allow);
    if (allow)
        ShowViewMenu();
}

void TMusicListHeader::ShowViewMenu() {
    TKivBitmap* pane = GetParent();
    if (!pane)
        return;
    CloseViewMenu();
    const std::string current = GetCaption();
    const std::string hidden = GetString(TTextId::ViewHidden);
    const bool showingHidden = current == GetString(TTextId::ViewHiddenCaption);
    std::vector<uint8_t> views;
    std::vector<std::string> captions, names;
    for (size_t i = 0; i < m_Views.size(); ++i) {
        if (m_Captions[i] == current || (showingHidden && m_Captions[i] == hidden))
            continue;
        views.push_back(m_Views[i]);
        captions.push_back(m_Captions[i]);
        names.push_back(m_ViewNames[i]);
    }
    const TPoint origin = m_ViewIcon->PointToAncestor(TPoint{8, m_ViewIcon->ImageTop()}, pane);
    m_ViewMenu = new TMusicSelectView();
    if (m_FlagA)
        m_ViewMenu->SetWidth(Width() - 2 * origin.X);
    m_ViewMenu->SetLeft(origin.X);
    m_ViewMenu->SetTop(origin.Y);
    m_ViewMenu->SetItems(views, int32_t(views.size()) - 1, captions, names);
    m_ViewMenu->SetBaseName(m_BaseName);
    m_ViewMenu->SetCaption(current);
    ShowPaneMenu(m_ViewMenu, pane);
}

void TMusicListHeader::IconCaptureRelease(TObject*, TKivBitmap*) {
    if (!m_ViewMenu)
        return;
    ChosenIndex = -1;
    CloseViewMenu();
}

void TMusicListHeader::IconMouseMove(TObject* sender, TShiftState, int32_t x, int32_t y) {
    auto* from = dynamic_cast<TKivBitmap*>(sender);
    if (!m_ViewMenu || !from)
        return;
    const TPoint p = PointInMenu(from, m_ViewMenu, x, y);
    m_ViewMenu->TrackMouse(p.X, p.Y);
}

void TMusicListHeader::HookMouseUp(TObject*, TKivBitmap*, TMouseButton, TShiftState, int32_t x, int32_t y,
                                   bool& handled) {
    if (!m_ViewMenu || handled)
        return;
    const TPoint p = m_ViewMenu->ControlToPoint(TPoint{x, y});
    m_ViewMenu->TrackMouse(p.X, p.Y);
    const int32_t selected = m_ViewMenu->SelectedIndex;
    if (selected < 0) {
        ChosenIndex = -1;
        CloseViewMenu();
        return;
    }
    ChosenView = m_ViewMenu->GetView(selected);
    std::string caption = m_ViewMenu->Captions()[size_t(selected)];
    if (caption == GetString(TTextId::ViewHiddenCaption))
        caption = GetString(TTextId::ViewHidden);
    const auto it = std::find(m_Captions.begin(), m_Captions.end(), caption);
    ChosenIndex = it == m_Captions.end() ? -1 : int32_t(it - m_Captions.begin());
    m_CaptionLabel->SetCaption("");
    if (!m_Frames.empty())
        m_ViewIcon->ShareImage(m_Frames.front());
    CloseViewMenu();
    if (OnViewSelected)
        OnViewSelected(this);
}

// ---- notice ----

void TMusicListHeader::ShowNotice(const std::string& text) {
    m_NoticeLabel->SetCaption(text);
    m_NoticeLabel->SetVisible(true);
}

void TMusicListHeader::ClearNotice() {
    m_NoticeLabel->SetCaption("");
    m_NoticeLabel->SetVisible(false);
}

std::string TMusicListHeader::Notice() const {
    return m_NoticeLabel->Caption();
}

// ---- look ----

void TMusicListHeader::ApplyFonts(TKivFonts* value) {
    TPresentKivDarkenBitmap::ApplyFonts(value);
    if (IsDestroying() || !m_CaptionLabel)
        return;
    m_CaptionLabel->SetFont(value ? value->Font(FontCaption) : nullptr);
    m_NoticeLabel->SetFont(value ? value->Font(FontCaption) : nullptr);
}

void TMusicListHeader::ApplyBitmaps(TKivBitmaps* value) {
    TPresentKivDarkenBitmap::ApplyBitmaps(value);
    m_Frames.clear();
    if (!value || IsDestroying())
        return;
    for (int32_t i = 1; i <= MaxAnimationFrames; ++i) {
        TKivBitmap* frame = value->Find(Format("ViewAnimation%dN", {i}));
        if (!frame)
            break;
        m_Frames.push_back(frame);
    }
}

void TMusicListHeader::SetControl(TKivBitmapHost* value) {
    TPresentKivDarkenBitmap::SetControl(value);
    if (m_MouseHook)
        m_MouseHook->SetImage(dynamic_cast<TKivImage*>(value));
}

void TMusicListHeader::ChangePresent(bool value) {
    TPresentKivDarkenBitmap::ChangePresent(value);
    m_ScrollDown->SetVisible(m_ScrollDown->Visible() && value);
    DisplayModeChanged(m_DisplayMode);
}
