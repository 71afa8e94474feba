// The node "Velmor": in a process of its own on a real bus group, spoken to by
// a client of this process as another program would (Peer/VelmorPeer.cpp);
// the guide-language check in this process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "BusTestSupport.h"
#include "Platform/Registry/Registry.h"
#include "Player/Nodes/IpcVelmor.h"

namespace {

struct TCallResult {
    bool Delivered = false;
    std::string Reply;
};

std::string Int32Bytes(int32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

class IpcVelmorTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(m_Group);
        ASSERT_TRUE(m_Ipc->Open());
        m_Recorder = std::make_unique<TBusRecorder>(*m_Ipc);
        m_Tester = std::make_unique<TKivIpcClient>(nullptr);
        m_Tester->SetClientName("Tester");
        m_Tester->OnDispatch = TKivIpcDispatchEvent::Bind(m_Recorder.get(), &TBusRecorder::Dispatch);
        m_Tester->SetIpc(m_Ipc.get());
        ASSERT_TRUE(m_Tester->GetAttached());
    }
    void TearDown() override {
        m_Tester.reset();
        m_Ipc.reset();
        BusTest::TearDown();
    }

    // Starts the Velmor peer and waits for its node's "OnOpen".
    void StartVelmor(const std::string& mode) {
        int index = static_cast<int>(m_Peers.size());
        std::string error;
        auto process = Platform::StartProcess({KIV_VELMOR_PEER, mode, m_Group, Status(index)}, {}, &error);
        ASSERT_TRUE(process) << error;
        m_Peers.push_back(std::move(process));
        WaitPeer(index, "ready opened=1");
        ASSERT_TRUE(Pump([&] { return Count("OnOpen", "Velmor") == 1; }));
    }
    // The peer's status as key=value pairs.
    std::map<std::string, std::string> PeerStatus() {
        std::map<std::string, std::string> values;
        std::string text = PeerText(0);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            size_t eq = line.find('=');
            if (eq != std::string::npos)
                values[line.substr(0, eq)] = line.substr(eq + 1);
            start = end + 1;
        }
        return values;
    }
    bool WaitStatus(const std::string& key, const std::string& value) {
        return Pump([&] { return PeerStatus()[key] == value; });
    }
    int32_t PeerWindow(const std::string& key) { return static_cast<int32_t>(std::stoll(PeerStatus()[key])); }

    uint32_t Id(const std::string& name) { return m_Ipc->NameToId(name); }
    TCallResult Call(const std::string& command, const std::string& payload) {
        void* reply = nullptr;
        uint32_t size = 0;
        TCallResult result;
        result.Delivered = m_Tester->Call(Id("Velmor"), Id(command), payload.data(),
                                          static_cast<uint32_t>(payload.size()), reply, size);
        if (reply)
            result.Reply.assign(static_cast<const char*>(reply), size);
        TKivIpcClient::FreeData(reply);
        return result;
    }
    void Notify(const std::string& command, const std::string& payload) {
        ASSERT_TRUE(m_Tester->Notify(Id("Velmor"), Id(command), payload.data(),
                                     static_cast<uint32_t>(payload.size())));
    }
    int Count(const std::string& command, const std::string& sender = "") const {
        int n = 0;
        for (auto& e : m_Recorder->Entries)
            if (e.Command == command && (sender.empty() || e.Sender == sender))
                ++n;
        return n;
    }
    const TBusRecorder::TEntry* Last(const std::string& command) const {
        const TBusRecorder::TEntry* found = nullptr;
        for (auto& e : m_Recorder->Entries)
            if (e.Command == command)
                found = &e;
        return found;
    }

    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<TBusRecorder> m_Recorder;
    std::unique_ptr<TKivIpcClient> m_Tester;
};

TEST_F(IpcVelmorTest, GUIIsPublishedAndAnnouncedAtOpen) {
    StartVelmor("front");
    ASSERT_TRUE(Pump([&] { return Count("OnGUI", "Velmor") == 1; }));
    const std::string announced = Last("OnGUI")->Payload;
    ASSERT_EQ(announced.size(), 72u);
    TVelmorGUI gui{};
    std::memcpy(&gui, announced.data(), sizeof gui);
    EXPECT_EQ(gui.PanelShown, 0);
    EXPECT_EQ(gui.MainWindow, PeerWindow("main"));
    EXPECT_EQ(gui.TriangleWindow, 0);
    for (int32_t field : gui.Reserved) EXPECT_EQ(field, 0);
    EXPECT_EQ(gui.Valid, 1);

    void* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(m_Ipc->GetProperty(Id("Velmor"), Id("GUI"), data, size));
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), announced);
    TKivIpc::FreeData(data);
}

