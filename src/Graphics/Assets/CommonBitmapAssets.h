#pragma once
// Unit CommonBitmapAssets: the artwork both presentations share.
// CommonBitmaps (104 images: arrows, delete, hide/show, moving box, new,
// undo/redo, scroll bar, view animation, view next), CommonTVModeBitmaps
// (INSERTLEFT, INSERTUP) and CommonPCModeBitmaps (46: drag-insert frames,
// local/global switches).
//
// Thread: main thread.

#include "Platform/Classes/Component.h"

class TKivBitmaps;

class TCommonBitmapAssetsForm : public TComponent {
public:
    // Raises EResNotFound when a collection cannot be had.
    explicit TCommonBitmapAssetsForm(TComponent* owner);
    TKivBitmaps* CommonBitmaps() const { return m_CommonBitmaps; }
    TKivBitmaps* CommonTVModeBitmaps() const { return m_CommonTVModeBitmaps; }
    TKivBitmaps* CommonPCModeBitmaps() const { return m_CommonPCModeBitmaps; }

private:
    // Owned as components.
    TKivBitmaps* m_CommonBitmaps;
    TKivBitmaps* m_CommonTVModeBitmaps;
    TKivBitmaps* m_CommonPCModeBitmaps;
};
