// The extended form's copy run towards the media drive: the progress
// percentage, the run driven by the model's copy events on the fake clock
// (the placeholder line, batches of finished files every 3000 ms, the run's
// end), and what is handed to the copy manager.

#include <csignal>
#include <fstream>

#include "Browser/Form/FormQueues.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/Process.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/Windowing/Headless.h"
#include "SharedIpc/KivIPC.h"
#include "VirtualMusicFormEx_CopyTestSupport.h"
#include "Wait.h"

namespace {

TEST(CopyRunPercentTest, DoneFilesAndTheRunningShareRoundedHalfToEvenWithin0To100) {
    struct TCase {
        int32_t Total, Queued, FilePercent, Expected;
    };
    const TCase cases[] = {
        {4, 3, 50, 38},    // 1.5 of 4: 37.5 to the even neighbour
        {4, 4, 0, 0},      // the run's first progress
        {8, 8, 0, 0},      //
        {4, 3, 0, 25},     //
        {8, 6, 0, 25},     //
        {8, 5, 0, 38},     // 37.5 again
        {8, 3, 0, 62},     // 62.5 to the even neighbour
        {4, 0, 100, 100},  // never above 100
        {4, 0, 60, 100},   //
        {4, 6, 0, 0},      // more lines than the total: never negative
        {0, 0, 50, 0},     // no run counted
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CopyRunPercent(c.Total, c.Queued, c.FilePercent), c.Expected)
            << c.Total << " " << c.Queued << " " << c.FilePercent;
}

class VirtualMusicFormExCopyTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        Platform::RuntimeSubDir("msg");
        Platform::Windowing::SetBackend(&m_Backend);
        InitializeApplicationGlobal({});
        SetTVMode(false);
        SetProductType(2);
    }
    void TearDown() override {
        if (m_Held)
            m_Model->FileCopyManager()->EndUpdate();
        if (m_Form)
            TObject::Free(m_Form);
        Platform::Windowing::PumpMessages();
        Platform::Windowing::SetBackend(nullptr);
        SetProductType(3);
        KivTest::TearDown();
    }

    // Favourite files 1..count on the media drive, C:\Media\F<n>.jpg. The copy
    // manager's worker is held, so the test plays its events.
    void Build(int32_t count, bool driveAvailable = true) {
        TFileOpsModel** model = &m_Model;
        auto player = [model, count](TComponent*) -> TPlayerClass* {
            auto* made = TPlayerClass::Create<TFileOpsModel>(nullptr);
            made->AddView(7, "Favourites");
            made->AddGroup(7, 5, "List");
            for (int32_t i = 1; i <= count; ++i)
                made->DriveFavorites.Add(made->AddFile(7, 5, i, "F" + std::to_string(i),
                                                       "C:\\Media\\F" + std::to_string(i) + ".jpg"));
            *model = made;
            return made;
        };
        m_Form = TForm::Create<TFileOpsForm>(nullptr, player);
        m_Model->SetMediaDriveAvailable(driveAvailable);
        m_Model->FileCopyManager()->BeginUpdate();
        m_Held = true;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < m_Form->CopyQueue().GetCount(); ++i) lines.push_back(m_Form->CopyQueue().Get(i));
        return lines;
    }
    std::array<int32_t, 2> Published() const { return m_Form->IpcSource()->FileCopyProgress(); }
    void Advance(uint64_t ms) {
        m_Clock->Advance(ms);
        Platform::Windowing::PumpMessages();
    }
    static std::string P(int n) { return "C:\\Media\\F" + std::to_string(n) + ".jpg"; }

    Platform::Windowing::THeadlessBackend m_Backend;
    Platform::TScopedFakeClock m_Clock;
    TFileOpsForm* m_Form = nullptr;
    TFileOpsModel* m_Model = nullptr;
    bool m_Held = false;
};

