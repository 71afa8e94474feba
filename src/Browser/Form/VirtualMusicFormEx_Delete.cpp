// The extended browser form: deleting the selected entry after the
// confirmation pop-up.
//
// The rows and the paths of the files to delete are taken when the pop-up
// opens, so the answer deletes exactly what the user was asked about, even
// when the lists or the database changed while the question was up.

#include "Browser/Form/VirtualMusicFormEx.h"

#include <algorithm>

#include "Browser/Form/ScopeExit.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/ListView/PopUpDeleteForm.h"
#include "MediaLibrary/PlayerClassEx.h"

namespace W = Platform::Windowing;

bool TVirtualMusicFormEx::CanOfferDelete(TMusicListViewItem*& selected) {
    selected = nullptr;
    // Files are deleted through the model's copy manager; without one (no
    // share product) the question is never asked.
    if (!m_PlayerEx || !m_PlayerEx->FileCopyManager() || !m_StateHandler)
        return false;
    if (m_StateHandler->HasStates({stDeleteConfirm}) || m_DeleteWindow)
        return false;
    TMusicListView* list = GetFocusedList();
    if (!list || !list->SelectedItem)
        return false;
    const TDbId& entry = list->SelectedItem->DbId();
    if (!entry.IsFile() && !entry.IsGroup())
        return false;
    selected = list->SelectedItem;
    return true;
}

void TVirtualMusicFormEx::TakeDeleteTargets() {
    m_DeleteEntries.Clear();
    m_DeletePaths.clear();
    if (!m_PlayerEx)
        return;
    if (m_DeleteEntry.IsGroup())
        m_PlayerEx->GetChildren(m_DeleteEntry, m_DeleteEntries);
    else
        m_DeleteEntries.Add(m_DeleteEntry);
    TStringList paths;
    m_PlayerEx->GetFilePaths(m_DeleteEntry, paths);
    for (int i = 0; i < paths.Count(); ++i)
        if (!paths.Strings(i).empty())
            m_DeletePaths.push_back(paths.Strings(i));
}

void TVirtualMusicFormEx::OpenDeleteWindow(TMusicListViewItem* selected, EDeleteLayout layout) {
    m_DeleteEntry = selected->DbId();
    TakeDeleteTargets();
    m_StateHandler->SetStates({stDeleteConfirm}, false);
    const TDbId& entry = m_DeleteEntry;
    m_DeleteWindow = TPopUpDeleteWindow::CreateForMode(nullptr, layout);
    TPopUpDeleteForm* page = m_DeleteWindow->Page();
    if (layout == EDeleteLayout::Fixed) {
        page->TwoLineMessage = false;
        page->SetTexts(entry.IsGroup() || entry.Kind == 2 ? "Group" : "File", selected->GetCaption());
        m_DeleteWindow->SetPopupParent(this);
        return;
    }
    page->TwoLineMessage = true;
    m_DeleteWindow->SetPopupParent(this);
    const bool file = !entry.IsGroup() && entry.Kind != 2 && entry.Kind != 3 && entry.Kind != 4;
    page->SetTexts(file ? "File" : "Group", selected->GetCaption());
    m_DeleteWindow->UpdateLayout();
}

void TVirtualMusicFormEx::ConfirmDeleteGroup() {
    TMusicListViewItem* selected = nullptr;
    if (CanOfferDelete(selected))
        OpenDeleteWindow(selected, EDeleteLayout::Fixed);
}

void TVirtualMusicFormEx::ConfirmDeleteItems() {
    TMusicListViewItem* selected = nullptr;
    if (CanOfferDelete(selected))
        OpenDeleteWindow(selected, EDeleteLayout::Flexible);
}

void TVirtualMusicFormEx::ReleaseDeleteWindow() {
    if (m_StateHandler && m_StateHandler->HasStates({stDeleteConfirm}))
        m_StateHandler->ClearStates({stDeleteConfirm});
    FreeDeleteWindow();
}

void TVirtualMusicFormEx::FreeDeleteWindow() {
    m_DeleteEntries.Clear();
    m_DeletePaths.clear();
    if (TPopUpDeleteWindow* window = m_DeleteWindow) {
        m_DeleteWindow = nullptr;
        window->SetPopupParent(nullptr);
        TObject::Free(window);
    }
}

