// TVirtualMusicForm: finishing what the larger list operations start,
// without any transition: loading a pane after it turned to a large view
// unloaded, the entry of another view that stands for an entry, playing from
// the root entries, and refreshing changed entries in place.
//
// Update brackets: every BeginItemUpdate and BeginUpdate opened here is
// closed by a scope guard, so an exception of the model leaves no list
// frozen; the item update a view change left open for CompleteListChange is
// closed by it once, also when a step before raised.

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <tuple>

#include "Browser/Form/ScopeExit.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Text/TextUtils.h"

namespace {

constexpr int32_t HiddenEntriesViewId = 8;
// The web program's root entries keep their own selection.
constexpr const char* WebProgramName = "KivWeb.exe";

TDbId GroupOf(const TDbId& entry) {
    return TDbId(entry.ViewId, entry.GroupId, -1);
}

void DebugTick(const char* text) {
    DWriteLn(std::string(text) + std::to_string(GetTickCount64()));
}

}  // namespace

void TVirtualMusicForm::CompleteListChange(const TDbId& target, TPresent present, TMusicListViewEx* pane,
                                           const TListCompletion& steps) {
    if (!pane || !pane->List())
        return;
    TMusicListView* list = pane->List();
    // Where the list stands does not change while it loads.
    const bool webRoot =
        SameText(GetApplicationName(), WebProgramName) && list->ContentDbId.ViewId == RootEntriesViewId;
    TDbId selection;

    auto finish = [&] {
        {
            TScopeExit closeUpdate([&] {
                if (steps.Activate && !webRoot && !steps.Extra)
                    list->EndItemUpdate(INT_MAX);
            });
            ListChangeCompleted(selection);
        }
        if (!steps.Activate || webRoot)
            return;
        if (!selection.IsRoot()) {
            const int32_t groupIndex = list->IndexOfDbId(GroupOf(selection));
            if (groupIndex < 0)
                return;
            TMusicListViewItem* group = list->GetItem(groupIndex);
            if (group->HasChildContainer())
                ApplyListChange(group);
            else
                RefreshListView(group);
            group->Expand(EScrollMotion::Jump);
            const int32_t childIndex = group->IndexOfChildDbId(selection);
            if (childIndex >= 0)
                group->GetChild(childIndex)
                    ->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Animate);
        } else if (TMusicListViewItem* active = list->ActiveFileItem) {
            if (list->Present() && list->SelectedItem)
                active->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Animate);
            else
                active->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Animate);
        }
    };

    try {
        if (steps.Load) {
            DebugTick("VMF::DoChangeListView BLA");
            DWriteLn("LoadAlbums 11");
            LoadAlbums(list, TLoadProgress::Shown);
            DebugTick("VMF::DoChangeListView ALA");
        }
        if (list->SelectedItem)
            FindEntryInView(m_CurrentPosition, target, selection);
        if (steps.Activate) {
            // The reference is the position the list remembers for the view
            // (the view itself when none), the current entry in its own view.
            const int remembered = list->FormListB.IndexOfViewId(list->ContentDbId.ViewId);
            TDbId reference = remembered >= 0 ? list->FormListB[remembered] : list->ContentDbId;
            if (reference.ViewId == m_CurrentPosition.ViewId)
                reference = m_CurrentPosition;
            // A program that places the selection itself takes it over here.
            if (!(steps.Extra && TakeOverSelection(true, -1))) {
                TGroupChildChoice choice;
                choice.Present = present == TPresent::Yes;
                choice.Expand = selection.IsRoot() || TDbId::SameGroup(selection, m_CurrentPosition);
                choice.Centre = false;
                choice.Animate = true;
                ShowCounterpart(m_CurrentPosition, reference, list, choice);
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TVirtualMusicForm::FindEntryInView(const TDbId& entry, const TDbId& view, TDbId& result) {
    TDbId found = entry;
    if (found.IsGroup() && found.ViewId != m_RootCategories[1].ViewId && m_Player) {
        TDbIdList children;
        m_Player->GetChildren(found, children);
        if (children.Count() > 0)
            found = children[0];
    }
    if (found.IsFile() && m_Player)
        m_Player->FindNearestEntry(found, view, result);
    else
        result = TDbId();
}

bool TVirtualMusicForm::PlayEntryFromRootList(const TDbId& entry, const TDbId& where) {
    if (!m_ListViewA || m_ListViewA->List()->ContentDbId.ViewId != RootEntriesViewId || !m_Player)
        return false;
    TDbIdList groups;
    GetGroupEntries(TDbId(where.ViewId, -1, -1), groups);
    if (groups.Count() == 0)
        return false;
    // The form's entry changes only once an entry is chosen, so that
    // CurrentPosition never stands outside CurrentGroup.
    const int32_t groupIndex = groups.IndexOf(GroupOf(entry), false);
    if (groupIndex < 0)
        return false;
    const TDbId group = groups[groupIndex];
    TDbIdList entries;
    GetGroupEntries(group, entries);
    if (entries.Count() == 0)
        return false;
    const int32_t index = entries.IndexOf(entry, false);
    TDbId chosen;
    if (index < 0)
        chosen = entries[0];
    else if (m_Player->IsEntryValid(entries[index]))
        chosen = entries[index];
    else if (m_Player->IsEntryValid(entries[0]))
        chosen = entries[0];
    else
        return false;
    m_CurrentGroup = group;
    m_GroupEntries = std::move(entries);
    m_CurrentPosition = chosen;
    const bool accepted = m_Player->OfferEntry(chosen, TPlayerPresents::Yes);
    ShowItemInfo();
    return accepted;
}

void TVirtualMusicForm::RefreshChangedEntries(int32_t viewId, const TDbIdList* entries) {
    if (!entries || entries->Count() == 0 || viewId == HiddenEntriesViewId)
        return;
    TDbIdList files;
    TDbIdList children;
    const bool sameView = (*entries)[0].ViewId == viewId;
    for (int32_t i = 0; i < entries->Count(); ++i) {
        const TDbId& changed = (*entries)[i];
        // A changed favourite while pane A shows another view stands for the
        // entries of that view.
        auto take = [&](const TDbId& entry) {
            if (sameView || changed.ViewId != FavouritesViewId)
                files.Add(entry);
            else if (m_Player)
                m_Player->AddCounterpartEntries(entry, files, viewId);
        };
        if (changed.IsGroup()) {
            GetGroupEntries(changed, children);
            for (int32_t c = 0; c < children.Count(); ++c) take(children[c]);
        } else {
            take(changed);
        }
    }
    if (files.Count() == 0 || files[0].ViewId != viewId || !m_ListViewA ||
        m_ListViewA->List()->ContentDbId.ViewId != viewId || viewId == RootEntriesViewId)
        return;

    std::set<std::tuple<int32_t, int32_t, int32_t>> changedIds;
    for (int32_t i = 0; i < files.Count(); ++i)
        changedIds.emplace(files[i].ViewId, files[i].GroupId, files[i].FileId);
    auto isChanged = [&](const TDbId& id) {
        return changedIds.count({id.ViewId, id.GroupId, id.FileId}) > 0;
    };

    TMusicListView* list = m_ListViewA->List();
    TMusicListViewItem* last = nullptr;
    for (int32_t i = 0; i < files.Count(); ++i) {
        const TDbId& file = files[i];
        if (last && TDbId::SameIds(last->DbId(), GroupOf(file)))
            continue;
        const int32_t groupIndex = list->IndexOfDbId(GroupOf(file));
        if (groupIndex < 0)
            return;
        TMusicListViewItem* group = list->GetItem(groupIndex);
        last = group;
        // A closed group ends the refresh: its children are loaded when it opens.
        if (!group->HasChildContainer())
            return;
        const TGroupEntryList groupEntries = GetItemGroupEntries(group);
        const TDbIdList& current = groupEntries.Get();
        TMusicListView* owner = group->ListView();
        owner->BeginItemUpdate();
        TScopeExit endItemUpdate([owner] { owner->EndItemUpdate(INT_MAX); });
        group->BeginUpdate();
        TScopeExit endUpdate([owner, group] {
            group->EndUpdate();
            group->RefitHeight();
            owner->RecheckHover();
        });
        // Entries the model dropped since the group was loaded have no
        // counterpart in its current entries: their rows stay as they are.
        const int32_t count = std::min(group->GetChildCount(), current.Count());
        for (int32_t c = 0; c < count; ++c) {
            TMusicListViewItem* child = group->GetChild(c);
            if (isChanged(child->DbId()))
                AddListItem(child, current, c, 0);
        }
    }
}
