// The list pane without a window: the grey look of an inactive pane (font
// keys, text background, "G" bitmaps) and the normal one of an active pane,
// darkening of the separator and frame lines, the kept frame lines of
// repeated presented layouts, the list event relays, the header's views,
// caption and animation frames, the view menu's entries and tracking, the
// capacity bar's pixels and the capacity text.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/StringConstants.h"
#include "ListPaneTestSupport.h"

namespace {

using namespace ListPaneTest;

constexpr uint32_t NormalNext = 0x111111, GreyNext = 0x222222;

class MusicListViewExTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Look = std::make_unique<TSyntheticLook>(std::map<std::string, uint32_t>{
            {"ViewNextN", NormalNext},
            {"ViewNextGN", GreyNext},
            {"ViewNextNA", 0x777777},
            {"NewR", 0x333333},
            {"NewGR", 0x444444},
            {"HideGNA", 0x555555},
            {"DeleteGD", 0x666666},
            {"ViewFavoriteNA", 0x888888},
            {"ViewAnimation1N", 0x010101},
            {"ViewAnimation2N", 0x020202},
            {"ViewAnimation4N", 0x040404},
        });
        m_Pane.reset(new TTestPane());
        m_Pane->SetBounds(0, 0, 300, 600);
        m_Look->ApplyTo(m_Pane.get());
    }
    void TearDown() override {
        m_Pane.reset();
        m_Look.reset();
        KivTest::TearDown();
    }
    uint32_t OwnPixel(const std::string& name) {
        TKivBitmap* image = m_Pane->OwnBitmaps()->Find(name);
        return image ? image->GetPixel(0, 0) : 0xDEAD;
    }
    TMusicListHeader* Header() { return m_Pane->Header(); }

    std::unique_ptr<TSyntheticLook> m_Look;
    TOwned<TTestPane> m_Pane;
};

TEST_F(MusicListViewExTest, InactivePaneTakesTheGreyFontsAndBitmapsTheActiveOneTheNormal) {
    ASSERT_FALSE(m_Pane->ListActive());
    const auto& keys = TMusicListViewEx::FontKeys;
    const auto& grey = TMusicListViewEx::InactiveFontKeys;
    const std::vector<int32_t> expectedGrey{17, 18, 17, 18, 27, 30, 19, 49, 51};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(grey[i], expectedGrey[i]);
        EXPECT_EQ(m_Pane->OwnFonts()->Font(keys[i]), m_Look->FontOf(grey[i])) << "key " << keys[i];
    }
    for (int32_t key : TMusicListViewEx::BackgroundFontKeys)
        EXPECT_EQ(m_Pane->OwnFonts()->Font(key)->GdiColor, 0x464646u) << "key " << key;
    EXPECT_EQ(m_Pane->Color(), 0x464646u);
    // Each grey ending gives the name without its "G"; others come from the pane's set.
    EXPECT_EQ(OwnPixel("ViewNextN"), GreyNext);
    EXPECT_EQ(OwnPixel("NewR"), 0x444444u);
    EXPECT_EQ(OwnPixel("HideNA"), 0x555555u);
    EXPECT_EQ(OwnPixel("DeleteD"), 0x666666u);
    EXPECT_EQ(OwnPixel("ViewNextNA"), 0x777777u);
    // A child of the header asking for "ViewNextN" shows the grey look.
    EXPECT_EQ(Header()->ViewSelector()->GetStateBitmap(0)->GetPixel(0, 0), GreyNext);
    TCapacityBar* bar = m_Pane->Footer()->CapacityBar();
    EXPECT_EQ(bar->GetPixel(0, 0) & 0xFFFFFF, 0x464646u) << "the bar stands on the pane's colour";

    m_Pane->UpdateLayout(true);
    for (int32_t key : keys) EXPECT_EQ(m_Pane->OwnFonts()->Font(key), m_Look->FontOf(key)) << "key " << key;
    for (int32_t key : TMusicListViewEx::BackgroundFontKeys)
        EXPECT_EQ(m_Look->FontOf(key)->GdiColor, 0u) << "key " << key;
    EXPECT_EQ(m_Pane->Color(), 0u);
    EXPECT_EQ(OwnPixel("ViewNextN"), NormalNext);
    EXPECT_EQ(OwnPixel("NewR"), 0x333333u);
    EXPECT_EQ(Header()->ViewSelector()->GetStateBitmap(0)->GetPixel(0, 0), NormalNext);
    EXPECT_EQ(bar->GetPixel(0, 0) & 0xFFFFFF, 0u);
}

