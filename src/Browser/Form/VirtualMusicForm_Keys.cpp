// TVirtualMusicForm: the remote's keys. Each key event of the source node is
// filtered by the form's state (IsKeyAccepted), then its action routes it to
// the guide, the settings page or the screen keyboard while one of them has
// the keys, and otherwise acts on the lists or the playing position.
//
// A key of sender class 1 (PC presentation, or an origin outside the
// remote's) acts on the lists at once; only the remote's keys in TV
// presentation drive the overlays and move the on-screen selection.
//
// The step keys mark Fresh (an animated step) from the tick of the previous
// step in the same direction alone: no timer runs for it, and the ticks are
// 32-bit values compared by unsigned difference, so a wrap of the tick
// counter between two steps changes nothing.

#include <algorithm>
#include <cstdint>
#include <functional>

#include "Browser/Form/RandomPlay.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Browser/Pages/ConfigView.h"
#include "Browser/Pages/FlashPlayer.h"
#include "Graphics/ScreenKeyboard.h"
#include "Graphics/StateHandler.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/System/Clock.h"

namespace {

// The commands that can act on the lists directly.
constexpr uint32_t ListCommands =
    cmUp | cmDown | cmRight | cmLeft | cmSelect | cmBack | cmGreen | cmYellow | cmBlue | cmRed | cmDigit;
constexpr uint32_t NavigationCommands = cmUp | cmDown | cmRight | cmLeft | cmSelect | cmBack;
// A step is fresh (animated) after more than this many ms without a step in
// its direction.
constexpr uint32_t FreshStepMs = 500;
// How long the groups closed by Wind (Rewind) take to fold.
constexpr int32_t PageForwardFoldMs = 250;
constexpr int32_t PageBackFoldMs = 500;
// EndItemUpdate's anchor that keeps the rows where the folds left them.
constexpr int32_t KeepRowsAnchor = 2147483647;
// The pause after a group was scrolled up to make room for its children.
constexpr uint32_t ScrollRoomPauseMs = 150;
// The filter code of "Info": every command bit.
constexpr uint32_t AllCommands = 0xFFFFFFFFu;

// The tick counter as a 32-bit value, as the step stamps keep it.
uint32_t StepTicks() {
    return static_cast<uint32_t>(Platform::Clock().Ticks());
}

bool ShowsRootEntries(const TMusicListView* list) {
    return list && list->ContentDbId.ViewId == RootEntriesViewId;
}

bool HasOpenItem(TMusicListView* list) {
    for (int32_t i = 0; i < list->GetCount(); ++i)
        if (list->GetItem(i)->IsExpanded())
            return true;
    return false;
}

// The item's children fold (the rows below move up) and are freed.
void FoldAndCollapse(TMusicListViewItem* item, int32_t durationMs = 0) {
    item->FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::No, EScrollMotion::Animate, durationMs);
    item->Collapse();
}

enum class TKeyDirection : uint8_t { Up, Down, Right, Left };

