// The list pane in a window of the headless window system on the fake clock:
// the press-and-hold New button, the footer's New drop-down (chosen, refused,
// released beside the entries), the header's view menu (entries, release
// outside, choice), no timer pending at rest, the busy bar's timer and the
// moving bar's bounce.

#include <algorithm>
#include <string>
#include <vector>

#include "KivMediaCommunication/StringConstants.h"
#include "ListPaneTestSupport.h"

namespace {

using namespace ListPaneTest;

struct TButtonLog {
    std::vector<uint64_t> Downs;  // fake-clock ticks of each mouse-down
    int Clicks = 0;
    void Down(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
        Downs.push_back(Platform::Clock().Ticks());
    }
    void Click(TObject*, TShiftState, int32_t, int32_t) { ++Clicks; }
};

struct TPaneLog {
    bool Allow = true;
    int NewItems = 0;
    int ViewsSelected = 0;
    void BeforeMenu(TObject*, bool& allow) { allow = Allow; }
    void NewItem(TObject*) { ++NewItems; }
    void ViewSelected(TObject*) { ++ViewsSelected; }
};

class MusicListViewExMouseTest : public HostedPaneTest {
protected:
    void SetUp() override {
        HostedPaneTest::SetUp();
        m_Look = std::make_unique<TSyntheticLook>(std::map<std::string, uint32_t>{
            {"NewN", 0x303030},
            {"ViewFavoriteN", 0x404040},
            {"ViewFavoriteNA", 0x505050},
            {"ViewAnimation1N", 0x010101},
        });
        m_Look->ApplyTo(m_Pane.get());
        TMusicListFooter* footer = m_Pane->Footer();
        footer->OnBeforeNewMenu = TAllowEvent::Bind(&m_Log, &TPaneLog::BeforeMenu);
        footer->OnNewMenuItem = TKivNotifyEvent::Bind(&m_Log, &TPaneLog::NewItem);
        for (int32_t i = 0; i < 3; ++i) footer->SetMenuCaption(i, "Entry " + std::to_string(i));
        TMusicListHeader* header = m_Pane->Header();
        header->OnBeforeViewMenu = TAllowEvent::Bind(&m_Log, &TPaneLog::BeforeMenu);
        header->OnViewSelected = TKivNotifyEvent::Bind(&m_Log, &TPaneLog::ViewSelected);
        Pump();
    }
    void TearDown() override {
        m_Pane->SetBitmaps(nullptr);
        m_Pane->SetFonts(nullptr);
        m_Pane->SetColors(nullptr);
        HostedPaneTest::TearDown();
        m_Look.reset();
    }
    TKivTimer* Timer() { return m_Image->GetTimer(); }
    // A point on the New button's normal look.
    TPoint OnNew() { return At(m_Pane->Footer()->NewButton()->GetStateBitmap(0), 2, 2); }
    // The middle of a node.
    TPoint Middle(const TKivBitmap* node) { return At(node, node->Width() / 2, node->Height() / 2); }
    void HoldNew(uint64_t ms) {
        Move(OnNew());
        Down(OnNew());
        Advance(ms);
    }

