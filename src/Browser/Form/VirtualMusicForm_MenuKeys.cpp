// TVirtualMusicForm: the Menu key, the colour keys and the digit keys, the
// timers they use and the menu entries of the base form.
//
// The three timers (menu, colour action, colour-number entry) live on the
// main image's timer; each kind has at most one pending callback, since
// scheduling first removes the pending one. Everything runs on the main
// thread, so a pending test and the cancel after it need no lock.
//
// Only remote keys (sender class 3) drive the menu and the colour timers; a
// key of class 1 acts on the lists at once.

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivImage.h"
#include "Graphics/MenuOverlay.h"
#include "Graphics/ScreenKeyboard.h"
#include "Graphics/StateHandler.h"
#include "KivMediaCommunication/KivTimer.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/PlayerClass.h"

namespace {

// The delays of the keys.
constexpr int32_t MenuDelayMs = 1000;
constexpr int32_t RedMenuDelayMs = 1000;
constexpr int32_t YellowCarryDelayMs = 500;
constexpr int32_t ColourNumberWaitMs = 1500;
constexpr int64_t NoticeMs = 1000;
// A digit this soon after a committed jump belongs to that jump's key burst.
constexpr uint32_t DigitAfterJumpMs = 350;
// The colour timer's tags.
constexpr int32_t ToggleMenuTag = 2;
constexpr int32_t StartCarryTag = 3;
// The option menu's default position.
constexpr int32_t DefaultMenuPosition = 2147483647;
// The colours of the held keys (the GroupId of each colour list).
constexpr int32_t RedColour = 1, GreenColour = 2, YellowColour = 3, BlueColour = 4;

bool ShowsRootEntries(const TMusicListView* list) {
    return list && list->ContentDbId.ViewId == RootEntriesViewId;
}

bool HasOpenItem(TMusicListView* list) {
    for (int32_t i = 0; i < list->GetCount(); ++i)
        if (list->GetItem(i)->IsExpanded())
            return true;
    return false;
}

// The typed text as a number; -1 when it is empty, not a decimal number or
// too large for one.
int32_t TypedNumber(const std::string& text) {
    int32_t value = -1;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end || value < 0)
        return -1;
    return value;
}

bool IsJumpAnimated(int32_t origin) {
    return origin == 2 || origin == 3 || origin == 4;
}

}  // namespace

// ---- the timers ----

void TVirtualMusicForm::ScheduleMenu(int32_t delayMs) {
    CancelMenuTimer();
    if (m_MainImage)
        m_MainImage->GetTimer()->Add(m_MainObjects, static_cast<int64_t>(GetTickCount64()) + delayMs,
                                     TKivTimerEvent::Bind(this, &TVirtualMusicForm::MenuTimerCallback), 0);
}

void TVirtualMusicForm::CancelMenuTimer() {
    if (m_MainImage)
        m_MainImage->GetTimer()->Remove(TKivTimerEvent::Bind(this, &TVirtualMusicForm::MenuTimerCallback));
}

bool TVirtualMusicForm::IsMenuTimerPending() const {
    auto* self = const_cast<TVirtualMusicForm*>(this);
    return m_MainImage && m_MainImage->GetTimer()->Contains(
                              TKivTimerEvent::Bind(self, &TVirtualMusicForm::MenuTimerCallback));
}

void TVirtualMusicForm::ScheduleColourAction(int32_t delayMs, int32_t tag) {
    CancelColourTimer();
    if (m_MainImage)
        m_MainImage->GetTimer()->Add(m_MainObjects, static_cast<int64_t>(GetTickCount64()) + delayMs,
                                     TKivTimerEvent::Bind(this, &TVirtualMusicForm::ColourTimerCallback),
                                     tag);
}

void TVirtualMusicForm::CancelColourTimer() {
    if (m_MainImage)
        m_MainImage->GetTimer()->Remove(TKivTimerEvent::Bind(this, &TVirtualMusicForm::ColourTimerCallback));
}

bool TVirtualMusicForm::IsColourTimerPending() const {
    auto* self = const_cast<TVirtualMusicForm*>(this);
    return m_MainImage && m_MainImage->GetTimer()->Contains(
                              TKivTimerEvent::Bind(self, &TVirtualMusicForm::ColourTimerCallback));
}