void TVirtualMusicFormEx::ExecuteDelete() {
    if (m_InDelete || !m_StateHandler || !m_StateHandler->HasStates({stDeleteConfirm}) || !m_DeleteWindow)
        return;
    m_InDelete = true;
    bool closeRequested = false;
    {
        TScopeExit release([&] {
            ReleaseDeleteWindow();
            m_InDelete = false;
            closeRequested = m_CloseAfterDelete;
            m_CloseAfterDelete = false;
            ResumeDeferredCopyTimers();
        });
        RunDelete();
    }
    // A close that came while the pop-up's hiding was painted goes out now
    // that nothing of the deletion is left on the stack.
    if (closeRequested)
        PostCloseRequest();
}

void TVirtualMusicFormEx::RunDelete() {
    TMusicListView* list = GetFocusedList();
    if (!list || !list->SelectedItem)
        return;
    m_DeleteWindow->Hide();
    Application().ProcessMessages();
    if (!m_DeleteWindow || !m_DeleteWindow->Page()->ConfirmButton->Active())
        return;
    if (!m_DeleteEntry.IsGroup() && !m_DeleteEntry.IsFile())
        return;
    list = GetFocusedList();
    if (!list)
        return;

    TDbIdList groups;
    AddGroupDbId(m_DeleteEntry, groups);
    const TDbIdList entries = m_DeleteEntries;
    const std::vector<std::string> paths = m_DeletePaths;
    TMusicListViewItem* selected = list->SelectedItem;
    const int32_t selectedIndex = selected ? list->IndexOf(selected) : -1;
    const int32_t selectedTop = selected ? selected->Top() + list->Panel()->Top() : 0;
    if (entries.Count() == 0)
        return;

    BeforeDelete(entries);
    const bool currentDeleted = entries.IndexOf(m_CurrentPosition, false) >= 0;
    if (currentDeleted) {
        CurrentEntryDeleting(m_CurrentPosition);
        if (m_DeleteEntry.IsGroup()) {
            if (list->GetCount() > 1) {
                PlayNextGroup(false, true, true, false, false, false);
            } else {
                m_CurrentPosition.Clear();
                m_CurrentGroup.Clear();
                ClearPlayerEntry();
            }
        } else {
            PlayNextEntry(false, true, false, false, false, false, false, false);
            if (m_CurrentPosition.FileId == m_DeleteEntry.FileId) {
                m_CurrentPosition.Clear();
                ClearPlayerEntry();
            }
        }
        CurrentEntryDeleted(m_CurrentPosition);
    }

    if (TFileCopyManager* manager = m_PlayerEx ? m_PlayerEx->FileCopyManager() : nullptr) {
        manager->BeginUpdate();
        TScopeExit end([manager] { manager->EndUpdate(); });
        // A deletion run: no progress dialog, failures kept in FailedDeletions.
        manager->QuietMode = true;
        for (const std::string& path : paths) manager->Add(path, fcoDelete);
    }
    m_PlayerEx->DeleteFiles(entries);
    SelectItem(TSelectRefresh::IfChanged);

    const int32_t view = entries[0].ViewId;
    for (TMusicListViewEx* pane : {m_ListViewA, m_ListViewB}) {
        if (!pane || !pane->List() || pane->List()->ContentDbId.ViewId != view)
            continue;
        ChangeList(pane, &groups);
        TMusicListView* shown = pane->List();
        if (currentDeleted && shown == list && selectedIndex >= 0 && shown->GetCount() > 0) {
            TMusicListViewItem* following = shown->GetItem(std::min(selectedIndex, shown->GetCount() - 1));
            shown->ScrollItemTo(following, selectedTop, EScrollMotion::Jump);
            if (shown->SelectedItem && shown->SelectedItem != following)
                shown->ScrollItemTo(shown->SelectedItem, selectedTop, EScrollMotion::Jump);
        }
    }
}

void TVirtualMusicFormEx::RelayoutDeleteWindow() {
    if (m_DeleteWindow)
        m_DeleteWindow->UpdateLayout();
}

void TVirtualMusicFormEx::CloseDeleteWindowIfShown() {
    if (m_StateHandler && m_StateHandler->HasStates({stDeleteConfirm}))
        RelayoutDeleteWindow();
}

void TVirtualMusicFormEx::WndProc(Platform::TMessage& message, bool& handled) {
    if (message.Msg == W::WM_CLOSE && m_InDelete) {
        handled = true;
        m_CloseAfterDelete = true;
        return;
    }
    TVirtualMusicForm::WndProc(message, handled);
}

// ---- hooks of the program's forms ----

void TVirtualMusicFormEx::BeforeDelete(const TDbIdList&) {}

void TVirtualMusicFormEx::CurrentEntryDeleting(const TDbId&) {}

void TVirtualMusicFormEx::CurrentEntryDeleted(const TDbId&) {}
