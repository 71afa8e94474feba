// TVirtualMusicForm: stepping through the playing sequence: the next or
// previous entry of the playing group (on into the neighbouring group at its
// end), the next or previous group of the playing list, a random group.
//
// A step that finds nothing of the playing list marked may turn a pane to
// the playing position's view and repeat itself, trusting the shown view to
// mark the playing entry. A view that does not would make that an endless
// loop, so a step turns a view once: the repeated step ends (and says so in
// the debug output) when it would turn one again.
//
// Refused entries on the model's path (InLists clear) are walked in one loop
// that carries its index: a group of refused entries costs one pass, not a
// lookup and a call per entry.

#include <functional>

#include "Browser/Form/RandomPlay.h"
#include "Browser/Form/ScopeExit.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/System/Clock.h"

namespace {

// Lets the PC presentation's window catch up between the two view turns.
constexpr uint32_t ViewTurnPauseMs = 50;
// The view of the folders, shown for a step from nowhere.
constexpr int32_t FolderViewId = 1;

TDbId ViewOf(const TDbId& entry) {
    return TDbId(entry.ViewId, -1, -1, 0);
}

TDbId GroupOf(const TDbId& entry) {
    return TDbId(entry.ViewId, entry.GroupId, -1);
}

bool IsKind4(const TMusicListViewItem* item) {
    return item->DbId().Kind == 4;
}

// A file that plays by itself (not one standing for a group or a target).
bool IsPlainFile(const TDbId& entry) {
    return entry.IsFile() && !entry.IsFileOfKind();
}

bool IsColourListEntry(const TDbId& entry) {
    return entry.ViewId == FavouritesViewId && (entry.Kind == 2 || entry.Kind == 3);
}

// IsBeforeFirst raises for ids it has no answer for; a step never does.
bool IsBeforeFirstGroup(const TDbId& entry) {
    return entry.IsValid() && entry.ViewId != 0 && entry.IsBeforeFirst();
}

bool PaneHoldsView(TMusicListViewEx* pane, int32_t viewId) {
    return pane && viewId >= 0 && viewId <= UINT8_MAX && pane->HasView(static_cast<uint8_t>(viewId));
}

// Where a group row's top goes before it folds or opens: one and a half
// rows above the middle of the list.
int32_t FoldPlace(const TMusicListView* list) {
    return (list->Height() - 3 * list->GetItemHeight()) / 2;
}

EScrollMotion MotionOf(bool animate) {
    return animate ? EScrollMotion::Animate : EScrollMotion::Jump;
}

bool HasActiveGroup(const TMusicListViewEx* pane) {
    return pane && pane->List()->ActiveGroupItem != nullptr;
}

}  // namespace

// ---- hooks ----

bool TVirtualMusicForm::IsPositionOutsideActiveList() {
    return !m_CurrentPosition.IsRoot() && m_ActiveListView &&
           m_CurrentPosition.ViewId != m_ActiveListView->ContentDbId.ViewId;
}

bool TVirtualMusicForm::CanShowPositionView(bool inLists) {
    return inLists && !m_CurrentPosition.IsRoot();
}

void TVirtualMusicForm::ShowViewInPaneTv(bool, const TDbId& view, bool scroll, TMusicListViewEx* pane) {
    ShowViewInPane(view, scroll ? TListMotion::Animate : TListMotion::Jump, pane);
}

void TVirtualMusicForm::ShowViewInPanePc(bool, const TDbId& view, bool scroll, TMusicListViewEx* pane) {
    ShowViewInPane(view, scroll ? TListMotion::Animate : TListMotion::Jump, pane);
}

// ---- entry steps ----

void TVirtualMusicForm::PlayNextEntry(bool inLists, bool continueWithGroup, bool foldGroups, bool wrap,
                                      bool followRandom, bool scroll, bool animate, bool passOn,
                                      bool reserved) {
    StepEntry({inLists, continueWithGroup, foldGroups, wrap, followRandom, scroll, animate, passOn, reserved,
               true});
}

void TVirtualMusicForm::PlayPreviousEntry(bool inLists, bool continueWithGroup, bool foldGroups, bool scroll,
                                          bool animate, bool passOn, bool wrap) {
    // Random play has no say in a backward step.
    StepEntry({inLists, continueWithGroup, foldGroups, wrap, false, scroll, animate, passOn, false, false});
}

