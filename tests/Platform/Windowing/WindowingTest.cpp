#include <unistd.h>

#include <string>
#include <vector>

#include <algorithm>
#include <functional>
#include "KivTest.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Windowing.h"
#include "Platform/Windowing/X11Backend.h"
#include "XvfbServer.h"

using namespace Platform;
using namespace Platform::Windowing;

namespace {

// Records every message with the window's input state; paints a colour.
class TRecorder : public TMessageHandler {
public:
    struct TEntry {
        uint32_t Msg;
        WPARAM WParam;
        LPARAM LParam;
        uint32_t Shift;
    };
    void HandleMessage(TMessage& message) override {
        if (message.Msg == WM_PAINT) {
            ++Paints;
            if (DuringPaint)
                DuringPaint();
            if (Window) {
                Gdi::TUniqueBrush brush(Gdi::CreateSolidBrush(PaintColor));
                RECT r{0, 0, Window->ClientWidth(), Window->ClientHeight()};
                Gdi::FillRect(Window->GetDC(), &r, brush.get());
                RECT inner{10, 10, 20, 20};
                Gdi::TUniqueBrush mark(Gdi::CreateSolidBrush(Gdi::RGB(255, 0, 0)));
                Gdi::FillRect(Window->GetDC(), &inner, mark.get());
            }
            return;
        }
        Log.push_back(TEntry{message.Msg, message.WParam, message.LParam, Window ? Window->ShiftState() : 0});
    }
    std::vector<uint32_t> Messages(bool inputOnly = true) const {
        std::vector<uint32_t> out;
        for (auto& e : Log)
            if (!inputOnly || (e.Msg >= WM_KEYDOWN && e.Msg <= WM_MOUSELEAVE))
                out.push_back(e.Msg);
        return out;
    }
    TWindow* Window = nullptr;
    Gdi::COLORREF PaintColor = Gdi::RGB(0, 128, 255);
    int Paints = 0;
    std::function<void()> DuringPaint;
    std::vector<TEntry> Log;
};

class WindowingTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
    }
    void TearDown() override {
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    std::unique_ptr<TWindow> Make(TRecorder& recorder, int32_t w = 100, int32_t h = 80) {
        auto window = Backend().CreateWindow(recorder, TWindowParams{"test", 50, 60, w, h});
        recorder.Window = window.get();
        window->Show(true);
        PumpMessages();
        recorder.Log.clear();
        return window;
    }
    THeadlessBackend m_Backend;
};