    std::unique_ptr<TSyntheticLook> m_Look;
    TPaneLog m_Log;
};

TEST_F(MusicListViewExMouseTest, NewButtonClicksWhenShortAndDeliversTheMouseDownAfterTheHold) {
    const struct {
        uint64_t HoldMs;
        size_t Downs;
        int Clicks;
    } cases[] = {{100, 0, 1}, {249, 0, 1}, {300, 1, 0}};
    for (const auto& c : cases) {
        TOwned<TNewButton> button(new TNewButton());
        button->SetBounds(330, 20, 60, 30);
        button->SetParent(m_Root.get());
        TButtonLog log;
        button->OnMouseDown = TKivMouseButtonEvent::Bind(&log, &TButtonLog::Down);
        button->OnClick = TKivMouseEvent::Bind(&log, &TButtonLog::Click);
        const TPoint p = Middle(button.get());
        Move(p);
        const uint64_t pressed = Platform::Clock().Ticks();
        Down(p);
        EXPECT_TRUE(button->Pressed()) << "the pressed look at once";
        EXPECT_EQ(button->Pending(), 1);
        // The clock moves to the hold's end first, so a due mouse-down runs at 250 ms.
        const uint64_t first = std::min<uint64_t>(c.HoldMs, TNewButton::HoldMs);
        Advance(first);
        Advance(c.HoldMs - first);
        Up(p);
        EXPECT_EQ(log.Downs.size(), c.Downs) << c.HoldMs << " ms";
        EXPECT_EQ(log.Clicks, c.Clicks) << c.HoldMs << " ms";
        if (!log.Downs.empty()) {
            EXPECT_EQ(log.Downs[0] - pressed, uint64_t(TNewButton::HoldMs));
        }
        EXPECT_FALSE(button->HoldScheduled());
        EXPECT_EQ(Timer()->Count(), 0);
        button->SetParent(nullptr);
    }
}

TEST_F(MusicListViewExMouseTest, NewDropDownReportsOnlyAChoiceMadeInIt) {
    TMusicListFooter* footer = m_Pane->Footer();
    // A short press is a click: no drop-down, nothing made.
    HoldNew(100);
    EXPECT_EQ(footer->NewMenu(), nullptr);
    Up(OnNew());
    EXPECT_EQ(m_Log.NewItems, 0);

    // Refused: the hold opens nothing and the release makes nothing.
    m_Log.Allow = false;
    HoldNew(300);
    EXPECT_EQ(footer->NewMenu(), nullptr);
    Up(OnNew());
    EXPECT_EQ(m_Log.NewItems, 0);

    // Released beside every entry.
    m_Log.Allow = true;
    HoldNew(300);
    ASSERT_NE(footer->NewMenu(), nullptr);
    TNewPlaylistDropDownMenu* menu = footer->NewMenu();
    EXPECT_EQ(menu->GetParent(), m_Pane.get());
    EXPECT_EQ(menu->Width(), footer->NewButton()->Width() + 27);
    EXPECT_EQ(menu->Height(), 3 * 30 + 4);
    EXPECT_EQ(menu->Item(2)->Label()->Caption(), "Entry 2");
    Move(TPoint{395, 5});
    Up(TPoint{395, 5});
    EXPECT_EQ(footer->NewMenu(), nullptr);
    EXPECT_EQ(footer->ChosenIndex, -1);
    EXPECT_EQ(m_Log.NewItems, 0);

    // Chosen.
    HoldNew(300);
    ASSERT_NE(footer->NewMenu(), nullptr);
    const TPoint second = Middle(footer->NewMenu()->Item(1));
    Move(second);
    EXPECT_EQ(footer->NewMenu()->SelectedIndex, 1);
    Up(second);
    EXPECT_EQ(footer->NewMenu(), nullptr);
    EXPECT_EQ(footer->ChosenIndex, 1);
    EXPECT_EQ(m_Log.NewItems, 1);
    EXPECT_EQ(Timer()->Count(), 0);
}

TEST_F(MusicListViewExMouseTest, ViewMenuOffersTheOtherViewsAndReportsTheChoice) {
    TMusicListHeader* header = m_Pane->Header();
    header->SetViews({0, 1, 2, 3}, {"Favourites", "Folders", "Years", GetString(TTextId::ViewHidden)});
    header->SetView(0);
    header->SetCaption(GetString(TTextId::ViewHidden));
    Pump();
    const TPoint icon = At(header->ViewIcon(), 2, 3);
    Move(icon);
    Down(icon);
    TMusicSelectView* menu = header->ViewMenu();
    ASSERT_NE(menu, nullptr);
    // The hidden list is shown under its other name: it is not offered again.
    ASSERT_EQ(menu->ItemCount(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(menu->GetView(i), i);
    EXPECT_EQ(menu->CaptionLabel()->Caption(), GetString(TTextId::ViewHiddenCaption));
    Move(TPoint{395, 595});
    Up(TPoint{395, 595});
    EXPECT_EQ(header->ViewMenu(), nullptr);
    EXPECT_EQ(header->ChosenIndex, -1);
    EXPECT_EQ(m_Log.ViewsSelected, 0);

    header->SetCaption("Folders");
    Move(icon);
    Down(icon);
    menu = header->ViewMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->ItemCount(), 3) << "all but the current one";
    EXPECT_EQ(menu->GetView(1), 2);
    const TPoint years = Middle(menu->Item(1));
    Move(years);
    EXPECT_EQ(menu->SelectedIndex, 1);
    Up(years);
    EXPECT_EQ(header->ViewMenu(), nullptr);
    EXPECT_EQ(m_Log.ViewsSelected, 1);
    EXPECT_EQ(header->ChosenView, 2);
    EXPECT_EQ(header->ChosenIndex, 2);
    EXPECT_EQ(header->GetCaption(), "");
    EXPECT_EQ(header->ViewIcon()->GetPixel(0, 0), 0x010101u) << "the first animation frame";

    // Refused: no menu.
    m_Log.Allow = false;
    Move(icon);
    Down(icon);
    EXPECT_EQ(header->ViewMenu(), nullptr);
    Up(icon);
}

TEST_F(MusicListViewExMouseTest, APaneAtRestKeepsNoTimerAndTheBusyBarStopsItsOwn) {
    EXPECT_EQ(Timer()->Count(), 0);
    TBusyAnimation* busy = m_Pane->Header()->Busy();
    EXPECT_FALSE(busy->IsBusy());
    busy->SetBusy(true);
    EXPECT_TRUE(busy->Progress()->TickPending());
    Advance(5);
    Advance(150);
    EXPECT_TRUE(busy->Progress()->TickPending()) << "running";
    busy->SetBusy(false);
    EXPECT_EQ(Timer()->Count(), 0);

    // Hidden by other means, the bar lets its next tick lapse.
    busy->SetBusy(true);
    Advance(5);
    busy->Progress()->SetVisible(false);
    Advance(150);
    EXPECT_EQ(Timer()->Count(), 0);
    busy->Progress()->SetVisible(true);
    busy->SetBusy(false);
    EXPECT_EQ(Timer()->Count(), 0);
}

TEST_F(MusicListViewExMouseTest, MovingBarBouncesBetweenTheEndsInStepsOfTen) {
    TOwned<TMusicSearchProgress> bar(new TMusicSearchProgress());
    bar->SetSizeMode(smImageFollowsBounds);
    bar->SetParent(m_Pane.get());
    bar->Vertical = 1;
    bar->BarLength = 5;
    bar->BarColor = 0x0000FF;
    bar->SetBounds(0, 0, 3, 40);
    ASSERT_EQ(bar->ImageHeight(), 40);
    bar->Start();
    Advance(5);
    std::vector<int32_t> positions{bar->Position};
    for (int i = 0; i < 11; ++i) {
        Advance(uint64_t(bar->Interval));
        positions.push_back(bar->Position);
    }
    EXPECT_EQ(positions, (std::vector<int32_t>{10, 20, 30, 35, 25, 15, 5, 0, 10, 20, 30, 35}));
    // The bar is drawn where the position says.
    EXPECT_EQ(bar->GetPixel(1, 35) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(bar->GetPixel(1, 39) & 0xFFFFFF, 0x0000FFu);
    EXPECT_NE(bar->GetPixel(1, 34) & 0xFFFFFF, 0x0000FFu);
    bar->Stop();
    EXPECT_EQ(Timer()->Count(), 0);
    bar->SetParent(nullptr);
}

}  // namespace
