// The browser main form's construction order, start-up paths, command line,
// bus and shut-down, driven through the test program TTestBrowserForm on the
// headless window system and the fake clock.

#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Browser/Form/MusicViewPanel.h"
#include "Browser/Form/ViewImage.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "BrowserFormTestSupport.h"
#include "FakePlayerModel.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/MusicHack.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivTimer.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Process.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/Windowing/Headless.h"
#include "SharedIpc/KivIPC.h"
#include "TestBrowserForm.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

// A window of another program, found by class and title, that records what
// is posted to it.
class TRecordingWindow : public Platform::TMessageHandler {
public:
    TRecordingWindow(const std::string& className, const std::string& title) {
        TWindowParams params;
        params.ClassName = className;
        params.Title = title;
        m_Window = Backend().CreateWindow(*this, params);
    }
    void HandleMessage(Platform::TMessage& message) override {
        if (message.Msg >= 0x400 && message.Msg < 0x8000)
            Messages.push_back({message.Msg, message.WParam, message.LParam});
    }
    struct TPosted {
        uint32_t Msg;
        Platform::WPARAM WParam;
        Platform::LPARAM LParam;
        bool operator==(const TPosted&) const = default;
    };
    std::vector<TPosted> Messages;

private:
    std::unique_ptr<TWindow> m_Window;
};

class VirtualMusicFormTest : public BrowserFormTest {
protected:
    // A fake model with two views of 3 groups of 4 files.
    TPlayerClassRef Model(TFakePlayerModel** out = nullptr, TDbId lastPlayed = TDbId()) {
        return [this, out, lastPlayed](TComponent*) -> TPlayerClass* {
            TRecordingModel* model = TPlayerClass::Create<TRecordingModel>(nullptr);
            model->Log = &m_ModelLog;
            model->AddCollection(2, 3, 4);
            model->CurrentEntry = lastPlayed;
            if (out)
                *out = model;
            return model;
        };
    }
};

TEST_F(VirtualMusicFormTest, FactoriesRunInOrderWithTheProgramsClassesAndTheTreeIsAssembled) {
    Build({.Player = Model()});
    std::vector<std::string> factories;
    for (const std::string& call : m_Form->Calls)
        if (call.rfind("Create", 0) == 0)
            factories.push_back(call);
    EXPECT_EQ(factories, (std::vector<std::string>{
                             "CreateGraphicsManager", "CreateStateHandler", "CreateHackForm",
                             "CreateViewImage", "CreateTriangleForm", "CreateViewBitmap", "CreateMainImage",
                             "CreateImageDisplay", "CreateViewPanel", "CreateListViewA", "CreateListViewB",
                             "CreateFooterBitmap", "CreateIpcBus", "CreateIpcSource", "CreatePlayer"}));
    // The program's classes were the ones made.
    EXPECT_NE(dynamic_cast<TTestBrowserPane*>(m_Form->ListViewA()), nullptr);
    EXPECT_NE(dynamic_cast<TTestBrowserPane*>(m_Form->ListViewB()), nullptr);
    EXPECT_NE(dynamic_cast<TAllowAllStateHandler*>(m_Form->StateHandler()), nullptr);
    EXPECT_TRUE(m_Form->StateHandler()->IsCommandAllowed(cmRed, 0));
    // Events bound, the tree put together, the references published.
    EXPECT_TRUE(m_Form->StateHandler()->OnChange.IsAssigned());
    EXPECT_TRUE(m_Form->Player()->OnColorListsChanged.IsAssigned());
    EXPECT_TRUE(m_Form->IpcSource()->TCustomNode::OnClose.IsAssigned());
    EXPECT_TRUE(m_Form->ListViewA()->OnGetColourListName.IsAssigned());
    EXPECT_EQ(m_Form->MainImage()->GetBitmap(), m_Form->ImageDisplay());
    EXPECT_EQ(m_Form->ViewImage()->GetBitmap(), m_Form->ViewBitmap());
    EXPECT_EQ(m_Form->ViewPanel()->GetParent(), m_Form->ImageDisplay());
    EXPECT_EQ(m_Form->FooterBitmap()->GetParent(), m_Form->ImageDisplay());
    EXPECT_EQ(m_Form->ListViewA()->GetParent(), m_Form->ViewPanel());
    EXPECT_EQ(m_Form->ListViewB()->GetParent(), m_Form->ViewPanel());
    EXPECT_EQ(m_Form->MainImage()->Window()->Parent(), m_Form->Window());
    EXPECT_EQ(BrowserPlayer(), m_Form->Player());
    EXPECT_EQ(BrowserListViewA(), m_Form->ListViewA());
    EXPECT_EQ(BrowserListViewB(), m_Form->ListViewB());
    EXPECT_TRUE(m_Form->Visible());
    EXPECT_TRUE(Application().ShowMainForm);
    EXPECT_TRUE(m_Form->WindowStyles().ToolWindow);
    EXPECT_EQ(m_Form->Ipc()->GetGroupName(), "KivLinkPC");

    // Destroy clears all three references.
    FreeForm();
    EXPECT_TRUE(m_Destroyed);
    EXPECT_EQ(BrowserPlayer(), nullptr);
    EXPECT_EQ(BrowserListViewA(), nullptr);
    EXPECT_EQ(BrowserListViewB(), nullptr);
    EXPECT_TRUE(Logged("[DEFECT] TVirtualMusicForm Destroy"));
    EXPECT_TRUE(Logged("[DEFECT] Before Player Destroy"));
}

