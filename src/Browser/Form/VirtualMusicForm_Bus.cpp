// TVirtualMusicForm: the form's side of the bus commands that are not keys:
// the player front end opens, closes, destroys, hides and reactivates the
// source; the first opening starts playing (at once, or 3000 ms later when
// the lists are large); the PC GUI source reports the display time-out,
// audio-video changes, overscan, minimise, sound and sibling sources.
//
// The delays run on the main image's timer and Platform::Clock, so tests
// drive them with the fake clock. Every payload is checked for its size
// before a field of it is read: the bus is outside input.

#include <cstring>
#include <exception>
#include <string>

#include "Browser/Form/ScopeExit.h"
#include "Browser/Form/ViewImage.h"
#include "Browser/Form/ViewModeStack.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivTimer.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/System/Clock.h"
#include "Platform/System/ThreadPriority.h"
#include "Platform/Windowing/Windowing.h"

namespace {

constexpr int64_t StartPlayingDelayMs = 3000;
constexpr intptr_t StartPlayingTag = 0;
constexpr int64_t ClearTimeoutDelayMs = 100;
constexpr intptr_t ClearTimeoutTag = 1;
// The player front end waits for the source's "Active" 0 before the window goes.
constexpr uint32_t CloseWaitMs = 400;
// The activation modes the form tells apart.
constexpr int32_t NoActivationRecord = -1;
constexpr int32_t ModeThree = 3;
constexpr int32_t ModeKeepRoot = 7;
// The second integer of "Reactivate" with which an active, hidden form stays hidden.
constexpr int32_t ReactivateStayHidden = 3;
// The shortest payloads whose fields the handlers read.
constexpr size_t AudioVideoFieldsSize = 12;
constexpr size_t OverScanFieldsSize = 16;
constexpr size_t ReactivateFieldsSize = 8;

int32_t ReadInt32(std::span<const uint8_t> payload, size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, payload.data() + offset, sizeof value);
    return value;
}

bool ShowsListsFor(int32_t mode) {
    return mode == 0 || mode == 1 || mode == 5 || mode == 6;
}

// No entries: nothing at all, or only the placeholder row of an empty view.
bool HasNoEntries(const TMusicListView* list) {
    const int32_t count = list->GetCount();
    return count == 0 || (count == 1 && list->GetItem(0)->Empty());
}

}  // namespace

// ---- opening ----

void TVirtualMusicForm::IpcOpen(TObject*) {
    DWriteLn("Performance Entering IPCOpen");
    if (!m_KeysEnabled)
        return;
    DWriteLn("Performance Checking for IpcSource");
    int32_t mode = NoActivationRecord;
    bool showLists = false;
    if (m_IpcSource) {
        m_IpcSource->SetOpened(1);
        mode = m_IpcSource->GetActivationMode();
        if (mode != NoActivationRecord)
            ++m_OpenCount;
        showLists = m_OpenCount > 0 && ShowsListsFor(mode);
        if (mode != NoActivationRecord && m_OpenCount == 1 && m_MainImage)
            m_MainImage->PostCallback(m_MainObjects,
                                      TKivCallbackMethod::Bind(this, &TVirtualMusicForm::FirstOpenCallback));
    }
    const bool fresh = mode == NoActivationRecord;
    if (!m_CurrentPosition.IsFile() && m_ListViewA) {
        DWriteLn("+_+_+IPCOPEN: PlayTimer FPlayingTitle not Assigned");
        if (m_LastPlayedItem.IsRoot())
            m_LastPlayedItem = GetLastPlayed();
        TMusicListView* listA = m_ListViewA->List();
        TMusicListHeader* header = m_ListViewA->Header();
        const int32_t tab = header ? header->View() : 0;
        const int32_t index = m_StartRootOverride == -1 ? tab : GetViewModeForRoot(m_StartRootOverride);
        if (GetRootViewOfIndex(index) == listA->ContentDbId.ViewId && index != tab)
            SelectRootCategory(index);
        ShowListTitle(m_ListViewA);
        bool delay = false;
        if (mode != ModeKeepRoot && listA->ContentDbId.ViewId != RootEntriesViewId) {
            const int32_t albums = GetLoadAlbumsThreshold();
            const int32_t titles = GetLoadTitlesThreshold();
            int32_t groups = 0;
            if (m_Player) {
                TDbId view;
                view.Clear();
                view.ViewId = listA->ContentDbId.ViewId;
                TDbIdList children;
                m_Player->GetChildren(view, children);
                groups = children.Count();
            }
            delay = (groups > albums || GetItemGroupCount(m_LastPlayedItem) > titles) &&
                    !(albums == -1 && titles == -1);
        }
        if (delay && m_MainImage) {
            DWriteLn("[PlayTimer] IpcOpen Called");
            const TKivTimerEvent start = TKivTimerEvent::Bind(this, &TVirtualMusicForm::StartPlayingCallback);
            m_MainImage->GetTimer()->Remove(start);
            m_MainImage->GetTimer()->Add(m_MainObjects,
                                         static_cast<int64_t>(GetTickCount64()) + StartPlayingDelayMs, start,
                                         StartPlayingTag);
        } else {
            StartPlayingCallback(this, 0, StartPlayingTag);
        }
    }
    if (!fresh && m_Initialised) {
        SetBusyState(false);
        ActivateForm();
        ToggleDisplayMode(this, showLists, mode == ModeThree);
    }
}

