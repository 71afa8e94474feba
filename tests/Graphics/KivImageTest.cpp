#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivBitmapGlobals.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

using TLog = std::vector<std::string>;

// A node that writes its events into a shared log as "<name>:<event>".
class TRecNode : public TKivBitmap {
public:
    TRecNode(std::string name, TLog& log) : m_Name(std::move(name)), m_Log(log) {}
    void Add(const std::string& event) { m_Log.push_back(m_Name + ":" + event); }
    void DoClick(TShiftState s, int32_t x, int32_t y) override {
        Add("Click");
        TKivBitmap::DoClick(s, x, y);
    }
    void DoDblClick(TShiftState s, int32_t x, int32_t y) override {
        Add("DblClick");
        TKivBitmap::DoDblClick(s, x, y);
    }
    void DoMouseMove(TShiftState s, int32_t x, int32_t y) override {
        Add("Move " + std::to_string(x) + "," + std::to_string(y));
        TKivBitmap::DoMouseMove(s, x, y);
    }
    void DoMouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
        Add("Down" + std::string((s & ssDouble) ? " double" : ""));
        TKivBitmap::DoMouseDown(b, s, x, y);
    }
    void DoMouseUp(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
        Add("Up");
        TKivBitmap::DoMouseUp(b, s, x, y);
    }
    void DoMouseInside(TKivBitmap* p) override {
        Add("Inside");
        TKivBitmap::DoMouseInside(p);
    }
    void DoMouseOutside(TKivBitmap* n) override {
        Add("Outside");
        TKivBitmap::DoMouseOutside(n);
    }
    void DoCapture(TKivBitmap* p) override {
        Add("Capture");
        TKivBitmap::DoCapture(p);
    }
    void DoCaptureRelease(TKivBitmap* n) override {
        Add("Release");
        TKivBitmap::DoCaptureRelease(n);
    }
    void DoMouseWheel(TShiftState s, int32_t d, int32_t x, int32_t y) override {
        Add("Wheel " + std::to_string(d));
        TKivBitmap::DoMouseWheel(s, d, x, y);
    }
    void DoMouseWheelDown(TShiftState s, int32_t x, int32_t y) override {
        Add("WheelDown");
        TKivBitmap::DoMouseWheelDown(s, x, y);
    }
    void DoMouseWheelUp(TShiftState s, int32_t x, int32_t y) override {
        Add("WheelUp");
        TKivBitmap::DoMouseWheelUp(s, x, y);
    }
    void DoDragEnter(TKivBitmap* o, TKivBitmap* p) override {
        Add("DragEnter");
        TKivBitmap::DoDragEnter(o, p);
    }
    void DoDragLeave(TKivBitmap* o, TKivBitmap* n) override {
        Add("DragLeave");
        TKivBitmap::DoDragLeave(o, n);
    }
    void DoDragOver(TKivBitmap* o, TShiftState s, int32_t x, int32_t y, int32_t gx, int32_t gy) override {
        Add("DragOver");
        TKivBitmap::DoDragOver(o, s, x, y, gx, gy);
    }
    void DoDragDrop(TKivBitmap* o, TMouseButton b, TShiftState s, int32_t x, int32_t y, int32_t gx,
                    int32_t gy) override {
        Add("DragDrop");
        TKivBitmap::DoDragDrop(o, b, s, x, y, gx, gy);
    }
    void DoStartDrag() override { Add("StartDrag"); }
    void ParentBoundsChanged(TKivBitmap* sender, bool moved, bool resized) override {
        Add(std::string("Bounds") + (sender ? " sender" : "") + (moved ? " moved" : "") +
            (resized ? " resized" : ""));
        TKivBitmap::ParentBoundsChanged(sender, moved, resized);
    }
    void DoEndDrag() override { Add("EndDrag"); }
    void DoEnter(TKivBitmap* p) override {
        Add("Enter");
        TKivBitmap::DoEnter(p);
    }
    void DoExit(TKivBitmap* n) override {
        Add("Exit");
        TKivBitmap::DoExit(n);
    }
    void DoKeyDown(uint16_t& k, TShiftState s) override {
        Add("KeyDown " + std::to_string(k) + ((s & ssShift) ? " shift" : ""));
        TKivBitmap::DoKeyDown(k, s);
    }
    void DoKeyUp(uint16_t& k, TShiftState s) override {
        Add("KeyUp " + std::to_string(k));
        TKivBitmap::DoKeyUp(k, s);
    }
    void DoKeyPress(char& k) override {
        Add("KeyPress " + std::to_string(static_cast<uint8_t>(k)));
        TKivBitmap::DoKeyPress(k);
    }

