// TVirtualMusicForm: making an entry the browser's current one (its group's
// entries, the playing marks in the list that shows it, the scroll to it,
// the model asked to play it, the next entry of the group when the model
// refuses), finding where an entry is shown, and refreshing both panes.
//
// Invariant after a play that the model accepted: CurrentPosition is the
// entry, CurrentGroup its group, GroupEntries that group's entries,
// ActiveListView the list of the played item with its group item and the
// item marked, and no other list holds playing marks.
//
// Refusals are walked in a loop, one entry after the other: a group of
// offline entries is as long as the collection makes it, and a call per
// entry ran out of stack.

#include <climits>
#include <memory>

#include "Browser/Form/RandomPlay.h"
#include "Browser/Form/ScopeExit.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Windowing/Windowing.h"

namespace {

constexpr int32_t HiddenEntriesViewId = 8;

TDbId RootId() {
    return TDbId();
}

TDbId GroupOf(const TDbId& entry) {
    return TDbId(entry.ViewId, entry.GroupId, -1);
}

// The scroll of a play: TPlayItemChoice's Mode; other values do not scroll.
enum class TPlayScroll : uint8_t { None = 0, IntoView = 1, RowUp = 2, RowDown = 3, Centre = 4 };

TPlayScroll ScrollOf(uint8_t mode) {
    return mode <= 4 ? static_cast<TPlayScroll>(mode) : TPlayScroll::None;
}

}  // namespace

// ---- refreshing the panes ----

void TVirtualMusicForm::RefreshBothLists(const TDbIdList& entries, int32_t, TItemRefresh refresh,
                                         const TDbIdList* override) {
    if (m_ListViewA) {
        TMusicListView* list = m_ListViewA->List();
        if (refresh == TItemRefresh::Every || list->ContentDbId.ViewId == FavouritesViewId) {
            RefreshPane(m_ListViewA);
        } else {
            ChangeList(m_ListViewA, nullptr);
            RefreshChangedEntries(list->ContentDbId.ViewId, override ? override : &entries);
        }
    }
    RefreshPane(m_ListViewB);
}

void TVirtualMusicForm::RefreshBothListsVariant(const TDbIdList& entries) {
    RefreshBothLists(entries, 0, TItemRefresh::Changed, nullptr);
}

void TVirtualMusicForm::RefreshListViews() {
    RefreshPane(m_ListViewA);
    RefreshPane(m_ListViewB);
}

void TVirtualMusicForm::ColourListsChanged(TObject*) {
    RefreshListViews();
}

// ---- group entries ----

TGroupEntryList TVirtualMusicForm::GetItemGroupEntries(TMusicListViewItem* groupItem) {
    if (groupItem && TDbId::SameGroup(groupItem->DbId(), m_CurrentGroup))
        return TGroupEntryList::Borrow(m_GroupEntries);
    auto list = std::make_unique<TDbIdList>();
    if (groupItem) {
        PrepareView(groupItem->DbId().ViewId);
        GetGroupEntries(groupItem->DbId(), *list);
    }
    return TGroupEntryList::Own(std::move(list));
}

// ---- the player ----

void TVirtualMusicForm::ResetPlayingView() {
    m_CurrentGroup = RootId();
    m_CurrentPosition = RootId();
    m_PlayingIndex = -1;
    ClearPlayingMarkers(m_ActiveListView);
    SelectItem();
}

void TVirtualMusicForm::StopPlayback() {
    if (m_Player)
        m_Player->StopPlaying();
}

void TVirtualMusicForm::ForwardPlay() {
    if (m_Player)
        m_Player->ResumePlaying();
}

void TVirtualMusicForm::ClearPlayerEntry() {
    if (m_Player)
        m_Player->CurrentEntry.Clear();
}

void TVirtualMusicForm::ClearPlayingMarkers(TMusicListView* list) {
    if (!list)
        return;
    // The item first: a group row keeps its mark while a file row of the
    // list is marked.
    if (TMusicListViewItem* item = list->ActiveFileItem)
        item->SetActive(false);
    if (TMusicListViewItem* group = list->ActiveGroupItem)
        group->SetActive(false);
}