TDbId TVirtualMusicForm::StepTarget() const {
    if (!m_LastActiveFile.IsRoot())
        return m_LastActiveFile;
    if (m_StartPath.Count() > 0) {
        const TDbId& first = m_StartPath[0];
        if (first.ViewId == 4)
            return TDbId(first.ViewId, first.GroupId, first.FileId, first.Kind);
        if (first.ViewId == 3 && m_StartPath.Count() >= 2)
            return m_StartPath[1];
    }
    return TDbId();
}

void TVirtualMusicForm::StepEntry(const TEntryStep& step) {
    const TDbId target = StepTarget();
    TMusicListView* list = m_ActiveListView;
    if (!list) {
        StepPastGroup(step);
        return;
    }
    TMusicListViewItem* group = list->ActiveGroupItem;
    if (!group) {
        StepWithoutMarks(step, target);
        return;
    }
    if (group->DbId().ViewId != RootEntriesViewId)
        m_LastActiveGroup = group->DbId();
    TMusicListViewItem* file = list->ActiveFileItem;
    if (file && group->HasChildContainer())
        StepInOpenGroup(step, group, file);
    else
        StepInClosedGroup(step, group, target);
}

void TVirtualMusicForm::StepWithoutMarks(const TEntryStep& step, const TDbId& target) {
    TMusicListView* list = m_ActiveListView;
    TMusicListViewEx* pane = FindListViewOf(list);
    const bool pending = target.IsFileOfKind();
    auto repeat = [this, step] {
        if (step.Forward)
            PlayNextEntry(step.InLists, step.ContinueWithGroup, step.FoldGroups, step.Wrap, step.FollowRandom,
                          step.Scroll, step.Animate, step.PassOn, step.Reserved);
        else
            PlayPreviousEntry(step.InLists, step.ContinueWithGroup, step.FoldGroups, step.Scroll,
                              step.Animate, step.PassOn, step.Wrap);
    };

    int32_t index = -1;
    bool wrapped = false;
    bool fromRandom = false;
    if (step.Forward) {
        const bool listBPlays = m_ListViewB && list == m_ListViewB->List();
        if (pending && step.InLists && !HasActiveGroup(m_ListViewA) && !listBPlays && pane) {
            BeforeShowView(m_CurrentPosition.ViewId);
            TurnViewAndRepeat(TViewTurn::TvThenPc, step.InLists, ViewOf(m_CurrentPosition), step.Scroll, pane,
                              repeat);
            return;
        }
        fromRandom = RandomStepIndex(step, target, nullptr, index);
        if (fromRandom && index == -2)
            return;
        if (!fromRandom) {
            if (pending) {
                StepToTargetForward(target, nullptr);
                return;
            }
            index = m_GroupEntries.IndexOfFileId(m_CurrentPosition.FileId) + 1;
            if (index == m_GroupEntries.Count() && (!step.InLists || step.Wrap)) {
                index = 0;
                wrapped = true;
            }
        }
    } else {
        if (pending) {
            if (m_PresentationMode == 1)
                ShowViewInPaneTv(step.InLists, TDbId(), step.Scroll, m_ListViewA);
            else
                ShowViewInPanePc(step.InLists, TDbId(), step.Scroll, m_ListViewA);
            StepToTargetBackward(target, nullptr);
            return;
        }
        int32_t found = m_GroupEntries.IndexOfFileId(m_CurrentPosition.FileId);
        if (found == 0 && (!step.InLists || step.Wrap)) {
            found = m_GroupEntries.Count();
            wrapped = true;
        }
        index = found - 1;
    }

    if (!step.InLists) {
        StepThroughGroupEntries(step, index, wrapped, fromRandom);
        return;
    }
    if (IsPositionOutsideActiveList() &&
        (PaneHoldsView(pane, m_CurrentPosition.ViewId) || CanShowForeignView()) && pane) {
        BeforeShowView(m_CurrentPosition.ViewId);
        TurnViewAndRepeat(TViewTurn::Presentation, step.InLists, ViewOf(m_CurrentPosition), step.Scroll, pane,
                          repeat);
        return;
    }
    StepPastGroup(step);
}