TEST_F(VirtualMusicFormExCopyTest, ARunPublishesProgressAppliesBatchesAndEndsWithThePlaceholder) {
    Build(3);
    EXPECT_EQ(Lines(), std::vector<std::string>{"NULL"});
    m_Form->QueueFavoriteFilesForDrive();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"NULL", P(1), P(2), P(3)}));
    EXPECT_EQ(m_Form->CopyTotal(), 3);
    EXPECT_EQ(m_Model->FileCopyManager()->GetQueue().GetCount(), 3);
    // Handed over again (a second database change): queued once, counted once.
    m_Form->QueueFavoriteFilesForDrive();
    EXPECT_EQ(m_Form->CopyTotal(), 3);
    EXPECT_EQ(Lines().size(), 4u);
    EXPECT_EQ(m_Model->FileCopyManager()->GetQueue().GetCount(), 3);

    // The run's first progress is 0, not negative.
    m_Model->CopyPercent = 0;
    m_Model->FireEvent(TFakeEvent::FileCopyProgress);
    EXPECT_EQ(Published(), (std::array<int32_t, 2>{1, 0}));

    // The first start removes the placeholder and publishes (1, 0).
    m_Form->IpcSource()->FileCopyProgress() = {0, 77};
    m_Model->FireEvent(TFakeEvent::FileCopyFile);
    EXPECT_EQ(Published(), (std::array<int32_t, 2>{1, 0}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{P(1), P(2), P(3)}));
    EXPECT_EQ(m_Form->CopyDone(), 0);

    // The next start finishes the first file; it is applied 3000 ms later.
    m_Model->FireEvent(TFakeEvent::FileCopyFile);
    EXPECT_EQ(m_Form->CopyDone(), 1);
    Advance(ApplyCopiesDelayMs - 1);
    EXPECT_TRUE(m_Model->Applied.empty());
    Advance(1);
    ASSERT_EQ(m_Model->Applied.size(), 1u);
    EXPECT_EQ(m_Model->Applied[0], std::vector<std::string>{P(1)});
    EXPECT_EQ(Lines(), (std::vector<std::string>{P(2), P(3)}));
    EXPECT_EQ(m_Form->CopyDone(), 0);

    m_Model->CopyPercent = 50;
    m_Model->FireEvent(TFakeEvent::FileCopyProgress);
    EXPECT_EQ(Published(), (std::array<int32_t, 2>{1, 50}));

    // The run ends while a batch is pending: everything left is applied at once.
    m_Model->FireEvent(TFakeEvent::FileCopyFile);
    m_Model->FireEvent(TFakeEvent::FileCopyDone);
    ASSERT_EQ(m_Model->Applied.size(), 2u);
    EXPECT_EQ(m_Model->Applied[1], (std::vector<std::string>{P(2), P(3)}));
    EXPECT_EQ(Lines(), std::vector<std::string>{"NULL"});
    EXPECT_EQ(Published(), (std::array<int32_t, 2>{2, 0}));
    EXPECT_EQ(m_Form->CopyTotal(), 0);
    EXPECT_EQ(m_Form->CopyDone(), 0);
    EXPECT_EQ(m_Model->Validations, 1);
    Advance(ApplyCopiesDelayMs);
    EXPECT_EQ(m_Model->Applied.size(), 2u);
}

TEST_F(VirtualMusicFormExCopyTest, NothingIsQueuedWithoutTheMediaDrive) {
    Build(2, false);
    m_Form->QueueFavoriteFilesForDrive();
    EXPECT_EQ(Lines(), std::vector<std::string>{"NULL"});
    EXPECT_EQ(m_Form->CopyTotal(), 0);
    EXPECT_EQ(m_Model->FileCopyManager()->GetQueue().GetCount(), 0);
    TFileCopyQueue queue;
    queue.AddOperation(P(1), fcoMove);
    m_Form->QueueFilesForDriveCopy(queue);
    EXPECT_EQ(m_Model->FileCopyManager()->GetQueue().GetCount(), 0);
}

TEST_F(VirtualMusicFormExCopyTest, HandedOverFilesKeepTheirOperationsAndEmptyPathsStayOut) {
    Build(2);
    TFileCopyQueue queue;
    queue.AddOperation(P(1), fcoMove);
    queue.AddOperation("", fcoCopy);
    queue.AddOperation(P(2), fcoDelete);
    m_Form->QueueFilesForDriveCopy(queue);
    TFileCopyQueue& handed = m_Model->FileCopyManager()->GetQueue();
    ASSERT_EQ(handed.GetCount(), 2);
    EXPECT_EQ(handed.Get(0), P(1));
    EXPECT_EQ(*handed.GetOperation(0), fcoMove);
    EXPECT_EQ(*handed.GetOperation(1), fcoDelete);
    TDbIdList entries;
    entries.Add(TDbId(7, 5, 1));
    entries.Add(TDbId(7, 5, 99));  // no path
    m_Form->QueueItemsForDriveCopy(entries, fcoCopy);
    EXPECT_EQ(handed.GetCount(), 2);  // P(1) is queued already
}