void TVirtualMusicForm::FirstOpenCallback() {
    if (m_PresentationMode != 1)
        return;
    if (m_IpcSource)
        m_IpcSource->Intro();
    if (Window())
        Platform::Windowing::Backend().SetForegroundWindow(Window()->DesktopWindow());
    ActivateForm();
    if (m_MainImage)
        m_MainImage->PostCallback(m_MainObjects,
                                  TKivCallbackMethod::Bind(this, &TVirtualMusicForm::ShowStartView));
}

void TVirtualMusicForm::ToggleDisplayMode(TObject*, bool showLists, bool /*modeThree*/) {
    if (!showLists || m_PresentationMode != 0)
        return;
    if (m_DisplayMode != 0) {
        SetDisplayMode(0);
        return;
    }
    if (m_ActiveListView) {
        TMusicListViewItem* item = m_ActiveListView->ActiveFileItem ? m_ActiveListView->ActiveFileItem
                                                                    : m_ActiveListView->ActiveGroupItem;
        if (item)
            item->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
    }
    SetDisplayMode(m_PreviousDisplayMode == 3 ? 3 : 2);
}

void TVirtualMusicForm::StartPlayingCallback(TObject*, int64_t, intptr_t) {
    if (!m_CurrentPosition.IsFile())
        StartPlayingIfIdle();
}

void TVirtualMusicForm::StartPlayingIfIdle() {
    if (!m_CurrentPosition.IsFile())
        DoInitializePlaying(true);
    if (!m_IpcSource || m_IpcSource->GetActivationMode() != ModeKeepRoot)
        ApplyStartRootRequest();
}

void TVirtualMusicForm::DoInitializePlaying(bool playLast) {
    DWriteLn("Performance TVirtualMusicForm.DoInitializePlaying called");
    DWriteLn("Performance TVirtualMusicForm.DoInitializePlaying loading albums");
    if (!m_ListViewA || !m_ListViewB)
        return;
    TMusicListView* listA = m_ListViewA->List();
    LoadAlbums(listA, TLoadProgress::Shown);
    if (HasNoEntries(listA)) {
        const int32_t index = GetStartRootIndex();
        if (index >= 0 && index < static_cast<int32_t>(m_RootCategories.size())) {
            listA->ContentDbId = m_RootCategories[static_cast<size_t>(index)];
            if (TMusicListHeader* header = m_ListViewA->Header())
                header->SelectView(static_cast<uint8_t>(index));
            ShowListTitle(m_ListViewA);
            LoadAlbums(listA, TLoadProgress::Shown);
        }
    }
    SelectDefaultItem(listA);
    SelectDefaultItem(m_ListViewB->List());
    if (!HasNoEntries(listA) && playLast) {
        if (m_LastPlayedItem.IsFile()) {
            DWriteLn("Performance TVirtualMusicForm.DoInitializePlaying Playing the last played track");
            TDbId target = m_LastPlayedItem;
            if (listA->ContentDbId.ViewId == RootEntriesViewId) {
                TDbId byKey = target;
                if (FindEntryByKey(m_LastPlayedItem.FileId, m_PlayingItemKey, byKey))
                    target = byKey;
            }
            const TPresent present = PresentStartEntry() ? TPresent::Yes : TPresent::No;
            if (!ShowEntry(target, target, TFirstIfNone::Yes, present, EScrollMotion::Jump))
                ShowCounterpart(
                    target, target, listA,
                    TGroupChildChoice{.Present = true, .Expand = true, .Centre = true, .Animate = true});
        } else {
            PlayNextGroupDefault(false, false, true, false, false, true, m_StepLevel, false);
        }
    }
    if (m_ActiveListView && m_ActiveListView->ActiveGroupItem) {
        m_LastActiveGroup = m_ActiveListView->ActiveGroupItem->DbId();
        if (m_ActiveListView->ActiveFileItem)
            m_LastActiveFile = m_ActiveListView->ActiveFileItem->DbId();
    }
}

