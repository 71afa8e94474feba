#pragma once
// Unit PhotoInfoViewEx: the photo info panel as the photo form makes it. When
// an editor of the panel closes, the keyboard focus goes back to the list view
// that had it when the editor opened (or list view A's list when none had
// it), 250 ms later on the host window's timer, and only when no list view of
// the form has the focus by then. At most one such restore is queued.
//
// The form is reached through IPhotoInfoFocusForm, which the photo form
// implements. Ownership: the form and the remembered list are not owned.
// Thread: main thread.

#include <cstdint>

#include "KivMediaCommunication/KivTimer.h"
#include "Photo/KivPhotoInfo/PhotoInfoView.h"

class TKivImage;

// The photo form's list views as the panel sees them.
class IPhotoInfoFocusForm {
public:
    virtual ~IPhotoInfoFocusForm() = default;
    // The form's list view that has the keyboard focus, or nullptr.
    virtual TObject* GetFocusedListView() = 0;
    // Gives the keyboard focus to listView's list; nullptr: list view A's.
    virtual void FocusListView(TObject* listView) = 0;
};

class TPhotoInfoViewEx : public TPhotoInfoView {
public:
    static constexpr int64_t RestoreDelayMs = 250;

    TPhotoInfoViewEx(TKivObjects* objects, IPhotoInfoPhotoView* photoView, IPhotoInfoFocusForm* form);
    ~TPhotoInfoViewEx() override;
    // The panel's own handling, then the restore at once; nothing is remembered after.
    void BeforeDestruction() override;

    void EditOpened(TObject* sender) override;
    void EditClosed(TObject* sender) override;
    void RestoreListFocus();

    TObject* SavedFocus() const { return m_SavedFocus; }
    bool RestoreQueued() const;

private:
    void RestoreDue(TObject* sender, int64_t time, intptr_t tag);
    void CancelRestore();

    IPhotoInfoFocusForm* m_Form;      // not owned
    TObject* m_SavedFocus = nullptr;  // not owned
    TKivTimer* m_QueuedOn = nullptr;  // the host's timer while a restore is queued
};
