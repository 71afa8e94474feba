// TVirtualMusicForm: which panes, view, menu overlay, guide, settings page
// and triangle tab show; the PC or TV look; the darkness of the widgets; the
// answers to the state handler's changes and to the triangle tab's events.
//
// Animations (the overlay slide, the darkness fade) block the main thread and
// are paced by Platform::Clock: each frame takes its position from
// KivAccelerate and the loop ends on the frame whose time is up, at the final
// value, so a late frame never leaves an animation short of its end.

#include <climits>

#include "Browser/Form/RandomPlay.h"
#include "Browser/Form/ViewImage.h"
#include "Browser/Form/ViewModeStack.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/DisplayListViewEdit.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewDrag.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Browser/Pages/ConfigView.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivButton.h"
#include "Graphics/KivFonts.h"
#include "Graphics/MenuOverlay.h"
#include "Graphics/MusicHack.h"
#include "Graphics/ScreenKeyboard.h"
#include "Graphics/TriangleFormUnit.h"
#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;

namespace {

constexpr int32_t OverlaySlideMs = 500;
constexpr uint32_t FrameMs = 10;
constexpr int32_t FoldMs = 250;
// The player's key, where the source control keeps the hidden source's name.
constexpr const char* PlayerKey = "\\Software\\Arvelon\\KivPlayer";

}  // namespace