void TVirtualMusicForm::ShowStartView() {
    if (m_ViewMode != 0 || m_DisplayMode != 0)
        return;
    // Linux schedules threads one by one: the main thread's priority is what
    // makes the start view smooth. A refusal leaves the normal priority.
    const Platform::TThreadPriority before = Platform::GetCurrentThreadPriority();
    Platform::SetCurrentThreadPriority(Platform::TThreadPriority::Highest);
    TScopeExit restore([before] { Platform::SetCurrentThreadPriority(before); });
    const auto withoutAnimations = [this](uint8_t viewMode) {
        const bool animations = m_AnimationsEnabled;
        m_AnimationsEnabled = false;
        TScopeExit back([this, animations] { m_AnimationsEnabled = animations; });
        try {
            SetViewVisible(true);
            SetViewMode(viewMode);
        } catch (const std::exception& error) {
            // The start view is a nicety: the form goes on without it.
            DWriteLn(std::string("ShowStartView: the view change failed: ") + error.what());
        }
    };
    withoutAnimations(0);
    SetDisplayMode(2);
    withoutAnimations(GetFullscreenViewMode());
}

// ---- closing ----

void TVirtualMusicForm::IpcDeactivateSound(TObject*) {
    if (m_KeysEnabled && !m_Closing)
        DoDeactivateSound();
}

void TVirtualMusicForm::DoDeactivateSound() {
    ResetPlayingView();
}

void TVirtualMusicForm::IpcClose(TObject*) {
    DWriteLn("[DEFECT] IpcClose: TVirtualMusicForm Called");
    if (!m_KeysEnabled || m_Closing)
        return;
    if (m_PresentationMode == 0 && m_Busy && HiddenSourceKeepsEntry())
        return;
    if (m_PresentationMode == 1 && m_Player) {
        DWriteLn("[DEFECT] Present mode TV");
        m_Player->StopSearch();
    } else {
        DWriteLn("[DEFECT] Present mode PC");
    }
    RefreshHover();
    DoIpcClose();
}

void TVirtualMusicForm::DoIpcClose() {
    DWriteLn("[DEFECT] IpcClose : TVirtualMusicForm.DoIpcClose called");
    if (m_IpcSource) {
        DWriteLn("[DEFECT] IpcClose : TVirtualMusicForm.IpcActive called");
        m_IpcSource->SetOpened(0);
    }
    Platform::Clock().Sleep(CloseWaitMs);
    DWriteLn("[DEFECT] IpcClose : TVirtualMusicForm.CLOSE called");
    PostCloseRequest();
}

void TVirtualMusicForm::IpcDestroy(TObject*) {
    if (!m_KeysEnabled || m_Busy || m_Closing)
        return;
    RefreshHover();
    DoIpcDestroy();
}

void TVirtualMusicForm::DoIpcDestroy() {
    if (m_IpcSource)
        m_IpcSource->SetOpened(0);
    PostCloseRequest();
}

void TVirtualMusicForm::ResetViewsForClose() {
    ForgetUnmarkedPosition();
    ResetPlayingView();
    const bool animations = m_AnimationsEnabled;
    m_AnimationsEnabled = animations && m_PresentationMode == 0;
    {
        TScopeExit back([this, animations] { m_AnimationsEnabled = animations; });
        SetDisplayMode(0);
        SetViewMode(0);
        SetViewVisible(false);
    }
    if (m_IpcSource)
        m_IpcSource->Outtro();
}

// ---- hiding and showing again ----

void TVirtualMusicForm::IpcReactivate(TObject* sender, int32_t value, std::span<const uint8_t> payload) {
    if (m_KeysEnabled)
        DoReactivate(sender, value, payload);
}

void TVirtualMusicForm::DoReactivate(TObject*, int32_t, std::span<const uint8_t> payload) {
    // Kept as the player front end expects it: every presentation is PC or TV.
    const bool pcOrTv = m_PresentationMode == 0 || m_PresentationMode == 1;
    const bool active = m_IpcSource && m_IpcSource->GetOpened();
    const bool stayHidden =
        payload.size() >= ReactivateFieldsSize && ReadInt32(payload, 4) == ReactivateStayHidden;
    if (pcOrTv && !Visible() && active && stayHidden)
        return;
    SetBusyState(false);
}

void TVirtualMusicForm::IpcHide(TObject* sender, std::span<const uint8_t> payload, int32_t& reply) {
    if (!m_KeysEnabled)
        return;
    EnterBusyState(sender, payload, reply);
    if (m_StateHandler && (m_StateHandler->States() & (stCarry | stMove | stScreenKeyboard)) != 0)
        CancelCarryMode();
}