// Where an arrow key goes while an overlay has the keys: true when the key
// was taken (or dropped because its target is gone), false when it goes on
// to the lists. In the carry and move modes Wind and Rewind open and close
// the selected group (carryGroup); the step keys go on to the lists.
bool RouteArrowKey(TVirtualMusicForm& form, TKeyDirection direction,
                   const std::function<void(bool open)>& carryGroup) {
    TStateHandler* states = form.StateHandler();
    if (!states)
        return false;
    const uint32_t set = states->States();
    if ((set & stGuide) != 0) {
        if (TFlashPlayer* guide = form.GuidePlayer()) {
            switch (direction) {
                case TKeyDirection::Up:
                    guide->CommandUp();
                    break;
                case TKeyDirection::Down:
                    guide->CommandDown();
                    break;
                case TKeyDirection::Right:
                    guide->CommandRight();
                    break;
                case TKeyDirection::Left:
                    guide->CommandLeft();
                    break;
            }
        }
        return true;
    }
    if ((set & stMenuOverlay) != 0) {
        if (TConfigView* page = form.ConfigPage()) {
            switch (direction) {
                case TKeyDirection::Up:
                    page->FocusPrevious();
                    break;
                case TKeyDirection::Down:
                    page->FocusNext();
                    break;
                case TKeyDirection::Right:
                    page->IncreaseValue();
                    break;
                case TKeyDirection::Left:
                    page->DecreaseValue();
                    break;
            }
        }
        return true;
    }
    if ((set & (stCarry | stMove)) != 0) {
        if (!carryGroup)
            return false;
        carryGroup(direction == TKeyDirection::Right);
        return true;
    }
    if ((set & stScreenKeyboard) != 0) {
        TMusicListView* owner = form.GetRenameListOwner();
        if (owner && owner->RenameKeyboard()) {
            const int32_t repeats = form.IpcSource() ? form.IpcSource()->GetRepeatCount() : 0;
            TScreenKeyboard* keyboard = owner->RenameKeyboard();
            switch (direction) {
                case TKeyDirection::Up:
                    keyboard->HandleCommand(cmUp, 0);
                    break;
                case TKeyDirection::Down:
                    keyboard->HandleCommand(cmDown, 0);
                    break;
                case TKeyDirection::Right:
                    keyboard->HandleCommand(cmRight, repeats);
                    break;
                case TKeyDirection::Left:
                    keyboard->HandleCommand(cmLeft, repeats);
                    break;
            }
        }
        return true;
    }
    return false;
}

}  // namespace

// ---- the filter ----

bool TVirtualMusicForm::IsKeyAccepted(uint32_t command, int32_t origin, int32_t, int32_t) {
    if (!m_KeysEnabled)
        return false;
    if (!m_Busy)
        return true;
    // Kept as the program has it: the presentation is always 0 or 1 here.
    if (m_PresentationMode > 1)
        return false;
    if (origin == 3)
        return true;
    return (command & (cmSelect | cmBack)) != 0;
}

int32_t TVirtualMusicForm::GetKeySenderClass(int32_t origin) const {
    if (m_PresentationMode == 0)
        return 1;
    switch (origin) {
        case -1:
        case 0:
        case 1:
        case 2:
        case 5:
        case 6:
            return 3;
        default:
            return 1;
    }
}

bool TVirtualMusicForm::IsDirectListKey(uint32_t command, int32_t origin) {
    if ((command & ListCommands) == 0)
        return false;
    if (GetKeySenderClass(origin) == 3)
        return false;
    const uint32_t states = m_StateHandler ? m_StateHandler->States() : stNone;
    if ((states & (stScreenKeyboard | stCarry | stMove)) != 0)
        return (command & NavigationCommands) != 0;
    if (states != stNone && (states & (stMenu | stGuide | stMenuOverlay)) == 0)
        return false;
    return true;
}

TFlashPlayer* TVirtualMusicForm::GuidePlayer() const {
    return m_GuideObject ? dynamic_cast<TFlashPlayer*>(m_GuideObject->GetBitmap()) : nullptr;
}

// ---- the key events ----

void TVirtualMusicForm::IpcStepUp(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(cmUp, origin, extra, phase))
        return;
    RefreshHover();
    DoStepUp(sender, origin, extra, phase, cmUp);
}

void TVirtualMusicForm::IpcStepDown(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(cmDown, origin, extra, phase))
        return;
    RefreshHover();
    DoStepDown(sender, origin, extra, phase, cmDown);
}

void TVirtualMusicForm::IpcWind(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(cmRight, origin, extra, phase))
        return;
    RefreshHover();
    if (phase == 3)
        DoWindLong(sender, origin, extra, phase, cmRightLong);
    else
        DoWind(sender, origin, extra, phase, cmRight);
}

void TVirtualMusicForm::IpcRewind(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(cmLeft, origin, extra, phase))
        return;
    RefreshHover();
    if (phase == 3)
        DoRewindLong(sender, origin, extra, phase, cmLeftLong);
    else
        DoRewind(sender, origin, extra, phase, cmLeft);
}

