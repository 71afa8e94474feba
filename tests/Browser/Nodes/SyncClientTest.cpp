// The sync client against the tray agent "Tray" played by a peer process:
// the golden bytes of the three records, the markers, trimming and splitting
// of batches, the results of failed sends (absent, short answer, killed
// mid-batch) and paths that do not fit.

#include "Browser/Nodes/SyncClient.h"

#include <gtest/gtest.h>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "NodesBusTest.h"

namespace {

std::string ShortString(const std::string& text) {
    std::string field(256, '\0');
    field[0] = static_cast<char>(text.size());
    field.replace(1, text.size(), text);
    return field;
}

std::string Entry(const std::string& pc, const std::string& device) {
    return ShortString(pc) + ShortString(device);
}

}  // namespace

class SyncClientTest : public NodesBusTest {
protected:
    void SetUp() override {
        NodesBusTest::SetUp();
        m_Browser = std::make_unique<TKivIpcClient>(nullptr);
        m_Browser->SetClientName("VaZozur");
        m_Browser->SetIpc(m_Ipc.get());
        m_PreviousSink = SetDebugSink([this](const std::string& line) { m_Log.push_back(line); });
    }
    void TearDown() override {
        m_Sync.reset();
        SetDebugSink(m_PreviousSink);
        m_Browser.reset();
        NodesBusTest::TearDown();
    }
    int Tray(const std::string& reply = "ok", const std::string& die = "") {
        std::vector<std::string> words = {"roles=tray", "reply=" + reply};
        if (!die.empty())
            words.push_back("die=" + die);
        return Peer(words, {"Tray"});
    }
    void MakeClient() {
        m_Sync = std::make_unique<TSyncClient>(m_Browser.get(), "Tray");
        m_Sync->SetSection(1);
    }
    std::string Batch(int peer, int n) {
        std::string file = Status(peer) + ".batch" + std::to_string(n);
        return KivTestSupport::FileExists(file) ? KivTestSupport::ReadFile(file) : "";
    }
    bool Logged(const std::string& part) {
        for (const std::string& line : m_Log)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<TKivIpcClient> m_Browser;
    std::unique_ptr<TSyncClient> m_Sync;
    std::vector<std::string> m_Log;
    TDebugSink m_PreviousSink;
};

TEST_F(SyncClientTest, RegistrationAndCommandHaveTheirGoldenBytes) {
    int peer = Tray();
    MakeClient();
    std::string registration = Int32s({0}) + ShortString("VaZozur");
    WaitPeer(peer, "Tray ipcSyncRegistration VaZozur 260 " + Hex(registration) + " call");

    for (uint8_t product : {2, 1}) {
        SetProductType(product);
        m_Sync->SendCommand3("C:\\p\\a.jpg", "E:\\zq-share\\Photo\\a.jpg");
        std::string command = std::string(1, product == 1 ? '\1' : '\0') + std::string(3, '\0') +
                              Int32s({3, 1}) + ShortString("C:\\p\\a.jpg") +
                              ShortString("E:\\zq-share\\Photo\\a.jpg");
        ASSERT_EQ(command.size(), 524u);
        WaitPeer(peer, "Tray ipcSyncCommand VaZozur 524 " + Hex(command));
    }

    m_Sync.reset();
    WaitPeer(peer,
             "Tray ipcSyncRegistration VaZozur 260 " + Hex(Int32s({1}) + ShortString("VaZozur")) + " call");
}

TEST_F(SyncClientTest, MarkersFrameATrimmedBatch) {
    int peer = Tray();
    MakeClient();
    m_Sync->BeginBatch();
    EXPECT_EQ(m_Sync->EndBatch(), SyncResultOk);
    EXPECT_FALSE(m_Sync->HasBatch());
    WaitPeer(peer, "Tray Batch 1 1040");
    EXPECT_EQ(Batch(peer, 1),
              Int32s({2, 1, 2, 1040}) + Entry("PHOTOSTART", "VERSION 1.0") + Entry("PHOTOEND", ""));
    EXPECT_TRUE(Logged("Realloc: 512016, 999, 2"));

    // With the music browser attached its markers come first.
    TKivIpcClient music(nullptr);
    music.SetClientName("DoDivEzivu");
    music.SetIpc(m_Ipc.get());
    m_Sync->BeginBatch();
    EXPECT_EQ(m_Sync->AddToBatch("C:\\a.jpg", "E:\\a.jpg"), SyncResultOk);
    EXPECT_EQ(m_Sync->EndBatch(), SyncResultOk);
    WaitPeer(peer, "Tray Batch 2 2576");
    EXPECT_EQ(Batch(peer, 2), Int32s({5, 1, 5, 2576}) + Entry("QTUNESSTART", "VERSION 1.0") +
                                  Entry("PHOTOSTART", "VERSION 1.0") + Entry("C:\\a.jpg", "E:\\a.jpg") +
                                  Entry("QTUNESEND", "") + Entry("PHOTOEND", ""));
}

TEST_F(SyncClientTest, LargeBatchesAreSentWholeOrSplit) {
    int peer = Tray();
    MakeClient();
    // 2 markers and 996 pairs: 998 entries go untrimmed.
    m_Sync->BeginBatch();
    for (int i = 0; i < 996; ++i)
        ASSERT_EQ(m_Sync->AddToBatch("C:\\" + std::to_string(i), "E:\\x"), SyncResultOk);
    EXPECT_EQ(m_Sync->EndBatch(), SyncResultOk);
    WaitPeer(peer, "Tray Batch 1 512016");
    std::string first = Batch(peer, 1);
    ASSERT_EQ(first.size(), 512016u);
    EXPECT_EQ(first.substr(0, 16), Int32s({999, 1, 998, 512016}));
    EXPECT_EQ(first.substr(16 + 997 * 512, 512), Entry("PHOTOEND", ""));
    EXPECT_EQ(first.substr(16 + 998 * 512), std::string(2 * 512, '\0'));

    // 1000 pairs and the 2 markers: two calls, the first untrimmed, the second trimmed.
    m_Sync->BeginBatch();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(m_Sync->AddToBatch("C:\\" + std::to_string(i), "E:\\y"), SyncResultOk);
    EXPECT_EQ(m_Sync->EndBatch(), SyncResultOk);
    WaitPeer(peer, "Tray Batch 3 1040");
    EXPECT_EQ(Lines(peer, "Tray Batch 2 ")[0], "Tray Batch 2 512016");
    std::string second = Batch(peer, 2);
    EXPECT_EQ(second.substr(0, 16), Int32s({999, 1, 1000, 512016}));
    EXPECT_EQ(second.substr(16, 512), Entry("PHOTOSTART", "VERSION 1.0"));
    EXPECT_EQ(second.substr(16 + 999 * 512, 512), Entry("C:\\998", "E:\\y"));
    EXPECT_EQ(Batch(peer, 3), Int32s({2, 1, 2, 1040}) + Entry("C:\\999", "E:\\y") + Entry("PHOTOEND", ""));

    // A buffer used before carries nothing of its earlier entries.
    m_Sync->BeginBatch();
    for (int i = 0; i < 996; ++i)
        ASSERT_EQ(m_Sync->AddToBatch("C:\\" + std::to_string(i), "E:\\"), SyncResultOk);
    EXPECT_EQ(m_Sync->EndBatch(), SyncResultOk);
    WaitPeer(peer, "Tray Batch 4 512016");
    std::string fourth = Batch(peer, 4);
    EXPECT_EQ(fourth.substr(16, 512), Entry("PHOTOSTART", "VERSION 1.0"));
    EXPECT_EQ(fourth.substr(16 + 512, 512), Entry("C:\\0", "E:\\"));
    EXPECT_EQ(fourth.substr(16 + 998 * 512), std::string(2 * 512, '\0'));
}

TEST_F(SyncClientTest, FailedSendsAnswerTwo) {
    // No tray agent: the registration is lost and logged, the batch fails.
    MakeClient();
    EXPECT_TRUE(Logged("Registration lost: VaZozur"));
    m_Sync->BeginBatch();
    EXPECT_EQ(m_Sync->EndBatch(), SyncResultFailed);
    EXPECT_FALSE(m_Sync->HasBatch());

    for (const char* reply : {"short", "none"}) {
        int peer = Tray(reply);
        m_Sync->BeginBatch();
        EXPECT_EQ(m_Sync->EndBatch(), SyncResultFailed) << reply;
        EXPECT_EQ(Lines(peer, "Tray Batch 1 1040").size(), 1u) << reply;
        std::ofstream(Status(peer) + ".quit").put('q');
        ASSERT_TRUE(m_Peers.back()->Wait(20000));
        ASSERT_TRUE(Pump([&] { return !m_Ipc->IsClientAttached(Id("Tray")); }));
    }
}

TEST_F(SyncClientTest, TrayKilledMidBatchFailsAndTheNextBatchGoesThrough) {
    int dying = Tray("ok", "1");
    MakeClient();
    m_Sync->BeginBatch();
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(m_Sync->AddToBatch("C:\\" + std::to_string(i), "E:\\z"), SyncResultOk);
    // The full buffer went to a tray agent that died on it; it is kept and its pairs
    // did not stop the batch.
    EXPECT_EQ(Lines(dying, "Tray Batch 1 512016").size(), 1u);
    ASSERT_TRUE(m_Peers.back()->Wait(20000));
    EXPECT_EQ(m_Sync->GetUnsentCount(), 1u);
    EXPECT_EQ(m_Sync->EndBatch(), SyncResultFailed);
    EXPECT_TRUE(Logged("Full buffer lost"));

    int fresh = Tray();
    m_Sync->BeginBatch();
    EXPECT_EQ(m_Sync->AddToBatch("C:\\after", "E:\\after"), SyncResultOk);
    EXPECT_EQ(m_Sync->EndBatch(), SyncResultOk);
    WaitPeer(fresh, "Tray Batch 1 1552");
}

TEST_F(SyncClientTest, PathsThatDoNotFitAreRefusedNotCut) {
    int peer = Tray();
    MakeClient();
    m_Sync->BeginBatch();
    std::string accents;
    for (int i = 0; i < 128; ++i) accents += "\xc3\xa9";  // 128 characters, 256 bytes
    for (const std::string& path : {std::string(300, 'p'), accents}) {
        EXPECT_EQ(m_Sync->AddToBatch(path, "E:\\d"), SyncResultRefused);
        EXPECT_EQ(m_Sync->AddToBatch("C:\\d", path), SyncResultRefused);
    }
    EXPECT_EQ(m_Sync->GetBatchCount(), 1);
    EXPECT_TRUE(Logged("Pair refused, path over 255 bytes"));
    EXPECT_EQ(m_Sync->AddToBatch(std::string(255, 'q'), "E:\\d"), SyncResultOk);
    EXPECT_EQ(m_Sync->EndBatch(), SyncResultOk);
    WaitPeer(peer, "Tray Batch 1 1552");
    EXPECT_EQ(Batch(peer, 1).substr(16 + 512, 512), Entry(std::string(255, 'q'), "E:\\d"));

    // A single command with a path that does not fit is not sent.
    m_Sync->SendCommand3(std::string(300, 'p'), "E:\\d");
    m_Sync->SendCommand3("C:\\ok", "E:\\ok");
    WaitPeer(peer, "Tray ipcSyncCommand VaZozur 524");
    EXPECT_EQ(Lines(peer, "Tray ipcSyncCommand").size(), 1u);
}
