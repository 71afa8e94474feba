#include "Browser/ListView/MusicListViewPopupMenu.h"

#include <algorithm>

#include "Browser/ListView/MusicListView.h"
#include "Graphics/KivButton.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "Graphics/PopupMenuAssetsUnit.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"
#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

namespace {

constexpr uint8_t AlignNone = 0, AlignStart = 1, AlignEnd = 3, AlignFill = 4;
constexpr int32_t FontNormal = 47, FontActive = 46;
constexpr int32_t EntryHeight = 25, EntryPadding = 10, MenuColourKey = 23;
constexpr int32_t PlacementInset = 5;
constexpr uint32_t SeparatorColour = 0x969696;
constexpr uint32_t DragInColour = 0x99FF0000;

// The text of a colour list: the four standard names are translated.
std::string ColourListText(const TMethod<void(int32_t, std::string&)>& onGetText, int32_t index) {
    std::string name;
    if (!onGetText)
        return name;
    onGetText(index, name);
    if (name == "Red")
        return GetString(TTextId::ColorRed);
    if (name == "Green")
        return GetString(TTextId::ColorGreen);
    if (name == "Blue")
        return GetString(TTextId::ColorBlue);
    if (name == "Yellow")
        return GetString(TTextId::ColorYellow);
    return name;
}

// A menu entry: transparent, yet the whole row of the entry takes the
// mouse, not only the pixels of its caption.
class TMenuEntryButton : public TKivButton {
public:
    bool PointInImage(int32_t x, int32_t y) const override { return ContainsPoint(x, y); }
};

std::string WithProduct(TTextId id) {
    return Format(GetString(id), {GetProductName()});
}

}  // namespace

int32_t DragInProductValue() {
    const std::string name = ProductName();
    for (int32_t i = 0; i < ProductNameCount; ++i)
        if (AnsiSameText(name, ProductNameArray[i]))
            return i;
    return 0;
}

// ------------------------------------------------------------------ base

TMusicListViewPopupMenu::TMusicListViewPopupMenu(TKivObjects* objects) : TKivBitmap(objects) {
    SetBuffered(true);
    SetAlign(AlignNone, AlignNone);
}

void TMusicListViewPopupMenu::ApplyColors(TKivColors* value) {
    TKivBitmap::ApplyColors(value);
    if (Colors() && !IsDestroying())
        SetColor(Colors()->Color(MenuColourKey));
}

void TMusicListViewPopupMenu::SetParent(TKivBitmap* value) {
    if (TKivBitmap* old = GetParent()) {
        old->SetBuffered(false);
        old->SetSizeMode(smIndependent);
        old->SetImageSize(0, 0);
    }
    TKivBitmap::SetParent(value);
    if (value)
        value->SetBuffered(true);
}

void TMusicListViewPopupMenu::DrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                     const TRect& clipRect) {
    const uint8_t level = static_cast<uint8_t>(Opacity & 0xFF);
    if (level == 255 || PixelFormat() != pf24bit || target->PixelFormat() != PixelFormat()) {
        TKivBitmap::DrawTo(target, destRect, srcRect, clipRect);
        return;
    }
    Routines()->BlendCopy(&target->GetWritableImageData(), &GetImageData(), destRect.Left, destRect.Top,
                          destRect.Width(), destRect.Height(), srcRect.Left, srcRect.Top, level);
}

void TMusicListViewPopupMenu::Fade(EFade direction) {
    Platform::TClock& clock = Platform::Clock();
    const int64_t d = FadeDuration;
    auto show = [&] {
        InvalidateParent();
        if (GetParent())
            GetParent()->Repaint();
    };
    if (d > 0) {
        const uint64_t t0 = clock.Ticks();
        for (uint64_t now = t0; now < t0 + uint64_t(d); now = clock.Ticks()) {
            const int64_t elapsed = int64_t(now - t0);
            Opacity = int32_t((direction == EFade::In ? elapsed : d - elapsed) * 255 / d);
            show();
            // Frames about 10 ms apart: the fade needs no more, and the
            // thread does not spin.
            clock.Sleep(static_cast<uint32_t>(std::min<int64_t>(10, int64_t(t0 + uint64_t(d) - now))));
        }
    }
    Opacity = direction == EFade::In ? -1 : 0;
    show();
}