TEST_F(MusicListViewExTest, DarkenScalesColour22OfTheSeparatorAndTheColouredLines) {
    m_Pane->SetPresent(true);
    const struct {
        uint8_t Darken;
        uint32_t Expected;
    } cases[] = {{0, 0xC08040}, {255, 0}, {128, 0x5F3F1F}};
    for (const auto& c : cases) {
        m_Pane->SetDarken(c.Darken);
        EXPECT_EQ(m_Pane->Separator()->Color(), c.Expected) << int(c.Darken);
        EXPECT_EQ(m_Pane->FrameLines()[0]->Color(), c.Expected);
        EXPECT_EQ(m_Pane->FrameLines()[2]->Color(), c.Expected);
        EXPECT_EQ(m_Pane->FrameLines()[1]->Color(), 0u) << "the black lines stay black";
        EXPECT_EQ(Header()->Darken(), c.Darken);
        EXPECT_EQ(m_Pane->List()->Darken(), c.Darken);
    }
}

TEST_F(MusicListViewExTest, RepeatedPresentedLayoutsKeepTheSameLinesAndWidth) {
    EXPECT_EQ(m_Pane->Separator()->Width(), 1);
    m_Pane->SetPresent(true);
    const auto lines = m_Pane->FrameLines();
    TKivBitmap* right = m_Pane->RightLine();
    const int32_t children = m_Pane->ChildCount();
    const int32_t listWidth = m_Pane->List()->Width();
    EXPECT_EQ(m_Pane->Separator()->Width(), 2);
    EXPECT_EQ(children, 9);
    EXPECT_EQ(listWidth, 300 - 2 - 1);
    EXPECT_EQ(m_Pane->Children(children - 1), m_Pane->List()) << "the list comes last";
    EXPECT_EQ(lines[0]->Height(), 2);
    EXPECT_EQ(lines[1]->Height(), 1);

    m_Pane->SetPresent(false);
    EXPECT_EQ(m_Pane->ChildCount(), 4);
    EXPECT_EQ(m_Pane->Separator()->Width(), 1);
    EXPECT_EQ(m_Pane->List()->Width(), 299);

    for (int round = 0; round < 2; ++round) {
        m_Pane->SetPresent(true);
        EXPECT_EQ(m_Pane->FrameLines(), lines);
        EXPECT_EQ(m_Pane->RightLine(), right);
        EXPECT_EQ(m_Pane->ChildCount(), children);
        EXPECT_EQ(m_Pane->List()->Width(), listWidth);
        m_Pane->ChangePresent(true);  // again, without a change in between
        EXPECT_EQ(m_Pane->ChildCount(), children);
        EXPECT_EQ(m_Pane->List()->Width(), listWidth);
        m_Pane->SetPresent(false);
    }
}

struct TRelayLog {
    void Name(int32_t index, std::string& name) { name = "list" + std::to_string(index); }
    bool SkipUnder(const TDbId& entry, const TDbId& parent) {
        return entry.FileId == 7 && parent.FileId == 8;
    }
    bool Skip(const TDbId& entry) { return entry.FileId == 7; }
};

TEST_F(MusicListViewExTest, ListEventsReachThePaneUnchangedAndUnassignedOnesAnswerNothing) {
    TMusicListView* list = m_Pane->List();
    std::string name = "stale";
    list->OnGetColourListName(3, name);
    EXPECT_EQ(name, "");
    EXPECT_FALSE(list->OnSkipEntry(TDbId(1, 1, 7)));
    EXPECT_FALSE(list->OnSkipEntryUnder(TDbId(1, 1, 7), TDbId(1, 1, 8)));

    TRelayLog log;
    m_Pane->OnGetColourListName = TMusicListView::TColourListNameEvent::Bind(&log, &TRelayLog::Name);
    m_Pane->OnSkipEntry = TMusicListView::TSkipEntryEvent::Bind(&log, &TRelayLog::Skip);
    m_Pane->OnSkipEntryUnder = TMusicListView::TSkipEntryUnderEvent::Bind(&log, &TRelayLog::SkipUnder);
    list->OnGetColourListName(3, name);
    EXPECT_EQ(name, "list3");
    EXPECT_TRUE(list->OnSkipEntry(TDbId(1, 1, 7)));
    EXPECT_FALSE(list->OnSkipEntry(TDbId(1, 1, 6)));
    EXPECT_TRUE(list->OnSkipEntryUnder(TDbId(1, 1, 7), TDbId(1, 1, 8)));
}