TEST_F(IpcVelmorTest, EdgeWindowsAreFourZeroHandlesAsCallAndAsNotification) {
    StartVelmor("front");
    TCallResult call = Call("EdgeWindows", "");
    ASSERT_TRUE(call.Delivered);
    EXPECT_EQ(call.Reply, std::string(16, '\0'));

    Notify("EdgeWindows", "");
    ASSERT_TRUE(Pump([&] { return Count("OnEdgeWindows", "Velmor") == 1; }));
    EXPECT_EQ(Last("OnEdgeWindows")->Payload, std::string(16, '\0'));
}

TEST_F(IpcVelmorTest, SetForegroundWindowActsOnlyWhileTheMainWindowIsInFront) {
    StartVelmor("front");
    const int32_t target = PeerWindow("target"), main = PeerWindow("main");
    // Three bytes: ignored, unanswered.
    TCallResult tooShort = Call("SetForegroundWindow", std::string(3, '\x01'));
    EXPECT_TRUE(tooShort.Reply.empty());
    EXPECT_EQ(PeerWindow("foreground"), main);
    // An id that names no window is refused by the window layer.
    TCallResult noWindow = Call("SetForegroundWindow", Int32Bytes(0x7FFF0000));
    EXPECT_EQ(noWindow.Reply, Int32Bytes(0));
    EXPECT_EQ(PeerWindow("foreground"), main);
    // The notification form: answered to the sender.
    Notify("SetForegroundWindow", Int32Bytes(target) + "extra");
    ASSERT_TRUE(Pump([&] { return Count("OnSetForegroundWindow", "Velmor") == 1; }));
    EXPECT_EQ(Last("OnSetForegroundWindow")->Payload, Int32Bytes(1));
    EXPECT_TRUE(WaitStatus("foreground", std::to_string(target)));
    // Now another window is in front: the call form answers 0 and changes nothing.
    TCallResult behind = Call("SetForegroundWindow", Int32Bytes(main));
    EXPECT_EQ(behind.Reply, Int32Bytes(0));
    EXPECT_EQ(PeerWindow("foreground"), target);
}

TEST_F(IpcVelmorTest, SetForegroundWindowWhileAnotherProgramIsInFrontAnswersZero) {
    StartVelmor("behind");
    const int32_t other = PeerWindow("other");
    TCallResult call = Call("SetForegroundWindow", Int32Bytes(PeerWindow("target")));
    EXPECT_EQ(call.Reply, Int32Bytes(0));
    EXPECT_EQ(PeerWindow("foreground"), other);
}

TEST_F(IpcVelmorTest, PanelCommandsReachTheirEvents) {
    StartVelmor("front");
    for (const char* command : {"Show", "Synchronize", "InvalidateDesktop", "OnConfigurationChanged"})
        Notify(command, "");
    EXPECT_TRUE(WaitStatus("show", "1"));
    EXPECT_TRUE(WaitStatus("stale", "2"));
    EXPECT_TRUE(WaitStatus("config", "1"));
    // The browser calls "Synchronize" and drops the reply: the call returns.
    EXPECT_TRUE(Call("Synchronize", "").Delivered);
    EXPECT_TRUE(WaitStatus("stale", "3"));
}

TEST_F(IpcVelmorTest, GuideModeFollowsOnlyTheGuideNode) {
    StartVelmor("front");
    TKivIpcClient other(nullptr), guide(nullptr);
    other.SetClientName("NotTheGuide");
    other.SetIpc(m_Ipc.get());
    guide.SetClientName(TVelmorIpc::GuideNodeName);
    guide.SetIpc(m_Ipc.get());
    ASSERT_TRUE(other.Notify(0, Id("OnOpen"), nullptr, 0));
    ASSERT_TRUE(guide.Notify(0, Id("OnOpen"), nullptr, 0));
    EXPECT_TRUE(WaitStatus("guide", "1"));
    ASSERT_TRUE(other.Notify(0, Id("OnClose"), nullptr, 0));
    // A marker from the tester after the other's close: the guide mode stays.
    Notify("Show", "");
    EXPECT_TRUE(WaitStatus("show", "1"));
    EXPECT_EQ(PeerStatus()["guide"], "1");
    ASSERT_TRUE(guide.Notify(0, Id("OnClose"), nullptr, 0));
    EXPECT_TRUE(WaitStatus("guide", "0"));
    other.SetIpc(nullptr);
    guide.SetIpc(nullptr);
}

