// TVirtualMusicForm: editing the library from the lists: entries put into,
// moved within and taken out of favourite lists, lists renamed, created and
// emptied, entries hidden and shown again. The model does the database work;
// the form gathers the entries, calls the model in order, keeps the current
// entry valid and refreshes the panes that show the changed lists.
//
// The playing tail: an operation that can take the current entry away first
// notes the open group of the active list, the playing child and the
// children after it. When the current entry has gone afterwards, the first
// of those children that the group still holds plays, so that playback goes
// on where the user was.
//
// The results of the model's list operations are not tested: a refusal is
// the model's to report, and the panes show the library as it is afterwards.

#include "Browser/Form/ScopeExit.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "MediaLibrary/PlayerClass.h"

namespace {

TDbId GroupOf(const TDbId& entry) {
    return TDbId(entry.ViewId, entry.GroupId, -1);
}

// What a removed entry stands for among the active list's ids: an artist
// or album entry (kind 2 or 3) its group of view 2 or 3; a kind 4 entry
// nothing (false).
bool ActiveIdOf(const TDbId& entry, TDbId& id) {
    if (entry.IsFile() && (entry.Kind == 2 || entry.Kind == 3)) {
        id = TDbId(entry.Kind, entry.FileId, -1);
        return true;
    }
    if (entry.Kind == 4)
        return false;
    id = entry;
    return true;
}

// The replay of a removed current entry: centred, animated, presented by the
// player, the header allowed.
constexpr TPlayItemChoice ReplayChoice{
    .Mode = 4, .Follow = false, .Animate = true, .Present = false, .AllowHeader = true};

}  // namespace

// ---- small operations ----

void TVirtualMusicForm::HideEntriesInPlayer(const TDbIdList& entries) {
    if (m_Player)
        m_Player->HideEntries(entries);
}

void TVirtualMusicForm::GetMarkedDbIds(TMusicListView* list, TClearMarks clearMarks, TDbIdList& dbIds) {
    dbIds.Clear();
    if (!list)
        return;
    for (int32_t i = 0; i < list->GetMarkedCount(); ++i) dbIds.Add(list->GetMarkedItem(i)->DbId());
    if (clearMarks == TClearMarks::Yes)
        list->UnmarkAll();
}

void TVirtualMusicForm::ReplayListItem(TMusicListViewItem* item, const TPlayItemChoice& choice) {
    PlayListItem(item, choice);
}

void TVirtualMusicForm::AddGroupDbId(const TDbId& entry, TDbIdList& list) {
    list.Add(TDbId(entry.ViewId, entry.GroupId, -1, 0));
}

bool TVirtualMusicForm::IsNamedFavouriteList(const TDbId& entry) {
    return m_Player && entry.IsGroup() && entry.GroupId != 0 && m_Player->IsFavoriteEntry(entry);
}

// ---- putting entries into lists ----

void TVirtualMusicForm::PrepareFavouriteTarget(const TDbIdList& entries, TDbId& target, TDbIdList& changed) {
    if (!target.IsView())
        return;
    // Dropped on a view: the entries get a list of their own at the view's
    // start, named after the first entry's group.
    TDbId created;
    m_Player->UnnamedSlot60(target, created);
    std::string name;
    m_Player->GetName(GroupOf(entries[0]), name);
    created.SetName(name);
    changed.Add(created);
    target = created;
    target.FileId = 0;
    m_Player->RenameFavoriteLists(&changed);
}

void TVirtualMusicForm::RefreshAfterFavouriteEdit(const TDbIdList& changed, bool select) {
    if (select)
        SelectItem(TSelectRefresh::IfChanged);
    RefreshListIfShowing(m_ListViewA, changed);
    RefreshListIfShowing(m_ListViewB, changed);
}

