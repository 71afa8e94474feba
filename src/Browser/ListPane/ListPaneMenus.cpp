#include "Browser/ListPane/ListPaneMenus.h"

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivButton.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "Graphics/PopupMenuAssetsUnit.h"
#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Text/TextUtils.h"

namespace {

constexpr uint8_t AlignNone = 0, AlignStart = 1, AlignCentre = 2, AlignFill = 4;
constexpr int32_t DropDownFontNormal = 47, DropDownFontActive = 46;

// The entry child of menu under (x, y) of the menu, skipping the first
// skipFirst children (a top bar).
TKivBitmap* EntryAt(const TKivBitmap* menu, int32_t x, int32_t y, int32_t skipFirst) {
    for (int32_t i = skipFirst; i < menu->ChildCount(); ++i) {
        TKivBitmap* child = menu->Children(i);
        if (child->Visible() && x >= child->Left() && y >= child->Top() &&
            x < child->Left() + child->Width() && y < child->Top() + child->Height())
            return child;
    }
    return nullptr;
}

// Moves the hover from hovered to entry, telling both.
void MoveHover(TKivBitmap*& hovered, TKivBitmap* entry) {
    if (entry == hovered)
        return;
    TKivBitmap* old = hovered;
    hovered = entry;
    if (old)
        old->DoMouseOutside(entry);
    if (entry)
        entry->DoMouseInside(old);
}

void ShareOrClear(TKivBitmap* node, TKivBitmap* image) {
    if (image)
        node->ShareImage(image);
    else
        node->SetImageSize(0, 0);
}

template <class T>
void FreeOwned(T*& node) {
    T* doomed = node;
    node = nullptr;
    TObject::Free(doomed);
}

}  // namespace

void ShowPaneMenu(TMusicListViewPopupMenu* menu, TKivBitmap* parent) {
    menu->SetParent(parent);
    menu->SetVisible(true);
    menu->FadeIn();
}

void ClosePaneMenu(TMusicListViewPopupMenu* menu) {
    if (!menu)
        return;
    menu->FadeOut();
    auto* image = dynamic_cast<TKivImage*>(menu->GetControl());
    menu->SetParent(nullptr);
    if (image)
        image->RequestMouseInsideCheck();
    TObject::Free(menu);
}

TPoint PointInMenu(const TKivBitmap* from, const TKivBitmap* menu, int32_t x, int32_t y) {
    int32_t fx = 0, fy = 0, mx = 0, my = 0;
    from->GetRootOffset(fx, fy);
    menu->GetRootOffset(mx, my);
    return TPoint{x + fx - mx, y + fy - my};
}

// ------------------------------------------------------------------ menu entries

TPaneMenuItem::TPaneMenuItem(TKivObjects* objects, int32_t height, int32_t iconWidth) : TKivBitmap(objects) {
    SetTransparent(true);
    SetAlign(AlignFill, AlignStart);
    SetHeight(height);
    m_Icon = new TKivBitmap();
    m_Icon->SetIgnoreMouse(true);
    m_Icon->SetAlign(AlignStart, AlignFill);
    m_Icon->SetWidth(iconWidth);
    m_Icon->SetImageAlign(AlignCentre, AlignCentre);
    m_Icon->SetParent(this);
    m_Label = new TKivLabel();
    m_Label->SetIgnoreMouse(true);
    m_Label->SetAlign(AlignFill, AlignFill);
    m_Label->SetImageAlign(AlignStart, AlignCentre);
    m_Label->SetParent(this);
}

TPaneMenuItem::~TPaneMenuItem() {
    FreeParts();
}

void TPaneMenuItem::BeforeDestruction() {
    FreeParts();
    TKivBitmap::BeforeDestruction();
}

void TPaneMenuItem::FreeParts() {
    FreeOwned(m_Label);
    FreeOwned(m_Icon);
}

void TPaneMenuItem::ShowIcon(const std::string& name) {
    if (m_Icon)
        ShareOrClear(m_Icon, Bitmaps() ? Bitmaps()->Find(name) : nullptr);
}

void TPaneMenuItem::ApplyBitmaps(TKivBitmaps* value) {
    TKivBitmap::ApplyBitmaps(value);
    if (!IsDestroying() && m_Label)
        ShowLook(m_MouseOver);
}

void TPaneMenuItem::DoMouseInside(TKivBitmap* previous) {
    m_MouseOver = true;
    ShowLook(true);
    TKivBitmap::DoMouseInside(previous);
}

void TPaneMenuItem::DoMouseOutside(TKivBitmap* next) {
    m_MouseOver = false;
    ShowLook(false);
    TKivBitmap::DoMouseOutside(next);
}

TMusicSelectViewItem::TMusicSelectViewItem(TKivObjects* objects) : TPaneMenuItem(objects, ItemHeight, 45) {
    Label()->SetMarginLeft(5);
}

void TMusicSelectViewItem::SetName(const std::string& value) {
    if (value == m_Name)
        return;
    m_Name = value;
    ApplyBitmaps(Bitmaps());
}