void TMusicListViewPopupMenu::FadeIn() {
    Fade(EFade::In);
}

void TMusicListViewPopupMenu::FadeOut() {
    Fade(EFade::Out);
}

// ------------------------------------------------------- right-click menu

TMusicListViewRightClickMenu::TMusicListViewRightClickMenu(TKivObjects* objects, TMusicListView* listView)
    : TMusicListViewPopupMenu(objects),
      m_ListView(listView),
      m_MouseHook(std::make_unique<TKivMouseHook>(nullptr)) {
    SetWidth(120);
    FadeDuration = 300;
    m_MouseHook->OnMouseDown = TKivHookMouseButtonEvent::Bind(this, &TMusicListViewRightClickMenu::HookMouse);
    m_MouseHook->OnMouseUp = TKivHookMouseButtonEvent::Bind(this, &TMusicListViewRightClickMenu::HookMouse);
}

TMusicListViewRightClickMenu::~TMusicListViewRightClickMenu() {
    if (m_MouseHook)
        m_MouseHook->SetImage(nullptr);
    // The buttons follow the font set the assets own: they go first.
    while (ChildCount() > 0) {
        TKivBitmap* child = Children(ChildCount() - 1);
        child->SetParent(nullptr);
    }
    SetFonts(nullptr);
}

void TMusicListViewRightClickMenu::Initialise(TMusicListView* /*listView*/) {}

void TMusicListViewRightClickMenu::SetControl(TKivBitmapHost* value) {
    if (m_MouseHook)
        m_MouseHook->SetImage(nullptr);
    TMusicListViewPopupMenu::SetControl(value);
    if (m_MouseHook)
        m_MouseHook->SetImage(dynamic_cast<TKivImage*>(value));
}

void TMusicListViewRightClickMenu::HookMouse(TObject* /*sender*/, TKivBitmap* /*node*/,
                                             TMouseButton /*button*/, TShiftState /*shift*/, int32_t x,
                                             int32_t y, bool& handled) {
    int32_t ox = 0, oy = 0;
    GetRootOffset(ox, oy);
    if (!ContainsPoint(x - ox, y - oy)) {
        handled = true;
        if (m_ListView)
            m_ListView->PostClosePopupMenu();
    } else {
        handled = false;
    }
}

void TMusicListViewRightClickMenu::Show() {
    if (!m_ListView)
        return;
    if (m_ListView->OnPopupShow)
        m_ListView->OnPopupShow(m_ListView, m_ListView->PopupItem());
    TKivBitmap* pane = m_ListView->GetParent();
    if (!pane)
        return;
    const Platform::Windowing::POINT cursor = Platform::Windowing::Backend().GetCursorPos();
    const TPoint p = pane->ScreenToPoint(TPoint{cursor.x, cursor.y});
    int32_t x = p.X - PlacementInset, y = p.Y - PlacementInset;
    if (x < 0)
        x = PlacementInset;
    if (y < 0)
        y = PlacementInset;
    if (y + Height() > pane->Height())
        y = pane->Height() - Height() - PlacementInset;
    if (x + Width() > pane->Width())
        x = pane->Width() - Width() - PlacementInset;
    SetBounds(x, y, Width(), Height());
    SetParent(pane);
    auto* image = dynamic_cast<TKivImage*>(GetControl());
    if (image)
        image->RequestMouseInsideCheck();
    FadeIn();
    if (image)
        image->RequestMouseInsideCheck();
}

void TMusicListViewRightClickMenu::Close() {
    FadeOut();
    auto* image = dynamic_cast<TKivImage*>(GetControl());
    SetParent(nullptr);
    if (image)
        image->RequestMouseInsideCheck();
}

void TMusicListViewRightClickMenu::UseAssetFonts() {
    m_Assets = std::make_unique<TPopupMenuAssets>(nullptr);
    SetParentFonts(false);
    SetParentFont(false);
    m_Fonts = new TKivFonts(m_Assets.get());
    m_Fonts->SetFont(FontNormal, m_Assets->FrutigerN());
    m_Fonts->SetFont(FontActive, m_Assets->FrutigerNA());
    SetFonts(m_Fonts);
}