bool TVirtualMusicForm::IsColourTimerPendingEx(int32_t tag) const {
    auto* self = const_cast<TVirtualMusicForm*>(this);
    return m_MainImage && m_MainImage->GetTimer()->Contains(
                              TKivTimerEvent::Bind(self, &TVirtualMusicForm::ColourTimerCallback), tag);
}

void TVirtualMusicForm::ScheduleNumberEntry(int32_t delayMs, int32_t colour) {
    CancelNumberEntryTimer();
    if (m_MainImage)
        m_MainImage->GetTimer()->Add(m_MainObjects, static_cast<int64_t>(GetTickCount64()) + delayMs,
                                     TKivTimerEvent::Bind(this, &TVirtualMusicForm::NumberEntryTimerCallback),
                                     colour);
}

void TVirtualMusicForm::CancelNumberEntryTimer() {
    if (m_MainImage)
        m_MainImage->GetTimer()->Remove(
            TKivTimerEvent::Bind(this, &TVirtualMusicForm::NumberEntryTimerCallback));
}

bool TVirtualMusicForm::IsNumberEntryTimerPending() const {
    auto* self = const_cast<TVirtualMusicForm*>(this);
    return m_MainImage && m_MainImage->GetTimer()->Contains(
                              TKivTimerEvent::Bind(self, &TVirtualMusicForm::NumberEntryTimerCallback));
}

bool TVirtualMusicForm::IsNumberEntryTimerPendingEx(int32_t tag) const {
    auto* self = const_cast<TVirtualMusicForm*>(this);
    return m_MainImage && m_MainImage->GetTimer()->Contains(
                              TKivTimerEvent::Bind(self, &TVirtualMusicForm::NumberEntryTimerCallback), tag);
}

void TVirtualMusicForm::MenuTimerCallback(TObject*, int64_t, intptr_t) {
    CancelMenuTimer();
    ShowMenu();
}

void TVirtualMusicForm::ColourTimerCallback(TObject*, int64_t, intptr_t tag) {
    CancelColourTimer();
    ColourTimerFired(static_cast<int32_t>(tag));
}

void TVirtualMusicForm::NumberEntryTimerCallback(TObject*, int64_t, intptr_t tag) {
    CancelNumberEntryTimer();
    CommitColourNumber(static_cast<int32_t>(tag));
}

// ---- the menu ----

void TVirtualMusicForm::DoMenu(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!m_StateHandler)
        return;
    const uint32_t states = m_StateHandler->States();
    // The keyboard's and the menu's digit 0 arrives as a Menu key.
    if ((states & (stScreenKeyboard | stMenu)) != 0 && extra == -1) {
        IpcDigit(sender, origin, 0, phase);
        return;
    }
    if (phase == 3) {
        if (m_StateHandler->IsCommandAllowed(cmMenuLong, 3))
            LongMenuAction(sender, origin, extra, phase, cmMenuLong);
        return;
    }
    if (!m_StateHandler->IsCommandAllowed(cmMenu, phase) || GetKeySenderClass(origin) != 3 ||
        (states & stMenu) != 0)
        return;
    if (IsMenuTimerPending()) {
        CancelMenuTimer();
        ShowMenu();
    } else {
        ScheduleMenu(MenuDelayMs);
    }
}

void TVirtualMusicForm::ShowMenu() {
    if (!m_StateHandler || (m_StateHandler->States() & stMenu) != 0)
        return;
    const bool listsHidden = m_DisplayMode == 0;
    m_StateHandler->SetStates({stMenu}, false);
    if (m_MenuOverlay)
        m_MenuOverlay->OpenedWithListsHidden = listsHidden;
    if (listsHidden)
        SetDisplayMode(2);
}

void TVirtualMusicForm::CloseMenu() {
    if (!m_StateHandler || (m_StateHandler->States() & stMenu) == 0)
        return;
    // Read before the state change frees the overlay.
    if (m_MenuOverlay && m_MenuOverlay->OpenedWithListsHidden)
        SetDisplayMode(0);
    m_StateHandler->ClearStates({stMenu});
}

void TVirtualMusicForm::ToggleListDisplay(TObject*, int32_t, int32_t, int32_t phase, uint32_t) {
    if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(cmMenu, phase))
        return;
    if (m_DisplayMode != 0)
        SetDisplayMode(0);
    else if (m_PreviousDisplayMode >= 2)
        SetDisplayMode(m_PreviousDisplayMode);
    else
        m_PreviousDisplayMode = 2;
}

