// The list-view state tables as each presentation sees them.

#include <gtest/gtest.h>

#include <string>

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "KivTest.h"

namespace {

std::string Row(const TListViewStateTable& table, int row) {
    std::string digits;
    for (int column = 0; column < 7; ++column)
        digits += static_cast<char>('0' + ListViewSlot(table, row, column));
    return digits;
}

class MusicListViewStatesTest : public KivTest {
protected:
    void TearDown() override {
        SetTVMode(false);
        KivTest::TearDown();
    }
};

TEST_F(MusicListViewStatesTest, RowsDifferBetweenPCAndTVWhereTheTablesSay) {
    struct TCase {
        bool Ex;
        int Row;
        const char* PC;
        const char* TV;
    };
    const TCase cases[] = {
        {false, 0, "1122131", "1122131"},  {false, 1, "1522535", "1522565"},
        {false, 27, "0220235", "0220265"}, {false, 31, "0246265", "0246265"},
        {true, 1, "1222535", "1222565"},   {true, 12, "1244161", "1444161"},
        {true, 15, "1244265", "1444265"},  {true, 16, "0222030", "0222030"},
        {true, 19, "0220235", "0220265"},
    };
    for (const TCase& c : cases) {
        for (bool tv : {false, true}) {
            SetTVMode(tv);
            TListViewStateTable table{};
            c.Ex ? GetListViewStatesEx(table) : GetListViewStates(table);
            EXPECT_EQ(Row(table, c.Row), tv ? c.TV : c.PC) << (c.Ex ? "Ex row " : "row ") << c.Row;
        }
    }
    // Outside the rule's rows and columns the variants agree.
    for (int row = 0; row < 32; ++row) {
        for (int column = 0; column < 7; ++column) {
            if (column == 5 || (column == 1 && row >= 12 && row <= 15))
                continue;
            EXPECT_EQ(ListViewSlot(ListViewStatesExPC, row, column),
                      ListViewSlot(ListViewStatesExTV, row, column));
            EXPECT_EQ(ListViewSlot(ListViewStatesPC, row, column),
                      ListViewSlot(ListViewStatesTV, row, column));
        }
    }
}

TEST_F(MusicListViewStatesTest, SlotsNameAndColourIcons) {
    EXPECT_EQ(std::string("FAV-") + ListViewLetters[2] + ListViewLetters[2] + ListViewLetters[5], "FAV-225");
    EXPECT_EQ(ListViewLetters[0], 'B');
    EXPECT_EQ(ListViewLetters[6], 'W');
    EXPECT_EQ(ListViewPalette[5], 0x616161u);
    EXPECT_STREQ(TMusicListViewItemKinds[0], "TRK-");
    EXPECT_STREQ(TMusicListViewItemKinds[4], TMusicListViewItemKinds[5]);
}

}  // namespace
