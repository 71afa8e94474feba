// What the panel's keys do: the standby hold, the volume repeat, Hold and
// Hide, the mute keys and their arrows, Config, the guide and logo keys
// through a fake xdg-open on PATH, and the guide's open state.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Player/Nodes/IpcPcSystem.h"
#include "SharedIpc/KivIpcClient.h"
#include "VelmorFixture.h"

namespace {

// Counts what the panel's keys make KivPlayer's own "System" do.
class TSystemCounter : public TObject {
public:
    void AllStandby(TObject*) { ++Standbys; }
    void Log(TObject*, const std::string& text) {
        if (text.rfind("VolumeUp", 0) == 0)
            ++VolumeUps;
    }
    int Standbys = 0;
    int VolumeUps = 0;
};

class VelmorKeysTest : public VelmorTest {
protected:
    TIpcSystem* LocalSystem() { return m_Panel->Sources()->GetLocalSystem(); }
    // A fake xdg-open first on PATH: it writes its arguments and exits with code.
    void FakeOpener(int code) {
        const std::string bin = Root() + "/bin";
        std::filesystem::create_directories(bin);
        const std::string script = bin + "/xdg-open";
        {
            std::ofstream out(script, std::ios::trunc);
            out << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << Root() << "/opened.tmp'\nmv '" << Root()
                << "/opened.tmp' '" << Root() << "/opened'\nexit " << code << "\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::filesystem::remove(Root() + "/opened");
        const char* path = std::getenv("PATH");
        setenv("PATH", (bin + ":" + (path ? path : "")).c_str(), 1);
    }
    std::string Opened() {
        std::ifstream in(Root() + "/opened");
        std::string line;
        std::getline(in, line);
        return line;
    }
};

TEST_F(VelmorKeysTest, TheStandbyKeyHeldOverFifteenHundredMsSendsAllStandby) {
    for (uint64_t held : {uint64_t{1500}, uint64_t{1501}}) {
        SCOPED_TRACE(held);
        TVelmor& panel = MakePanel();
        PointerOnPanel();
        StartedPanel();
        ASSERT_NE(LocalSystem(), nullptr);
        TSystemCounter counter;
        LocalSystem()->OnAllStandby = TNotifyEvent::Bind(&counter, &TSystemCounter::AllStandby);
        Press(panel.Keys().Standby.get());
        m_Clock.Advance(held);
        Release(panel.Keys().Standby.get());
        if (held > TVelmor::StandbyHoldMs) {
            EXPECT_TRUE(Pump([&] { return counter.Standbys == 1; }));
            EXPECT_EQ(m_Host->Closes, 0);
        } else {
            // Nothing is active: the short press closes KivPlayer.
            EXPECT_EQ(m_Host->Closes, 1);
            Pump([] { return true; });
            EXPECT_EQ(counter.Standbys, 0);
        }
        LocalSystem()->OnAllStandby = nullptr;
    }
}

TEST_F(VelmorKeysTest, AHeldVolumeKeyRepeatsEvery125MsAndTheClickAddsNoStep) {
    TVelmor& panel = MakePanel();
    PointerOnPanel();
    StartedPanel();
    ASSERT_NE(LocalSystem(), nullptr);
    TSystemCounter counter;
    // KivPlayer's own "System" logs every sound key it takes.
    LocalSystem()->OnLog = TKivNodeLogEvent::Bind(&counter, &TSystemCounter::Log);
    Press(panel.Keys().VolUp.get());
    for (int tick = 1; tick <= 3; ++tick) {
        m_Clock.Advance(TVelmor::VolumeRepeatMs);
        EXPECT_TRUE(Pump([&] { return counter.VolumeUps == tick; })) << tick;
    }
    Release(panel.Keys().VolUp.get());
    m_Clock.Advance(TVelmor::VolumeRepeatMs * 2);
    Pump([] { return true; });
    EXPECT_EQ(counter.VolumeUps, 3);
    // A short press: one step from the click.
    Press(panel.Keys().VolUp.get());
    Release(panel.Keys().VolUp.get());
    EXPECT_TRUE(Pump([&] { return counter.VolumeUps == 4; }));
    LocalSystem()->OnLog = nullptr;
}

TEST_F(VelmorKeysTest, HoldKeepsThePanelAndHideSlidesItOutAtOnce) {
    TVelmor& panel = MakePanel();
    PointerOnPanel();
    StartedPanel();
    ClickAt(CentreOf(panel.Keys().Hold.get()));
    EXPECT_TRUE(panel.GetHold());
    EXPECT_EQ(panel.Keys().Hold->GetName(), "Hide");
    PointerAway();
    panel.MouseMove(0, 10, 10);  // the main form's poll
    EXPECT_TRUE(panel.GetShown());
    PointerOnPanel();
    ClickAt(CentreOf(panel.Keys().Hold.get()));
    EXPECT_FALSE(panel.GetHold());
    EXPECT_EQ(panel.Keys().Hold->GetName(), "Hold");
    EXPECT_FALSE(panel.GetShown());  // although the pointer is over it
    // Only that one slide was forced.
    panel.SlideAuto(TVelmor::TForce::Yes, TVelmor::TShow::Yes);
    EXPECT_TRUE(panel.GetShown());
}

TEST_F(VelmorKeysTest, TheGuideKeyOpensTheLanguagesGuideThroughXdgOpen) {
    setenv("XDG_DATA_DIRS", (Root() + "/c/share").c_str(), 1);
    const int32_t installed = 1;
    ASSERT_TRUE(WritePlayerBinary("GuideInstalled", &installed, sizeof installed));
    std::string folder;
    ASSERT_TRUE(Platform::ToNativePath(GetPlayerDataFolder(), folder)) << GetPlayerDataFolder();
    const std::string guides = folder + "/Guide/";
    std::filesystem::create_directories(guides);
    std::ofstream(guides + "DE-EN0904_KivPlayer.pdf") << "%PDF";
    std::ofstream(guides + "EN-EN0904_KivPlayer.pdf") << "%PDF";
    struct TCase {
        const char* Language;
        int Code;
        const char* File;
        int Messages;
        TMessageBoxKind Kind;
    } cases[] = {
        {"DE", 0, "DE-EN0904_KivPlayer.pdf", 0, TMessageBoxKind::Information},
        {"FR", 0, "Guide.pdf", 0, TMessageBoxKind::Information},
        {"../../x", 0, "EN-EN0904_KivPlayer.pdf", 0, TMessageBoxKind::Information},
        {"DE", 3, "DE-EN0904_KivPlayer.pdf", 1, TMessageBoxKind::Information},
        {"DE", 4, "DE-EN0904_KivPlayer.pdf", 1, TMessageBoxKind::Error},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Language) + " " + std::to_string(c.Code));
        {
            Platform::TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(TVelmorIpc::BehaviourKey, true));
            registry.WriteString("GuideLanguage", c.Language);
        }
        FakeOpener(c.Code);
        TVelmor& panel = MakePanel();
        PointerOnPanel();
        StartedPanel();
        ASSERT_EQ(panel.Keys().Guide->GetName(), "Guide");
        ClickAt(CentreOf(panel.Keys().Guide.get()));
        EXPECT_EQ(Opened(), guides + c.File);
        ASSERT_EQ(m_Host->Messages.size(), static_cast<size_t>(c.Messages));
        if (c.Messages) {
            EXPECT_EQ(m_Host->Messages[0].first, c.Kind);
        }
        EXPECT_FALSE(panel.Keys().Guide->GetActive());
    }
}

}  // namespace

