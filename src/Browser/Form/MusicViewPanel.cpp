#include "Browser/Form/MusicViewPanel.h"

void TMusicViewPanel::AlignChildren() {
    if (!IsAlignDisabled() && !m_InAlign) {
        int32_t width = 0;
        for (int32_t i = 0; i < ChildCount(); ++i)
            if (Children(i)->Visible())
                width += Children(i)->Width();
        if (width != Width()) {
            // The new width aligns the children again; the flag keeps that
            // from recomputing the width while it is being set.
            m_InAlign = true;
            DisableAlign();
            SetWidth(width);
            ReleaseAlignLock();
            m_InAlign = false;
        }
    }
    TKivBitmap::AlignChildren();
}
