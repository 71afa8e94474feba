// TVirtualMusicForm: a row's right-click menu and its choices, the pane
// headers' view selection, the footers' buttons and new lists.
//
// A menu choice runs after the menu's own handlers are over (posted to the
// main image). Until then the form owns what the choice needs: the marked
// entries are taken when the menu closes, and the clicked row is looked up
// again (by address, never dereferenced before it is found) when the choice
// runs, so a row the list dropped in between is never touched.

#include <array>
#include <memory>
#include <utility>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/ListView/MusicListViewPopupMenu.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/DatabaseWithFavorites.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Classes/Format.h"

namespace {

// The right-click menu's entries.
constexpr int32_t MenuEntryCount = 30;
constexpr int32_t ChoiceRemoveFavourite = 19;
constexpr int32_t ChoiceRename = 20;
// Choices 22-25 add the clicked row to a colour list, 26-29 take it out;
// the colour of each (1 red, 2 green, 3 yellow, 4 blue).
constexpr int32_t ChoiceFirstColourAdd = 22;
constexpr int32_t ChoiceFirstColourLeave = 26;
constexpr std::array<int32_t, 4> ChoiceColours{1, 2, 4, 3};

// The locations a favourite list can be given: the model's location types.
constexpr int32_t LocationOnPc = 1;
constexpr int32_t LocationOnDrive = 2;
constexpr int32_t LocationOnBoth = 3;

// The header views and the root categories the form keeps.
constexpr int32_t RootCategoryCount = 6;
constexpr int32_t FavouritesRootIndex = 1;
constexpr int32_t HiddenRootIndex = 4;
// The view that the remote's view key passes over.
constexpr int32_t MouseOnlyView = 4;

// The "New" drop-down: its entries and the product whose friendly name the
// second one shows.
constexpr int32_t NewMenuEntries = 3;
constexpr int32_t SecondProductIndex = 2;

// Whether item is a row of list (a top-level row or a child of one). Only
// addresses are compared: item may be gone.
bool HoldsRow(const TMusicListViewItem* parent, const TMusicListViewItem* item) {
    for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
        const TMusicListViewItem* child = parent->GetChild(i);
        if (child == item || (child && HoldsRow(child, item)))
            return true;
    }
    return false;
}

bool ListHoldsRow(const TMusicListView* list, const TMusicListViewItem* item) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        const TMusicListViewItem* row = list->GetItem(i);
        if (row == item || (row && HoldsRow(row, item)))
            return true;
    }
    return false;
}

// The entry whose colour-list entries choices 26-29 look for: a group of
// the title views stands for its representative file (kind 2 or 3), any
// other row for its first child (a file: itself).
bool ColourSearchEntry(TPlayerClass& player, const TDbId& row, TDbId& entry) {
    TDbId id = row;
    if (id.IsGroup() && id.ViewId == 2)
        id = TDbId(3, 2, row.GroupId, 2);
    else if (id.IsGroup() && id.ViewId == 3)
        id = TDbId(4, 3, row.GroupId, 3);
    if (id.Kind == 2 || id.Kind == 3) {
        int32_t fileId = -1;
        player.ResolveFileId(id, fileId);
        entry = TDbId(id.ViewId, id.GroupId, fileId, id.Kind);
        return true;
    }
    TDbIdList children;
    player.GetChildren(id, children);
    if (children.Count() == 0)
        return false;
    entry = children[0];
    return true;
}

}  // namespace

// ---- the right-click menu ----

void TVirtualMusicForm::PreparePopupMenu(TObject* sender, TMusicListViewItem* item) {
    auto* list = dynamic_cast<TMusicListView*>(sender);
    if (!list || !item || !dynamic_cast<TMusicListViewRightClickDefaultMenu*>(list->PopupMenu()))
        return;
    std::vector<int32_t> entries;
    const TDbId& id = item->DbId();
    if (m_Player && m_Player->IsFavoriteEntry(id))
        entries.push_back(ChoiceRemoveFavourite);
    if (list->GetMarkedCount() == 0 && IsNamedFavouriteList(id))
        entries.push_back(ChoiceRename);
    SetPopupEntries(list->PopupMenu(), item, entries);
}