namespace {

// Counts the mute keys "System" takes.
class TMuteCounter : public TObject {
public:
    void Speaker(TObject*, int32_t, int32_t) { ++Speakers; }
    void Headphone(TObject*, int32_t, int32_t) { ++Headphones; }
    int Speakers = 0, Headphones = 0;
};

// Records what a client of the test gets.
class TReceived : public TObject {
public:
    explicit TReceived(TKivIpc& ipc) : m_Ipc(ipc) {}
    void Dispatch(TObject*, PKivIpcMessage message) {
        Lines.push_back(m_Ipc.IdToName(message->Command) + " from " + m_Ipc.IdToName(message->Sender));
    }
    bool Has(const std::string& line) const {
        return std::find(Lines.begin(), Lines.end(), line) != Lines.end();
    }
    std::vector<std::string> Lines;

private:
    TKivIpc& m_Ipc;
};

// The mute key's arrows turn it into the other mute key in the same place
// (a ten-step prism); its label mutes the speaker or the headphones at
// "System".
TEST_F(VelmorKeysTest, TheMuteArrowsSwapTheMuteKeysAndTheLabelMutes) {
    // A "System" of the test's own: KivPlayer's own would hide the arrows.
    auto* system = new TIpcSystem(nullptr);
    TMuteCounter counter;
    system->OnMuteSpeaker = TSystemSoundKeyEvent::Bind(&counter, &TMuteCounter::Speaker);
    system->OnMuteHeadphone = TSystemSoundKeyEvent::Bind(&counter, &TMuteCounter::Headphone);
    system->SetIpc(m_Ipc.get());
    TVelmor& panel = MakePanel();
    PointerOnPanel();
    StartedPanel();
    TVelmor::TKeys& k = panel.Keys();
    ASSERT_TRUE(k.Mute->GetArrows());
    ASSERT_EQ(k.CurrentMute, k.Mute.get());
    auto arrow = [&](TSourceAsset* key, int side) {
        Platform::Windowing::POINT p = CentreOf(key);
        p.x = panel.GetContentLeft() + (side < 0 ? 3 : key->GetView()->GetWidth() - 3);
        return p;
    };
    struct TStep {
        int Side;
        TSourceAsset *From, *To;
    } steps[] = {{+1, k.Mute.get(), k.MuteHP.get()},
                 {-1, k.MuteHP.get(), k.Mute.get()},
                 {-1, k.Mute.get(), k.MuteHP.get()}};
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.From->GetName() + (s.Side < 0 ? " left" : " right"));
        int32_t index = -1;
        for (int32_t i = 0; i < panel.Items().GetCount(); ++i)
            if (panel.Items().Get(i) == s.From)
                index = i;
        ASSERT_GE(index, 0);
        const int frames = panel.TurnFrames();
        ClickAt(arrow(s.From, s.Side));
        EXPECT_EQ(k.CurrentMute, s.To);
        EXPECT_EQ(panel.Items().Get(index), s.To);
        EXPECT_FALSE(Holds(panel.Items(), s.From));
        EXPECT_EQ(panel.TurnFrames() - frames, 11);
    }
    // The stack built for the page holds the current mute key too.
    TKivDibList page;
    panel.BuildPage(2, page);
    EXPECT_TRUE(Holds(page, k.MuteHP.get()));
    EXPECT_FALSE(Holds(page, k.Mute.get()));

    ClickAt(CentreOf(k.MuteHP.get()));
    EXPECT_TRUE(Pump([&] { return counter.Headphones == 1; }));
    ClickAt(arrow(k.MuteHP.get(), +1));
    ClickAt(CentreOf(k.Mute.get()));
    EXPECT_TRUE(Pump([&] { return counter.Speakers == 1; }));
    EXPECT_EQ(counter.Headphones, 1);
    FreePanel();
    system->SetIpc(nullptr);
    TObject::Free(system);
}

