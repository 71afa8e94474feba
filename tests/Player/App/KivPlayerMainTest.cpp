// KivPlayer as the user starts it: real processes (KivPlayer, the KivTray it
// starts, a music source) under a private Xvfb with openbox as the window
// manager and a private session bus. Everything is read from outside: the
// bus's clients and properties, the X server's windows and properties, the
// registry store the processes share, exit codes. The screenshots of the
// panel are kept in the build tree (bin/KivPlayerPanel.bmp and, showing the
// volume, bin/KivPlayerPanelVolume.bmp). "System" runs on a mixer in
// KivPlayer's memory (KIV_AUDIO=null-mixer), so the volume keys move a level.

#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../Platform/Windowing/XvfbServer.h"
#include "../Peer/SourcePeerSet.h"
#include "ChildProcess.h"
#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/X11Backend.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Nodes/SourceRecords.h"
#include "Player/Nodes/SystemRecords.h"
#include "Player/Nodes/VelmorRecords.h"
#include "Player/Panel/ButtonAsset.h"
#include "Player/Panel/KivDib.h"
#include "Player/Panel/VelmorAssets.h"
#include "Player/Velmor/VelmorUnit.h"
#include "Screenshot.h"
#include "SharedIpc/KivIPC.h"
#include "SharedIpc/KivIpcClient.h"
#include "Wait.h"

// Last: Xlib's macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace W = Platform::Windowing;

namespace {

struct TDisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// The pids of the children of parent (KivTray under KivPlayer).
// Whether pixels (0x00BBGGRR, width columns) hold text as the panel's
// display draws it: the glyph run of the panel's font, each pixel within a
// small tolerance, anywhere in the picture.
bool ShowsText(const std::vector<uint32_t>& pixels, int32_t width, const std::string& text) {
    static const std::unique_ptr<TPanelAssets> assets = [] {
        Platform::Gdi::InstallTextEngine();
        return LoadPanelAssets();
    }();
    if (!assets || !assets->Font)
        return false;
    int32_t textWidth = 0, textHeight = 0;
    MeasureText(*assets->Font, text, textWidth, textHeight);
    if (textWidth <= 0 || textHeight <= 0)
        return false;
    TKivDib run;
    run.SetSize(textWidth, textHeight);
    run.FillRect(0, 0, textWidth, textHeight, 0);
    DrawText(run, *assets->Font, 0, text, 0);
    const int32_t height = static_cast<int32_t>(pixels.size()) / width;
    const auto close = [](uint32_t shown, const uint8_t* bgr) {
        const int d[3] = {int(shown >> 16 & 0xFF) - bgr[0], int(shown >> 8 & 0xFF) - bgr[1],
                          int(shown & 0xFF) - bgr[2]};
        return std::abs(d[0]) <= 2 && std::abs(d[1]) <= 2 && std::abs(d[2]) <= 2;
    };
    for (int32_t top = 0; top + textHeight <= height; ++top)
        for (int32_t left = 0; left + textWidth <= width; ++left) {
            bool match = true;
            for (int32_t y = 0; y < textHeight && match; ++y) {
                const uint8_t* row = run.Row(y);
                const uint32_t* shown = &pixels[size_t(top + y) * size_t(width) + size_t(left)];
                for (int32_t x = 0; x < textWidth && match; ++x) match = close(shown[x], row + 3 * x);
            }
            if (match)
                return true;
        }
    return false;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc)
        return children;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            children.push_back(pid);
    }
    closedir(proc);
    return children;
}

class KivPlayerMainTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        setenv("XDG_CONFIG_HOME", (Root() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root() + "/data").c_str(), 1);
        setenv("KIV_AUDIO", "null-mixer", 1);
        m_Server = std::make_unique<TXvfbServer>("1280x800x24");
        if (!m_Server->Available())
            GTEST_SKIP() << m_Server->Why();
        setenv("DISPLAY", m_Server->Display().c_str(), 1);
        // The programs started here use the X11 backend on this display.
        unsetenv("KIV_WINDOWING");
        m_Display.reset(XOpenDisplay(m_Server->Display().c_str()));
        ASSERT_TRUE(m_Display);
        m_Bus = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"},
            KivTestSupport::TChildProcess::TOptions{false, true, true});
        const std::string address = m_Bus->ReadLine(20000);
        ASSERT_EQ(address.rfind("unix:", 0), 0u) << address;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        m_Manager = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
            KivTestSupport::TChildProcess::TOptions{false, false, true});
        // Openbox is ready once it owns the window manager's selection.
        const Atom selection = XInternAtom(m_Display.get(), "WM_S0", False);
        ASSERT_TRUE(KivTestSupport::WaitUntil(
            [&] { return XGetSelectionOwner(m_Display.get(), selection) != None; }));
        m_X11 = W::CreateX11Backend(m_Server->Display().c_str());
        ASSERT_TRUE(m_X11);
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName("KivLinkPC");
        ASSERT_TRUE(m_Ipc->Open());
    }
    void TearDown() override {
        StopPlayer();
        m_Ipc.reset();
        m_Peers.reset();
        m_X11.reset();
        m_Display.reset();
        m_Manager.reset();
        m_Bus.reset();
        m_Server.reset();
        KivTest::TearDown();
    }
    void StartPlayer() {
        m_Player = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{KIV_PLAYER_PROGRAM},
            KivTestSupport::TChildProcess::TOptions{false, false, false});
    }
    // KivPlayer and the KivTray it started end: SIGTERM to each, by the pids
    // this test started (KivTray is KivPlayer's child).
    void StopPlayer() {
        if (!m_Player)
            return;
        for (pid_t tray : m_Trays) kill(tray, SIGTERM);
        m_Player->Signal(SIGTERM);
        if (!m_Player->Wait(20000))
            m_Player->Kill();
        for (pid_t tray : m_Trays) {
            KivTestSupport::WaitUntil([&] { return kill(tray, 0) != 0; });
            kill(tray, SIGKILL);
        }
        m_Trays.clear();
        m_Player.reset();
    }
    bool Attached(const char* name) { return m_Ipc->IsClientAttached(m_Ipc->NameToId(name)); }
    bool Pump(const std::function<bool()>& done) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return done();
        });
    }
    // KivPlayer is up: its nodes and KivTray on the bus.
    void WaitReady() {
        for (const char* name : {"Velmor", "SourceControl", "System", "Tray"})
            ASSERT_TRUE(Pump([&] { return Attached(name); })) << name;
        m_Trays = ChildrenOf(m_Player->Pid());
    }
    size_t Peer(const std::vector<std::string>& words) {
        if (!m_Peers)
            m_Peers = std::make_unique<TSourcePeerSet>(Root());
        bool ready = false;
        const size_t index = m_Peers->Start("KivLinkPC", words, &ready);
        EXPECT_TRUE(ready);
        return index;
    }
    std::string Report(size_t peer) const { return m_Peers->Report(peer); }
    // A property of another client copied into record when it has exactly that size.
    template <class T>
    T PropertyOf(const char* client, const char* name) {
        T record{};
        void* data = nullptr;
        uint32_t size = 0;
        if (m_Ipc->GetProperty(m_Ipc->NameToId(client), m_Ipc->NameToId(name), data, size) && data &&
            size == sizeof record)
            std::memcpy(&record, data, sizeof record);
        TKivIpc::FreeData(data);
        return record;
    }
    TVelmorGUI Gui() { return PropertyOf<TVelmorGUI>("Velmor", "GUI"); }
    TSystemSound Sound() { return PropertyOf<TSystemSound>("System", "Sound"); }
    // KivPlayer's main window by its class, below the window manager's frames.
    ::Window FindByClass(::Window w, const char* wanted) {
        XClassHint hint{};
        if (XGetClassHint(m_Display.get(), w, &hint)) {
            const bool match = hint.res_class && std::strcmp(hint.res_class, wanted) == 0;
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
            if (match)
                return w;
        }
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        ::Window found = 0;
        if (XQueryTree(m_Display.get(), w, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) found = FindByClass(children[i], wanted);
            if (children)
                XFree(children);
        }
        return found;
    }
    ::Window PlayerWindow() {
        ::Window found = 0;
        KivTestSupport::WaitUntil([&] {
            found = FindByClass(DefaultRootWindow(m_Display.get()), "TKivLinkApplication");
            return found != 0;
        });
        return found;
    }
    std::vector<long> Property(::Window w, const char* name) {
        std::vector<long> values;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_Display.get(), w, XInternAtom(m_Display.get(), name, False), 0, 64, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data && format == 32)
            values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data)
            XFree(data);
        return values;
    }
    // The pointer where the panel's content lies once it slid in: the panel
    // then stays in after its start, however late the test looks.
    void PointerOnStrip() {
        XWarpPointer(m_Display.get(), 0, DefaultRootWindow(m_Display.get()), 0, 0, 0, 0, 1270, 400);
        XSync(m_Display.get(), False);
    }
    void Focus(::Window w) {
        XSetInputFocus(m_Display.get(), w, RevertToParent, CurrentTime);
        XSync(m_Display.get(), False);
    }
    void Key(const char* keysym) {
        ASSERT_TRUE(W::X11FakeKeyEvent(*m_X11, keysym, W::TKeyAction::Press));
        ASSERT_TRUE(W::X11FakeKeyEvent(*m_X11, keysym, W::TKeyAction::Release));
    }

    std::unique_ptr<TXvfbServer> m_Server;
    std::unique_ptr<Display, TDisplayCloser> m_Display;
    std::unique_ptr<KivTestSupport::TChildProcess> m_Bus;
    std::unique_ptr<KivTestSupport::TChildProcess> m_Manager;
    std::unique_ptr<W::TBackend> m_X11;
    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<KivTestSupport::TChildProcess> m_Player;
    std::vector<pid_t> m_Trays;
    std::unique_ptr<TSourcePeerSet> m_Peers;
};

