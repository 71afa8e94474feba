// The browser form's type-ahead: typed numbers that jump to the n-th entry
// of the current group or the n-th row of the list (at once when no further
// digit could change them, else at the time-out), typed names that open the
// group they start, the header that shows what was typed, and the case
// folding of the name comparison; headless, on the fake clock, over the
// fake model.

#include <string>
#include <string_view>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "JumpTestForm.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Text/TextUtils.h"

namespace {

using TFiles = std::vector<int32_t>;

class VirtualMusicFormJumpTest : public BrowserJumpTest {
protected:
    // List A shows the groups, the one at openIndex open and playing, with
    // its entries as the group's entries; the list is the active one.
    void ShowGroups(int32_t openIndex = 0) {
        ShowView(ListA(), 1);
        const int32_t groupId = openIndex + 1;
        TMusicListViewItem* group = OpenGroup(ListA(), 1, groupId);
        m_Jump->SetActiveListView(ListA());
        m_Jump->CurrentGroup() = group->DbId();
        m_Model->GetChildren(group->DbId(), m_Jump->GroupEntries());
        m_Jump->CurrentPosition() = m_Jump->GroupEntries()[0];
        m_Jump->ShowListTitle(m_Jump->ListViewA());
    }
    // Each character of text (UTF-8) typed in turn.
    void Type(std::string_view text,
              TJumpKeyOptions options = {.Activate = true, .Animate = false, .KeepOpen = true}) {
        for (size_t pos = 0; pos < text.size();) {
            char32_t key = NextCodePoint(text, pos);
            m_Jump->EnterJumpKey(key, options);
        }
    }
    // The caption of the one open group of list A ("" none, "several" more).
    std::string OpenGroupName() {
        std::string name;
        for (int32_t i = 0; i < ListA()->GetCount(); ++i)
            if (ListA()->GetItem(i)->IsExpanded())
                name = name.empty() ? ListA()->GetItem(i)->GetCaption() : "several";
        return name;
    }
};

TEST_F(VirtualMusicFormJumpTest, ANumberJumpsAtOnceWhenNoFurtherDigitCouldChangeItElseAtTheTimeOut) {
    struct TCase {
        int32_t Entries;
        const char* Keys;
        TFiles AtOnce;
        TFiles Later;
    };
    const TCase cases[] = {
        {25, "3", {3}, {3}},     // 30 > 25: nothing can follow
        {25, "2", {}, {2}},      // 20 <= 25: a second digit may come
        {25, "25", {25}, {25}},  //
        {5, "7", {}, {}},        // beyond the group
        {12, "15", {}, {}},      // 15 > 12: the text is dropped
        {25, "0", {}, {}},       // zeros are dropped
        {25, "00", {}, {}},      //
        {25, "03", {3}, {3}},    // the dropped zero leaves the 3 alone
        {25, "2x", {}, {}},      // no number: a name nothing starts with
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Keys) + " of " + std::to_string(c.Entries));
        BuildJump({"Group A", "Group B"}, c.Entries);
        ShowGroups();
        Type(c.Keys);
        EXPECT_EQ(PlayedFiles(), c.AtOnce);
        Elapse(499);
        EXPECT_EQ(PlayedFiles(), c.AtOnce);
        Elapse(1);
        EXPECT_EQ(PlayedFiles(), c.Later);
        Elapse(2000);
        EXPECT_EQ(PlayedFiles(), c.Later);
        EXPECT_EQ(m_Jump->JumpText(), "");
        EXPECT_EQ(HeaderA(), "Albums");
        FreeForm();
    }
}

TEST_F(VirtualMusicFormJumpTest, TheHeaderShowsTheTitleAndTheTypedTextUntilTheEntryEnds) {
    BuildJump({"Group A"}, 12);
    ShowGroups();
    const uint64_t start = m_Clock->Ticks();
    Type("1");
    EXPECT_EQ(HeaderA(), "Albums 1");
    EXPECT_EQ(m_Jump->JumpTextShown(), "1");
    // 15 is beyond the 12 entries: the text goes, the header is left.
    Type("5");
    EXPECT_EQ(m_Jump->JumpText(), "");
    EXPECT_EQ(m_Jump->JumpTextShown(), "15");
    EXPECT_EQ(HeaderA(), "Albums 1");
    Elapse(500);
    EXPECT_EQ(HeaderA(), "Albums");
    EXPECT_EQ(PlayedFiles(), TFiles{});

    // A jump at once shows its number for 300 ms and stamps the tick.
    Type("9");
    EXPECT_EQ(PlayedFiles(), TFiles{9});
    EXPECT_EQ(HeaderA(), "Albums 9");
    EXPECT_EQ(m_Jump->LastJumpTick(), static_cast<uint32_t>(start + 500));
    Elapse(299);
    EXPECT_EQ(HeaderA(), "Albums 9");
    Elapse(1);
    EXPECT_EQ(HeaderA(), "Albums");

    // A number beyond the group shows nothing; the text goes after the
    // time-out, the long one when asked for.
    Type("0");
    EXPECT_EQ(HeaderA(), "Albums");
    FreeForm();
    BuildJump({"Group A"}, 5);
    ShowGroups();
    Type("7", {.LongTimeout = true, .Activate = true});
    EXPECT_EQ(HeaderA(), "Albums");
    Elapse(1499);
    EXPECT_EQ(m_Jump->JumpText(), "7");
    Elapse(1);
    EXPECT_EQ(m_Jump->JumpText(), "");
    EXPECT_EQ(PlayedFiles(), TFiles{});
}

