#pragma once
// Unit PhotoViewEx: TPhotoViewEx, the photo view as the photo and video form
// makes it: while the view is in its video mode the process's priority
// manager is enabled, so that list animations give the video the CPU.
//
// Ownership and thread: as TPhotoView.

#include "Photo/PhotoGUI/View/PhotoView.h"

class TPhotoViewEx : public TPhotoView {
public:
    using TPhotoView::TPhotoView;
    // Detaches from the parent and disables the manager (restoring the
    // normal priority); the view's own teardown follows.
    ~TPhotoViewEx() override;

    // The view's own behaviour, then the manager enabled exactly in mode 2.
    void SetViewMode(uint8_t mode) override;
};
