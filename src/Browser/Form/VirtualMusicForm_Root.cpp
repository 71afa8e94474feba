// TVirtualMusicForm: the browser's top level (one root entry per category of
// the running program), the form's answers to the collection model's events,
// the pending favourite list, the active list view and the small operations
// whose base bodies the browser programs keep or replace.

#include <algorithm>
#include <climits>

#include "Browser/Form/RandomPlay.h"
#include "Browser/Form/ViewImage.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Graphics/MusicHack.h"
#include "Graphics/ScreenKeyboard.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Text/DateTime.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

namespace {

constexpr int64_t DeferredChangeDelayMs = 1000;
// Where the web program keeps whether its history category shows.
constexpr const char* WebKey = "\\Software\\Arvelon\\KivPlayer\\Web";
constexpr const char* ShowHistoryValue = "ShowHistory";

TDbId RootId() {
    TDbId id;
    id.Clear();
    return id;
}

std::string Lower(const std::string& text) {
    return AnsiLowerCase(text);
}

// The history switch of the web program. A value that is missing or not a
// Boolean counts as off. Nullopt-like false in keyOpened: the key cannot be
// opened at all.
bool ReadShowHistory(bool& keyOpened) {
    keyOpened = false;
    try {
        Platform::TRegistry registry;
        if (!registry.OpenKey(WebKey, true))
            return false;
        keyOpened = true;
        if (registry.GetDataType(ShowHistoryValue) != Platform::TRegDataType::rdInteger &&
            registry.GetDataType(ShowHistoryValue) != Platform::TRegDataType::rdBinary)
            return false;
        bool value = false;
        return registry.TryReadBool(ShowHistoryValue, value) && value;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int32_t GetProgramKindFlag(const std::string& programName) {
    if (SameText(programName, "KivNetMusic.exe"))
        return 2;
    if (SameText(programName, "KivNetRadio.exe"))
        return 4;
    if (SameText(programName, "KivPhoto.exe"))
        return 1;
    return -1;
}

// ---- the model's events ----

void TVirtualMusicForm::ModelEventA(TObject*, const std::string&, int) {
    ActivateForm();
    if (Window())
        Window()->Update();
    if (m_HackForm && m_HackForm->Window())
        m_HackForm->Window()->Update();
}

void TVirtualMusicForm::ModelEventB(TObject* sender) {
    ModelEventA(sender, std::string(), 0);
}

void TVirtualMusicForm::DatabaseChanged(TObject*) {
    const TKivTimerEvent deferred = TKivTimerEvent::Bind(this, &TVirtualMusicForm::DeferredDatabaseChanged);
    TKivTimer* timer = m_MainImage ? m_MainImage->GetTimer() : nullptr;
    if (CanHideCursor()) {
        // A drag is on: the lists change under it only once it has ended.
        if (timer && !timer->Contains(deferred))
            timer->Add(m_MainObjects, static_cast<int64_t>(GetTickCount64()) + DeferredChangeDelayMs,
                       deferred, 0);
        return;
    }
    if (timer)
        timer->Remove(deferred);
    if (!m_Player)
        return;
    m_Player->ApplyDeviceFavorites();

    // The playing marker's row, to put back where it was.
    int32_t top = INT_MAX;
    auto marker = [this]() -> TMusicListViewItem* {
        if (!m_ActiveListView || !m_ActiveListView->ActiveGroupItem)
            return nullptr;
        return m_ActiveListView->ActiveFileItem ? m_ActiveListView->ActiveFileItem
                                                : m_ActiveListView->ActiveGroupItem;
    };
    if (TMusicListViewItem* item = marker())
        top = item->GetTopInList();

    m_CurrentGroup.Make(m_CurrentPosition.ViewId, m_CurrentPosition.GroupId, -1, 0);
    m_CurrentGroup.SetName("");
    m_CurrentGroup.SetSortKey("");
    if (m_CurrentGroup.GroupId == 0)
        m_CurrentGroup.Kind = 4;
    SelectItem();

    if (m_PendingFavourite.IsGroup()) {
        TDbIdList lists;
        m_Player->GetChildren(m_RootCategories[1], lists);
        if (lists.IndexOfGroup(m_PendingFavourite) == -1)
            CreatePendingFavourite();
    }
    RefreshPane(m_ListViewA);
    if (m_ListViewB && m_ListViewB->List()->ContentDbId.ViewId == m_RootCategories[1].ViewId)
        RefreshPane(m_ListViewB);

    // Put the marker back; the pointer is not followed (a scroll that follows
    // the pointer would move it only when it rests in the screen's corner).
    if (TMusicListViewItem* item = marker(); item && top != INT_MAX)
        item->ScrollTo(top, TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Animate, EHeaderRule::Hidden, 0);
}

void TVirtualMusicForm::RefreshPane(TMusicListViewEx* pane) {
    if (!pane)
        return;
    ChangeList(pane, nullptr);
    TMusicListView* list = pane->List();
    for (int32_t i = 0; i < list->GetCount(); ++i) ApplyListChange(list->GetItem(i));
}

void TVirtualMusicForm::DeferredDatabaseChanged(TObject*, int64_t, intptr_t) {
    // This run is over: a drag that still lasts queues the next one.
    if (m_MainImage)
        m_MainImage->GetTimer()->Remove(
            TKivTimerEvent::Bind(this, &TVirtualMusicForm::DeferredDatabaseChanged));
    DatabaseChanged(m_Player);
}

void TVirtualMusicForm::SearchStarted(TSearchFinishedEvent& onFinished, bool& proceed) {
    UpdateCursor();
    proceed = true;
    onFinished = TSearchFinishedEvent::Bind(this, &TVirtualMusicForm::SearchFinished);
}

void TVirtualMusicForm::SearchFinished(TObject*, bool) {
    SelectItem();
    RefreshPane(m_ListViewA);
    RefreshPane(m_ListViewB);
    UpdateCursor();
}

// ---- the pending favourite ----

void TVirtualMusicForm::CreatePendingFavourite() {
    if (!m_Player)
        return;
    m_Player->CreateFavorite(m_RootCategories[1], std::string(), m_PendingFavourite);
    if (m_PendingFavourite.IsRoot())
        return;
    std::string base;
    GetNewListName(base);
    m_PendingFavourite.SetName(base + " " + FormatDateTime("ddddd", Now()));
    m_Player->RenameFavoriteList(m_PendingFavourite);
}

void TVirtualMusicForm::ShowPendingFavourite(TMusicListView* list) {
    if (m_PendingFavourite.IsRoot())
        CreatePendingFavourite();
    for (TMusicListViewEx* pane : {m_ListViewA, m_ListViewB})
        if (pane && pane->List()->ContentDbId.ViewId == m_PendingFavourite.ViewId)
            ChangeList(pane, nullptr);
    if (!list)
        return;
    const int32_t index = list->IndexOfDbId(m_PendingFavourite);
    if (index < 0)
        return;
    list->SetSelectedItem(list->GetItem(index));
    if (list->SelectedItem)
        list->SelectedItem->ScrollIntoView(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
}

void TVirtualMusicForm::GetNewListName(std::string& name) {
    name = GetString(TTextId::NewListName);
}

// ---- root entries ----

void TVirtualMusicForm::GetRootCategoryNames(std::vector<std::string>& names) {
    names.clear();
    const std::string program = GetApplicationName();
    std::vector<TTextId> ids;
    if (SameText(program, "KivNetMusic.exe")) {
        ids = {TTextId::ViewLists,  TTextId::ViewGenres, TTextId::ViewArtists,
               TTextId::ViewAlbums, TTextId::ViewAToZ,   TTextId::ViewFolders};
    } else if (SameText(program, "KivPhoto.exe")) {
        ids = {TTextId::ViewLists, TTextId::ViewMonths, TTextId::ViewFolders};
    } else if (SameText(program, "KivNetRadio.exe")) {
        ids = {TTextId::ViewLists, TTextId::ViewGenres, TTextId::ViewCountries, TTextId::ViewStations,
               TTextId::ViewAToZ};
    } else if (SameText(program, "KivWeb.exe")) {
        names.push_back(Lower(GetString(TTextId::WebBookmarks)));
        bool keyOpened = false;
        const bool history = ReadShowHistory(keyOpened);
        names.push_back(history ? Lower(GetString(TTextId::WebHistory)) : std::string());
        names.push_back(keyOpened ? Lower(GetString(TTextId::WebFeeds)) : std::string());
        return;
    }
    for (TTextId id : ids) names.push_back(Lower(GetString(id)));
}

bool TVirtualMusicForm::LoadRootEntries(TMusicListView* list) {
    if (!list)
        return false;
    TDbIdList entries;
    if (m_Player)
        m_Player->GetChildren(RootId(), entries);
    list->BeginItemUpdate();
    list->BeginUpdate();
    list->Clear();
    auto finish = [&] {
        list->EndUpdate();
        list->UpdateScrollBar();
        list->RecheckHover();
        list->EndItemUpdate(INT_MAX);
    };
    if (entries.Count() == 0) {
        finish();
        return false;
    }
    std::vector<std::string> names;
    GetRootCategoryNames(names);
    const std::string hidden = GetString(TTextId::ViewHiddenRoot);
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        for (int32_t i = 0; i < entries.Count(); ++i) {
            const TDbId& entry = entries[i];
            if (Lower(entry.Name()).find(name) == std::string::npos)
                continue;
            if (list->IsUnderParentDbId(entry) || SameText(entry.Name(), hidden) ||
                HasItemCaption(list, entry.Name()))
                continue;
            AddRootItem(list->AddItem(), entries, i);
        }
    }
    finish();

    const int32_t target = m_FreshStart ? FavouritesViewId : GetSelectViewId();
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        if (list->GetItem(i)->DbId().GroupId == target) {
            list->SetSelectedItem(list->GetItem(i));
            break;
        }
    }
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        TMusicListViewItem* item = list->GetItem(i);
        if (item->DbId().GroupId != m_PlayingItemKey)
            continue;
        if (!m_ActiveListView)
            SetActiveListView(list);
        if (m_FreshStart)
            EnterFirstChild(item->DbId().GroupId);
        if (!m_CurrentPosition.IsRoot())
            item->SetActive(true);
        break;
    }
    m_FreshStart = false;
    return true;
}

void TVirtualMusicForm::AddRootItem(TMusicListViewItem* item, const TDbIdList& entries, int32_t index) {
    if (!item || index < 0 || index >= entries.Count())
        return;
    const TDbId& entry = entries[index];
    TDbId id(RootEntriesViewId, entry.ViewId, -1);
    id.SetName(entry.Name());
    id.SetSortKey(entry.SortKey());
    id.Number = entry.Number;
    item->SetDbId(id);
    item->SetKind(static_cast<uint8_t>(GetRootIndexOf(entry)));
    item->SetCaption(entry.Name());
}

bool TVirtualMusicForm::HasItemCaption(TMusicListView* list, const std::string& name) {
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        if (SameText(list->GetItem(i)->DbId().Name(), name))
            return true;
    return false;
}

int32_t TVirtualMusicForm::GetRootIndexOf(const TDbId& entry) {
    for (size_t i = 0; i < m_RootCategories.size(); ++i)
        if (!m_RootCategories[i].Name().empty() && m_RootCategories[i].ViewId == entry.ViewId)
            return static_cast<int32_t>(i);
    return 2;
}

int32_t TVirtualMusicForm::GetSelectViewId() {
    return m_SelectTarget.ViewId == RootEntriesViewId ? m_PlayingItemKey : m_SelectTarget.ViewId;
}

TMusicListViewItem* TVirtualMusicForm::OpenRootEntry(TKivBitmap* node) {
    auto* item = dynamic_cast<TMusicListViewItem*>(node);
    if (!item)
        return nullptr;
    const TDbId view(item->DbId().GroupId, -1, -1);
    TMusicListViewEx* pane = FindListViewOf(item);
    if (!pane || !pane->List() || pane->List()->ContentDbId.ViewId == view.ViewId)
        return nullptr;
    ShowInPlayingView(view, TListMotion::Animate, pane);
    return pane->List()->SelectedItem;
}

// ---- the active list and its entries ----

void TVirtualMusicForm::SetActiveListView(TMusicListView* list) {
    m_ActiveListView = list;
    m_ActiveListEntries.Clear();
    for (int32_t i = 0; list && i < list->GetCount(); ++i) m_ActiveListEntries.Add(list->GetItem(i)->DbId());
}

void TVirtualMusicForm::SelectPlayingItem() {
    if (m_CurrentPosition.IsRoot() || !m_ActiveListView || m_ActiveListView->ActiveGroupItem)
        return;
    const int32_t key = m_PlayingItemKey != -1 ? m_PlayingItemKey : m_CurrentPosition.ViewId;
    TMusicListView& list = *m_ActiveListView;
    const bool roots = list.ContentDbId.ViewId == RootEntriesViewId;
    if (!roots && list.ContentDbId.ViewId != m_CurrentPosition.ViewId)
        return;
    const int32_t wanted = roots ? key : m_CurrentPosition.GroupId;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (list.GetItem(i)->DbId().GroupId == wanted) {
            list.GetItem(i)->SetActive(true);
            return;
        }
    }
}

