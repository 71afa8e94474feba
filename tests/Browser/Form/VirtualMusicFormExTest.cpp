// The extended browser form's life, bindings, command line and sync client,
// driven through TTestBrowserFormEx on the headless window system and the
// fake clock.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Browser/Form/FormQueues.h"
#include "Browser/Form/VirtualMusicFormEx.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicImage.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Browser/Nodes/SyncClient.h"
#include "BrowserFormTestSupport.h"
#include "FakePlayerModel.h"
#include "MediaLibrary/FileCopyManager.h"
#include "Platform/System/Process.h"
#include "SharedIpc/KivIPC.h"
#include "TestBrowserFormEx.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

// The fake model, answering a command-line path with the file entry the
// test gave it.
class TCommandLineModel : public TFakePlayerModel {
public:
    using TFakePlayerModel::TFakePlayerModel;
    std::map<std::string, TDbId> Entries;
    void GetCommandLineEntry(const std::string& path, TDbId& dbId) override {
        auto found = Entries.find(path);
        if (found == Entries.end())
            dbId.Clear();
        else
            dbId = found->second;
    }
};

// The fake model, recording the colour-list edits the form hands it.
class TColourEditModel : public TCommandLineModel {
public:
    using TCommandLineModel::TCommandLineModel;
    std::vector<std::string> Edits;
    int32_t EditColourList(int32_t action, int32_t colour, const TDbId& entry, TDbIdList& added, TDbIdList&,
                           int32_t& a, int32_t& b, int32_t& c) override {
        Edits.push_back("Edit " + std::to_string(action) + " " + std::to_string(colour) + " " +
                        std::to_string(entry.GroupId));
        added.Add(entry);
        a = b = c = 0;
        return 0;
    }
    void ColourListsEdited(const TDbIdList& added, int32_t colourIndex, int32_t flag) override {
        Edits.push_back("Edited " + std::to_string(added.Count()) + " " + std::to_string(colourIndex) + " " +
                        std::to_string(flag));
    }
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Someone else's handler, for events the form must leave alone.
class TOtherListener : public TObject {
public:
    void Heard(TObject*) { ++Count; }
    int Count = 0;
};

class VirtualMusicFormExTest : public BrowserFormTest {
protected:
    void TearDown() override {
        FreeFormEx();
        BrowserFormTest::TearDown();
    }
    TTestBrowserFormEx* BuildEx(TTestBrowserExOptions options, const std::vector<std::string>& params = {}) {
        Application().SetParams(params);
        m_ExDestroyed = false;
        m_FormEx = TForm::Create<TTestBrowserFormEx>(nullptr, std::move(options));
        m_FormEx->Destroyed = &m_ExDestroyed;
        return m_FormEx;
    }
    void FreeFormEx() {
        if (m_FormEx && !m_ExDestroyed)
            TObject::Free(m_FormEx);
        m_FormEx = nullptr;
    }
    TPlayerClassRef Model(TCommandLineModel** out = nullptr) {
        return [out](TComponent*) -> TPlayerClass* {
            TCommandLineModel* model = TPlayerClass::Create<TCommandLineModel>(nullptr);
            model->AddCollection(2, 3, 4);
            if (out)
                *out = model;
            return model;
        };
    }
    bool CalledEx(const std::string& call) const {
        return std::find(m_FormEx->Calls.begin(), m_FormEx->Calls.end(), call) != m_FormEx->Calls.end();
    }
    std::vector<std::string> CopyQueueLines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < m_FormEx->CopyQueue().GetCount(); ++i)
            lines.push_back(m_FormEx->CopyQueue().Get(i));
        return lines;
    }

    TTestBrowserFormEx* m_FormEx = nullptr;
    bool m_ExDestroyed = false;
};

}  // namespace

