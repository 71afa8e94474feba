// The sync server on a bus of the test's own: the three records against
// short, oversized and lying payloads, the one-file commands against the
// unsynced list, and the collection notices after a run.

#include "Tray/Sync/SyncServer.h"

#include <thread>

#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "SyncFixture.h"
#include "Wait.h"

using KivTestSupport::ReadFile;

namespace {

std::string ShortString(const std::string& text) {
    std::string field(256, '\0');
    field[0] = static_cast<char>(text.size());
    field.replace(1, text.size(), text);
    return field;
}

std::string Int32(int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}

std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class TEventCounter : public TObject {
public:
    void Finished(TObject*) {
        ++Finishes;
        SameThread = SameThread && std::this_thread::get_id() == Main;
    }
    void Touched(TObject*) { ++Touches; }
    std::thread::id Main = std::this_thread::get_id();
    int Finishes = 0;
    int Touches = 0;
    bool SameThread = true;
};

class SyncServerTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(std::string("Tray.") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_Tray = std::make_unique<TKivIpcClient>(nullptr);
        m_Tray->SetClientName("Tray");
        m_Tray->SetIpc(m_Ipc.get());
        m_Browser = std::make_unique<TKivIpcClient>(nullptr);
        m_Browser->SetClientName("VaZozur");
        m_Browser->SetIpc(m_Ipc.get());
        m_Server = std::make_unique<TSyncServer>(*m_Tray, DbFolder, 0);
        m_Server->OnSyncFinished = TNotifyEvent::Bind(&m_Events, &TEventCounter::Finished);
        m_Server->OnUnsyncedTouched = TNotifyEvent::Bind(&m_Events, &TEventCounter::Touched);
        ASSERT_TRUE(m_Ipc->Open());
    }
    void TearDown() override {
        m_Server.reset();
        m_Browser.reset();
        m_Tray.reset();
        m_Ipc.reset();
        SyncTest::TearDown();
    }
    uint32_t Id(const std::string& name) { return m_Ipc->NameToId(name); }
    bool Pump(const std::function<bool()>& done) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return done();
        });
    }
    // A call from the browser; "none" when it was taken without an answer.
    std::string CallTray(const std::string& command, const std::string& payload) {
        void* reply = nullptr;
        uint32_t size = 0;
        if (!m_Browser->Call(Id("Tray"), Id(command), payload.data(), static_cast<uint32_t>(payload.size()),
                             reply, size))
            return "failed";
        if (!reply)
            return "none";
        std::string text(static_cast<char*>(reply), size);
        TKivIpc::FreeData(reply);
        return text;
    }
    void SendCommand(uint8_t flag, int32_t kind, uint8_t section, const std::string& name) {
        const std::vector<uint8_t> record =
            SyncRecords::WriteCommand({flag, kind, section, ClientPath(name), DevicePath(name)});
        ASSERT_TRUE(m_Browser->Notify(Id("Tray"), Id("ipcSyncCommand"), record.data(), record.size()));
    }
    // Waits for the runs the last command caused, on the main loop.
    void WaitFinished(int finishes) {
        ASSERT_TRUE(Pump([&] { return m_Events.Finishes >= finishes && !m_Server->IsSyncing(); }));
    }
    std::string Batch(int32_t count, const std::vector<std::string>& names) {
        std::string payload = Int32(999) + Int32(1) + Int32(count) + Int32(0);
        for (const std::string& name : names)
            payload += ShortString(ClientPath(name)) + ShortString(DevicePath(name));
        return payload;
    }

    TEventCounter m_Events;
    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<TKivIpcClient> m_Tray;
    std::unique_ptr<TKivIpcClient> m_Browser;
    std::unique_ptr<TSyncServer> m_Server;
};

}  // namespace

