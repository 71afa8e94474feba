#include "Platform/Windowing/UriList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/System/DriveTable.h"

using namespace Platform::Windowing;

namespace {

class UriListTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
    }
    // The file URI of a path below drive E's folder, as written by hand.
    std::string E(const std::string& escapedRest) const { return "file://" + DriveE() + "/" + escapedRest; }
};

TEST_F(UriListTest, UriFormsAreReadOrRefused) {
    struct TCase {
        const char* Uri;
        bool Ok;
        const char* Native;
    };
    const TCase cases[] = {
        {"file:///tmp/a%20b", true, "/tmp/a b"},
        {"FILE://localhost/x", true, "/x"},
        {"file://thishost/x", true, "/x"},
        {"file://THISHOST/x", true, "/x"},
        {"file:/x/y", true, "/x/y"},
        {"file:///%C3%A9t%C3%A9", true, "/\xC3\xA9t\xC3\xA9"},
        {"file://otherhost/x", false, ""},
        {"http://thishost/x", false, ""},
        {"smb://server/share/x", false, ""},
        {"file:///a%2", false, ""},
        {"file:///a%zz", false, ""},
        {"file:///a%00b", false, ""},
        {"file:///a%0Ab", false, ""},
        {"file:///a%5Cb", false, ""},  // a backslash would split the name in the suite's form
        {"file:///a\\b", false, ""},
        {"file:///a%FFb", false, ""},  // not UTF-8
        {"file:///a?b", false, ""},
        {"file:///a#b", false, ""},
        {"file://thishost", false, ""},
        {"file:relative", false, ""},
        {"file:", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string native = "unchanged";
        EXPECT_EQ(FileUriToNativePath(c.Uri, "ThisHost", native), c.Ok) << c.Uri;
        EXPECT_EQ(native, c.Ok ? std::string(c.Native) : std::string("unchanged")) << c.Uri;
    }
}

TEST_F(UriListTest, AUriListKeepsFilesOfTheDrivesInOrder) {
    std::string text = "# a comment from the source\r\n" + E("Music/a%20b.mp3") + "\r\n\r\n" +
                       E("%D0%9C%D1%83%D0%B7%D1%8B%D0%BA%D0%B0/") + "\r\n" +
                       "file:///etc/passwd\r\n"  // on no drive
                       "file://elsewhere" +
                       DriveE() +
                       "/x\r\n"  // another host
                       "http://example.org/x.mp3\r\n" +
                       E("last") + "\n" + E("no-final-break");
    TFileList list = ParseFileList(text, TFileListFormat::UriList, "here");
    std::vector<std::string> want = {"E:\\Music\\a b.mp3",
                                     "E:\\\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0\\", "E:\\last",
                                     "E:\\no-final-break"};
    EXPECT_EQ(list.Paths, want);
}

TEST_F(UriListTest, CopiedFilesNeedAnOperationLine) {
    struct TCase {
        std::string Text;
        TFileListOperation Operation;
        std::size_t Count;
    };
    const TCase cases[] = {
        {"copy\n" + E("a") + "\n" + E("b"), TFileListOperation::Copy, 2},
        {"cut\r\n" + E("a"), TFileListOperation::Cut, 1},
        {"copy", TFileListOperation::Copy, 0},
        {E("a") + "\n" + E("b"), TFileListOperation::Copy, 0},  // no operation: refused whole
        {"move\n" + E("a"), TFileListOperation::Copy, 0},
        {"", TFileListOperation::Copy, 0},
    };
    for (const auto& c : cases) {
        TFileList list = ParseFileList(c.Text, TFileListFormat::CopiedFiles, "");
        EXPECT_EQ(list.Paths.size(), c.Count) << c.Text;
        EXPECT_EQ(list.Operation, c.Operation) << c.Text;
    }
}

TEST_F(UriListTest, WrittenListsReadBackToTheSamePaths) {
    std::vector<std::string> paths = {"E:\\Photos\\holiday 2026\\\xE6\x9D\xB1\xE4\xBA\xAC.jpg",
                                      "C:\\a%b#c?d.png", "E:\\x"};
    for (auto format : {TFileListFormat::UriList, TFileListFormat::CopiedFiles}) {
        std::string text = FormatFileList(paths, format);
        EXPECT_EQ(text.find(' '), std::string::npos);
        TFileList back = ParseFileList(text, format, "");
        EXPECT_EQ(back.Paths, paths);
    }
    EXPECT_EQ(FormatFileList({"E:\\a"}, TFileListFormat::UriList), "file://" + DriveE() + "/a\r\n");
    EXPECT_EQ(FormatFileList({"E:\\a", "Q:\\nodrive"}, TFileListFormat::CopiedFiles),
              "copy\nfile://" + DriveE() + "/a");
}

TEST_F(UriListTest, OversizedListsAreRefusedAndLongListsBounded) {
    std::string big(MaxFileListBytes + 1, '#');
    EXPECT_TRUE(ParseFileList(big, TFileListFormat::UriList, "").Paths.empty());
    std::string many;
    std::string line = E("f") + "\n";
    for (std::size_t i = 0; i < MaxFileListPaths + 5; ++i) many += line;
    EXPECT_EQ(ParseFileList(many, TFileListFormat::UriList, "").Paths.size(), MaxFileListPaths);
}

}  // namespace