TEST_F(MusicListViewExTest, HeaderViewsCaptionsAndAnimationFrames) {
    try {
        Header()->SetViews({0, 1}, {"Favourites"});
        FAIL() << "unequal lengths must raise";
    } catch (const EKivFatal& e) {
        EXPECT_THAT(e.what(), testing::EndsWith(".SetViews: Length(AKinds) <> Lenght(ACaptions)"));
    }
    Header()->SetViews({0}, {"Favourites"});
    EXPECT_FALSE(Header()->ViewSelector()->Visible());
    Header()->SetViews({0, 1, 3}, {"Favourites", "Folders", GetString(TTextId::ViewHidden)});
    EXPECT_TRUE(Header()->ViewSelector()->Visible());
    EXPECT_EQ(Header()->ViewNames(), (std::vector<std::string>{"Favorite", "Folder", "Trash"}));

    Header()->SetView(1);
    EXPECT_EQ(Header()->BaseName(), "ViewFolder");
    EXPECT_EQ(Header()->ViewIcon()->BitmapName(), "ViewFolderN");
    Header()->SetView(2);  // not one of the views
    EXPECT_EQ(Header()->View(), 1);
    EXPECT_TRUE(m_Pane->HasView(3));
    EXPECT_FALSE(m_Pane->HasView(2));

    Header()->SetCaption(GetString(TTextId::ViewHidden));
    EXPECT_EQ(Header()->GetCaption(), GetString(TTextId::ViewHiddenCaption));
    EXPECT_EQ(Header()->IndexOfCaption(), -1);
    Header()->SetCaption("Folders");
    EXPECT_EQ(Header()->IndexOfCaption(), 1);

    // Frames up to the first missing number.
    ASSERT_EQ(Header()->AnimationFrames().size(), 2u);
    EXPECT_EQ(Header()->AnimationFrames()[1]->GetPixel(0, 0), 0x020202u);
    Header()->SetBitmaps(nullptr);
    EXPECT_TRUE(Header()->AnimationFrames().empty());
}

TEST_F(MusicListViewExTest, ViewMenuEntriesTrashCaptionAndTracking) {
    TOwned<TMusicSelectView> menu(new TMusicSelectView());
    m_Look->ApplyTo(menu.get());
    menu->SetBaseName("ViewFavorite");
    EXPECT_THROW(menu->SetItems({0}, 1, {"trash", "Music"}, {"Trash", "Folder"}), EKivFatal)
        << "a view short is refused like a caption short";
    EXPECT_THROW(menu->SetItems({0, 1}, 1, {"trash"}, {"Trash", "Folder"}), EKivFatal);
    menu->SetItems({3, 1}, 1, {"trash", "Music"}, {"Trash", "Folder"});
    ASSERT_EQ(menu->ItemCount(), 2);
    EXPECT_EQ(menu->Item(0)->Label()->Caption(), GetString(TTextId::ViewHiddenCaption));
    EXPECT_EQ(menu->Item(1)->Label()->Caption(), "Music");
    EXPECT_EQ(menu->Item(1)->Name(), "Folder");
    EXPECT_EQ(menu->GetView(0), 3);
    const int32_t bar = menu->TopBar()->Height();
    EXPECT_EQ(bar, 6) << "the top image's height";
    EXPECT_EQ(menu->Height(), bar + 10 + 2 * (50 + 2));

    menu->TrackMouse(5, bar / 2);
    EXPECT_EQ(menu->SelectedIndex, -1) << "over the top bar";
    menu->TrackMouse(5, bar + 2 + 10);
    EXPECT_EQ(menu->SelectedIndex, 0);
    menu->TrackMouse(5, bar + 2 + 50 + 2 + 10);
    EXPECT_EQ(menu->SelectedIndex, 1);
    menu->TrackMouse(5, menu->Height() - 2);
    EXPECT_EQ(menu->SelectedIndex, -1) << "below the last entry";

    // Fewer views reuse the entries and free the surplus.
    menu->SetItems({1}, 0, {"Music"}, {"Folder"});
    EXPECT_EQ(menu->ItemCount(), 1);
    EXPECT_EQ(menu->Item(0)->Label()->Caption(), "Music");
}

