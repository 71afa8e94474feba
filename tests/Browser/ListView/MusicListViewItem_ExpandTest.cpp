// Expand and fold of a group row in a hosted list on the fake clock: the
// snapshot that moves instead of the live rows, the durations, and the rows
// that stay in place. The list is 520 px high, rows 52 px, the group's top at
// 104 px, so eight rows fit from it down.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

namespace {

using namespace ListViewTest;
using namespace Platform::Windowing;

constexpr int32_t H = 520, RowH = 52, HeaderH = 416;

// What the animation moves, seen from inside its loop.
struct TFrameLog {
    const TMusicListViewItem* Group = nullptr;
    std::vector<int32_t> PictureHeights;
    bool ContainerDetached = false;
};
TFrameLog* g_Log = nullptr;

int WatchingEasing(int64_t elapsed, int64_t duration, int distance) {
    if (g_Log && g_Log->Group && g_Log->Group->AnimatedPicture()) {
        g_Log->PictureHeights.push_back(g_Log->Group->AnimatedPicture()->Height());
        if (g_Log->Group->ChildContainer()->GetParent() == nullptr)
            g_Log->ContainerDetached = true;
    }
    return KivAccelerate(elapsed, duration, distance);
}

class MusicListViewItemExpandTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        g_Log = &m_Log;
    }
    void TearDown() override {
        g_Log = nullptr;
        if (m_Image) {
            m_Image->SetBitmap(nullptr);
            m_List.reset();
            TObject::Free(m_Image);
        }
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    // R0, R1, G with children g0.., R3 .. R9; the panel shows R0 at the top.
    void Make(int32_t children, int32_t viewId = 1) {
        m_List = MakeList(m_Skin.Bitmaps(), 300, H, 0);
        std::vector<TTreeRow> rows;
        for (int32_t i = 0; i < 10; ++i) rows.push_back({"R" + std::to_string(i), TDbId(viewId, i, -1)});
        rows[2].Caption = "G";
        for (int32_t j = 0; j < children; ++j)
            rows[2].Children.push_back({"g" + std::to_string(j), TDbId(viewId, 2, j)});
        AddTree(*m_List, rows);
        m_List->SetFont(&m_Font);
        m_List->ContentDbId = TDbId(viewId, -1, -1);
        m_List->Easing = &WatchingEasing;
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 300, H);
        m_Image->SetBitmap(m_List.get());
        m_Image->SetVisible(true);
        m_List->Panel()->SetTop(-HeaderH);
        m_Group = m_List->GetItem(2);
        m_Log.Group = m_Group;
        ASSERT_EQ(m_Group->GetTopInList(), 2 * RowH);
    }
    std::vector<std::string> PaintedNumbers() const {
        std::vector<std::string> numbers;
        for (const std::string& text : m_Font.Painted)
            if (text.size() == 3 && std::all_of(text.begin(), text.end(), ::isdigit))
                numbers.push_back(text);
        return numbers;
    }
    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TSyntheticSkin m_Skin{47};
    TRecordingFont m_Font;
    TOwned<TMusicListView> m_List;
    TKivImage* m_Image = nullptr;
    TMusicListViewItem* m_Group = nullptr;
    TFrameLog m_Log;
};

TEST_F(MusicListViewItemExpandTest, ExpandMovesASnapshotOfTheRowsThatFitPlusTwoBlankRows) {
    Make(12);
    m_Font.Painted.clear();
    m_Group->ExpandEx(TPoint{0, 0}, EFollowCursor::No, EScrollFirst::No, EScrollMotion::Animate);
    // Eight rows fit below the group's top, four more follow: 8 + 2 blank rows.
    ASSERT_FALSE(m_Log.PictureHeights.empty());
    EXPECT_EQ(m_Log.PictureHeights.front(), 10 * RowH);
    EXPECT_TRUE(m_Log.ContainerDetached);
    EXPECT_EQ(PaintedNumbers(),
              (std::vector<std::string>{"001", "002", "003", "004", "005", "006", "007", "008"}));
    for (const char* caption : {"g0", "g7"})
        EXPECT_NE(std::find(m_Font.Painted.begin(), m_Font.Painted.end(), caption), m_Font.Painted.end());
    EXPECT_EQ(std::find(m_Font.Painted.begin(), m_Font.Painted.end(), "g8"), m_Font.Painted.end());
    // (1 - e^(-0.104)) x 2800 = 276.6, + 300.
    EXPECT_EQ(m_List->LastAnimationMs(), 577);
    // Afterwards the live rows are back and open.
    EXPECT_EQ(m_Group->ChildContainer()->GetParent(), m_Group);
    EXPECT_EQ(m_Group->ChildContainer()->Top(), RowH);
    EXPECT_EQ(m_Group->AnimatedPicture(), nullptr);
    EXPECT_EQ(m_Group->Height(), 13 * RowH);
    EXPECT_EQ(m_Group->ChildCount(), 1);  // the snapshot is gone
}