void TVirtualMusicForm::StepThroughGroupEntries(const TEntryStep& step, int32_t index, bool wrapped,
                                                bool fromRandom) {
    const int32_t count = m_GroupEntries.Count();
    const int32_t first = index;
    while (index >= 0 && index < count) {
        const TDbId entry = m_GroupEntries[index];
        if (!m_Player || m_Player->OfferEntry(entry, TPlayerPresents::No)) {
            m_CurrentPosition = entry;
            SelectItem(TSelectRefresh::IfChanged);
            return;
        }
        // Past the wrap, or on random play's choice, a refusal ends the step:
        // a group that plays nothing is walked once.
        if (wrapped || fromRandom)
            return;
        m_CurrentPosition = entry;
        if (step.Forward) {
            if (++index == count) {
                index = 0;
                wrapped = true;
            }
        } else if (--index < 0) {
            index = count - 1;
            wrapped = true;
        }
        if (wrapped && index == first)
            return;
    }
    StepPastGroup(step);
}

bool TVirtualMusicForm::RandomStepIndex(const TEntryStep& step, const TDbId& target,
                                        TMusicListViewItem* parent, int32_t& index) {
    if (!step.Forward || !step.FollowRandom || !IsRandomPlayOn())
        return false;
    index = -2;
    if (!CanRandomInView(m_LastActiveFile.ViewId) && step.Wrap) {
        StepToRandomTarget(target, parent);
        return true;
    }
    TDbId entry;
    GetRandomEntry(0, entry);
    if (entry.FileId == -1) {
        index = -1;
        return true;
    }
    if (!step.Wrap) {
        PlayRandomEntry(step.InLists, step.FoldGroups, step.FoldGroups, true, step.Scroll, step.Animate,
                        entry);
        return true;
    }
    index = m_GroupEntries.IndexOf(entry, false);
    return true;
}

void TVirtualMusicForm::StepInOpenGroup(const TEntryStep& step, TMusicListViewItem* group,
                                        TMusicListViewItem* file) {
    const TDbId fileId = file->DbId();
    TMusicListViewItem* parent = file->GetParentItem();
    m_LastActiveFile = fileId;
    const int32_t childCount = group->GetChildCount();
    int32_t index = -1;
    if (RandomStepIndex(step, fileId, parent, index)) {
        if (index == -2)
            return;
    } else if (fileId.IsFileOfKind() || fileId.Kind == 4) {
        StepToTarget(step, fileId, parent);
        return;
    } else {
        index = m_StepChildHint;
        if (index < 0 || index >= childCount || group->GetChild(index) != file)
            index = group->IndexOfChild(file);
        if (step.Forward) {
            if (++index == childCount && step.Wrap)
                index = 0;
        } else {
            if (step.Wrap && index == 0)
                index = childCount;
            --index;
        }
    }
    if (index >= 0 && index < childCount) {
        m_StepChildHint = index;
        PlayStepChild(step, group->GetChild(index));
        return;
    }
    if (IsKind4(group))
        StepToTarget(step, fileId, parent);
    else
        StepPastGroup(step);
}

void TVirtualMusicForm::StepInClosedGroup(const TEntryStep& step, TMusicListViewItem* group,
                                          const TDbId& target) {
    const int32_t count = m_GroupEntries.Count();
    int32_t index = -1;
    if (RandomStepIndex(step, target, nullptr, index)) {
        if (index == -2)
            return;
    } else if (target.IsFileOfKind()) {
        StepToTarget(step, target, nullptr);
        return;
    } else {
        const int32_t found = m_GroupEntries.IndexOfFileId(m_CurrentPosition.FileId);
        if (step.Forward) {
            index = found + 1;
            if (step.Wrap && index == count)
                index = 0;
        } else {
            index = (step.Wrap && found == 0 ? count : found) - 1;
        }
    }
    if (index >= 0 && index < count) {
        PlayGroupEntry(m_GroupEntries[index], index + 1, group);
        if (group->HasChildContainer()) {
            const int32_t child = group->IndexOfChildDbId(m_CurrentPosition);
            if (child >= 0)
                PlayListItem(group->GetChild(child), {.Mode = 0, .Present = step.PassOn});
        }
        return;
    }
    if (m_LastActiveGroup.Kind == 4)
        StepToTarget(step, target, nullptr);
    else
        StepPastGroup(step);
}