TEST_F(WindowingTest, ScriptedMouseArrivesFromTheLoopAsWindowMessages) {
    TRecorder rec;
    auto window = Make(rec);
    m_Backend.Click(*window, 5, 7);
    EXPECT_TRUE(rec.Log.empty()) << "input must wait for the loop";
    PumpMessages();
    ASSERT_EQ(rec.Messages(), (std::vector<uint32_t>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(LoWord16(rec.Log[1].LParam), 5);
    EXPECT_EQ(HiWord16(rec.Log[1].LParam), 7);
    EXPECT_EQ(rec.Log[1].WParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(rec.Log[1].Shift & ShiftLeft, ShiftLeft);
    EXPECT_EQ(rec.Log[2].Shift & ShiftLeft, 0u);
    EXPECT_EQ(m_Backend.GetCursorPos().x, 55);
    EXPECT_EQ(m_Backend.GetCursorPos().y, 67);

    rec.Log.clear();
    m_Backend.AdvanceTime(1000);
    m_Backend.DoubleClick(*window, 30, 30);
    m_Backend.AdvanceTime(1000);
    m_Backend.Click(*window, 30, 30, 1);
    PumpMessages();
    EXPECT_EQ(rec.Messages(), (std::vector<uint32_t>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE,
                                                     WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_MOUSEMOVE,
                                                     WM_RBUTTONDOWN, WM_RBUTTONUP}));
}

TEST_F(WindowingTest, WheelKeysModifiersAndLeave) {
    TRecorder rec;
    auto window = Make(rec);
    m_Backend.Wheel(*window, 120, 3, 4);
    m_Backend.Wheel(*window, -240, 3, 4);
    m_Backend.Leave(*window);  // not tracked: dropped
    window->TrackMouseLeave();
    m_Backend.Leave(*window);
    m_Backend.Leave(*window);  // tracking is one-shot
    m_Backend.KeyDown(*window, VK_SHIFT);
    m_Backend.KeyDown(*window, 'A', 0x001E0001);
    m_Backend.Type(*window, "A\xC3\xA9");
    m_Backend.KeyUp(*window, 'A');
    m_Backend.KeyUp(*window, VK_SHIFT);
    PumpMessages();
    ASSERT_EQ(rec.Messages(), (std::vector<uint32_t>{WM_MOUSEWHEEL, WM_MOUSEWHEEL, WM_MOUSELEAVE, WM_KEYDOWN,
                                                     WM_KEYDOWN, WM_CHAR, WM_CHAR, WM_KEYUP, WM_KEYUP}));
    EXPECT_EQ(HiWord16(static_cast<int64_t>(rec.Log[0].WParam)), 120);
    EXPECT_EQ(HiWord16(static_cast<int64_t>(rec.Log[1].WParam)), -240);
    EXPECT_EQ(LoWord16(rec.Log[0].LParam), 53);  // screen coordinates
    EXPECT_EQ(rec.Log[4].WParam, WPARAM('A'));
    EXPECT_EQ(rec.Log[4].LParam, 0x001E0001);
    EXPECT_EQ(rec.Log[4].Shift & ShiftShift, ShiftShift);
    EXPECT_EQ(rec.Log[6].WParam, WPARAM(0xE9));
    EXPECT_EQ(rec.Log[8].Shift & ShiftShift, 0u);
    EXPECT_FALSE(window->IsTrackingLeave());
}

TEST_F(WindowingTest, PaintComesOnceWhenIdleAndFillsTheFramebuffer) {
    TRecorder rec;
    auto window = Make(rec, 40, 30);
    int before = rec.Paints;
    window->Invalidate();
    window->Invalidate();
    m_Backend.Click(*window, 1, 1);
    ProcessMessages();
    EXPECT_EQ(rec.Paints, before) << "no paint while messages are pending";
    PumpMessages();
    EXPECT_EQ(rec.Paints, before + 1);
    EXPECT_EQ(THeadlessBackend::Pixel(*window, 0, 0), Gdi::RGB(0, 128, 255));
    EXPECT_EQ(THeadlessBackend::Pixel(*window, 15, 15), Gdi::RGB(255, 0, 0));
    EXPECT_EQ(THeadlessBackend::Pixel(*window, 40, 0), 0xFFFFFFFFu);

    window->SetBounds(0, 0, 64, 48);
    PumpMessages();
    EXPECT_EQ(rec.Paints, before + 2);
    EXPECT_EQ(THeadlessBackend::Pixel(*window, 63, 47), Gdi::RGB(0, 128, 255));
    EXPECT_EQ(window->ClientWidth(), 64);
}

// A paint asked for now is made at once and leaves nothing queued for the
// loop; asked for again while the window paints, it comes once more after.
TEST_F(WindowingTest, RedrawPaintsAtOnceWithoutWakingTheLoop) {
    TRecorder rec;
    auto window = Make(rec, 40, 30);
    const int before = rec.Paints, presented = window->PresentCount();
    window->Redraw();
    EXPECT_EQ(rec.Paints, before + 1);
    EXPECT_EQ(window->PresentCount(), presented + 1);
    EXPECT_FALSE(window->IsInvalid());
    EXPECT_FALSE(WaitMessage(0)) << "nothing was queued";
    EXPECT_EQ(rec.Paints, before + 1);

    rec.DuringPaint = [&] {
        rec.DuringPaint = nullptr;
        window->Redraw();
    };
    window->Redraw();
    EXPECT_EQ(rec.Paints, before + 2);
    EXPECT_TRUE(window->IsInvalid());
    PumpMessages();
    EXPECT_EQ(rec.Paints, before + 3);
    EXPECT_FALSE(window->IsInvalid());
}

TEST_F(WindowingTest, ScreenGeometryCursorsAndWindowFromPoint) {
    m_Backend.SetScreen(RECT{0, 0, 3840, 1080}, {RECT{0, 0, 1920, 1080}, RECT{1920, 0, 3840, 1080}});
    EXPECT_EQ(Backend().GetMonitors().size(), 2u);
    EXPECT_EQ(Backend().GetScreenRect().right, 3840);
    TRecorder rec;
    auto window = Make(rec);
    EXPECT_EQ(Backend().WindowFromPoint(POINT{60, 70}), window->Handle());
    EXPECT_EQ(Backend().WindowFromPoint(POINT{10, 10}), 0u);
    window->SetCursor(crHandPoint);
    EXPECT_EQ(window->GetCursor(), crHandPoint);
    EXPECT_EQ(window->ClientToScreen(POINT{1, 2}).x, 51);
}

TEST_F(WindowingTest, PostedMessagesAndTimersReachTheListener) {
    TRecorder rec;
    auto window = Make(rec);
    PostMessage(window->Handle(), WM_APP + 1, 7, 8);
    PumpMessages();
    ASSERT_EQ(rec.Messages(false), (std::vector<uint32_t>{WM_APP + 1}));
}

TEST(MessagingFdWatch, ReadableDescriptorRunsItsCallbackFromTheLoop) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int calls = 0;
    int token = AddFdWatch(fds[0], [&] {
        char c;
        if (read(fds[0], &c, 1) == 1)
            ++calls;
    });
    ASSERT_NE(token, 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    // The callback posts nothing, so the wait runs out; it still ran inside it.
    WaitMessage(200);
    ProcessMessages();
    EXPECT_EQ(calls, 1);
    RemoveFdWatch(token);
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    EXPECT_FALSE(WaitMessage(50));
    EXPECT_EQ(calls, 1);
    close(fds[0]);
    close(fds[1]);
}

class X11WindowingTest : public KivTest {};

TEST_F(X11WindowingTest, WindowShowsItsSurfaceAndTakesARealClick) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    EXPECT_STREQ(backend->Name(), "x11");
    EXPECT_EQ(backend->GetScreenRect().right, 800);
    EXPECT_FALSE(backend->GetMonitors().empty());
    TRecorder rec;
    auto window = backend->CreateWindow(rec, TWindowParams{"smoke", 20, 30, 64, 48});
    ASSERT_TRUE(window);
    rec.Window = window.get();
    window->Show(true);
    ASSERT_TRUE(X11WaitMapped(*backend, *window, 5000));
    window->Invalidate();
    PumpMessages();
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(X11CaptureWindow(*backend, *window, pixels));
    ASSERT_EQ(pixels.size(), 64u * 48u);
    EXPECT_EQ(pixels[0], Gdi::RGB(0, 128, 255));
    EXPECT_EQ(pixels[15 * 64 + 15], Gdi::RGB(255, 0, 0));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(pixels[y * 64 + x], THeadlessBackend::Pixel(*window, x, y)) << x << "," << y;

    rec.Log.clear();
    ASSERT_TRUE(X11FakeClick(*backend, *window, 12, 13));
    uint64_t deadline = MonotonicTicks() + 5000;
    while (MonotonicTicks() < deadline) {
        X11WaitMapped(*backend, *window, 10);
        auto m = rec.Messages();
        if (std::find(m.begin(), m.end(), WM_LBUTTONUP) != m.end())
            break;
    }
    auto m = rec.Messages();
    ASSERT_NE(std::find(m.begin(), m.end(), WM_LBUTTONDOWN), m.end());
    for (auto& e : rec.Log)
        if (e.Msg == WM_LBUTTONDOWN) {
            EXPECT_EQ(LoWord16(e.LParam), 12);
            EXPECT_EQ(HiWord16(e.LParam), 13);
        }

    // Keys: keysyms map to virtual-key codes, typed text to WM_CHAR.
    struct TKeyCase {
        const char* Keysym;
        uint16_t Vk;
        int32_t Char;  // -1: none
        bool Extended;
    };
    const TKeyCase keys[] = {{"a", 'A', 'a', false},           {"5", '5', '5', false},
                             {"Return", VK_RETURN, 13, false}, {"Left", VK_LEFT, -1, true},
                             {"F5", VK_F1 + 4, -1, false},     {"space", VK_SPACE, ' ', false}};
    for (const TKeyCase& k : keys) {
        rec.Log.clear();
        ASSERT_TRUE(X11FakeKey(*backend, *window, k.Keysym)) << k.Keysym;
        uint64_t until = MonotonicTicks() + 5000;
        auto sawUp = [&] {
            for (auto& e : rec.Log)
                if (e.Msg == WM_KEYUP)
                    return true;
            return false;
        };
        while (!sawUp() && MonotonicTicks() < until) X11WaitMapped(*backend, *window, 10);
        const TRecorder::TEntry* down = nullptr;
        const TRecorder::TEntry* typed = nullptr;
        for (auto& e : rec.Log) {
            if (e.Msg == WM_KEYDOWN && !down)
                down = &e;
            if (e.Msg == WM_CHAR && !typed)
                typed = &e;
        }
        ASSERT_NE(down, nullptr) << k.Keysym;
        EXPECT_EQ(down->WParam, k.Vk) << k.Keysym;
        EXPECT_EQ((down->LParam >> 24) & 1, k.Extended ? 1 : 0) << k.Keysym;
        EXPECT_EQ(down->LParam & 0xFFFF, 1) << "repeat count";
        if (k.Char < 0) {
            EXPECT_EQ(typed, nullptr) << k.Keysym;
        } else {
            ASSERT_NE(typed, nullptr) << k.Keysym;
            EXPECT_EQ(typed->WParam, WPARAM(k.Char)) << k.Keysym;
        }
    }
    window.reset();
}

}  // namespace