TEST_F(MusicListViewItemExpandTest, FoldDurationsFollowTheDistanceOrTheGivenDuration) {
    const struct {
        int32_t Children, Duration, PictureHeight, Elapsed;
    } cases[] = {
        {12, 0, 520, 567},  // (1 - e^(-0.104)) x 2700 = 266.7, + 300
        {12, 250, 520, 250},
        {3, 0, 156, 383},  // no blank rows: all three fit; (1 - e^(-0.0312)) x 2700 = 82.9
    };
    for (const auto& c : cases) {
        Make(c.Children);
        m_Group->Expand(EScrollMotion::Jump);
        m_Log.PictureHeights.clear();
        const uint64_t start = m_Clock->Ticks();
        m_Group->FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::No, EScrollMotion::Animate,
                        c.Duration);
        EXPECT_EQ(m_Clock->Ticks() - start, uint64_t(c.Elapsed)) << c.Children << "/" << c.Duration;
        ASSERT_FALSE(m_Log.PictureHeights.empty());
        EXPECT_EQ(m_Log.PictureHeights.front(), c.PictureHeight);
        EXPECT_EQ(m_Group->Height(), RowH);
        EXPECT_EQ(m_Group->ChildContainer()->Top(), RowH);
        EXPECT_EQ(m_Group->ChildContainer()->GetParent(), m_Group);
        m_Image->SetBitmap(nullptr);
        m_List.reset();
        TObject::Free(m_Image);
        m_Image = nullptr;
    }
}

TEST_F(MusicListViewItemExpandTest, TheRootEntriesNeverExpandButStillFold) {
    Make(3, TMusicListView::RootEntriesViewId);
    m_Group->ExpandEx(TPoint{0, 0}, EFollowCursor::No, EScrollFirst::No, EScrollMotion::Animate);
    m_Group->ExpandKeepingBelow(EScrollMotion::Animate);
    EXPECT_EQ(m_Group->Height(), RowH);
    m_Group->RefitHeight();
    m_Group->Fold(EScrollMotion::Jump);
    EXPECT_EQ(m_Group->Height(), RowH);
}

TEST_F(MusicListViewItemExpandTest, KeepingBelowMovesTheRowAndWhatIsAboveInstead) {
    Make(3);
    TMusicListViewItem* below = m_List->GetItem(3);
    const int32_t belowTop = below->GetTopInList(), groupTop = m_Group->GetTopInList();
    m_Group->ExpandKeepingBelow(EScrollMotion::Animate);
    EXPECT_EQ(m_Group->Height(), 4 * RowH);
    EXPECT_EQ(below->GetTopInList(), belowTop);
    EXPECT_EQ(m_Group->GetTopInList(), groupTop - 3 * RowH);
    EXPECT_EQ(m_List->LastAnimationDurationMs(), TMusicListView::MoveDurationMs(3 * RowH, 2200));
    EXPECT_EQ(m_Group->ChildContainer()->Top(), RowH);

    m_Group->FoldKeepingBelow(EScrollMotion::Animate, 250);
    EXPECT_EQ(m_Group->Height(), RowH);
    EXPECT_EQ(below->GetTopInList(), belowTop);
    EXPECT_EQ(m_Group->GetTopInList(), groupTop);
    EXPECT_EQ(m_List->LastAnimationMs(), 250);
    // The container is back under the row, so the next expand opens it right.
    EXPECT_EQ(m_Group->ChildContainer()->Top(), RowH);
    m_Group->Expand(EScrollMotion::Jump);
    EXPECT_EQ(m_Group->GetChild(0)->GetTopInList(), groupTop + RowH);
}

TEST_F(MusicListViewItemExpandTest, FoldingDropsASelectedChildAndKeepsTheListConsistent) {
    Make(3);
    m_List->SetPresent(true);
    m_List->Panel()->SetTop(-HeaderH);
    m_Group->Expand(EScrollMotion::Jump);
    m_List->SetSelectedItem(m_Group->GetChild(1));
    m_Group->FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::Yes, EScrollMotion::Animate, 0);
    EXPECT_NE(m_List->SelectedItem, m_Group->GetChild(1));
    EXPECT_EQ(m_List->ItemUpdateCount(), 0);
    EXPECT_EQ(m_List->LayoutLock(), 0);
    EXPECT_EQ(m_Group->Height(), RowH);
    EXPECT_GE(m_Group->GetTopInList(), RowH);
}

}  // namespace
