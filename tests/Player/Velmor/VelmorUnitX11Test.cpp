// The panel on the X11 backend under a private Xvfb of 1280 x 800: it slides
// in on page 2 at the right edge and turns to page 3, and the server shows
// what the back buffer holds. The pictures are kept in the build tree
// (bin/VelmorPage2X11.bmp, bin/VelmorPage3X11.bmp).

#include <string>
#include <vector>

#include "../../Platform/Windowing/XvfbServer.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/X11Backend.h"
#include "Screenshot.h"
#include "VelmorFixture.h"
#include "Wait.h"

namespace W = Platform::Windowing;

namespace {

class VelmorX11Test : public VelmorTest {
protected:
    void SetUp() override {
        VelmorTest::SetUp();
        if (!m_Server.Available())
            GTEST_SKIP() << m_Server.Why();
        m_X11 = W::CreateX11Backend(m_Server.Display().c_str());
        ASSERT_TRUE(m_X11);
        W::SetBackend(m_X11.get());
    }
    void TearDown() override {
        FreePanel();
        VelmorTest::TearDown();
        m_X11.reset();
    }
    // The panel's window as the server shows it, kept as fileName; compared
    // with the back buffer's columns on the content's rows.
    int Shot(const std::string& fileName, std::vector<uint32_t>& pixels) {
        const W::RECT bounds = m_Host->PanelWindow().GetBoundsRect();
        EXPECT_TRUE(W::X11CaptureScreen(*m_X11, bounds, pixels));
        const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        const std::string bmp = KivTestSupport::BmpOf(pixels, width, height);
        int error = 0;
        EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/" + fileName, bmp.data(),
                                            bmp.size(), &error))
            << error;
        int differences = 0;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = m_Panel->BackBuffer().ScanLine(y);
            for (int32_t x = m_Panel->GetContentLeft(); x < width; ++x) {
                const uint32_t want =
                    uint32_t{row[x * 3]} << 16 | uint32_t{row[x * 3 + 1]} << 8 | row[x * 3 + 2];
                differences += pixels[size_t(y) * size_t(width) + size_t(x)] != want;
            }
        }
        return differences;
    }

    TXvfbServer m_Server{"1280x800x24"};
    std::unique_ptr<W::TBackend> m_X11;
};

TEST_F(VelmorX11Test, SlidesInOnPageTwoAtTheRightEdgeAndTurnsToPageThree) {
    TVelmor& panel = MakePanel();
    W::TWindow& window = m_Host->PanelWindow();
    ASSERT_TRUE(W::X11WaitMapped(*m_X11, window, 10000));
    EXPECT_EQ(panel.GetWindowLeft(), 1280 - 73);
    EXPECT_EQ(panel.GetPanelHeight(), 800);
    m_X11->SetCursorPos({1250, 300});
    panel.Start();
    EXPECT_TRUE(panel.GetShown());
    EXPECT_EQ(panel.GetPage(), 2);
    std::vector<uint32_t> pixels;
    // The server shows the back buffer once the requests have gone through.
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        W::PumpMessages();
        panel.Paint();
        return Shot("VelmorPage2X11.bmp", pixels) == 0;
    }));
    const std::vector<uint32_t> page2 = pixels;

    panel.SelectPage(3);
    EXPECT_EQ(panel.GetPage(), 3);
    EXPECT_GT(panel.TurnFrames(), 0);
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        W::PumpMessages();
        panel.Paint();
        return Shot("VelmorPage3X11.bmp", pixels) == 0;
    }));
    // The menu rows changed, the logo and the source column did not.
    const int32_t width = 73;
    const int32_t setupRow = (panel.ItemTop(panel.Keys().SourcesKey.get()) + 3) * width;
    EXPECT_NE(std::vector<uint32_t>(pixels.begin() + setupRow, pixels.begin() + setupRow + width),
              std::vector<uint32_t>(page2.begin() + setupRow, page2.begin() + setupRow + width));
    EXPECT_EQ(std::vector<uint32_t>(pixels.begin(), pixels.begin() + 20 * width),
              std::vector<uint32_t>(page2.begin(), page2.begin() + 20 * width));
}

}  // namespace