void TVirtualMusicForm::SetPopupEntries(TMusicListViewRightClickMenu* menu, TMusicListViewItem*,
                                        const std::vector<int32_t>& entries) {
    if (auto* defaultMenu = dynamic_cast<TMusicListViewRightClickDefaultMenu*>(menu))
        defaultMenu->SetEntries(entries);
}

void TVirtualMusicForm::PopupClosed(TObject* sender, TMusicListViewItem* item) {
    auto* list = dynamic_cast<TMusicListView*>(sender);
    if (!list || !m_MainImage)
        return;
    TMusicListViewRightClickMenu* menu = list->PopupMenu();
    if (dynamic_cast<TMusicListViewRightClickDefaultMenu*>(menu) && item) {
        TMenuChoice choice{std::make_unique<TListItemPopupMenuExitCallbackData>(), item->DbId()};
        choice.Data->List = list;
        choice.Data->Item = item;
        choice.Data->Choice = menu->ChosenIndex;
        if (list->GetMarkedCount() > 0) {
            // Read before the marks are cleared.
            const bool clickedMarked = item->IsMarked();
            choice.Data->Entries = std::make_unique<TDbIdList>();
            GetMarkedDbIds(list, TClearMarks::Yes, *choice.Data->Entries);
            if (!clickedMarked)
                choice.Data->Entries->Add(item->DbId());
        }
        m_MenuChoiceData.push_back(std::move(choice));
        m_MainImage->PostCallback(m_MainObjects,
                                  TKivCallbackMethod::Bind(this, &TVirtualMusicForm::RunMenuChoice));
    } else if (dynamic_cast<TMusicListViewDragInPopupMenu*>(menu)) {
        if (!m_DragInChoiceData)
            m_DragInChoiceData = std::make_unique<TDragItemPopupMenuExitCallbackData>();
        m_DragInChoiceData->Target = item;
        m_DragInChoiceData->Choice = menu->ChosenIndex;
        m_MainImage->PostCallback(m_MainObjects,
                                  TKivCallbackMethod::Bind(this, &TVirtualMusicForm::CollectDroppedFiles));
    }
}

void TVirtualMusicForm::RunMenuChoice() {
    if (m_MenuChoiceData.empty())
        return;
    // Freed when this returns, also when the choice raises.
    const TMenuChoice choice = std::move(m_MenuChoiceData.front());
    m_MenuChoiceData.pop_front();
    TListItemPopupMenuExitCallbackData& data = *choice.Data;
    const bool paneList = (m_ListViewA && data.List == m_ListViewA->List()) ||
                          (m_ListViewB && data.List == m_ListViewB->List());
    // A row the list dropped (or reused for another entry) since the menu
    // closed takes its choice with it.
    if (!paneList || !ListHoldsRow(data.List, data.Item) || !TDbId::SameIds(data.Item->DbId(), choice.ItemId))
        return;
    ExecuteMenuChoice(data.List, data.Item, data.Entries.get(), data.Choice);
}

void TVirtualMusicForm::ExecuteMenuChoice(TMusicListView*, TMusicListViewItem* item, const TDbIdList* entries,
                                          int32_t choice) {
    if (!item || choice < 0 || choice >= MenuEntryCount)
        return;
    TDbIdList clicked;
    clicked.Add(item->DbId());
    const TDbIdList& chosen = entries ? *entries : clicked;
    TDbIdList files;
    switch (choice) {
        case 4:
            SetLocationOfEntries(chosen, files, 0, 1, 1);
            break;
        case 5:
            SetLocationOfEntries(chosen, files, 0, 2, 1);
            break;
        case 6:
            SetLocationOfEntries(chosen, files, 1, 2, 0);
            break;
        case 7:
            SetLocationOfEntries(chosen, files, 2, 3, 0);
            break;
        case 11:
        case ChoiceRemoveFavourite:
        case 21:
            RemoveFromFavourites(chosen);
            break;
        case 16:
            RemoveEntries(chosen);
            break;
        case 17:
            UnhideListEntries(chosen);
            break;
        case 18:
            EmptyFavouriteList(clicked);
            break;
        case ChoiceRename:
            item->BeginRename();
            break;
        case 22:
        case 23:
        case 24:
        case 25: {
            const int32_t colour = ChoiceColours[size_t(choice - ChoiceFirstColourAdd)];
            AddToListAndRefresh(clicked, TDbId(FavouritesViewId, colour, 0), 0);
            break;
        }
        case 26:
        case 27:
        case 28:
        case 29: {
            const int32_t colour = ChoiceColours[size_t(choice - ChoiceFirstColourLeave)];
            TDbId entry;
            TDbIdList found;
            if (!m_Player || !ColourSearchEntry(*m_Player, item->DbId(), entry))
                break;
            m_Player->FindFavoriteEntriesOf(entry, colour, found);
            if (found.Count() > 0 && found[0].IsFile() && m_Player->IsFavoriteEntry(found[0]) &&
                IsColorListEntry(found[0]))
                RemoveFromFavourites(found);
            break;
        }
        default:
            break;
    }
}

