// Two processes on one database folder: concurrent writers, and a writer
// killed in the middle of a transaction.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "DbFixture.h"
#include "Wait.h"

namespace {

class ProcessTest : public DbTest {
protected:
    // Runs body in a child process with its own database object on the folder;
    // the child exits 0 when body returns, 1 when it raises. The parent's
    // connection is closed across the fork, since a connection must not be
    // shared with a child.
    pid_t Spawn(const std::function<void(TDatabase&)>& body) {
        m_Db.Close();
        pid_t pid = fork();
        if (pid == 0) {
            int code = 0;
            try {
                TDatabase db;
                db.SetDirectory(m_Folder);
                db.Open();
                body(db);
            } catch (...) {
                code = 1;
            }
            _exit(code);
        }
        m_Db.Open();
        return pid;
    }

    // The child's exit code, or -1 after it had to be killed (bounded wait).
    static int Reap(pid_t pid, int seconds = 60) {
        int status = 0;
        pid_t reaped = 0;
        KivTestSupport::WaitUntil(
            [&] {
                reaped = waitpid(pid, &status, WNOHANG);
                return reaped != 0;
            },
            seconds * 1000);
        if (reaped == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(ProcessTest, WritersInTwoProcessesBothLand) {
    CreateFiles();
    pid_t child = Spawn([&](TDatabase& db) {
        TTable t(&db);
        t.SetTableName("Files");
        t.Open();
        for (int b = 0; b < 20; ++b) {
            db.StartTransaction();
            for (int i = 0; i < 10; ++i) AddFile(t, "child " + std::to_string(b * 10 + i), 2);
            db.Commit();
        }
    });
    TTable t(&m_Db);
    t.SetTableName("Files");
    t.Open();
    for (int b = 0; b < 20; ++b) {
        m_Db.StartTransaction();
        for (int i = 0; i < 10; ++i) AddFile(t, "parent " + std::to_string(b * 10 + i), 1);
        m_Db.Commit();
    }
    ASSERT_EQ(Reap(child), 0);
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 400);
    t.SetFilter("Location = 2");
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 200);
}

TEST_F(ProcessTest, AWriterKilledInsideATransactionLeavesNoTraceAndNoLock) {
    CreateFiles();
    {
        TTable t(&m_Db);
        t.SetTableName("Files");
        t.Open();
        for (int i = 0; i < 5; ++i) AddFile(t, "kept " + std::to_string(i), 1);
    }
    int fds[2], hold[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(pipe(hold), 0);
    pid_t child = Spawn([&](TDatabase& db) {
        close(fds[0]);
        close(hold[1]);
        TTable t(&db);
        t.SetTableName("Files");
        t.Open();
        db.StartTransaction();
        for (int i = 0; i < 50; ++i) AddFile(t, "uncommitted " + std::to_string(i), 9);
        char ready = 1;
        if (write(fds[1], &ready, 1) != 1)
            _exit(2);
        // Holds the transaction open until killed. Nobody writes to hold: the
        // read ends only when the parent is gone, so a failed test leaves no
        // child behind.
        char none;
        if (read(hold[0], &none, 1) < 0)
            _exit(3);
    });
    close(fds[1]);
    close(hold[0]);
    pollfd p{fds[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 30000), 1);
    close(fds[0]);
    kill(child, SIGKILL);
    EXPECT_EQ(Reap(child), -1);
    close(hold[1]);

    TTable t(&m_Db);
    t.SetTableName("Files");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 5);
    auto before = std::chrono::steady_clock::now();
    AddFile(t, "after the crash", 1);  // the dead writer's lock is gone
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(t.RecordCount(), 6);
    EXPECT_TRUE(m_Db.CheckIntegrity());
}

}  // namespace
