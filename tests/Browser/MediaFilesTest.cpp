// The form unit's helpers: media files among dropped paths by the running
// program's extensions, the folder scan behind it (no linked folders, no
// unreadable ones), and durations as text.

#include "Browser/MediaFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/System/DriveTable.h"

using namespace KivTestSupport;

namespace {

using TStrings = std::vector<std::string>;

TStrings Sorted(TStrings list) {
    std::sort(list.begin(), list.end());
    return list;
}

// C:\media holds music and photos in upper and lower case, a folder that
// links back to C:\media, a folder nobody may read, and other files.
class MediaFilesTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        for (const char* name :
             {"media/a.mp3", "media/B.MP3", "media/photo.JPG", "media/notes.txt", "media/sub/c.Wma",
              "media/sub/deeper/d.png", "media/closed/hidden.mp3", "single.m4a", "single.doc"})
            WriteFile(DriveC() + "/" + name, "x");
        std::filesystem::create_directory_symlink(DriveC() + "/media", DriveC() + "/media/sub/loop");
        ::chmod((DriveC() + "/media/closed").c_str(), 0);
        // Root reads a folder whatever its mode says.
        m_ClosedReadable = ::access((DriveC() + "/media/closed").c_str(), R_OK) == 0;
    }
    void TearDown() override {
        ::chmod((DriveC() + "/media/closed").c_str(), 0700);
        KivTest::TearDown();
    }
    TStrings WithClosed(TStrings expected, const std::string& closedFile) const {
        if (m_ClosedReadable)
            expected.push_back(closedFile);
        return Sorted(expected);
    }

    bool m_ClosedReadable = false;
};

TEST_F(MediaFilesTest, ScanSkipsLinkedAndUnreadableFolders) {
    TStrings list;
    ScanFolder("C:\\media\\", list, {".mp3", ".wma"});
    EXPECT_EQ(Sorted(list), WithClosed({"C:\\media\\B.MP3", "C:\\media\\a.mp3", "C:\\media\\sub\\c.Wma"},
                                       "C:\\media\\closed\\hidden.mp3"));
    // A folder that does not exist, or outside the drive table, adds nothing.
    list.clear();
    ScanFolder("C:\\nothing\\", list, {".mp3"});
    ScanFolder("Q:\\media\\", list, {".mp3"});
    EXPECT_TRUE(list.empty());
}

TEST_F(MediaFilesTest, CollectsByTheProgramsExtensions) {
    const TStrings dropped = {"C:\\single.m4a", "C:\\single.doc", "C:\\media", "C:\\missing.mp3",
                              "C:\\media\\photo.JPG"};
    TStrings music = {"already"};
    CollectMediaFiles(dropped, music, "kivnetmusic.EXE");
    // Files first, in the order dropped; then each folder's scan.
    ASSERT_GE(music.size(), 2u);
    EXPECT_EQ(music[0], "already");
    EXPECT_EQ(music[1], "C:\\single.m4a");
    EXPECT_EQ(Sorted(music), WithClosed({"C:\\media\\B.MP3", "C:\\media\\a.mp3", "C:\\media\\sub\\c.Wma",
                                         "C:\\single.m4a", "already"},
                                        "C:\\media\\closed\\hidden.mp3"));

    TStrings photos;
    CollectMediaFiles(dropped, photos, "KivPhoto.exe");
    EXPECT_EQ(Sorted(photos),
              Sorted({"C:\\media\\photo.JPG", "C:\\media\\photo.JPG", "C:\\media\\sub\\deeper\\d.png"}));

    for (const char* program : {"KivTray.exe", "KivPlayer.exe", ""}) {
        TStrings none = {"kept"};
        CollectMediaFiles(dropped, none, program);
        EXPECT_EQ(none, TStrings{"kept"}) << program;
    }
}

TEST(FormatDurationTest, MinutesBelowAnHourHoursFromThere) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0:00"}, {59, "0:59"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {36061, "10:01:01"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatDuration(seconds), text) << seconds;
}

}  // namespace
