// KivTray as the user meets it, every party a real process: the program on
// a private X display with a tray manager, a private message bus standing in
// for the desktop's buses, the centre simulator on the test's share (E:), a
// photo browser handing over its pairs, and the player that the tray closes.
// Also: connected and idle, the tray's main loop stays asleep.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../Platform/Windowing/XvfbServer.h"
#include "ChildProcess.h"
#include "KivMediaCommunication/KivLinkPresence.h"
#include "KivMediaCommunication/KivLinkShare.h"
#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Process.h"
#include "PrivateBus.h"
#include "Screenshot.h"
#include "Wait.h"

// Xlib last: its macros (None, Bool, Status) clash with the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "FakeTrayManager.h"

using KivTestSupport::OutcomeBoundMs;
using KivTestSupport::ReadFile;
using KivTestSupport::TChildProcess;
using KivTestSupport::WaitUntil;
using KivTestSupport::WriteFile;

namespace {

constexpr TChildProcess::TOptions Quiet{.PipeStdin = false, .PipeStdout = false, .QuietStderr = false};

class KivTrayEndToEndTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        // Neither the desktop's buses nor its display: only what the test made.
        unsetenv("DISPLAY");
        m_Bus = std::make_unique<KivTestSupport::TPrivateBus>(Root());
        ASSERT_TRUE(m_Bus->Available()) << m_Bus->Why();
        setenv("DBUS_SESSION_BUS_ADDRESS", m_Bus->Address().c_str(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", m_Bus->Address().c_str(), 1);
        std::filesystem::create_directories(Share() + "/Photo");
        std::filesystem::create_directories(DriveC() + "/pc");
        // Where the suite keeps its databases, the tray's sync database too.
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Arvelon\\KivPlayer", true));
        registry.WriteString("Database", "C:\\KivMediaDatabase");
    }
    void TearDown() override {
        m_Processes.clear();
        m_Bus.reset();
        KivTest::TearDown();
    }

    std::string Share() const { return DriveE() + "/zq-share"; }
    TChildProcess& Start(std::vector<std::string> argv, TChildProcess::TOptions options = {}) {
        m_Processes.push_back(std::make_unique<TChildProcess>(argv, options));
        return *m_Processes.back();
    }
    TChildProcess& StartPeer(const std::string& name) {
        TChildProcess& peer = Start({KIV_TRAY_BUS_PEER, name});
        EXPECT_EQ(peer.ReadLine(), "ready") << name;
        return peer;
    }
    TChildProcess& StartCentre() {
        TChildProcess& centre = Start({KIV_CENTRE_SIM, "--share", Share(), "--watch", "PhotoFileCollection"});
        EXPECT_NE(centre.WaitForLine("ready"), "");
        return centre;
    }
    // Sends a command and answers its reply: the first line that holds
    // prefix (what the process reported meanwhile is read over).
    static std::string Answer(TChildProcess& process, const std::string& command, const std::string& prefix) {
        process.Send(command);
        return process.WaitForLine(prefix);
    }
    bool Holds(const std::string& path, const std::string& content) {
        return WaitUntil([&] { return KivTestSupport::FileExists(path) && ReadFile(path) == content; });
    }

    std::unique_ptr<KivTestSupport::TPrivateBus> m_Bus;
    // Ended in reverse order of their start (the destructor kills what still runs).
    std::vector<std::unique_ptr<TChildProcess>> m_Processes;
};

// The icon docked into the tray manager and the menu its right click opens,
// as the server shows them: kept as <build>/bin/KivTrayEndToEnd.bmp.
struct TTrayPicture {
    bool IconDrawn = false;
    bool MenuShown = false;
    bool MenuDrawn = false;
    bool Saved = false;
};

::Window MenuAt(Display* display, int x, int y, ::Window except, XWindowAttributes& found) {
    ::Window root = DefaultRootWindow(display), parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window result = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (children[i] == except || !XGetWindowAttributes(display, children[i], &a) ||
            a.map_state != IsViewable || a.width < 40)
            continue;
        if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) {
            result = children[i];
            found = a;
        }
    }
    if (children)
        XFree(children);
    return result;
}

