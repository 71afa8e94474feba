#include "Platform/System/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "KivTest.h"

using namespace Platform;

namespace {

// Central European time with its summer rule, spelled out so that the test
// needs no zone database.
constexpr const char* BerlinRule = "CET-1CEST,M3.5.0,M10.5.0/3";

constexpr uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
    return uint32_t(year - 1980) << 25 | uint32_t(month) << 21 | uint32_t(day) << 16 | uint32_t(hour) << 11 |
           uint32_t(minute) << 5 | uint32_t(second / 2);
}

class FileTimesTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        ::setenv("TZ", BerlinRule, 1);
        ::tzset();
    }

    std::string MakeFile(const std::string& name, int64_t seconds, long nanoseconds) {
        const std::string path = DriveC() + "/" + name;
        KivTestSupport::WriteFile(path, "x");
        const struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                          {static_cast<time_t>(seconds), nanoseconds}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return path;
    }
};

}  // namespace

// The file time keeps the file system's nanoseconds down to 100 ns steps.
TEST_F(FileTimesTest, WriteTimeIsHundredNanosecondsSince1601) {
    const std::string path = MakeFile("a.jpg", 1279197296, 123456789);
    int64_t fileTime = -1;
    ASSERT_TRUE(NativeFileWriteTime(path, fileTime));
    EXPECT_EQ(fileTime, (1279197296LL + 11644473600LL) * 10000000LL + 1234567);
}

// The local time of a stamp follows the zone rule of its own date: the July
// file is two hours ahead of UTC, the January file one.
TEST_F(FileTimesTest, DosStampIsLocalTimeByTheRuleOfItsDate) {
    struct TCase {
        int64_t Seconds;
        uint32_t Expected;
    } cases[] = {
        {1279197296, Dos(2010, 7, 15, 14, 34, 56)},
        {1263558897, Dos(2010, 1, 15, 13, 34, 57)},
        {4354815598, Dos(2107, 12, 31, 23, 59, 58)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Seconds);
        const std::string path = MakeFile("s" + std::to_string(c.Seconds), c.Seconds, 0);
        uint32_t stamp = 0;
        ASSERT_TRUE(NativeFileDosDateTime(path, stamp));
        EXPECT_EQ(stamp, c.Expected);
        ASSERT_TRUE(UnixToDosDateTime(c.Seconds, stamp));
        EXPECT_EQ(stamp, c.Expected);
    }
}

// Missing files, folders and dates outside the seven bits of years have no stamp.
TEST_F(FileTimesTest, NoStampForFoldersMissingFilesAndDatesOutsideTheRange) {
    int64_t fileTime = -1;
    uint32_t stamp = 1;
    EXPECT_FALSE(NativeFileWriteTime(DriveC(), fileTime));
    EXPECT_EQ(fileTime, 0);
    EXPECT_FALSE(NativeFileWriteTime(DriveC() + "/none.jpg", fileTime));
    EXPECT_FALSE(NativeFileDosDateTime(DriveC(), stamp));
    EXPECT_EQ(stamp, 0u);
    EXPECT_FALSE(NativeFileDosDateTime(DriveC() + "/none.jpg", stamp));
    EXPECT_FALSE(NativeFileDosDateTime(MakeFile("old.jpg", 315489600, 0), stamp));
    EXPECT_FALSE(UnixToDosDateTime(4354815598 + 3600, stamp));
}
