// Continuation of VirtualMusicForm.h: carrying and moving entries into
// favourite and colour lists by remote keys, delete and remove.
//
// Every favourite change here raises DropDepth for its duration (a scope
// guard puts it back on every path) so that the model's change events do not
// keep the open group's screen position meanwhile. A favourite operation that
// raises is logged; the modes are left, the item updates ended and both panes
// resynced from the model, so the lists never show a half-done change.

#include <exception>
#include <string>

#include "Browser/Form/ScopeExit.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/StateHandler.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/System/Clock.h"

namespace {
constexpr uint32_t AllCommands = 0xFFFFFFFFu;
// The parent row's slide home, the fold of the other rows, the pause after a
// drop that scrolled and after a colour move.
constexpr int32_t SlideHomeMs = 250;
constexpr int32_t CarryFoldMs = 250;
constexpr int64_t CarryPauseMs = 250;

TDbId RootId() {
    TDbId root;
    root.Clear();
    return root;
}

bool IsTopClosed(const TMusicListViewItem* item) {
    return item && !item->GetParentItem() && !item->IsExpanded();
}
}  // namespace

// ---- the carry and move modes ----

void TVirtualMusicForm::DoSelectLong(TObject*, int32_t origin, int32_t, int32_t phase, uint32_t command) {
    if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(command, phase))
        return;
    if (GetKeySenderClass(origin) != 3 || m_PresentationMode != 1)
        return;
    if (m_DisplayMode == 0 && m_ViewMode != 0)
        return;
    const uint32_t states = m_StateHandler->States();
    TMusicListView* list = GetFocusedList();
    const bool inFavourites = list && list->ContentDbId.ViewId == m_RootCategories[1].ViewId;
    if ((states & stMenu) != 0 || IsMenuTimerPending()) {
        CancelMenuTimer();
        m_StateHandler->ClearStates({stMenu});
        if (HasUsableSelection(list))
            m_StateHandler->SetStates({inFavourites ? stMove : stCarry}, false);
        return;
    }
    if ((states & (stCarry | stMove)) != 0) {
        // A second hold drops what is carried.
        DoPlay(nullptr, origin, 0, 0, cmSelect);
        return;
    }
    if (!HasUsableSelection(list))
        return;
    if (!inFavourites) {
        m_StateHandler->SetStates({stCarry}, false);
        return;
    }
    // The only entry of a single-entry list has nowhere to move to.
    const TMusicListViewItem* selected = list->SelectedItem;
    const TMusicListViewItem* parent = selected->GetParentItem();
    if (list->GetCount() == 1 && parent && parent->GetChildCount() == 1)
        return;
    m_StateHandler->SetStates({stMove}, false);
}

// Where list is laid out again after a drop or a cancel: the selected row's
// top when it stays a closed top-level row of another view than the carried
// entry, else the parent row's.
static int32_t CarryAnchor(TMusicListView* list, const TDbId& carried, bool sameGroup) {
    TMusicListViewItem* selected = list->SelectedItem;
    if (IsTopClosed(selected) && !sameGroup && selected->DbId().ViewId != carried.ViewId)
        return selected->GetTopInList();
    return list->GetParentRowTop();
}