void TVirtualMusicForm::AddEntriesToList(const TDbIdList& entries, const TDbId& target, int32_t position,
                                         int32_t /*extra*/) {
    if (!m_Player || entries.Count() == 0 || target.IsRoot())
        return;
    TDbId destination = target;
    TDbIdList changed;
    if (destination.IsView()) {
        PrepareFavouriteTarget(entries, destination, changed);
    } else {
        changed.Add(GroupOf(destination));
        if (TDbId::SameViewId(entries[0], destination))
            changed.Add(GroupOf(entries[0]));
    }
    // The model's drop takes the position and hands back new ids; the extra
    // value has no place in it (it went only to targets the drop refuses).
    m_Player->DropOnFavorite(entries, destination, position, nullptr);
    RefreshAfterFavouriteEdit(changed, true);
}

void TVirtualMusicForm::MoveEntriesToList(const TDbIdList& entries, const TDbId& target, TDbIdList& newIds,
                                          TSelectAfter selectAfter) {
    if (!m_Player || entries.Count() == 0 || target.IsRoot())
        return;
    TDbId destination = target;
    TDbIdList changed;
    if (destination.IsView())
        PrepareFavouriteTarget(entries, destination, changed);
    else
        changed.Add(GroupOf(destination));
    for (int32_t i = 0; i < entries.Count(); ++i)
        if (changed.IndexOfGroupId(entries[i].GroupId) < 0)
            changed.Add(GroupOf(entries[i]));

    // The current entry moves with the others: note where it stands in the
    // start view, so that it can be found again when the model does not say
    // where it went.
    int32_t moved = -1;
    for (int32_t i = 0; i < entries.Count() && moved < 0; ++i)
        if (entries[i].Kind != 2 && entries[i].Kind != 3 && TDbId::SameIds(entries[i], m_CurrentPosition))
            moved = i;
    TDbId remembered;
    if (moved >= 0) {
        if (destination.IsFile() && destination.FileId == 0)
            m_CurrentGroup = destination;
        else if (!TDbId::SameGroup(m_CurrentGroup, destination))
            m_CurrentGroup = GroupOf(destination);
        FindNearestEntry(m_CurrentPosition, m_RootCategories[2], remembered);
    }

    m_Player->MoveFavoriteEntries(entries, destination, &newIds);

    if (moved >= 0) {
        if (newIds.Count() == entries.Count()) {
            m_CurrentPosition = newIds[moved];
            CurrentEntryRemapped(m_CurrentPosition);
            selectAfter = TSelectAfter::Always;
        } else {
            FindNearestEntry(remembered, GroupOf(m_CurrentGroup), m_CurrentPosition);
        }
        if (!m_CurrentPosition.IsRoot())
            m_CurrentGroup = GroupOf(m_CurrentPosition);
    }
    RefreshAfterFavouriteEdit(changed, selectAfter == TSelectAfter::Always);
}

void TVirtualMusicForm::AddToListAndRefresh(const TDbIdList& entries, const TDbId& target, int32_t position) {
    if (entries.Count() == 0)
        return;
    TDbIdList added = entries;
    const TDbId& first = entries[0];
    // A favourite list (or, in the TV look, any group) goes in as its
    // entries; in the PC look other groups go in as groups.
    if (m_Player && first.IsGroup() && (m_PresentationMode == 1 || first.ViewId == FavouritesViewId))
        m_Player->GetChildren(first, added);
    AddEntriesToList(added, target, position, 0);
    RefreshBothLists(added, target.GroupId, TItemRefresh::Changed, nullptr);
}

void TVirtualMusicForm::MoveToListAndRefresh(const TDbIdList& entries, const TDbId& target) {
    TDbIdList newIds;
    MoveEntriesToList(entries, target, newIds, TSelectAfter::Always);
    if (newIds.Count() > 0)
        RefreshBothLists(newIds, target.GroupId, TItemRefresh::Changed, nullptr);
}

// ---- the playing tail ----

TDbIdList TVirtualMusicForm::TakePlayingTail() const {
    TDbIdList tail;
    TMusicListView* list = m_ActiveListView;
    if (!list || !list->ActiveGroupItem || !list->ActiveFileItem)
        return tail;
    TMusicListViewItem* group = list->ActiveGroupItem;
    const int32_t index = group->IndexOfChild(list->ActiveFileItem);
    if (index < 0)
        return tail;
    tail.Add(group->DbId());
    for (int32_t i = index; i < group->GetChildCount(); ++i) tail.Add(group->GetChild(i)->DbId());
    return tail;
}

