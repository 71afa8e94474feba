// The host image's file drags with another desktop program (a bare-Xlib peer
// speaking XDND) under a private Xvfb without a window manager: marked rows
// dragged out of the window arrive at the peer as their files, a drag that
// comes back over the window is cancelled and goes on inside the list, and
// the peer's drop on a row reaches the list with that row. The pointer and
// the left button are real (XTest), so the window's own drag machinery runs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../Platform/Windowing/XvfbServer.h"
#include "Browser/ListView/MusicImage.h"
#include "Browser/ListView/MusicListViewDrag.h"
#include "ChildProcess.h"
#include "Graphics/ApplicationGlobal.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/Windowing/UriList.h"
#include "Platform/Windowing/X11Backend.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

using namespace ListViewTest;

// The peer's drop window, in screen coordinates (see X11FilePeer.cpp).
constexpr POINT OverPeer{420, 320};
constexpr int32_t PaneLeft = 20, PaneTop = 10, ListWidth = 300, ListHeight = 560;

// What the host image and the list report.
struct TDragLog {
    std::vector<bool> NotDropped;
    std::vector<std::string> Dropped;
    void Entries(TObject*, TMusicListViewItem* item, std::vector<std::string>& strings) {
        strings = {"C:\\" + item->GetCaption() + ".mp3"};
    }
    void Allow(TObject*, bool& allow) { allow = true; }
    void CanDrag(TObject*, TMusicListViewItem*, bool& allow) { allow = true; }
    void DragDone(TObject*, bool notDropped, bool) { NotDropped.push_back(notDropped); }
    void Files(TObject*, TShiftState, TMusicListViewItem* item, const std::vector<std::string>& files) {
        for (const std::string& file : files) Dropped.push_back(item->GetCaption() + " " + file);
    }
};

class MusicImageX11Test : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        if (!m_Server.Available())
            GTEST_SKIP() << m_Server.Why();
        Platform::RuntimeSubDir("msg");
        Platform::ReloadDriveTable();
        SetTVMode(false);
        m_Backend = CreateX11Backend(m_Server.Display().c_str());
        ASSERT_TRUE(m_Backend);
        SetBackend(m_Backend.get());
        m_Root.reset(new TKivBitmap());
        m_Root->SetBounds(0, 0, 400, 600);
        m_Pane.reset(new TKivBitmap());
        m_Pane->SetBounds(PaneLeft, PaneTop, ListWidth, ListHeight);
        m_Pane->SetParent(m_Root.get());
        m_List = MakeList(m_Skin.Bitmaps(), ListWidth, ListHeight, 8);
        m_List->SetParent(m_Pane.get());
        m_List->Panel()->SetTop(-m_List->Header()->Height());
        m_List->OnGetPopupEntries = TMusicListView::TItemStringsEvent::Bind(&m_Log, &TDragLog::Entries);
        m_List->OnFilesDropped = TMusicListView::TFilesDroppedEvent::Bind(&m_Log, &TDragLog::Files);
        m_List->OnCanDrag = TMusicListView::TItemAllowEvent::Bind(&m_Log, &TDragLog::CanDrag);
        m_Image = new TMusicImage();
        m_Image->SetBounds(0, 0, 400, 600);
        m_Image->SetBitmap(m_Root.get());
        m_Image->OnQueryOleDrag = TMusicImage::TAllowEvent::Bind(&m_Log, &TDragLog::Allow);
        m_Image->OnQueryAcceptDrop = TMusicImage::TAllowEvent::Bind(&m_Log, &TDragLog::Allow);
        m_Image->OnOleDragDone = TMusicImage::TDragDoneEvent::Bind(&m_Log, &TDragLog::DragDone);
        m_Image->SetVisible(true);
        ASSERT_TRUE(X11WaitMapped(*m_Backend, *m_Image->Window(), KivTestSupport::OutcomeBoundMs));
        m_Peer = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{KIV_X11_FILE_PEER, m_Server.Display(), DriveC()});
        ASSERT_EQ(m_Peer->ReadLine(), "ready");
    }
    void TearDown() override {
        if (m_Backend) {
            X11FakeButtonEvent(*m_Backend, TKeyAction::Release);
            m_Peer.reset();
            m_Image->SetDragSource(nullptr, 0, 0);
            PumpMessages();
            m_Image->SetBitmap(nullptr);
            m_List.reset();
            m_Pane.reset();
            m_Root.reset();
            TObject::Free(m_Image);
            SetProcessCursor(0);
            SetBackend(nullptr);
            m_Backend.reset();
        }
        KivTest::TearDown();
    }
    TMusicListViewItem* Row(int index) { return m_List->GetItem(index); }
    TMusicListViewDrag* Ghost() { return dynamic_cast<TMusicListViewDrag*>(m_Image->GetDragSource()); }
    // The screen point 10 px into a row's caption (the window sits at the origin).
    POINT At(const TMusicListViewItem* row) {
        int32_t x = 0, y = 0;
        row->GetOffsetTo(x, y, nullptr);
        return m_Image->Window()->ClientToScreen(POINT{x + 30, y + 10});
    }
    // Moves the real pointer and serves the window until condition holds.
    bool MoveUntil(POINT p, const std::function<bool()>& condition) {
        m_Backend->SetCursorPos(p);
        return KivTestSupport::WaitUntil([&] {
            PumpMessages();
            return condition();
        });
    }
    // Presses on row, moves beyond the drag threshold: the ghost is the window's drag source.
    void StartDrag(TMusicListViewItem* row) {
        const POINT p = At(row);
        ASSERT_TRUE(MoveUntil(p, [&] { return row->IsHovered(); }));
        ASSERT_TRUE(X11FakeButtonEvent(*m_Backend, TKeyAction::Press));
        ASSERT_TRUE(MoveUntil(POINT{p.x, p.y + 8}, [&] { return Ghost() != nullptr; }));
        ASSERT_TRUE(MoveUntil(At(Row(6)), [&] { return Ghost() && Ghost()->Shown(); }));
    }
    // The file's name as the peer prints it.
    std::string Uri(const std::string& name) const { return NativePathToFileUri(DriveC() + "/" + name); }

    TXvfbServer m_Server;
    std::unique_ptr<TBackend> m_Backend;
    TSyntheticSkin m_Skin{47};
    TOwned<TKivBitmap> m_Root, m_Pane;
    TOwned<TMusicListView> m_List;
    TMusicImage* m_Image = nullptr;
    TDragLog m_Log;
    std::unique_ptr<KivTestSupport::TChildProcess> m_Peer;
};

