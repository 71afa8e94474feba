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
    for (int id : {1080, 1082, 1085, 1086, 1087, 1088, 1091, 1092, 1093, 1094, 1162, 1163, 1000, 1005, 1190})
        EXPECT_FALSE(GetString(id).empty()) << id;
    // The colour list titles and the colour names they are compared with agree.
    EXPECT_EQ(GetString(2021), GetString(1902));
    EXPECT_EQ(GetString(2022), GetString(1900));
    EXPECT_EQ(GetString(2023), GetString(1901));
    EXPECT_EQ(GetString(2024), GetString(1903));
    EXPECT_EQ(GetString(2021), "Red");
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