void TVirtualMusicForm::EnterFirstChild(int32_t viewId) {
    if (!m_CurrentPosition.IsRoot() || viewId == -1 || !m_Player)
        return;
    TDbIdList children;
    m_Player->GetChildren(TDbId(viewId, -1, -1), children);
    if (children.Count() == 0)
        return;
    m_CurrentGroup = children[0];
    m_GroupEntries.Clear();
    m_Player->GetChildren(m_CurrentGroup, m_GroupEntries);
    if (m_GroupEntries.Count() == 0)
        return;
    m_CurrentPosition = m_GroupEntries[0];
    m_Player->PlayEntry(m_CurrentPosition);
    ShowItemInfo();
}

void TVirtualMusicForm::SelectGroupChild(const TDbId&, const TDbId&, TMusicListView*,
                                         const TGroupChildChoice& choice, int32_t index,
                                         TMusicListViewItem* groupItem) {
    if (index == -1) {
        ResetPlayingView();
        return;
    }
    // Nothing to play outside the group's children.
    if (!groupItem || index < 0 || index >= groupItem->GetChildCount())
        return;
    TMusicListViewItem* child = groupItem->GetChild(index);
    if (!child)
        return;
    const EScrollMotion motion = choice.Animate ? EScrollMotion::Animate : EScrollMotion::Jump;
    if (choice.Centre) {
        if (m_PresentationMode == 1 && groupItem->ListView() && groupItem->ListView()->SelectedItem)
            child->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::No, motion);
        else
            child->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, motion);
    }
    PlayFileItem(child, {.Mode = 0, .Follow = false, .Animate = false, .Present = choice.Present});
    if (!choice.Expand && !groupItem->HasChildContainer())
        groupItem->Collapse();
}