void TVirtualMusicForm::PlayStepChild(const TEntryStep& step, TMusicListViewItem* child) {
    TPlayItemChoice choice{.Mode = 0, .Animate = step.Animate, .Present = step.PassOn};
    if (!step.Scroll) {
        choice.Mode = 0;
    } else if (CanStepOut()) {
        // The list moves by one row, the way the step goes.
        choice.Mode = step.Forward ? 2 : 3;
    } else if (m_PresentationMode == 1 && m_StateHandler && m_StateHandler->HasStates({stMenuOverlay})) {
        child->MoveSelectionHere(TPoint{0, 0}, EFollowCursor::No, MotionOf(step.Animate));
        choice.Mode = 0;
    } else {
        choice.Mode = 4;
    }
    PlayListItem(child, choice);
}

void TVirtualMusicForm::StepToTarget(const TEntryStep& step, const TDbId& target,
                                     TMusicListViewItem* parent) {
    if (step.Forward)
        StepToTargetForward(target, parent);
    else
        StepToTargetBackward(target, parent);
}

void TVirtualMusicForm::StepPastGroup(const TEntryStep& step) {
    if (!step.ContinueWithGroup)
        ResetPlayingView();
    else if (step.Forward)
        PlayNextGroup(step.InLists, step.FoldGroups, step.FoldGroups, true, step.Scroll, step.Animate);
    else
        PlayPreviousGroup(step.InLists, step.FoldGroups, step.FoldGroups, true, step.Scroll, step.Animate);
}

void TVirtualMusicForm::TurnViewAndRepeat(TViewTurn turn, bool inLists, const TDbId& view, bool scroll,
                                          TMusicListViewEx* pane, const std::function<void()>& repeat) {
    if (m_StepViewTurned) {
        DWriteLn("[Step] the shown view marks no playing entry; the step ends");
        return;
    }
    auto listAUnmarked = [this, turn] {
        if (HasActiveGroup(m_ListViewA))
            return false;
        return turn == TViewTurn::TvThenPcListA || !m_ListViewB || m_ActiveListView != m_ListViewB->List();
    };
    if (turn == TViewTurn::Presentation) {
        if (m_PresentationMode == 1)
            ShowViewInPaneTv(inLists, view, scroll, pane);
        else
            ShowViewInPanePc(inLists, view, scroll, pane);
    } else {
        ShowViewInPaneTv(inLists, view, scroll, pane);
        if (listAUnmarked()) {
            ShowViewInPanePc(inLists, view, scroll, pane);
            Platform::Clock().Sleep(ViewTurnPauseMs);
        }
    }
    m_StepViewTurned = true;
    TScopeExit lower([this] { m_StepViewTurned = false; });
    repeat();
}

// ---- group steps ----

void TVirtualMusicForm::PlayNextGroup(bool inLists, bool collapseOld, bool expandNew, bool keepFileCentred,
                                      bool scroll, bool animate) {
    StepGroup({inLists, collapseOld, expandNew, keepFileCentred, false, scroll, animate, true});
}

void TVirtualMusicForm::PlayPreviousGroup(bool inLists, bool collapseOld, bool expandNew, bool fromEnd,
                                          bool scroll, bool animate) {
    StepGroup({inLists, collapseOld, expandNew, false, fromEnd, scroll, animate, false});
}

void TVirtualMusicForm::PlayNextGroupDefault(bool inLists, bool collapseOld, bool expandNew,
                                             bool keepFileCentred, bool scroll, bool animate, int32_t, bool) {
    PlayNextGroup(inLists, collapseOld, expandNew, keepFileCentred, scroll, animate);
}

void TVirtualMusicForm::PlayPreviousGroupDefault(bool inLists, bool collapseOld, bool expandNew, bool fromEnd,
                                                 bool scroll, bool animate, int32_t, bool) {
    PlayPreviousGroup(inLists, collapseOld, expandNew, fromEnd, scroll, animate);
}

