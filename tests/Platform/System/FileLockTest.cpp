#include "Platform/System/FileLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "KivTest.h"

using Platform::TFileLock;

namespace {

class FileLockTest : public KivTest {};

ino_t InodeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(FileLockTest, ExcludesOtherLockersAndDeletesItsFileOnUnlock) {
    std::string name = Root() + "/a.kiv.lck";
    TFileLock first, second;
    ASSERT_TRUE(first.TryLock(name));
    EXPECT_TRUE(KivTestSupport::FileExists(name));
    EXPECT_FALSE(first.TryLock(name));   // already held by this object
    EXPECT_FALSE(second.TryLock(name));  // flock excludes a second open, even in one process
    first.Unlock();
    EXPECT_FALSE(KivTestSupport::FileExists(name));
    ASSERT_TRUE(second.TryLock(name));
    EXPECT_EQ(second.Path(), name);
}

TEST_F(FileLockTest, TakesOverALockFileLeftByAKilledProcess) {
    std::string name = Root() + "/b.kiv.lck";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TFileLock lock;
        char c = lock.TryLock(name) ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, 'y');

    TFileLock lock;
    EXPECT_FALSE(lock.TryLock(name));  // the holder is alive
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(KivTestSupport::FileExists(name));  // left behind
    ino_t stale = InodeOf(name);
    ASSERT_TRUE(lock.TryLock(name));
    EXPECT_EQ(InodeOf(name), stale);
}

}  // namespace