void TVirtualMusicForm::DropCarried(TMusicListView* list) {
    bool addMode = m_StateHandler->HasStates({stCarry});
    bool nothing = false;
    auto leave = [this] { m_StateHandler->ClearStates({stCarry, stMove}); };
    if (list->ParentRowItem)
        list->ParentRowItem->SlideParentRow(EParentRowSlide::Reverse, SlideHomeMs);
    const TDbId carried = list->ParentDbId;
    TMusicListViewItem* selected = list->SelectedItem;
    if (!selected) {
        leave();
        return;
    }
    const bool before = list->ParentRowFirst;
    const bool sameGroup =
        HasFileCarried(carried) && IsTopClosed(selected) && TDbId::SameGroup(selected->DbId(), carried);
    int32_t anchor = CarryAnchor(list, carried, sameGroup);

    list->BeginItemUpdate();
    TDbId target = selected->DbId();
    if (target.IsGroup() && (before || selected->IsExpanded())) {
        TDbId first;
        target.BeforeFirst(first);
        target = first;
    }
    list->SetParentDbId(RootId(), EParentArrow::Up);
    if (!addMode) {
        // A move to another list becomes an add.
        addMode = !before && !(carried.IsGroup() && target.IsGroup()) &&
                  (target.IsFile() || target.IsGroup()) && carried.GroupId != target.GroupId;
    }
    TDbIdList items;
    if (carried.Kind != 4 && addMode && carried.IsGroup()) {
        if (carried.ViewId == 2 || carried.ViewId == 3)
            items.Add(carried);
        else if (m_Player)
            m_Player->GetChildren(carried, items);
    } else {
        items.Add(carried);
    }
    const bool singleColourList = items.Count() == 1 && items[0].IsGroup() &&
                                  items[0].ViewId == FavouritesViewId && IsColourGroup(items[0].GroupId);
    bool failed = false;
    try {
        ++m_DropDepth;
        TScopeExit lower([this] { --m_DropDepth; });
        if (sameGroup) {
            RefreshListView(selected);
            selected->Expand(EScrollMotion::Jump);
        } else if (target.ViewId == FavouritesViewId && IsColourGroup(target.GroupId)) {
            if (addMode) {
                if (items.Count() == 0)
                    nothing = true;
                else
                    AddToListAndRefresh(items, target, 0);
            } else {
                const bool allowed =
                    items.Count() > 0 &&
                    (items[0].GroupId == target.GroupId || (items[0].IsGroup() && target.IsGroup())) &&
                    !singleColourList && !(items.Count() == 1 && items[0].IsGroup() && target.GroupId < 4);
                if (!allowed) {
                    nothing = true;
                } else if (target.FileId == -1 && items.Count() == 1 && target.GroupId >= 4) {
                    TDbIdList newIds;
                    MoveEntriesToList(items, target, newIds, TSelectAfter::Always);
                } else {
                    MoveToListAndRefresh(items, target);
                }
            }
        } else if (addMode) {
            if (items.Count() == 0)
                nothing = true;
            else
                AddEntriesToList(items, target, 0, 0);
        } else if (singleColourList || target.GroupId == 0) {
            nothing = true;
        } else {
            TDbIdList newIds;
            MoveEntriesToList(items, target, newIds, TSelectAfter::Always);
        }
    } catch (const std::exception& error) {
        DWriteLn(std::string("DropCarried: the favourite change failed: ") + error.what());
        failed = true;
    }
    if (!failed) {
        TMusicListViewItem* now = list->SelectedItem;
        if (now && (now->DbId().IsFile() || now->IsExpanded())) {
            const bool borrowed = !list->ParentRowItem;
            if (borrowed)
                list->ParentRowItem = now;
            anchor = CarryAnchor(list, carried, sameGroup);
            if (borrowed)
                list->ParentRowItem = nullptr;
        }
    }
    list->EndItemUpdate(anchor);
    RepaintListHost(list);
    if (!failed && !nothing && addMode && list->SelectedItem && !list->SelectedItem->IsFullyVisible() &&
        list->SelectedItem->GetSpaceBelowTop() < 2 * list->GetItemHeight()) {
        TMusicListViewItem* now = list->SelectedItem;
        now->ScrollTo(now->GetTopInList() - list->GetItemHeight(), TPoint{0, 0}, EFollowCursor::No,
                      EScrollMotion::Animate, EHeaderRule::Allowed, 0);
        list->SetSelectedItem(now);
        Platform::Clock().Sleep(CarryPauseMs);
    }
    leave();
    if (nothing || failed)
        DatabaseChanged(m_Player);
}

void TVirtualMusicForm::CancelCarryMode() {
    if (!m_StateHandler)
        return;
    if (!m_StateHandler->HasStates({stCarry}) && !m_StateHandler->HasStates({stMove})) {
        if (m_StateHandler->HasStates({stScreenKeyboard}))
            m_StateHandler->ClearStates({stScreenKeyboard});
        return;
    }
    TMusicListView* list = GetFocusedList();
    if (!list || !list->SelectedItem) {
        m_StateHandler->ClearStates({stCarry, stMove});
        return;
    }
    TMusicListViewItem* selected = list->SelectedItem;
    const TDbId carried = list->ParentDbId;
    const bool sameGroup =
        carried.IsFile() && IsTopClosed(selected) && TDbId::SameGroup(selected->DbId(), carried);
    const int32_t anchor = CarryAnchor(list, carried, sameGroup);
    list->BeginItemUpdate();
    TScopeExit endUpdate([list, anchor] { list->EndItemUpdate(anchor); });
    try {
        ++m_DropDepth;
        TScopeExit lower([this] { --m_DropDepth; });
        list->SetParentDbId(RootId(), EParentArrow::Up);
        if (sameGroup) {
            RefreshListView(selected);
            selected->Expand(EScrollMotion::Jump);
        }
        ReloadPanesFromPlayer();
    } catch (const std::exception& error) {
        DWriteLn(std::string("CancelCarryMode: reloading the lists failed: ") + error.what());
    }
    m_StateHandler->ClearStates({stCarry, stMove, stScreenKeyboard});
}