void TMusicSelectViewItem::SetCaption(const std::string& value) {
    std::string text =
        value == GetString(TTextId::SelectViewAll) ? GetString(TTextId::SelectViewAllShown) : value;
    if (UpperCase)
        text = AnsiUpperCase(text);
    Label()->SetCaption(text);
}

void TMusicSelectViewItem::ShowLook(bool active) {
    ShowIcon("Show" + m_Name + (active ? "NA" : "N"));
    if (!PlainFont && Fonts())
        Label()->SetFont(Fonts()->Font(active ? FontActive : FontNormal));
}

void TMusicSelectViewItem::ApplyFonts(TKivFonts* value) {
    TPaneMenuItem::ApplyFonts(value);
    if (!IsDestroying() && Label())
        Label()->SetFont(value ? value->Font(PlainFont ? FontPlain : FontNormal) : nullptr);
}

// ------------------------------------------------------------------ view menu

TMusicSelectView::TMusicSelectView(TKivObjects* objects) : TMusicListViewPopupMenu(objects) {
    SetBuffered(true);
    SetAlign(AlignNone, AlignNone);
    SetWidth(MenuWidth);
    m_TopBar = new TKivBitmap();
    m_TopBar->SetAlign(AlignFill, AlignStart);
    m_TopImage = new TKivBitmap();
    m_TopImage->SetAlign(AlignStart, AlignStart);
    m_TopImage->SetMarginLeft(-9);
    m_TopImage->SetSizeMode(smBoundsFollowImage);
    m_TopImage->SetParent(m_TopBar);
    m_CaptionLabel = new TKivLabel();
    m_CaptionLabel->SetAlign(AlignFill, AlignFill);
    m_CaptionLabel->SetMarginLeft(-11);
    m_CaptionLabel->SetImageAlign(AlignStart, AlignCentre);
    m_CaptionLabel->SetCaption(GetString(TTextId::PhotoViewCaption));
    m_CaptionLabel->SetParent(m_TopBar);
    m_TopBar->SetParent(this);
}

TMusicSelectView::~TMusicSelectView() {
    TMusicSelectView::BeforeDestruction();
}

void TMusicSelectView::BeforeDestruction() {
    if (!m_TopBar)
        return;
    m_Hovered = nullptr;
    while (ChildCount() > 0) {
        TKivBitmap* child = Children(ChildCount() - 1);
        if (child == m_TopBar)
            child->SetParent(nullptr);
        else
            TObject::Free(child);
    }
    FreeOwned(m_CaptionLabel);
    FreeOwned(m_TopImage);
    FreeOwned(m_TopBar);
    TMusicListViewPopupMenu::BeforeDestruction();
}

TMusicSelectViewItem* TMusicSelectView::Item(int32_t index) const {
    if (index < 0 || index >= ItemCount())
        return nullptr;
    return dynamic_cast<TMusicSelectViewItem*>(Children(index + 1));
}

void TMusicSelectView::SetItems(const std::vector<uint8_t>& views, int32_t high,
                                const std::vector<std::string>& captions,
                                const std::vector<std::string>& names) {
    // The views are checked too: an entry without its view would be read
    // past the end when it is chosen.
    const size_t count = high < 0 ? 0 : size_t(high) + 1;
    if (captions.size() != count || names.size() != count || views.size() != count)
        throw EKivFatal(ClassName() + ".SetViews: Length(AViews) <> Length(ACaptions)");
    m_Views = views;
    m_Names = names;
    m_Captions = captions;
    for (std::string& caption : m_Captions)
        if (AnsiSameText(caption, "Trash"))
            caption = GetString(TTextId::ViewHiddenCaption);
    Rebuild();
}

void TMusicSelectView::SetBaseName(const std::string& value) {
    if (value == m_BaseName)
        return;
    m_BaseName = value;
    ApplyBitmaps(Bitmaps());
}

void TMusicSelectView::SetCaption(const std::string& value) {
    m_CaptionLabel->SetCaption(value == GetString(TTextId::ViewHidden) ? GetString(TTextId::ViewHiddenCaption)
                                                                       : value);
}

void TMusicSelectView::Rebuild() {
    if (IsDestroying() || !m_TopBar)
        return;
    DisableAlign();
    m_Hovered = nullptr;
    SelectedIndex = -1;
    m_TopBar->SetParent(nullptr);
    const int32_t wanted = static_cast<int32_t>(m_Views.size());
    while (ChildCount() < wanted) {
        auto* item = new TMusicSelectViewItem();
        item->UpperCase = false;
        item->PlainFont = UpperCase;
        item->SetParent(this);
    }
    while (ChildCount() > wanted) TObject::Free(Children(ChildCount() - 1));
    for (int32_t index = wanted - 1; index >= 0; --index) {
        auto* item = static_cast<TMusicSelectViewItem*>(Children(ChildCount() - 1));
        item->SetMarginTop(2);
        item->SetName(m_Names[size_t(index)]);
        item->SetCaption(m_Captions[size_t(index)]);
        item->SendToBack();
    }
    m_TopBar->SetParent(this);
    m_TopBar->SendToBack();
    int32_t height = m_TopBar->Height() + 10;
    for (int32_t i = 1; i < ChildCount(); ++i) height += Children(i)->Height() + Children(i)->MarginTop();
    SetHeight(height);
    EnableAlign();
}