TEST_F(IpcVelmorTest, CloseLogsTheSenderAndClosesTheNode) {
    StartVelmor("front");
    Notify("Close", "");
    EXPECT_TRUE(WaitStatus("closed", "1"));
    EXPECT_NE(PeerStatus()["log"].find("IpcClose: Velmor closed by Tester"), std::string::npos)
        << PeerStatus()["log"];
    ASSERT_TRUE(Pump([&] { return Count("OnClose", "Velmor") == 1; }));
}

class VelmorLanguageTest : public KivTest {
protected:
    void TearDown() override {
        unsetenv("LC_MESSAGES");
        unsetenv("LANG");
        KivTest::TearDown();
    }
};

TEST_F(VelmorLanguageTest, TheTableHasTwentyFourCodesAndMatchesByItsRules) {
    EXPECT_EQ(TVelmorIpc::SupportedLanguages().size(), 24u);
    const std::pair<const char*, const char*> cases[] = {
        {"EN", "EN"},  {"de", "DE"}, {"DEU", "DE"}, {"DED", "DE"}, {"ZHH", "ZHHK"}, {"zhhk", "ZHHK"},
        {"ZHC", "ZH"}, {"ZH", "ZH"}, {"XX", ""},    {"C", ""},     {"", ""},        {"E", ""},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(TVelmorIpc::MatchLanguage(text), code) << text;
}

TEST_F(VelmorLanguageTest, DesktopLanguageComesFromLcMessagesElseLang) {
    struct TCase {
        const char* LcMessages;
        const char* Lang;
        const char* Expected;
    };
    const TCase cases[] = {{nullptr, "de_DE.UTF-8", "DED"},
                           {"zh_HK.UTF-8", "en_US.UTF-8", "ZHH"},
                           {"fr", nullptr, "FR"},
                           {nullptr, nullptr, ""},
                           {"", "sv_SE", "SVS"},
                           {"C.UTF-8", nullptr, "C"}};
    for (const TCase& c : cases) {
        c.LcMessages ? setenv("LC_MESSAGES", c.LcMessages, 1) : unsetenv("LC_MESSAGES");
        c.Lang ? setenv("LANG", c.Lang, 1) : unsetenv("LANG");
        EXPECT_EQ(TVelmorIpc::DesktopLanguage(), c.Expected)
            << (c.LcMessages ? c.LcMessages : "-") << " " << (c.Lang ? c.Lang : "-");
    }
}

TEST_F(VelmorLanguageTest, CheckGuideLanguageFillsAndRepairsTheStoredValue) {
    struct TCase {
        const char* Stored;  // nullptr: no value
        const char* Lang;
        const char* Expected;
    };
    const TCase cases[] = {{"", "de_DE.UTF-8", "DE"}, {"", "zh_HK.UTF-8", "ZHHK"}, {"", "xx_YY", "EN"},
                           {"", nullptr, "EN"},       {"XX", "de_DE", "EN"},       {"FR", "de_DE", "FR"},
                           {nullptr, "de_DE", ""}};
    for (const TCase& c : cases) {
        {
            Platform::TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(TVelmorIpc::BehaviourKey, true));
            registry.DeleteValue("GuideLanguage");
            if (c.Stored)
                registry.WriteString("GuideLanguage", c.Stored);
        }
        c.Lang ? setenv("LANG", c.Lang, 1) : unsetenv("LANG");
        TVelmorIpc::CheckGuideLanguage();
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(TVelmorIpc::BehaviourKey, false));
        // A missing value reads as "EN" and is left alone.
        EXPECT_EQ(registry.ReadStringDef("GuideLanguage", ""), c.Expected)
            << (c.Stored ? c.Stored : "-") << " " << (c.Lang ? c.Lang : "-");
    }
}

}  // namespace
