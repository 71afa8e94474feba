// The triangle tab on the X11 backend under a private Xvfb: the server shows
// the triangle and the desktop beside its sides, and a real click on it is a
// click. The picture is kept in the build tree (bin/TriangleFormX11.bmp).

#include <string>
#include <vector>

#include "../Platform/Windowing/XvfbServer.h"
#include "Graphics/TriangleFormUnit.h"
#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/X11Backend.h"
#include "Screenshot.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

class TClicks : public TObject {
public:
    void Click(TObject*) { ++Count; }
    int Count = 0;
};

class TriangleFormX11Test : public KivTest {};

TEST_F(TriangleFormX11Test, TheServerShowsTheTriangleAndTheDesktopBesideIt) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    const Platform::Gdi::COLORREF rootColour = Platform::Gdi::RGB(0, 160, 0);
    ASSERT_TRUE(X11SetRootColour(*backend, rootColour));
    {
        TClicks clicks;
        auto* form = new TTriangleForm(nullptr);
        form->OnClick = TNotifyEvent::Bind(&clicks, &TClicks::Click);
        form->SetBounds(0, 200, 40, 80);
        form->ShowTriangle(TAnimate::No);
        ASSERT_TRUE(form->Visible());
        ASSERT_TRUE(X11WaitMapped(*backend, *form->Window(), 5000));
        PumpMessages();

        std::vector<uint32_t> screen;
        ASSERT_TRUE(X11CaptureScreen(*backend, RECT{0, 200, 40, 280}, screen));
        ASSERT_EQ(screen.size(), 40u * 80u);
        auto at = [&](int32_t x, int32_t y) { return screen[size_t(y) * 40 + size_t(x)]; };
        struct TProbe {
            int32_t X, Y;
            bool Inside;
        };
        for (const TProbe p : {TProbe{5, 40, true}, TProbe{30, 40, true}, TProbe{10, 20, true},
                               TProbe{35, 5, false}, TProbe{30, 75, false}, TProbe{39, 1, false}})
            EXPECT_EQ(at(p.X, p.Y) == rootColour, !p.Inside) << p.X << "," << p.Y;
        EXPECT_EQ(at(5, 40), 0u) << "black inside";
        std::string bmp = KivTestSupport::BmpOf(screen, 40, 80);
        int error = 0;
        EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/TriangleFormX11.bmp", bmp.data(),
                                            bmp.size(), &error))
            << error;

        ASSERT_TRUE(X11FakeClick(*backend, *form->Window(), 5, 40));
        EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
            X11WaitMapped(*backend, *form->Window(), 20);
            return clicks.Count == 1;
        }));
        TObject::Free(form);
    }
    SetBackend(nullptr);
}

}  // namespace
