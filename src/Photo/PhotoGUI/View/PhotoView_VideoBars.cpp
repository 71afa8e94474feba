// The photo view's bars over a playing video: the footer (and in PC the
// header) move into the player's overlays while the bars are shown and back
// into the view's own bars when they hide.
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Photo/PhotoGUI/View/VideoPlayerEx.h"

void TPhotoView::UpdateVideoBarsTv() {
    TVideoPlayerEx* player = m_VideoPlayer;
    if (!player->StatusWindow()) {
        PutIn(m_Footer, m_FooterBar);
        return;
    }
    player->LayoutStatusWindow();
    if (player->StatusWindow()->Visible() == m_BarsShown)
        return;
    player->StatusWindow()->SetVisible(m_BarsShown);
    if (m_BarsShown) {
        PutIn(m_Footer, player->StatusBox());
        if (m_Footer->StatusMode() != 1)
            m_Footer->SetStatusMode(0);
    } else {
        PutIn(m_Footer, m_FooterBar);
        if (m_Footer->StatusMode() != 1)
            m_Footer->SetStatusMode(2);
    }
    PlaceVideoPanel(true);
}

void TPhotoView::UpdateVideoBarsPc() {
    TVideoPlayerEx* player = m_VideoPlayer;
    if (!player->TopBarWindow()) {
        PutIn(m_Footer, m_FooterBar);
        PutIn(m_PcHeader, m_HeaderBar);
        HideCursor(false);
        return;
    }
    LayoutBarWindows();
    if (player->BottomBarWindow()->Visible() == m_BarsShown)
        return;
    player->TopBarWindow()->SetVisible(m_BarsShown);
    player->BottomBarWindow()->SetVisible(m_BarsShown);
    if (m_BarsShown) {
        PutIn(m_PcHeader, player->TopBarRoot());
        PutIn(m_Footer, player->BottomBarRoot());
        // The mouse over a bar keeps it; leaving it starts the wait again.
        for (TKivBitmap* window : {player->TopBarWindow(), player->BottomBarWindow()}) {
            window->OnMouseInside = TKivNodeEvent::Bind(this, &TPhotoView::BarWindowMouseInside);
            window->OnMouseOutside = TKivNodeEvent::Bind(this, &TPhotoView::BarWindowMouseOutside);
        }
        player->BottomBarWindow()->OnMouseMove = TKivMouseEvent::Bind(this, &TPhotoView::BarWindowMouseMove);
        HideCursor(false);
    } else {
        PutIn(m_Footer, m_FooterBar);
        PutIn(m_PcHeader, m_HeaderBar);
        if (m_Footer->StatusMode() != 1)
            m_Footer->SetStatusMode(2);
        HideCursor(true);
    }
    PlaceVideoPanel(true);
}

void TPhotoView::LayoutBarWindows() {
    TVideoPlayerEx* player = m_VideoPlayer;
    if (!player || !player->TopBarWindow())
        return;
    // In the panel's parent (the control's root): just above and just below
    // the view, the size of its header and footer bars.
    int32_t x = 0, y = 0;
    if (TKivBitmap* root = ControlRoot(); root && root != this)
        GetOffsetTo(x, y, root);
    const int32_t headerHeight = m_HeaderBar->Height(), footerHeight = m_FooterBar->Height();
    player->TopBarWindow()->SetBounds(x, y - headerHeight, Width(), headerHeight);
    player->BottomBarWindow()->SetBounds(x, y + Height(), Width(), footerHeight);
}

void TPhotoView::BarWindowMouseInside(TObject*, TKivBitmap*) {
    CancelBarsTimer();
}

void TPhotoView::BarWindowMouseOutside(TObject*, TKivBitmap*) {
    ShowBars(true);
}

void TPhotoView::BarWindowMouseMove(TObject*, TShiftState, int32_t, int32_t) {
    CancelBarsTimer();
}
