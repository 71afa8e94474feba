// The runtime folder and its sub-folders are taken only when they are private
// folders of this user; anything else is refused as it stands, never repaired.

#include "Platform/System/RuntimeDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "KivTest.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {

class RuntimeDirTest : public KivTest {};

TEST_F(RuntimeDirTest, FoldersLiveUnderKivRootAndArePrivate) {
    for (const std::string* dir : {&Platform::RuntimeDir(), &Platform::ConfigDir(), &Platform::DataDir()}) {
        EXPECT_EQ(dir->rfind(Root(), 0), 0u) << *dir;
        struct stat st;
        ASSERT_EQ(stat(dir->c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << *dir;
    }
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The message of the refusal, or "" when the call succeeded.
std::string Refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// RuntimeDir is worked out once per process, but a refusal is not remembered:
// the cases run in order, the refused ones first, in one process.
TEST_F(RuntimeDirTest, FoldersOpenToOthersOrNotFoldersAreRefusedAsTheyStand) {
    const std::string run = Root() + "/run";
    const std::string elsewhere = Root() + "/elsewhere";
    fs::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);

    // Open to others, with something planted in it.
    fs::create_directories(run);
    ::chmod(run.c_str(), 0777);
    KivTestSupport::WriteFile(run + "/planted", "x");
    std::string why = Refusal([] { RuntimeDir(); });
    EXPECT_NE(why.find(run), std::string::npos) << why;
    EXPECT_NE(why.find("open to other users (mode 0777)"), std::string::npos) << why;
    EXPECT_EQ(ModeOf(run), 0777u);  // refused, not repaired
    ::chmod(run.c_str(), 0750);
    EXPECT_NE(Refusal([] { RuntimeDir(); }).find("mode 0750"), std::string::npos);

    // A link to a private folder is still no folder of ours to trust.
    fs::remove_all(run);
    fs::create_directory_symlink(elsewhere, run);
    why = Refusal([] { RuntimeDir(); });
    EXPECT_NE(why.find("is not a folder"), std::string::npos) << why;

    if (::geteuid() == 0) {
        // Only root can hand a folder to another user.
        fs::remove(run);
        fs::create_directories(run);
        ::chmod(run.c_str(), 0700);
        ASSERT_EQ(::chown(run.c_str(), 65534, 65534), 0);
        why = Refusal([] { RuntimeDir(); });
        EXPECT_NE(why.find("belongs to user 65534"), std::string::npos) << why;
        fs::remove_all(run);
    } else {
        fs::remove(run);
    }

    // Missing: made private.
    EXPECT_EQ(Refusal([] { RuntimeDir(); }), "");
    EXPECT_EQ(RuntimeDir(), run);
    EXPECT_EQ(ModeOf(run), 0700u);

    // The message-window folder below it follows the same rules.
    fs::create_directories(run + "/msg");
    ::chmod((run + "/msg").c_str(), 0733);
    why = Refusal([] { RuntimeSubDir("msg"); });
    EXPECT_NE(why.find(run + "/msg"), std::string::npos) << why;
    EXPECT_EQ(ModeOf(run + "/msg"), 0733u);
    ::chmod((run + "/msg").c_str(), 0700);
    EXPECT_EQ(RuntimeSubDir("msg"), run + "/msg");
    EXPECT_EQ(RuntimeSubDir("fresh"), run + "/fresh");
    EXPECT_EQ(ModeOf(run + "/fresh"), 0700u);
}

}  // namespace