TKivButton* TMusicListViewRightClickMenu::MakeEntry(const std::string& caption,
                                                    const TKivMouseEvent& onClick) {
    auto* button = new TMenuEntryButton();
    button->SetAlign(AlignFill, AlignStart);
    button->SetImageAlign(1, 2);
    button->SetPaddingLeft(EntryPadding);
    button->SetStateFontKey(0, FontNormal);
    for (int32_t state = 1; state < TKivButton::StateCount; ++state)
        button->SetStateFontKey(state, FontActive);
    button->SetHeight(EntryHeight);
    button->SetCaption(caption);
    button->SetTransparent(true);
    button->OnClick = onClick;
    return button;
}

// ----------------------------------------------------------- default menu

const TMusicListViewRightClickDefaultMenu::TEntries TMusicListViewRightClickDefaultMenu::DefaultEntries = {
    0, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 19, 20, 21};

TMusicListViewRightClickDefaultMenu::TMusicListViewRightClickDefaultMenu(TKivObjects* objects,
                                                                         TMusicListView* listView)
    : TMusicListViewRightClickMenu(objects, listView) {}

TMusicListViewRightClickDefaultMenu::~TMusicListViewRightClickDefaultMenu() {
    while (ChildCount() > 0) Children(ChildCount() - 1)->SetParent(nullptr);
    for (TKivButton*& button : m_Buttons) {
        TObject::Free(button);
        button = nullptr;
    }
    for (TKivBitmap*& spacer : m_Spacers) {
        TObject::Free(spacer);
        spacer = nullptr;
    }
    TObject::Free(m_Separator);
    m_Separator = nullptr;
}

std::string TMusicListViewRightClickDefaultMenu::EntryText(int32_t index) const {
    static const TTextId plain[EntryCount] = {
        TTextId::ListMenuOpen,         TTextId::ListMenuSendToA,      TTextId::ListMenuSendToB,
        TTextId::ListMenuOpenFolder,   TTextId::ListMenuCopyToDevice, TTextId::ListMenuMoveToDevice,
        TTextId::ListMenuSyncDevice,   TTextId::ListMenuDeviceInfo,   TTextId::ListMenuRename,
        TTextId::ListMenuDelete,       TTextId::ListMenuDeviceDelete, TTextId::ListMenuCopy,
        TTextId::ListMenuPaste,        TTextId::ListMenuSelectAll,    TTextId::ListMenuNewList,
        TTextId::ListMenuNewFolder,    TTextId::ListMenuProperties,   TTextId::ListMenuRefresh,
        TTextId::CountFiles,           TTextId::ListMenuProperties,   TTextId::ListMenuShowFile,
        TTextId::ListMenuProperties,   TTextId::ListMenuAddToColour,  TTextId::ListMenuAddToColour,
        TTextId::ListMenuAddToColour,  TTextId::ListMenuAddToColour,  TTextId::ListMenuRemoveColour,
        TTextId::ListMenuRemoveColour, TTextId::ListMenuRemoveColour, TTextId::ListMenuRemoveColour,
    };
    if (index < 0 || index >= EntryCount)
        return "";
    if (index >= 4 && index <= 7)
        return WithProduct(plain[index]);
    if (index == 10)
        return WithProduct(plain[index]);
    if (index >= 22) {
        // Red, green, blue, yellow: colour lists 1, 2, 4, 3.
        static const int32_t lists[4] = {1, 2, 4, 3};
        return Format(GetString(plain[index]), {ColourListText(OnGetText, lists[(index - 22) % 4])});
    }
    return GetString(plain[index]);
}

