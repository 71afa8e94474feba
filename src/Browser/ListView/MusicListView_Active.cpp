// TMusicListView: the focused look, the hovered row and the pointer brought
// to the list. The header and filler share the rows' background so that the
// list reads as one surface in either look.

#include <cstdlib>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "Graphics/KivImage.h"
#include "Platform/Windowing/Windowing.h"

namespace {
// The look-table records of a plain row in the two list looks (bit 4 is the
// list-active bit of the row state).
constexpr int InactiveRecord = 0, ActiveRecord = 16;
}  // namespace

uint32_t TMusicListView::BackgroundColour(EListLook look) {
    TListViewStateTable table{};
    GetListViewStatesEx(table);
    const uint8_t slot = ListViewSlot(table, look == EListLook::Active ? ActiveRecord : InactiveRecord, 6);
    return slot < ListViewPalette.size() ? ListViewPalette[slot] : 0;
}

void TMusicListView::SetActive(bool value) {
    // The focus going to the rename editor keeps the list's look.
    if (!value && EditorHasFocus())
        return;
    m_Active = value;
    const uint32_t colour = BackgroundColour(value ? EListLook::Active : EListLook::Inactive);
    if (m_Header) {
        m_Header->SetColor(colour);
        if (m_Header->HeaderItem())
            m_Header->HeaderItem()->SetListActive(value);
    }
    if (m_Filler)
        m_Filler->SetColor(colour);
    for (int32_t i = 0; i < GetCount(); ++i) GetItem(i)->SetListActive(value);
}

void TMusicListView::DoEnter(TKivBitmap* previous) {
    if (m_Destroying)
        return;
    SetActive(true);
    TDisplayListView::DoEnter(previous);
    // The owner's commands on marked rows depend on where the focus is.
    NotifyMarkChange();
}

void TMusicListView::DoExit(TKivBitmap* next) {
    if (m_Destroying)
        return;
    SetActive(false);
    TDisplayListView::DoExit(next);
    NotifyMarkChange();
}

bool TMusicListView::HasFocusOrEditing() const {
    return EditorHasFocus() || IsFocused();
}

TMusicListViewItem* TMusicListView::GetHoverItem() {
    const TKivBitmapHost* host = GetControl();
    if (HoverItem && host && host->GetMouseInside() == HoverItem)
        return HoverItem;
    HoverItem = nullptr;
    return nullptr;
}

bool TMusicListView::IsShowing() const {
    const TKivBitmapHost* host = GetControl();
    return Visible() && host && host->IsWindowVisible();
}

void TMusicListView::RecheckHover() {
    if (auto* image = dynamic_cast<TKivImage*>(GetControl()))
        image->RequestMouseInsideCheck();
}

bool TMusicListView::IsScreenPointInColumn(TPoint screenPoint) const {
    if (!Visible() || !GetControl())
        return false;
    const Platform::Windowing::RECT screen = Platform::Windowing::Backend().GetScreenRect();
    const TPoint p = ScreenToPoint(screenPoint);
    return p.X >= 0 && p.X < Width() && p.Y >= 0 && p.Y < screen.bottom - screen.top;
}

void TMusicListView::GlideCursorToList(EScrollMotion motion, EGlideForce force) {
    if (!GetControl())
        return;
    const Platform::Windowing::POINT cursor = Platform::Windowing::Backend().GetCursorPos();
    const TPoint screenPoint{cursor.x, cursor.y};
    const bool inColumn = IsScreenPointInColumn(screenPoint);
    if (!inColumn && force == EGlideForce::IfInColumn)
        return;
    const int32_t middle = Height() / 2;
    if (inColumn) {
        const TPoint local = ScreenToPoint(screenPoint);
        if (std::abs(middle - local.Y) > GetItemHeight() / 2)
            GlideCursorTo(PointToScreen(TPoint{local.X, middle}), EGlideAxis::Vertical, motion);
    } else {
        GlideCursorTo(PointToScreen(TPoint{Width() / 2, middle}), EGlideAxis::Both, motion);
    }
}