void TVirtualMusicForm::EnterBusyState(TObject*, std::span<const uint8_t>, int32_t& reply) {
    reply = 1;
    if (m_PresentationMode == 1)
        SetBusyState(true);
}

void TVirtualMusicForm::DoMinimize(TObject*) {
    if (m_ViewMode != 0) {
        SetViewMode(0);
        SetViewVisible(false);
        if (m_ViewModeStack)
            m_ViewModeStack->ClearModes();
    }
    SetDisplayMode(0);
    if (m_IpcSource && m_IpcSource->GetPanelWindow() != 0)
        Platform::Windowing::Backend().SetWindowPos(
            static_cast<Platform::Windowing::TDesktopWindow>(m_IpcSource->GetPanelWindow()),
            Platform::Windowing::HWND_NOTOPMOST);
}

// ---- display notifications ----

void TVirtualMusicForm::IpcDisplayTimeout(TObject* sender, bool dark) {
    if (m_PresentationMode != 1 || !m_MainImage)
        return;
    const TKivTimerEvent clear = TKivTimerEvent::Bind(this, &TVirtualMusicForm::ClearDisplayTimeout);
    // A light notice still waiting must not undarken a display that timed out again.
    m_MainImage->GetTimer()->Remove(clear);
    if (dark)
        SetDisplayTimeout(sender, true);
    else
        m_MainImage->GetTimer()->Add(m_MainObjects,
                                     static_cast<int64_t>(GetTickCount64()) + ClearTimeoutDelayMs, clear,
                                     ClearTimeoutTag);
}

void TVirtualMusicForm::SetDisplayTimeout(TObject*, bool dark) {
    SetDarkness(dark ? static_cast<uint8_t>(m_TimeoutDarkness) : 0);
    if (m_ListViewA)
        m_ListViewA->Repaint();
    if (m_ListViewB)
        m_ListViewB->Repaint();
    if (m_ViewImage)
        m_ViewImage->Invalidate();
}

void TVirtualMusicForm::ClearDisplayTimeout(TObject* sender, int64_t, intptr_t) {
    SetDisplayTimeout(sender, false);
}

void TVirtualMusicForm::IpcAudioVideo(TObject* sender, std::span<const uint8_t> payload) {
    if (m_KeysEnabled && !m_Busy)
        DoAudioVideo(sender, payload);
}

void TVirtualMusicForm::DoAudioVideo(TObject*, std::span<const uint8_t> payload) {
    if (payload.size() < AudioVideoFieldsSize)
        return;
    const int32_t kind = ReadInt32(payload, 8);
    if (kind < 3 || kind > 8)
        return;
    if (m_PresentationMode != 1) {
        SetPresentationMode(1);
        if (m_ViewMode == 0) {
            SetDisplayMode(2);
            SetViewVisible(true);
            SetViewMode(GetFullscreenViewMode());
        }
    }
    SetAspect(kind == 8 ? 1 : 0);
}

void TVirtualMusicForm::IpcOverScanChanged(TObject* sender, std::span<const uint8_t> payload) {
    DoOverScanChanged(sender, payload);
}

void TVirtualMusicForm::DoOverScanChanged(TObject*, std::span<const uint8_t> payload) {
    TRect margins{};
    if (m_PresentationMode == 1) {
        if (payload.size() < OverScanFieldsSize)
            return;
        static_assert(sizeof margins == OverScanFieldsSize);
        std::memcpy(&margins, payload.data(), sizeof margins);
    }
    SetMargins(margins);
}

// ---- the database update and the smaller notifications ----

void TVirtualMusicForm::StartDatabaseUpdate(TObject*, int32_t, int32_t, int32_t, uint32_t) {
    TScopeExit arrow([this] { UpdateCursor(CursorArrowId); });
    if (!m_KeysEnabled)
        return;
    RefreshHover();
    UpdateCursor(CursorSleepId);
    RunDatabaseUpdate();
}

void TVirtualMusicForm::RunDatabaseUpdate() {
    if (m_Player)
        m_Player->StartUpdateSearch();
}

void TVirtualMusicForm::DatabaseUpdateRequested(TObject* sender, std::span<const uint8_t>) {
    StartDatabaseUpdate(sender, 0, 0, 0, 0);
}

void TVirtualMusicForm::IpcSiblingSource(TObject*, uint32_t clientId) {
    DoSiblingSource(clientId);
}

void TVirtualMusicForm::IpcPause(TObject*, int32_t, int32_t, int32_t) {
    if (m_Player)
        m_Player->PausePlaying();
}