TEST_F(VirtualMusicFormExTest, ConstructionLeavesAnIdleCopyQueueAndEveryQueue) {
    BuildEx({.Base = {.Player = Model()}});
    ASSERT_NE(m_FormEx->ListViewA(), nullptr);
    EXPECT_EQ(CopyQueueLines(), std::vector<std::string>{"NULL"});
    EXPECT_EQ(*m_FormEx->CopyQueue().GetOperation(0), fcoCopy);
    EXPECT_EQ(m_FormEx->PendingIds().Count(), 0);
    EXPECT_EQ(m_FormEx->DropJobs().Count(), 0);
    EXPECT_EQ(m_FormEx->FavoriteUpdates().Count(), 0);
    EXPECT_EQ(m_FormEx->CopyTotal(), 0);
    EXPECT_EQ(m_FormEx->CopyDone(), 0);
    EXPECT_EQ(m_FormEx->PlayerEx(), m_FormEx->Player());
    EXPECT_EQ(static_cast<TKivImage*>(m_FormEx->MainImageEx()), m_FormEx->MainImage());
    EXPECT_EQ(m_FormEx->GetDropMode(), -1);
    EXPECT_FALSE(m_FormEx->SpareQuery());
    EXPECT_FALSE(m_FormEx->MenuEntryHook1() || m_FormEx->MenuEntryHook8());
}

TEST_F(VirtualMusicFormExTest, TheCopyQueueKeepsOneLinePerNameWithoutRegardToCase) {
    BuildEx({.Base = {.Player = Model()}});
    EXPECT_TRUE(m_FormEx->AddToCopyQueue("C:\\Photos\\a.jpg", fcoCopy));
    EXPECT_FALSE(m_FormEx->AddToCopyQueue("c:\\photos\\A.JPG", fcoMove));
    EXPECT_FALSE(m_FormEx->AddToCopyQueue("null", fcoCopy));
    EXPECT_EQ(CopyQueueLines(), (std::vector<std::string>{"NULL", "C:\\Photos\\a.jpg"}));
    EXPECT_EQ(*m_FormEx->CopyQueue().GetOperation(1), fcoCopy);
    m_FormEx->ResetCopyQueue();
    EXPECT_EQ(CopyQueueLines(), std::vector<std::string>{"NULL"});
    EXPECT_TRUE(m_FormEx->AddToCopyQueue("c:\\photos\\A.JPG", fcoMove));
}

TEST_F(VirtualMusicFormExTest, ModelAndNodeEventsReachTheFormUntilStopPlayerAndCloseIpcSource) {
    TCommandLineModel* model = nullptr;
    BuildEx({.Base = {.Player = Model(&model)}});
    ASSERT_NE(model, nullptr);
    TPlayerClassEx& ex = *model;
    // Events of the program's choice: one bound to the search restart, one to
    // someone else.
    TOtherListener other;
    ex.OnMediaArrived = TNotifyEvent::Bind(m_FormEx, &TVirtualMusicFormEx::RestartSearchWhenIdle);
    ex.OnMediaRemoved = TNotifyEvent::Bind(&other, &TOtherListener::Heard);

    ex.OnEntryChanged(model);
    std::string hint;
    ex.OnDropHint(model, hint);
    ex.OnDragDropSearchFinished(model, {}, {});
    model->FireEvent(TFakeEvent::FileCopyDone);
    EXPECT_TRUE(CalledEx("EntryChanged"));
    EXPECT_TRUE(CalledEx("GetDropHint"));
    EXPECT_TRUE(CalledEx("ProcessDroppedItems"));
    EXPECT_TRUE(CalledEx("CopyRunFinished"));
    EXPECT_TRUE(ex.OnFileCopyFile.IsAssigned() && ex.OnFileCopyProgress.IsAssigned() &&
                ex.OnCopyQueueIdle.IsAssigned());

    m_FormEx->Calls.clear();
    m_FormEx->StopPlayer();
    EXPECT_FALSE(ex.OnDragDropSearchFinished.IsAssigned());
    EXPECT_FALSE(ex.OnEntryChanged.IsAssigned());
    EXPECT_FALSE(ex.OnDropHint.IsAssigned());
    EXPECT_FALSE(ex.OnFileCopyFile.IsAssigned());
    EXPECT_FALSE(ex.OnFileCopyDone.IsAssigned());
    EXPECT_FALSE(ex.OnFileCopyProgress.IsAssigned());
    EXPECT_FALSE(ex.OnCopyQueueIdle.IsAssigned());
    EXPECT_FALSE(ex.OnMediaArrived.IsAssigned());
    EXPECT_FALSE(ex.OnDatabaseEvent2.IsAssigned());
    // Not the form's: it stays.
    model->FireEvent(TFakeEvent::MediaRemoved);
    EXPECT_EQ(other.Count, 1);
    // No copy event reaches the form any more, and the run's state is untouched.
    for (TFakeEvent event :
         {TFakeEvent::FileCopyFile, TFakeEvent::FileCopyDone, TFakeEvent::FileCopyProgress})
        model->FireEvent(event);
    EXPECT_TRUE(m_FormEx->Calls.empty());
    EXPECT_EQ(CopyQueueLines(), std::vector<std::string>{"NULL"});

    TIpcPcGUISource& node = *m_FormEx->IpcSource();
    node.OnCancelFileCopy(&node);
    node.OnSynchronizationFinished(&node);
    EXPECT_TRUE(CalledEx("CancelDriveCopy"));
    EXPECT_TRUE(CalledEx("SyncFinished"));
    m_FormEx->CloseIpcSource();
    EXPECT_FALSE(node.OnCancelFileCopy.IsAssigned());
    EXPECT_FALSE(node.OnSynchronizationFinished.IsAssigned());
}

