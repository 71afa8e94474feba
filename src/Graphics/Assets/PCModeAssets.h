#pragma once
// Unit PCModeAssets: the data module of the PC presentation's icons.
// PcIcons (227 images): the list-view icons (47 x 47), flaps (32 x 47), the
// show and view buttons and the triangle marker, from the generated blob.
//
// Thread: main thread.

#include "Platform/Classes/Component.h"

class TKivBitmaps;

class TPCModeAssetsForm : public TComponent {
public:
    // Raises EResNotFound when the collection cannot be had.
    explicit TPCModeAssetsForm(TComponent* owner);
    TKivBitmaps* PcIcons() const { return m_PcIcons; }

private:
    TKivBitmaps* m_PcIcons;  // owned as a component
};
