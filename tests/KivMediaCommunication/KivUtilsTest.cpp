#include "KivMediaCommunication/KivUtils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivException.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"

TEST(KivUtils, SplitStrKeepsEmptyPieces) {
    struct Case {
        const char* sep;
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {";", "a=1;b=2", {"a=1", "b=2"}},
        {";", "a;;b;", {"a", "", "b", ""}},
        {"\\", "\\Photo\\2008\\May", {"", "Photo", "2008", "May"}},
        {";", "", {}},
        {";", "single", {"single"}},
        {"::", "a::b:c", {"a", "b:c"}},
        {"", "whole", {"whole"}},
    };
    for (const auto& c : cases) EXPECT_EQ(KivSplitStr(c.sep, c.text), c.pieces) << c.text;
    EXPECT_EQ(KivSplitStr(";", "a;;b;", true), (std::vector<std::string>{"a", "b"}));
}

TEST(KivUtils, EncodedParametersRoundTripThroughSplit) {
    // Names and values with the separators in them survive "name=value;..."
    // as the program table writes it.
    const std::vector<std::pair<std::string, std::string>> params = {
        {"Path", "C:\\a=b;c"}, {"Mode", "100%"}, {"x=y", ""}, {"Äpfel;", "=;=;"}, {"", "%3D"}};
    std::string text;
    for (const auto& [name, value] : params) {
        if (!text.empty())
            text += ';';
        text += KivStrEncode(name, "=;") + "=" + KivStrEncode(value, "=;");
    }
    EXPECT_EQ(KivStrEncode("a=b;c%", "=;"), "a%3Db%3Bc%25");
    auto pieces = KivSplitStr(";", text);
    ASSERT_EQ(pieces.size(), params.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        size_t eq = pieces[i].find('=');
        ASSERT_NE(eq, std::string::npos);
        EXPECT_EQ(KivStrDecode(pieces[i].substr(0, eq)), params[i].first);
        EXPECT_EQ(KivStrDecode(pieces[i].substr(eq + 1)), params[i].second);
    }
    // Text that was never encoded decodes to itself where it has no escape.
    EXPECT_EQ(KivStrDecode("50% off %zz %4"), "50% off %zz %4");
}