void TVirtualMusicForm::ApplyStartRootRequest() {
    if (m_StartRootOverride == -1 || !m_ListViewA)
        return;
    TMusicListView* listA = m_ListViewA->List();
    if (!m_ActiveListView)
        SetActiveListView(listA);
    TMusicListView& active = *m_ActiveListView;
    if (active.ContentDbId.ViewId != m_StartRootOverride) {
        const int32_t root = GetViewModeForRoot(m_StartRootOverride);
        if (GetRootViewOfIndex(root) == listA->ContentDbId.ViewId)
            SelectRootCategory(root);
        ShowListTitle(m_ListViewA);
        StorePlayingItemKey();
        if (active.ContentDbId.ViewId != RootEntriesViewId)
            SetSelectTarget(active.ContentDbId);
        ViewChangeHook(0, 0, 0, 0);
        if (active.ActiveFileItem)
            active.ActiveFileItem->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
    } else {
        ShowListTitle(m_ListViewA);
        listA->Invalidate();
        listA->Repaint();
        if (active.ContentDbId.ViewId == RootEntriesViewId)
            SelectPlayingItem();
    }
    if (active.ActiveGroupItem) {
        m_LastActiveGroup = active.ActiveGroupItem->DbId();
        if (active.ActiveFileItem)
            m_LastActiveFile = active.ActiveFileItem->DbId();
    }
}