TEST_F(VirtualMusicFormTest, BothThresholdsOffPostTheStartMessageAtOnceWithoutATimer) {
    Build({.Player = Model()});
    EXPECT_FALSE(m_Form->Initialised());
    EXPECT_EQ(m_Form->MainImage()->GetTimer()->Count(), 0);
    PumpMessages();
    EXPECT_TRUE(m_Form->Initialised());
    EXPECT_TRUE(Called("ApplyCommandLine Direct"));
    EXPECT_FALSE(Called("ApplyCommandLine Timer"));
    EXPECT_TRUE(m_Form->KeysEnabled());
}

TEST_F(VirtualMusicFormTest, ExceededThresholdPlaysTheLastFileAndStartsAfterTheTimer) {
    TFakePlayerModel* model = nullptr;
    TDbId last;
    last.Make(1, 2, 6, 2);
    TTestBrowserOptions options{.Player = Model(&model, last), .AlbumsThreshold = 1, .TitlesThreshold = 100};
    Build(std::move(options));
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(m_Form->ResumedStart());
    ASSERT_EQ(model->Played.Count(), 1);
    EXPECT_EQ(model->Played[0].FileId, 6);
    EXPECT_TRUE(Called("OnLastPlayedStarted 6"));
    EXPECT_TRUE(Logged("Performance TVirtualMusicForm.Create added InitializationTimer"));
    EXPECT_TRUE(Logged("Performance Starting the last played track before loading the albums"));
    EXPECT_TRUE(m_Form->MainImage()->GetTimer()->Contains(
        TKivTimerEvent::Bind(m_Form, &TVirtualMusicForm::InitializationTimer), InitializationTimerTag));

    PumpMessages();
    EXPECT_FALSE(m_Form->Initialised());
    m_Clock->Advance(InitializationDelayMs - 1);
    PumpMessages();
    EXPECT_FALSE(m_Form->Initialised());
    m_Clock->Advance(1);
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        PumpMessages();
        return m_Form->Initialised();
    }));
    EXPECT_TRUE(Called("ApplyCommandLine Timer"));
    EXPECT_FALSE(Called("ApplyCommandLine Direct"));
    EXPECT_TRUE(Logged("Performance TVirtualMusicForm.InitializationTimer Posting intialization message"));
}

TEST_F(VirtualMusicFormTest, ADeferredStartPostsNoStartMessage) {
    Build({.Player = Model(), .DefersStart = true});
    PumpMessages();
    EXPECT_FALSE(m_Form->Initialised());
}

struct TCommandLineCase {
    std::vector<std::string> Params;
    bool Debug;
    bool Migration;
    uint8_t DisplayMode;
    bool Toggled;
};