TTrayPicture RightClickAndCapture(Display* display, KivTestSupport::TFakeTrayManager& manager) {
    TTrayPicture picture;
    const ::Window icon = manager.Docked;
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.window = icon;
        event.xbutton.button = Button3;
        event.xbutton.x_root = 110;
        event.xbutton.y_root = 111;
        XSendEvent(display, icon, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XFlush(display);
    XWindowAttributes menu{};
    picture.MenuShown = WaitUntil([&] {
        manager.Poll();
        return MenuAt(display, 112, 113, manager.Window(), menu) != 0;
    });
    // The windows paint once the server exposed them: look until both show
    // more than a background.
    const int left = 100, top = 100;
    const int width = std::max(22, picture.MenuShown ? menu.x + menu.width - left : 22);
    const int height = std::max(22, picture.MenuShown ? menu.y + menu.height - top : 22);
    std::vector<uint32_t> pixels;
    WaitUntil([&] {
        manager.Poll();
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        pixels.clear();
        std::set<uint32_t> iconColours, menuColours;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t rgb = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
                pixels.push_back(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
                if (x < 22 && y < 22)
                    iconColours.insert(rgb);
                else if (left + x >= menu.x && top + y >= menu.y)
                    menuColours.insert(rgb);
            }
        XDestroyImage(image);
        picture.IconDrawn = iconColours.size() > 2;
        picture.MenuDrawn = menuColours.size() > 2;
        return picture.IconDrawn && (picture.MenuDrawn || !picture.MenuShown);
    });
    const std::string bmp = KivTestSupport::BmpOf(pixels, width, height);
    int error = 0;
    picture.Saved = Platform::SafeWriteFile(Platform::ExecutableFolder() + "/KivTrayEndToEnd.bmp", bmp.data(),
                                            bmp.size(), &error);
    return picture;
}

// The main thread's voluntary context switches: each time its loop slept in
// poll and was woken again (the share lives on a RAM disk in that test, so
// no file write blocks it).
long MainThreadSleeps(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::strtol(line.c_str() + 24, nullptr, 10);
    return -1;
}

}  // namespace

TEST_F(KivTrayEndToEndTest, ConnectsCopiesBothWaysShowsItsIconAndSaysGoodbye) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    // Closed after the manager has gone, whichever way the test ends.
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(server.Display().c_str()),
                                                                 XCloseDisplay);
    ASSERT_NE(connection, nullptr);
    Display* display = connection.get();
    KivTestSupport::TFakeTrayManager manager(display);
    setenv("DISPLAY", server.Display().c_str(), 1);
    unsetenv("KIV_WINDOWING");

    // The files: a.jpg only on the PC; b.jpg and c.jpg alike on both sides.
    const std::string pc = DriveC() + "/pc/", device = Share() + "/Photo/";
    WriteFile(pc + "a.jpg", "a, taken on the PC");
    for (const char* name : {"b.jpg", "c.jpg"}) {
        WriteFile(pc + name, std::string("the first ") + name);
        WriteFile(device + name, std::string("the first ") + name);
    }
    TChildProcess& player = StartPeer("Velmor");
    TChildProcess& photo = StartPeer("VaZozur");

    // The tray comes up before the centre: it keeps looking, while the photo
    // browser hands it the pairs.
    TChildProcess& tray = Start({KIV_TRAY_PROGRAM}, Quiet);
    ASSERT_TRUE(WaitUntil([&] {
        manager.Poll();
        return manager.Docked != 0;
    })) << "the icon docks into the tray";
    ASSERT_EQ(Answer(photo, "wait-tray", "tray "), "tray attached");
    std::string batch = "batch";
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        batch += std::string(" C:\\pc\\") + name + " E:\\zq-share\\Photo\\" + name;
    ASSERT_EQ(Answer(photo, batch, "batch "), "batch 0");

    // The centre appears: the tray connects and syncs; the PC's new file goes
    // to the share, and both the centre and the browser hear that it did.
    TChildProcess& centre = StartCentre();
    ASSERT_NE(centre.WaitForLine("got ClientConnected"), "");
    ASSERT_NE(player.WaitForLine("got KivLinkMediaConnection"), "");
    ASSERT_NE(photo.WaitForLine("got ipcSynchronizationFinished"), "");
    ASSERT_NE(centre.WaitForLine("got PhotoFileCollection"), "");
    EXPECT_EQ(ReadFile(device + "a.jpg"), "a, taken on the PC");

    const TTrayPicture picture = RightClickAndCapture(display, manager);
    EXPECT_TRUE(picture.IconDrawn);
    EXPECT_TRUE(picture.MenuShown);
    EXPECT_TRUE(picture.MenuDrawn);
    EXPECT_TRUE(picture.Saved);

    // The browser changed b.jpg on the PC: the share gets it.
    WriteFile(pc + "b.jpg", "b, edited on the PC");
    ASSERT_EQ(Answer(photo, "changed C:\\pc\\b.jpg E:\\zq-share\\Photo\\b.jpg", "changed"), "changed");
    EXPECT_TRUE(Holds(device + "b.jpg", "b, edited on the PC"));
    ASSERT_NE(photo.WaitForLine("got ipcSynchronizationFinished"), "");
    ASSERT_NE(centre.WaitForLine("got PhotoFileCollection"), "");

    // The centre changed c.jpg and says so in its own name for the share: the
    // PC gets it.
    WriteFile(device + "c.jpg", "c, edited on the centre");
    ASSERT_EQ(Answer(centre, "send PhotoFileChanged E:\\ZQ-SHARE\\Photo\\c.jpg", "PhotoFileChanged"),
              "sent PhotoFileChanged");
    EXPECT_TRUE(Holds(pc + "c.jpg", "c, edited on the centre"));
    EXPECT_EQ(ReadFile(device + "c.jpg"), "c, edited on the centre");
    EXPECT_EQ(ReadFile(pc + "b.jpg"), "b, edited on the PC");

    // The session ends: goodbye to the centre, "Close" to the player, code 0.
    const uint64_t signalled = Platform::MonotonicTicks();
    tray.Signal(SIGTERM);
    ASSERT_TRUE(tray.Wait(OutcomeBoundMs));
    RecordProperty("exit_ms", static_cast<int>(Platform::MonotonicTicks() - signalled));
    EXPECT_EQ(tray.ExitCode(), 0);
    EXPECT_NE(centre.WaitForLine("got ClientDisconnected"), "");
    EXPECT_NE(player.WaitForLine("got Close"), "");
}