void TVirtualMusicForm::ColourListEntryJump(int32_t colour, int32_t number) {
    if (colour == 0 || !m_ListViewA)
        return;
    if (!m_ActiveListView) {
        if (m_PresentationMode != 1)
            return;
        SetActiveListView(m_ListViewA->List());
    }
    TMusicListView* active = m_ActiveListView;
    if (active->ContentDbId.ViewId == FavouritesViewId && active->ActiveFileItem) {
        m_ColourBookmark.FileId = active->ActiveFileItem->DbId().FileId;
        m_ColourBookmark.GroupId = GetPlayingColour();
    }
    bool switched = false;
    if (active->ContentDbId.ViewId != FavouritesViewId) {
        if (active->SelectedItem)
            active->SetSelectedItem(nullptr);
        switched = true;
        SetActiveListView(m_ListViewA->List());
        const bool animations = m_AnimationsEnabled;
        m_AnimationsEnabled = m_MenuOverlay == nullptr;
        ShowPlayingView(TDbId(FavouritesViewId, -1, -1), TListMotion::Animate, m_ListViewA, TPresent::No);
        m_AnimationsEnabled = animations;
    }
    // A colour outside 1..4 must not wrap onto one of them.
    ShowColourListEntry(static_cast<uint8_t>(ColourKeyToIndex(colour) == -1 ? 0 : colour), number, switched);
}