// The tray agent played by a peer process on the form's bus group.
class VirtualMusicFormExSyncTest : public VirtualMusicFormExCopyTest {
protected:
    void TearDown() override {
        if (m_Tray) {
            std::ofstream(Status() + ".quit").put('q');
            if (!m_Tray->Wait(10000))
                m_Tray->Signal(SIGKILL);
            m_Tray->Wait(5000);
        }
        VirtualMusicFormExCopyTest::TearDown();
    }
    std::string Status() const { return Root() + "/tray"; }
    std::string PeerText() const {
        return KivTestSupport::FileExists(Status()) ? KivTestSupport::ReadFile(Status()) : "";
    }
    void StartTray() {
        std::string error;
        m_Tray = Platform::StartProcess({KIV_BROWSER_NODES_PEER, std::string("group=") + BrowserBusGroup,
                                         "status=" + Status(), "roles=tray", "reply=ok"},
                                        {}, &error);
        ASSERT_TRUE(m_Tray) << error;
        ASSERT_TRUE(Pump([&] { return m_Form->Ipc()->IsClientAttached(m_Form->Ipc()->NameToId("Tray")); }));
    }
    bool Pump(const std::function<bool()>& done) {
        return KivTestSupport::WaitUntil([&] {
            Platform::Windowing::PumpMessages();
            return done();
        });
    }
    bool HasBatch(int n) {
        return PeerText().find("Tray Batch " + std::to_string(n) + " ") != std::string::npos;
    }
    std::string Batch(int n) {
        const std::string file = Status() + ".batch" + std::to_string(n);
        return KivTestSupport::FileExists(file) ? KivTestSupport::ReadFile(file) : "";
    }
    static std::string Field(const std::string& text) {
        std::string field(256, '\0');
        field[0] = static_cast<char>(text.size());
        field.replace(1, text.size(), text);
        return field;
    }

    std::unique_ptr<Platform::TProcess> m_Tray;
};

TEST_F(VirtualMusicFormExSyncTest, TheTrayReceivesTheLinkedPairsInOrderOnlyWithTheMediaDrive) {
    Build(0);
    StartTray();
    m_Model->SyncPairs = {{"C:\\Pics\\b.jpg", "E:\\zq-share\\Photo\\b.jpg"},
                          {"C:\\Pics\\a.jpg", "E:\\zq-share\\Photo\\a.jpg"}};
    m_Form->SendSyncBatch();
    ASSERT_TRUE(Pump([&] { return HasBatch(1); })) << PeerText();
    const std::string pairs = Field("C:\\Pics\\b.jpg") + Field("E:\\zq-share\\Photo\\b.jpg") +
                              Field("C:\\Pics\\a.jpg") + Field("E:\\zq-share\\Photo\\a.jpg");
    EXPECT_NE(Batch(1).find(pairs), std::string::npos);
    ASSERT_NE(m_Form->SyncClient(), nullptr);
    EXPECT_EQ(CurrentSyncClient(), m_Form->SyncClient());

    // Without the media drive, and on the centre itself, nothing is sent: the
    // next batch to arrive is the one sent after them.
    m_Model->SetMediaDriveAvailable(false);
    m_Form->SendSyncBatch();
    m_Model->SetMediaDriveAvailable(true);
    SetProductType(1);
    m_Form->SendSyncBatch();
    SetProductType(2);
    m_Model->SyncPairs.pop_back();
    m_Form->SendSyncBatch();
    ASSERT_TRUE(Pump([&] { return HasBatch(2); })) << PeerText();
    EXPECT_NE(Batch(2).find(Field("C:\\Pics\\b.jpg")), std::string::npos);
    EXPECT_EQ(Batch(2).find(Field("C:\\Pics\\a.jpg")), std::string::npos);
    EXPECT_FALSE(HasBatch(3));
}

}  // namespace