void TVirtualMusicForm::ReloadPanesFromPlayer() {
    if (!m_Player || !m_ListViewA)
        return;
    TDbIdList childrenA;
    m_Player->GetChildren(m_ListViewA->List()->ContentDbId, childrenA);
    RefreshListIfShowing(m_ListViewA, childrenA);
    if (!m_ListViewB)
        return;
    const TDbId& contentB = m_ListViewB->List()->ContentDbId;
    if (contentB.ViewId != m_ListViewA->List()->ContentDbId.ViewId) {
        TDbIdList childrenB;
        m_Player->GetChildren(contentB, childrenB);
        RefreshListIfShowing(m_ListViewB, childrenB);
    } else {
        RefreshListIfShowing(m_ListViewB, childrenA);
    }
}

// ---- held colour keys ----

void TVirtualMusicForm::ColourLongPressAction(int32_t colour) {
    if (m_DisplayMode == 0) {
        if (!IsInColourFavourites(colour))
            AddCurrentToColourList(colour);
        return;
    }
    const int32_t favouritesView = m_RootCategories[1].ViewId;
    if (m_PresentationMode == 0) {
        if (m_CurrentPosition.IsFile() && m_CurrentPosition.ViewId != favouritesView &&
            CanAddToColourList(m_CurrentPosition)) {
            AddToColourList(colour, m_CurrentPosition);
            RefreshListViews();
        }
        return;
    }
    TMusicListView* list = GetFocusedList();
    if (!HasUsableSelection(list))
        return;
    if (list->ContentDbId.ViewId != favouritesView) {
        ColourKeyLongPress(colour);
        return;
    }
    if (m_ViewMode == 0 || list->SelectedItem->DbId().IsGroup())
        return;
    if (ColourListCount(colour) >= 1) {
        m_PendingColourRequest = true;
        m_PendingColourIndex = colour;
        if (m_StateHandler)
            m_StateHandler->SetStates({stMove}, false);
    } else {
        MoveToColourList(colour);
    }
}

void TVirtualMusicForm::AddCurrentToColourList(int32_t colour) {
    if (!m_CurrentPosition.IsFile())
        return;
    TDbIdList entries;
    entries.Add(m_CurrentPosition);
    AddToListAndRefresh(entries, TDbId(FavouritesViewId, colour, -1), 0);
}

void TVirtualMusicForm::MoveToColourList(int32_t colour) {
    if (m_DisplayMode == 0 || m_ViewMode == 0)
        return;
    TMusicListView* list = GetFocusedList();
    if (!HasUsableSelection(list))
        return;
    const TDbId source = list->SelectedItem->DbId();
    const int32_t index = ColourKeyToIndex(colour);
    const TDbId dest(FavouritesViewId, index, 0);
    TMusicListViewItem* row = nullptr;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        TMusicListViewItem* item = list->GetItem(i);
        if (item->IsExpanded()) {
            item->FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::No, EScrollMotion::Animate,
                         CarryFoldMs);
            item->Collapse();
        }
        if (item->DbId().GroupId == index)
            row = item;
    }
    if (!row)
        return;
    TDbIdList items;
    if (source.IsGroup())
        GetGroupEntries(source, items);
    else
        items.Add(source);
    {
        ++m_DropDepth;
        TScopeExit lower([this] { --m_DropDepth; });
        try {
            AddToListAndRefresh(items, dest, 0);
        } catch (const std::exception& error) {
            DWriteLn(std::string("MoveToColourList: the favourite change failed: ") + error.what());
            DatabaseChanged(m_Player);
            return;
        }
    }
    list->SetSelectedItem(nullptr);
    row->MoveCursorToItem(EScrollMotion::Animate);
    RefreshListView(row);
    row->Expand(EScrollMotion::Animate);
    if (TMusicListViewItem* last = row->GetLastChild())
        list->SetSelectedItem(last);
    Platform::Clock().Sleep(CarryPauseMs);
    RepaintListHost(list);
}

void TVirtualMusicForm::AfterFavouritesRemoved(const TDbIdList& entries) {
    if (!m_Player)
        return;
    for (int32_t i = 0; i < entries.Count(); ++i) {
        const TDbId& entry = entries[i];
        if (entry.ViewId != FavouritesViewId || !IsColourGroup(entry.GroupId))
            continue;
        TDbIdList children;
        m_Player->GetChildren(TDbId(FavouritesViewId, entry.GroupId, -1), children);
        if (children.Count() == 0)
            m_Player->ClearLastPlayedColorItem(static_cast<uint8_t>(entry.GroupId));
    }
}

// ---- delete, remove, add to list B ----