void TMusicSelectView::TrackMouse(int32_t x, int32_t y) {
    MoveHover(m_Hovered, EntryAt(this, x, y, 1));
    SelectedIndex = m_Hovered ? IndexOfChild(m_Hovered) - 1 : -1;
}

void TMusicSelectView::DoMouseMove(TShiftState shift, int32_t x, int32_t y) {
    TrackMouse(x, y);
    TMusicListViewPopupMenu::DoMouseMove(shift, x, y);
}

void TMusicSelectView::ApplyBitmaps(TKivBitmaps* value) {
    TMusicListViewPopupMenu::ApplyBitmaps(value);
    if (IsDestroying() || !m_TopImage)
        return;
    ShareOrClear(m_TopImage, value ? value->Find(m_BaseName + "NA") : nullptr);
    m_TopBar->SetHeight(m_TopImage->ImageHeight());
    Rebuild();
}

void TMusicSelectView::ApplyFonts(TKivFonts* value) {
    TMusicListViewPopupMenu::ApplyFonts(value);
    if (!IsDestroying() && m_CaptionLabel)
        m_CaptionLabel->SetFont(value ? value->Font(FontCaption) : nullptr);
}

void TMusicSelectView::ApplyColors(TKivColors* value) {
    // The popup menu's own handling already takes colour 23 as the background.
    TMusicListViewPopupMenu::ApplyColors(value);
}

// ------------------------------------------------------------------ New drop-down

const char* NewPlaylistKeyword(int32_t index) {
    static const char* const Keywords[] = {"LOCAL", "GLOBAL", "LOCALGLOBAL"};
    return index >= 0 && index < 3 ? Keywords[index] : "";
}

TNewPlaylistDropDownMenuItem::TNewPlaylistDropDownMenuItem(TKivObjects* objects, int32_t index)
    : TPaneMenuItem(objects, ItemHeight, 30), m_Index(index) {
    Icon()->SetPaddingTop(4);
}

void TNewPlaylistDropDownMenuItem::SetCaption(const std::string& value) {
    Label()->SetCaption(value);
}

void TNewPlaylistDropDownMenuItem::ShowLook(bool active) {
    ShowIcon(std::string(NewPlaylistKeyword(m_Index)) + (active ? "NA" : "N"));
    if (Fonts())
        Label()->SetFont(Fonts()->Font(active ? DropDownFontActive : DropDownFontNormal));
}

void TNewPlaylistDropDownMenuItem::ApplyFonts(TKivFonts* value) {
    TPaneMenuItem::ApplyFonts(value);
    if (!IsDestroying() && Label())
        Label()->SetFont(value ? value->Font(MouseOver() ? DropDownFontActive : DropDownFontNormal)
                               : nullptr);
}

TNewPlaylistDropDownMenu::TNewPlaylistDropDownMenu(TKivObjects* objects) : TMusicListViewPopupMenu(objects) {
    // Its own two fonts, whatever the pane's set holds.
    m_Assets = std::make_unique<TPopupMenuAssets>(nullptr);
    SetParentFonts(false);
    SetParentFont(false);
    m_Fonts = new TKivFonts(m_Assets.get());
    m_Fonts->SetFont(DropDownFontNormal, m_Assets->FrutigerN());
    m_Fonts->SetFont(DropDownFontActive, m_Assets->FrutigerNA());
    SetFonts(m_Fonts);
    DisableAlign();
    for (int32_t i = 0; i < EntryCount; ++i) {
        auto* item = new TNewPlaylistDropDownMenuItem(nullptr, i);
        item->SetParent(this);
        m_Items.push_back(item);
    }
    SetHeight(EntryCount * TNewPlaylistDropDownMenuItem::ItemHeight + 4);
    EnableAlign();
}

TNewPlaylistDropDownMenu::~TNewPlaylistDropDownMenu() {
    TNewPlaylistDropDownMenu::BeforeDestruction();
}

void TNewPlaylistDropDownMenu::BeforeDestruction() {
    if (m_Items.empty() && !m_Assets)
        return;
    m_Hovered = nullptr;
    for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it) TObject::Free(*it);
    m_Items.clear();
    SetFonts(nullptr);
    m_Fonts = nullptr;
    m_Assets.reset();
    TMusicListViewPopupMenu::BeforeDestruction();
}

void TNewPlaylistDropDownMenu::TrackMouse(int32_t x, int32_t y) {
    MoveHover(m_Hovered, EntryAt(this, x, y, 0));
    SelectedIndex = m_Hovered ? IndexOfChild(m_Hovered) : -1;
}

void TNewPlaylistDropDownMenu::DoMouseMove(TShiftState shift, int32_t x, int32_t y) {
    TrackMouse(x, y);
    TMusicListViewPopupMenu::DoMouseMove(shift, x, y);
}