// The pixels of row y of bar as '#' (bar colour), '.' (background) and '*' (full colour).
std::string Row(TCapacityBar* bar, int32_t y, int32_t from, int32_t to) {
    std::string row;
    for (int32_t x = from; x < to; ++x) {
        const uint32_t p = bar->GetPixel(x, y) & 0xFFFFFF;
        row += p == bar->BarColor() ? '#' : p == TCapacityBar::FullColor ? '*' : '.';
    }
    return row;
}

TEST_F(MusicListViewExTest, CapacityBarFillsPercentOf101Parts) {
    TOwned<TCapacityBar> bar(new TCapacityBar());
    bar->SetParent(m_Pane.get());
    bar->SetBarColor(0x707070);
    const struct {
        int32_t Width;
        uint8_t Percent;
        int32_t Filled;
    } framed[] = {{102, 50, 50}, {302, 25, 74}, {102, 0, 0}, {102, 99, 98}};
    for (const auto& c : framed) {
        bar->SetBounds(0, 0, c.Width, 5);
        bar->SetPercent(c.Percent);
        const std::string inside = Row(bar.get(), 2, 1, c.Width - 1);
        EXPECT_EQ(inside,
                  std::string(size_t(c.Filled), '#') + std::string(size_t(c.Width - 2 - c.Filled), '.'))
            << c.Width << " px at " << int(c.Percent) << " %";
        EXPECT_EQ(Row(bar.get(), 0, 0, c.Width), std::string(size_t(c.Width), '#')) << "the frame";
    }
    bar->SetBounds(0, 0, 102, 5);
    bar->SetPercent(100);
    EXPECT_EQ(Row(bar.get(), 2, 1, 101), std::string(100, '*'));

    bar->SetSegmented(1);
    bar->SetSegmentWidth(3);
    bar->SetBounds(0, 0, 20, 3);
    const struct {
        uint8_t Percent;
        const char* Pixels;
    } segmented[] = {
        {30, "######...###...###.."},  // fill 6, 6 div 3 = 2 even: segments from 9
        {50, "############...###.."},  // fill 10, 10 div 3 = 3 odd: segments from 9
        {0, "...###...###...###.."},   // fill 0: segments from 3
        {100, "####################"},
    };
    for (const auto& c : segmented) {
        bar->SetPercent(c.Percent);
        EXPECT_EQ(Row(bar.get(), 1, 0, 20), c.Pixels) << int(c.Percent) << " %";
    }
    bar->SetParent(nullptr);
}

TEST_F(MusicListViewExTest, CapacityTextPadsThePercentageAndShowsDashesWhenFull) {
    TOwned<TCapacityBarLabel> label(new TCapacityBarLabel());
    const std::string used = GetString(TTextId::CapacityUsed);
    EXPECT_EQ(label->Caption(), used + "__0%");
    const struct {
        uint8_t Percent;
        std::string Text;
    } cases[] = {{5, used + "__5%"}, {55, used + "_55%"}, {150, used + " ---"}, {100, used + " ---"}};
    for (const auto& c : cases) {
        label->SetPercent(c.Percent);
        EXPECT_EQ(label->Caption(), c.Text) << int(c.Percent);
        EXPECT_EQ(label->Warning(), 0);
    }
    EXPECT_EQ(label->Percent(), 100);
    // The header's capacity text takes font 48.
    EXPECT_EQ(Header()->CapacityLabel()->Font(), m_Pane->OwnFonts()->Font(48));
}

}  // namespace