TEST_F(KivPlayerMainTest, StartsOnceDocksTheSlidingPanelAndDrivesTheSources) {
    const size_t music = Peer({"mode=source", "name=DoDivEzivu", "types=Source;PcSource"});
    PointerOnStrip();
    StartPlayer();
    WaitReady();
    ASSERT_EQ(m_Trays.size(), 1u);

    // A second instance ends at once with code 0 and leaves the first alone.
    KivTestSupport::TChildProcess second({KIV_PLAYER_PROGRAM}, {false, false, false});
    ASSERT_TRUE(second.Wait());
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(Attached("Velmor"));

    // The panel slides in once the sources have the options of "System".
    ASSERT_TRUE(Pump([&] { return Gui().PanelShown == 1; }));
    const ::Window player = PlayerWindow();
    ASSERT_NE(player, 0u);
    const std::vector<long> type = Property(player, "_NET_WM_WINDOW_TYPE");
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(static_cast<Atom>(type[0]), XInternAtom(m_Display.get(), "_NET_WM_WINDOW_TYPE_DOCK", False));
    XWindowAttributes attributes{};
    ::Window child = 0;
    int x = 0, y = 0;
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        XGetWindowAttributes(m_Display.get(), player, &attributes);
        XTranslateCoordinates(m_Display.get(), player, DefaultRootWindow(m_Display.get()), 0, 0, &x, &y,
                              &child);
        return x + attributes.width == 1280 && attributes.height == 800;
    })) << x
        << "+" << attributes.width;
    std::vector<uint32_t> pixels;
    const W::RECT strip{1280 - attributes.width, 0, 1280, 800};
    ASSERT_TRUE(W::X11CaptureScreen(*m_X11, strip, pixels));
    const std::string bmp = KivTestSupport::BmpOf(pixels, strip.right - strip.left, 800);
    int error = 0;
    EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/KivPlayerPanel.bmp", bmp.data(),
                                        bmp.size(), &error));

    // Up typed at the panel reaches the focused source as "StepUp".
    const uint32_t source = m_Ipc->NameToId("DoDivEzivu");
    const TSourceOpen open{};
    TKivIpcClient tester(nullptr);
    tester.SetClientName("Tester");
    tester.SetIpc(m_Ipc.get());
    ASSERT_TRUE(Pump([&] { return tester.GetAttached(); }));
    // Opened by its own hand, the source tells everyone: the source control focuses it.
    tester.Notify(source, m_Ipc->NameToId("Open"), &open, sizeof open);
    ASSERT_TRUE(Pump([&] { return Report(music).find("Open ") != std::string::npos; }));
    Focus(player);
    ASSERT_TRUE(Pump([&] {
        Key("Up");
        return Report(music).find("Key StepUp") != std::string::npos;
    })) << Report(music);

    // A volume key comes as an application command and reaches "System",
    // whose mixer level goes up one step; the display shows the new level.
    // The pointer on the strip keeps the panel in. The display gives way to
    // the source's text after 3 s: a level not seen by then is looked for
    // again after the next key. Should the panel have gone, its node's
    // "Show" calls it in again; it stays while the pointer rests on it.
    ASSERT_TRUE(Pump([&] {
        if (Gui().PanelShown != 1)
            tester.Notify(m_Ipc->NameToId("Velmor"), m_Ipc->NameToId("Show"), nullptr, 0);
        return Gui().PanelShown == 1;
    }));
    std::string shown;
    std::vector<uint32_t> volumePixels;
    for (int attempt = 0; attempt < 5 && shown.empty(); ++attempt) {
        const int32_t before = Sound().Volume;
        ASSERT_GE(before, 0);
        Focus(player);
        Key("XF86AudioRaiseVolume");
        ASSERT_TRUE(Pump([&] { return Sound().Volume != before; })) << before;
        const int32_t after = Sound().Volume;
        EXPECT_EQ(after, std::min(before + 7, 255));
        const std::string text = TVelmor::VolumeText(after);
        const uint64_t start = Platform::MonotonicTicks();
        KivTestSupport::WaitUntil([&] {
            volumePixels.clear();
            if (W::X11CaptureScreen(*m_X11, strip, volumePixels) &&
                ShowsText(volumePixels, strip.right - strip.left, text))
                shown = text;
            return !shown.empty() || Platform::MonotonicTicks() - start > 2000;
        });
    }
    EXPECT_FALSE(shown.empty()) << "the display never showed the level";
    const std::string volume = KivTestSupport::BmpOf(volumePixels, strip.right - strip.left, 800);
    EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/KivPlayerPanelVolume.bmp",
                                        volume.data(), volume.size(), &error));
    tester.SetIpc(nullptr);

    // SIGTERM: the arrangement is saved, the nodes close, the program ends with 0.
    DeletePlayerValue("SourceConfig");
    m_Player->Signal(SIGTERM);
    ASSERT_TRUE(m_Player->Wait(20000));
    EXPECT_EQ(m_Player->ExitCode(), 0);
    EXPECT_FALSE(Attached("Velmor"));
    EXPECT_FALSE(Attached("SourceControl"));
    uint8_t config[16] = {};
    EXPECT_TRUE(ReadPlayerBinary("SourceConfig", config, sizeof config));
}

