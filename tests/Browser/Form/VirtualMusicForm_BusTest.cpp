// The browser form answering the player front end's bus commands: a
// "SourceControl" in a process of its own opens, hides, reactivates and
// closes the test browser on a real bus group; the delayed start of playing
// on the fake clock; the payloads of the PC GUI source's notifications.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "BusTestForm.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivTimer.h"
#include "MediaLibrary/PlayerClass.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Process.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/System/ThreadPriority.h"
#include "SharedIpc/KivIPC.h"
#include "SharedIpc/KivIpcClient.h"
#include "Wait.h"

namespace {

std::string Int32s(std::initializer_list<int32_t> values, size_t size) {
    std::string bytes;
    for (int32_t v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    bytes.resize(size, '\0');
    return bytes;
}

std::span<const uint8_t> Span(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void SetHiddenSource(const std::string& name) {
    Platform::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\Arvelon\\KivPlayer", true));
    registry.WriteString("HiddenSourceName", name);
}

class VirtualMusicFormBusTest : public BrowserBusTest {
protected:
    void TearDown() override {
        StopPeer();
        BrowserBusTest::TearDown();
    }

    TPlayerClassRef Model(TFakePlayerModel** out = nullptr, TDbId lastPlayed = TDbId()) {
        return [out, lastPlayed](TComponent*) -> TPlayerClass* {
            TFakePlayerModel* model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
            model->AddCollection(2, 3, 4);
            model->CurrentEntry = lastPlayed;
            if (out)
                *out = model;
            return model;
        };
    }

    bool PumpUntil(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            Platform::Windowing::PumpMessages();
            return condition();
        });
    }

    // The source control of the player front end, on the form's bus group.
    void StartControl() {
        m_Status = Root() + "/control";
        // The process keeps the runtime folder of its first test: the peer
        // must meet the form's bus there, not in this test's root.
        const std::string root = std::filesystem::path(Platform::RuntimeDir()).parent_path().string();
        const std::string own = Root();
        setenv("KIV_ROOT", root.c_str(), 1);
        m_Peer = Platform::StartProcess(
            {KIV_BROWSER_NODES_PEER, "group=KivLinkPC", "status=" + m_Status, "roles=control"});
        setenv("KIV_ROOT", own.c_str(), 1);
        ASSERT_TRUE(m_Peer);
        TKivIpc& ipc = *m_Bus->Ipc();
        ASSERT_TRUE(PumpUntil([&] { return ipc.IsClientAttached(ipc.NameToId("SourceControl")); }));
    }
    void StopPeer() {
        if (!m_Peer)
            return;
        std::ofstream(m_Status + ".quit").put('q');
        if (!m_Peer->Wait(KivTestSupport::OutcomeBoundMs))
            m_Peer->Signal(SIGKILL);
        m_Peer->Wait(5000);
        m_Peer.reset();
    }
    std::string PeerText() const { return ReadText(m_Status); }

    // Has the source control call or notify command of the form's node (or
    // read its property command with how "prop").
    void Control(const std::string& how, const std::string& command, const std::string& payload = {}) {
        TKivIpc& ipc = *m_Bus->Ipc();
        TKivIpcClient& client = *m_Bus->IpcSource()->GetClient();
        const std::string node = ipc.IdToName(client.GetNameId());
        const std::string text = how + '\0' + node + '\0' + command + '\0' + payload;
        ASSERT_TRUE(client.Notify(ipc.NameToId("SourceControl"), ipc.NameToId("Do"), text.data(),
                                  static_cast<uint32_t>(text.size())));
    }
    // "Open" with the activation mode, answered with "OnOpen" to the sender.
    void Open(int32_t mode) {
        const int before = CountOf(PeerText(), "SourceControl OnOpen");
        Control("notify", "Open", Int32s({mode, 0, 0}, ActivationRecordSize));
        ASSERT_TRUE(PumpUntil([&] { return CountOf(PeerText(), "SourceControl OnOpen") > before; }))
            << PeerText();
    }
    // "Hide" called: the reply the source control got.
    std::string Hide() {
        const int before = CountOf(PeerText(), "Reply Hide");
        Control("call", "Hide", Int32s({0, 0}, HideMinSize));
        EXPECT_TRUE(PumpUntil([&] { return CountOf(PeerText(), "Reply Hide") > before; })) << PeerText();
        const std::string text = PeerText();
        const size_t at = text.rfind("Reply Hide");
        return text.substr(at, text.find('\n', at) - at);
    }
    // "Active" as the source control reads it.
    std::string ActiveSeenByControl() {
        const int before = CountOf(PeerText(), "Property Active");
        Control("prop", "Active");
        EXPECT_TRUE(PumpUntil([&] { return CountOf(PeerText(), "Property Active") > before; })) << PeerText();
        const std::string text = PeerText();
        const size_t at = text.rfind("Property Active");
        return text.substr(at, text.find('\n', at) - at);
    }

    std::string m_Status;
    std::unique_ptr<Platform::TProcess> m_Peer;
};

TEST_F(VirtualMusicFormBusTest, OpensFromTheSourceControlCountAndToggleTheListsInPc) {
    BuildBus({.Player = Model()});
    ASSERT_TRUE(PumpUntil([&] { return m_Bus->Initialised(); }));
    StartControl();
    // The form's own opening at start-up carried no record.
    EXPECT_EQ(m_Bus->OpenCount(), 0);
    EXPECT_EQ(ActiveSeenByControl(), "Property Active 1 01000000");

    struct TCase {
        int32_t Mode;
        int32_t OpenCount;
        uint8_t DisplayMode;
    };
    // Modes 0, 1, 5 and 6 show the lists (toggle); 3 and 7 do not; -1 is an
    // "Open" without record: counted nowhere, nothing re-shown.
    const TCase cases[] = {{0, 1, 2}, {3, 2, 2}, {7, 3, 2}, {-1, 3, 2}, {0, 4, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mode);
        Open(c.Mode);
        EXPECT_EQ(m_Bus->OpenCount(), c.OpenCount);
        EXPECT_EQ(m_Bus->DisplayMode(), c.DisplayMode);
    }
    PumpUntil([] { return true; });
    // The first-open callback belongs to TV: no start view in PC.
    EXPECT_EQ(m_Bus->ViewMode(), 0);
    EXPECT_FALSE(m_Bus->ViewVisible());
    EXPECT_EQ(ActiveSeenByControl(), "Property Active 1 01000000");

    // "Hide" answers 1; the PC form stays as it is.
    EXPECT_EQ(Hide(), "Reply Hide 1 4 01000000");
    EXPECT_TRUE(m_Bus->Visible());
    EXPECT_FALSE(m_Bus->Busy());
}

TEST_F(VirtualMusicFormBusTest, CloseIsIgnoredInPcWhileBusyForAShortHiddenSource) {
    SetHiddenSource("QTunes");
    TFakePlayerModel* model = nullptr;
    BuildBus({.Player = Model(&model)});
    ASSERT_TRUE(PumpUntil([&] { return m_Bus->Initialised(); }));
    StartControl();
    m_Bus->SetBusyState(true);
    Control("call", "Close", Int32s({0, 0}, CloseRecordSize));
    ASSERT_TRUE(PumpUntil([&] { return CountOf(PeerText(), "Reply Close") == 1; })) << PeerText();
    EXPECT_NE(PeerText().find("Reply Close 1 4 00000000"), std::string::npos) << PeerText();
    EXPECT_FALSE(m_Bus->Closing());
    EXPECT_FALSE(m_Destroyed);
    EXPECT_EQ(ActiveSeenByControl(), "Property Active 1 01000000");
    EXPECT_EQ(std::count(model->Calls.begin(), model->Calls.end(), "StopSearch"), 0);
}

TEST_F(VirtualMusicFormBusTest, TvFirstOpenShowsTheStartViewHideReactivateAndCloseStopTheForm) {
    SetTVMode(true);
    TFakePlayerModel* model = nullptr;
    BuildBus({.Player = Model(&model)});
    ASSERT_TRUE(PumpUntil([&] { return m_Bus->Initialised(); }));
    ASSERT_EQ(m_Bus->PresentationMode(), 1);
    StartControl();

    // The first opening with a record posts the start view: lists shown.
    Open(3);
    EXPECT_EQ(m_Bus->OpenCount(), 1);
    EXPECT_TRUE(PumpUntil([&] { return m_Bus->DisplayMode() == 2; }));
    EXPECT_TRUE(m_Bus->ViewVisible());
    EXPECT_TRUE(m_Bus->AnimationsEnabled());

    // "Hide" hides the TV form; "Reactivate" with 3 keeps it hidden.
    EXPECT_EQ(Hide(), "Reply Hide 1 4 01000000");
    EXPECT_TRUE(m_Bus->Busy());
    EXPECT_FALSE(m_Bus->Visible());
    Control("notify", "Reactivate", Int32s({0, 3}, ReactivateSize));
    // A second "Hide" from the same sender is handled after the reactivation.
    EXPECT_EQ(Hide(), "Reply Hide 1 4 01000000");
    EXPECT_FALSE(m_Bus->Visible());
    Control("notify", "Reactivate", Int32s({0, 0}, ReactivateSize));
    EXPECT_TRUE(PumpUntil([&] { return m_Bus->Visible(); }));
    EXPECT_FALSE(m_Bus->Busy());

    // "Close": the player stops, Active goes to 0, 400 ms pass, the form closes.
    struct TKeep : TObject {
        void Close(TObject*, TCloseAction& action) { action = TCloseAction::Hide; }
    } keep;
    m_Bus->OnClose = TCloseEvent::Bind(&keep, &TKeep::Close);
    const uint64_t before = m_Clock->Ticks();
    Control("notify", "Close", Int32s({0, 0}, CloseRecordSize));
    ASSERT_TRUE(PumpUntil([&] { return m_Bus->Closing(); }));
    EXPECT_GE(m_Clock->Ticks() - before, 400u);
    EXPECT_GE(std::count(model->Calls.begin(), model->Calls.end(), "StopSearch"), 1);
    EXPECT_TRUE(Logged("[DEFECT] Present mode TV"));
    EXPECT_TRUE(Logged("[DEFECT] IpcClose : TVirtualMusicForm.IpcActive called"));
    EXPECT_TRUE(Logged("[DEFECT] IpcClose : TVirtualMusicForm.CLOSE called"));
    EXPECT_EQ(ActiveSeenByControl(), "Property Active 1 00000000");
}

TEST_F(VirtualMusicFormBusTest, PlayingStartsAtOnceWithoutThresholdsAnd3000MsLaterForALargeView) {
    // The last played entry plays again.
    TFakePlayerModel* model = nullptr;
    TDbId last;
    last.Make(1, 2, 6, 2);
    BuildBus({.Player = Model(&model, last), .PlayOnOpen = true});
    EXPECT_TRUE(Logged("Performance TVirtualMusicForm.DoInitializePlaying called"));
    EXPECT_TRUE(Logged("Performance TVirtualMusicForm.DoInitializePlaying Playing the last played track"));
    EXPECT_FALSE(Logged("[PlayTimer] IpcOpen Called"));
    ASSERT_GE(model->Played.Count(), 1);
    EXPECT_EQ(model->Played[model->Played.Count() - 1].FileId, 6);
    FreeForm();
    m_Lines.clear();

    // Three groups in the view against a threshold of one.
    BuildBus({.Player = Model(), .AlbumsThreshold = 1, .TitlesThreshold = 100, .PlayOnOpen = true});
    EXPECT_TRUE(Logged("[PlayTimer] IpcOpen Called"));
    EXPECT_FALSE(Logged("Performance TVirtualMusicForm.DoInitializePlaying called"));
    EXPECT_TRUE(m_Bus->MainImage()->GetTimer()->Contains(
        TKivTimerEvent::Bind(static_cast<TVirtualMusicForm*>(m_Bus),
                             &TVirtualMusicForm::StartPlayingCallback),
        0));
    m_Clock->Advance(2999);
    Platform::Windowing::PumpMessages();
    EXPECT_FALSE(Logged("Performance TVirtualMusicForm.DoInitializePlaying called"));
    m_Clock->Advance(1);
    EXPECT_TRUE(
        PumpUntil([&] { return Logged("Performance TVirtualMusicForm.DoInitializePlaying called"); }));
}

TEST_F(VirtualMusicFormBusTest, AudioVideoActsOnItsThirdIntegerAndShortPayloadsChangeNothing) {
    BuildBus({.Player = Model()});
    Platform::Windowing::PumpMessages();
    struct TCase {
        std::string Payload;
        uint8_t Presentation;
        uint8_t Aspect;
    };
    const std::string wide = Int32s({0, 0, 8}, 12);
    // 11 bytes end inside the third integer: read past, they would say 8.
    const TCase cases[] = {{wide.substr(0, 11), 0, 0},
                           {Int32s({0, 0, 2}, AudioVideoSize), 0, 0},
                           {Int32s({0, 0, 9}, AudioVideoSize), 0, 0},
                           {Int32s({0, 0, 8}, AudioVideoSize), 1, 1},
                           {Int32s({0, 0, 3}, AudioVideoSize), 1, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Payload.size());
        m_Bus->IpcAudioVideo(nullptr, Span(c.Payload));
        EXPECT_EQ(m_Bus->PresentationMode(), c.Presentation);
        EXPECT_EQ(m_Bus->AspectRatio(), c.Aspect);
    }
    // Switched to TV from the list-less PC form: lists and the full view shown.
    EXPECT_EQ(m_Bus->DisplayMode(), 2);
    EXPECT_TRUE(m_Bus->ViewVisible());

    // Hidden (busy) forms hear nothing.
    m_Bus->SetBusyState(true);
    m_Bus->IpcAudioVideo(nullptr, Span(Int32s({0, 0, 8}, AudioVideoSize)));
    EXPECT_EQ(m_Bus->AspectRatio(), 0);
}

TEST_F(VirtualMusicFormBusTest, OverScanSetsTvMarginsEmptiesThemInPcAndIgnoresShortPayloads) {
    SetTVMode(true);
    BuildBus({.Player = Model()});
    Platform::Windowing::PumpMessages();
    const std::string margins = Int32s({10, 20, 30, 40}, OverScanSize);
    m_Bus->IpcOverScanChanged(nullptr, Span(margins));
    EXPECT_EQ(m_Bus->Margins(), (TRect{10, 20, 30, 40}));
    // 15 bytes end inside the bottom margin.
    m_Bus->IpcOverScanChanged(nullptr, Span(Int32s({1, 2, 3, 4}, OverScanSize).substr(0, 15)));
    EXPECT_EQ(m_Bus->Margins(), (TRect{10, 20, 30, 40}));

    m_Bus->SetPresentation(0);
    m_Bus->IpcOverScanChanged(nullptr, Span(margins));
    EXPECT_EQ(m_Bus->Margins(), TRect{});
}

TEST_F(VirtualMusicFormBusTest, StartViewRestoresPriorityAndAnimationsAndLogsAFailedViewChange) {
    BuildBus({.Player = Model()});
    Platform::Windowing::PumpMessages();
    m_Bus->SetDisplayMode(0);
    const Platform::TThreadPriority before = Platform::GetCurrentThreadPriority();
    m_Bus->FailViewChange = true;
    m_Bus->ShowStartView();
    EXPECT_EQ(Platform::GetCurrentThreadPriority(), before);
    EXPECT_TRUE(m_Bus->AnimationsEnabled());
    // The display step between the two view steps still ran.
    EXPECT_EQ(m_Bus->DisplayMode(), 2);
    int failures = 0;
    for (const std::string& line : m_Lines) failures += line.find("ShowStartView") != std::string::npos;
    EXPECT_EQ(failures, 2);

    // Only from the plain list-less form.
    m_Bus->FailViewChange = false;
    m_Bus->ShowStartView();
    EXPECT_FALSE(m_Bus->ViewVisible());
}

TEST_F(VirtualMusicFormBusTest, TvDisplayTimeoutDarkensAtOnceAndLightens100MsLater) {
    SetTVMode(true);
    BuildBus({.Player = Model()});
    Platform::Windowing::PumpMessages();
    m_Bus->SetTimeoutDarkness(180);
    m_Bus->IpcDisplayTimeout(nullptr, true);
    EXPECT_EQ(m_Bus->Darkness(), 180);
    m_Bus->IpcDisplayTimeout(nullptr, false);
    m_Clock->Advance(99);
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(m_Bus->Darkness(), 180);
    m_Clock->Advance(1);
    EXPECT_TRUE(PumpUntil([&] { return m_Bus->Darkness() == 0; }));

    // A light notice overtaken by a dark one does not undarken it.
    m_Bus->IpcDisplayTimeout(nullptr, false);
    m_Bus->IpcDisplayTimeout(nullptr, true);
    m_Clock->Advance(200);
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(m_Bus->Darkness(), 180);
}

}  // namespace
