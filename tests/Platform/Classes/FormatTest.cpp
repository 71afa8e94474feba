#include "Platform/Classes/Format.h"

#include <gtest/gtest.h>

TEST(Format, FormatsEveryTypeTheSuiteUses) {
    struct Case {
        const char* fmt;
        TFormatArgs args;
        const char* expected;
    };
    const Case cases[] = {
        {"%s.Call: Locked", {"TKivIpc"}, "TKivIpc.Call: Locked"},
        {"%d/%u", {-5, 7u}, "-5/7"},
        {"%x %.8x", {255, 255}, "FF 000000FF"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%.3d", {7}, "007"},
        {"%.2f", {3.14159}, "3.14"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%*d", {4, 9}, "   9"},
        {"%.2s", {"abc"}, "ab"},
        {"100%%", {}, "100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.expected) << c.fmt;
}

TEST(Format, RaisesOnBadFormatOrArguments) {
    const char* bad[] = {"%d", "%s %s", "%z", "%", "%5:s"};
    for (const char* fmt : bad) EXPECT_THROW(Format(fmt, {"x"}), EConvertError) << fmt;
    EXPECT_THROW(Format("%d", {"text"}), EConvertError);
    EXPECT_THROW(Format("%s", {5}), EConvertError);
    EXPECT_THROW(Format("%f", {5}), EConvertError);
    try {
        Format("%d", {"x"});
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Format '%d' invalid or incompatible with argument");
    }
}

TEST(Format, StrToIntAcceptsDecimalAndHexAndRejectsJunk) {
    EXPECT_EQ(StrToInt(" 42 "), 42);
    EXPECT_EQ(StrToInt("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt("$1F"), 31);
    EXPECT_EQ(StrToInt("0x10"), 16);
    EXPECT_THROW(StrToInt("12a"), EConvertError);
    EXPECT_THROW(StrToInt(""), EConvertError);
    EXPECT_THROW(StrToInt("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToIntDef("x", -1), -1);
}
