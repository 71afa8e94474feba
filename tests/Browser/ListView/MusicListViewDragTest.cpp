// The drag ghost and the host image on the headless window system and the
// fake clock: the boxes it draws at the marked rows, hiding off lists,
// auto-scroll above a list, files dropped from other programs routed to rows
// or the window, and clipboard copies of existing files only.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Browser/ListView/MusicListViewDrag.h"
#include "Graphics/KivBitmaps.h"
#include "MouseTestSupport.h"
#include "Platform/Windowing/HeadlessFileTransfer.h"
#include "Platform/Windowing/UriList.h"

namespace {

using namespace ListViewTest;
using namespace Platform::Windowing;

constexpr uint32_t BoxColour = 0x2080C0, White = 0xFFFFFF;
constexpr int32_t CapWidth = 10, BodyWidth = 20, BoxHeight = 16;

class MusicListViewDragTest : public HostedListTest {
protected:
    void SetUp() override {
        HostedListTest::SetUp();
        // The box pictures: coloured, with a white first column on the left cap.
        TOwned<TKivBitmap> left = SolidImage(CapWidth, BoxHeight, BoxColour);
        left->FillRect(TRect{0, 0, 1, BoxHeight}, White);
        TOwned<TKivBitmap> body = SolidImage(BodyWidth, BoxHeight, BoxColour);
        TOwned<TKivBitmap> right = SolidImage(CapWidth, BoxHeight, BoxColour);
        m_Skin.Bitmaps()->Add("MovingBoxLeftN", left.get());
        m_Skin.Bitmaps()->Add("MovingBoxBodyN", body.get());
        m_Skin.Bitmaps()->Add("MovingBoxRightN", right.get());
        MakeGroups();
    }
    TMusicListViewItem* Row(const std::string& caption) { return FindRow(*m_List, caption); }
    TMusicListViewDrag* Ghost() { return dynamic_cast<TMusicListViewDrag*>(m_Image->GetDragSource()); }
    uint32_t Composed(int32_t x, int32_t y) {
        m_Root->UpdateBuffer();
        return m_Root->GetPixel(x, y) & 0xFFFFFF;
    }
    void AddRows(int32_t count) {
        m_List->BeginUpdate();
        for (int32_t i = 0; i < count; ++i) m_List->AddItem()->SetCaption("more " + std::to_string(i));
        m_List->EndUpdate();
    }
};

TEST_F(MusicListViewDragTest, BoxesFollowThePointerAtTheirRowsAndShowOnlyOverLists) {
    for (const char* caption : {"a1", "a3", "b1"}) Row(caption)->SetMarked(true);
    const TPoint start = At(Row("a1"));
    Move(start);
    Down(start);
    // The drag starts on the first move; the next one finds the list under the pointer.
    Move(TPoint{start.X, start.Y + 6});
    const TPoint over = At(Row("a4"));
    Move(over);
    TMusicListViewDrag* ghost = Ghost();
    ASSERT_NE(ghost, nullptr);
    ASSERT_EQ(ghost->ItemOffsets().size(), 3u);
    EXPECT_TRUE(ghost->Shown());
    EXPECT_TRUE(m_Root->Buffered());
    const int32_t dx = over.X - start.X, dy = over.Y - start.Y;
    for (const char* caption : {"a1", "a3", "b1"}) {
        int32_t x = 0, y = 0;
        Row(caption)->GetOffsetTo(x, y, nullptr);
        // The box's body, shifted by the pointer's movement.
        const uint32_t pixel = Composed(x + dx + CapWidth + 2, y + dy + 2);
        ghost->SetVisible(false);
        const uint32_t background = Composed(x + dx + CapWidth + 2, y + dy + 2);
        const uint32_t keyed = Composed(x + dx, y + dy + 2);
        ghost->SetVisible(true);
        ASSERT_NE(pixel, background) << caption;
        EXPECT_EQ(pixel, ToolkitBlend(background, BoxColour, TMusicListViewDrag::BoxLevel)) << caption;
        // The white column of the left cap leaves the target as it was.
        EXPECT_EQ(Composed(x + dx, y + dy + 2), keyed) << caption;
    }
    // Beside the pane the ghost hides; back over the list it shows again.
    Move(TPoint{360, 100});
    EXPECT_FALSE(ghost->Shown());
    Move(over);
    EXPECT_TRUE(ghost->Shown());
    Up(over);
    EXPECT_EQ(m_Image->GetDragSource(), nullptr);
    EXPECT_FALSE(m_Root->Buffered());
}

// Moves made in place (the layer not recomposed) leave the buffer and the
// window exactly as a recomposition of the layer does.
TEST_F(MusicListViewDragTest, MovesInPlaceShowWhatARecompositionShows) {
    m_Recorder.AllowDrop = false;  // no insertion gaps: the lists stay as they are
    for (const char* caption : {"a1", "a3", "b1"}) Row(caption)->SetMarked(true);
    const TPoint start = At(Row("a1"));
    Move(start);
    Down(start);
    Move(TPoint{start.X, start.Y + 6});
    Move(At(Row("a4")));
    TMusicListViewDrag* ghost = Ghost();
    ASSERT_NE(ghost, nullptr);
    ASSERT_TRUE(ghost->Shown());
    auto pixels = [&](auto&& pixel) {
        std::vector<uint32_t> all;
        for (int32_t y = 0; y < m_Root->Height(); ++y)
            for (int32_t x = 0; x < m_Root->Width(); ++x) all.push_back(pixel(x, y) & 0xFFFFFF);
        return all;
    };
    auto buffer = [&] { return pixels([&](int32_t x, int32_t y) { return m_Root->GetPixel(x, y); }); };
    auto window = [&] {
        return pixels([&](int32_t x, int32_t y) { return THeadlessBackend::Pixel(Window(), x, y); });
    };
    const TPoint a4 = At(Row("a4"));
    for (const TPoint& step : {TPoint{a4.X + 3, a4.Y + 1}, TPoint{a4.X - 20, a4.Y + 30},
                               TPoint{a4.X, a4.Y - 60}, TPoint{a4.X + 1, a4.Y - 59}}) {
        Move(step);
        const TPoint origin = ghost->Origin();
        EXPECT_NE(origin, (TPoint{ghost->Left(), ghost->Top()})) << "moved in place";
        const std::vector<uint32_t> moved = buffer();
        EXPECT_TRUE(window() == moved) << "the window shows the buffer";
        m_Root->Invalidate();
        m_Root->UpdateBuffer();
        EXPECT_TRUE(buffer() == moved) << "a recomposition shows the same at " << step.X << "," << step.Y;
        EXPECT_EQ(ghost->Origin(), origin);
    }
    Up(At(Row("a4")));
    EXPECT_EQ(m_Image->GetDragSource(), nullptr);
}

// The same over a seeded walk of small and large pointer steps: boxes that
// overlap one another, reach past the layer's edges and carry key pixels in
// the middle of their rows (so a row holds several runs to blend).
TEST_F(MusicListViewDragTest, RandomMovesInPlaceShowWhatARecompositionShows) {
    m_Recorder.AllowDrop = false;
    m_Skin.Bitmaps()->Find("MovingBoxBodyN")->FillRect(TRect{4, 3, 7, 9}, White);
    for (const char* caption : {"a1", "a2", "a4", "b1", "c"}) Row(caption)->SetMarked(true);
    const TPoint start = At(Row("a1"));
    Move(start);
    Down(start);
    Move(TPoint{start.X, start.Y + 6});
    Move(At(Row("a3")));
    TMusicListViewDrag* ghost = Ghost();
    ASSERT_NE(ghost, nullptr);
    ASSERT_TRUE(ghost->Shown());
    auto buffer = [&] {
        std::vector<uint32_t> all;
        for (int32_t y = 0; y < m_Root->Height(); ++y)
            for (int32_t x = 0; x < m_Root->Width(); ++x) all.push_back(m_Root->GetPixel(x, y) & 0xFFFFFF);
        return all;
    };
    std::mt19937 random(20261218);
    TPoint at = At(Row("a3"));
    int inPlace = 0;
    for (int step = 0; step < 40; ++step) {
        const int32_t reach = step % 3 == 0 ? 120 : 4;
        at.X = std::clamp(at.X + std::uniform_int_distribution<int32_t>(-reach, reach)(random), PaneLeft + 1,
                          PaneLeft + ListWidth - 20);
        at.Y = std::clamp(at.Y + std::uniform_int_distribution<int32_t>(-reach, reach)(random), PaneTop + 1,
                          PaneTop + ListHeight - 2);
        Move(at);
        ASSERT_TRUE(ghost->Shown()) << "step " << step;
        if (ghost->Origin() != TPoint{ghost->Left(), ghost->Top()})
            ++inPlace;
        const std::vector<uint32_t> moved = buffer();
        m_Root->Invalidate();
        m_Root->UpdateBuffer();
        ASSERT_TRUE(buffer() == moved) << "step " << step << " to " << at.X << "," << at.Y;
    }
    EXPECT_GT(inPlace, 30);
    Up(at);
    EXPECT_EQ(m_Image->GetDragSource(), nullptr);
}

TEST_F(MusicListViewDragTest, TheListsPaintTheirRowsAgainWhenADragStartsAndEnds) {
    TMusicListViewItem* row = Row("a2");
    row->SetHasPicture(true);
    Row("a1")->SetMarked(true);
    PumpMessages();
    m_Root->UpdateBuffer();
    ASSERT_FALSE(m_List->Dirty());
    auto* ghost = new TMusicListViewDrag();
    ghost->SetListView(m_List.get());
    m_Image->SetDragSource(ghost, 0, 0);
    EXPECT_FALSE(row->HasPicture());
    EXPECT_TRUE(m_List->Dirty());
    m_Root->UpdateBuffer();
    PumpMessages();
    ASSERT_FALSE(m_List->Dirty());
    m_Image->SetDragSource(nullptr, 0, 0);
    EXPECT_TRUE(row->HasPicture());
    EXPECT_TRUE(m_List->Dirty());
}

TEST_F(MusicListViewDragTest, AutoScrollRunsAtTwoHundredPixelsASecondJustAboveALongList) {
    AddRows(30);
    const int32_t startTop = m_List->Panel()->Top() - 10 * m_List->GetItemHeight();
    const struct {
        int32_t Above;
        int32_t Moved;
    } cases[] = {{10, 200}, {25, 0}, {-10, 0}};
    for (const auto& c : cases) {
        m_List->Panel()->SetTop(startTop);
        auto* ghost = new TMusicListViewDrag();
        ghost->SetListView(m_List.get());
        const POINT screen{PaneLeft + 50, PaneTop - c.Above};
        m_Backend.SetCursorPos(screen);
        m_Backend.MouseDown(Window(), 0, screen.x, screen.y);
        // The button goes up after one second of the suite's clock.
        const uint64_t release = m_Clock->Ticks() + 1000;
        bool released = false;
        const int token = m_Clock->AddListener([&](uint64_t now) {
            if (now >= release && !released) {
                released = true;
                m_Backend.MouseUp(Window(), 0, screen.x, screen.y);
            }
        });
        ghost->AutoScrollList(m_List.get(), screen.x, screen.y);
        m_Clock->RemoveListener(token);
        if (!released)
            m_Backend.MouseUp(Window(), 0, screen.x, screen.y);
        PumpMessages();
        EXPECT_NEAR(m_List->Panel()->Top() - startTop, c.Moved, 2) << c.Above;
        TObject::Free(ghost);
    }
}

TEST_F(MusicListViewDragTest, AShortListNeverAutoScrolls) {
    const int32_t top = m_List->Panel()->Top();
    auto* ghost = new TMusicListViewDrag();
    ghost->SetListView(m_List.get());
    const POINT screen{PaneLeft + 50, PaneTop - 10};
    m_Backend.MouseDown(Window(), 0, screen.x, screen.y);
    ghost->AutoScrollList(m_List.get(), screen.x, screen.y);
    m_Backend.MouseUp(Window(), 0, screen.x, screen.y);
    PumpMessages();
    EXPECT_EQ(m_List->Panel()->Top(), top);
    TObject::Free(ghost);
}

struct TDropLog {
    std::vector<std::string> Routes;
    bool Accept = true;
    void ListFiles(TObject*, TShiftState, TMusicListViewItem* item, const std::vector<std::string>& files) {
        Routes.push_back("list " + item->GetCaption() + " " + std::to_string(files.size()));
    }
    void ImageFiles(TObject*, TShiftState, const std::vector<std::string>& files) {
        Routes.push_back("image " + std::to_string(files.size()));
    }
    void QueryAccept(TObject*, bool& accept) { accept = Accept; }
};

TEST_F(MusicListViewDragTest, FilesFromOtherProgramsReachTheRowOrTheWindow) {
    const std::string root = std::getenv("KIV_ROOT");
    std::ofstream(root + "/c/song.mp3") << "x";
    const std::string uris = FormatFileList({"C:\\song.mp3"}, TFileListFormat::UriList);
    TDropLog log;
    m_Image->OnImageFilesDropped = TMusicImage::TFilesEvent::Bind(&log, &TDropLog::ImageFiles);
    m_Image->OnQueryAcceptDrop = TMusicImage::TAllowEvent::Bind(&log, &TDropLog::QueryAccept);
    auto& transfer = dynamic_cast<THeadlessFileTransfer&>(*m_Backend.FileTransfer());
    auto drop = [&](TPoint p) {
        log.Routes.clear();
        using TStep = THeadlessFileTransfer::TForeignStep;
        transfer.ForeignDrag(Window(), uris, DropEffectCopy | DropEffectLink,
                             {TStep{THeadlessFileTransfer::TDragStep::Enter, POINT{p.X, p.Y}},
                              TStep{THeadlessFileTransfer::TDragStep::Drop, POINT{p.X, p.Y}}});
        PumpMessages();
        return log.Routes;
    };
    const TPoint onRow = At(Row("a2")), background{360, 100};
    // A list without the event ignores files dropped on its rows.
    EXPECT_EQ(drop(onRow), std::vector<std::string>{});
    EXPECT_EQ(drop(background), std::vector<std::string>{"image 1"});
    m_List->OnFilesDropped = TMusicListView::TFilesDroppedEvent::Bind(&log, &TDropLog::ListFiles);
    EXPECT_EQ(drop(onRow), std::vector<std::string>{"list a2 1"});
    EXPECT_FALSE(m_Image->DropAccepted());
    EXPECT_FALSE(m_Image->IsDragActive());
    // A refused drag drops nothing.
    log.Accept = false;
    EXPECT_EQ(drop(onRow), std::vector<std::string>{});
}

TEST_F(MusicListViewDragTest, AClipboardCopyKeepsOnlyExistingFiles) {
    const std::string root = std::getenv("KIV_ROOT");
    std::ofstream(root + "/c/one.mp3") << "1";
    std::ofstream(root + "/c/two.mp3") << "2";
    EXPECT_TRUE(m_Image->CopyFilesToClipboard({"C:\\one.mp3", "C:\\gone.mp3", "C:\\two.mp3"}));
    std::vector<std::string> files;
    m_Image->GetClipboardFiles(files);
    EXPECT_EQ(files, (std::vector<std::string>{"C:\\one.mp3", "C:\\two.mp3"}));
    EXPECT_FALSE(m_Image->CopyFilesToClipboard({"C:\\gone.mp3"}));
}

TEST_F(MusicListViewDragTest, LeavingTheWindowHandsTheMarkedFilesToAPlatformDrag) {
    const std::string root = std::getenv("KIV_ROOT");
    std::ofstream(root + "/c/a1.mp3") << "1";
    struct TPaths {
        void Entries(TObject*, TMusicListViewItem* item, std::vector<std::string>& strings) {
            strings = {"C:\\" + item->GetCaption() + ".mp3"};
        }
        void Allow(TObject*, bool& allow) { allow = true; }
        std::vector<bool> Done;
        void DragDone(TObject*, bool notDropped, bool) { Done.push_back(notDropped); }
    } paths;
    m_List->OnGetPopupEntries = TMusicListView::TItemStringsEvent::Bind(&paths, &TPaths::Entries);
    m_Image->OnQueryOleDrag = TMusicImage::TAllowEvent::Bind(&paths, &TPaths::Allow);
    m_Image->OnOleDragDone = TMusicImage::TDragDoneEvent::Bind(&paths, &TPaths::DragDone);
    auto& transfer = dynamic_cast<THeadlessFileTransfer&>(*m_Backend.FileTransfer());
    transfer.SetOutgoingScript({{}, {}}, DropEffectCopy);
    Row("a1")->SetMarked(true);
    Row("a2")->SetMarked(true);  // no file behind it
    const TPoint p = At(Row("a1"));
    Move(p);
    Down(p);
    Move(TPoint{p.X, p.Y + 8});
    ASSERT_NE(Ghost(), nullptr);
    m_Backend.Leave(Window());
    PumpMessages();
    ASSERT_EQ(transfer.OutgoingDrags().size(), 1u);
    EXPECT_EQ(transfer.OutgoingDrags()[0].Files, std::vector<std::string>{"C:\\a1.mp3"});
    EXPECT_EQ(paths.Done, std::vector<bool>{false});
    EXPECT_FALSE(m_Image->OleDragPending());
}

}  // namespace
