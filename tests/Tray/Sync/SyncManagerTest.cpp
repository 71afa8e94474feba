#include "Tray/Sync/SyncManager.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "Platform/Messaging/Messaging.h"
#include "Platform/System/FileCopy.h"
#include "Platform/System/NativeFiles.h"
#include "SyncFixture.h"
#include "Wait.h"

using KivTestSupport::FileExists;
using KivTestSupport::ReadFile;
using KivTestSupport::WaitUntil;

namespace {

class TFinishCounter : public TObject {
public:
    void Finished(TObject*) { ++Count; }
    std::atomic<int> Count{0};
};

class SyncManagerTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        MakeManager(0);
    }
    void MakeManager(Platform::TWindowHandle window) {
        m_Manager.reset();
        m_Manager = std::make_unique<TSyncManager>(DbFolder, window);
        m_Manager->OnSyncFinished = TNotifyEvent::Bind(&m_Finished, &TFinishCounter::Finished);
        m_Manager->SetTestHook([this](TSyncHookPoint point, const std::string& detail) {
            if (point == TSyncHookPoint::FileCopied) {
                std::lock_guard<std::mutex> guard(m_Lock);
                m_Copied.push_back(detail);
            }
            if (m_Hook)
                m_Hook(point, detail);
            if (point == TSyncHookPoint::RunFinished)
                ++m_Runs;
        });
    }
    void TearDown() override {
        m_Manager.reset();
        SyncTest::TearDown();
    }
    void AddPair(const std::string& name) {
        m_Manager->AddPair(
            {TDbCommandKind::AddPair, ClientPath(name), DevicePath(name), TSyncSection::Music, 0});
    }
    // Starts a run and waits until it and every run it caused have ended.
    void RunUntilIdle(int runs = 1) {
        const int target = m_Runs.load() + runs;
        m_Manager->StartSync();
        ASSERT_TRUE(WaitUntil([&] { return m_Runs.load() >= target && !m_Manager->Busy(); }));
    }
    std::vector<std::string> Copied() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Copied;
    }

    TFinishCounter m_Finished;
    std::unique_ptr<TSyncManager> m_Manager;
    std::function<void(TSyncHookPoint, const std::string&)> m_Hook;
    std::atomic<int> m_Runs{0};
    std::mutex m_Lock;
    std::vector<std::string> m_Copied;
};

}  // namespace

TEST(SyncDirectionRule, ThePcSideWins) {
    const struct {
        const char* Name;
        int64_t ClientTime, ClientCrc, DeviceTime, DeviceCrc;
        TSyncDirection Expected;
    } cases[] = {
        // Last synchronised state: times 10 (PC) and 20 (share), fingerprint 5.
        {"unchanged", 10, 5, 20, 5, TSyncDirection::None},
        {"PC time", 11, 5, 20, 5, TSyncDirection::ClientToDevice},
        {"PC content", 10, 6, 20, 5, TSyncDirection::ClientToDevice},
        {"share time", 10, 5, 21, 5, TSyncDirection::DeviceToClient},
        {"share content", 10, 5, 20, 6, TSyncDirection::DeviceToClient},
        {"both", 11, 6, 21, 7, TSyncDirection::ClientToDevice},
    };
    for (const auto& c : cases) {
        TDbRecord r;
        r.LastSyncClientTime = 10;
        r.LastSyncDeviceTime = 20;
        r.LastSyncCrc = 5;
        r.ClientTime = c.ClientTime;
        r.ClientCrc = c.ClientCrc;
        r.DeviceTime = c.DeviceTime;
        r.DeviceCrc = c.DeviceCrc;
        EXPECT_EQ(SyncDirection(r), c.Expected) << c.Name;
    }
}