TEST_F(VirtualMusicFormTest, CommandLines) {
    const std::vector<TCommandLineCase> cases = {
        {{"debug"}, true, false, 0, false},
        {{"Fullscreen"}, false, false, 0, false},
        {{"fullscreen"}, false, false, 2, true},
        {{"list"}, false, false, 2, false},
        {{"whatever", "PLAYDEBUG"}, false, false, 0, false},
        {{"DBMigration", "x"}, false, false, 0, false},
        {{"DBMigration"}, false, true, 0, false},
    };
    for (const TCommandLineCase& c : cases) {
        SCOPED_TRACE(c.Params[0] + (c.Params.size() > 1 ? " " + c.Params[1] : ""));
        TRecordingWindow navigator("TNavigatorForm", "Navigator");
        TRecordingWindow migration("TKivMigrationWindow", "KivMigrationWindow");
        Build({.Player = Model()}, c.Params);
        PumpMessages();
        EXPECT_EQ(m_Form->DebugMode(), c.Debug);
        EXPECT_EQ(Application().Terminated(), c.Migration);
        using P = TRecordingWindow::TPosted;
        if (c.Migration) {
            EXPECT_EQ(migration.Messages, (std::vector<P>{{WM_MIGRATIONPROGRESS, 0, 100}}));
            // The navigator heard of steps 0 to 2 only.
            EXPECT_EQ(navigator.Messages.size(), 3u);
            EXPECT_FALSE(m_Form->Initialised());
        } else {
            EXPECT_TRUE(migration.Messages.empty());
            EXPECT_EQ(navigator.Messages, (std::vector<P>{{WM_NAVIGATORPROGRESS, 0, 0},
                                                          {WM_NAVIGATORPROGRESS, 1, 0},
                                                          {WM_NAVIGATORPROGRESS, 2, 0},
                                                          {WM_NAVIGATORPROGRESS, 3, 0},
                                                          {WM_NAVIGATORPROGRESS, 4, 0}}));
            EXPECT_EQ(m_Form->DisplayMode(), c.DisplayMode);
            EXPECT_EQ(Called("ToggleViewMode 0"), c.Toggled);
        }
        if (c.Params[0] == "whatever") {
            EXPECT_TRUE(m_Form->PlayDebug());
        }
        FreeForm();
        m_Destroyed = false;
        Application().ResetTerminated();
        PumpMessages();
    }
}

TEST_F(VirtualMusicFormTest, ANavigatorThatAppearsAfterTheStartHearsNothing) {
    std::unique_ptr<TRecordingWindow> navigator;
    TTestBrowserOptions options{.Player = Model()};
    options.OnInitializeRoot = [&](TTestBrowserForm&) {
        navigator = std::make_unique<TRecordingWindow>("TNavigatorForm", "Navigator");
    };
    Build(std::move(options));
    PumpMessages();
    ASSERT_TRUE(navigator);
    EXPECT_TRUE(navigator->Messages.empty());
}

TEST_F(VirtualMusicFormTest, TheBusGroupOpensAndTheNodeOpensUnlessProductTypeOne) {
    Build({.Player = Model()});
    ASSERT_TRUE(m_Form->Ipc()->GetActive());
    EXPECT_TRUE(m_Form->IpcSource()->GetAttached());
    EXPECT_TRUE(m_Form->IpcSource()->GetOpened());
    int32_t active = 0;
    ASSERT_TRUE(m_Form->IpcSource()->GetProperty(m_Form->IpcSource()->GetClient()->GetNameId(),
                                                 m_Form->Ipc()->NameToId("Active"), &active, sizeof active));
    EXPECT_EQ(active, 1);
    FreeForm();

    SetProductType(1);
    m_Destroyed = false;
    Build({});
    EXPECT_TRUE(m_Form->Ipc()->GetActive());
    EXPECT_FALSE(m_Form->IpcSource()->GetOpened());
    EXPECT_EQ(m_Form->Player(), nullptr);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(VirtualMusicFormTest, APeerReadsTheOpenNodesActiveProperty) {
    Build({.Player = Model()});
    const std::string status = Root() + "/peer0";
    auto peer = Platform::StartProcess(
        {KIV_BROWSER_NODES_PEER, "group=KivLinkPC", "status=" + status, "roles=control"});
    ASSERT_TRUE(peer);
    TKivIpc& ipc = *m_Form->Ipc();
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        PumpMessages();
        return ipc.IsClientAttached(ipc.NameToId("SourceControl"));
    }));
    TKivIpcClient& client = *m_Form->IpcSource()->GetClient();
    const std::string node = ipc.IdToName(client.GetNameId());
    std::string text = std::string("prop") + '\0' + node + '\0' + "Active" + '\0';
    ASSERT_TRUE(client.Notify(ipc.NameToId("SourceControl"), ipc.NameToId("Do"), text.data(),
                              static_cast<uint32_t>(text.size())));
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        PumpMessages();
        return ReadText(status).find("Property Active 1 01000000") != std::string::npos;
    })) << ReadText(status);
    std::ofstream(status + ".quit").put('q');
    if (!peer->Wait(KivTestSupport::OutcomeBoundMs))
        peer->Signal(SIGKILL);
    peer->Wait(5000);
}