void TMusicListViewRightClickDefaultMenu::Initialise(TMusicListView* listView) {
    TMusicListViewRightClickMenu::Initialise(listView);
    UseAssetFonts();
    SetBounds(Left(), Top(), 178, 0);
    for (size_t i = 0; i < m_Spacers.size(); ++i) {
        m_Spacers[i] = new TKivBitmap();
        m_Spacers[i]->SetTransparent(true);
        m_Spacers[i]->SetAlign(AlignFill, i == 0 ? AlignStart : AlignEnd);
        m_Spacers[i]->SetHeight(0);
        m_Spacers[i]->SetParent(this);
    }
    m_Separator = new TKivBitmap();
    m_Separator->SetHeight(1);
    m_Separator->SetMargins(10, 2, 10, 2);
    m_Separator->SetColor(SeparatorColour);
    m_Separator->SetAlign(AlignFill, AlignStart);
    for (int32_t i = 0; i < EntryCount; ++i) {
        m_Buttons[size_t(i)] = MakeEntry(
            EntryText(i), TKivMouseEvent::Bind(this, &TMusicListViewRightClickDefaultMenu::ButtonClick));
        m_Buttons[size_t(i)]->SetParent(this);
    }
    SetEntries(DefaultEntries);
}

void TMusicListViewRightClickDefaultMenu::SetEntries(const TEntries& entries) {
    m_Entries = entries;
    auto present = [&](int32_t i) { return std::find(entries.begin(), entries.end(), i) != entries.end(); };
    int32_t height = m_Spacers[0]->Height() + m_Spacers[1]->Height();
    for (int32_t i = ChildCount() - 1; i >= 2; --i) Children(i)->SetParent(nullptr);
    std::vector<int32_t> group = {16, 17, 19, 20, 21};
    int32_t count = 0, width = Width();
    for (int32_t i = 0; i < EntryCount; ++i) {
        if (!present(i))
            continue;
        ++count;
        width = 200;
        if (std::erase(group, i) > 0) {
            const bool lastOfGroup = std::none_of(group.begin(), group.end(), present);
            if (lastOfGroup && count > 1) {
                m_Separator->SetParent(this);
                width = 204;
            }
        }
        m_Buttons[size_t(i)]->SetParent(this);
    }
    for (int32_t i = 0; i < ChildCount(); ++i) {
        TKivBitmap* child = Children(i);
        height += child->Height() + child->MarginTop() + child->MarginBottom();
    }
    SetBounds(Left(), Top(), width, height);
}

void TMusicListViewRightClickDefaultMenu::ButtonClick(TObject* sender, TShiftState, int32_t, int32_t) {
    ChosenIndex = -1;
    for (int32_t i = 0; i < EntryCount; ++i)
        if (m_Buttons[size_t(i)] == sender)
            ChosenIndex = i;
    if (m_ListView)
        m_ListView->PostClosePopupMenu();
}

// ----------------------------------------------------------- drag-in menu

TMusicListViewDragInPopupMenu::TMusicListViewDragInPopupMenu(TKivObjects* objects, TMusicListView* listView)
    : TMusicListViewRightClickMenu(objects, listView) {
    const std::string candidates[4] = {
        GetString(TTextId::DropMenuAddHere), GetString(TTextId::DropMenuCopyHere),
        WithProduct(TTextId::ListMenuCopyToDevice), GetString(TTextId::DropMenuCancel)};
    UseAssetFonts();
    SetColor(DragInColour);
    SetBounds(Left(), Top(), 160, 0);
    const int32_t leftOut = DragInProductValue() == 1 ? 0 : 1;
    int32_t height = 0;
    for (int32_t i = 0; i < 4; ++i) {
        if (i == leftOut)
            continue;
        TKivButton* button =
            MakeEntry(candidates[i], TKivMouseEvent::Bind(this, &TMusicListViewDragInPopupMenu::EntryClick));
        button->SetParent(this);
        m_EntryList.push_back(button);
        height += button->Height();
    }
    SetHeight(height);
}

TMusicListViewDragInPopupMenu::~TMusicListViewDragInPopupMenu() {
    while (ChildCount() > 0) Children(ChildCount() - 1)->SetParent(nullptr);
    for (TKivButton* button : m_EntryList) TObject::Free(button);
    m_EntryList.clear();
}

void TMusicListViewDragInPopupMenu::EntryClick(TObject* sender, TShiftState, int32_t, int32_t) {
    ChosenIndex = -1;
    for (size_t i = 0; i < m_EntryList.size(); ++i)
        if (m_EntryList[i] == sender)
            ChosenIndex = int32_t(i);
    if (m_ListView)
        m_ListView->PostClosePopupMenu();
}
