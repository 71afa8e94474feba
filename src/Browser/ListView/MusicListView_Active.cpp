// TMusicListView: the focused look. The header and filler share the rows'
// background so that the list reads as one surface in either look.

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/Assets/MusicListViewStates.h"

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
}

void TMusicListView::DoExit(TKivBitmap* next) {
    if (m_Destroying)
        return;
    SetActive(false);
    TDisplayListView::DoExit(next);
}