TEST_F(VirtualMusicFormTest, ABusThatCannotOpenEndsTheProgramWithExitCodeOne) {
    Build({.Player = Model(), .RefuseBus = true});
    EXPECT_FALSE(m_Form->Ipc()->GetActive());
    EXPECT_TRUE(Application().Terminated());
    EXPECT_EQ(Application().ExitCode, 1);
    bool named = false;
    for (const std::string& line : m_Lines) named = named || line.find("KivLinkPC") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(VirtualMusicFormTest, DoCloseRunsOnceAndStopsModelAndNode) {
    TFakePlayerModel* model = nullptr;
    Build({.Player = Model(&model)});
    PumpMessages();
    // The program keeps the form (its own close handler) so that a second
    // close can be tried.
    struct TKeep : TObject {
        void Close(TObject*, TCloseAction& action) { action = TCloseAction::Hide; }
    } keep;
    m_Form->OnClose = TCloseEvent::Bind(&keep, &TKeep::Close);
    m_Form->Close();
    m_Form->Close();
    EXPECT_EQ(std::count(m_Form->Calls.begin(), m_Form->Calls.end(), "StopPlayer"), 1);
    EXPECT_EQ(std::count(m_Form->Calls.begin(), m_Form->Calls.end(), "CloseIpcSource"), 1);
    EXPECT_TRUE(m_Form->Closing());
    EXPECT_FALSE(m_Form->IpcSource()->GetOpened());
    EXPECT_EQ(std::count(model->Calls.begin(), model->Calls.end(), "SaveLastPlayed"), 1);

    // No model event reaches the form any more.
    const size_t before = m_Form->Calls.size();
    model->FireEvent(TFakeEvent::DatabaseEvent2);
    model->FireEvent(TFakeEvent::DeviceFavoritesChanged);
    model->FireEvent(TFakeEvent::ColorListsChanged);
    model->FireDatabaseEvent1("x", 1);
    EXPECT_EQ(m_Form->Calls.size(), before);
    m_Form->OnClose = nullptr;
}

TEST_F(VirtualMusicFormTest, ModelEventsReachTheFormWhileItRuns) {
    TFakePlayerModel* model = nullptr;
    Build({.Player = Model(&model)});
    model->FireEvent(TFakeEvent::DatabaseEvent2);
    model->FireEvent(TFakeEvent::DeviceFavoritesChanged);
    model->FireDatabaseEvent1("x", 1);
    EXPECT_TRUE(Called("ModelEventB"));
    EXPECT_TRUE(Called("DatabaseChanged"));
    EXPECT_TRUE(Called("ModelEventA"));
}

TEST_F(VirtualMusicFormTest, APendingFavouriteIsDeletedOnlyWhenEmpty) {
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "with an entry");
        TFakePlayerModel* model = nullptr;
        m_Destroyed = false;
        m_ModelLog.clear();
        Build({.Player = Model(&model)});
        TDbId list = model->AddGroup(FavouritesViewId, 9, "Unnamed playlist");
        if (!empty)
            model->AddFile(FavouritesViewId, 9, 1, "a");
        m_Form->SetPendingFavourite(list);
        FreeForm();
        EXPECT_TRUE(Logged("[DEFECT] TVirtualMusicForm.BeforeDestruction"));
        EXPECT_EQ(m_ModelLog, empty ? std::vector<std::string>{"Remove 7/9"} : std::vector<std::string>{});
    }
}

}  // namespace
