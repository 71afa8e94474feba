// The browser form's colour-list entries: a colour key's list opened in the
// favourites view and its typed entry played, else the one that played last,
// else the first playable one; lists without entries, numbers beyond the
// list and refused entries end quietly. Headless, over the fake model.

#include <functional>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "JumpTestForm.h"

namespace {

using TFiles = std::vector<int32_t>;

class VirtualMusicFormColourEntryTest : public BrowserJumpTest {
protected:
    // Red holds 5 entries (101-105), green none (its placeholder row only),
    // yellow 25, blue 1; list A shows the favourites view in TV presentation.
    void BuildColours() {
        BuildJump({"Group A"}, 3, {5, 0, 25, 1});
        m_Jump->SetPresentation(1);
        m_Jump->SetDisplayField(2);
        ShowView(ListA(), FavouritesViewId);
        m_Jump->SetActiveListView(ListA());
        m_Model->Played.Clear();
    }
    TMusicListViewItem* ColourRow(int32_t colour) {
        return ListA()->GetItem(ListA()->IndexOfDbId(TDbId(FavouritesViewId, colour, -1)));
    }
};

TEST_F(VirtualMusicFormColourEntryTest, ATypedNumberOrTheLastPlayedOrTheFirstPlayableEntryPlays) {
    struct TCase {
        const char* Name;
        int32_t Colour, Number;
        std::function<void(TFakePlayerModel&)> Setup;
        TFiles Played;
        const char* Selected;  // caption of the selected row afterwards
    };
    const auto none = [](TFakePlayerModel&) {};
    const TCase cases[] = {
        {"number 3 of 5", 1, 3, none, {103}, "Entry 103"},
        {"number 25 of 25", 3, 25, none, {325}, "Entry 325"},
        {"number 7 of 5: only opened", 1, 7, none, {}, ""},
        {"number 0: only opened", 1, 0, none, {}, ""},
        {"the last played",
         1,
         -1,
         [](TFakePlayerModel& m) { m.SetLastPlayedColorItem(1, TDbId(7, 1, 104)); },
         {104},
         "Entry 104"},
        {"the last played is gone: the first",
         1,
         -1,
         [](TFakePlayerModel& m) { m.SetLastPlayedColorItem(1, TDbId(7, 1, 999)); },
         {101},
         "Entry 101"},
        {"refused: the first playable",
         1,
         2,
         [](TFakePlayerModel& m) {
             m.InvalidFileIds = {101, 102};
         },
         {103},
         "Entry 103"},
        {"none playable",
         1,
         3,
         [](TFakePlayerModel& m) {
             m.InvalidFileIds = {101, 102, 103, 104, 105};
         },
         {},
         "Colour 1"},
        {"only the placeholder", 2, 1, none, {}, "Colour 2"},
        {"no such colour", 5, 1, none, {}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildColours();
        c.Setup(*m_Model);
        m_Jump->SetJumpText("12");
        m_Jump->ColourListEntryJump(c.Colour, c.Number);
        EXPECT_EQ(PlayedFiles(), c.Played);
        TMusicListViewItem* selected = ListA()->SelectedItem;
        EXPECT_EQ(selected ? selected->GetCaption() : "", c.Selected);
        if (c.Colour <= 4) {
            // The list is open, and a typed number is used once.
            EXPECT_TRUE(ColourRow(c.Colour)->IsExpanded());
            EXPECT_EQ(m_Jump->JumpText(), c.Colour == 2 ? "12" : "");
        }
        if (std::string(c.Name) == "none playable") {
            EXPECT_FALSE(ColourRow(1)->IsActive());
        }
        FreeForm();
    }
}

TEST_F(VirtualMusicFormColourEntryTest, TheColourKeyOfThePlayingListOnlyShowsItsEntryUnlessDigitsWait) {
    BuildColours();
    m_Jump->ColourListEntryJump(1, 4);
    ASSERT_EQ(PlayedFiles(), TFiles{104});
    ASSERT_EQ(ListA()->ActiveGroupItem, ColourRow(1));
    EXPECT_EQ(m_Jump->Ticks, std::vector<bool>{false});
    ListA()->SetSelectedItem(ColourRow(3));

    // The same colour without a number: the playing entry is selected again.
    m_Jump->ColourListEntryJump(1, -1);
    EXPECT_EQ(PlayedFiles(), TFiles{104});
    ASSERT_NE(ListA()->SelectedItem, nullptr);
    EXPECT_EQ(ListA()->SelectedItem->GetCaption(), "Entry 104");

    // With digits still typed it chooses again: the last played one.
    m_Model->SetLastPlayedColorItem(1, TDbId(7, 1, 102));
    m_Jump->SetJumpText("3");
    m_Jump->ColourListEntryJump(1, -1);
    EXPECT_EQ(PlayedFiles(), (TFiles{104, 102}));
    EXPECT_EQ(m_Jump->Ticks, (std::vector<bool>{false, true}));
    EXPECT_EQ(m_Jump->JumpText(), "");
}

TEST_F(VirtualMusicFormColourEntryTest, AColourKeyTurnsListAToTheFavouritesFirst) {
    BuildColours();
    ShowView(ListA(), 1);
    m_Jump->ColourListEntryJump(1, 2);
    EXPECT_EQ(ListA()->ContentDbId.ViewId, FavouritesViewId);
    EXPECT_EQ(PlayedFiles(), TFiles{102});
}

}  // namespace