TEST_F(VirtualMusicFormJumpTest, TheHiddenViewsTitleShowsAsItsCaptionBeforeTheDigits) {
    BuildJump({"Group A"}, 25);
    ShowGroups();
    ListA()->ContentDbId.SetName(GetString(TTextId::ViewHidden));
    Type("2");
    EXPECT_EQ(HeaderA(), GetString(TTextId::ViewHiddenCaption) + " 2");
}

TEST_F(VirtualMusicFormJumpTest, ATypedCharacterIsKeptWholeAndTheKeyTaken) {
    BuildJump({"Group A"}, 5);
    ShowGroups();
    char32_t key = U'\u00E9';
    m_Jump->EnterJumpKey(key, {.Animate = false});
    EXPECT_EQ(key, 0u);
    key = U'\U0001F600';
    m_Jump->EnterJumpKey(key, {.Animate = false});
    EXPECT_EQ(m_Jump->JumpText(), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_TRUE(IsValidUtf8(m_Jump->JumpText()));
    EXPECT_EQ(HeaderA(), "Albums \xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(m_Jump->JumpNumber(), -1);
    // No key: nothing typed.
    key = 0;
    m_Jump->EnterJumpKey(key, {});
    EXPECT_EQ(m_Jump->JumpText(), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST_F(VirtualMusicFormJumpTest, ATypedNameOpensTheFirstGroupAfterTheOpenOneWithTheLongestMatch) {
    const std::vector<std::string> names = {"Apple",
                                            "Abba",
                                            "Banana",
                                            "avocado",
                                            "Cherry",
                                            "Abbey Road",
                                            "\xC3\x89"
                                            "coles"};
    struct TCase {
        const char* Text;
        const char* Opened;
    };
    const TCase cases[] = {
        {"ab", "Abbey Road"},  // after the open one, though Abba comes first
        {"AB", "Abbey Road"},
        {"ax", "avocado"},  // none starts "ax": the first after the open one with "a"
        {"ap", "Apple"},    // from the top when none after the open one matches
        {"\xC3\xA9",
         "\xC3\x89"
         "coles"},
        {"che", "Cherry"},
        {"zz", "Banana"},  // nothing matches: the open group stays
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        BuildJump(names, 3);
        ShowGroups(2);
        Type(c.Text);
        EXPECT_EQ(OpenGroupName(), "Banana");
        Elapse(500);
        EXPECT_EQ(OpenGroupName(), c.Opened);
        EXPECT_EQ(m_Jump->JumpText(), "");
        EXPECT_EQ(HeaderA(), "Albums");
        // A name jump selects; it plays nothing.
        EXPECT_EQ(PlayedFiles(), TFiles{});
        FreeForm();
    }
}

TEST_F(VirtualMusicFormJumpTest, ANameJumpInTvSelectsTheFirstEntryOfTheGroupItNames) {
    BuildJump({"Apple", "Banana", "Cherry"}, 3);
    ShowGroups(0);
    m_Jump->SetPresentation(1);
    m_Jump->SetDisplayField(2);
    // The selection rests on another group than the open one.
    ListA()->SetSelectedItem(ListA()->GetItem(1));
    Type("ch");
    Elapse(500);
    EXPECT_EQ(OpenGroupName(), "Cherry");
    ASSERT_NE(ListA()->SelectedItem, nullptr);
    EXPECT_EQ(ListA()->SelectedItem->GetCaption(), "Cherry 1");

    // Without keeping groups open the group closes again and keeps the selection.
    Type("b", {.Activate = true, .Animate = false, .KeepOpen = false});
    Elapse(500);
    EXPECT_EQ(OpenGroupName(), "");
    ASSERT_NE(ListA()->SelectedItem, nullptr);
    EXPECT_EQ(ListA()->SelectedItem->GetCaption(), "Banana");
}

TEST_F(VirtualMusicFormJumpTest, ARowNumberCountsTheListsRowsAndSurvivesAMissingList) {
    BuildJump({"A", "B", "C", "D", "E", "F", "G"}, 2);
    ShowGroups();
    const TJumpKeyOptions rows{.Activate = true, .Animate = false, .Mode = 1};
    // 7 rows: 5 is final; the group's first entry plays, its rows are not kept.
    Type("5", rows);
    EXPECT_EQ(PlayedFiles(), TFiles{9});
    EXPECT_EQ(ListA()->GetItem(4)->GetChildCount(), 0);
    EXPECT_EQ(m_Jump->JumpText(), "5");
    Elapse(300);
    EXPECT_EQ(m_Jump->JumpText(), "");
    // The last row ends the entry at once.
    Type("7", rows);
    EXPECT_EQ(PlayedFiles(), (TFiles{9, 13}));
    EXPECT_EQ(m_Jump->JumpText(), "");

    // Without an active list the text goes and the title comes back.
    m_Jump->ClearActiveList();
    Type("3", rows);
    EXPECT_EQ(m_Jump->JumpText(), "");
    EXPECT_EQ(HeaderA(), "Albums");
    m_Jump->SetJumpText("3");
    m_Jump->CommitJumpNumber(false);
    EXPECT_FALSE(m_Jump->JumpToPosition(0, 0, {}));
    EXPECT_EQ(PlayedFiles(), (TFiles{9, 13}));
}

TEST_F(VirtualMusicFormJumpTest, JumpToPositionRefusesRowsAndChildrenBeyondTheListAndDropsALastDigit) {
    BuildJump({"A", "B", "C", "D"}, 5);
    ShowGroups(0);
    const int32_t count = ListA()->GetCount();
    EXPECT_FALSE(m_Jump->JumpToPosition(count, 0, {.Activate = true}));
    EXPECT_FALSE(m_Jump->JumpToPosition(-2, 0, {.Activate = true}));
    EXPECT_FALSE(m_Jump->JumpToPosition(0, -1, {.Activate = true}));
    // Child 5 of a group of 5, after its rows were loaded: refused, the
    // rows go again.
    EXPECT_FALSE(m_Jump->JumpToPosition(3, 5, {.Activate = true, .KeepOpen = true}));
    EXPECT_EQ(ListA()->GetItem(3)->GetChildCount(), 0);
    EXPECT_EQ(PlayedFiles(), TFiles{});

    // 29 in a group of 5: 29 div 10 - 1, the second child; in the open
    // group and in one whose rows are loaded first.
    EXPECT_TRUE(m_Jump->JumpToPosition(0, 29, {.Activate = true, .KeepOpen = true}));
    EXPECT_TRUE(m_Jump->JumpToPosition(-1, 4, {.Activate = true, .KeepOpen = true}));
    EXPECT_TRUE(m_Jump->JumpToPosition(3, 29, {.Activate = true, .KeepOpen = true, .Force = true}));
    EXPECT_EQ(PlayedFiles(), (TFiles{2, 5, 17}));
    EXPECT_EQ(OpenGroupName(), "D");
}

TEST_F(VirtualMusicFormJumpTest, TitlesJumpAmongTheChildrenOfTheGroupNamedByTheFirstCharacter) {
    m_Jump = MakePlayForm<TJumpTestForm>([](TFakePlayerModel& fake) {
        fake.AddView(5, "Titles");
        fake.AddGroup(5, 1, "A");
        fake.AddGroup(5, 2, "B");
        int32_t fileId = 1;
        for (const char* name : {"Alpha", "Amber", "Azure"}) fake.AddFile(5, 1, fileId++, name, "", 0);
        for (const char* name : {"Bravo", "Beta"}) fake.AddFile(5, 2, fileId++, name, "", 0);
    });
    ShowView(ListA(), 5);
    OpenGroup(ListA(), 5, 2);
    m_Jump->SetActiveListView(ListA());
    m_Jump->SetPresentation(1);
    m_Jump->SetDisplayField(2);
    m_Jump->CurrentPosition() = TDbId(5, 2, 4);
    Type("am");
    Elapse(500);
    EXPECT_EQ(OpenGroupName(), "A");
    ASSERT_NE(ListA()->SelectedItem, nullptr);
    EXPECT_EQ(ListA()->SelectedItem->GetCaption(), "Amber");
    EXPECT_FALSE(m_Jump->JumpToTextInGroups("x"));
}

TEST(StartsWithText, ComparesWholeCharactersWithoutCase) {
    struct TCase {
        const char* S;
        const char* Prefix;
        bool Starts;
    };
    const TCase cases[] = {
        {"Abbey Road", "ab", true},
        {"abbey road", "AB", true},
        {"Abbey Road", "abbey road", true},
        {"Abbey", "abbey road", false},
        {"Abbey", "", false},
        {"", "a", false},
        {"Banana", "an", false},
        {"\xC3\x89"
         "coles",
         "\xC3\xA9", true},  // É by é
        {"\xC3\xA9"
         "coles",
         "\xC3\x89"
         "CO",
         true},                         // é by É
        {"Ecoles", "\xC3\xA9", false},  // accents count
        {"\xE2\x84\xAA"
         "elvin",
         "k", true},  // the Kelvin sign lowers to k
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\xCE\x97", "\xCF\x83\xCE\xBF", false},
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\xCE\x97", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82",
         true},  // final sigma
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\xCE\x97", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", true},
        {"\xFF\xFE"
         "abc",
         "a", false},  // broken bytes never raise
        {"\xC3", "\xC3\xA9", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.S) + " / " + c.Prefix);
        EXPECT_EQ(StartsWithText(c.S, c.Prefix), c.Starts);
    }
}

}  // namespace
