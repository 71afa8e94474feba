// Continuation of VirtualMusicFormEx.h: the colour-list decisions of a held
// colour key.
//
// The model reports an entry's colour-list membership as a mask with one bit
// per colour (red 4, green 1, yellow 2, blue 8) and a file's own colour flags
// as two bits per colour (red $100/$80, green $4/$2, yellow $20/$10, blue
// $800/$400); entries of view 2 carry only the first bit of each pair.

#include <exception>
#include <string>

#include "Browser/Form/ScopeExit.h"
#include "Browser/Form/VirtualMusicFormEx.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClassEx.h"
#include "Platform/System/Clock.h"

namespace {
constexpr int32_t ShowColourFoldMs = 250;
constexpr int64_t ShowColourPauseMs = 500;

// Colour 1 red .. 4 blue; 0 for anything else.
int32_t MembershipBit(int32_t colour) {
    switch (colour) {
        case 1:
            return 4;
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
            return 8;
        default:
            return 0;
    }
}

// The colour's pair of per-file flags: {first, second}.
struct TColourPair {
    int32_t First = 0;
    int32_t Second = 0;
};
TColourPair ColourPair(int32_t colour) {
    switch (colour) {
        case 1:
            return {0x100, 0x80};
        case 2:
            return {0x4, 0x2};
        case 3:
            return {0x20, 0x10};
        case 4:
            return {0x800, 0x400};
        default:
            return {};
    }
}
}  // namespace

bool TVirtualMusicFormEx::IsInColourFavourites(int32_t colour) {
    const int32_t bit = MembershipBit(colour);
    if (bit == 0 || !m_PlayerEx || !m_CurrentPosition.IsFile())
        return false;
    return (m_PlayerEx->GetFileColorFavCode(m_CurrentPosition) & bit) != 0;
}

void TVirtualMusicFormEx::AddToColourList(int32_t colour, const TDbId& given) {
    const int32_t bit = MembershipBit(colour);
    if (bit == 0)
        return;
    const TDbId dest(FavouritesViewId, ColourKeyToIndex(colour), -1);
    TDbId entry = given;
    if (entry.Kind == 4) {
        TDbIdList resolved;
        resolved.Add(entry);
        ResolveEntries(resolved);
        if (resolved.Count() == 0)
            return;
        entry = resolved[0];
    }
    const TColourPair pair = ColourPair(colour);
    int32_t member = -1;
    if (m_PlayerEx) {
        if (entry.IsFile() && entry.Kind >= 2 && entry.Kind <= 4) {
            const TDbId copy = entry;
            const int32_t mask = m_PlayerEx->GetColorFavoriteMask(copy);
            const int32_t pairBit = entry.Kind == 3 ? pair.First : entry.Kind == 2 ? pair.Second : 0;
            member = (pairBit != 0 && (mask & pairBit) != 0) ? bit : 0;
        } else if (entry.IsFile()) {
            member = m_PlayerEx->GetFileColorFavCode(entry);
        } else if (entry.IsGroup() && (entry.ViewId == 2 || entry.ViewId == 3)) {
            const int32_t mask = m_PlayerEx->GetColorFavoriteMask(entry);
            const int32_t pairBit = entry.ViewId == 3 ? pair.First : pair.Second;
            member = (mask & pairBit) != 0 ? bit : 0;
        } else if (entry.IsGroup()) {
            member = m_PlayerEx->GetColorFavoriteMask(entry);
        }
    }
    if (member == -1 || (member & bit) == 0) {
        ++m_DropDepth;
        TScopeExit lower([this] { --m_DropDepth; });
        try {
            TDbIdList entries;
            entries.Add(entry);
            AddToListAndRefresh(entries, dest, 0);
        } catch (const std::exception& error) {
            DWriteLn(std::string("AddToColourList: the favourite change failed: ") + error.what());
            DatabaseChanged(m_Player);
        }
        return;
    }
    // Already a member: is the colour on the entry's own files?
    bool found = false;
    auto hasColour = [&](const TDbId& file, bool firstOnly) {
        const int32_t flags = m_PlayerEx ? m_PlayerEx->GetFileColorFavCode(file) : 0;
        return firstOnly ? (flags & pair.First) != 0 : (flags & (pair.First | pair.Second)) != 0;
    };
    if ((entry.IsGroup() && entry.ViewId != 3) || (entry.IsFile() && entry.Kind == 2)) {
        TDbIdList below;
        if (m_PlayerEx)
            m_PlayerEx->GetChildren(TDbId(entry), below);
        for (int32_t i = 0; i < below.Count() && !found; ++i)
            if (below[i].IsFile())
                found = hasColour(below[i], below[i].ViewId == 2);
    } else if (entry.IsFile() && entry.Kind <= 1) {
        found = hasColour(entry, false);
    }
    if (found) {
        ConfirmDeleteSelected();
        return;
    }
    if (entry.IsGroup())
        (entry.ViewId == 2 || entry.ViewId == 3) ? ColourListAction1(colour, entry)
                                                 : ColourListAction2(colour, entry);
    else if (entry.Kind == 2 || entry.Kind == 3)
        ColourListAction1(colour, TDbId(entry));
    else
        ColourListAction3(colour, entry);
}

void TVirtualMusicFormEx::ColourKeyLongPress(int32_t colour) {
    TMusicListView* list = GetFocusedList();
    if (!HasUsableSelection(list) || list->ContentDbId.ViewId == m_RootCategories[1].ViewId)
        return;
    const TDbId entry = list->SelectedItem->DbId();
    if (CanAddToColourList(entry))
        AddToColourList(colour, entry);
}

void TVirtualMusicFormEx::ShowColourList(int32_t colour) {
    if (m_DisplayMode == 0)
        return;
    TMusicListView* list = GetFocusedList();
    if (!list || !list->SelectedItem)
        return;
    TMusicListViewItem* selected = list->SelectedItem;
    TDbId root;
    root.Clear();
    if (TMusicListViewItem* parentRow = list->ParentRowItem)
        parentRow->SlideParentRow(EParentRowSlide::Reverse, ShowColourFoldMs);
    list->SetParentDbId(root, EParentArrow::Up);
    list->SetSelectedItem(selected);
    const int32_t index = ColourKeyToIndex(colour);
    TMusicListViewItem* row = nullptr;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        TMusicListViewItem* item = list->GetItem(i);
        if (item->DbId().IsGroup() && item->DbId().GroupId == index) {
            row = item;
            continue;
        }
        if (item->IsExpanded()) {
            item->FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::No, EScrollMotion::Animate,
                         ShowColourFoldMs);
            item->Collapse();
        }
    }
    if (!row)
        return;
    if (row->IsChildListEmpty())
        RefreshListView(row);
    if (!row->IsExpanded())
        row->Expand(EScrollMotion::Animate);
    row->MoveCursorToItem(EScrollMotion::Animate);
    list->SetSelectedItem(row);
    if (TMusicListViewItem* first = row->GetChild(0))
        list->SetSelectedItem(first);
    RepaintListHost(m_ListViewA ? m_ListViewA->List() : nullptr);
    RepaintListHost(m_ListViewB ? m_ListViewB->List() : nullptr);
    Platform::Clock().Sleep(ShowColourPauseMs);
}