void TVirtualMusicForm::RepaintListHost(TMusicListView* list) {
    if (m_PaintLock > 0 || !list || !list->GetControl())
        return;
    list->GetControl()->Repaint();
}

void TVirtualMusicForm::ResetRandomPlay() {
    if (m_RandomPlay)
        m_RandomPlay->Reset(TRandomReset::ForgetView);
}

bool TVirtualMusicForm::PointerHeldOverForm() const {
    namespace W = Platform::Windowing;
    if (!W::IsLeftMouseButtonDown())
        return false;
    const W::TDesktopWindow foreground = W::Backend().GetForegroundWindow();
    if (foreground == 0)
        return false;
    if (Window() && foreground == Window()->DesktopWindow())
        return true;
    return m_IpcSource && m_IpcSource->GetPanelWindow() != 0 &&
           foreground == static_cast<W::TDesktopWindow>(m_IpcSource->GetPanelWindow());
}

// ---- playing ----

void TVirtualMusicForm::PlayFileItem(TMusicListViewItem* item, const TPlayItemChoice& choice) {
    if (!item || item->DbId().FileId == -1)
        return;
    TPlayItemChoice withoutHeader = choice;
    withoutHeader.AllowHeader = false;
    PlayListItem(item, withoutHeader);
}

void TVirtualMusicForm::PlayListItem(TMusicListViewItem* item, const TPlayItemChoice& choice) {
    if (!item || !item->ListView() || !item->GetParentItem())
        return;
    TPlayScroll mode = ScrollOf(choice.Mode);
    EFollowCursor follow = choice.Follow ? EFollowCursor::Yes : EFollowCursor::No;
    EScrollMotion motion = choice.Animate ? EScrollMotion::Animate : EScrollMotion::Jump;
    const EHeaderRule header = choice.AllowHeader ? EHeaderRule::Allowed : EHeaderRule::Hidden;
    const TPlayerPresents presents = choice.Present ? TPlayerPresents::No : TPlayerPresents::Yes;
    if (!m_SuppressBusyCursor)
        UpdateCursor(CursorSleepId);
    TScopeExit restoreCursor([this] { UpdateCursor(CursorArrowId); });
    RecordColourBookmark();
    TScopeExit recordBookmark([this] { RecordColourBookmark(); });

    TMusicListViewItem* parent = item->GetParentItem();
    int32_t index = -1;  // the item's place among parent's children, once known
    for (;;) {
        TMusicListView* list = item->ListView();
        const TDbId& group = parent->DbId();
        m_CurrentPosition = item->DbId();
        m_PlayingIndex = item->Number();
        UpdateInfoTexts(item->DbId(), group);

        if (TDbId::SameGroup(group, m_CurrentGroup)) {
            if (group.GroupId == 0 && m_GroupEntries.IndexOf(item->DbId(), false) == -1) {
                GetGroupEntries(group, m_GroupEntries);
                ResetRandomPlay();
            }
        } else {
            m_GroupEntries = GetItemGroupEntries(parent).Take();
            ResetRandomPlay();
        }
        m_CurrentGroup = group;

        if (m_ActiveListView && m_ActiveListView != list)
            ClearPlayingMarkers(m_ActiveListView);
        SetActiveListView(list);

        TPoint point{0, 0};
        if (follow == EFollowCursor::Yes) {
            const Platform::Windowing::POINT cursor = Platform::Windowing::Backend().GetCursorPos();
            point = TPoint{cursor.x, cursor.y};
        }
        parent->SetActive(true);
        if (list->ActiveFileItem && list->ActiveFileItem != item)
            list->ActiveFileItem->SetActive(false);
        RepaintListHost(list);
        switch (mode) {
            case TPlayScroll::IntoView:
                item->ScrollIntoView(point, follow, motion);
                break;
            case TPlayScroll::RowUp:
                item->ScrollRowUp(point, follow, motion, header);
                break;
            case TPlayScroll::RowDown:
                item->ScrollRowDown(point, follow, motion, header);
                break;
            case TPlayScroll::Centre:
                item->ScrollToCenter(point, follow, motion);
                break;
            case TPlayScroll::None:
                break;
        }
        item->SetActive(true);
        SetItemActive(item, choice.Present ? TPresent::Yes : TPresent::No);
        RepaintListHost(list);
        if (IsRandomPlayOn() && m_RandomPlay)
            m_RandomPlay->MarkPlayed(m_CurrentPosition);

        if (!m_Player || m_Player->OfferEntry(m_CurrentPosition, presents)) {
            ShowItemInfo();
            return;
        }
        if (PointerHeldOverForm())
            return;
        if (index < 0)
            index = parent->IndexOfChild(item);
        ++index;
        if (index <= 0 || index >= parent->GetChildCount()) {
            ResetPlayingViewHook();
            return;
        }
        // The following entries scroll as a step down does, without the
        // pointer and without animation.
        if ((mode == TPlayScroll::None || mode == TPlayScroll::RowDown) && motion == EScrollMotion::Animate)
            mode = TPlayScroll::RowUp;
        follow = EFollowCursor::No;
        motion = EScrollMotion::Jump;
        item = parent->GetChild(index);
    }
}