void TVirtualMusicForm::IpcPlay(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(cmSelect, origin, extra, phase))
        return;
    BeforeKeyAction();
    if (phase != 3) {
        RefreshHover();
        DoPlay(sender, origin, extra, phase, cmSelect);
        return;
    }
    // Held Select picks the selected entry up, except the root entries and
    // the colour lists themselves.
    if (!m_ActiveListView || !m_ActiveListView->SelectedItem)
        return;
    RefreshHover();
    if (ShowsRootEntries(m_ActiveListView))
        return;
    const TDbId& selected = m_ActiveListView->SelectedItem->DbId();
    if (m_ActiveListView->ContentDbId.ViewId == FavouritesViewId && selected.IsGroup() &&
        IsColourGroup(selected.GroupId))
        return;
    DoSelectLong(sender, origin, extra, phase, cmSelectLong);
}

void TVirtualMusicForm::IpcStop(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(cmBack, origin, extra, phase))
        return;
    RefreshHover();
    if (phase != 3)
        DoStop(sender, origin, extra, phase, cmBack);
    else if (origin != 3)
        DoStopOverlay(sender, origin, extra, phase, cmBackLong);
}

void TVirtualMusicForm::IpcExit(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(cmExit, origin, extra, phase))
        return;
    if (phase == 3) {
        RefreshHover();
        LongExitAction(sender, origin, extra, phase, cmExit);
    } else {
        DoExit(sender, origin, extra, phase, cmExit);
    }
}

void TVirtualMusicForm::IpcRandom(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(cmRandom, origin, extra, phase))
        return;
    RefreshHover();
    DoRandom(sender, origin, extra, phase, cmRandom);
}

void TVirtualMusicForm::IpcInfo(TObject*, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(AllCommands, origin, extra, phase))
        return;
    RefreshHover();
    ToggleInfoView();
}

void TVirtualMusicForm::ToggleInfoView() {
    ToggleViewMode(1);
}

// ---- step up and step down ----

void TVirtualMusicForm::DoStepUp(TObject*, int32_t origin, int32_t, int32_t phase, uint32_t command) {
    if (!IsDirectListKey(command, origin)) {
        if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(command, phase))
            return;
        if (RouteArrowKey(*this, TKeyDirection::Up, nullptr))
            return;
    }
    StepKey(origin, true);
}

void TVirtualMusicForm::DoStepDown(TObject*, int32_t origin, int32_t, int32_t phase, uint32_t command) {
    if (!IsDirectListKey(command, origin)) {
        if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(command, phase))
            return;
        if (RouteArrowKey(*this, TKeyDirection::Down, nullptr))
            return;
    }
    StepKey(origin, false);
}

void TVirtualMusicForm::StepKey(int32_t origin, bool up) {
    uint32_t& lastTick = up ? m_LastStepUpTick : m_LastStepDownTick;
    if (GetKeySenderClass(origin) == 3 && m_PresentationMode == 1 && m_DisplayMode != 0 && !m_MenuOverlay) {
        // On screen the remote moves the selection; the first key only
        // makes a selection where there was none.
        TMusicListView* list = GetFocusedList();
        if (!list)
            return;
        TMusicListViewItem* item = list->SelectedItem;
        if (!item)
            item = list->GetHoverItem();
        if (!item && list->GetCount() > 0)
            item = list->GetItem(0);
        if (item) {
            if (item != list->SelectedItem)
                list->SetSelectedItem(item);
            else if (up)
                list->SelectPrevious(EScrollMotion::Animate, EWrap::Stop);
            else
                list->SelectNext(EScrollMotion::Animate, EWrap::Stop);
        }
        lastTick = StepTicks();
        return;
    }
    const bool hold = m_DisplayMode != 0 && origin != 2 && origin != 3;
    const uint32_t now = StepTicks();
    if (IsPlaybackView() && ShowsRootEntries(m_ActiveListView))
        ReturnToPlayingList();
    m_KeyNavigated = true;
    if (up && IsRandomPlayOn() && m_RandomPlay) {
        const uint8_t mode = m_RandomHistory ? TRandomPlay::HistoryMode : 0;
        if (m_RandomPlay->Mode != mode) {
            m_RandomPlay->Mode = mode;
            m_RandomPlay->Reset(mode != 0 ? TRandomReset::KeepView : TRandomReset::ForgetView);
        }
    }
    const bool fresh = hold && now - lastTick > FreshStepMs;
    if (up)
        PlayNextEntry(true, true, hold, false, true, hold, fresh, true, false);
    else
        PlayPreviousEntry(true, true, hold, hold, fresh, true, false);
    lastTick = now;
}