// ---- list locations ----

void TVirtualMusicForm::SetLocationOfEntry(const TDbId& entry, TDbIdList& files, int32_t a, int32_t b,
                                           int32_t c) {
    TDbIdList entries;
    entries.Add(entry);
    SetLocationOfEntries(entries, files, a, b, c);
}

void TVirtualMusicForm::SetLocationOfEntries(const TDbIdList& entries, TDbIdList& files, int32_t a, int32_t b,
                                             int32_t) {
    for (int32_t i = 0; i < entries.Count(); ++i) {
        const TDbId& entry = entries[i];
        if (!entry.IsGroup() || entry.ViewId != m_RootCategories[FavouritesRootIndex].ViewId) {
            CollectFiles(entry, files);
            continue;
        }
        if (!m_Player)
            continue;
        // The list's entries are copied for the drive (or back to the PC)
        // before it takes its new location type.
        if (a == 0 && b == 1) {
            m_Player->MarkFavoriteOnDevice(entry);
            m_Player->SetFavoriteLocationType(entry, LocationOnBoth);
        } else if (a == 0 && b == 2) {
            m_Player->SetFavoriteLocationType(entry, LocationOnBoth);
        } else if (a == 1 && b == 2) {
            m_Player->MarkFavoriteLocal(entry);
            m_Player->SetFavoriteLocationType(entry, LocationOnPc);
        }
        TDbIdList children;
        m_Player->GetChildren(entry, children);
        AppendDbIds(children, files);
    }
}

// ---- header ----

void TVirtualMusicForm::NextView(TObject* sender, TShiftState, int32_t x, int32_t y) {
    TMusicListViewEx* pane = FindListViewOf(dynamic_cast<TKivBitmap*>(sender));
    if (!pane)
        return;
    const std::vector<uint8_t>& views = pane->Header()->Views();
    const int32_t count = static_cast<int32_t>(views.size());
    int32_t current = 0;
    while (current < count && views[size_t(current)] != pane->Header()->View()) ++current;
    if (current == count)
        return;
    const bool fromMouse = !(x == ViewKeyPosition && y == ViewKeyPosition);
    // Each view once, the current one last: a header whose views are all
    // refused changes nothing.
    for (int32_t step = 1; step <= count; ++step) {
        const uint8_t view = views[size_t((current + step) % count)];
        if (view < RootCategoryCount && CanSelectView(fromMouse, view)) {
            ShowViewInPane(m_RootCategories[view], TListMotion::Jump, pane);
            return;
        }
    }
}

bool TVirtualMusicForm::CanSelectView(bool fromMouse, int32_t view) {
    return fromMouse || view != MouseOnlyView;
}

void TVirtualMusicForm::ViewSelected(TObject* sender) {
    TMusicListViewEx* pane = FindListViewOf(dynamic_cast<TKivBitmap*>(sender));
    if (!pane || pane->Header()->ChosenView >= RootCategoryCount)
        return;
    ShowInPlayingView(m_RootCategories[pane->Header()->ChosenView], TListMotion::Jump, pane);
}

void TVirtualMusicForm::CanShowViewMenu(TObject*, bool& allow) {
    allow = true;
}

// ---- footer ----

void TVirtualMusicForm::ShowListClicked(TObject*, TShiftState, int32_t, int32_t) {
    SetDisplayMode(2);
}

void TVirtualMusicForm::HideListClicked(TObject*, TShiftState, int32_t, int32_t) {
    SetDisplayMode(0);
}

void TVirtualMusicForm::ShowEditClicked(TObject*, TShiftState, int32_t, int32_t) {
    SetDisplayMode(3);
}