void TVirtualMusicForm::PlayGroupEntry(const TDbId& entry, int32_t number, TMusicListViewItem* groupItem) {
    if (!groupItem || !groupItem->ListView())
        return;
    if (!m_SuppressBusyCursor)
        UpdateCursor(CursorSleepId);
    TScopeExit restoreCursor([this] { UpdateCursor(CursorArrowId); });
    PlayInGroup(entry, number, groupItem->DbId(), groupItem);
}

void TVirtualMusicForm::PlayEntryInGroup(const TDbId& entry, int32_t number, const TDbId& group) {
    UpdateCursor(CursorSleepId);
    TScopeExit restoreCursor([this] { UpdateCursor(CursorArrowId); });
    PlayInGroup(entry, number, group, nullptr);
}

void TVirtualMusicForm::PlayInGroup(TDbId entry, int32_t number, const TDbId& group,
                                    TMusicListViewItem* groupItem) {
    int32_t hint = -1;  // where entry stands in GroupEntries, when known
    for (;;) {
        m_CurrentPosition = entry;
        m_PlayingIndex = number;
        UpdateInfoTexts(entry, group);
        if (group.ViewId != RootEntriesViewId) {
            if (!TDbId::SameGroup(group, m_CurrentGroup)) {
                GetGroupEntries(group, m_GroupEntries);
                ResetRandomPlay();
                hint = -1;
            }
            m_CurrentGroup = group;
            TMusicListView* list = groupItem ? groupItem->ListView() : nullptr;
            if (m_ActiveListView && m_ActiveListView != list)
                ClearPlayingMarkers(m_ActiveListView);
            SetActiveListView(list);
            if (groupItem)
                groupItem->SetActive(true);
        }
        if (IsRandomPlayOn() && m_RandomPlay)
            m_RandomPlay->MarkPlayed(m_CurrentPosition);

        const bool accepted = !m_Player || m_Player->OfferEntry(m_CurrentPosition, TPlayerPresents::No);
        if (accepted || PointerHeldOverForm()) {
            ShowItemInfo();
            return;
        }
        const bool hinted = hint >= 0 && hint < m_GroupEntries.Count() &&
                            TDbId::SameIds(m_GroupEntries[hint], m_CurrentPosition);
        const int32_t next = (hinted ? hint : m_GroupEntries.IndexOf(m_CurrentPosition, false)) + 1;
        ShowItemInfo();
        if (next <= 0 || next >= m_GroupEntries.Count())
            return;
        entry = m_GroupEntries[next];
        number = next + 1;
        hint = next;
    }
}

// ---- locating entries ----

