#pragma once
// Unit TVModeAssets: the data module of the TV presentation's icons.
// TvIcons (137 images): the list-view icons (60 x 60), the show and view
// buttons and VIEWNAVROOTN; the TV flaps are added at run time by the
// graphics manager.
//
// Thread: main thread.

#include "Platform/Classes/Component.h"

class TKivBitmaps;

class TTVModeAssetsForm : public TComponent {
public:
    // Raises EResNotFound when the collection cannot be had.
    explicit TTVModeAssetsForm(TComponent* owner);
    TKivBitmaps* TvIcons() const { return m_TvIcons; }

private:
    TKivBitmaps* m_TvIcons;  // owned as a component
};
