// TVirtualMusicForm: what the form does when the user works the list panes:
// a row clicked, marked rows dragged and dropped on a row, a row renamed in
// place, and the lists' reports about marking, scrolling and fading. The
// events are bound once per pane when the pane is made.
//
// A drop is one favourite change of the model. When the model raises in the
// middle of it, what the drop started is undone on the form's side (item
// updates closed, states it entered left, DropDepth lowered) and both lists
// are brought back in line with the model through DatabaseChanged; the
// error is logged, not passed on to the list's event.

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "Browser/Form/ScopeExit.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/Form/VirtualMusicFormEx.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Text/TextUtils.h"

namespace {

// The longest name a favourite list takes, in characters.
constexpr size_t ListNameMaxChars = 100;

// The first maxChars characters of text; a character is never split.
std::string FirstCharacters(const std::string& text, size_t maxChars) {
    size_t pos = 0;
    for (size_t count = 0; count < maxChars && pos < text.size(); ++count) NextCodePoint(text, pos);
    return text.substr(0, pos);
}

// The colour's own text (1 red .. 4 blue).
std::string ColourListText(int32_t colour) {
    return GetString(static_cast<int>(TTextId::ColorListRed) - 1 + colour);
}

void FoldAndCollapse(TMusicListViewItem* item) {
    item->FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::No, EScrollMotion::Animate, 0);
    item->Collapse();
}

}  // namespace

// ---- binding ----

void TVirtualMusicForm::BindPaneEvents(TMusicListViewEx* pane, bool paneA) {
    if (!pane || !pane->List())
        return;
    using TList = TMusicListView;
    TList& list = *pane->List();
    list.OnItemClick = TKivMouseEvent::Bind(this, &TVirtualMusicForm::ActivateListItem);
    list.OnDragStart = TKivNotifyEvent::Bind(this, &TVirtualMusicForm::DragStarted);
    list.OnDragEnd = TKivNotifyEvent::Bind(this, &TVirtualMusicForm::DragEnded);
    list.OnDropOnItem = TList::TDropOnItemEvent::Bind(this, &TVirtualMusicForm::DropOnItem);
    list.OnGetEditText = TList::TItemTextEvent::Bind(this, &TVirtualMusicForm::GetEditText);
    list.OnItemRenamed = TList::TItemTextEvent::Bind(this, &TVirtualMusicForm::ItemRenamed);
    list.OnPopupShow = TList::TItemEvent::Bind(this, &TVirtualMusicForm::PreparePopupMenu);
    list.OnPopupClosed = TList::TItemEvent::Bind(this, &TVirtualMusicForm::PopupClosed);
    list.OnCanDrag = TList::TItemAllowEvent::Bind(this, &TVirtualMusicForm::CanDragItem);
    list.OnCanDrop = TList::TCanDropEvent::Bind(this, &TVirtualMusicForm::HasNoHiddenItems);
    list.OnCanPopup = TList::TItemAllowEvent::Bind(this, &TVirtualMusicForm::HasValidItem);
    list.OnMarkChange = TKivNotifyEvent::Bind(this, &TVirtualMusicForm::MarksChanged);
    list.OnScrollStateChange = TKivNotifyEvent::Bind(this, &TVirtualMusicForm::ScrollStateChanged);

    TMusicListHeader* header = pane->Header();
    TMusicListFooter* footer = pane->Footer();
    using TButton = TMusicListFooter::EButton;
    if (header)
        header->OnBeforeViewMenu = TAllowEvent::Bind(this, &TVirtualMusicForm::CanShowViewMenu);
    if (footer) {
        // Marked rows can be dragged onto the Hide, Show-hidden and Delete
        // buttons of either pane.
        for (TButton which : {TButton::Hide, TButton::Show, TButton::Delete}) {
            TKivButton* button = footer->Button(which);
            button->OnDragEnter = TKivDragEvent::Bind(this, &TVirtualMusicForm::ButtonDragEnter);
            button->OnDragLeave = TKivDragEvent::Bind(this, &TVirtualMusicForm::ButtonDragLeave);
            button->OnDragDrop = TKivDragDropEvent::Bind(this, &TVirtualMusicForm::ButtonDragDrop);
        }
    }
    if (paneA) {
        list.OnFadeInStep = TList::TFadeStepEvent::Bind(this, &TVirtualMusicForm::FadeInStep);
        list.OnFadeOutStep = TList::TFadeStepEvent::Bind(this, &TVirtualMusicForm::FadeOutStep);
        if (header) {
            header->ViewSelector()->OnClick = TKivMouseEvent::Bind(this, &TVirtualMusicForm::NextView);
            header->OnViewSelected = TKivNotifyEvent::Bind(this, &TVirtualMusicForm::ViewSelected);
        }
        if (footer) {
            const auto click = [&](TButton which, void (TVirtualMusicForm::*operation)(TObject*, TShiftState,
                                                                                       int32_t, int32_t)) {
                footer->Button(which)->OnClick = TKivMouseEvent::Bind(this, operation);
            };
            click(TButton::ShowList, &TVirtualMusicForm::ShowListClicked);
            click(TButton::HideList, &TVirtualMusicForm::HideListClicked);
            click(TButton::ShowEdit, &TVirtualMusicForm::ShowEditClicked);
            click(TButton::Hide, &TVirtualMusicForm::HideClicked);
            click(TButton::Show, &TVirtualMusicForm::UnhideClicked);
        }
        return;
    }
    if (!footer)
        return;
    footer->Button(TButton::HideEdit)->OnClick =
        TKivMouseEvent::Bind(this, &TVirtualMusicForm::HideEditClicked);
    footer->Button(TButton::Delete)->OnClick = TKivMouseEvent::Bind(this, &TVirtualMusicForm::DeleteClicked);
    footer->Button(TButton::New)->OnClick = TKivMouseEvent::Bind(this, &TVirtualMusicForm::NewButtonClicked);
    footer->OnNewMenuItem = TKivNotifyEvent::Bind(this, &TVirtualMusicForm::NewMenuItemClicked);
    footer->OnBeforeNewMenu = TAllowEvent::Bind(this, &TVirtualMusicForm::CanShowNewMenu);
    SetNewMenuCaptions(footer);
}