// The player keeps the browser's panes when it hid the browser only to show
// one of these two sources for a moment.
bool HiddenSourceKeepsEntry() {
    std::string name;
    try {
        Platform::TRegistry registry;
        if (!registry.OpenKeyReadOnly(PlayerKey) || !registry.TryReadString("HiddenSourceName", name))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return name == "QTunes" || name == "QWaves";
}

// ---- the change-only setters ----

void TVirtualMusicForm::SetDisplayMode(uint8_t mode) {
    if (mode == m_DisplayMode)
        return;
    ApplyDisplayMode(mode);
}

void TVirtualMusicForm::SetViewMode(uint8_t mode) {
    if (mode == m_ViewMode)
        return;
    ChangeViewMode(mode);
}

void TVirtualMusicForm::SetViewVisible(bool value) {
    if (value == m_ViewVisible)
        return;
    DoSetViewVisible(value);
}

void TVirtualMusicForm::SetPresentation(uint8_t mode) {
    if (mode == m_PresentationMode)
        return;
    SetPresentationMode(mode);
}

void TVirtualMusicForm::SetAspect(uint8_t value) {
    if (value == m_AspectRatio)
        return;
    ApplyAspectRatio(value);
}

void TVirtualMusicForm::SetDarknessLevel(uint8_t level) {
    if (level == m_Darkness)
        return;
    ChangeDarkness(level);
}

void TVirtualMusicForm::SetRegionHole(const TRect& hole) {
    if (hole == m_RegionHole)
        return;
    ApplyRegionHole(hole);
}

void TVirtualMusicForm::SetLocation(uint8_t value) {
    if (value == m_LocationSelection)
        return;
    ApplyLocationSelection(value);
}

void TVirtualMusicForm::SetBusyState(bool value) {
    if (value == m_Busy)
        return;
    SetBusy(value);
}

// ---- display mode ----

void TVirtualMusicForm::ApplyDisplayMode(uint8_t mode) {
    RefreshHover();
    m_PreviousDisplayMode = m_DisplayMode;
    m_DisplayMode = mode;
    const uint8_t previous = m_PreviousDisplayMode;
    TMusicListViewEx* paneA = m_ListViewA;
    TMusicListViewEx* paneB = m_ListViewB;
    if (paneA)
        paneA->List()->EndRename();
    if (paneB)
        paneB->List()->EndRename();
    // The slides belong to a form the user sees; before that the panes just
    // take their places.
    const bool slide = m_Shown;

    if (m_ViewImage)
        m_ViewImage->BeginLayoutChange();
    auto show = [](TMusicListViewEx* pane, bool value) {
        if (pane)
            pane->SetShown(value);
    };
    if (mode == 0) {
        if (slide && (previous == 1 || previous == 2))
            SlideInListA(TSlide::Out);
        else if (slide && previous == 3)
            SlideInPanel(TSlide::Out);
        show(paneA, false);
        show(paneB, false);
        if (m_ViewMode == 0 && m_TriangleForm && !m_TriangleForm->FollowCursor() && !m_Closing)
            m_TriangleForm->ShowTriangle(TAnimate::Yes);
    } else if (mode == 1 || mode == 2) {
        if (previous == 0) {
            LayoutForm();
            show(paneA, true);
            if (slide)
                SlideInListA(TSlide::In);
        } else if (previous == 3) {
            show(paneA, true);
            if (slide)
                SlideInListB(TSlide::Out);
        }
        show(paneA, true);
        show(paneB, false);
        if (mode == 1)
            ScheduleIdleCheck();
    } else if (mode == 3) {
        if (previous == 0) {
            LayoutForm();
            show(paneA, true);
            show(paneB, true);
            if (slide)
                SlideInPanel(TSlide::In);
        } else if (previous == 1 || previous == 2) {
            show(paneA, true);
            show(paneB, true);
            if (slide)
                SlideInListB(TSlide::In);
        }
        show(paneA, true);
        show(paneB, true);
    }
    if (m_ViewImage)
        m_ViewImage->EndLayoutChange();

    if (previous == 0 && mode != 0 && m_TriangleForm)
        m_TriangleForm->HideTriangle(TAnimate::No);
    UpdateCursor();
    if (paneA)
        paneA->SetDisplayMode(mode);
    if (paneB)
        paneB->SetDisplayMode(mode);
    LayoutForm();

    if (m_IpcSource) {
        const bool shownA = paneA && paneA->IsShown();
        const bool shownB = paneB && paneB->IsShown();
        m_IpcSource->Gui().Panes = shownA && shownB ? 2 : shownA ? 1 : 0;
        m_IpcSource->PublishGui();
    }
    if (previous == 3 && mode != 3 && paneA && paneB && paneB->List()->IsFocused())
        paneA->List()->SetFocus();
}

void TVirtualMusicForm::ApplyLocationSelection(uint8_t value) {
    m_LocationSelection = value;
    if (m_ListViewB) {
        m_ListViewB->SetFlagA(value);
        m_ListViewB->SetFlagB(value);
    }
    UpdateMenuButtons();
    UpdateFooterStates();
    DWriteLn("LoadAlbums 6");
    if (m_ListViewB) {
        LoadAlbums(m_ListViewB->List(), TLoadProgress::Hidden);
        SelectDefaultItem(m_ListViewB->List());
    }
}

void TVirtualMusicForm::SetPresentationMode(uint8_t mode) {
    m_PresentationMode = mode;
    TMusicListView* listA = m_ListViewA ? m_ListViewA->List() : nullptr;
    TMusicListView* listB = m_ListViewB ? m_ListViewB->List() : nullptr;
    const bool focusB = listB && listB->IsFocused();
    // The looks are the manager's sets of one presentation: let go of them
    // before the manager switches.
    for (TKivBitmap* node : {static_cast<TKivBitmap*>(m_ViewBitmap), static_cast<TKivBitmap*>(m_ImageDisplay),
                             static_cast<TKivBitmap*>(listA), static_cast<TKivBitmap*>(listB)}) {
        if (!node)
            continue;
        node->SetBitmaps(nullptr);
        node->SetFonts(nullptr);
        node->SetColors(nullptr);
    }
    SetTVMode(mode == 1);
    if (m_GraphicsManager)
        m_GraphicsManager->SetMode(mode);
    if (m_ListViewA)
        m_ListViewA->SetPresent(mode == 1);
    if (m_ListViewB)
        m_ListViewB->SetPresent(mode == 1);

    LayoutForm();
    if (m_GraphicsManager) {
        TGraphicsManager& manager = *m_GraphicsManager;
        if (m_ViewBitmap) {
            m_ViewBitmap->SetBitmaps(manager.GetIcons().get());
            m_ViewBitmap->SetFonts(manager.GetDisplayFonts().get());
            m_ViewBitmap->SetColors(manager.GetDisplayColors().get());
        }
        if (m_ImageDisplay) {
            m_ImageDisplay->SetColors(manager.GetDisplayColors().get());
            m_ImageDisplay->SetFonts(manager.GetDisplayFonts().get());
            m_ImageDisplay->SetBitmaps(manager.GetIcons().get());
            m_ImageDisplay->SetColor(Color());
        }
        // The lists draw their rows with the pane's artwork and colours: they
        // follow it again, now that it is the new presentation's.
        for (TMusicListView* list : {listA, listB}) {
            if (!list)
                continue;
            list->SetFonts(manager.GetItemFonts().get());
            list->SetParentBitmaps(true);
            list->SetParentColors(true);
        }
    }
    if (focusB)
        listB->SetFocus();
    else if (listA)
        listA->SetFocus();
    if (mode == 0) {
        m_AspectRatio = 0;
        SetMargins(TRect{});
    } else {
        for (TMusicListView* list : {listA, listB})
            if (list)
                SelectDefaultItem(list);
        RecenterFocusedList();
    }
    UpdateCursor();
}

// ---- view mode ----

void TVirtualMusicForm::ChangeViewMode(uint8_t mode) {
    m_ViewModeStack->PushMode(m_ViewMode);
    m_ViewMode = mode;
    if (mode == 0)
        m_ViewModeStack->ClearModes();
    UpdateViewModeLayout();
    CenterViewBitmap();
    UpdateCursor();
    ActivateForm();
}

void TVirtualMusicForm::ToggleViewMode(uint8_t mode) {
    if (mode == m_ViewMode) {
        SetViewMode(m_ViewModeStack->PopMode());
        SetViewVisible(m_ViewMode != 0);
    } else {
        SetViewVisible(true);
        SetViewMode(mode);
    }
}

void TVirtualMusicForm::UpdateViewModeLayout() {
    FreeAndNil(m_ConfigPage);
    if (m_ViewImage && m_ViewBitmap) {
        if (m_ViewMode == 0) {
            m_ViewImage->SetBitmap(m_ViewBitmap);
            m_ViewBitmap->SetTransparent(false);
        } else if (m_ViewMode == 3) {
            m_ViewImage->SetBitmap(m_ViewBitmap);
            m_ViewBitmap->SetTransparent(true);
            if (ConfigPageClass) {
                m_ConfigPage = ConfigPageClass(m_ViewObjects);
                m_ConfigPage->SetParent(m_ViewBitmap);
                m_ConfigPage->SetAlign(4, 4);
                m_ConfigPage->SetBounds(0, 0, m_ViewBitmap->Width(), m_ViewBitmap->Height());
                m_ConfigPage->SetPresent(m_PresentationMode == 1);
                m_ConfigPage->SetDarken(m_Darkness);
            }
        }
    }
    if (m_IpcSource)
        m_IpcSource->SetGuiViewShown(GetGuiViewKind());
}

void TVirtualMusicForm::DoSetViewVisible(bool value) {
    if (value) {
        if (m_TriangleForm && m_TriangleForm->Visible() && m_HackForm)
            ArrangeTriangleForm();
        if (m_DisplayMode == 0) {
            m_ViewVisible = true;
            LayoutForm();
            if (m_Shown)
                SlideView(TSlide::In);
        }
    }
    const bool wasVisible = m_ViewVisible;
    m_ViewVisible = value;
    if (!value && wasVisible && m_Shown)
        SlideView(TSlide::Out);
    if (m_DisplayMode != 0)
        SetWindowRegion();
    else
        LayoutForm();
    ScheduleIdleCheck();
    if (m_TriangleForm) {
        if (m_ViewVisible || m_DisplayMode != 0)
            m_TriangleForm->HideTriangle(TAnimate::No);
        else if (m_TriangleForm->FollowCursor() || m_Closing)
            m_TriangleForm->HideTriangle(TAnimate::No);
        else
            m_TriangleForm->ShowTriangle(TAnimate::Yes);
    }
    if (m_IpcSource)
        m_IpcSource->SetGuiViewShown(GetGuiViewKind());
}

void TVirtualMusicForm::CenterViewBitmap() {
    if (!m_ViewImage || !m_ViewBitmap)
        return;
    const int32_t paneWidth = m_ListViewA ? m_ListViewA->Width() : 0;
    m_ViewBitmap->SetBounds((m_ViewImage->Width() - paneWidth) / 2, 0, paneWidth, m_ViewImage->Height());
}

// ---- busy, darkness, region, aspect ----

void TVirtualMusicForm::SetBusy(bool value) {
    m_Busy = value;
    if (value) {
        if (m_PresentationMode == 0) {
            SetDisplayMode(0);
            SetViewMode(0);
            SetViewVisible(false);
        }
        if (m_HackForm)
            m_HackForm->Hide();
        Hide();
        CancelIdleCheck();
        if (m_PresentationMode == 0 && !HiddenSourceKeepsEntry())
            ClearPlayerEntry();
    } else {
        if (m_HackForm)
            m_HackForm->Show();
        Show();
        ActivateForm();
        if (m_ListViewA)
            m_ListViewA->List()->SetFocus();
    }
}

void TVirtualMusicForm::ChangeDarkness(uint8_t level) {
    if (m_PresentationMode == 1 && m_IpcSource && m_IpcSource->GetDisplayTimeout().Active == 1)
        level = static_cast<uint8_t>(m_TimeoutDarkness);
    SetDarkness(level);
}

void TVirtualMusicForm::SetDarkness(uint8_t level) {
    m_Darkness = level;
    if (m_ListViewA)
        m_ListViewA->SetDarken(level);
    if (m_ListViewB)
        m_ListViewB->SetDarken(level);
    if (m_MenuOverlay)
        m_MenuOverlay->SetDarken(level);
    if (m_ConfigPage)
        m_ConfigPage->SetDarken(level);
}

void TVirtualMusicForm::FadeDarkness(int32_t durationMs) {
    SetDarknessLevel(0);
    if (durationMs <= 0)
        return;
    const int64_t start = static_cast<int64_t>(GetTickCount64());
    for (;;) {
        const int64_t elapsed = static_cast<int64_t>(GetTickCount64()) - start;
        const int level = KivAccelerate(elapsed, durationMs, 255);
        SetDarknessLevel(static_cast<uint8_t>(level));
        if (m_MainImage)
            m_MainImage->Repaint();
        if (m_ViewImage)
            m_ViewImage->Repaint();
        if (elapsed >= durationMs || level >= 255)
            break;
        Platform::Clock().Sleep(FrameMs);
    }
}

void TVirtualMusicForm::ApplyRegionHole(const TRect& hole) {
    m_RegionHole = hole;
    SetWindowRegion();
}

void TVirtualMusicForm::ApplyAspectRatio(uint8_t value) {
    m_AspectRatio = value;
    if (m_KeysEnabled)
        LayoutForm();
    if (m_MainImage)
        m_MainImage->Invalidate();
}

// ---- random play ----

void TVirtualMusicForm::SetRandomPlay(bool on) {
    if (on) {
        FreeAndNil(m_RandomPlay);
        m_RandomPlay = CreateRandomPlay(m_Player);
        if (m_RandomPlay) {
            m_RandomPlay->Mode = m_RandomHistory ? TRandomPlay::HistoryMode : 0;
            GetRandomHistoryLimits(m_RandomPlay->MaxGroupHistory, m_RandomPlay->MaxFileHistory);
            if (m_CurrentPosition.IsFile())
                m_RandomPlay->MarkPlayed(m_CurrentPosition);
        }
    } else {
        FreeAndNil(m_RandomPlay);
    }
    if (m_IpcSource)
        m_IpcSource->NotifyRandom(IsRandomPlayOn() ? 1 : 0);
}

TRandomPlay* TVirtualMusicForm::CreateRandomPlay(TPlayerClass* player) {
    return player ? new TRandomPlay(player) : nullptr;
}

void TVirtualMusicForm::SetRandomPlayState(bool on) {
    if (on != IsRandomPlayOn())
        SetRandomPlay(on);
}

// ---- menu overlay ----

void TVirtualMusicForm::ShowMenuOverlay(bool show) {
    if (!MenuOverlayClass)
        throw EKivFatal("MenuOverlayClass not defined!");
    TMusicListView* list = m_ListViewA ? m_ListViewA->List() : nullptr;
    if (show && !m_MenuOverlay) {
        m_MenuOverlay = MenuOverlayClass(m_MainObjects);
        if (m_ListViewA)
            m_MenuOverlay->SetParent(m_ListViewA);
        m_MenuOverlay->SetDarken(m_Darkness);
        MenuOverlayCreated();
    }
    if (!m_MenuOverlay || !list)
        return;
    if (!show && list->ContentDbId.ViewId == RootEntriesViewId)
        AfterSettingsClosed();
    const int32_t width = list->Width();
    if (m_DisplayMode != 0) {
        // One list width from the left of the list to over it, or back.
        const int32_t from = show ? list->Left() - width : list->Left();
        const int32_t distance = show ? width : -width;
        m_MenuOverlay->SetBounds(from, list->Top(), width, list->Height());
        const int64_t start = static_cast<int64_t>(GetTickCount64());
        for (;;) {
            const int64_t elapsed = static_cast<int64_t>(GetTickCount64()) - start;
            m_MenuOverlay->SetLeft(from + KivAccelerate(elapsed, OverlaySlideMs, distance));
            if (m_ListViewA)
                m_ListViewA->Repaint();
            if (elapsed >= OverlaySlideMs)
                break;
            Platform::Clock().Sleep(FrameMs);
        }
    } else if (show) {
        m_MenuOverlay->SetBounds(list->Left(), list->Top(), width, list->Height());
    }
    if (!show)
        FreeAndNil(m_MenuOverlay);
    if (m_ListViewA)
        SelectDefaultItem(m_ListViewA->List());
}

// ---- the state handler's changes ----

void TVirtualMusicForm::StateChanged(TObject*, uint32_t oldStates, uint32_t newStates) {
    auto entered = [&](uint32_t flag) { return TStateHandler::StateEntered(oldStates, newStates, flag); };
    auto left = [&](uint32_t flag) { return TStateHandler::StateCleared(oldStates, newStates, flag); };
    if (entered(stMenu))
        ShowMenuOverlay(true);
    else if (left(stMenu))
        ShowMenuOverlay(false);
    if (entered(stGuide)) {
        if (!m_GuideObject && GuideClass) {
            m_GuideObject = GuideClass(this);
            if (m_GuideObject) {
                m_GuideObject->SetBounds(0, 0, m_ViewImage ? m_ViewImage->Width() : 0,
                                         m_ViewImage ? m_ViewImage->Height() : 0);
                InsertChildWindow(m_GuideObject);
                m_GuideObject->SetVisible(true);
            }
        }
    } else if (left(stGuide)) {
        FreeAndNil(m_GuideObject);
    }
    if (entered(stMenuOverlay)) {
        ToggleViewMode(3);
    } else if (left(stMenuOverlay)) {
        ToggleViewMode(3);
        RefreshListModeSetting();
    }
    for (uint32_t state : {stCarry, stMove, stScreenKeyboard}) {
        if (entered(state))
            PopupStateEntered(state, newStates);
        else if (left(state))
            PopupStateLeft(state, newStates);
    }
    if (m_MenuOverlay)
        UpdateMenuButtons();
    m_OnScreenInput = (newStates & (stScreenKeyboard | stMenuOverlay)) != 0;
}

void TVirtualMusicForm::PopupStateEntered(uint32_t state, uint32_t) {
    TMusicListView* list = GetFocusedList();
    if (state == stScreenKeyboard) {
        ActivateForm();
        if (list && list->SelectedItem) {
            TMusicListViewItem* item = list->SelectedItem;
            const int32_t least = list->GetKeyboardHeight() + 2;
            const bool keep = list->KeepSelectionPosition;
            list->KeepSelectionPosition = false;
            if (item->GetTopInList() < least)
                item->ScrollTo(least, TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump,
                               EHeaderRule::Allowed, 0);
            list->KeepSelectionPosition = keep;
            list->SetRenameItem(item);
        }
        m_KeyboardShown = true;
    } else if (state == stCarry) {
        ShowPendingFavourite(m_ListViewB ? m_ListViewB->List() : nullptr);
        if (list && list->SelectedItem) {
            TMusicListViewEx* other = FindListViewOf(list) == m_ListViewA ? m_ListViewB : m_ListViewA;
            if (other) {
                other->List()->SetParentDbId(list->SelectedItem->DbId(), EParentArrow::Up);
                if (other->List()->ParentRowItem)
                    other->List()->ParentRowItem->ScrollIntoView(TPoint{0, 0}, EFollowCursor::No,
                                                                 EScrollMotion::Jump);
            }
        }
    } else if (state == stMove) {
        if (list && list->SelectedItem && list->SelectedItem->DbId().IsGroup()) {
            TMusicListViewItem* selected = list->SelectedItem;
            if (selected->GetTopInList() < list->GetItemHeight())
                selected->ScrollTo(list->GetItemHeight(), TPoint{0, 0}, EFollowCursor::No,
                                   EScrollMotion::Jump, EHeaderRule::Allowed, 0);
            const bool keep = list->KeepSelectionPosition;
            list->KeepSelectionPosition = false;
            const int32_t selectedIndex = list->IndexOf(selected);
            for (int32_t i = 0; i < list->GetCount(); ++i) {
                TMusicListViewItem* item = list->GetItem(i);
                if (item == selected || !item->IsExpanded())
                    continue;
                if (i >= selectedIndex)
                    item->FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::No, EScrollMotion::Animate,
                                 FoldMs);
                else
                    item->FoldKeepingBelow(EScrollMotion::Animate, FoldMs);
                item->Collapse();
            }
            if (selected->IsExpanded())
                selected->FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::No, EScrollMotion::Animate,
                                 FoldMs);
            selected->Collapse();
            list->KeepSelectionPosition = keep;
            if (!m_PendingColourRequest) {
                list->SetParentDbId(selected->DbId(), EParentArrow::Up);
                if (list->ParentRowItem)
                    list->ParentRowItem->SlideParentRow(EParentRowSlide::In, FoldMs);
            }
        }
        if (m_PendingColourRequest) {
            if (m_PendingColourIndex != -1)
                ShowColourList(m_PendingColourIndex);
            m_PendingColourRequest = false;
            m_PendingColourIndex = -1;
        }
    }
}

