#include "Photo/PhotoGUI/View/PhotoViewEx.h"

#include "Photo/PhotoGUI/View/PriorityManager.h"

TPhotoViewEx::~TPhotoViewEx() {
    if (GetParent())
        SetParent(nullptr);
    // C++ runs this body before the view's own teardown; the order does not
    // matter to the manager, which only needs to end disabled.
    PriorityManager().SetEnabled(false);
}

void TPhotoViewEx::SetViewMode(uint8_t mode) {
    TPhotoView::SetViewMode(mode);
    PriorityManager().SetEnabled(ViewMode() == uint8_t(TPhotoViewMode::Video));
}