void TVirtualMusicForm::ButtonDragEnter(TObject* sender, TKivBitmap*, TKivBitmap*) {
    ToggleButtonDown(sender);
}

void TVirtualMusicForm::ButtonDragLeave(TObject* sender, TKivBitmap*, TKivBitmap*) {
    ReleaseButton(sender);
}

void TVirtualMusicForm::ButtonDragDrop(TObject* sender, TKivBitmap* other, TMouseButton, TShiftState, int32_t,
                                       int32_t, int32_t, int32_t) {
    DragOverMainImage(sender, other);
}

void TVirtualMusicForm::NewButtonClicked(TObject* sender, TShiftState, int32_t, int32_t) {
    NewPlaylist(sender, 0);
}

void TVirtualMusicForm::NewMenuItemClicked(TObject* sender) {
    NewPlaylist(sender, 0);
}

// ---- a row clicked ----

void TVirtualMusicForm::ActivateListItem(TObject* node, TShiftState, int32_t, int32_t) {
    auto* item = dynamic_cast<TMusicListViewItem*>(node);
    if (!item)
        return;
    const auto viewOfA = [this] {
        return m_ListViewA && m_ListViewA->List() ? m_ListViewA->List()->ContentDbId.ViewId : -1;
    };
    const int32_t viewBefore = viewOfA();
    BeforeRemoteSelect(item);
    if (item->DbId().ViewId == RootEntriesViewId) {
        OpenRootEntry(item);
        return;
    }
    if (IsItemOwnClick(item)) {
        if (m_PresentationMode == 0 && KeepItemInPlace(viewBefore, viewOfA()))
            item->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Animate);
        return;
    }
    if (IsItemHandledElsewhere(item))
        return;
    if (!item->GetParentItem()) {
        if (item->IsExpanded()) {
            UpdateListItem(item);
            FoldAndCollapse(item);
        } else {
            RefreshListView(item);
            RevealGroupChildren(item);
            ExpandGroupItem(item);
        }
        return;
    }
    const TDbId entry = item->DbId();
    if (!m_Player || !m_Player->IsEntryValid(entry))
        return;
    PlayListItem(item, TPlayItemChoice{
                           .Mode = 4, .Follow = true, .Animate = true, .Present = true, .AllowHeader = true});
    if (SuppressLastActiveCopy(entry) || !m_ActiveListView)
        return;
    if (m_ActiveListView->ActiveGroupItem)
        m_LastActiveGroup = m_ActiveListView->ActiveGroupItem->DbId();
    if (m_ActiveListView->ActiveFileItem)
        m_LastActiveFile = m_ActiveListView->ActiveFileItem->DbId();
}

// ---- dragging ----

void TVirtualMusicForm::DragStarted(TObject* sender) {
    auto* list = dynamic_cast<TMusicListView*>(sender);
    if (!list || list->GetMarkedCount() == 0 || !m_ListViewA || !m_ListViewB)
        return;
    using TButton = TMusicListFooter::EButton;
    TKivButton* deleteB = m_ListViewB->Footer()->Button(TButton::Delete);
    const int32_t favourites = m_RootCategories[1].ViewId;
    if (m_LocationSelection == 0) {
        if (list->GetMarkedItem(0)->DbId().ViewId != favourites) {
            deleteB->SetDisabled(true);
            m_ListViewB->Footer()->Button(TButton::Hide)->SetDisabled(false);
        }
    } else if (m_LocationSelection == 1) {
        deleteB->SetDisabled(true);
        const bool enable = !deleteB->Visible() || m_ListViewA->List()->ContentDbId.ViewId == favourites;
        m_ListViewA->Footer()->Button(TButton::Hide)->SetDisabled(!enable);
    }
}