TEST_F(SyncManagerTest, PassesCopyTheChangedSide) {
    WriteAt(ClientFile("a"), "pc a", 1000);
    WriteAt(ClientFile("b"), "pc b", 1000);
    WriteAt(ClientFile("c"), "pc c", 1000);
    for (const char* name : {"a", "b", "c"}) AddPair(name);
    RunUntilIdle();
    EXPECT_EQ(ReadFile(DeviceFile("a")), "pc a");
    EXPECT_EQ(ReadFile(DeviceFile("c")), "pc c");
    EXPECT_EQ(m_Finished.Count.load(), 1);

    WriteAt(DeviceFile("a"), "share a", 2000);  // the share changed
    WriteAt(ClientFile("b"), "pc b2", 2000);    // both changed: the PC wins
    WriteAt(DeviceFile("b"), "share b2", 2001);
    m_Copied.clear();
    RunUntilIdle();
    EXPECT_EQ(ReadFile(ClientFile("a")), "share a");
    EXPECT_EQ(ReadFile(DeviceFile("b")), "pc b2");
    EXPECT_EQ(ReadFile(ClientFile("b")), "pc b2");
    EXPECT_EQ(Copied(), (std::vector<std::string>{DevicePath("a"), ClientPath("b")}));

    // Nothing changed: nothing is copied, and the file keeps its records.
    m_Copied.clear();
    RunUntilIdle();
    EXPECT_TRUE(Copied().empty());
    m_Manager->Db().Load();
    EXPECT_EQ(m_Manager->Db().Count(), 3);
    m_Manager->Db().Clear();
}

TEST_F(SyncManagerTest, CancelDuringRefreshSavesTheDatabaseUnchangedAndFinishesTheRun) {
    for (const char* name : {"a", "b", "c"}) {
        WriteAt(ClientFile(name), name, 1000);
        AddPair(name);
    }
    RunUntilIdle();
    const std::string saved = ReadFile(DbFile());
    WriteAt(ClientFile("a"), "changed", 3000);
    WriteAt(ClientFile("c"), "changed", 3000);
    m_Manager->Db().SetRefreshHook([this](int index) {
        if (index == 1)
            m_Manager->CancelSyncEvent().Signal();
    });
    const int finished = m_Finished.Count.load();
    RunUntilIdle();
    EXPECT_EQ(m_Finished.Count.load(), finished + 1);
    EXPECT_EQ(ReadFile(DbFile()), saved);
    EXPECT_EQ(ReadFile(DeviceFile("a")), "a");
    // The next pass is not cancelled by what is left of it.
    m_Manager->Db().SetRefreshHook(nullptr);
    RunUntilIdle();
    EXPECT_EQ(ReadFile(DeviceFile("a")), "changed");
    EXPECT_EQ(ReadFile(DeviceFile("c")), "changed");
}

TEST_F(SyncManagerTest, CopyOneDuringAPassCopiesThatFileFirstThenTheUnsyncedEntries) {
    for (const char* name : {"a", "b", "c", "u"}) {
        WriteAt(ClientFile(name), name, 1000);
        AddPair(name);
    }
    RunUntilIdle();
    WriteAt(ClientFile("a"), "a2", 2000);
    WriteAt(ClientFile("c"), "c2", 2000);
    WriteAt(ClientFile("u"), "u2", 2000);
    KivTestSupport::WriteFile(UnsyncedFile(), ClientPath("u") + "=" + DevicePath("u") + "\n");
    std::atomic<bool> sent{false};
    m_Manager->Db().SetRefreshHook([&](int index) {
        if (index == 0 && !sent.exchange(true))
            m_Manager->CopyOne(
                {TDbCommandKind::ReplacePair, ClientPath("c"), DevicePath("c"), TSyncSection::Music, 0});
    });
    m_Copied.clear();
    RunUntilIdle(2);  // the cancelled pass, then the one-file run
    const std::vector<std::string> copied = Copied();
    ASSERT_GE(copied.size(), 2u);
    EXPECT_EQ(copied[0], ClientPath("c"));
    EXPECT_EQ(copied[1], ClientPath("u"));
    EXPECT_EQ(ReadFile(DeviceFile("u")), "u2");
    EXPECT_EQ(ReadFile(UnsyncedFile()), "");
    RunUntilIdle();
    EXPECT_EQ(ReadFile(DeviceFile("a")), "a2");
}

