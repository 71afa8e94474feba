#pragma once
// The panel that carries the browser form's list panes side by side: it is
// always as wide as its visible children together, so the form can centre it.
// Thread: main thread.

#include "Graphics/KivBitmap.h"

class TMusicViewPanel : public TKivBitmap {
public:
    explicit TMusicViewPanel(TKivObjects* objects = nullptr) : TKivBitmap(objects) {}

    // Takes the width of the visible children (unless alignment is disabled),
    // then aligns them as any node does.
    void AlignChildren() override;

private:
    bool m_InAlign = false;
};