TEST_F(MusicImageX11Test, MarkedRowsDraggedOutArriveAtThePeerAsTheirFiles) {
    for (const char* name : {"Row 1.mp3", "Row 4.mp3"}) KivTestSupport::WriteFile(DriveC() + "/" + name, "x");
    ASSERT_EQ(m_Peer->Ask("target copy"), "target");
    for (int i : {1, 3, 4}) Row(i)->SetMarked(true);  // Row 3 has no file behind it
    ASSERT_NO_FATAL_FAILURE(StartDrag(Row(1)));
    // The peer accepts at once; the button goes up over its window, which drops.
    TDragDropFilesEx& files = m_Image->DragDropFiles();
    auto feedback = files.OnGiveFeedback;
    bool released = false;
    files.OnGiveFeedback = [&](TDropEffects effect) {
        feedback(effect);
        if (effect != DropEffectNone && !released)
            released = X11FakeButtonEvent(*m_Backend, TKeyAction::Release);
    };
    ASSERT_TRUE(MoveUntil(OverPeer, [&] { return !m_Log.NotDropped.empty(); }));
    EXPECT_TRUE(released);
    EXPECT_EQ(m_Log.NotDropped, std::vector<bool>{false});
    EXPECT_EQ(m_Peer->ReadLine(), "dropped 2 " + Uri("Row 1.mp3") + " " + Uri("Row 4.mp3"));
    EXPECT_FALSE(m_Image->OleDragPending());
}

TEST_F(MusicImageX11Test, ADragThatComesBackOverTheWindowIsCancelledAndGoesOnInside) {
    KivTestSupport::WriteFile(DriveC() + "/Row 2.mp3", "x");
    ASSERT_EQ(m_Peer->Ask("target copy"), "target");
    Row(2)->SetMarked(true);
    ASSERT_NO_FATAL_FAILURE(StartDrag(Row(2)));
    TMusicListViewDrag* ghost = Ghost();
    // Once the peer accepts, the pointer goes back over the list.
    TDragDropFilesEx& files = m_Image->DragDropFiles();
    auto feedback = files.OnGiveFeedback;
    bool returned = false;
    files.OnGiveFeedback = [&](TDropEffects effect) {
        feedback(effect);
        if (effect != DropEffectNone && !returned)
            returned = m_Backend->SetCursorPos(At(Row(5)));
    };
    ASSERT_TRUE(MoveUntil(OverPeer, [&] { return !m_Log.NotDropped.empty(); }));
    EXPECT_TRUE(returned);
    EXPECT_EQ(m_Log.NotDropped, std::vector<bool>{true});
    EXPECT_EQ(m_Peer->ReadLine(), "left");
    // The list drag is still the window's, and shows its ghost over the list again.
    ASSERT_TRUE(MoveUntil(At(Row(6)), [&] { return Ghost() == ghost && ghost->Shown(); }));
    ASSERT_TRUE(X11FakeButtonEvent(*m_Backend, TKeyAction::Release));
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        PumpMessages();
        return Ghost() == nullptr;
    }));
    EXPECT_EQ(m_Peer->ReadLine(500), "<no answer>") << "the peer never got a drop";
}

TEST_F(MusicImageX11Test, ThePeersDropOnARowReachesTheListWithThatRow) {
    m_Peer->Send("names song one.mp3|two.jpg");
    const POINT p = At(Row(3));
    m_Peer->Send("drag " + std::to_string(m_Image->Window()->DesktopWindow()) +
                 " copy enter pos:" + std::to_string(p.x) + "," + std::to_string(p.y) + ",0 drop");
    std::vector<std::string> lines;
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        PumpMessages();
        const std::string line = m_Peer->ReadLine(20);
        if (line != "<no answer>")
            lines.push_back(line);
        return line == "done" || line == "<eof>";
    }));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"status 1 XdndActionCopy", "finished 1 XdndActionCopy", "done"}));
    EXPECT_EQ(m_Log.Dropped, (std::vector<std::string>{"Row 3 C:\\song one.mp3", "Row 3 C:\\two.jpg"}));
}

}  // namespace