void TVirtualMusicForm::PopupStateLeft(uint32_t state, uint32_t) {
    if (state == stScreenKeyboard) {
        if (TMusicListView* owner = GetRenameListOwner()) {
            if (owner->RenameEditor())
                owner->RenameEditor()->SetText("");
            owner->EndRename();
        }
        m_KeyboardShown = false;
    } else if (state == stMove) {
        if (TMusicListView* list = GetFocusedList()) {
            TDbId root;
            root.Clear();
            list->SetParentDbId(root, EParentArrow::Up);
        }
    }
}

// ---- panes ----

TMusicListView* TVirtualMusicForm::GetFocusedList() {
    if (m_ListViewA && m_ListViewA->List()->IsFocused())
        return m_ListViewA->List();
    if (m_ListViewB && m_ListViewB->List()->IsFocused())
        return m_ListViewB->List();
    return nullptr;
}

TMusicListViewEx* TVirtualMusicForm::FindListViewOf(TKivBitmap* node) {
    for (; node; node = node->GetParent())
        if (auto* pane = dynamic_cast<TMusicListViewEx*>(node))
            return pane;
    return nullptr;
}

TMusicListView* TVirtualMusicForm::GetRenameListOwner() {
    for (TMusicListViewEx* pane : {m_ListViewA, m_ListViewB})
        if (pane && pane->List()->RenameItem())
            return pane->List();
    return nullptr;
}