void TVirtualMusicForm::ReturnToPlayingList() {
    TMusicListView* list = GetFocusedList();
    if (!list)
        return;
    if (ShowsRootEntries(m_ActiveListView) && list->ActiveGroupItem)
        OpenRootEntry(list->ActiveGroupItem);
    TMusicListView* focused = GetFocusedList();
    if (focused && focused->SelectedItem)
        RecenterFocusedList();
}

// ---- wind and rewind ----

void TVirtualMusicForm::CarryGroupKey(bool open) {
    TMusicListView* list = GetFocusedList();
    if (!list || !list->SelectedItem)
        return;
    TMusicListViewItem* item = list->SelectedItem;
    if (open) {
        if (item->GetParentItem() || item->IsExpanded())
            return;
        const bool keep = list->KeepSelectionPosition;
        list->KeepSelectionPosition = false;
        // Room for the whole child area under the row when the list is too short.
        TDbIdList children;
        GetGroupEntries(item->DbId(), children);
        const int32_t overflow =
            item->GetTopInList() + (children.Count() + 1) * list->GetItemHeight() - list->Height();
        if (overflow > 0) {
            item->ScrollTo(item->GetTopInList() - overflow, TPoint{0, 0}, EFollowCursor::No,
                           EScrollMotion::Animate, EHeaderRule::Allowed, 0);
            Platform::Clock().Sleep(ScrollRoomPauseMs);
        }
        RefreshListView(item);
        item->Expand(EScrollMotion::Animate);
        list->KeepSelectionPosition = keep;
        return;
    }
    if (TMusicListViewItem* parent = item->GetParentItem()) {
        parent->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::Yes, EScrollMotion::Animate);
        item = parent;
    }
    if (item->IsExpanded())
        FoldAndCollapse(item);
}

void TVirtualMusicForm::DoWind(TObject*, int32_t origin, int32_t, int32_t phase, uint32_t command) {
    if (!IsDirectListKey(command, origin)) {
        if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(command, phase))
            return;
        if (RouteArrowKey(*this, TKeyDirection::Right, [this](bool open) { CarryGroupKey(open); }))
            return;
    }
    if (!IsPlaybackView() && ShowsRootEntries(m_ActiveListView) && origin != 3)
        return;
    PageForward(origin);
}

void TVirtualMusicForm::DoRewind(TObject*, int32_t origin, int32_t, int32_t phase, uint32_t command) {
    if (!IsDirectListKey(command, origin)) {
        if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(command, phase))
            return;
        if (RouteArrowKey(*this, TKeyDirection::Left, [this](bool open) { CarryGroupKey(open); }))
            return;
    }
    if (!IsPlaybackView() && origin != 3) {
        if (ShowsRootEntries(m_ActiveListView))
            return;
        // Rewind on the first group with none open goes up to the root entries.
        TMusicListView* list = GetFocusedList();
        if (list && list->SelectedItem && list->GetCount() > 0 && list->SelectedItem == list->GetItem(0) &&
            list->SelectedItem->DbId().IsGroup() && !HasOpenItem(list)) {
            ShowRootList();
            return;
        }
    }
    PageBack(origin);
}