TEST_F(VirtualMusicFormExTest, BothPanesHandTheirPopupEntriesAndFileDropsToTheForm) {
    BuildEx({.Base = {.Player = Model()}});
    for (TMusicListViewEx* pane : {m_FormEx->ListViewA(), m_FormEx->ListViewB()}) {
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->List()->OnGetPopupEntries.IsAssigned());
        EXPECT_TRUE(pane->List()->OnFilesDropped.IsAssigned());
        std::vector<std::string> strings{"stale"};
        pane->List()->OnGetPopupEntries(pane->List(), nullptr, strings);
        EXPECT_TRUE(strings.empty());
    }
}

TEST_F(VirtualMusicFormExTest, ColourListActionsHandTheirNumberColourAndEntryToTheModel) {
    TColourEditModel* model = nullptr;
    BuildEx({.Base = {.Player = [&model](TComponent*) -> TPlayerClass* {
                 model = TPlayerClass::Create<TColourEditModel>(nullptr);
                 model->AddCollection(2, 3, 4);
                 return model;
             }}});
    ASSERT_NE(model, nullptr);
    const TDbId entry(1, 2, -1);
    m_FormEx->ColourListAction1(1, entry);
    m_FormEx->ColourListAction2(4, entry);
    m_FormEx->ColourListAction3(7, entry);
    // An invalid colour reaches the model as is; its index is -1.
    EXPECT_EQ(model->Edits, (std::vector<std::string>{"Edit 1 1 2", "Edited 1 1 0", "Edit 2 4 2",
                                                      "Edited 1 4 0", "Edit 3 7 2", "Edited 1 -1 0"}));
}

TEST_F(VirtualMusicFormExTest, TheCommandLineStartsAtTheLastWordNamingAnExistingRegularFile) {
    const std::string a = Root() + "/a.jpg";
    const std::string b = Root() + "/b.jpg";
    const std::string folder = Root() + "/folder";
    const std::string missing = Root() + "/missing.jpg";
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    std::filesystem::create_directories(folder);
    struct TCase {
        std::vector<std::string> Params;
        int32_t FileId;  // -1: none
    };
    const std::vector<TCase> cases = {
        {{a, b}, 2},
        {{b, a}, 1},
        {{a, missing, folder, "word"}, 1},
        {{missing, folder, "word"}, -1},
    };
    for (const TCase& c : cases) {
        TCommandLineModel* model = nullptr;
        TPlayerClassRef make = [&model](TComponent*) -> TPlayerClass* {
            model = TPlayerClass::Create<TCommandLineModel>(nullptr);
            model->AddCollection(2, 3, 4);
            return model;
        };
        // The lookup table must be in place before the form asks, which is
        // during its construction.
        TPlayerClassRef withEntries = [&, make](TComponent* owner) -> TPlayerClass* {
            TPlayerClass* made = make(owner);
            model->Entries[a] = TDbId(1, 1, 1);
            model->Entries[b] = TDbId(1, 1, 2);
            model->Entries[folder] = TDbId(1, 1, 3);
            model->Entries[missing] = TDbId(1, 1, 4);
            return made;
        };
        BuildEx({.Base = {.Player = withEntries}}, c.Params);
        ASSERT_NE(m_FormEx->ListViewA(), nullptr);
        EXPECT_EQ(m_FormEx->LastPlayedFile().FileId, c.FileId) << c.Params.size();
        FreeFormEx();
    }
}