TEST(KivUtils, AccelerateStartsAtZeroEndsExactlyAtDistanceAndNeverTurnsBack) {
    struct Case {
        int64_t duration;
        int distance;
    };
    const Case cases[] = {{250, 400}, {25, 120}, {3, 105}, {500, 255}, {1000, -37}, {7, 1}, {200, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(KivAccelerate(0, c.duration, c.distance), 0);
        EXPECT_EQ(KivAccelerate(-5, c.duration, c.distance), 0);
        EXPECT_EQ(KivAccelerate(c.duration, c.duration, c.distance), c.distance);
        EXPECT_EQ(KivAccelerate(c.duration + 1000, c.duration, c.distance), c.distance);
        int previous = 0;
        for (int64_t e = 0; e <= c.duration; ++e) {
            int v = KivAccelerate(e, c.duration, c.distance);
            if (c.distance >= 0) {
                EXPECT_GE(v, previous);
                EXPECT_LE(v, c.distance);
            } else {
                EXPECT_LE(v, previous);
                EXPECT_GE(v, c.distance);
            }
            previous = v;
        }
    }
    EXPECT_EQ(KivAccelerate(5, 0, 10), 10);
    // The middle of the way at the middle of the time (a symmetric curve).
    EXPECT_EQ(KivAccelerate(500, 1000, 200), 100);
}

TEST(KivUtils, SortPointerArrayAscendingAndStable) {
    struct TItem {
        int Key;
        char Tag;
    };
    TItem items[] = {{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}};
    std::vector<TItem*> ptrs;
    for (auto& it : items) ptrs.push_back(&it);
    SortPointerArray(ptrs, [](TItem* x, TItem* y) { return x->Key - y->Key; });
    std::string tags;
    for (auto* p : ptrs) tags += p->Tag;
    EXPECT_EQ(tags, "bedac");
    // "Two empty names: the first counts as greater": inconsistent, still safe.
    SortPointerArray(ptrs, [](TItem*, TItem*) { return 1; });
    EXPECT_EQ(ptrs.size(), 5u);
}

TEST(KivUtils, CompareEventsByObjectAndMethod) {
    struct TTarget : TObject {
        void A(TObject*) {}
        void B(TObject*) {}
    } t1, t2;
    EXPECT_TRUE(CompareEvents(TNotifyEvent::Bind(&t1, &TTarget::A), TNotifyEvent::Bind(&t1, &TTarget::A)));
    EXPECT_FALSE(CompareEvents(TNotifyEvent::Bind(&t1, &TTarget::A), TNotifyEvent::Bind(&t2, &TTarget::A)));
    EXPECT_FALSE(CompareEvents(TNotifyEvent::Bind(&t1, &TTarget::A), TNotifyEvent::Bind(&t1, &TTarget::B)));
}

TEST(KivUtils, TicksComeFromTheSuitesClock) {
    Platform::TScopedFakeClock clock(5000);
    EXPECT_EQ(GetTickCount64(), 5000u);
    clock->Advance(250);
    EXPECT_EQ(GetTickCount64(), 5250u);
}

TEST(KivUtils, ApplicationNameHasTheExeFormAndPathEndsWithASeparator) {
    std::string name = GetApplicationName();
    EXPECT_EQ(name, "kiv_tests_mediacommunication.exe");
    std::string path = GetApplicationPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
    EXPECT_TRUE(KivFileExists(path + "kiv_tests_mediacommunication"));
}

TEST(KivUtils, ASetProgramNameStandsForTheExecutablesUntilCleared) {
    SetApplicationName("KivWeb.exe");
    EXPECT_EQ(GetApplicationName(), "KivWeb.exe");
    SetApplicationName("");
    EXPECT_EQ(GetApplicationName(), "kiv_tests_mediacommunication.exe");
}

TEST(KivUtils, TrimAndWideStrings) {
    EXPECT_EQ(KivAnsiTrim("  2008\\May \t"), "2008\\May");
    EXPECT_EQ(UTF8StringToWideString("Äpfel"), u"Äpfel");
}

TEST(KivUtils, DebugLinesGoToTheSinkAndBadFormatsAreReported) {
    std::vector<std::string> lines;
    const bool toStderr =
        std::getenv("KIV_DEBUG") && *std::getenv("KIV_DEBUG") && std::string(std::getenv("KIV_DEBUG")) != "0";
    EXPECT_EQ(DebugOutputEnabled(), toStderr);
    TDebugSink previous = SetDebugSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_TRUE(DebugOutputEnabled());
    TObject sender;
    DWriteLn("plain");
    DWriteLn(&sender, "with sender");
    DWriteLn(&sender, "%s has %d items", {"list", 3});
    DLogMessage(&sender, "%d", {"not a number"});
    SetDebugSink(std::move(previous));
    DWriteLn("not captured");
    EXPECT_EQ(lines, (std::vector<std::string>{"plain", "TObject: with sender", "TObject: list has 3 items",
                                               "TObject: Illegal Format String: %d"}));
}

TEST(KivUtils, ExceptionTextsNameTheClassAndTheOperation) {
    struct TKivIpc : TObject {
    } ipc;
    struct Case {
        std::string what;
        const char* expected;
    };
    const Case cases[] = {
        {EKivException(&ipc, "Locked", "Call").what(), "TKivIpc.Call: Locked"},
        {EKivFatal(nullptr, "Children locked", "Destroy").what(), "nil.Destroy: Children locked"},
        {EKivNotOpen(std::string_view("TKivMutex"), "Not open", "Lock").what(), "TKivMutex.Lock: Not open"},
        {EKivFailed("%s.Open: Failed (%d)", {"TKivEvent", 5}).what(), "TKivEvent.Open: Failed (5)"},
        {EKivOutOfMemory(std::string("out of memory")).what(), "out of memory"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.what, c.expected);
    EXPECT_THROW(throw EKivAlreadyOpen(&ipc, "Already open", "Open"), EKivException);
    EXPECT_THROW(EKivFailed("%d", {"x"}), EConvertError);
}

class KivFileHelpersTest : public KivTest {};

TEST_F(KivFileHelpersTest, FilesAndFoldersOnNativePaths) {
    std::string folder = Root() + "/Photos/2008/May";
    EXPECT_FALSE(KivDirectoryExists(folder));
    EXPECT_TRUE(KivForceDirectories(folder));
    EXPECT_TRUE(KivDirectoryExists(folder));
    EXPECT_TRUE(KivForceDirectories(folder));  // already there
    EXPECT_FALSE(KivFileExists(folder));

    std::string file = folder + "/a.jpg";
    KivTestSupport::WriteFile(file, std::string(1234, 'x'));
    EXPECT_TRUE(KivFileExists(file));
    EXPECT_FALSE(KivDirectoryExists(file));
    EXPECT_EQ(KivGetFileSize(file), 1234);
    EXPECT_EQ(KivGetFileSize(folder + "/missing.jpg"), -1);
    EXPECT_FALSE(KivForceDirectories(file + "/sub"));  // a file is in the way
    EXPECT_FALSE(KivForceDirectories(""));

    TKivFileInformation info;
    ASSERT_TRUE(KivGetFileInformation(file, info));
    EXPECT_EQ(info.Size, 1234);
    EXPECT_FALSE(info.Directory);
    TDateTime now = Now();
    EXPECT_NEAR(info.LastWriteTime, now, 1.0 / 24);  // within the hour, in local time
    EXPECT_FALSE(KivGetFileInformation(folder + "/missing.jpg", info));
}

TEST_F(KivFileHelpersTest, DrivePathsGoThroughTheDriveTable) {
    KivTestSupport::WriteFile(DriveE() + "/zq-share/Photo/b.jpg", "12345");
    EXPECT_TRUE(KivFileExists("E:\\zq-share\\Photo\\b.jpg"));
    EXPECT_TRUE(KivFileExists("e:/zq-share/Photo/b.jpg"));
    EXPECT_EQ(KivGetFileSize("E:\\zq-share\\Photo\\b.jpg"), 5);
    EXPECT_TRUE(KivForceDirectories("C:\\home\\ann\\Pictures"));
    EXPECT_TRUE(KivDirectoryExists(DriveC() + "/home/ann/Pictures"));
    // A letter without a drive, or a climb above the root, touches nothing.
    EXPECT_FALSE(KivFileExists("Q:\\zq-share\\Photo\\b.jpg"));
    EXPECT_FALSE(KivForceDirectories("Q:\\x"));
    EXPECT_FALSE(KivFileExists("E:\\..\\e\\zq-share\\Photo\\b.jpg"));
    // Nor does a link inside the share that leads out of it.
    KivTestSupport::WriteFile(Root() + "/home/secret.txt", "s");
    std::filesystem::create_directory_symlink(Root() + "/home", DriveE() + "/Music");
    EXPECT_EQ(KivNativePath("E:\\Music\\secret.txt"), "");
    EXPECT_FALSE(KivFileExists("E:\\Music\\secret.txt"));
    EXPECT_EQ(KivNativePath("E:\\zq-share\\Photo\\b.jpg"), DriveE() + "/zq-share/Photo/b.jpg");
}