void TVirtualMusicForm::RecenterFocusedList() {
    TMusicListView* list = GetFocusedList();
    if (!list)
        return;
    TMusicListViewItem* marker = list->ActiveFileItem ? list->ActiveFileItem : list->ActiveGroupItem;
    if (!marker)
        return;
    list->GlideCursorToList(EScrollMotion::Jump, EGlideForce::IfInColumn);
    if (list->SelectedItem)
        marker->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Animate);
    else
        marker->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Animate);
}

void TVirtualMusicForm::SelectNextMarked() {
    TMusicListView* list = GetFocusedList();
    if (list && list->SelectedItem && list->PreviousSelectedItem)
        list->PreviousSelectedItem->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::No,
                                                      EScrollMotion::Animate);
}

// ---- buttons and drags on the main image ----

void TVirtualMusicForm::ToggleButtonDown(TObject* sender) {
    auto* button = dynamic_cast<TKivButton*>(sender);
    if (!button)
        return;
    UpdateCursor();
    button->SetActive(!button->Active());
}

void TVirtualMusicForm::ReleaseButton(TObject* sender) {
    UpdateCursor();
    if (auto* button = dynamic_cast<TKivButton*>(sender))
        button->SetActive(false);
}

void TVirtualMusicForm::DragOverMainImage(TObject* sender, TKivBitmap* source) {
    if (auto* button = dynamic_cast<TKivButton*>(sender); button && button->Active())
        return;
    auto* drag = dynamic_cast<TMusicListViewDrag*>(source);
    if (!drag || !drag->SourceList() || !m_MainImage)
        return;
    drag->UnmarkOnEnd = false;
    m_DragSource = drag->SourceList();
    // The drop runs once the drag object's own event is over.
    const bool otherRoot = m_DragSource->ContentDbId.ViewId != m_SelectTarget.ViewId;
    m_MainImage->PostCallback(
        m_MainObjects, otherRoot ? TKivCallbackMethod::Bind(this, &TVirtualMusicForm::DropOnMainImage)
                                 : TKivCallbackMethod::Bind(this, &TVirtualMusicForm::DropOnMainImageAlt));
}