void TVirtualMusicForm::StepGroup(const TGroupStep& step) {
    if (!m_ActiveListView) {
        TMusicListViewEx* pane = m_ListViewB && m_ListViewB->List()->IsFocused() ? m_ListViewB : m_ListViewA;
        if (!pane)
            return;
        SetActiveListView(pane->List());
    }
    TMusicListView* list = m_ActiveListView;
    const bool unmarked = step.InLists && !list->ActiveGroupItem;
    if (list->IsEmpty() && !unmarked) {
        ResetPlayingView();
        return;
    }
    if (unmarked && !(m_ListViewB && list == m_ListViewB->List())) {
        const TDbId view =
            m_CurrentPosition.IsRoot() ? TDbId(FolderViewId, -1, -1) : ViewOf(m_CurrentPosition);
        TMusicListViewEx* pane = FindListViewOf(list);
        const bool mayTurn = step.Forward ? PaneHoldsView(pane, view.ViewId) || CanShowForeignView()
                                          : CanShowPositionView(step.InLists);
        if (mayTurn && pane) {
            // The repeat marks the list again only when the position is an
            // entry.
            const bool inLists = !m_CurrentPosition.IsRoot();
            TurnViewAndRepeat(
                step.Forward ? TViewTurn::TvThenPc : TViewTurn::TvThenPcListA, unmarked, view, step.Scroll,
                pane, [this, step, inLists] {
                    if (step.Forward)
                        PlayNextGroupDefault(inLists, step.CollapseOld, step.ExpandNew, step.KeepFileCentred,
                                             step.Scroll, step.Animate, m_StepLevel, false);
                    else
                        PlayPreviousGroupDefault(inLists, step.CollapseOld, step.ExpandNew, step.FromEnd,
                                                 step.Scroll, step.Animate, m_StepLevel, false);
                });
            return;
        }
    }

    const int32_t count = list->GetCount();
    int32_t start =
        list->ActiveGroupItem ? list->IndexOf(list->ActiveGroupItem) : (step.Forward ? count - 1 : 0);
    if (start < 0 || start >= count)
        return;
    bool closed = false;
    TMusicListViewItem* item = FindStepGroup(list, start, step.Forward, closed);
    if (!item)
        return;
    if (IsBeforeFirstGroup(item->DbId())) {
        ResetPlayingView();
        return;
    }
    EnterStepGroup(step, item, list->GetItem(start), closed);
}

TMusicListViewItem* TVirtualMusicForm::FindStepGroup(TMusicListView* list, int32_t start, bool forward,
                                                     bool& closed) {
    const int32_t count = list->GetCount();
    TMusicListViewItem* last = nullptr;
    int32_t index = start;
    for (int32_t examined = 0; examined < count; ++examined) {
        if (forward) {
            index = index + 1 >= count ? 0 : index + 1;
            // In PC presentation the root position does not start at a
            // leading target row.
            if (index == 0 && m_CurrentPosition.IsRoot() && count > 1 && m_PresentationMode == 0 &&
                IsKind4(list->GetItem(0)))
                index = 1;
            while (IsKind4(list->GetItem(index)))
                if (++index >= count)
                    return nullptr;
        } else {
            index = index - 1 < 0 ? count - 1 : index - 1;
            if (IsKind4(list->GetItem(index))) {
                index = count - 1;
                if (IsKind4(list->GetItem(index)))
                    continue;
            }
        }
        TMusicListViewItem* item = list->GetItem(index);
        last = item;
        closed = !item->HasChildContainer();
        if (!closed) {
            if (!item->IsChildListEmpty())
                return item;
            continue;
        }
        m_CurrentGroup = item->DbId();
        GetGroupEntries(m_CurrentGroup, m_GroupEntries);
        if (m_GroupEntries.Count() > 0)
            return item;
    }
    return last;
}