TEST(SyncRecordsTest, ABatchReadsOnlyTheEntriesItsPayloadHolds) {
    auto batch = [](int32_t count, int entries, size_t extra) {
        std::string payload = Int32(999) + Int32(1) + Int32(count) + Int32(0);
        for (int i = 0; i < entries; ++i)
            payload += ShortString("C:\\" + std::to_string(i)) + ShortString("E:\\x");
        payload += std::string(extra, 'z');
        return SyncRecords::ReadBatch(Bytes(payload));
    };
    const struct {
        const char* Name;
        int32_t Count;
        int Entries;
        size_t Extra;
        size_t Expected;
    } cases[] = {
        {"as told", 2, 2, 0, 2},
        {"count beyond the payload", 1000, 2, 0, 2},
        {"half an entry more", 3, 2, 300, 2},
        {"negative count", -5, 2, 0, 0},
        {"fewer than held", 1, 2, 0, 1},
        {"huge count, no entries", 0x7fffffff, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto read = batch(c.Count, c.Entries, c.Extra);
        ASSERT_TRUE(read) << c.Name;
        EXPECT_EQ(read->Pairs.size(), c.Expected) << c.Name;
        EXPECT_EQ(read->Section, 1) << c.Name;
    }
    EXPECT_FALSE(SyncRecords::ReadBatch(Bytes(std::string(15, '\0'))));
    EXPECT_FALSE(SyncRecords::ReadCommand(Bytes(std::string(523, '\0'))));
    EXPECT_FALSE(SyncRecords::ReadRegistration(Bytes(std::string(259, '\0'))));

    // A length byte of 255 at the very end of the record stays inside it.
    std::string command = std::string(268, '\0') + std::string(256, '\xff');
    auto read = SyncRecords::ReadCommand(Bytes(command));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->DevicePath.size(), 255u);
}

