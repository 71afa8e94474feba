// The delete confirmation in an X11 window under a private Xvfb: borderless,
// centred on the screen, the server showing what the window composed. The
// picture is kept in the build tree (bin/DeletePopupX11.bmp) for a person to
// look at.

#include <string>

#include "../../Platform/Windowing/XvfbServer.h"
#include "Browser/ListView/PopUpDeleteForm.h"
#include "KivTest.h"
#include "Platform/Windowing/X11Backend.h"
#include "X11Screenshot.h"

using namespace Platform::Windowing;

namespace {

class PopUpDeleteFormX11Test : public KivTest {};

TEST_F(PopUpDeleteFormX11Test, ShowsCentredAsComposed) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        TPopUpDeleteWindow* popup = TPopUpDeleteWindow::CreateForMode(nullptr, EDeleteLayout::Flexible);
        popup->Page()->SetTexts("Group", "Holiday 2026");
        popup->UpdateLayout();
        ASSERT_TRUE(X11WaitMapped(*backend, *popup->Window(), 5000));
        PumpMessages();
        popup->Host()->Repaint();
        const int32_t width = GetDeletePopupWidth(), height = 190;

        TX11WindowFacts facts;
        ASSERT_TRUE(X11WindowFacts(*backend, *popup->Window(), facts));
        EXPECT_FALSE(facts.Decorated);
        const RECT screen = backend->GetScreenRect();
        EXPECT_EQ(facts.Bounds.left, (screen.right - screen.left - width) / 2);
        EXPECT_EQ(facts.Bounds.top, (screen.bottom - screen.top - height) / 2);
        EXPECT_EQ(facts.Bounds.right - facts.Bounds.left, width);

        const KivTestSupport::TX11Screenshot shot = KivTestSupport::TakeX11Screenshot(
            *backend, *popup->Window(), width, height, "DeletePopupX11.bmp");
        ASSERT_TRUE(shot.Captured);
        EXPECT_EQ(shot.Differences, 0) << "the server shows what was composed";
        EXPECT_TRUE(shot.Saved);
        EXPECT_EQ(shot.At(0, 0, width), TPopUpDeleteWindow::FrameColour);
        EXPECT_EQ(shot.At(width / 2, 100, width), TPopUpDeleteForm::PageColour);
        // The cancel button holds the focus look: white behind its caption.
        const TKivButton* cancel = popup->Page()->CancelButton;
        const TPoint at = cancel->PointToControl(TPoint{1, 1});
        EXPECT_EQ(shot.At(at.X, at.Y, width), TPopUpDeleteForm::FocusColour);
        TObject::Free(popup);
    }
    SetBackend(nullptr);
}

}  // namespace