// ---- the colour keys ----

void TVirtualMusicForm::ColourKey(uint32_t command, int32_t origin, int32_t extra, int32_t phase,
                                  bool actionClosesMenu, const std::function<void()>& held,
                                  const std::function<void()>& plain) {
    if (!IsKeyAccepted(command, origin, extra, phase))
        return;
    if (m_StateHandler) {
        // Red and Yellow act on the shown menu themselves (Red closes it,
        // Yellow carries from it); left here, Red would open it again a
        // second later.
        if (!actionClosesMenu || phase == 3)
            CloseMenu();
        if ((m_StateHandler->States() & stMenuOverlay) != 0)
            m_StateHandler->ClearStates({stMenuOverlay});
    }
    BeforeKeyAction();
    RefreshHover();
    if (phase == 3) {
        held();
        return;
    }
    m_JumpText.clear();
    plain();
}

void TVirtualMusicForm::IpcBlue(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    ColourKey(
        cmBlue, origin, extra, phase, false,
        [&] { PlayFromBlue(sender, origin, extra, phase, cmColourLong); },
        [&] { DoBlueAction(sender, origin, extra, phase, cmBlue); });
}

void TVirtualMusicForm::IpcGreen(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    ColourKey(
        cmGreen, origin, extra, phase, false,
        [&] { PlayFromGreen(sender, origin, extra, phase, cmColourLong); },
        [&] { DoGreenAction(sender, origin, extra, phase, cmGreen); });
}

void TVirtualMusicForm::IpcRed(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    ColourKey(
        cmRed, origin, extra, phase, true, [&] { PlayFromRed(sender, origin, extra, phase, cmColourLong); },
        [&] { DoRedAction(sender, origin, extra, phase, cmRed); });
}

void TVirtualMusicForm::IpcYellow(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    ColourKey(
        cmYellow, origin, extra, phase, true,
        [&] { PlayFromYellow(sender, origin, extra, phase, cmColourLong); },
        [&] { DoYellowAction(sender, origin, extra, phase, cmYellow); });
}

void TVirtualMusicForm::ColourHeld(TObject* sender, int32_t colour, int32_t origin, int32_t extra,
                                   int32_t phase) {
    if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(cmColourLong, phase))
        return;
    if ((!IsPlaybackView() && origin != 3 && ShowsRootEntries(m_ActiveListView)) || IsMenuTimerPending())
        return;
    if ((m_StateHandler->States() & (stCarry | stMove)) != 0) {
        DoPlay(sender, origin, extra, 0, cmSelect);
        return;
    }
    ColourLongPressAction(colour);
}

void TVirtualMusicForm::PlayFromBlue(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                     uint32_t) {
    ColourHeld(sender, BlueColour, origin, extra, phase);
}

void TVirtualMusicForm::PlayFromGreen(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                      uint32_t) {
    ColourHeld(sender, GreenColour, origin, extra, phase);
}

void TVirtualMusicForm::PlayFromRed(TObject* sender, int32_t origin, int32_t extra, int32_t phase, uint32_t) {
    ColourHeld(sender, RedColour, origin, extra, phase);
}

void TVirtualMusicForm::PlayFromYellow(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                       uint32_t) {
    ColourHeld(sender, YellowColour, origin, extra, phase);
}

void TVirtualMusicForm::DoBlueAction(TObject*, int32_t origin, int32_t, int32_t phase, uint32_t) {
    // A remote Blue does nothing in the base form.
    if (IsDirectListKey(cmBlue, origin) ||
        (m_StateHandler && m_StateHandler->IsCommandAllowed(cmBlue, phase) && GetKeySenderClass(origin) != 3))
        JumpToRoot(0, IsJumpAnimated(origin));
}

void TVirtualMusicForm::DoGreenAction(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                      uint32_t) {
    if (IsDirectListKey(cmGreen, origin)) {
        JumpToRoot(1, IsJumpAnimated(origin));
        return;
    }
    if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(cmGreen, phase))
        return;
    if (GetKeySenderClass(origin) != 3) {
        JumpToRoot(1, IsJumpAnimated(origin));
        return;
    }
    if (m_DisplayMode == 0 && m_ViewMode != 0)
        return;
    PostListOptions(sender, origin, extra, phase, cmGreen);
}