TEST_F(SyncServerTest, RepliesAndGatesByPayloadSize) {
    const std::string zero = Int32(0);
    const struct {
        const char* Command;
        std::string Payload;
        std::string Expected;
    } cases[] = {
        {"ipcSyncRegistration", Int32(0) + ShortString("VaZozur").substr(0, 255), "none"},
        {"ipcSyncRegistration", Int32(0) + ShortString("VaZozur"), zero},
        {"ipcSyncRegistration", Int32(0) + ShortString("VaZozur"), zero},  // once only
        {"ipcSyncRegistration", Int32(7) + ShortString("Other"), zero},
        {"ipcSyncCommands", std::string(15, '\0'), zero},
        {"ipcSyncCommands", Batch(-3, {"a"}), zero},
        {"ipcSyncCommand", std::string(523, '\0'), "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(CallTray(c.Command, c.Payload), c.Expected) << c.Command;
    EXPECT_EQ(m_Server->Registered(), std::vector<std::string>{"VaZozur"});
    EXPECT_EQ(CallTray("ipcSyncRegistration", Int32(1) + ShortString("vazozur")), zero);
    EXPECT_TRUE(m_Server->Registered().empty());

    // Nothing of the refused or empty batches reached the database.
    m_Server->StartSync();
    WaitFinished(1);
    EXPECT_EQ(m_Server->FindClientPath(DevicePath("a")), "");
}

TEST_F(SyncServerTest, ABatchWhoseCountLiesAddsTheEntriesPresent) {
    for (const char* name : {"a", "b"}) WriteAt(ClientFile(name), name, 1000);
    EXPECT_EQ(CallTray("ipcSyncCommands", Batch(1000, {"a", "b"})), Int32(0));
    m_Server->StartSync();
    WaitFinished(1);
    // The run saves the database just after it reports its end.
    ASSERT_TRUE(Pump([&] { return m_Server->FindClientPath(DevicePath("b")) == ClientPath("b"); }));
    EXPECT_EQ(m_Server->FindClientPath(DevicePath("a")), ClientPath("a"));
    EXPECT_EQ(ReadFile(DeviceFile("b")), "b");
    EXPECT_TRUE(m_Events.SameThread);
}

TEST_F(SyncServerTest, ADeviceChangeOfAFileStillUnsyncedIsDroppedAndAPcChangeClearsItsEntry) {
    for (const char* name : {"a", "b"}) {
        WriteAt(ClientFile(name), name, 1000);
        WriteAt(DeviceFile(name), name, 1000);
    }
    EXPECT_EQ(CallTray("ipcSyncCommands", Batch(2, {"a", "b"})), Int32(0));
    m_Server->StartSync();
    WaitFinished(1);

    // a: the PC's change waits to reach the device; the device's copy changed too.
    WriteAt(ClientFile("a"), "pc", 2000);
    WriteAt(DeviceFile("a"), "device", 2000);
    KivTestSupport::WriteFile(UnsyncedFile(), ClientPath("a") + "=" + DevicePath("a") + "\n");
    SendCommand(1, 3, 1, "a");
    // b: the device's change failed to reach the PC, then the PC file changed.
    KivTestSupport::WriteFile(UnsyncedFile(), ClientPath("a") + "=" + DevicePath("a") + "\n" +
                                                  DevicePath("b") + "=" + ClientPath("b") + "\n");
    WriteAt(ClientFile("b"), "pc b", 3000);
    SendCommand(0, 3, 1, "b");
    ASSERT_TRUE(Pump([&] { return m_Events.Touches == 1; }));
    WaitFinished(2);
    EXPECT_EQ(ReadFile(ClientFile("a")), "pc");
    EXPECT_EQ(ReadFile(DeviceFile("b")), "pc b");
    EXPECT_EQ(ReadFile(UnsyncedFile()).find(DevicePath("b")), std::string::npos);
    EXPECT_TRUE(m_Server->NoticeDue(TSyncSection::Photo));
    EXPECT_FALSE(m_Server->NoticeDue(TSyncSection::Music));
}

TEST_F(SyncServerTest, AChangedFileWithoutItsPairIsDropped) {
    const std::vector<uint8_t> record = SyncRecords::WriteCommand({1, 3, 0, "", DevicePath("a")});
    ASSERT_TRUE(m_Browser->Notify(Id("Tray"), Id("ipcSyncCommand"), record.data(), record.size()));
    ASSERT_EQ(CallTray("ipcSyncRegistration", Int32(0) + ShortString("x")),
              Int32(0));  // the notice was handled
    EXPECT_FALSE(m_Server->NoticeDue(TSyncSection::Music));
    EXPECT_FALSE(m_Server->IsSyncing());
}

TEST_F(SyncServerTest, ThePhotoNoticeGoesOnlyAfterACopyAndBothSectionsKeepTheirOwnFlag) {
    WriteAt(ClientFile("p"), "p", 1000);
    EXPECT_EQ(CallTray("ipcSyncCommands", Batch(1, {"p"})), Int32(0));
    m_Server->StartSync();
    WaitFinished(1);

    // Due in both sections at once: neither is lost.
    m_Server->MarkNoticeDue(TSyncSection::Music);
    const int finished = m_Events.Finishes;
    SendCommand(0, 4, 1, "none");  // a retry marks the photo notice due
    ASSERT_TRUE(Pump([&] { return m_Server->NoticeDue(TSyncSection::Photo); }));
    WaitFinished(finished + 1);
    EXPECT_FALSE(m_Server->PhotoCopied());
    EXPECT_FALSE(m_Server->TakeDueNotice(TSyncSection::Photo));
    EXPECT_TRUE(m_Server->NoticeDue(TSyncSection::Photo));
    EXPECT_TRUE(m_Server->TakeDueNotice(TSyncSection::Music));
    EXPECT_FALSE(m_Server->NoticeDue(TSyncSection::Music));

    WriteAt(ClientFile("p"), "p2", 2000);
    const int again = m_Events.Finishes;
    m_Server->StartSync();
    WaitFinished(again + 1);
    EXPECT_TRUE(m_Server->PhotoCopied());
    EXPECT_TRUE(m_Server->TakeDueNotice(TSyncSection::Photo));
    EXPECT_FALSE(m_Server->NoticeDue(TSyncSection::Photo));
    EXPECT_TRUE(m_Events.SameThread);
}
