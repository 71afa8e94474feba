// The desktop's default-application table: where a line goes and what goes
// with it, the files it refuses to trust, and the program of a command line.

#include "Platform/System/DesktopHandlers.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "KivTest.h"

class DesktopHandlersTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        setenv("XDG_CONFIG_HOME", (Root() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root() + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (Root() + "/system").c_str(), 1);
    }
    std::string MimeApps() const { return Root() + "/config/mimeapps.list"; }
};

// A new line goes at the end of the section's lines (before the blank that
// parts it from the next section), a present one is replaced in place, and
// removing with the insertion's edit takes the appended header too.
TEST_F(DesktopHandlersTest, EditsOneLineOfTheSection) {
    KivTestSupport::WriteFile(MimeApps(), "[Default Applications]\na/b=x.desktop\n\n[Added Associations]\n");
    ASSERT_TRUE(Platform::SetDefaultApplication("c/d", "y.desktop"));
    EXPECT_EQ(KivTestSupport::ReadFile(MimeApps()),
              "[Default Applications]\na/b=x.desktop\nc/d=y.desktop\n\n[Added Associations]\n");
    ASSERT_TRUE(Platform::SetDefaultApplication("a/b", "z.desktop;"));
    std::string value;
    ASSERT_TRUE(Platform::ReadDefaultApplication("a/b", value));
    EXPECT_EQ(value, "z.desktop;");
    EXPECT_FALSE(Platform::SetDefaultApplication("a/b", "z.desktop\n[Evil]"));
    EXPECT_FALSE(Platform::ReadDefaultApplication("e/f", value));

    KivTestSupport::WriteFile(MimeApps(), "# comment without a break");
    Platform::TMimeAppsEdit edit;
    ASSERT_TRUE(Platform::SetDefaultApplication("a/b", "x.desktop", &edit));
    EXPECT_TRUE(edit.AddedSection);
    EXPECT_TRUE(edit.AddedLineBreak);
    EXPECT_EQ(KivTestSupport::ReadFile(MimeApps()),
              "# comment without a break\n[Default Applications]\na/b=x.desktop\n");
    ASSERT_TRUE(Platform::SetDefaultApplication("a/b", "", &edit));
    EXPECT_EQ(KivTestSupport::ReadFile(MimeApps()), "# comment without a break");
}

// Desktop ids from the table are file names only; the user's entry comes
// before the system's.
TEST_F(DesktopHandlersTest, FindsTheExecOfPlainDesktopIdsOnly) {
    KivTestSupport::WriteFile(Root() + "/system/applications/p.desktop",
                              "[Other]\nExec=wrong\n[Desktop Entry]\nName=P\nExec=\"/opt/p\\\\q\" %U\n");
    KivTestSupport::WriteFile(Root() + "/config/x.desktop", "[Desktop Entry]\nExec=/bin/x\n");
    std::string exec;
    ASSERT_TRUE(Platform::ReadDesktopExec("p.desktop", exec));
    EXPECT_EQ(exec, "\"/opt/p\\q\" %U");
    ASSERT_TRUE(Platform::WriteDesktopEntry("p.desktop", "[Desktop Entry]\nExec=/home/p\n"));
    ASSERT_TRUE(Platform::ReadDesktopExec("p.desktop", exec));
    EXPECT_EQ(exec, "/home/p");
    EXPECT_FALSE(Platform::ReadDesktopExec("../../config/x.desktop", exec));
    EXPECT_FALSE(Platform::RemoveDesktopEntry("p.desktop", "other contents"));
    EXPECT_TRUE(Platform::RemoveDesktopEntry("p.desktop", "[Desktop Entry]\nExec=/home/p\n"));
}

// The program of a command: the quoted first argument, or its first word.
TEST(DesktopCommandTest, CommandProgramIsTheFirstArgument) {
    struct TCase {
        const char* Command;
        const char* Program;
    };
    const TCase cases[] = {
        {"/usr/bin/cdplay --device %U", "/usr/bin/cdplay"},
        {"  cdplay", "cdplay"},
        {"\"/opt/My Player/run\" /play %U", "/opt/My Player/run"},
        {"\"/a \\\"b\\\"/c\\\\d\" x", "/a \"b\"/c\\d"},
        {"", ""},
    };
    for (const TCase& c : cases) EXPECT_EQ(Platform::CommandProgram(c.Command), c.Program) << c.Command;
    EXPECT_EQ(Platform::QuoteExecArgument("/a b/$c"), "\"/a b/\\$c\"");
    EXPECT_EQ(Platform::QuoteExecArgument("/a\nb"), "");
    EXPECT_FALSE(Platform::IsDesktopId("../x.desktop"));
    EXPECT_FALSE(Platform::IsDesktopId("x.desktop\n"));
    EXPECT_FALSE(Platform::IsDesktopId(".desktop"));
    EXPECT_TRUE(Platform::IsDesktopId("org.example.App.desktop"));
}