void TVirtualMusicForm::DoRedAction(TObject*, int32_t origin, int32_t, int32_t phase, uint32_t) {
    if (IsDirectListKey(cmRed, origin)) {
        JumpToRoot(2, IsJumpAnimated(origin));
        return;
    }
    if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(cmRed, phase))
        return;
    if (GetKeySenderClass(origin) != 3) {
        JumpToRoot(2, IsJumpAnimated(origin));
        return;
    }
    if ((m_StateHandler->States() & stMenu) != 0) {
        CloseMenu();
        return;
    }
    if (!IsColourTimerPending()) {
        ScheduleColourAction(RedMenuDelayMs, ToggleMenuTag);
        return;
    }
    const bool toggle = IsColourTimerPendingEx(ToggleMenuTag);
    CancelColourTimer();
    // Red pressed twice within the delay toggles the menu at once.
    if (toggle)
        ColourTimerFired(ToggleMenuTag);
}

void TVirtualMusicForm::DoYellowAction(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                                       uint32_t) {
    if (IsDirectListKey(cmYellow, origin)) {
        JumpToRoot(3, IsJumpAnimated(origin));
        return;
    }
    if (!m_StateHandler || !m_StateHandler->IsCommandAllowed(cmYellow, phase))
        return;
    if (IsColourTimerPending() && !IsColourTimerPendingEx(StartCarryTag))
        CancelColourTimer();
    if (GetKeySenderClass(origin) != 3 || m_PresentationMode == 0) {
        JumpToRoot(3, IsJumpAnimated(origin));
        return;
    }
    if (m_DisplayMode == 0 && m_ViewMode != 0)
        return;
    const uint32_t states = m_StateHandler->States();
    if ((states & stMenu) != 0 && !IsColourTimerPendingEx(ToggleMenuTag)) {
        m_StateHandler->ClearStates({stMenu});
        StartCarry(sender, origin, extra);
        return;
    }
    if ((states & (stCarry | stMove)) != 0) {
        DoPlay(sender, origin, extra, 0, cmSelect);
        return;
    }
    if (IsColourTimerPendingEx(StartCarryTag)) {
        CancelColourTimer();
        CopySelectionToListB();
        return;
    }
    TMusicListView* list = GetFocusedList();
    TMusicListViewItem* item = list ? list->SelectedItem : nullptr;
    if (!item || item->Empty())
        return;
    if (list->ContentDbId.ViewId != m_RootCategories[1].ViewId) {
        ScheduleColourAction(YellowCarryDelayMs, StartCarryTag);
        return;
    }
    // The only entry of a list cannot move within it.
    const TMusicListViewItem* parent = item->GetParentItem();
    if (parent && parent->GetChildCount() == 1)
        return;
    m_StateHandler->SetStates({stMove}, false);
}

void TVirtualMusicForm::ColourTimerFired(int32_t tag) {
    if (!m_StateHandler)
        return;
    if (tag == ToggleMenuTag) {
        if ((m_StateHandler->States() & stMenu) != 0)
            CloseMenu();
        else
            ShowMenu();
    } else if (tag == StartCarryTag) {
        m_StateHandler->SetStates({stCarry}, false);
    }
}

void TVirtualMusicForm::StartCarry(TObject* sender, int32_t origin, int32_t extra) {
    // The held Select's pick-up chooses between carrying and moving.
    DoSelectLong(sender, origin, extra, 0, cmSelectLong);
}

void TVirtualMusicForm::CopySelectionToListB() {
    if (!m_ListViewA || !m_ListViewB)
        return;
    TMusicListView* listA = m_ListViewA->List();
    TMusicListView* listB = m_ListViewB->List();
    if (!listA->SelectedItem)
        return;
    // Taken first: preparing the pending favourite may rebuild the lists.
    const TDbId entry = listA->SelectedItem->DbId();
    ShowPendingFavourite(listB);
    if (!listB->SelectedItem)
        return;
    const TDbId target = listB->SelectedItem->DbId();
    ShowHeaderNotice(m_ListViewA, static_cast<int32_t>(TTextId::AddedToList));
    TDbIdList entries;
    if (entry.IsGroup())
        GetGroupEntries(entry, entries);
    else
        entries.Add(entry);
    AddEntriesToList(entries, target, -1, 0);
}