// Config sends "Config" from the node "Velmor" to the source control, which
// closes the configuration program that runs.
TEST_F(VelmorKeysTest, ConfigClosesTheRunningConfigurationProgramThroughTheSourceControl) {
    TVelmor& panel = MakePanel();
    PointerOnPanel();
    StartedPanel();
    TReceived received(*m_Ipc);
    TKivIpcClient config(nullptr);
    config.SetClientName("VoRuConfig");
    config.OnDispatch = TKivIpcDispatchEvent::Bind(&received, &TReceived::Dispatch);
    config.SetIpc(m_Ipc.get());
    config.Notify(m_Ipc->NameToId("SourceControl"), m_Ipc->NameToId("OnOpen"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return panel.Sources()->GetConfigActive(); }));
    EXPECT_TRUE(panel.Keys().Config->GetActive());
    panel.SelectPage(3);
    ClickAt(CentreOf(panel.Keys().Config.get()));
    EXPECT_TRUE(Pump([&] { return received.Has("Close from SourceControl"); }));
    EXPECT_FALSE(panel.Keys().Config->GetActive());
    EXPECT_FALSE(panel.Keys().Config->GetRollover());
    config.SetIpc(nullptr);
}

// The logo key opens the player setting "VelmorWebAddress" with xdg-open, as
// one argument; without the setting it does nothing.
TEST_F(VelmorKeysTest, TheLogoKeyOpensTheWebAddressSettingAndNothingWithout) {
    const std::string bin = Root() + "/bin", log = Root() + "/opened.log";
    std::filesystem::create_directories(bin);
    {
        std::ofstream out(bin + "/xdg-open", std::ios::trunc);
        out << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << log << "'\necho >> '" << log << "'\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + (path ? path : "")).c_str(), 1);
    TVelmor& panel = MakePanel();
    PointerOnPanel();
    StartedPanel();
    ASSERT_EQ(panel.Keys().Logo->GetName(), "Logo");
    ClickAt(CentreOf(panel.Keys().Logo.get()));  // no address: no opener
    const std::string address = "https://www.example.org/kiv player?a=1&b=$(id); touch x";
    ASSERT_TRUE(WritePlayerString("VelmorWebAddress", address));
    ClickAt(CentreOf(panel.Keys().Logo.get()));
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] { return std::filesystem::exists(log); }));
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) ==
               address + "|\n";
    }));
}

