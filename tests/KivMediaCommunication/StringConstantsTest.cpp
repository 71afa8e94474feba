#include "KivMediaCommunication/StringConstants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"

class StringConstantsTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        unsetenv("KIV_ASSETS");
        Stringconstants::ReloadStrings();
    }
    void TearDown() override {
        unsetenv("KIV_ASSETS");
        Stringconstants::ReloadStrings();
        KivTest::TearDown();
    }
};

TEST_F(StringConstantsTest, TheTableBesideTheProgramHoldsTheTextsTheToolkitUses) {
    // Menu overlay captions and keys, colour names, view names.
    for (TTextId id :
         {TTextId::MenuPlayAll, TTextId::MenuSort, TTextId::MenuShowInformation, TTextId::MenuHideInformation,
          TTextId::MenuDelete, TTextId::MenuSettings, TTextId::MenuSearch, TTextId::MenuOpen,
          TTextId::MenuBack, TTextId::MenuAddToList, TTextId::KeyMenu, TTextId::KeyExit, TTextId::ViewLists,
          TTextId::ViewFolders, TTextId::ProgramMusic})
        EXPECT_FALSE(GetString(id).empty()) << int(id);
    // The colour list titles and the colour names they are compared with agree.
    EXPECT_EQ(GetString(TTextId::ColorListRed), GetString(TTextId::ColorRed));
    EXPECT_EQ(GetString(TTextId::ColorListGreen), GetString(TTextId::ColorGreen));
    EXPECT_EQ(GetString(TTextId::ColorListYellow), GetString(TTextId::ColorYellow));
    EXPECT_EQ(GetString(TTextId::ColorListBlue), GetString(TTextId::ColorBlue));
    EXPECT_EQ(GetString(TTextId::ColorListRed), "Red");
    // A named id is the number of its line: the caption keeps its format argument.
    EXPECT_EQ(int(TTextId::CopyDialogCaption), 1554);
    EXPECT_EQ(GetString(TTextId::CopyDialogCaption), "Connecting to %s");
}

TEST_F(StringConstantsTest, UnknownIdsGiveAnEmptyTextAndADebugLine) {
    std::vector<std::string> lines;
    TDebugSink previous = SetDebugSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(GetString(987654), "");
    EXPECT_EQ(GetString(-1), "");
    SetDebugSink(std::move(previous));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Stringconstants.GetString: unknown text id 987654");
}

TEST_F(StringConstantsTest, KivAssetsPointsAtAnotherTableAndDamagedLinesAreSkipped) {
    KivTestSupport::WriteFile(Root() + "/assets/texts/en.txt",
                              "# comment\r\n"
                              "\n"
                              "1=One\r\n"
                              "2=Two lines\\nhere \\\\ end\n"
                              "garbage line\n"
                              "x=not a number\n"
                              "3=a=b\n"
                              "1=One again\n");
    setenv("KIV_ASSETS", (Root() + "/assets").c_str(), 1);
    Stringconstants::ReloadStrings();
    std::vector<std::string> lines;
    TDebugSink previous = SetDebugSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(GetString(1), "One again");
    EXPECT_EQ(GetString(2), "Two lines\nhere \\ end");
    EXPECT_EQ(GetString(3), "a=b");
    EXPECT_EQ(GetString(1080), "");  // not in this table
    SetDebugSink(std::move(previous));
    EXPECT_EQ(lines.size(), 3u);  // two damaged lines, one unknown id
}