void TVirtualMusicForm::ShowHeaderNotice(TMusicListViewEx* pane, int32_t textId) {
    if (!pane || !pane->Header())
        return;
    pane->Header()->ShowNotice(GetString(textId));
    if (!m_MainImage)
        return;
    const TKivTimerEvent clear = TKivTimerEvent::Bind(this, &TVirtualMusicForm::HeaderNoticeTimer);
    m_MainImage->GetTimer()->Remove(clear);
    m_MainImage->GetTimer()->Add(m_MainObjects, static_cast<int64_t>(GetTickCount64()) + NoticeMs, clear, 0);
}

void TVirtualMusicForm::HeaderNoticeTimer(TObject*, int64_t, intptr_t) {
    for (TMusicListViewEx* pane : {m_ListViewA, m_ListViewB})
        if (pane && pane->Header())
            pane->Header()->ClearNotice();
}

// ---- list options ----

void TVirtualMusicForm::PostListOptions(TObject*, int32_t, int32_t, int32_t phase, uint32_t) {
    if (phase != 0 || !m_MainImage)
        return;
    // Several presses in one burst of messages open the menu once.
    const TKivCallbackMethod show = TKivCallbackMethod::Bind(this, &TVirtualMusicForm::ShowListOptions);
    m_MainImage->RemoveCallbacks(m_MainObjects, show);
    m_MainImage->PostCallback(m_MainObjects, show);
}

void TVirtualMusicForm::KeyListOptions(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(cmListOptions, origin, extra, phase) || !m_StateHandler ||
        !m_StateHandler->IsCommandAllowed(cmListOptions, phase))
        return;
    PostListOptions(sender, origin, extra, phase, cmListOptions);
}

void TVirtualMusicForm::ShowListOptions() {
    if (TMusicListViewEx* pane = FindListViewOf(GetFocusedList()))
        OpenListOptions(pane, DefaultMenuPosition, DefaultMenuPosition);
}

// ---- root jumps ----

void TVirtualMusicForm::JumpToRoot(uint8_t code, bool animate) {
    const int32_t kind = GetJumpRootKind(code);
    if (kind < 0 || !m_ActiveListView || !m_ListViewA)
        return;
    const TDbId root(kind, -1, -1);
    const EScrollMotion motion = animate ? EScrollMotion::Animate : EScrollMotion::Jump;
    if (m_CurrentPosition.IsRoot()) {
        TDbId none;
        none.Clear();
        ShowEntry(root, none, TFirstIfNone::Yes, TPresent::Yes, EScrollMotion::Animate);
        return;
    }
    TMusicListView* listA = m_ListViewA->List();
    if (m_ListViewB && m_ActiveListView == m_ListViewB->List() && root.ViewId != m_RootCategories[1].ViewId) {
        ClearPlayingMarkers(m_ActiveListView);
        SetActiveListView(listA);
        if (listA->ContentDbId.ViewId != root.ViewId) {
            const bool animations = m_AnimationsEnabled;
            m_AnimationsEnabled = m_MenuOverlay == nullptr;
            ShowViewInPane(root, animate ? TListMotion::Animate : TListMotion::Jump, m_ListViewA);
            m_AnimationsEnabled = animations;
            return;
        }
        TDbId nearest;
        FindNearestEntry(m_CurrentPosition, root, nearest);
        const int32_t groupIndex = listA->IndexOfDbId(TDbId(nearest.ViewId, nearest.GroupId, -1));
        if (groupIndex < 0) {
            ResetPlayingView();
            return;
        }
        TMusicListViewItem* group = listA->GetItem(groupIndex);
        if (!group->IsExpanded()) {
            RefreshListView(group);
            group->Expand(motion);
        } else {
            group->ScrollIntoView(TPoint{0, 0}, EFollowCursor::No, motion);
        }
        const int32_t childIndex = group->IndexOfChildDbId(nearest);
        if (childIndex < 0) {
            ResetPlayingView();
            return;
        }
        TPlayItemChoice choice;
        choice.Mode = 4;
        choice.Animate = animate;
        choice.Present = true;
        PlayListItem(group->GetChild(childIndex), choice);
        return;
    }
    ShowEntry(m_CurrentPosition, root, m_MenuOverlay ? TFirstIfNone::No : TFirstIfNone::Yes,
              animate ? TPresent::Yes : TPresent::No, EScrollMotion::Animate);
}

// ---- the digit keys ----

void TVirtualMusicForm::IpcDigit(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!m_KeysEnabled || m_Busy)
        return;
    RefreshHover();
    DoAlbumKeyJump(sender, origin, extra, phase);
}