TEST_F(SyncManagerTest, ACancelLeftFromTheLastRunDoesNotLoseTheNextCopy) {
    WriteAt(ClientFile("a"), "a", 1000);
    AddPair("a");
    RunUntilIdle();
    // The one-file copy arrives after the pass's last cancel probe: its
    // cancel finds nothing left to stop.
    std::atomic<bool> sent{false};
    m_Hook = [&](TSyncHookPoint point, const std::string&) {
        if (point == TSyncHookPoint::BeforeSave && !sent.exchange(true)) {
            WriteAt(ClientFile("a"), "a2", 2000);
            m_Manager->CopyOne(
                {TDbCommandKind::ReplacePair, ClientPath("a"), DevicePath("a"), TSyncSection::Music, 0});
        }
    };
    RunUntilIdle(2);
    EXPECT_EQ(ReadFile(DeviceFile("a")), "a2");
}

TEST_F(SyncManagerTest, AFullDiskDuringACopyOrASaveChangesNoFinalNameAndTheNextPassCopies) {
    const std::string big = Pattern(3 * Platform::CopyChunkSize, 4);
    WriteAt(ClientFile("big"), "old", 1000);
    AddPair("big");
    RunUntilIdle();
    WriteAt(ClientFile("big"), big, 2000);

    Platform::InjectCopyWriteError(2, ENOSPC);
    RunUntilIdle();
    EXPECT_EQ(ReadFile(DeviceFile("big")), "old");
    EXPECT_TRUE(ReadFile(ClientFile("big")) == big);
    EXPECT_EQ(ReadFile(DbFile()).size() > 0, true);

    // The copy lands, the save of its result fails: the old file stays.
    const std::string saved = ReadFile(DbFile());
    Platform::InjectReplaceFailures(1);
    RunUntilIdle();
    EXPECT_TRUE(ReadFile(DeviceFile("big")) == big);
    EXPECT_EQ(ReadFile(DbFile()), saved);

    // The next pass finds both sides alike and records them.
    m_Copied.clear();
    RunUntilIdle();
    EXPECT_TRUE(Copied().empty());
    EXPECT_NE(ReadFile(DbFile()), saved);
    WriteAt(DeviceFile("big"), "share", 3000);
    RunUntilIdle();
    EXPECT_EQ(ReadFile(ClientFile("big")), "share");
}

namespace {

class TMessageLog : public Platform::TMessageHandler {
public:
    void HandleMessage(Platform::TMessage& message) override { Messages.push_back(message.Msg); }
    std::vector<uint32_t> Messages;
};

}  // namespace

TEST_F(SyncManagerTest, EntriesLeftInTheUnsyncedListAreReportedToTheTrayWindow) {
    TMessageLog log;
    Platform::TMessageWindow window;
    ASSERT_TRUE(window.Create(log));
    MakeManager(window.Handle());
    // The source is gone: the copy fails and the entry stays for a later retry.
    WriteAt(DeviceFile("t"), "share", 1000);
    KivTestSupport::WriteFile(UnsyncedFile(), ClientPath("gone") + "=" + DevicePath("t") + "\n");
    m_Manager->RetryUnsynced(
        {TDbCommandKind::ReplacePair, ClientPath("gone"), DevicePath("t"), TSyncSection::Music, 0});
    ASSERT_TRUE(WaitUntil([&] {
        Platform::ProcessMessages();
        return !log.Messages.empty();
    }));
    EXPECT_EQ(log.Messages, std::vector<uint32_t>{TSyncManager::UnsyncedFilesLeftMessage});
    EXPECT_EQ(ReadFile(DeviceFile("t")), "share");

    // Once the entry's copy succeeds the list is empty and nothing is posted.
    WriteAt(ClientFile("gone"), "pc", 2000);
    const int runs = m_Runs.load();
    m_Manager->RetryUnsynced(
        {TDbCommandKind::ReplacePair, ClientPath("gone"), DevicePath("t"), TSyncSection::Music, 0});
    ASSERT_TRUE(WaitUntil([&] { return m_Runs.load() > runs; }));
    Platform::ProcessMessages();
    EXPECT_EQ(log.Messages.size(), 1u);
    EXPECT_EQ(ReadFile(DeviceFile("t")), "pc");
}