TEST_F(KivPlayerMainTest, WithShrinkDesktopAMaximisedWindowLeavesTheStripFree) {
    ASSERT_TRUE(WritePlayerBool("ShinkDesktop", true));
    PointerOnStrip();
    StartPlayer();
    WaitReady();
    ASSERT_TRUE(Pump([&] { return Gui().PanelShown == 1; }));
    const ::Window player = PlayerWindow();
    std::vector<long> strut;
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        strut = Property(player, "_NET_WM_STRUT_PARTIAL");
        return strut.size() == 12 && strut[1] > 0;
    }));
    Display* d = m_Display.get();
    const ::Window other =
        XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 400, 300, 0, 0, WhitePixel(d, DefaultScreen(d)));
    Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    Atom maxV = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    Atom maxH = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    Atom both[2] = {maxV, maxH};
    XChangeProperty(d, other, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(both), 2);
    XMapWindow(d, other);
    XSync(d, False);
    int x = 0, y = 0;
    XWindowAttributes attributes{};
    ::Window child = 0;
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        XGetWindowAttributes(d, other, &attributes);
        XTranslateCoordinates(d, other, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        return attributes.width > 800;
    }));
    EXPECT_LE(x + attributes.width, 1280 - strut[1]);
    XDestroyWindow(d, other);
    XSync(d, False);
}