void TVirtualMusicForm::EnterStepGroup(const TGroupStep& step, TMusicListViewItem* item,
                                       TMusicListViewItem* old, bool closed) {
    TMusicListView* list = item->ListView();
    const EScrollMotion motion = MotionOf(step.Animate);
    const bool fromEnd = !step.Forward && step.FromEnd;
    auto entryChild = [fromEnd](TMusicListViewItem* group) {
        return fromEnd ? group->GetLastChild() : group->GetChild(0);
    };
    auto open = [&] {
        RefreshListView(item);
        if (fromEnd)
            item->ExpandKeepingBelow(motion);
        else
            item->Expand(motion);
    };
    list->BeginItemUpdate();
    TScopeExit endUpdate([list] { list->EndItemUpdate(TMusicListView::NoAnchor); });

    if (item == old) {
        if (step.ExpandNew && !item->HasChildContainer()) {
            if (item->DbId().ViewId == RootEntriesViewId)
                return;
            open();
        }
        if (step.Scroll && item->GetChildCount() > 0) {
            if (item->GetChildCount() == 1 && item->GetChild(0)->Empty())
                return;
            entryChild(item)->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, motion);
        }
    } else {
        list->BeginLayout();
        TScopeExit endLayout([list] { list->EndLayout(); });
        if (step.CollapseOld && old && old->HasChildContainer()) {
            TMusicListViewItem* file = list->ActiveFileItem;
            if (step.Forward && step.KeepFileCentred) {
                if (step.Scroll && file && file->GetParentItem() == old)
                    file->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, motion);
                old->FoldKeepingBelow(motion, 0);
            } else {
                if (!step.Forward)
                    UpdateListItem(old);
                if (step.Scroll)
                    old->ScrollToEx(FoldPlace(list), TPoint{0, 0}, EFollowCursor::No, motion,
                                    EHeaderRule::Allowed);
                old->Fold(motion);
            }
            old->Collapse();
        }
        if (!item->HasChildContainer()) {
            if (step.Scroll) {
                if (step.ExpandNew)
                    item->ScrollToEx(FoldPlace(list), TPoint{0, 0}, EFollowCursor::No, motion,
                                     EHeaderRule::Allowed);
                else
                    item->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, motion);
            }
            ClearPlayingMarkers(list);
            item->SetActive(true);
            if (step.ExpandNew)
                open();
        } else if (item->GetChildCount() > 0 && step.Scroll) {
            entryChild(item)->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, motion);
        }
    }

    if (closed) {
        const int32_t count = m_GroupEntries.Count();
        if (count == 0)
            ResetPlayingView();
        else if (fromEnd)
            PlayGroupEntry(m_GroupEntries[count - 1], count, item);
        else
            PlayGroupEntry(m_GroupEntries[0], 1, item);
        return;
    }
    if (item->IsChildListEmpty()) {
        ResetPlayingView();
        return;
    }
    TMusicListViewItem* child = entryChild(item);
    const TDbId entry = child->DbId();
    if (IsPlainFile(entry)) {
        PlayListItem(child, {.Mode = 0, .Animate = step.Animate});
    } else if (IsColourListEntry(entry)) {
        PlayColourListEntry(entry, false);
    } else {
        StartGroupAtPath(m_StartPath);
        if (!step.Forward)
            AfterStartGroupAtPath();
    }
}

// ---- random group ----

void TVirtualMusicForm::PlayRandomGroup(bool inLists, bool foldGroups, bool scroll, bool animate, bool passOn,
                                        bool groupJump) {
    if (!IsRandomPlayOn() || !m_RandomPlay)
        return;
    if (!groupJump) {
        PlayNextEntry(inLists, false, foldGroups, false, true, scroll, animate, true);
        return;
    }
    TMusicListView* list = m_ActiveListView;
    if (!list) {
        ResetPlayingView();
        return;
    }
    if (inLists && !list->ActiveGroupItem && list->ContentDbId.ViewId != m_CurrentPosition.ViewId &&
        !(m_ListViewB && list == m_ListViewB->List())) {
        const TDbId view =
            m_CurrentPosition.IsRoot() ? TDbId(FolderViewId, -1, -1) : ViewOf(m_CurrentPosition);
        TMusicListViewEx* pane = FindListViewOf(list);
        if (pane && (PaneHoldsView(pane, view.ViewId) || CanShowForeignView())) {
            TurnViewAndRepeat(TViewTurn::TvThenPc, inLists, view, scroll, pane, [=, this] {
                PlayRandomGroup(inLists, foldGroups, scroll, animate, passOn, groupJump);
            });
            return;
        }
    }
    const TDbId picked = m_RandomPlay->PickRandomEntry(m_CurrentPosition, TRandomScope::WholeCollection);
    const int32_t index = picked.IsFile() ? list->IndexOfDbId(GroupOf(picked)) : -1;
    if (index < 0) {
        ResetPlayingView();
        return;
    }
    TMusicListViewItem* item = list->GetItem(index);
    m_CurrentGroup = item->DbId();
    GetGroupEntries(m_CurrentGroup, m_GroupEntries);
    if (IsBeforeFirstGroup(item->DbId())) {
        ResetPlayingView();
        return;
    }
    EnterStepGroup({inLists, foldGroups, foldGroups, false, false, scroll, animate, true}, item,
                   list->ActiveGroupItem, !item->HasChildContainer());
}