void TVirtualMusicForm::HideEditClicked(TObject*, TShiftState, int32_t, int32_t) {
    SetDisplayMode(2);
    if (!m_ListViewA || !m_ListViewB)
        return;
    TMusicListView* listA = m_ListViewA->List();
    TMusicListView* listB = m_ListViewB->List();
    // Pane B goes: its playing list moves to pane A.
    if (m_ActiveListView == listB && listA->ContentDbId.ViewId != listB->ContentDbId.ViewId) {
        ClearPlayingMarkers(listB);
        SetActiveListView(listA);
        m_ListViewA->Repaint();
        ShowInPlayingView(listB->ContentDbId, TListMotion::Jump, m_ListViewA);
    } else {
        ShowEntryInList(TOpenGroup::Open, TListMotion::Animate, m_ListViewA);
    }
}

void TVirtualMusicForm::DeleteClicked(TObject*, TShiftState, int32_t, int32_t) {
    if (m_ListViewB && m_ListViewB->List()->GetMarkedCount() > 0)
        KeyDelete(nullptr, 0, 0, 0);
}

void TVirtualMusicForm::HideClicked(TObject*, TShiftState, int32_t, int32_t) {
    if (m_ListViewA && m_ListViewA->List()->GetMarkedCount() > 0)
        KeyDelete(nullptr, 0, 0, 0);
}

void TVirtualMusicForm::UnhideClicked(TObject*, TShiftState, int32_t, int32_t) {
    if (!m_ListViewA || !TDbId::SameIds(m_ListViewA->List()->ContentDbId, m_RootCategories[HiddenRootIndex]))
        return;
    TDbIdList entries;
    GetMarkedDbIds(m_ListViewA->List(), TClearMarks::Yes, entries);
    UnhideListEntries(entries);
}

void TVirtualMusicForm::CanShowNewMenu(TObject* sender, bool& allow) {
    allow = m_ListViewB && sender == m_ListViewB->Footer() &&
            m_ListViewB->List()->ContentDbId.ViewId == m_RootCategories[FavouritesRootIndex].ViewId &&
            ProductType() == 2 && m_Player && m_Player->MediaDriveAvailable();
}

// ---- new lists ----

void TVirtualMusicForm::NewMenuItemChosen() {
    NewPlaylist(nullptr, 0);
}

void TVirtualMusicForm::SetNewMenuCaptions(TMusicListFooter* footer) {
    if (!footer)
        return;
    const std::string product = ProductFriendlyName();
    const std::string second = ProductFriendlyName(ProductNameArray[SecondProductIndex]);
    footer->SetMenuCaption(0, product);
    footer->SetMenuCaption(1, second);
    footer->SetMenuCaption(2, Format("%s & %s", {product, second}));
}

void TVirtualMusicForm::NewPlaylist(TObject* sender, int32_t) {
    if (m_ListViewB)
        SetNewMenuCaptions(m_ListViewB->Footer());
    auto* footer = dynamic_cast<TMusicListFooter*>(sender);
    if (footer && footer->ChosenIndex >= NewMenuEntries)
        return;
    TMusicListViewEx* pane = FindListViewOf(dynamic_cast<TKivBitmap*>(sender));
    if (!pane || !m_Player)
        return;
    TMusicListView* list = pane->List();
    if (list->ContentDbId.IsRoot())
        return;
    const TDbId position =
        list->IsEmpty() ? TDbId(list->ContentDbId.ViewId, 0, -1) : list->GetLastItem()->DbId();
    TDbId newList;
    m_Player->UnnamedSlot60(position, newList);
    if (!newList.IsGroup())
        return;
    if (footer) {
        switch (footer->ChosenIndex) {
            case 0:
                m_Player->SetFavoriteLocationType(newList, LocationOnPc);
                break;
            case 1:
                m_Player->MarkFavoriteOnDevice(newList);
                m_Player->SetFavoriteLocationType(newList, LocationOnDrive);
                break;
            case 2:
                m_Player->MarkFavoriteOnDevice(newList);
                m_Player->SetFavoriteLocationType(newList, LocationOnBoth);
                break;
            default:
                break;
        }
    }
    ShowCreatedList(position, newList);
    if (m_ListViewB && m_ListViewB->List()->IndexOfDbId(newList) >= 0) {
        pane->Repaint();
        m_ListViewB->Repaint();
    }
}
