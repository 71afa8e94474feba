// TVirtualMusicForm: a colour key's list opened in the favourites view and
// the chosen entry of it played.

#include "Browser/Form/VirtualMusicForm.h"
#include "MediaLibrary/PlayerClass.h"

void TVirtualMusicForm::ShowColourListEntry(uint8_t, int32_t, bool) {}

bool TVirtualMusicForm::OpenColourGroup(TMusicListViewItem*) {
    return false;
}

void TVirtualMusicForm::GetLastPlayedColourEntry(int32_t colour, TDbId& entry) {
    entry.Clear();
    if (m_Player)
        m_Player->GetLastPlayedColorItem(static_cast<uint8_t>(colour), entry);
}
