// The XEmbed backend under a private Xvfb with a fake tray manager of the
// test's own owning _NET_SYSTEM_TRAY_S0: the dock request, clicks, a manager
// that restarts, and a picture of the docked icon kept in the build tree.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/TrayArea.h"
#include "Screenshot.h"
#include "Wait.h"
#include "XvfbServer.h"

// Xlib last: its macros (None, Bool, Status) clash with the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "FakeTrayManager.h"

using namespace Platform::Windowing;
using KivTestSupport::TFakeTrayManager;

namespace {

class TRecordingListener : public TTrayListener {
public:
    void TrayClick(uint32_t, TTrayClick click, POINT screen) override {
        const char* names[] = {"left", "double", "right"};
        Events.push_back(std::string(names[int(click)]) + " " + std::to_string(screen.x) + "," +
                         std::to_string(screen.y));
    }
    void TrayRestarted() override {
        if (OnRestart)
            OnRestart();
    }
    std::vector<std::string> Events;
    std::function<void()> OnRestart;
};

class XEmbedTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        if (!m_Server.Available())
            GTEST_SKIP() << m_Server.Why();
        m_Display = XOpenDisplay(m_Server.Display().c_str());
        ASSERT_NE(m_Display, nullptr);
        m_Options.Display = m_Server.Display();
    }
    void TearDown() override {
        m_Area.reset();
        m_Manager.reset();
        if (m_Display)
            XCloseDisplay(m_Display);
        KivTest::TearDown();
    }
    bool PumpUntil(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            if (m_Manager)
                m_Manager->Poll();
            return condition();
        });
    }
    static TTrayIconData Data() {
        TTrayIconData data;
        data.Id = 1;
        data.Icon = TTrayImage{16, 16, std::vector<uint32_t>(256, 0xFFFF3200)};
        for (int i = 0; i < 16; ++i) data.Icon.Pixels[size_t(i) * 16 + size_t(i)] = 0xFF00FF00;
        data.Tip = "KivTray";
        data.Title = "KivTray";
        return data;
    }
    void Button(::Window window, int type, unsigned button, ::Time time) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.window = window;
        event.xbutton.button = button;
        event.xbutton.time = time;
        event.xbutton.x_root = 110;
        event.xbutton.y_root = 111;
        XSendEvent(m_Display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &event);
        XFlush(m_Display);
    }
    // 0x00RRGGBB of a pixel of window as the server shows it.
    uint32_t PixelOf(::Window window, int x, int y) {
        XImage* image = XGetImage(m_Display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFFFF;
        const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    TXvfbServer m_Server;
    Display* m_Display = nullptr;
    TTrayOptions m_Options;
    TRecordingListener m_Listener;
    std::unique_ptr<TFakeTrayManager> m_Manager;
    std::unique_ptr<TTrayArea> m_Area;
};

TEST_F(XEmbedTest, DocksDrawsAndReportsClicks) {
    m_Manager = std::make_unique<TFakeTrayManager>(m_Display);
    m_Area = CreateXEmbedTrayArea(m_Listener, m_Options);
    ASSERT_NE(m_Area, nullptr);
    EXPECT_STREQ(m_Area->Name(), "XEmbed");
    ASSERT_TRUE(m_Area->Add(Data()));
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->Docked != 0; }));
    const ::Window icon = m_Manager->Docked;

    // The icon centred in the manager's 22 x 22 cell: red with a green diagonal.
    ASSERT_TRUE(PumpUntil([&] { return PixelOf(icon, 4, 3) == 0xFF3200; }));
    EXPECT_EQ(PixelOf(icon, 3, 3), 0x00FF00u);
    std::vector<uint32_t> shot;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x) {
            const uint32_t rgb = PixelOf(icon, x, y);
            shot.push_back(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));  // 0x00BBGGRR
        }
    const std::string bmp = KivTestSupport::BmpOf(shot, 22, 22);
    int error = 0;
    EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/TrayIconXEmbed.bmp", bmp.data(),
                                        bmp.size(), &error));

    Button(icon, ButtonPress, Button1, 1000);
    Button(icon, ButtonRelease, Button1, 1050);
    Button(icon, ButtonPress, Button1, 1200);  // within the double-click time
    Button(icon, ButtonRelease, Button1, 1250);
    Button(icon, ButtonPress, Button3, 5000);
    Button(icon, ButtonRelease, Button3, 5050);
    ASSERT_TRUE(PumpUntil([&] { return m_Listener.Events.size() == 4; }));
    EXPECT_EQ(m_Listener.Events,
              (std::vector<std::string>{"left 110,111", "double 110,111", "left 110,111", "right 110,111"}));
}

TEST_F(XEmbedTest, ARestartedManagerGetsTheIconAgain) {
    m_Area = CreateXEmbedTrayArea(m_Listener, m_Options);
    ASSERT_NE(m_Area, nullptr);
    EXPECT_FALSE(m_Area->Add(Data())) << "no manager yet";

    int restarts = 0;
    m_Listener.OnRestart = [&] {
        ++restarts;
        m_Area->Delete(1);
        m_Area->Add(Data());
    };
    m_Manager = std::make_unique<TFakeTrayManager>(m_Display);
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->Docked != 0; }));

    m_Manager.reset();
    m_Manager = std::make_unique<TFakeTrayManager>(m_Display);
    ASSERT_TRUE(PumpUntil([&] { return m_Manager->Docked != 0; }));
    EXPECT_EQ(restarts, 2);
}

}  // namespace