void TVirtualMusicForm::DragEnded(TObject*) {
    UpdateFooterStates();
}

void TVirtualMusicForm::CanDragItem(TObject*, TMusicListViewItem* item, bool& allow) {
    allow = item && item->DragAllowed();
}

void TVirtualMusicForm::HasNoHiddenItems(TObject*, TMusicListViewItem*, TKivBitmap* source, bool& accept) {
    accept = true;
    auto* list = dynamic_cast<TMusicListView*>(source);
    for (int32_t i = 0; list && i < list->GetMarkedCount(); ++i)
        if (IsHiddenEntry(list->GetMarkedItem(i)->DbId()))
            accept = false;
}

void TVirtualMusicForm::HasValidItem(TObject*, TMusicListViewItem* item, bool& allow) {
    allow = item && (item->DbId().IsFile() || item->DbId().IsGroup());
}

// ---- a drop on a row ----

void TVirtualMusicForm::DropOnItem(TObject* sender, TMusicListViewItem* item, bool below,
                                   TMusicListView* sourceList) {
    auto* list = dynamic_cast<TMusicListView*>(sender);
    if (!list || !item || !sourceList || list->ContentDbId.IsRoot())
        return;
    TDbId target;
    if (below) {
        target = item->DbId();
    } else {
        const TMusicListViewItem* parent = item->GetParentItem();
        const TDbId& level = parent ? parent->DbId() : list->ContentDbId;
        if (!level.IsView() && !level.IsGroup())
            return;
        level.BeforeFirst(target);
    }
    TDbIdList entries, newIds;
    GetMarkedDbIds(sourceList, TClearMarks::Yes, entries);

    // What the drop may leave behind when the model raises half-way.
    const uint32_t statesBefore = m_StateHandler ? m_StateHandler->States() : stNone;
    std::vector<std::pair<TMusicListView*, int32_t>> updates;
    for (TMusicListViewEx* pane : {m_ListViewA, m_ListViewB})
        if (pane && pane->List())
            updates.emplace_back(pane->List(), pane->List()->ItemUpdateCount());

    ++m_DropDepth;
    TScopeExit lower([this] { --m_DropDepth; });
    try {
        const TDbId& first = entries.Count() > 0 ? entries[0] : target;
        const bool reorder = sourceList == item->ListView() && entries.Count() > 0 &&
                             (first.GroupId == target.GroupId || (first.IsGroup() && target.IsGroup()));
        const bool changed =
            reorder ? DropReorder(entries, target, newIds) : DropAdd(entries, target, newIds);
        // The marks went and the insertion gaps close: the list shows the
        // drop's end also when it changed nothing.
        if (!changed)
            list->Invalidate();
    } catch (const std::exception& error) {
        DWriteLn(std::string("DropOnItem: the drop failed: ") + error.what());
        for (auto& [updated, count] : updates)
            while (updated->ItemUpdateCount() > count) updated->EndItemUpdate();
        if (m_StateHandler && (m_StateHandler->States() & ~statesBefore) != 0)
            m_StateHandler->ClearStates({m_StateHandler->States() & ~statesBefore});
        DatabaseChanged(this);
    }
}

bool TVirtualMusicForm::DropReorder(const TDbIdList& entries, const TDbId& target, TDbIdList& newIds) {
    const TDbId& first = entries[0];
    if (IsColorListEntry(target)) {
        if (IsColorList(first) || (first.IsGroup() && (target.GroupId < 4 || target.FileId == 0)))
            return false;
        MoveToListAndRefresh(entries, target);
        return true;
    }
    if ((entries.Count() == 1 && IsColorList(first)) || target.GroupId == 0 ||
        (first.IsGroup() && target.FileId == 0))
        return false;
    MoveEntriesToList(entries, target, newIds, TSelectAfter::Always);
    return true;
}

bool TVirtualMusicForm::DropAdd(const TDbIdList& entries, const TDbId& target, TDbIdList&) {
    if (target.GroupId == 0 || entries.Count() == 0)
        return false;
    const TDbId& first = entries[0];
    const bool colourTarget = IsColorListEntry(target);
    if (target.IsFile()) {
        if (!colourTarget) {
            AddEntriesToList(entries, target, 0, 0);
            RefreshListViews();
            return true;
        }
        if (!CanAddToColourList(first))
            return false;
        AddToListAndRefresh(entries, target, 0);
        return true;
    }
    if (!target.IsGroup())
        return false;
    if (!colourTarget) {
        if (IsColorList(first))
            return false;
        AddEntriesToList(entries, target, 0, 0);
        return true;
    }
    if (first.IsFile() || (first.IsGroup() && (first.ViewId == 2 || first.ViewId == 3))) {
        AddToListAndRefresh(entries, target, 0);
        return true;
    }
    if (first.IsGroup() && target.GroupId == 4 && !IsColorList(first)) {
        AddEntriesToList(entries, target, 0, 0);
        RefreshListViews();
        return true;
    }
    return false;
}

