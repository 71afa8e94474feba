#include "Platform/System/ShellFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "KivTest.h"

using Platform::ShellFolder;
using Platform::TShellFolder;

namespace {

class ShellFoldersTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Home = Root() + "/home/ann";
        std::filesystem::create_directories(m_Home);
        setenv("HOME", m_Home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Root() + "/cfg").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    std::string m_Home;
};

TEST_F(ShellFoldersTest, ReadsTheUserDirsFile) {
    KivTestSupport::WriteFile(Root() + "/cfg/user-dirs.dirs",
                              "# written by xdg-user-dirs-update\n"
                              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                              "XDG_PICTURES_DIR=\"$HOME/Bilder/\"\n"
                              "XDG_MUSIC_DIR=\"/srv/music\"\n"
                              "XDG_VIDEOS_DIR=\"$HOME\"\n"
                              "XDG_PICTURES_DIR_X=\"/wrong\"\n");
    EXPECT_EQ(ShellFolder(TShellFolder::Desktop), m_Home + "/Schreibtisch");
    EXPECT_EQ(ShellFolder(TShellFolder::Pictures), m_Home + "/Bilder");
    EXPECT_EQ(ShellFolder(TShellFolder::Music), "/srv/music");
    // A folder pointed at $HOME is disabled; no ~/Videos exists either.
    EXPECT_EQ(ShellFolder(TShellFolder::Videos), "");
}

TEST_F(ShellFoldersTest, FallsBackToTheConventionalFoldersThatExist) {
    std::filesystem::create_directories(m_Home + "/Pictures");
    EXPECT_EQ(ShellFolder(TShellFolder::Pictures), m_Home + "/Pictures");
    EXPECT_EQ(ShellFolder(TShellFolder::Music), "");
    EXPECT_EQ(ShellFolder(TShellFolder::Desktop), m_Home + "/Desktop");
}

TEST_F(ShellFoldersTest, AppDataIsTheXdgDataHome) {
    EXPECT_EQ(ShellFolder(TShellFolder::AppData), m_Home + "/.local/share");
    setenv("XDG_DATA_HOME", "/data/ann/", 1);
    EXPECT_EQ(ShellFolder(TShellFolder::AppData), "/data/ann");
}

TEST_F(ShellFoldersTest, FavoritesIsTheHomeFolderOfThatNameWhenItExists) {
    EXPECT_EQ(ShellFolder(TShellFolder::Favorites), "");
    std::filesystem::create_directories(m_Home + "/Favorites");
    EXPECT_EQ(ShellFolder(TShellFolder::Favorites), m_Home + "/Favorites");
}

}  // namespace