TEST_F(VirtualMusicFormExTest, DestroyFlushesFavouriteUpdatesAndClearsTheSyncClientReference) {
    BuildEx({.Base = {.Player = Model()}});
    m_FormEx->FavoriteUpdates().Add(TDbId(7, 5, -1));
    m_FormEx->FavoriteUpdates().Add(TDbId(7, 6, -1));
    m_FormEx->CreateSyncClient();
    ASSERT_NE(CurrentSyncClient(), nullptr);
    std::vector<std::string> calls;
    m_FormEx->Log = &calls;
    FreeFormEx();
    EXPECT_EQ(calls, std::vector<std::string>{"FlushFavoriteUpdates 2"});
    EXPECT_EQ(CurrentSyncClient(), nullptr);
}

TEST_F(VirtualMusicFormExTest, CreateSyncClientNeedsTheOpenBusCreatesOnceAndTakesThePhotoSection) {
    BuildEx({.Base = {.Player = Model()}, .NodeName = "VaZozur"});
    ASSERT_TRUE(m_FormEx->Ipc()->GetActive());
    TIpcPcGUISource& node = *m_FormEx->IpcSource();
    ASSERT_EQ(node.GetClient()->GetNameId(), m_FormEx->Ipc()->NameToId("VaZozur"));
    m_FormEx->CreateSyncClient();
    TSyncClient* client = m_FormEx->SyncClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(CurrentSyncClient(), client);
    EXPECT_EQ(client->GetServerName(), "Tray");
    EXPECT_EQ(client->GetSection(), 1);
    m_FormEx->CreateSyncClient();
    EXPECT_EQ(m_FormEx->SyncClient(), client);
    FreeFormEx();
    EXPECT_EQ(CurrentSyncClient(), nullptr);

    // The music browser's node takes section 0, any other name keeps the
    // client's own.
    BuildEx({.Base = {.Player = Model()}, .NodeName = "DoDivEzivu"});
    m_FormEx->CreateSyncClient();
    ASSERT_NE(m_FormEx->SyncClient(), nullptr);
    EXPECT_EQ(m_FormEx->SyncClient()->GetSection(), 0);
    FreeFormEx();
}

TEST_F(VirtualMusicFormExTest, DestroyWithQueuedCopiesPublishesTheFinishedStateToAPeer) {
    BuildEx({.Base = {.Player = Model()}, .NodeName = "VaZozur"});
    const std::string status = Root() + "/peer0";
    auto peer = Platform::StartProcess(
        {KIV_BROWSER_NODES_PEER, "group=KivLinkPC", "status=" + status, "roles=control"});
    ASSERT_TRUE(peer);
    TKivIpc& ipc = *m_FormEx->Ipc();
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        PumpMessages();
        return ipc.IsClientAttached(ipc.NameToId("SourceControl"));
    }));
    m_FormEx->AddToCopyQueue("C:\\Photos\\a.jpg", fcoCopy);
    m_FormEx->AddToCopyQueue("C:\\Photos\\b.jpg", fcoCopy);
    m_FormEx->SetCopyTotal(2);
    // The shut-down order: model and node first, then the form goes.
    m_FormEx->StopPlayer();
    m_FormEx->CloseIpcSource();
    FreeFormEx();
    // State 2, Percent 100, as two little-endian int32.
    const std::string expected = "OnipcFileCopyProgress VaZozur 8 0200000064000000";
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        return ReadText(status).find(expected) != std::string::npos;
    })) << ReadText(status);
    std::ofstream(status + ".quit").put('q');
    if (!peer->Wait(KivTestSupport::OutcomeBoundMs))
        peer->Signal(SIGKILL);
    peer->Wait(5000);
}

// Last: a refused bus open leaves the process's bus state behind, which a
// peer started afterwards cannot join (as in the base form's tests).
TEST_F(VirtualMusicFormExTest, CreateSyncClientMakesNoClientWhileTheBusIsClosed) {
    BuildEx({.Base = {.Player = Model(), .RefuseBus = true}});
    ASSERT_FALSE(m_FormEx->Ipc()->GetActive());
    m_FormEx->CreateSyncClient();
    EXPECT_EQ(m_FormEx->SyncClient(), nullptr);
    EXPECT_EQ(CurrentSyncClient(), nullptr);
}