void TVirtualMusicForm::GetRandomEntry(int32_t, TDbId& entry) {
    if (m_GroupEntries.Count() == 0 || !IsRandomPlayOn()) {
        entry.Clear();
        return;
    }
    // A colour list keeps random play inside its own entries.
    TDbId scope;
    GetRandomScope(scope);
    const bool inColourList = !scope.IsRoot() && IsColourGroup(scope.GroupId);
    entry = m_RandomPlay->PickRandomEntry(m_CurrentPosition, m_RandomHistory && !inColourList
                                                                 ? TRandomScope::WholeCollection
                                                                 : TRandomScope::Group);
}

void TVirtualMusicForm::MarkResumedStart() {
    if (m_ActiveListView && m_ActiveListView->ContentDbId.ViewId == RootEntriesViewId && m_StateHandler &&
        !m_StateHandler->HasStates({stMenuOverlay}) && !m_ResumedStart)
        SetResumedStart(true);
}

void TVirtualMusicForm::CopyDbIdList(const TDbIdList& source, TDbIdList& dest) {
    dest.Clear();
    for (int i = 0; i < source.Count(); ++i) dest.Add(source[i]);
}

void TVirtualMusicForm::AppendDbIds(const TDbIdList& source, TDbIdList& dest) {
    for (int i = 0; i < source.Count(); ++i) dest.Add(source[i]);
}

void TVirtualMusicForm::CollectFiles(const TDbId& entry, TDbIdList& list) {
    if (entry.IsGroup()) {
        if (m_Player) {
            TDbIdList children;
            m_Player->GetChildren(entry, children);
            AppendDbIds(children, list);
        }
    } else {
        list.Add(entry);
    }
}

