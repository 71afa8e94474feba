#include "Photo/PhotoGUI/App/PhotoInfoViewEx.h"

#include "Graphics/KivImage.h"
#include "Platform/System/Clock.h"

TPhotoInfoViewEx::TPhotoInfoViewEx(TKivObjects* objects, IPhotoInfoPhotoView* photoView,
                                   IPhotoInfoFocusForm* form)
    : TPhotoInfoView(objects, photoView), m_Form(form) {}

TPhotoInfoViewEx::~TPhotoInfoViewEx() {
    CancelRestore();
}

void TPhotoInfoViewEx::BeforeDestruction() {
    TPhotoInfoView::BeforeDestruction();
    CancelRestore();
    RestoreListFocus();
    m_SavedFocus = nullptr;
}

bool TPhotoInfoViewEx::RestoreQueued() const {
    auto* self = const_cast<TPhotoInfoViewEx*>(this);
    return m_QueuedOn && m_QueuedOn->Contains(TKivTimerEvent::Bind(self, &TPhotoInfoViewEx::RestoreDue));
}

void TPhotoInfoViewEx::CancelRestore() {
    if (m_QueuedOn)
        m_QueuedOn->Remove(TKivTimerEvent::Bind(this, &TPhotoInfoViewEx::RestoreDue));
    m_QueuedOn = nullptr;
}

void TPhotoInfoViewEx::EditOpened(TObject*) {
    CancelRestore();
    if (TObject* focused = m_Form ? m_Form->GetFocusedListView() : nullptr)
        m_SavedFocus = focused;
}

void TPhotoInfoViewEx::EditClosed(TObject*) {
    auto* host = dynamic_cast<TKivImage*>(GetControl());
    if (!host)
        return;
    // One restore at a time: a later close moves it.
    CancelRestore();
    m_QueuedOn = host->GetTimer();
    m_QueuedOn->Add(nullptr, int64_t(Platform::Clock().Ticks()) + RestoreDelayMs,
                    TKivTimerEvent::Bind(this, &TPhotoInfoViewEx::RestoreDue), 0);
}

void TPhotoInfoViewEx::RestoreDue(TObject*, int64_t, intptr_t) {
    m_QueuedOn = nullptr;
    RestoreListFocus();
}

void TPhotoInfoViewEx::RestoreListFocus() {
    if (!m_Form || m_Form->GetFocusedListView())
        return;
    m_Form->FocusListView(m_SavedFocus);
}