TEST_F(KivTrayEndToEndTest, ConnectedAndIdleItsMainLoopWakesAtMostOnceASecond) {
    // The share on a RAM disk: a beat's fsync never puts the loop to sleep.
    std::string ram = "/dev/shm/kivtray-XXXXXX";
    if (!std::filesystem::is_directory("/dev/shm") || !mkdtemp(ram.data()))
        GTEST_SKIP() << "no RAM disk at /dev/shm";
    struct TRemove {
        std::string Path;
        ~TRemove() { KivTestSupport::RemoveTree(Path); }
    } remove{ram};
    setenv("KIV_DRIVES", ("C=" + DriveC() + ";E=" + ram).c_str(), 1);
    const std::string share = ram + "/zq-share";
    std::filesystem::create_directories(share);

    TChildProcess& player = StartPeer("Velmor");
    TChildProcess& centre = Start({KIV_CENTRE_SIM, "--share", share});
    ASSERT_NE(centre.WaitForLine("ready"), "");
    TChildProcess& tray = Start({KIV_TRAY_PROGRAM, "HIDDEN"}, Quiet);
    ASSERT_NE(player.WaitForLine("got KivLinkMediaConnection"), "");

    // Ten of the tray's own heartbeats (one a second) frame the measure.
    TKivLinkShare link(share);
    const std::string pcName = KivLinkPcPresenceName();
    auto beats = [&] {
        TKivLinkPresence presence;
        return link.ReadPresence(pcName, presence) ? presence.Sequence : 0;
    };
    uint64_t first = 0;
    ASSERT_TRUE(WaitUntil([&] { return (first = beats()) > 2; }));
    // On a loaded machine late start-up work can reach into a window, so the
    // loop has three windows to show it settled; a loop that polls wakes many
    // times a second and fails every one.
    long wakeUps = 0, seconds = 0;
    for (int window = 0; window < 3; ++window) {
        const long before = MainThreadSleeps(tray.Pid());
        ASSERT_GE(before, 0);
        first = beats();
        uint64_t last = first;
        ASSERT_TRUE(WaitUntil([&] { return (last = beats()) >= first + 10; }, 4 * OutcomeBoundMs));
        wakeUps = MainThreadSleeps(tray.Pid()) - before;
        seconds = static_cast<long>(last - first);
        if (wakeUps <= seconds + 1)
            break;
    }
    RecordProperty("wake_ups", static_cast<int>(wakeUps));
    EXPECT_LE(wakeUps, seconds + 1) << wakeUps << " wake-ups in " << seconds << " beats";
}