void TVirtualMusicForm::PageForward(int32_t origin) {
    PageKey(origin, true);
}

void TVirtualMusicForm::PageBack(int32_t origin) {
    PageKey(origin, false);
}

void TVirtualMusicForm::PageKey(int32_t origin, bool forward) {
    if (GetKeySenderClass(origin) == 3 && m_PresentationMode == 1 && m_DisplayMode != 0) {
        TMusicListView* list = GetFocusedList();
        if (!list || !list->SelectedItem)
            return;
        TMusicListViewItem* item = list->SelectedItem;
        if (TMusicListViewItem* parent = item->GetParentItem()) {
            list->SetSelectedItem(parent);
            item = parent;
        }
        // The first key only closes the open groups.
        const int32_t top = item->GetTopInList();
        const int32_t foldMs = forward ? PageForwardFoldMs : PageBackFoldMs;
        bool closed = false;
        list->BeginItemUpdate();
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            TMusicListViewItem* other = list->GetItem(i);
            if (other == item || !other->IsExpanded())
                continue;
            if (other->GetTopInList() >= top)
                other->FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::No, EScrollMotion::Animate,
                              foldMs);
            else
                other->FoldKeepingBelow(EScrollMotion::Animate, foldMs);
            other->Collapse();
            closed = true;
        }
        if (item->IsExpanded()) {
            FoldAndCollapse(item, foldMs);
            closed = true;
        }
        list->EndItemUpdate(KeepRowsAnchor);
        if (!forward)
            SelectDefaultItem(list);
        if (closed || !list->SelectedItem)
            return;
        const int32_t itemHeight = list->GetItemHeight();
        const int32_t pageSize = itemHeight > 0 ? list->Height() / itemHeight : 0;
        const int32_t index = list->IndexOf(list->SelectedItem);
        const int32_t last = list->GetCount() - 1;
        const int32_t target = forward ? std::min(index + pageSize, last) : std::max(index - pageSize, 0);
        if (target >= 0 && target <= last)
            list->SetSelectedItem(list->GetItem(target));
        return;
    }
    const bool hold = m_DisplayMode != 0 && (origin < 2 || origin > 3);
    if ((IsPlaybackView() || origin == 3) && ShowsRootEntries(m_ActiveListView))
        ReturnToPlayingList();
    if (forward)
        PlayNextGroupDefault(true, hold, hold, false, hold, hold, m_StepLevel, true);
    else
        PlayPreviousGroupDefault(true, hold, hold, false, hold, hold, m_StepLevel, true);
}

void TVirtualMusicForm::DoRewindLong(TObject*, int32_t, int32_t, int32_t phase, uint32_t command) {
    if (!m_ActiveListView || ShowsRootEntries(m_ActiveListView) || IsPlaybackView() || !m_StateHandler ||
        !m_StateHandler->IsCommandAllowed(command, phase))
        return;
    TMusicListView* list = m_ActiveListView;
    for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
        TMusicListViewItem* item = list->GetItem(i);
        if (!item->IsExpanded())
            continue;
        item->FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::No,
                     item->IsFullyVisible() ? EScrollMotion::Animate : EScrollMotion::Jump, 0);
        item->Collapse();
    }
    if (list->GetCount() == 0)
        return;
    TMusicListViewItem* first = list->GetItem(0);
    list->SetSelectedItem(first);
    first->MoveCursorToItem(EScrollMotion::Animate);
    list->SetSelectedItem(first);
}

void TVirtualMusicForm::DoWindLong(TObject*, int32_t, int32_t, int32_t phase, uint32_t command) {
    if (!m_ActiveListView || ShowsRootEntries(m_ActiveListView) || IsPlaybackView() || !m_StateHandler ||
        !m_StateHandler->IsCommandAllowed(command, phase))
        return;
    if (TMusicListView* focused = GetFocusedList(); focused && focused->SelectedItem)
        if (TMusicListViewItem* parent = focused->SelectedItem->GetParentItem())
            focused->SetSelectedItem(parent);
    TMusicListView* list = m_ActiveListView;
    for (int32_t i = 0; i < list->GetCount(); ++i)
        if (list->GetItem(i)->IsExpanded())
            FoldAndCollapse(list->GetItem(i));
    if (list->GetCount() == 0)
        return;
    TMusicListViewItem* last = list->GetItem(list->GetCount() - 1);
    last->MoveCursorToItem(EScrollMotion::Animate);
    list->SetSelectedItem(last);
}