void TVirtualMusicForm::DeleteSelection(TObject*, int32_t phase, int32_t) {
    if (phase != 0)
        return;
    TMusicListView* list = GetFocusedList();
    TDbIdList entries;
    if (m_PresentationMode == 0)
        GetMarkedDbIds(list, TClearMarks::Yes, entries);
    else if (HasUsableSelection(list))
        entries.Add(list->SelectedItem->DbId());
    if (entries.Count() == 0) {
        if (list && list == m_ActiveListView) {
            TMusicListViewItem* active = list->ActiveFileItem ? list->ActiveFileItem : list->ActiveGroupItem;
            if (active && !active->Empty())
                entries.Add(active->DbId());
        } else if (m_CurrentPosition.IsFile()) {
            entries.Add(m_CurrentPosition);
        }
    }
    if (entries.Count() == 0)
        return;
    if (list && list->ContentDbId.ViewId == m_RootCategories[1].ViewId) {
        if (entries[0].IsGroup() && entries[0].ViewId == FavouritesViewId &&
            IsColourGroup(entries[0].GroupId))
            EmptyFavouriteList(entries);
        else
            RemoveFromFavourites(entries);
    } else {
        HideListEntries(entries);
    }
}

void TVirtualMusicForm::RemoveSelection(TObject*, int32_t phase, int32_t) {
    if (phase != 0)
        return;
    TMusicListView* list = GetFocusedList();
    TDbIdList entries;
    if (m_PresentationMode == 0) {
        GetMarkedDbIds(list, TClearMarks::Yes, entries);
    } else if (list) {
        TMusicListViewItem* item = IsPlaybackView() ? list->ActiveFileItem : list->SelectedItem;
        if (!item)
            return;
        const TDbId& entry = item->DbId();
        if (entry.IsGroup() && TDbId::SameIds(entry, m_PendingFavourite))
            GetGroupEntries(entry, entries);
        else
            entries.Add(entry);
    }
    if (entries.Count() == 0)
        return;
    const TDbId& first = entries[0];
    if (first.IsGroup() && m_Player && m_Player->IsFavoriteEntry(first) && first.ViewId == FavouritesViewId &&
        IsColourGroup(first.GroupId))
        EmptyFavouriteList(entries);
    else
        RemoveFromFavourites(entries);
    AfterFavouritesRemoved(entries);
}

void TVirtualMusicForm::AddMarkedToListB(TObject*, int32_t phase, int32_t) {
    if (phase != 0 || !m_ListViewB)
        return;
    TDbIdList entries;
    GetMarkedDbIds(GetFocusedList(), TClearMarks::No, entries);
    if (entries.Count() == 0 && m_CurrentPosition.IsFile())
        entries.Add(m_CurrentPosition);
    if (entries.Count() == 0)
        return;
    TMusicListView* listB = m_ListViewB->List();
    TDbId target = listB->ContentDbId;
    if (listB->ActiveGroupItem && listB->ActiveFileItem) {
        target = listB->ActiveFileItem->DbId();
    } else {
        for (int32_t i = 0; i < listB->GetCount(); ++i) {
            TMusicListViewItem* item = listB->GetItem(i);
            if (item->IsExpanded()) {
                if (TMusicListViewItem* last = item->GetLastChild())
                    target = last->DbId();
                break;
            }
        }
    }
    SetDisplayMode(3);
    if (target.IsView() && m_Player) {
        std::string name;
        GetNewListName(name);
        TDbId created;
        m_Player->CreateFavorite(target, name, created);
        if (!created.IsValid())
            return;
        target = created;
    }
    if (target.ViewId == FavouritesViewId && IsColourGroup(target.GroupId))
        AddToListAndRefresh(entries, target, 0);
    else
        AddEntriesToList(entries, target, 0, 0);
    const TDbId group(target.ViewId, target.GroupId, -1);
    for (int32_t i = 0; i < listB->GetCount(); ++i) {
        TMusicListViewItem* item = listB->GetItem(i);
        if (!TDbId::SameGroup(item->DbId(), group) || !item->DbId().IsGroup())
            continue;
        RefreshListView(item);
        if (!item->IsExpanded())
            item->Expand(EScrollMotion::Jump);
        if (TMusicListViewItem* last = item->GetLastChild())
            last->MoveCursorToItem(EScrollMotion::Animate);
        break;
    }
}

// ---- the key actions ----

void TVirtualMusicForm::KeyDelete(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(AllCommands, origin, extra, phase))
        return;
    RefreshHover();
    DeleteSelection(sender, phase, extra);
}

void TVirtualMusicForm::KeyRemove(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(AllCommands, origin, extra, phase))
        return;
    RefreshHover();
    RemoveSelection(sender, phase, extra);
}