private:
    std::string m_Name;
    TLog& m_Log;
};

// Records callbacks, image events and hook calls.
class TProbe : public TObject {
public:
    void First() { Calls.push_back("first"); }
    void Second() { Calls.push_back("second"); }
    void Third() { Calls.push_back("third"); }
    void Paint(TObject*) { ++Paints; }
    void Outside(TObject*) { Calls.push_back("outside"); }
    void HookDown(TObject*, TKivBitmap* node, TMouseButton, TShiftState, int32_t x, int32_t y,
                  bool& handled) {
        Calls.push_back("hook down " + std::to_string(x) + "," + std::to_string(y) + (node ? " node" : ""));
        handled = SwallowDown;
    }
    void HookKey(TObject*, TKivBitmap*, uint16_t& key, TShiftState) {
        Calls.push_back("hook key");
        if (SwallowKeys)
            key = 0;
    }
    void HookClick(TObject*, TKivImage*) { Calls.push_back("hook click"); }
    std::vector<std::string> Calls;
    int Paints = 0;
    bool SwallowDown = false;
    bool SwallowKeys = false;
};

class KivImageTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(100, 50, 240, 120);
        m_Image->SetColor(0x00112233);
        m_Root = std::make_unique<TRecNode>("root", m_Log);
        m_Root->SetBounds(0, 0, 200, 100);
        m_Root->SetColor(0x000000FF);
        m_A = std::make_unique<TRecNode>("A", m_Log);
        m_A->SetBounds(10, 10, 50, 50);
        m_A->SetColor(0x0000FF00);
        m_A->SetParent(m_Root.get());
        m_B = std::make_unique<TRecNode>("B", m_Log);
        m_B->SetBounds(100, 10, 50, 50);
        m_B->SetColor(0x00FF0000);
        m_B->SetParent(m_Root.get());
        m_Image->SetBitmap(m_Root.get());
        m_Image->SetVisible(true);
        Pump();
        m_Log.clear();
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        TObject::Free(m_A.release());
        TObject::Free(m_B.release());
        TObject::Free(m_Root.release());
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    void Pump() { PumpMessages(); }
    TWindow& Win() { return *m_Image->Window(); }
    // The log entries that start with one of the names, in order.
    TLog Of(std::initializer_list<const char*> prefixes) const {
        TLog out;
        for (const auto& e : m_Log)
            for (const char* p : prefixes)
                if (e.rfind(p, 0) == 0)
                    out.push_back(e);
        return out;
    }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
    TLog m_Log;
    std::unique_ptr<TRecNode> m_Root, m_A, m_B;
};

TEST_F(KivImageTest, ClickAndDoubleClickReachTheNodeUnderTheMouse) {
    m_Backend.Click(Win(), 20, 30);
    Pump();
    EXPECT_EQ(m_Log,
              (TLog{"A:Inside", "A:Move 10,20", "A:Capture", "A:Down", "A:Up", "A:Click", "A:Release"}));
    m_Log.clear();
    m_Backend.AdvanceTime(2000);
    m_Backend.DoubleClick(Win(), 120, 20);
    Pump();
    EXPECT_EQ(Of({"B:D", "B:Click", "B:Up"}),
              (TLog{"B:Down", "B:Up", "B:Click", "B:Down double", "B:DblClick", "B:Up", "B:Click"}));
    EXPECT_EQ(Of({"A:Outside"}), TLog{"A:Outside"});
}