void TVirtualMusicForm::DoAlbumKeyJump(TObject* sender, int32_t origin, int32_t digit, int32_t phase) {
    if (AppendColourNumberDigit(sender, origin, digit, phase))
        return;
    const bool remote = GetKeySenderClass(origin) == 3;
    if (!IsDirectListKey(cmDigit, origin)) {
        // The state handler reads the digit where a sender class would be:
        // that is how the guide lets digit 2 through and the settings page
        // digits 2 and 9.
        if (!m_StateHandler || !m_StateHandler->IsKeyAllowed(cmDigit, phase, digit))
            return;
        const uint32_t states = m_StateHandler->States();
        if ((states & stScreenKeyboard) != 0) {
            if (TMusicListView* owner = GetRenameListOwner(); owner && owner->RenameKeyboard())
                owner->RenameKeyboard()->HandleCommand(cmDigit, digit);
            return;
        }
        if (remote && ((states & (stGuide | stMenuOverlay | stMenu)) != 0 || IsMenuTimerPending())) {
            CancelMenuTimer();
            if (digit < 0 || digit >= 10)
                return;
            const int32_t button = digit + 3;
            switch (GetMenuButtonState(button)) {
                case 1:
                    ExecuteMenuButton(button);
                    m_StateHandler->ClearStates({stMenu});
                    break;
                case 2:
                    m_StateHandler->ClearStates({stMenu});
                    ExecuteMenuButton(button);
                    break;
                default:
                    ExecuteMenuButton(button);
                    break;
            }
            return;
        }
    }
    if (digit < 0 || digit >= 10)
        return;
    if (m_LastJumpTick != 0 && static_cast<uint32_t>(GetTickCount64()) - m_LastJumpTick <= DigitAfterJumpMs)
        return;
    bool albumJump = false;
    bool accept = !remote;
    if (remote) {
        if (m_DisplayMode != 0 && m_ActiveListView) {
            albumJump = !HasOpenItem(m_ActiveListView);
            TMusicListViewItem* group = m_ActiveListView->ActiveGroupItem;
            accept = !albumJump && group && !group->IsExpanded();
        } else if ((IsPlaybackView() || origin == 3) && ShowsRootEntries(m_ActiveListView)) {
            ReturnToPlayingList();
        }
    }
    if (origin == 0 && m_PresentationMode != 0)
        accept = false;
    if (origin == 2 || origin == 3)
        accept = true;
    if ((origin == 0 || origin == 2 || origin == 3) && AlbumKeyJump && m_ActiveListView &&
        m_ActiveListView->ContentDbId.ViewId == m_RootCategories[1].ViewId)
        albumJump = true;
    char32_t key = U'0' + static_cast<char32_t>(digit);
    TJumpKeyOptions options;
    options.LongTimeout = origin == 2 || origin == 3 || origin == 5 || origin == 6;
    options.Activate = accept;
    options.Animate = true;
    options.KeepOpen = m_DisplayMode != 0;
    options.Mode = albumJump ? 1 : 0;
    options.Force = origin == 3;
    EnterJumpKey(key, options);
}

// ---- the menu entries ----

int32_t TVirtualMusicForm::GetMenuButtonState(int32_t button) {
    const auto overlaySelected = [this](int32_t kind) {
        const TMenuOverlayItem* item = m_MenuOverlay ? m_MenuOverlay->GetItem(kind) : nullptr;
        return item && item->Selected();
    };
    switch (button) {
        case 3:
        case 11:
            return ShowsRootEntries(m_ActiveListView) || overlaySelected(button) ? 0 : 2;
        case 5:
        case 12:
            return 0;
        default:
            return 2;
    }
}