void TVirtualMusicForm::RevealGroupChildren(TMusicListViewItem* item) {
    if (!item || !item->ListView())
        return;
    const int32_t rowHeight = item->ListView()->GetItemHeight();
    const int32_t space = item->GetSpaceBelowTop();
    const int32_t children = item->GetChildCount();
    if (children == 0) {
        if (space - 2 * rowHeight < 0)
            item->ScrollTo(item->GetTopInList() + (space - 2 * rowHeight), TPoint{0, 0}, EFollowCursor::No,
                           EScrollMotion::Animate, EHeaderRule::Allowed, -1);
        return;
    }
    const int32_t shortBy = space - (children + 1) * rowHeight;
    if (shortBy >= 0 || rowHeight == 0)
        return;
    if (children + 1 <= item->ListView()->Height() / rowHeight)
        item->ScrollTo(item->GetTopInList() + shortBy, TPoint{0, 0}, EFollowCursor::No,
                       EScrollMotion::Animate, EHeaderRule::Allowed, -1);
    else
        item->ScrollToTop(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Animate);
}

// ---- key pre-actions ----

void TVirtualMusicForm::DoStopOverlay(TObject*, int32_t, int32_t, int32_t phase, uint32_t command) {
    if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(command, phase))
        return;
    if (m_StateHandler->HasStates({stMenu}))
        m_StateHandler->ClearStates({stMenu});
}

void TVirtualMusicForm::LongMenuAction(TObject*, int32_t, int32_t, int32_t phase, uint32_t command) {
    if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(command, phase))
        return;
    if (m_IpcSource)
        m_IpcSource->ReactivateNavigator();
    if (m_StateHandler->HasStates({stMenu}))
        m_StateHandler->ClearStates({stMenu});
    SetDisplayMode(2);
}

bool TVirtualMusicForm::ScreenKeyboardCommand(uint32_t command) {
    if (!m_StateHandler || !m_StateHandler->HasStates({stScreenKeyboard}))
        return false;
    TMusicListView* owner = GetRenameListOwner();
    if (!owner || !owner->RenameKeyboard())
        return false;
    return owner->RenameKeyboard()->HandleCommand(command, 0);
}

// ---- small operations ----

void TVirtualMusicForm::PlayItem(TMusicListViewItem* item) {
    if (item)
        PlayListItem(item,
                     {.Mode = 0, .Follow = true, .Animate = true, .Present = true, .AllowHeader = true});
}

void TVirtualMusicForm::RefreshItem(TMusicListViewItem* item) {
    if (item)
        RefreshListView(item);
}

void TVirtualMusicForm::ExpandGroupItem(TMusicListViewItem* item) {
    if (item)
        item->Expand(EScrollMotion::Animate);
}

bool TVirtualMusicForm::HasUsableSelection(TMusicListView* list) {
    return list && list->SelectedItem && !list->SelectedItem->Empty();
}

bool TVirtualMusicForm::IsInCurrentGroup(const TDbId& entry, TMusicListViewItem* item) {
    return m_ActiveListView && item && item->ListView() == m_ActiveListView &&
           entry.ViewId == m_CurrentPosition.ViewId && entry.GroupId == m_CurrentPosition.GroupId;
}

bool TVirtualMusicForm::NeedsViewSwitch(const TDbId& entry, TMusicListViewEx* pane) {
    return pane && pane->List() && pane->List()->ContentDbId.ViewId != entry.ViewId;
}

void TVirtualMusicForm::FileToGroupDbId(const TDbId& entry, TDbId& result) {
    if (entry.ViewId != 3 && entry.ViewId != 4)
        return;
    result.Make(entry.ViewId == 3 ? 2 : 3, entry.FileId, -1, 0);
    result.SetName(entry.Name());
    result.SetSortKey(entry.SortKey());
}

void TVirtualMusicForm::ClearFooterMessage(TObject*, int64_t, intptr_t) {
    if (!m_ListViewA || !m_ListViewA->Footer() || !m_ListViewA->Footer()->Label())
        return;
    m_ListViewA->Footer()->Label()->SetCaption("");
    m_ListViewA->Footer()->Label()->SetVisible(false);
}
