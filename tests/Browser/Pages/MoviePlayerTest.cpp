// The desktop player: the opener found on PATH, started once per showing
// with the file as one argument, nothing started for a missing file, and the
// frame and variable calls answered as unsupported.

#include "Browser/Pages/MoviePlayer.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ConfigTestSupport.h"
#include "KivTest.h"
#include "Platform/System/Process.h"
#include "Wait.h"

namespace {

using ConfigTest::TDebugLines;
using KivTestSupport::FileExists;
using KivTestSupport::OutcomeBoundMs;
using KivTestSupport::ReadFile;
using KivTestSupport::WaitUntil;
using KivTestSupport::WriteFile;

class MoviePlayerTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_StubFolder = Root() + "/stub bin";
        m_Record = Root() + "/opened.txt";
        // Records how many arguments it got and each one in brackets.
        WriteStub(
            TDesktopMoviePlayer::OpenerName,
            "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> '" +
                m_Record + "'\n");
        const char* path = std::getenv("PATH");
        m_OldPath = path ? path : "";
        setenv("PATH", (m_StubFolder + ":" + m_OldPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", m_OldPath.c_str(), 1);
        KivTest::TearDown();
    }

    void WriteStub(const std::string& name, const std::string& text, mode_t mode = 0755) {
        const std::string file = m_StubFolder + "/" + name;
        WriteFile(file, text);
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
    }

    std::string m_StubFolder;
    std::string m_Record;
    std::string m_OldPath;
};

TEST_F(MoviePlayerTest, ShowingOpensTheLoadedFileOnceAsOneArgument) {
    const std::string movie = Root() + "/my guides/UK_photo guide.swf";
    WriteFile(movie, "movie");
    TDesktopMoviePlayer player;
    player.LoadMovie(0, movie);
    EXPECT_EQ(player.Opener(), nullptr);  // loading alone opens nothing
    player.SetShown(true);
    ASSERT_NE(player.Opener(), nullptr);
    // Loading the same file again or showing again starts no second opener.
    player.LoadMovie(0, movie);
    player.SetShown(true);
    ASSERT_TRUE(player.Opener()->Wait(OutcomeBoundMs));
    EXPECT_EQ(ReadFile(m_Record), "1\n[" + movie + "]\n");
}

TEST_F(MoviePlayerTest, ANewFileWhileShownIsOpenedAndARelativeNameBecomesAbsolute) {
    const std::string first = Root() + "/a.swf";
    WriteFile(first, "a");
    WriteFile(Root() + "/-b.swf", "b");
    TDesktopMoviePlayer player;
    player.LoadMovie(0, first);
    player.SetShown(true);
    ASSERT_NE(player.Opener(), nullptr);
    ASSERT_TRUE(player.Opener()->Wait(OutcomeBoundMs));
    // A name the opener could take for an option reaches it as a path.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Root());
    const std::string second = (std::filesystem::current_path() / "-b.swf").string();
    player.LoadMovie(0, "-b.swf");
    std::filesystem::current_path(previous);
    EXPECT_EQ(player.LoadedFile(), second);
    ASSERT_TRUE(player.Opener()->Wait(OutcomeBoundMs));
    EXPECT_EQ(ReadFile(m_Record), "1\n[" + first + "]\n1\n[" + second + "]\n");
}

TEST_F(MoviePlayerTest, AMissingFileOrAMissingOpenerStartsNothing) {
    TDebugLines lines;
    {
        TDesktopMoviePlayer player;
        player.LoadMovie(0, Root() + "/Guide/UK/UK_photo.swf");
        player.SetShown(true);
        EXPECT_EQ(player.Opener(), nullptr);
        EXPECT_TRUE(lines.Contains("does not exist"));
    }
    {
        setenv("PATH", (Root() + "/nowhere").c_str(), 1);
        const std::string movie = Root() + "/a.swf";
        WriteFile(movie, "a");
        TDesktopMoviePlayer player;
        player.LoadMovie(0, movie);
        player.SetShown(true);
        EXPECT_EQ(player.Opener(), nullptr);
        EXPECT_TRUE(lines.Contains("not found on PATH"));
    }
    EXPECT_FALSE(FileExists(m_Record));
}

TEST_F(MoviePlayerTest, FramesAndVariablesAreUnsupported) {
    TDesktopMoviePlayer player;
    EXPECT_THROW(player.CurrentFrame("_root.language"), EMoviePlayerUnsupported);
    EXPECT_THROW(player.GotoFrame("_root.language", 1), EMoviePlayerUnsupported);
    EXPECT_THROW(player.SetVariable("flashCommand", "up"), EMoviePlayerUnsupported);
}

TEST_F(MoviePlayerTest, TheOpenerIsTheFirstExecutableOfItsNameOnPath) {
    const std::string second = Root() + "/second";
    WriteFile(second + "/tool", "#!/bin/sh\n");
    ASSERT_EQ(chmod((second + "/tool").c_str(), 0755), 0);
    WriteStub("tool", "not executable\n", 0644);
    setenv("PATH", (m_StubFolder + ":" + second).c_str(), 1);
    EXPECT_EQ(FindProgramOnPath("tool"), second + "/tool");
    EXPECT_EQ(FindProgramOnPath(TDesktopMoviePlayer::OpenerName),
              m_StubFolder + "/" + TDesktopMoviePlayer::OpenerName);
    EXPECT_EQ(FindProgramOnPath("../second/tool"), "");
    EXPECT_EQ(FindProgramOnPath("missing"), "");
}

}  // namespace