TEST_F(KivImageTest, PressMoveOutAndReleaseGivesNoClick) {
    m_Backend.MouseMove(Win(), 20, 20);
    m_Backend.MouseDown(Win(), 0, 20, 20);
    m_Backend.MouseMove(Win(), 120, 20);  // over B, A still holds the mouse
    m_Backend.MouseUp(Win(), 0, 120, 20);
    Pump();
    EXPECT_EQ(m_Log, (TLog{"A:Inside", "A:Move 10,10", "A:Capture", "A:Down", "A:Outside", "A:Move 110,10",
                           "A:Up", "A:Release"}));
    EXPECT_EQ(m_Image->GetCaptured(), nullptr);
}

TEST_F(KivImageTest, EnterLeaveWheelAndCursor) {
    auto probe = std::make_unique<TProbe>();
    m_Image->OnMouseOutside = TNotifyEvent::Bind(probe.get(), &TProbe::Outside);
    m_A->SetCursor(crHandPoint);
    m_Image->SetDefaultCursor(crArrow);
    m_Backend.MouseMove(Win(), 20, 20);
    Pump();
    EXPECT_EQ(Win().GetCursor(), crHandPoint);
    EXPECT_TRUE(m_Image->MouseTracking());
    m_Backend.Wheel(Win(), 120, 120, 20);
    m_Backend.Wheel(Win(), -120, 120, 20);
    m_Backend.MouseMove(Win(), 220, 20);  // the band outside the root
    m_Backend.Leave(Win());
    Pump();
    EXPECT_EQ(Of({"A:In", "A:Out", "B:In", "B:Out", "B:Wheel"}),
              (TLog{"A:Inside", "A:Outside", "B:Inside", "B:Wheel 120", "B:WheelUp", "B:Wheel -120",
                    "B:WheelDown", "B:Outside"}));
    EXPECT_EQ(Win().GetCursor(), crArrow);
    EXPECT_EQ(probe->Calls, TLog{"outside"});
    EXPECT_FALSE(m_Image->MouseTracking());
    m_Image->OnMouseOutside = nullptr;
}

TEST_F(KivImageTest, KeysGoToTheFocusedNodeAfterTheHooks) {
    m_B->SetFocus();
    EXPECT_EQ(m_Image->GetFocused(), m_B.get());
    m_Backend.KeyDown(Win(), VK_SHIFT);
    m_Backend.KeyDown(Win(), 'A');
    m_Backend.Type(Win(), "\xC3\xA9");
    m_Backend.KeyUp(Win(), 'A');
    m_Backend.KeyUp(Win(), VK_SHIFT);
    Pump();
    EXPECT_EQ(m_Log, (TLog{"B:Enter", "B:KeyDown 16 shift", "B:KeyDown 65 shift", "B:KeyPress 233",
                           "B:KeyUp 65", "B:KeyUp 16"}));

    TKivObjects owner(nullptr);
    auto probe = std::make_unique<TProbe>();
    auto* hook = new TKivKeyHook(&owner);
    hook->OnKeyDown = TKivHookKeyEvent::Bind(probe.get(), &TProbe::HookKey);
    hook->SetImage(m_Image);
    probe->SwallowKeys = true;
    m_Log.clear();
    m_Backend.KeyDown(Win(), 'B');
    Pump();
    EXPECT_EQ(probe->Calls, TLog{"hook key"});
    EXPECT_TRUE(m_Log.empty()) << "a hook that zeroes Key keeps the node from it";
    // The hook goes with its owner.
    owner.Notify(true);
    m_Backend.KeyDown(Win(), 'C');
    Pump();
    EXPECT_EQ(m_Log, TLog{"B:KeyDown 67"});

    m_Log.clear();
    Win().SetFocus();
    m_Image->HandleMessage(
        *std::make_unique<Platform::TMessage>(Platform::TMessage{m_Image->Handle(), WM_KILLFOCUS}));
    EXPECT_EQ(m_Log, TLog{"B:Exit"});
    EXPECT_EQ(m_Image->GetFocused(), nullptr);
}