// ---- select ----

void TVirtualMusicForm::DoPlay(TObject*, int32_t origin, int32_t, int32_t phase, uint32_t command) {
    bool toLists = IsDirectListKey(command, origin);
    if (!toLists) {
        if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(command, phase))
            return;
        const uint32_t states = m_StateHandler->States();
        if ((states & stMenu) != 0 || IsMenuTimerPending()) {
            CancelMenuTimer();
            if (m_IpcSource)
                m_IpcSource->ReactivateNavigator();
            m_StateHandler->ClearStates({stMenu});
            SetDisplayMode(2);
            return;
        }
        if ((states & stGuide) != 0) {
            if (TFlashPlayer* guide = GuidePlayer())
                guide->SelectLanguage();
            return;
        }
        if ((states & stMenuOverlay) != 0)
            return;  // the settings page takes Select through its own rows
        if ((states & stExtraPage) != 0) {
            m_StateHandler->ClearStates({stExtraPage});
            return;
        }
        if ((states & (stCarry | stMove)) != 0) {
            if (TMusicListView* list = GetFocusedList()) {
                DropCarried(list);
                return;
            }
        }
        if ((states & (stCarry | stMove)) == 0 && (states & stScreenKeyboard) != 0) {
            ScreenKeyboardCommand(command);
            return;
        }
    }
    if (GetKeySenderClass(origin) != 3 || m_PresentationMode != 1 || IsPlaybackView()) {
        ForwardPlay();
        return;
    }
    TMusicListView* list = GetFocusedList();
    if (!list)
        return;
    TMusicListViewItem* item = list->SelectedItem;
    BeforeRemoteSelect(item);
    if (!item || item->Empty())
        return;
    if (item->GetParentItem()) {
        if (IsEntryPlayable(item->DbId()))
            PlayItem(item);
        return;
    }
    if (item->IsExpanded()) {
        FoldAndCollapse(item);
        return;
    }
    const bool keep = list->KeepSelectionPosition;
    list->KeepSelectionPosition = false;
    if (item->DbId().ViewId == RootEntriesViewId) {
        if (TMusicListViewItem* shown = OpenRootEntry(item))
            shown->ListView()->KeepSelectionPosition = keep;
    } else {
        RefreshListView(item);
        item->ExpandEx(TPoint{0, 0}, EFollowCursor::No, EScrollFirst::No, EScrollMotion::Animate);
    }
    list->KeepSelectionPosition = keep;
}

// ---- stop and exit ----

void TVirtualMusicForm::DoStop(TObject*, int32_t origin, int32_t, int32_t phase, uint32_t command) {
    // Stop acts on the press alone, also as a direct key: its release must
    // not stop again what the press started.
    if (phase != 0)
        return;
    if (!IsDirectListKey(command, origin)) {
        if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(command, phase))
            return;
        const uint32_t states = m_StateHandler->States();
        if ((states & stExtraPage) != 0) {
            m_StateHandler->ClearStates({stExtraPage});
            return;
        }
        if ((states & stScreenKeyboard) != 0) {
            ScreenKeyboardCommand(command);
            return;
        }
        if ((states & stGuide) != 0) {
            if (TFlashPlayer* guide = GuidePlayer())
                guide->ShowLanguagePage();
            return;
        }
    }
    if (m_PresentationMode == 0 || IsPlaybackView())
        StopPlayback();
    else if (!IsMenuTimerPending())
        ShowRootList();
}