void TVirtualMusicForm::DropOnMainImage() {
    if (!m_DragSource)
        return;
    m_DragSource = nullptr;
    CollectDroppedFiles();
}

void TVirtualMusicForm::DropOnMainImageAlt() {
    m_DragSource = nullptr;
    CollectDroppedFiles();
}

// ---- the triangle tab ----

void TVirtualMusicForm::TriangleActivated(TObject*) {
    if (!m_TriangleForm || !m_TriangleForm->Visible() || !m_MainImage)
        return;
    if (m_TriangleForm->LastForeground() != TTriangleForm::NoWindow)
        RememberForegroundWindow(TForegroundTake::Take);
    m_MainImage->RemoveCallbacks(m_MainObjects,
                                 TKivCallbackMethod::Bind(this, &TVirtualMusicForm::OpenFromTriangle));
    m_MainImage->PostCallback(m_MainObjects,
                              TKivCallbackMethod::Bind(this, &TVirtualMusicForm::OpenFromTriangle));
}

void TVirtualMusicForm::OpenFromTriangle() {
    if (m_ActiveListView) {
        TMusicListViewItem* item =
            m_ActiveListView->HoverItem ? m_ActiveListView->HoverItem : m_ActiveListView->GetItem(0);
        if (item)
            item->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
    }
    SetDisplayMode(m_PreviousDisplayMode == 3 ? 3 : 1);
    ActivateForm();
}