TEST_F(KivImageTest, MouseHookSeesWindowCoordinatesAndCanSwallowThePress) {
    TKivObjects owner(nullptr);
    auto probe = std::make_unique<TProbe>();
    auto* hook = new TKivMouseHook(&owner);
    hook->OnMouseDown = TKivHookMouseButtonEvent::Bind(probe.get(), &TProbe::HookDown);
    hook->OnClick = TKivHookClickEvent::Bind(probe.get(), &TProbe::HookClick);
    hook->SetImage(m_Image);
    probe->SwallowDown = true;
    m_Backend.MouseMove(Win(), 20, 20);
    m_Backend.MouseDown(Win(), 0, 20, 20);
    Pump();
    EXPECT_EQ(probe->Calls, TLog{"hook down 20,20"});
    EXPECT_EQ(Of({"A:Down", "A:Capture"}), TLog{});
    probe->SwallowDown = false;
    m_Backend.MouseUp(Win(), 0, 20, 20);
    m_Backend.AdvanceTime(2000);
    m_Backend.Click(Win(), 20, 20);
    Pump();
    EXPECT_EQ(Of({"A:Down", "A:Click"}), (TLog{"A:Down", "A:Click"}));
    EXPECT_EQ(std::count(probe->Calls.begin(), probe->Calls.end(), "hook click"), 2);
    TObject::Free(hook);
    EXPECT_TRUE(owner.Count() == 0);
}

TEST_F(KivImageTest, DragWithCaptureSendsDragEventsToBothNodes) {
    m_Backend.MouseMove(Win(), 20, 20);
    m_Backend.MouseDown(Win(), 0, 20, 20);
    Pump();
    m_Image->SetDragSource(m_A.get(), 5, 6);
    EXPECT_EQ(m_Image->GetCaptured(), nullptr) << "a drag takes over the capture";
    m_Log.clear();
    m_Backend.MouseMove(Win(), 120, 20);
    m_Backend.MouseMove(Win(), 121, 20);
    m_Backend.MouseUp(Win(), 0, 121, 20);
    Pump();
    EXPECT_EQ(Of({"A:Drag", "B:Drag", "A:EndDrag", "B:Inside", "B:Move"}),
              (TLog{// leaving the source itself: both roles are A
                    "A:DragLeave", "A:DragLeave", "B:DragEnter", "A:DragEnter", "B:DragOver", "A:DragOver",
                    "B:DragOver", "A:DragOver", "B:DragDrop", "A:DragDrop",
                    // the drag ends: B is left as a drop target and entered as a plain node
                    "B:DragLeave", "A:DragLeave", "A:EndDrag", "B:Inside"}));
    EXPECT_EQ(m_Image->GetDragSource(), nullptr);
}

TEST_F(KivImageTest, PostedCallbacksRunOnceInOrderAndRemovedOnesNever) {
    auto probe = std::make_unique<TProbe>();
    TKivObjects owner(nullptr);
    auto gone = std::make_unique<TKivObjects>(nullptr);
    m_Image->PostCallback(&owner, TKivCallbackMethod::Bind(probe.get(), &TProbe::First));
    m_Image->PostCallback(gone.get(), TKivCallbackMethod::Bind(probe.get(), &TProbe::Second));
    m_Image->PostCallback(&owner, TKivCallbackMethod::Bind(probe.get(), &TProbe::Third));
    m_Image->PostCallback(&owner, TKivCallbackMethod::Bind(probe.get(), &TProbe::Second));
    m_Image->RemoveCallbacks(&owner, TKivCallbackMethod::Bind(probe.get(), &TProbe::Second));
    EXPECT_EQ(m_Image->PostedCount(), 3);
    gone.reset();  // its item goes with it
    EXPECT_EQ(m_Image->PostedCount(), 2);
    EXPECT_TRUE(probe->Calls.empty());
    Pump();
    EXPECT_EQ(probe->Calls, (TLog{"first", "third"}));
    Pump();
    EXPECT_EQ(probe->Calls.size(), 2u);
}