void TVirtualMusicForm::ShowRootList() {
    TMusicListViewEx* pane = m_ActiveListView ? FindListViewOf(m_ActiveListView) : nullptr;
    if (!pane)
        return;
    UpdatePlayingItemKey();
    if (ShowsRootEntries(pane->List()) && !IsPlaybackView())
        return;
    ShowViewInPane(TDbId(RootEntriesViewId, -1, -1), TListMotion::Animate, pane);
    if (m_DisplayMode == 0)
        SetDisplayMode(2);
    if (m_ActiveListView)
        SelectDefaultItem(m_ActiveListView);
}

void TVirtualMusicForm::DoExit(TObject*, int32_t origin, int32_t, int32_t phase, uint32_t command) {
    // A quick Exit after Menu only cancels the menu.
    if (IsMenuTimerPending()) {
        CancelMenuTimer();
        return;
    }
    if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(command, phase) || phase != 0)
        return;
    const uint32_t states = m_StateHandler->States();
    if ((states & stGuide) != 0) {
        m_StateHandler->ClearStates({stGuide});
        return;
    }
    if ((states & stExtraPage) != 0) {
        m_StateHandler->ClearStates({stExtraPage});
        return;
    }
    if ((states & stMenuOverlay) != 0) {
        m_StateHandler->ClearStates({stMenuOverlay});
        if (ShowsRootEntries(GetFocusedList()))
            AfterSettingsClosed();
        return;
    }
    if ((states & (stCarry | stMove | stScreenKeyboard)) != 0) {
        CancelCarryMode();
        return;
    }
    if (GetKeySenderClass(origin) == 3) {
        if ((states & stMenu) != 0) {
            CloseMenu();
            return;
        }
        if (states != stNone)
            return;
        if (CanHideCursor()) {
            RefreshHover();
        } else if (m_DisplayMode == 0) {
            BeforeShowLists();
            SetDisplayMode(2);
        } else if (m_DisplayMode == 2) {
            SetDisplayMode(0);
            MarkResumedStart();
        }
        return;
    }
    if (m_PresentationMode != 0)
        return;
    if (CanHideCursor())
        RefreshHover();
    else
        SetDisplayMode(0);
}

// ---- random ----

void TVirtualMusicForm::DoRandom(TObject*, int32_t, int32_t, int32_t phase, uint32_t) {
    if (phase != 0)
        return;
    SetRandomPlayState(!IsRandomPlayOn());
    // The next pick starts a fresh cycle (the mark made when switching on
    // goes with it).
    if (m_RandomPlay)
        m_RandomPlay->Reset(TRandomReset::ForgetView);
}

void TVirtualMusicForm::GetRandomScope(TDbId& entry) {
    entry.Clear();
}

// ---- forwarded keyboard keys ----

void TVirtualMusicForm::IpcKeyDown(TObject*, const TKivKeyRecord*, bool& handled) {
    handled = false;
    if (!m_KeysEnabled || m_Busy)
        return;
    RefreshHover();
    DoKeyDown();
}

void TVirtualMusicForm::IpcKeyUp(TObject*, const TKivKeyRecord*, bool& handled) {
    handled = false;
    if (!m_KeysEnabled || m_Busy)
        return;
    RefreshHover();
    DoKeyUp();
}

void TVirtualMusicForm::IpcKeyPress(TObject*, const TKivKeyRecord*, bool& handled) {
    handled = false;
    if (!m_KeysEnabled || m_Busy)
        return;
    RefreshHover();
    DoKeyPress();
}

void TVirtualMusicForm::IpcKeyDeadPress(TObject*, const TKivKeyRecord*, bool& handled) {
    handled = false;
}

// ---- the darkness setting ----

void TVirtualMusicForm::ReadListModeSetting() {
    int32_t darkness = 0;
    if (TKivLinkMediaRegistry().ReadValue(24, darkness))
        m_TimeoutDarkness = darkness;
}

void TVirtualMusicForm::RefreshListModeSetting() {
    if (m_KeysEnabled)
        ReadListModeSetting();
}