void TVirtualMusicForm::ExecuteMenuButton(int32_t button) {
    switch (button) {
        case 3: {
            TMusicListView* list = GetFocusedList();
            if (m_DisplayMode != 0 && list && list->SelectedItem && m_StateHandler &&
                IsNamedFavouriteList(list->SelectedItem->DbId()))
                m_StateHandler->SetStates({stScreenKeyboard}, false);
            break;
        }
        case 4: {
            if (m_DisplayMode == 0)
                SetDisplayMode(2);
            TMusicListView* list = GetFocusedList();
            if (!list)
                break;
            const TMusicListViewItem* marker =
                list->ActiveFileItem ? list->ActiveFileItem : list->ActiveGroupItem;
            if (list->SelectedItem && list->SelectedItem == marker)
                SelectNextMarked();
            else
                RecenterFocusedList();
            break;
        }
        case 8:
            if (m_StateHandler && (m_StateHandler->States() & stMenu) != 0)
                m_StateHandler->ClearStates({stMenu});
            ShowRootList();
            break;
        case 11:
            RemoveOrDelete();
            break;
        case 12:
            if (!m_StateHandler)
                break;
            if ((m_StateHandler->States() & stMenuOverlay) != 0) {
                m_StateHandler->ClearStates({stMenuOverlay});
                if (m_ListViewA && ShowsRootEntries(m_ListViewA->List()))
                    AfterSettingsClosed();
            } else {
                m_StateHandler->SetStates({stMenuOverlay}, false);
            }
            break;
        default:
            break;
    }
}

void TVirtualMusicForm::RemoveOrDelete() {
    if (m_ActiveListView && !ShowsRootEntries(m_ActiveListView) && m_ActiveListView->SelectedItem) {
        const TDbId& selected = m_ActiveListView->SelectedItem->DbId();
        if (SpareQuery() && selected.ViewId != FavouritesViewId)
            return;
        if (selected.ViewId == FavouritesViewId && IsColourGroup(selected.GroupId) &&
            ColourListCount(selected.GroupId) == 0)
            return;
    }
    TMusicListView* list = GetFocusedList();
    if (!list)
        return;
    TMusicListViewItem* item = IsPlaybackView() ? list->ActiveFileItem : list->SelectedItem;
    if (!item)
        return;
    const TDbId entry = item->DbId();
    if (m_Player && m_Player->IsFavoriteEntry(entry) && !IsPlaybackView()) {
        // A whole list with entries is emptied, anything else leaves its list.
        const bool wholeList = entry.IsGroup() &&
                               ((entry.ViewId == FavouritesViewId && IsColourGroup(entry.GroupId)) ||
                                TDbId::SameIds(entry, m_PendingFavourite)) &&
                               m_Player->GetGroupFileCount(entry) > 0;
        ShowHeaderNotice(FindListViewOf(list),
                         static_cast<int32_t>(wholeList ? TTextId::ListEmptied : TTextId::RemovedFromList));
        KeyRemove(nullptr, 0, 0, 0);
        return;
    }
    const uint32_t states = m_StateHandler ? m_StateHandler->States() : stNone;
    if ((m_DisplayMode == 1 || m_DisplayMode == 2) && (states == stNone || states == stMenu) &&
        !item->Empty() && (entry.IsFile() || entry.IsGroup()))
        ConfirmDeleteItems();
}

// ---- colour-list numbers ----

int32_t TVirtualMusicForm::ColourListCount(int32_t colour) {
    return m_Player ? m_Player->GetGroupFileCount(TDbId(FavouritesViewId, colour, -1)) : 0;
}

bool TVirtualMusicForm::AppendColourNumberDigit(TObject*, int32_t, int32_t digit, int32_t) {
    int32_t colour = 0;
    for (int32_t c = RedColour; c <= BlueColour && colour == 0; ++c)
        if (IsNumberEntryTimerPendingEx(c))
            colour = c;
    if (colour == 0)
        return false;
    // Taken, but no digit: the entry goes on waiting.
    if (digit < 0 || digit >= 10)
        return true;
    const int32_t count = ColourListCount(colour);
    CancelNumberEntryTimer();
    m_JumpText += static_cast<char>('0' + digit);
    const int32_t number = TypedNumber(m_JumpText);
    if (number >= 1 && number <= count) {
        // No further digit can make a number within the list: jump now.
        if (static_cast<int64_t>(count) < static_cast<int64_t>(number) * 10) {
            m_JumpText.clear();
            ColourListEntryJump(colour, number);
        } else {
            ScheduleNumberEntry(ColourNumberWaitMs, colour);
        }
    } else {
        m_JumpText.clear();
        ColourListEntryJump(colour, -1);
    }
    return true;
}

void TVirtualMusicForm::CommitColourNumber(int32_t colour) {
    const int32_t count = ColourListCount(colour);
    const int32_t number = TypedNumber(m_JumpText);
    m_JumpText.clear();
    if (number != 0 && number <= count) {
        RefreshHover();
        ColourListEntryJump(colour, number);
    }
}