// ---- in-place rename ----

void TVirtualMusicForm::GetEditText(TObject*, TMusicListViewItem* item, std::string& text) {
    if (!item || !m_Player)
        return;
    const TDbId& entry = item->DbId();
    // An artist or album entry is named after the group it stands for.
    if (entry.Kind == 2 || entry.Kind == 3)
        m_Player->GetName(TDbId(entry.Kind, entry.FileId, -1), text);
    else
        m_Player->GetName(entry, text);
}

void TVirtualMusicForm::ItemRenamed(TObject*, TMusicListViewItem* item, std::string& text) {
    // The on-screen keyboard's state ends once the rename's own events are
    // over, whatever became of the name.
    TScopeExit leave([this] {
        if (m_MainImage)
            m_MainImage->PostCallback(m_MainObjects,
                                      TKivCallbackMethod::Bind(this, &TVirtualMusicForm::LeaveKeyboardState));
    });
    if (!item || !m_Player || text.empty())
        return;
    TDbId entry = item->DbId();
    std::string current;
    m_Player->GetName(entry, current);
    if (text == current)
        return;
    if (entry.IsGroup() && entry.ViewId == FavouritesViewId) {
        std::string name = FirstCharacters(Trim(text), ListNameMaxChars);
        if (name.empty())
            return;
        if (IsColorList(entry) && AnsiUpperCase(name) == AnsiUpperCase(ColourListText(entry.GroupId)))
            name = ColourListText(entry.GroupId);
        text = name;
        if (text == current)
            return;
    }
    entry.SetName(text);
    TDbIdList lists;
    lists.Add(entry);
    RenameLists(lists);
}

void TVirtualMusicForm::LeaveKeyboardState() {
    if (m_StateHandler && (m_StateHandler->States() & stScreenKeyboard) != 0)
        m_StateHandler->ClearStates({stScreenKeyboard});
}

// ---- the lists' reports ----

void TVirtualMusicForm::MarksChanged(TObject*) {
    if (!m_Closing)
        UpdateFooterStates();
}

void TVirtualMusicForm::ScrollStateChanged(TObject* sender) {
    TMusicListViewEx* pane = nullptr;
    for (TMusicListViewEx* candidate : {m_ListViewA, m_ListViewB})
        if (candidate && candidate->List() == sender)
            pane = candidate;
    if (!pane)
        return;
    const TMusicListView& list = *pane->List();
    const bool menuOpen = m_StateHandler && (m_StateHandler->States() & stMenu) != 0;
    const bool arrows = m_PresentationMode == 1 && !menuOpen;
    if (TDisplayScrollButton* up = pane->Header()->ScrollDownButton())
        up->SetVisible(arrows && list.MoreAbove());
    if (TDisplayScrollButton* down = pane->Footer()->ScrollUpButton())
        down->SetVisible(arrows && list.MoreBelow());
}

void TVirtualMusicForm::FadeOutStep(TObject* sender, int32_t level, int32_t arg) {
    TMusicListViewEx* pane = nullptr;
    for (TMusicListViewEx* candidate : {m_ListViewA, m_ListViewB})
        if (candidate && candidate->List() == sender)
            pane = candidate;
    if (!pane || arg == 0)
        return;
    TMusicListHeader* header = pane->Header();
    const std::vector<TKivBitmap*>& frames = header->AnimationFrames();
    if (frames.empty())
        return;
    const int64_t clamped = std::clamp(level, 0, 255);
    header->ViewIcon()->ShareImage(frames[static_cast<size_t>(clamped * int64_t(frames.size()) / 256)]);
    header->Repaint();
}

// ---- the extended form's delete question ----

void TVirtualMusicForm::ConfirmDeleteSelected() {
    if ((m_DisplayMode != 1 && m_DisplayMode != 2) || !m_StateHandler)
        return;
    const uint32_t states = m_StateHandler->States();
    if (states != stNone && states != stMenu)
        return;
    TMusicListView* list = GetFocusedList();
    if (!list || !list->SelectedItem || list->SelectedItem->Empty())
        return;
    const TDbId& entry = list->SelectedItem->DbId();
    if (!entry.IsFile() && !entry.IsGroup())
        return;
    // Only the extended form asks (it owns the delete pop-up).
    if (auto* extended = dynamic_cast<TVirtualMusicFormEx*>(this))
        extended->ConfirmDeleteGroup();
}
