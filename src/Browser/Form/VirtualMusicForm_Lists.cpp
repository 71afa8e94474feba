// TVirtualMusicForm: filling the two list panes from the collection model,
// keeping them current in place, turning a pane to another view with the
// rotating prism, showing the current entry in pane A, and the menu overlay's
// and footers' button states that follow the lists.
//
// Update brackets: every rebuild runs inside BeginUpdate/EndUpdate (and, for
// whole lists, BeginItemUpdate/EndItemUpdate) closed by scope guards, so a
// model that raises mid-way never leaves a list frozen. The one bracket that
// outlives its call is the item update a view change without loading holds
// open on the active list: CompleteListChange closes it; an exception before
// that hand-over closes it here.
//
// Transitions block the main thread and run on Platform::Clock(); each ends
// on the frame whose time is up (the prism's final face), so a late frame
// never leaves the pane half turned.

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_map>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivButton.h"
#include "Graphics/MenuOverlay.h"
#include "Graphics/MusicRotate.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"

namespace {

constexpr int32_t ViewChangeMs = 1000;
constexpr int32_t PaneSwitchMs = 500;
constexpr int32_t OverlayFadeMs = 300;
constexpr uint32_t FrameMs = 10;
// The root index whose view fills itself (the browser's root entries).
constexpr int32_t OwnFillKind = 5;
constexpr int32_t MenuItems = 13;

TDbId RootId() {
    TDbId id;
    id.Clear();
    return id;
}

// The ids a row is found by when a list changes in place.
struct TIdKey {
    int32_t ViewId, GroupId, FileId;
    bool operator==(const TIdKey&) const = default;
};
struct TIdKeyHash {
    size_t operator()(const TIdKey& key) const {
        uint64_t h = static_cast<uint32_t>(key.ViewId);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(key.GroupId);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(key.FileId);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};
TIdKey KeyOf(const TDbId& id) {
    return {id.ViewId, id.GroupId, id.FileId};
}

// Runs leave when the scope ends, also past an exception.
template <typename TLeave>
class TScopeExit {
public:
    explicit TScopeExit(TLeave leave) : m_Leave(std::move(leave)) {}
    ~TScopeExit() {
        if (m_Armed)
            m_Leave();
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;
    void Release() { m_Armed = false; }

private:
    TLeave m_Leave;
    bool m_Armed = true;
};

// A placeholder's id: the position before the first child of what the row's
// parent shows (a view or a group); the root id for anything else.
TDbId BeforeFirstOf(const TDbId& parent) {
    TDbId id = RootId();
    if (parent.IsView() || parent.IsGroup())
        parent.BeforeFirst(id);
    return id;
}

std::string Tick() {
    return std::to_string(GetTickCount64());
}

struct TFreeObject {
    void operator()(TObject* object) const { TObject::Free(object); }
};
using TOwnedBitmap = std::unique_ptr<TKivBitmap, TFreeObject>;

// A copy of node's image as shown (dimmed by the darkness), the
// transition's outgoing face.
TOwnedBitmap Snapshot(TKivDarkenBitmap* node) {
    node->UpdateBuffer();
    TOwnedBitmap copy(new TKivBitmap());
    copy->ChangeImageSize(node->ImageWidth(), node->ImageHeight(), node->PixelFormat());
    if (copy->ImageWidth() > 0 && copy->ImageHeight() > 0 && copy->Routines())
        node->CopyShown(copy->GetWritableImageData(), 0, 0, node->ImageWidth(), node->ImageHeight(), 0, 0);
    return copy;
}

}  // namespace

// ---- entries ----

void TVirtualMusicForm::GetGroupEntries(const TDbId& group, TDbIdList& list) {
    list.Clear();
    if (m_Player)
        m_Player->GetChildren(group, list);
}

void TVirtualMusicForm::FindNearestEntry(const TDbId& from, const TDbId& to, TDbId& entry) {
    entry = RootId();
    if (m_Player)
        m_Player->FindNearestEntry(from, to, entry);
}

// ---- loading ----

void TVirtualMusicForm::LoadAlbums(TMusicListView* list, TLoadProgress progress) {
    DWriteLn("Performance LoadAlbums called");
    if (!list)
        return;
    const TDbId content = list->ContentDbId;
    const int32_t kind = GetRootIndexOf(content);
    // The root entries fill themselves: the model's children of view 19 are
    // not its rows.
    if (kind == OwnFillKind || content.ViewId == RootEntriesViewId) {
        LoadRootEntries(list);
        return;
    }
    const bool shown = progress == TLoadProgress::Shown;
    TDbIdList entries;
    if (!content.IsRoot()) {
        PrepareView(content.ViewId);
        if (shown)
            ShowLoadProgress(GetString(TTextId::LoadingList) + "...", GetString(TTextId::LoadingListDetail),
                             TLoadProgress::Shown);
        GetGroupEntries(content, entries);
        if (shown)
            ShowLoadProgress("", "", TLoadProgress::Hidden);
    }

    list->BeginItemUpdate();
    list->BeginUpdate();
    TScopeExit close([list] {
        list->EndUpdate();
        list->UpdateScrollBar();
        list->RecheckHover();
        list->EndItemUpdate(INT_MAX);
    });
    list->Clear();
    if (entries.Count() == 0) {
        InitListItem(list->AddItem(), entries, -1, static_cast<uint8_t>(kind));
        return;
    }
    DWriteLn("Performance " + std::to_string(entries.Count()));
    if (shown) {
        std::string viewName;
        if (m_Player)
            m_Player->GetName(TDbId(content.ViewId, -1, -1), viewName);
        ShowLoadProgress(GetString(TTextId::LoadingListView), viewName, TLoadProgress::Shown);
    }
    for (int32_t i = 0; i < entries.Count(); ++i) {
        if (list->IsUnderParentDbId(entries[i]))
            continue;
        InitListItem(list->AddItem(), entries, i, static_cast<uint8_t>(kind));
    }
    if (shown)
        ShowLoadProgress("", "", TLoadProgress::Hidden);
}

void TVirtualMusicForm::InitListItem(TMusicListViewItem* item, const TDbIdList& entries, int32_t index,
                                     uint8_t kind) {
    if (!item)
        return;
    if (entries.Count() == 0) {
        item->SetEmpty(true);
        item->SetKind(kind);
        TMusicListView* list = item->ListView();
        item->SetDbId(!list || list->ContentDbId.IsRoot() ? RootId() : BeforeFirstOf(list->ContentDbId));
        item->SetCaption(GetString(TTextId::CountFiles));
        return;
    }
    if (index < 0 || index >= entries.Count())
        return;
    const TDbId& entry = entries[index];
    item->SetEmpty(false);
    item->SetDbId(entry);
    item->SetKind(kind);
    item->SetCaption(entry.Name());
    item->SetActive(IsInCurrentGroup(entry, item));
}

void TVirtualMusicForm::InitPlaceholderItem(TMusicListViewItem* item, const TDbIdList& entries, int32_t index,
                                            uint8_t kind) {
    InitListItem(item, entries, index, kind);
}

void TVirtualMusicForm::AddListItem(TMusicListViewItem* child, const TDbIdList& entries, int32_t index,
                                    uint8_t kind) {
    if (!child)
        return;
    TMusicListViewItem* parent = child->GetParentItem();
    if (entries.Count() == 0) {
        child->SetEmpty(true);
        child->SetKind(0);
        child->SetCaption(GetString(TTextId::CountFiles));
        child->SetDbId(parent ? BeforeFirstOf(parent->DbId()) : RootId());
        child->SetDimmed(parent && parent->Dimmed());
        return;
    }
    if (index < 0 || index >= entries.Count())
        return;
    const TDbId& entry = entries[index];
    child->SetEmpty(false);
    child->SetDbId(entry);
    child->SetKind(kind);
    child->SetCaption(entry.Name());
    child->SetNumber(index + 1);
    child->SetActive(m_ActiveListView && child->ListView() == m_ActiveListView &&
                     TDbId::SameIds(entry, m_CurrentPosition));
    child->SetMarkerShown(parent && parent->MarkerShown() && m_Player && m_Player->IsEntryOnDevice(entry));
}

void TVirtualMusicForm::RefreshListView(TMusicListViewItem* group) {
    if (!group)
        return;
    // The current group's entries are at hand already.
    TDbIdList own;
    const bool current = !m_CurrentGroup.IsRoot() && TDbId::SameGroup(group->DbId(), m_CurrentGroup);
    if (!current)
        GetGroupEntries(group->DbId(), own);
    const TDbIdList& entries = current ? m_GroupEntries : own;
    const auto kind = static_cast<uint8_t>(GetRootIndexOf(group->DbId()));
    group->BeginUpdate();
    TScopeExit close([group] { group->EndUpdate(); });
    while (group->GetChildCount() > 0) group->RemoveChildItem(group->GetLastChild());
    if (entries.Count() == 0) {
        AddListItem(group->AddChild(), entries, -1, 0);
        return;
    }
    for (int32_t i = 0; i < entries.Count(); ++i) AddListItem(group->AddChild(), entries, i, kind);
}

// ---- changing in place ----

void TVirtualMusicForm::ChangeList(TMusicListViewEx* pane, const TDbIdList* changed) {
    if (!pane || !pane->List())
        return;
    TMusicListView* list = pane->List();
    const TDbId content = list->ContentDbId;
    const int32_t kind = GetRootIndexOf(content);
    if (kind == OwnFillKind || content.ViewId == RootEntriesViewId)
        return;
    TDbIdList entries;
    if (!content.IsRoot()) {
        PrepareView(content.ViewId);
        GetGroupEntries(content, entries);
    }

    // The open group keeps its place on the screen (and so the rows the
    // user looks at), unless the program lets the list scroll.
    TDbId anchor = RootId();
    int32_t anchorTop = 0;
    TMusicListViewItem* open = list->ActiveGroupItem;
    if (list == m_ActiveListView && open && open->HasChildContainer() && CanKeepListPosition()) {
        anchor = open->DbId();
        anchorTop = open->GetTopInList();
    }

    list->BeginUpdate();
    list->BeginItemUpdate();
    TScopeExit close([list] {
        list->EndUpdate();
        list->EndItemUpdate(INT_MAX);
        list->RecheckHover();
    });
    if (entries.Count() == 0) {
        list->Clear();
        InitPlaceholderItem(list->AddItem(), entries, -1, static_cast<uint8_t>(kind));
        return;
    }
    // Rows are found by their ids; each is moved to its place in the model's
    // order only when it is not there already, so an unchanged list costs a
    // lookup per row.
    std::unordered_map<TIdKey, TMusicListViewItem*, TIdKeyHash> rows;
    rows.reserve(static_cast<size_t>(list->GetCount()));
    for (int32_t i = 0; i < list->GetCount(); ++i)
        rows.emplace(KeyOf(list->GetItem(i)->DbId()), list->GetItem(i));
    int32_t place = 0;
    for (int32_t i = 0; i < entries.Count(); ++i) {
        const TDbId& entry = entries[i];
        if (list->IsUnderParentDbId(entry))
            continue;
        TMusicListViewItem* item = nullptr;
        if (auto found = rows.find(KeyOf(entry)); found != rows.end()) {
            item = found->second;
            rows.erase(found);
        } else {
            item = list->AddItem();
        }
        if (list->GetItem(place) != item)
            item->PlaceBelow(list->GetItem(place));
        InitListItem(item, entries, i, static_cast<uint8_t>(kind));
        if (changed && item->HasChildContainer() && changed->IndexOf(entry, false) >= 0)
            ApplyListChange(item);
        ++place;
    }
    while (list->GetCount() > place) TObject::Free(list->GetLastItem());

    if (!anchor.IsRoot()) {
        const int32_t index = list->IndexOfDbId(anchor);
        if (index >= 0)
            list->GetItem(index)->ScrollTo(anchorTop, TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump,
                                           EHeaderRule::Allowed, 0);
    }
}

void TVirtualMusicForm::ApplyListChange(TMusicListViewItem* group) {
    if (!group || !group->ListView() || !group->HasChildContainer())
        return;
    if (group->DbId().ViewId == RootEntriesViewId ||
        group->ListView()->ContentDbId.ViewId == RootEntriesViewId)
        return;
    TDbIdList entries;
    GetGroupEntries(group->DbId(), entries);
    const auto kind = static_cast<uint8_t>(GetRootIndexOf(group->DbId()));
    group->BeginUpdate();
    TScopeExit close([group] {
        group->EndUpdate();
        group->RefitHeight();
    });
    if (entries.Count() == 0) {
        const bool placeholderOnly = group->GetChildCount() == 1 && group->GetChild(0)->Empty();
        if (!placeholderOnly) {
            group->Collapse();
            AddListItem(group->AddChild(), entries, -1, 0);
        }
        return;
    }
    std::unordered_map<TIdKey, TMusicListViewItem*, TIdKeyHash> rows;
    rows.reserve(static_cast<size_t>(group->GetChildCount()));
    for (int32_t i = 0; i < group->GetChildCount(); ++i)
        rows.emplace(KeyOf(group->GetChild(i)->DbId()), group->GetChild(i));
    int32_t place = 0;
    for (int32_t i = 0; i < entries.Count(); ++i) {
        TMusicListViewItem* child = nullptr;
        if (auto found = rows.find(KeyOf(entries[i])); found != rows.end()) {
            child = found->second;
            rows.erase(found);
        } else {
            child = group->AddChild();
        }
        if (group->GetChild(place) != child)
            child->PlaceBelow(group->GetChild(place));
        AddListItem(child, entries, i, kind);
        ++place;
    }
    while (group->GetChildCount() > place) group->RemoveChildItem(group->GetLastChild());
}

void TVirtualMusicForm::RefreshListIfShowing(TMusicListViewEx* pane, const TDbIdList& entries) {
    if (!pane || !pane->List())
        return;
    const int32_t view = pane->List()->ContentDbId.ViewId;
    for (int32_t i = 0; i < entries.Count(); ++i) {
        if (entries[i].ViewId == view) {
            ChangeList(pane, &entries);
            return;
        }
    }
}

// ---- the current entry ----

void TVirtualMusicForm::SelectItem(TSelectRefresh refresh) {
    // The root's children are the views, no group's entries.
    if (m_CurrentGroup.IsRoot())
        m_GroupEntries.Clear();
    else
        GetGroupEntries(m_CurrentGroup, m_GroupEntries);
    int32_t number = -1;
    if (m_CurrentPosition.IsFile()) {
        const int index = m_GroupEntries.IndexOfFileId(m_CurrentPosition.FileId);
        number = index >= 0 ? index + 1 : -1;
    }
    // The file went (deleted, hidden, moved out of its list): nothing is current.
    if (number == -1) {
        m_CurrentPosition.Clear();
        m_CurrentGroup.Clear();
    }
    ++m_PaintLock;
    {
        TScopeExit unlock([this] { --m_PaintLock; });
        UpdateInfoTexts(m_CurrentPosition, m_CurrentGroup);
    }
    if (refresh == TSelectRefresh::Always || number != m_PlayingIndex) {
        m_PlayingIndex = number;
        ShowItemInfo();
    }
    if (m_Player)
        m_Player->PlayEntry(m_CurrentPosition);
}

void TVirtualMusicForm::UpdateInfoTexts(const TDbId&, const TDbId&) {
    UpdateFooterStates();
}

void TVirtualMusicForm::SetItemActive(TMusicListViewItem* item, TPresent) {
    if (item)
        item->SetActive(true);
}

void TVirtualMusicForm::ShowEntryInList(TOpenGroup open, TListMotion motion, TMusicListViewEx* pane) {
    if (m_CurrentPosition.IsRoot() || !m_ActiveListView)
        return;
    if (m_PaintLock == 0) {
        for (TMusicListViewEx* each : {m_ListViewA, m_ListViewB}) {
            if (!each)
                continue;
            each->Header()->Repaint();
            each->Footer()->Repaint();
        }
    }
    TMusicListViewEx* activePane = FindListViewOf(m_ActiveListView);
    if (!activePane || activePane == pane || pane != m_ListViewA || !pane)
        return;
    TMusicListView* listA = pane->List();
    TDbId entry = m_CurrentPosition;
    if (listA->ContentDbId.ViewId != entry.ViewId)
        FindNearestEntry(m_CurrentPosition, TDbId(listA->ContentDbId.ViewId, -1, -1), entry);
    if (!entry.IsFile())
        return;
    const int32_t groupIndex = listA->IndexOfDbId(TDbId(entry.ViewId, entry.GroupId, -1));
    if (groupIndex < 0)
        return;
    TMusicListViewItem* group = listA->GetItem(groupIndex);
    const bool hidden = group->GetVisibility() == ivOutside;
    const bool animate = motion == TListMotion::Animate;
    if (!group->HasChildContainer()) {
        RefreshListView(group);
        if (open == TOpenGroup::Open && !hidden)
            group->Expand(animate ? EScrollMotion::Animate : EScrollMotion::Jump);
    }
    const int32_t childIndex = group->IndexOfChildDbId(entry);
    if (childIndex < 0)
        return;
    TMusicListViewItem* child = group->GetChild(childIndex);
    const bool fade = hidden && child->GetVisibility() == ivOutside;
    if (fade)
        listA->FadeOut(0);
    ++m_PaintLock;
    {
        TScopeExit unlock([this] { --m_PaintLock; });
        if (open == TOpenGroup::Open)
            group->Expand(EScrollMotion::Jump);
        PlayListItem(child, {.Mode = static_cast<uint8_t>(animate ? 4 : 0),
                             .Follow = false,
                             .Animate = animate && !fade,
                             .Present = false,
                             .AllowHeader = true});
    }
    if (fade)
        listA->FadeIn(0);
}

// ---- titles, tabs and selection ----

void TVirtualMusicForm::ShowListTitle(TMusicListViewEx* pane) {
    if (!pane || !pane->List() || !pane->Header())
        return;
    const TDbId& content = pane->List()->ContentDbId;
    std::string title = content.Name();
    if (title.empty() && m_Player && !content.IsRoot())
        m_Player->GetName(content, title);
    if (pane == m_ListViewA && m_MenuOverlay)
        title = Format("%s   %s", {title, GetString(TTextId::ListTitleMenuHint)});
    pane->Header()->SetCaption(title);
}

void TVirtualMusicForm::SetHeaderTab(TMusicListViewEx* pane) {
    if (!pane || !pane->List() || !pane->Header())
        return;
    pane->Header()->SelectView(static_cast<uint8_t>(GetRootIndexOf(pane->List()->ContentDbId)));
}

void TVirtualMusicForm::ShowPlayingHeader() {
    if (!m_ListViewB || !m_ListViewB->Header() || m_CurrentPosition.IsRoot())
        return;
    TMusicListHeader* header = m_ListViewB->Header();
    header->SelectView(static_cast<uint8_t>(GetRootIndexOf(m_CurrentPosition)));
    std::string name;
    if (m_Player)
        m_Player->GetName(TDbId(m_CurrentPosition.ViewId, -1, -1), name);
    header->SetCaption(name);
}

void TVirtualMusicForm::SelectDefaultItem(TMusicListView* list) {
    if (!list || list->SelectedItem || list->GetCount() == 0)
        return;
    const bool roots = list->ContentDbId.ViewId == RootEntriesViewId;
    auto first = [list](auto&& wanted) -> TMusicListViewItem* {
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (wanted(list->GetItem(i)))
                return list->GetItem(i);
        return nullptr;
    };
    TMusicListViewItem* pick = nullptr;
    if (!roots && m_LastActiveGroup.ViewId == FavouritesViewId)
        pick = first([this](TMusicListViewItem* item) {
            return item->DbId().IsGroup() && item->DbId().GroupId == m_LastActiveGroup.GroupId;
        });
    else if (roots && m_LastActiveGroup.IsGroup())
        // A root row stands for a category: (19, the category's view, -1).
        pick = first(
            [this](TMusicListViewItem* item) { return item->DbId().GroupId == m_LastActiveGroup.ViewId; });
    if (!pick && roots)
        pick = first([](TMusicListViewItem* item) { return item->Kind() == 2; });
    if (!pick)
        pick = first([](TMusicListViewItem* item) { return item->Visible(); });
    if (pick)
        list->SetSelectedItem(pick);
}

// ---- view changes ----

void TVirtualMusicForm::ShowInPlayingView(const TDbId& entry, TListMotion motion, TMusicListViewEx* pane) {
    ShowPlayingView(entry, motion, pane, TPresent::No);
}

void TVirtualMusicForm::ShowPlayingView(const TDbId& entry, TListMotion motion, TMusicListViewEx* pane,
                                        TPresent present) {
    if (!pane || !pane->List() || pane->List()->ContentDbId.ViewId == entry.ViewId)
        return;
    PrepareViewChange();
    const TDbId view(entry.ViewId, -1, -1);
    std::string name;
    if (m_Player)
        m_Player->GetName(view, name);
    pane->Header()->SetCaption(name);
    if (entry.ViewId != RootEntriesViewId && !TDbId::SameIds(m_SelectTarget, view))
        SetSelectTarget(view);

    // A change asked for without motion turns at once.
    const bool animations = m_AnimationsEnabled;
    if (motion == TListMotion::Jump)
        m_AnimationsEnabled = false;
    TScopeExit restore([this, animations] { m_AnimationsEnabled = animations; });

    if (entry.ViewId == RootEntriesViewId) {
        DoChangeListView(view, pane, {.Load = true, .Select = true, .Extra = false});
        return;
    }
    TDbIdList groups;
    GetGroupEntries(view, groups);
    const int32_t count = groups.Count();
    DWriteLn("[PlayTimer] View: " + std::to_string(count));
    const int32_t albums = GetLoadAlbumsThreshold();
    const int32_t titles = GetLoadTitlesThreshold();
    bool heavy = count > albums;
    if (!heavy && m_Player && entry.GroupId != -1)
        heavy = m_Player->GetGroupFileCount(TDbId(entry.ViewId, entry.GroupId, -1)) > titles;
    if (heavy && (albums != -1 || titles != -1)) {
        const bool activate = pane->List() == m_ActiveListView;
        DoChangeListView(view, pane, {.Load = false, .Select = false, .Extra = false});
        CompleteListChange(view, present, pane, {.Extra = false, .Activate = activate, .Load = true});
        return;
    }
    DoChangeListView(view, pane, {.Load = true, .Select = true, .Extra = false});
}

void TVirtualMusicForm::DoChangeListView(const TDbId& target, TMusicListViewEx* pane,
                                         const TViewChange& change) {
    ChangeView(target, pane, change, "LoadAlbums 7", TKivRotateDirection::Forward);
}

void TVirtualMusicForm::ChangeListViewUp(const TDbId& target, const TDbId& select, TMusicListViewEx* pane,
                                         TPresent present) {
    if (!pane || !pane->Header())
        return;
    PrepareViewChange();
    std::string name;
    if (m_Player)
        m_Player->GetName(TDbId(target.ViewId, -1, -1), name);
    pane->Header()->SetCaption(name);
    if (!select.IsRoot())
        SetSelectTarget(select);
    ChangeListViewBack(target, pane, present);
}

void TVirtualMusicForm::ChangeListViewBack(const TDbId& target, TMusicListViewEx* pane, TPresent) {
    ChangeView(target, pane, {.Load = true, .Select = true, .Extra = false}, "LoadAlbums 8",
               TKivRotateDirection::Backward);
}

void TVirtualMusicForm::ChangeView(const TDbId& target, TMusicListViewEx* pane, const TViewChange& change,
                                   const char* loadLine, TKivRotateDirection direction) {
    if (!pane || !pane->List())
        return;
    TMusicListView* list = pane->List();
    if (!m_ResumedStart)
        SetResumedStart(true);
    for (TMusicListViewEx* each : {m_ListViewA, m_ListViewB})
        if (each)
            each->List()->EndRename();
    const bool fadeOverlay = m_MenuOverlay && m_AnimationsEnabled;
    if (fadeOverlay)
        m_MenuOverlay->AnimateOpacity(m_MenuOverlay->Opacity(), 0, OverlayFadeMs);
    pane->Header()->SetCaption("");
    pane->Header()->Repaint();
    TOwnedBitmap outgoing = Snapshot(list);

    const bool active = list == m_ActiveListView;
    if (active)
        RememberViewPosition(list);
    list->ContentDbId = target;

    // The item update stays open over the load, so the selection keeps its
    // row; it is closed after the load, or, for a change without loading, by
    // CompleteListChange, which loads the list after the turn. The web
    // program's root entries place no markers afterwards.
    const bool webRoot = SameText(GetApplicationName(), "KivWeb.exe") && target.ViewId == RootEntriesViewId;
    const bool hold = active && !change.Extra && !webRoot;
    if (hold)
        list->BeginItemUpdate();
    TScopeExit release([list] { list->EndItemUpdate(INT_MAX); });
    if (!hold)
        release.Release();

    TDbId selectAfter = RootId();
    if (change.Load) {
        if (TMusicListViewItem* selected = list->SelectedItem) {
            selectAfter = selected->DbId();
            if (selected->DbId().IsGroup() && selected->GetChildCount() > 0)
                selectAfter = selected->GetChild(0)->DbId();
        }
        DWriteLn("VMF::DoChangeListView BLA" + Tick());
        DWriteLn(loadLine);
        LoadAlbums(list, change.Extra ? TLoadProgress::Shown : TLoadProgress::Hidden);
        DWriteLn("VMF::DoChangeListView ALA" + Tick());
    } else if (!change.Select) {
        list->Clear();
        list->Repaint();
    }
    if (change.Load || change.Select) {
        // Closing the item update re-selects by the remembered row, so it
        // closes before the selection is placed on the new view's entry.
        if (hold) {
            release.Release();
            list->EndItemUpdate(INT_MAX);
        }
        PlaceViewSelection(list, target, selectAfter);
    }

    RunTransition(pane, outgoing.get(), direction, m_AnimationsEnabled ? ViewChangeMs : 0);
    outgoing.reset();

    if (change.Load || change.Select)
        ShowCurrentAfterChange(list, target);
    // Without loading the bracket goes on to CompleteListChange.
    release.Release();
    if (fadeOverlay && m_MenuOverlay)
        m_MenuOverlay->AnimateOpacity(m_MenuOverlay->Opacity(), 255, OverlayFadeMs);
    UpdateMenuButtons();
    SetHeaderTab(pane);
    ShowListTitle(pane);
}

void TVirtualMusicForm::PlaceViewSelection(TMusicListView* list, const TDbId& target,
                                           const TDbId& selectAfter) {
    // The row of SelectTarget when the list holds it, else the row of the
    // entry that was selected before, else a first row.
    int32_t index = -1;
    if (!m_SelectTarget.IsRoot() && m_SelectTarget.ViewId == target.ViewId && !m_SelectTarget.IsView())
        index = list->IndexOfDbId(TDbId(m_SelectTarget.ViewId, m_SelectTarget.GroupId, -1));
    if (index < 0 && selectAfter.IsFile() && selectAfter.ViewId == target.ViewId)
        index = list->IndexOfDbId(TDbId(selectAfter.ViewId, selectAfter.GroupId, -1));
    if (index >= 0)
        list->SetSelectedItem(list->GetItem(index));
    else if (!list->SelectedItem || list->SelectedItem->GetParent() == nullptr)
        SelectDefaultItem(list);
}

void TVirtualMusicForm::ShowCurrentAfterChange(TMusicListView* list, const TDbId& target) {
    if (list == m_ActiveListView && !target.IsRoot() && m_CurrentPosition.IsFile()) {
        const int32_t index =
            list->IndexOfDbId(TDbId(m_CurrentPosition.ViewId, m_CurrentPosition.GroupId, -1));
        if (index < 0)
            return;
        TMusicListViewItem* group = list->GetItem(index);
        if (group->HasChildContainer())
            ApplyListChange(group);
        else
            RefreshListView(group);
        group->Expand(EScrollMotion::Jump);
        const int32_t child = group->IndexOfChildDbId(m_CurrentPosition);
        if (child >= 0)
            list->SetSelectedItem(group->GetChild(child));
        return;
    }
    TMusicListViewItem* selected = list->SelectedItem;
    if (!selected)
        return;
    const int32_t index = list->IndexOf(selected);
    TMusicListViewItem* centre =
        index >= 0 && index + 1 < list->GetCount() ? list->GetItem(index + 1) : selected;
    centre->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
}

void TVirtualMusicForm::RunTransition(TMusicListViewEx* pane, TKivBitmap* outgoing,
                                      TKivRotateDirection direction, int32_t durationMs) {
    m_TransitionFrames = 0;
    m_TransitionMs = 0;
    if (durationMs <= 0 || !pane || !outgoing)
        return;
    TMusicListView* list = pane->List();
    list->UpdateBuffer();
    TKivRotateBitmap rotate;
    rotate.AddBitmap(outgoing);
    rotate.AddBitmap(list);
    rotate.SetDirection(direction);
    TOwnedBitmap frame(new TKivBitmap());
    frame->ChangeImageSize(rotate.Width(), rotate.Height(), list->PixelFormat());
    int32_t offsetX = 0, offsetY = 0;
    list->GetRootOffset(offsetX, offsetY);
    TKivBitmapHost* host = list->GetControl();
    const std::vector<TKivBitmap*>& headerFrames = pane->Header()->AnimationFrames();
    const TRect face{rotate.FaceLeft(), 0, rotate.FaceLeft() + rotate.FaceWidth(), rotate.Height()};

    Platform::TClock& clock = Platform::Clock();
    const uint64_t t0 = clock.Ticks();
    for (;;) {
        const int64_t elapsed = static_cast<int64_t>(clock.Ticks() - t0);
        const int32_t position = static_cast<int32_t>(std::min<int64_t>(elapsed, durationMs));
        // The incoming face is the live list: it shows what was loaded.
        list->UpdateBuffer();
        // Faces take on the grey of an inactive pane as they turn away.
        rotate.PaintTo(frame.get(), position, durationMs, TMusicListViewEx::InactiveColor);
        if (host && frame->ImageWidth() > 0)
            host->PaintToCanvas(frame.get(), Bounds(offsetX, offsetY, rotate.FaceWidth(), rotate.Height()),
                                face);
        pane->Footer()->Repaint();
        if (!headerFrames.empty()) {
            const auto last = static_cast<int64_t>(headerFrames.size()) - 1;
            pane->Header()->ViewIcon()->ShareImage(
                headerFrames[static_cast<size_t>(last * position / durationMs)]);
        }
        ++m_TransitionFrames;
        if (m_OnTransitionFrame)
            m_OnTransitionFrame(*frame, elapsed);
        if (elapsed >= durationMs) {
            m_TransitionMs = elapsed;
            break;
        }
        clock.Sleep(static_cast<uint32_t>(std::clamp<int64_t>(durationMs - elapsed, 1, FrameMs)));
    }
    if (!headerFrames.empty())
        pane->Header()->ViewIcon()->Refresh();
    list->Repaint();
}

void TVirtualMusicForm::ReloadListView(const TDbId& target, TMusicListViewEx* pane) {
    if (!pane || !pane->List())
        return;
    TMusicListViewItem* selected = pane->List()->SelectedItem;
    Reload(target, pane, selected ? selected->DbId() : RootId(), "LoadAlbums 9");
}

void TVirtualMusicForm::ReloadListViewAt(const TDbId& target, TMusicListViewEx* pane) {
    Reload(TDbId(target.ViewId, -1, -1), pane, target, nullptr);
}

void TVirtualMusicForm::Reload(const TDbId& content, TMusicListViewEx* pane, const TDbId& select,
                               const char* loadLine) {
    if (!pane || !pane->List())
        return;
    TMusicListView* list = pane->List();
    for (TMusicListViewEx* each : {m_ListViewA, m_ListViewB})
        if (each)
            each->List()->EndRename();
    pane->Header()->SetCaption("");
    pane->Header()->Repaint();
    list->FadeOut(0);
    list->ContentDbId = content;
    SetHeaderTab(pane);
    ShowListTitle(pane);
    if (loadLine)
        DWriteLn(loadLine);
    LoadAlbums(list, TLoadProgress::Hidden);
    const int32_t index = select.IsRoot() ? -1 : list->IndexOfDbId(TDbId(select.ViewId, select.GroupId, -1));
    if (index >= 0)
        list->SetSelectedItem(list->GetItem(index));
    else
        SelectDefaultItem(list);
    list->FadeIn(0);
}

void TVirtualMusicForm::SwitchPaneFocus() {
    TMusicListView* focused = GetFocusedList();
    TMusicListViewEx* from = focused ? FindListViewOf(focused) : nullptr;
    TMusicListViewEx* to = from == m_ListViewA ? m_ListViewB : from == m_ListViewB ? m_ListViewA : nullptr;
    if (!to || !to->List())
        return;
    TOwnedBitmap outgoing = Snapshot(to->List());
    to->List()->SetFocus();
    RunTransition(to, outgoing.get(), TKivRotateDirection::Forward,
                  m_AnimationsEnabled && to->IsShown() ? PaneSwitchMs : 0);
    if (m_MenuOverlay)
        UpdateMenuButtons();
    SetHeaderTab(to);
    ShowListTitle(to);
}

// ---- buttons ----

void TVirtualMusicForm::UpdateMenuButtons() {
    if (!m_MenuOverlay)
        return;
    TMenuOverlay& overlay = *m_MenuOverlay;
    auto select = [&overlay](int32_t index, bool value) {
        if (TMenuOverlayItem* item = overlay.GetItem(index))
            item->SetSelected(value);
    };
    auto caption = [&overlay](int32_t index, int32_t column) {
        if (TMenuOverlayItem* item = overlay.GetItem(index))
            item->SetCaption(overlay.GetItemCaption(index, column));
    };
    for (int32_t i = 0; i < MenuItems; ++i) {
        select(i, false);
        caption(i, i == 3 || (i >= 7 && i <= 10) ? 0 : 1);
    }
    const bool inOverlay = m_StateHandler && m_StateHandler->HasStates({stMenuOverlay});
    if (TMusicListViewEx* host = FindListViewOf(&overlay); host && host->List()) {
        TMusicListViewItem* selected = host->List()->SelectedItem;
        const bool favourite = selected && m_Player && m_Player->IsFavoriteEntry(selected->DbId());
        select(3, !favourite);
        select(11, inOverlay);
    }
    if (m_ActiveListView && m_ActiveListView->ContentDbId.ViewId == RootEntriesViewId) {
        select(11, true);
        select(2, true);
    } else if (m_ActiveListView && m_ActiveListView->SelectedItem) {
        const TDbId& id = m_ActiveListView->SelectedItem->DbId();
        if (id.ViewId == FavouritesViewId) {
            const bool empty = m_Player && m_Player->GetGroupFileCount(TDbId(id.ViewId, id.GroupId, -1)) == 0;
            const bool ownList = (id.GroupId >= 1 && id.GroupId <= 4) ||
                                 (m_PendingFavourite.IsGroup() && id.GroupId == m_PendingFavourite.GroupId);
            select(11, empty && ownList);
        } else {
            select(11, false);
        }
        select(2, id.ViewId == FavouritesViewId && id.FileId <= 0 && id.GroupId <= 4);
    }
    if (m_StateHandler && m_StateHandler->HasStates({stGuide})) {
        for (int32_t i = 0; i < MenuItems; ++i)
            if (i != 5)
                select(i, true);
        caption(5, 0);
    } else if (inOverlay) {
        for (int32_t i = 0; i < MenuItems; ++i)
            if (i != 5 && i != 12)
                select(i, true);
        caption(12, 0);
    }
    if (m_ActiveListView && !inOverlay)
        select(8, m_ActiveListView->ContentDbId.ViewId == RootEntriesViewId);
}

void TVirtualMusicForm::UpdateMarkButtons() {
    auto markButton = [](TMusicListViewEx* pane) {
        return pane && pane->Footer() ? pane->Footer()->Button(TMusicListFooter::EButton::Delete) : nullptr;
    };
    TMusicListView* listA = m_ListViewA ? m_ListViewA->List() : nullptr;
    TMusicListView* listB = m_ListViewB ? m_ListViewB->List() : nullptr;
    if (TKivButton* button = markButton(m_ListViewA)) {
        const bool enabled = listA->HasFocusOrEditing() &&
                             listA->ContentDbId.ViewId != m_RootCategories[1].ViewId &&
                             listA->GetMarkedCount() > 0;
        button->SetDisabled(!enabled);
    }
    if (TKivButton* button = markButton(m_ListViewB)) {
        bool enabled = false;
        if (listB->HasFocusOrEditing())
            enabled = listB->GetMarkedCount() > 0;
        else if (listA && listA->ContentDbId.ViewId == listB->ContentDbId.ViewId)
            enabled = listA->GetMarkedCount() > 0;
        button->SetDisabled(!enabled);
    }
}

void TVirtualMusicForm::UpdateFooterStates() {
    if (m_Closing)
        return;
    UpdateMarkButtons();
    if (!m_ListViewA || !m_ListViewA->Footer())
        return;
    TMusicListFooter* footer = m_ListViewA->Footer();
    const TDbId& fifth = m_RootCategories[4];
    footer->SetFlagC(!fifth.Name().empty() && m_ListViewA->List()->ContentDbId.ViewId == fifth.ViewId ? 1
                                                                                                      : 0);
    footer->Button(TMusicListFooter::EButton::ShowEdit)
        ->SetDisabled(footer->Button(TMusicListFooter::EButton::HideList)->Disabled());
}