// The main thread's voluntary switches count every time its loop slept and
// woke. With the panel hidden and nothing happening, at most one a second.
uint64_t MainThreadWakeUps(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stoull(line.substr(line.find(':') + 1));
    return 0;
}

TEST_F(KivPlayerMainTest, IdleWithThePanelHiddenTheLoopWakesAtMostOnceASecond) {
    StartPlayer();
    // The pointer stays away from the edge: the panel shows for its start and
    // slides out. It may show while KivTray is still starting, so it is
    // watched from the start on, not only once everything is attached.
    bool shown = false;
    const auto watch = [&] { shown = shown || Gui().PanelShown == 1; };
    for (const char* name : {"Velmor", "SourceControl", "System", "Tray"})
        ASSERT_TRUE(Pump([&] {
            watch();
            return Attached(name);
        })) << name;
    m_Trays = ChildrenOf(m_Player->Pid());
    ASSERT_TRUE(Pump([&] {
        watch();
        return shown && Gui().PanelShown == 0;
    }));
    // The slide out and the bus's last messages settle first: the loop is
    // idle once a whole second passes with at most one wake-up. On a loaded
    // machine the slide's last frames come late, and they are not idling.
    const pid_t pid = m_Player->Pid();
    uint64_t mark = MainThreadWakeUps(pid), markAt = Platform::MonotonicTicks();
    ASSERT_TRUE(KivTestSupport::WaitUntil(
        [&] {
            const uint64_t now = Platform::MonotonicTicks();
            if (now - markAt < 1000)
                return false;
            const uint64_t count = MainThreadWakeUps(pid);
            const bool settled = count - mark <= 1;
            mark = count;
            markAt = now;
            return settled;
        },
        30000));
    const uint64_t start = Platform::MonotonicTicks();
    const uint64_t before = MainThreadWakeUps(pid);
    constexpr uint64_t WindowMs = 10000;
    // Not a timing: the window is what the bound is counted over.
    KivTestSupport::WaitUntil([&] { return Platform::MonotonicTicks() - start >= WindowMs; }, 30000);
    const uint64_t wakeUps = MainThreadWakeUps(pid) - before;
    const uint64_t seconds = (Platform::MonotonicTicks() - start) / 1000;
    EXPECT_LE(wakeUps, seconds) << wakeUps << " wake-ups in " << seconds << " s";
}

// KivTray registered but never attaching (a program that only sleeps sits
// where KivTray would): after the 30 s wait KivPlayer ends with code 0 and
// never ran its loop, so the panel's start (a posted message) never came.
TEST_F(KivPlayerMainTest, ATrayThatNeverAttachesEndsThePlayerWithoutItsLoop) {
    const std::string folder = Root() + "/program";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(KIV_PLAYER_PROGRAM, folder + "/KivPlayer");
    KivTestSupport::WriteFile(folder + "/KivTray", "#!/bin/sh\nexec sleep 120\n");
    std::filesystem::permissions(folder + "/KivTray", std::filesystem::perms::owner_all);
    setenv("KIV_ASSETS", (std::filesystem::path(KIV_PLAYER_PROGRAM).parent_path() / "assets").c_str(), 1);
    m_Player = std::make_unique<KivTestSupport::TChildProcess>(
        std::vector<std::string>{folder + "/KivPlayer"},
        KivTestSupport::TChildProcess::TOptions{false, false, false});
    ASSERT_TRUE(Pump([&] { return Attached("Velmor"); }));
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return !ChildrenOf(m_Player->Pid()).empty(); }));
    m_Trays = ChildrenOf(m_Player->Pid());
    EXPECT_FALSE(Attached("Tray"));
    bool shown = false;
    ASSERT_TRUE(KivTestSupport::WaitUntil(
        [&] {
            shown = shown || Gui().PanelShown == 1;
            return m_Player->Wait(0);
        },
        180000));
    EXPECT_EQ(m_Player->ExitCode(), 0);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(Attached("Velmor"));
}

}  // namespace
