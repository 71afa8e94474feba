// TVirtualMusicForm: what the form remembers of where the user was (the
// playing view's key, each list's last position per view, the colour list and
// file that played last) and the small operations around it that a browser
// program replaces one at a time.
//
// The per-view memory lives in the list itself (FormListA holds the views,
// FormListB the positions at the same index), so each pane remembers its
// own views and the memory goes with the list.

#include <charconv>
#include <string>
#include <string_view>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Classes/Strings.h"

namespace {

// The line of the form's state text that holds the start root override.
constexpr int StartRootLine = 5;

// The active list is on screen but marks no playing group.
bool ShowsNoPlayingGroup(const TMusicListView* list) {
    return list && !list->ActiveGroupItem;
}

// The whole line as a decimal integer (blanks around it allowed); false for
// anything else, also for a number outside the integer range.
bool ParseWholeInteger(std::string_view text, int32_t& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

}  // namespace

// ---- the playing key ----

void TVirtualMusicForm::UpdatePlayingItemKey() {
    if (ShowsNoPlayingGroup(m_ActiveListView) && m_PlayingItemKey != -1)
        return;
    m_PlayingItemKey = m_CurrentPosition.ViewId;
}

void TVirtualMusicForm::StorePlayingItemKey() {
    m_PlayingItemKey = m_CurrentPosition.ViewId;
}

void TVirtualMusicForm::ForgetUnmarkedPosition() {
    if (ShowsNoPlayingGroup(m_ActiveListView) && !m_CurrentPosition.IsRoot())
        m_CurrentPosition = TDbId();
}

// ---- root categories and small answers ----

bool TVirtualMusicForm::CanShowTriangle() {
    return m_ViewMode == 0 || m_ViewMode == 1;
}

void TVirtualMusicForm::SelectRootCategory(int32_t index) {
    if (!m_ListViewA || index < 0 || index >= static_cast<int32_t>(m_RootCategories.size()))
        return;
    m_ListViewA->List()->ContentDbId = m_RootCategories[static_cast<size_t>(index)];
    if (TMusicListHeader* header = m_ListViewA->Header())
        header->SelectView(static_cast<uint8_t>(index));
}

// ---- the colour bookmark ----

int32_t TVirtualMusicForm::GetPlayingColour() {
    if (!m_ActiveListView || !m_ActiveListView->ActiveGroupItem)
        return -1;
    const int32_t groupId = m_ActiveListView->ActiveGroupItem->DbId().GroupId;
    return IsColourGroup(groupId) ? groupId : -1;
}

void TVirtualMusicForm::RecordColourBookmark() {
    if (!m_ActiveListView || m_ActiveListView->ContentDbId.ViewId != FavouritesViewId)
        return;
    const int32_t colour = GetPlayingColour();
    if (colour == -1)
        return;
    if (const TMusicListViewItem* file = m_ActiveListView->ActiveFileItem) {
        m_ColourBookmark.FileId = file->DbId().FileId;
        m_ColourBookmark.GroupId = colour;
    }
    // Nothing recorded yet (no file of a colour list has played since the
    // form was made) leaves the model's entries alone.
    if (IsColourGroup(m_ColourBookmark.GroupId) && m_Player)
        m_Player->SetLastPlayedColorItem(static_cast<uint8_t>(m_ColourBookmark.GroupId), m_ColourBookmark);
}

// ---- the form's state as text ----

void TVirtualMusicForm::FormatPlayingNumber(TStrings& strings) {
    if (m_ActiveListView)
        strings.Add(std::to_string(m_ActiveListView->ContentDbId.ViewId));
}

void TVirtualMusicForm::ReadStartRootOverride(const TStrings& strings) {
    if (strings.Count() <= StartRootLine)
        return;
    // The lines come from outside: a line that is no number leaves the
    // override as it was.
    int32_t value = 0;
    if (ParseWholeInteger(strings[StartRootLine], value))
        m_StartRootOverride = value;
}

// ---- per-view positions ----

void TVirtualMusicForm::RememberViewPosition(TMusicListView* list) {
    if (!list)
        return;
    const TDbId& view = list->ContentDbId;
    const TDbId& position = m_CurrentPosition.IsFile() ? m_CurrentPosition : view;
    const int index = list->FormListA.IndexOf(view, false);
    if (index == -1) {
        list->FormListA.Add(view);
        list->FormListB.Add(position);
    } else {
        list->FormListB[index] = position;
    }
}

// ---- jump numbers ----

void TVirtualMusicForm::GetGroupEntriesEx(const TDbId& group, TDbIdList& list, int32_t) {
    list.Clear();
    if (m_Player)
        m_Player->GetChildren(group, list);
}

int32_t TVirtualMusicForm::GetJumpEntryCount(bool force) {
    int32_t count = m_GroupEntries.Count();
    const TMusicListView* active = m_ActiveListView;
    if (!force && active && active->SelectedItem && active->SelectedItem != active->ActiveGroupItem) {
        const TDbId& selected = active->SelectedItem->DbId();
        TDbIdList entries;
        GetGroupEntriesEx(TDbId(selected.ViewId, selected.GroupId, -1), entries, 0);
        count = entries.Count();
    }
    return count;
}

// ---- view changes ----

void TVirtualMusicForm::ShowViewInPane(const TDbId& entry, TListMotion motion, TMusicListViewEx* pane) {
    PrepareViewChange();
    ShowPlayingView(entry, motion, pane, TPresent::No);
}

void TVirtualMusicForm::ChangeListViewTo(const TDbId& target, bool extra, TMusicListViewEx* pane) {
    DoChangeListView(target, pane, {.Load = true, .Select = false, .Extra = extra});
}
