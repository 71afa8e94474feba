#include "Platform/Text/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DateTime, EncodesDaysSince1899AsTheRuntimeLibrary) {
    struct Case {
        int y, m, d;
        double serial;
    };
    const Case cases[] = {
        {1899, 12, 30, 0},  {1900, 1, 1, 2},      {2000, 1, 1, 36526},
        {1899, 12, 29, -1}, {2024, 2, 29, 45351}, {1, 1, 1, -693593},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    try {
        EncodeDate(0, 1, 1);
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);

    TDateTime dt = EncodeDateTime(2008, 5, 17, 13, 45, 30, 250);
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}), (std::vector<int>{2008, 5, 17, 13, 45, 30, 250}));
    EXPECT_EQ(DayOfWeek(dt), 7);  // a Saturday

    // Before the epoch the fraction still counts forward.
    DecodeDateTime(-1.25, y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h}), (std::vector<int>{1899, 12, 29, 6}));
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    // Garbage decodes as zeros, never as a crash.
    DecodeDate(NAN, y, mo, d);
    EXPECT_EQ(y, 0);
}

TEST(DateTime, FormatsThePatternsTheSuiteUses) {
    TDateTime dt = EncodeDateTime(2008, 5, 7, 14, 5, 9, 42);
    struct Case {
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {"yyyy/mm/dd", "2008/05/07"},
        {"yyyy mmm", "2008 May"},
        {"mmmm yyyy", "May 2008"},
        {"ddddd", "07/05/2008"},
        {"tt", "14:05:09"},
        {"t", "14:05"},
        {"c", "07/05/2008 14:05:09"},
        {"d.m.yy", "7.5.08"},
        {"dddd, d mmmm", "Wednesday, 7 May"},
        {"hh:mm", "14:05"},  // m after h is minutes
        {"h:nn am/pm", "2:05 pm"},
        {"hh:nn:ss.zzz", "14:05:09.042"},
        {"'yyyy' \"mm\" yyyy", "yyyy mm 2008"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, dt), c.text) << c.format;
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2008, 5, 7)), "07/05/2008");
    EXPECT_EQ(DateToStr(dt), "07/05/2008");
    EXPECT_EQ(TimeToStr(dt), "14:05:09");
}

TEST(DateTime, NowIsTheWallClockAndUnixConversionsRoundTrip) {
    TDateTime now = Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    EXPECT_LT(now, EncodeDate(2200, 1, 1));
    EXPECT_DOUBLE_EQ(UnixToDateTime(0), EncodeDate(1970, 1, 1));
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2001, 9, 9, 1, 46, 40, 0)), 1000000000);
    int64_t ft = DateTimeToFileTimeValue(EncodeDateTime(2010, 3, 4, 5, 6, 7, 0));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", FileTimeToDateTimeValue(ft)), "2010-03-04 05:06:07");
    EXPECT_DOUBLE_EQ(FileTimeToDateTimeValue(116444736000000000LL), EncodeDate(1970, 1, 1));
}
