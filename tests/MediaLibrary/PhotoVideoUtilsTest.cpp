#include "MediaLibrary/PhotoVideoUtils.h"

#include <gtest/gtest.h>

#include "KivTest.h"

namespace {

class PhotoVideoUtilsTest : public KivTest {};

TEST_F(PhotoVideoUtilsTest, VideoExtensionsWithoutRegardToCase) {
    for (const char* video : {"a.mpeg", "C:\\v\\b.MPG", "c.avi", "d.asf", "e.WMV", "f.mpe", "g.mov", "h.qt",
                              "i.m1v", "j.MKV", "k.rmvb", "l.mp4", "m.Flv"})
        EXPECT_TRUE(IsVideoFile(video)) << video;
    for (const char* other : {"a.jpg", "mpg", "C:\\x.mpg\\photo", "a.mp4x", "", "a.", "C:\\dir.avi\\"})
        EXPECT_FALSE(IsVideoFile(other)) << other;
}

TEST_F(PhotoVideoUtilsTest, FileTimesBecomeDateTimesWithoutZone) {
    constexpr uint64_t perDay = 864000000000ull;
    // 1899-12-30 is 109205 days after 1601-01-01.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(109205 * perDay), 0.0);
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(109206 * perDay + perDay / 2), 1.5);
    // 2008-05-01 12:00 (unix 1209643200) as a file time.
    uint64_t ft = (1209643200ull + 11644473600ull) * 10000000ull;
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(ft), 39569.5);
    // Before the date-time epoch the fraction still counts forward.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(109204 * perDay + perDay / 4), -1.25);
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(0), -109205.0);
    // Values no date-time can hold give 0.
    EXPECT_EQ(FileTimeToDateTime(0x8000000000000000ull), 0.0);
    EXPECT_EQ(FileTimeToDateTime(0x7FFFFFFFFFFFFFFFull), 0.0);
}

}  // namespace