// Counts idle passes after the image's own idle handler has run.
TEST_F(KivImageTest, IdleCallbackQueuedDuringAPassRunsInTheNextOne) {
    int pass = 0;
    int token = Platform::AddIdleHandler([&] {
        ++pass;
        return false;
    });
    struct TChain : TObject {
        TKivImage* Image;
        int* Pass;
        std::vector<int> Seen;
        void First() {
            Seen.push_back(*Pass);
            Image->PostIdleCallback(nullptr, TKivCallbackMethod::Bind(this, &TChain::Second));
        }
        void Second() { Seen.push_back(*Pass); }
    } chain;
    chain.Image = m_Image;
    chain.Pass = &pass;
    m_Image->PostIdleCallback(nullptr, TKivCallbackMethod::Bind(&chain, &TChain::First));
    Pump();
    ASSERT_EQ(chain.Seen.size(), 2u);
    EXPECT_EQ(chain.Seen[1], chain.Seen[0] + 1);
    EXPECT_EQ(m_Image->IdleCount(), 0);
    Platform::RemoveIdleHandler(token);
}

TEST_F(KivImageTest, AChangeRepaintsOncePerPostedMessageAndBandsTakeTheWindowColour) {
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 5, 5), 0x000000FFu);
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 20, 20), 0x0000FF00u);
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 220, 20), 0x00112233u) << "right band";
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 20, 110), 0x00112233u) << "bottom band";

    m_A->AsyncPaint = true;
    int presents = Win().PresentCount();
    uint32_t paints = m_Image->PaintCount();
    m_A->SetColor(0x00000080);
    m_A->SetColor(0x00008000);
    m_A->SetColor(0x00800000);
    EXPECT_EQ(m_Image->PostedCount(), 1);
    Pump();
    EXPECT_EQ(Win().PresentCount(), presents + 1);
    EXPECT_EQ(m_Image->PaintCount(), paints) << "no whole-window paint";
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 20, 20), 0x00800000u);

    m_B->SetColor(0x00404040);
    m_B->SetColor(0x00505050);
    Pump();
    EXPECT_EQ(m_Image->PaintCount(), paints + 1);
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 120, 20), 0x00505050u);
}

TEST_F(KivImageTest, ResizeReachesTheRootAndItsTrackingDescendants) {
    m_Root->SetTrackParentBounds(true);
    m_B->SetTrackParentBounds(true);
    m_Image->SetBounds(100, 50, 300, 120);
    Pump();
    EXPECT_EQ(Of({"root:Bounds", "A:Bounds", "B:Bounds"}), (TLog{"root:Bounds resized", "B:Bounds resized"}));
    m_Log.clear();
    m_Image->SetBounds(110, 50, 300, 120);
    Pump();
    EXPECT_EQ(Of({"root:Bounds", "B:Bounds"}), (TLog{"root:Bounds moved", "B:Bounds moved"}));
    m_Log.clear();
    m_Image->SetBounds(110, 50, 300, 120);
    Pump();
    EXPECT_TRUE(Of({"root:Bounds", "B:Bounds"}).empty()) << "unchanged bounds";
}

TEST_F(KivImageTest, LeavingIsNoticedByPollingWhenTrackingIsUnavailable) {
    SetTrackMouseEventProc(nullptr);  // the failing replacement
    auto probe = std::make_unique<TProbe>();
    m_Image->OnMouseOutside = TNotifyEvent::Bind(probe.get(), &TProbe::Outside);
    m_Backend.MouseMove(Win(), 20, 20);
    Pump();
    EXPECT_TRUE(m_Image->MouseTracking());
    m_Clock->Advance(1000);
    Pump();
    EXPECT_TRUE(probe->Calls.empty()) << "still over the window";
    m_Backend.Leave(Win());  // dropped by the window: nobody asked it
    Pump();
    EXPECT_TRUE(probe->Calls.empty());
    m_Clock->Advance(1000);
    Pump();
    EXPECT_EQ(probe->Calls, TLog{"outside"});
    EXPECT_EQ(Of({"A:Outside"}), TLog{"A:Outside"});
    m_Image->OnMouseOutside = nullptr;
}

}  // namespace