// The guide's window opening holds the panel and lights the guide key; its
// closing lets go of the hold unless the desktop is shrunk for the panel.
TEST_F(VelmorKeysTest, TheGuideStateHoldsThePanelWhileTheGuideIsOpen) {
    for (bool shrink : {false, true}) {
        SCOPED_TRACE(shrink ? "shrunk desktop" : "plain");
        ASSERT_TRUE(WritePlayerBool("ShinkDesktop", shrink));
        TVelmor& panel = MakePanel();
        PointerOnPanel();
        StartedPanel();
        PointerAway();
        panel.SlideAuto(TVelmor::TForce::No, TVelmor::TShow::No);
        ASSERT_FALSE(panel.GetShown());
        TButtonAsset* guide = panel.Keys().Guide.get();

        panel.SetGuideState(true);
        EXPECT_TRUE(panel.GetShown());  // slid in although the pointer is away
        EXPECT_TRUE(panel.GetGuideOpen());
        EXPECT_TRUE(panel.GetHold());
        EXPECT_TRUE(guide->GetActive());
        EXPECT_TRUE(guide->GetRollover());
        panel.MouseMove(0, 10, 10);  // the main form's poll
        EXPECT_TRUE(panel.GetShown());

        panel.SetGuideState(false);
        EXPECT_FALSE(panel.GetGuideOpen());
        EXPECT_EQ(panel.GetHold(), shrink);
        EXPECT_FALSE(guide->GetActive());
        EXPECT_FALSE(guide->GetRollover());
        panel.MouseMove(0, 10, 10);
        EXPECT_EQ(panel.GetShown(), shrink);
    }
}

}  // namespace
