// What the panel's keys do: the standby hold, the volume repeat, Hold and
// Hide, and the guide key through a fake xdg-open on PATH.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Player/Nodes/IpcPcSystem.h"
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
    void Press(const TKivDib* key) {
        const auto p = CentreOf(key);
        m_Panel->MouseMove(0, p.x, p.y);
        m_Panel->MouseDown(TMouseButton::mbLeft, ShiftLeftFlag, p.x, p.y);
    }
    void Release(const TKivDib* key) {
        const auto p = CentreOf(key);
        m_Panel->MouseUp(TMouseButton::mbLeft, 0, p.x, p.y);
    }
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
