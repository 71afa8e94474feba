// TVirtualMusicForm: a colour list opened in the favourites view and an entry
// of it played: the entry whose number was typed after the colour key, else
// the one of that list that played last, else the first playable one. A
// typed number is used once: JumpText is emptied as soon as an entry is
// chosen.

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Windowing/Windowing.h"

namespace {

TPoint PointerPosition() {
    const Platform::Windowing::POINT cursor = Platform::Windowing::Backend().GetCursorPos();
    return TPoint{cursor.x, cursor.y};
}

}  // namespace

void TVirtualMusicForm::ShowColourListEntry(uint8_t colour, int32_t number, bool viewChanged) {
    TMusicListView* list = m_ActiveListView;
    if (!list || !m_Player)
        return;
    int32_t playing = -1;
    if (list->ActiveGroupItem)
        playing = list->ActiveGroupItem->DbId().GroupId;
    else
        DWriteLn("[PlayTimer]PlayingView.ActiveAlbum nil");
    const int32_t wanted = ColourKeyToIndex(colour);
    if (wanted == -1)
        return;

    TMusicListViewItem* group = nullptr;
    if (wanted == playing && number == -1) {
        // The colour list plays already: show where it is.
        TMusicListViewItem* active = list->ActiveGroupItem;
        if (!viewChanged) {
            if (!active->HasChildContainer()) {
                RefreshListView(active);
                active->Expand(m_AnimationsEnabled ? EScrollMotion::Animate : EScrollMotion::Jump);
            }
            if (TMusicListViewItem* file = list->ActiveFileItem) {
                if (!file->IsFullyVisible())
                    file->ScrollToCenter(PointerPosition(), EFollowCursor::No, EScrollMotion::Jump);
                list->SetSelectedItem(file);
            }
            if (m_JumpText.empty())
                return;
        }
        group = list->ActiveGroupItem;
    } else {
        for (int32_t i = 0; i < list->GetCount() && !group; ++i)
            if (list->GetItem(i)->DbId().GroupId == wanted)
                group = list->GetItem(i);
    }
    if (!group)
        return;
    if (!OpenColourGroup(group)) {
        list->SetSelectedItem(group);
        return;
    }

    int32_t index = 0;
    m_JumpText.clear();
    if (number != -1) {
        index = number - 1;
    } else {
        TDbId last;
        GetLastPlayedColourEntry(colour, last);
        if (!last.IsRoot())
            for (int32_t i = 0; i < group->GetChildCount(); ++i)
                if (group->GetChild(i)->DbId().FileId == last.FileId) {
                    index = i;
                    break;
                }
    }
    // A number beyond the list (or none at all, 0) leaves it opened.
    if (index < 0 || index >= group->GetChildCount())
        return;
    if (!m_Player->IsEntryValid(group->GetChild(index)->DbId())) {
        index = -1;
        for (int32_t i = 0; i < group->GetChildCount() && index == -1; ++i)
            if (m_Player->IsEntryValid(group->GetChild(i)->DbId()))
                index = i;
        if (index == -1) {
            group->SetActive(false);
            if (!group->IsFullyVisible())
                group->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
            list->SetSelectedItem(group);
            return;
        }
    }
    group->SetActive(true);
    PlayTimerTick(number == -1);
    TMusicListViewItem* entry = group->GetChild(index);
    PlayListItem(entry, {.Mode = static_cast<uint8_t>(entry->IsFullyVisible() ? 0 : 4),
                         .Follow = true,
                         .Animate = false,
                         .Present = true,
                         .AllowHeader = true});
    if (group->IndexOfChild(entry) >= 0)
        list->SetSelectedItem(entry);
}

bool TVirtualMusicForm::OpenColourGroup(TMusicListViewItem* group) {
    TMusicListView* list = m_ActiveListView;
    if (!group->HasChildContainer() && group->IsChildListEmpty())
        RefreshListView(group);
    // A list whose rows were loaded but folded opens too.
    if (group->HasChildContainer() && !group->IsExpanded())
        group->Expand(m_AnimationsEnabled ? EScrollMotion::Animate : EScrollMotion::Jump);
    const int32_t children = group->GetChildCount();
    const bool placeholder =
        children == 1 && (group->GetChild(0)->DbId().FileId == 0 || group->GetChild(0)->DbId().FileId == -1);
    if (children > 0 && !placeholder)
        return true;
    // No entry to choose: the playing list keeps the selection, the colour list shows.
    list->SetSelectedItem(list->ActiveGroupItem);
    if (!group->IsFullyVisible())
        group->ScrollToCenter(PointerPosition(), EFollowCursor::No, EScrollMotion::Jump);
    return false;
}

void TVirtualMusicForm::GetLastPlayedColourEntry(int32_t colour, TDbId& entry) {
    entry.Clear();
    if (m_Player)
        m_Player->GetLastPlayedColorItem(static_cast<uint8_t>(colour), entry);
}