bool TVirtualMusicForm::ShowEntry(const TDbId& entry, const TDbId& where, TFirstIfNone firstIfNone,
                                  TPresent present, EScrollMotion motion) {
    if (where.IsRoot() || (entry.IsRoot() && firstIfNone == TFirstIfNone::No))
        return false;

    const auto category = static_cast<uint8_t>(GetRootIndexOf(where));
    TMusicListViewEx* activePane = m_ActiveListView ? FindListViewOf(m_ActiveListView) : nullptr;
    TMusicListViewEx* pane = nullptr;
    if (activePane && activePane->HasView(category))
        pane = activePane;
    else if (m_DisplayMode == 3 && m_ListViewB && m_ListViewB->HasView(category))
        pane = m_ListViewB;
    else if (m_ListViewA && m_ListViewA->HasView(category))
        pane = m_ListViewA;
    if (!pane || !pane->List())
        return false;

    TDbId found = RootId();
    if (!entry.IsRoot() && m_Player)
        m_Player->FindNearestEntry(entry, where, found);
    if (firstIfNone == TFirstIfNone::Yes && (entry.IsRoot() || found.IsRoot())) {
        TDbIdList groups;
        GetGroupEntries(where, groups);
        if (groups.Count() == 0)
            return false;
        TDbIdList files;
        for (int32_t i = 0; i < groups.Count(); ++i) {
            GetGroupEntries(groups[i], files);
            if (files.Count() > 0) {
                found = files[0];
                break;
            }
        }
    }
    if (found.IsRoot())
        return false;

    TMusicListView* list = pane->List();
    if (list->ContentDbId.ViewId == where.ViewId) {
        const int32_t groupIndex = list->IndexOfDbId(GroupOf(found));
        if (groupIndex >= 0) {
            TMusicListViewItem* group = list->GetItem(groupIndex);
            if (!group->HasChildContainer()) {
                RefreshListView(group);
                switch (group->GetVisibility()) {
                    case ivCutTop:
                        group->ExpandKeepingBelow(motion);
                        break;
                    case ivOutside:
                        if (group->IsAboveView())
                            group->ExpandKeepingBelow(motion);
                        else
                            group->Expand(motion);
                        break;
                    default:
                        group->Expand(motion);
                        break;
                }
            }
            const int32_t childIndex = group->IndexOfChildDbId(found);
            if (childIndex >= 0) {
                TMusicListViewItem* child = group->GetChild(childIndex);
                TPlayItemChoice play{.Mode = 4,
                                     .Follow = false,
                                     .Animate = motion == EScrollMotion::Animate,
                                     .Present = present == TPresent::Yes};
                if (m_PresentationMode == 1 && list->SelectedItem) {
                    child->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Animate);
                    play.Mode = 0;
                }
                PlayFileItem(child, play);
            }
        }
        return TDbId::SameIds(found, m_CurrentPosition) && !m_CurrentPosition.IsRoot();
    }
    if (list->ContentDbId.ViewId == RootEntriesViewId)
        return PlayEntryFromRootList(entry, where);

    // The pane turns to where's view, animated only when asked.
    const bool animations = m_AnimationsEnabled;
    m_AnimationsEnabled = motion == EScrollMotion::Animate;
    {
        TScopeExit restore([this, animations] { m_AnimationsEnabled = animations; });
        ChangeListViewUp(where, found, pane, present);
    }
    return where.ViewId == m_CurrentPosition.ViewId;
}

void TVirtualMusicForm::ShowCounterpart(const TDbId& entry, const TDbId& reference, TMusicListView* list,
                                        const TGroupChildChoice& choice) {
    if (!entry.IsFile()) {
        ResetPlayingView();
        return;
    }
    TDbId nearest = RootId();
    if (m_Player)
        m_Player->FindNearestEntry(entry, reference, nearest);
    if (!nearest.IsFile()) {
        ShowItemInfo();
        return;
    }
    const int32_t groupIndex = list ? list->IndexOfDbId(GroupOf(nearest)) : -1;
    if (groupIndex < 0) {
        ResetPlayingView();
        return;
    }
    TMusicListViewItem* group = list->GetItem(groupIndex);
    ++m_PaintLock;
    TScopeExit unlock([this] { --m_PaintLock; });
    if (!group->HasChildContainer()) {
        RefreshListView(group);
        if (choice.Expand)
            group->Expand(choice.Animate ? EScrollMotion::Animate : EScrollMotion::Jump);
    }
    const int32_t index = group->IndexOfChildDbId(nearest);
    // A hidden entry has no place to be played from.
    if (entry.ViewId != HiddenEntriesViewId)
        SelectGroupChild(entry, reference, list, choice, index, group);
}