void TVirtualMusicForm::TriangleTimer(TObject*, int64_t, intptr_t) {
    if (m_MainImage)
        m_MainImage->GetTimer()->Remove(TKivTimerEvent::Bind(this, &TVirtualMusicForm::TriangleTimer));
    if (!m_TriangleForm || m_TriangleForm->Visible() || m_ViewMode != 0 || m_DisplayMode != 0 || m_Closing)
        return;
    const bool follow = m_TriangleForm->FollowCursor();
    if (follow) {
        const W::POINT cursor = W::Backend().GetCursorPos();
        m_TriangleForm->SetBounds(m_TriangleForm->Left(), cursor.y - m_TriangleForm->Height() / 2,
                                  m_TriangleForm->Width(), m_TriangleForm->Height());
    }
    m_TriangleForm->ShowTriangle(TAnimate::Yes);
    if (follow)
        ActivateForm();
}

void TVirtualMusicForm::TriangleHidden(TObject*) {
    if (!m_TriangleForm)
        return;
    if (m_TriangleForm->LastForeground() != TTriangleForm::NoWindow)
        RememberForegroundWindow(TForegroundTake::Take);
    if (!m_TriangleForm->FollowCursor() && m_DisplayMode == 0 && m_ViewMode == 0)
        RestoreForegroundWindow();
}

void TVirtualMusicForm::TriangleMoved(TObject*) {
    if (!m_TriangleForm)
        return;
    if (m_TriangleForm->LastForeground() != TTriangleForm::NoWindow)
        RememberForegroundWindow(TForegroundTake::Take);
    if (m_DisplayMode == 0 && m_ViewMode == 0)
        RestoreForegroundWindow();
}

void TVirtualMusicForm::TriangleClosed(TObject*) {
    if (m_KeysEnabled)
        Application().Terminate();
}