void TVirtualMusicForm::ReplayTail(TMusicListView* list, const TDbIdList& tail, bool hooked) {
    if (!list || m_CurrentPosition.IsFile() || tail.Count() < 2)
        return;
    const int32_t index = list->IndexOfDbId(tail[0]);
    if (index < 0)
        return;
    TMusicListViewItem* group = list->GetItem(index);
    for (int32_t i = 1; i < tail.Count(); ++i) {
        const int32_t child = group->IndexOfChildDbId(tail[i]);
        if (child < 0)
            continue;
        if (hooked)
            ReplayListItem(group->GetChild(child), ReplayChoice);
        else
            PlayListItem(group->GetChild(child), ReplayChoice);
        return;
    }
}

// ---- taking entries out ----

void TVirtualMusicForm::RunRemoval(const TDbIdList& entries, TRemoval removal) {
    if (!m_Player || entries.Count() == 0)
        return;
    const bool takesFavourites = removal != TRemoval::Hideables;
    const bool takesHideables = removal != TRemoval::Favourites;
    TDbIdList favourites, hideables, groups;
    for (int32_t i = 0; i < entries.Count(); ++i) {
        const TDbId& entry = entries[i];
        bool taken = false;
        if (m_Player->IsFavoriteEntry(entry)) {
            if (takesFavourites) {
                favourites.Add(entry);
                taken = true;
            }
        } else if (takesHideables && m_Player->CanHideEntry(entry)) {
            hideables.Add(entry);
            taken = true;
        }
        if ((taken || removal == TRemoval::All) && groups.IndexOfGroupId(entry.GroupId) < 0)
            AddGroupDbId(entry, groups);
    }
    if (favourites.Count() == 0 && hideables.Count() == 0)
        return;

    TMusicListView* tailList = m_ActiveListView;
    const TDbIdList tail = TakePlayingTail();

    if (favourites.Count() > 0) {
        for (int32_t i = 0; i < favourites.Count(); ++i)
            if (favourites[i].IsGroup() && TDbId::SameGroup(favourites[i], m_PendingFavourite))
                m_PendingFavourite.Clear();
        if (RemovalAffectsCurrent(favourites)) {
            m_CurrentGroup.Clear();
            m_CurrentPosition.Clear();
        }
        m_Player->RemoveFavoriteEntries(favourites);
    }
    if (hideables.Count() > 0)
        HideEntriesInPlayer(hideables);

    if (removal == TRemoval::All) {
        for (const TDbIdList* gone : {&favourites, &hideables})
            for (int32_t i = 0; i < gone->Count(); ++i) {
                TDbId id;
                if (!ActiveIdOf((*gone)[i], id))
                    continue;
                const int32_t index = m_ActiveListEntries.IndexOf(id, false);
                if (index >= 0)
                    m_ActiveListEntries.Delete(index);
            }
    }

    if (removal != TRemoval::Favourites || m_ActiveListView)
        SelectItem(TSelectRefresh::IfChanged);

    // The favourite lists themselves, read once for the panes that show them.
    TDbIdList lists;
    bool listsRead = false;
    const int32_t listsView = m_RootCategories[1].ViewId;
    for (TMusicListViewEx* pane : {m_ListViewA, m_ListViewB}) {
        if (!pane || !pane->List())
            continue;
        const int32_t view = pane->List()->ContentDbId.ViewId;
        if (view == entries[0].ViewId) {
            ChangeList(pane, &groups);
        } else if (removal != TRemoval::Favourites && view == listsView) {
            if (!listsRead) {
                GetGroupEntries(TDbId(listsView, -1, -1), lists);
                listsRead = true;
            }
            ChangeList(pane, &lists);
        }
        if (removal == TRemoval::All)
            AfterListRefresh();
    }
    if (removal == TRemoval::All && hideables.Count() > 0)
        ApplyViewMode();

    ReplayTail(tailList, tail, removal == TRemoval::All);
}

void TVirtualMusicForm::RemoveEntries(const TDbIdList& entries) {
    RunRemoval(entries, TRemoval::All);
}

void TVirtualMusicForm::RemoveFromFavourites(const TDbIdList& entries) {
    if (entries.Count() == 0)
        return;
    // List A shows the lists' state also when the model raised half-way.
    TScopeExit repaint([this] {
        if (m_ListViewA && m_ListViewA->List()) {
            m_ListViewA->List()->Invalidate();
            m_ListViewA->List()->Repaint();
        }
    });
    RunRemoval(entries, TRemoval::Favourites);
}

void TVirtualMusicForm::EmptyFavouriteList(const TDbIdList& lists) {
    if (!m_Player || lists.Count() == 0)
        return;
    TDbIdList entries;
    m_Player->GetChildren(lists[0], entries);
    RemoveFromFavourites(entries);
}

void TVirtualMusicForm::HideListEntries(const TDbIdList& entries) {
    RunRemoval(entries, TRemoval::Hideables);
}

void TVirtualMusicForm::UnhideListEntries(const TDbIdList& entries) {
    if (!m_Player || entries.Count() == 0)
        return;
    TMusicListView* tailList = m_ActiveListView;
    const TDbIdList tail = TakePlayingTail();
    m_Player->UnhideEntries(entries);
    SelectItem(TSelectRefresh::IfChanged);
    RefreshPane(m_ListViewA);
    RefreshPane(m_ListViewB);
    ReplayTail(tailList, tail, false);
}

// ---- the lists themselves ----

void TVirtualMusicForm::RenameLists(const TDbIdList& lists) {
    if (lists.Count() == 0 || !IsNamedFavouriteList(lists[0]))
        return;
    ++m_PaintLock;
    TScopeExit unlock([this] { --m_PaintLock; });
    TDbIdList groups;
    bool pendingRenamed = false, currentRenamed = false;
    for (int32_t i = 0; i < lists.Count(); ++i) {
        const TDbId& list = lists[i];
        if (groups.IndexOfGroupId(list.GroupId) < 0)
            AddGroupDbId(list, groups);
        if (list.IsGroup()) {
            pendingRenamed = pendingRenamed || TDbId::SameGroup(list, m_PendingFavourite);
            currentRenamed = currentRenamed || TDbId::SameGroup(list, m_CurrentGroup);
        }
    }
    m_Player->RenameFavoriteLists(&lists);
    // The pending list carries today's date in its name; a list the user
    // named is no longer the pending one.
    if (pendingRenamed)
        CreatePendingFavourite();
    SelectItem(currentRenamed ? TSelectRefresh::Always : TSelectRefresh::IfChanged);
    for (TMusicListViewEx* pane : {m_ListViewA, m_ListViewB})
        if (pane && pane->List() && pane->List()->ContentDbId.ViewId == lists[0].ViewId)
            ChangeList(pane, &groups);
}

void TVirtualMusicForm::CreateListAfter(const TDbId& after, TDbId& newList) {
    newList.Clear();
    if (!m_Player)
        return;
    m_Player->UnnamedSlot60(after, newList);
    ShowCreatedList(after, newList);
}

void TVirtualMusicForm::ShowCreatedList(const TDbId& after, const TDbId& newList) {
    for (TMusicListViewEx* pane : {m_ListViewA, m_ListViewB})
        if (pane && pane->List() && pane->List()->ContentDbId.ViewId == after.ViewId)
            ChangeList(pane, nullptr);
    if (!m_ListViewB || !m_ListViewB->List())
        return;
    TMusicListView* list = m_ListViewB->List();
    const int32_t index = list->IndexOfDbId(newList);
    if (index < 0)
        return;
    TMusicListViewItem* item = list->GetItem(index);
    RefreshListView(item);
    item->Expand(EScrollMotion::Animate);
}
