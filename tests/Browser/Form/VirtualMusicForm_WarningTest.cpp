// The colour-limit notice and its modal warning: one warning per colour that
// reached its limit, red first; the product-name button marks the list for
// the change log, which is written after the last warning; a close request
// that arrives during the warning's modal loop is carried out after it.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "BrowserFormTestSupport.h"
#include "FakePlayerModel.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/KivButton.h"
#include "Graphics/PopUpWarningForm.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivTimer.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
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

class VirtualMusicFormWarningTest : public BrowserFormTest {
protected:
    void SetUp() override {
        BrowserFormTest::SetUp();
        UpdateProductNameString("KivMedia 5");
    }

    // The buttons a test chooses, one per warning in order (1 the first
    // text, 2 the product's name); each warning logs itself.
    void Build(std::vector<int> choices) {
        m_Choices = std::move(choices);
        TTestBrowserOptions options;
        options.Player = [this](TComponent*) -> TPlayerClass* {
            m_Model = TPlayerClass::Create<TRecordingModel>(nullptr);
            m_Model->Log = &m_Log;
            return m_Model;
        };
        options.OnWarning = [this](TTestBrowserForm& form) {
            m_Log.push_back("Warning " + form.ColourWarningName() + " " +
                            std::to_string(form.ColourWarningCode()));
            int choice = m_Next < m_Choices.size() ? m_Choices[m_Next] : 1;
            ++m_Next;
            if (OnWarning)
                OnWarning(form);
            if (choice != 0)
                form.PostWarningChoice(choice);
        };
        BrowserFormTest::Build(std::move(options));
        PumpMessages();
    }
    void SetFlags(std::initializer_list<int> colours) {
        for (int colour : colours) m_Model->ColorChangeFlags[colour] = 1;
    }

    TRecordingModel* m_Model = nullptr;
    std::vector<int> m_Choices;
    size_t m_Next = 0;
    std::vector<std::string>& m_Log = m_ModelLog;
    std::vector<std::string> m_Texts;
    std::function<void(TTestBrowserForm&)> OnWarning;
};

TEST_F(VirtualMusicFormWarningTest, RedAndBlueWarnRedFirstAndLogAfterTheLast) {
    Build({2, 2});
    SetFlags({0, 3});
    m_Model->FireEvent(TFakeEvent::ColorListsChanged);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Warning Red 13", "Warning Blue 16", "UpdateChangeLog 1",
                                               "UpdateChangeLog 4", "UpdateChangeLog -1"}));
    for (const std::string& call : m_Form->Calls)
        if (call.rfind("Text ", 0) == 0)
            m_Texts.push_back(call.substr(5));
    ASSERT_EQ(m_Texts.size(), 2u);
    EXPECT_NE(m_Texts[0].find("Red"), std::string::npos);
    EXPECT_NE(m_Texts[0].find("KivMedia 5"), std::string::npos);
    for (int flag : m_Model->ColorChangeFlags) EXPECT_EQ(flag, 0);
    EXPECT_EQ(m_Form->PendingColourChange(), (std::array<bool, 4>{}));
    EXPECT_FALSE(m_Form->StateHandler()->HasStates({stWarning}));
    EXPECT_EQ(m_Form->ColourWarningCode(), 0);
}

TEST_F(VirtualMusicFormWarningTest, TheButtonDecidesWhetherTheListIsMarked) {
    struct TCase {
        int Button;
        std::array<bool, 4> Marked;
        std::vector<std::string> Log;
    };
    // Yellow: the first text leaves nothing marked; the product's name marks [3].
    for (const TCase& c : {TCase{1, {}, {"Warning Yellow 15"}},
                           TCase{2,
                                 {false, false, true, false},
                                 {"Warning Yellow 15", "UpdateChangeLog 3", "UpdateChangeLog -1"}}}) {
        SCOPED_TRACE(c.Button);
        m_Log.clear();
        m_Next = 0;
        std::array<bool, 4> seen{};
        OnWarning = nullptr;
        Build({c.Button});
        struct TSpy : TObject {
            TTestBrowserForm* Form;
            std::array<bool, 4>* Seen;
            void Chosen(TObject* sender) {
                Form->WarningButtonChosen(sender);
                *Seen = Form->PendingColourChange();
            }
        } spy;
        spy.Form = m_Form;
        spy.Seen = &seen;
        OnWarning = [&](TTestBrowserForm& form) {
            form.WarningWindow()->OnChoice = TNotifyEvent::Bind(&spy, &TSpy::Chosen);
        };
        SetFlags({2});
        m_Model->FireEvent(TFakeEvent::ColorListsChanged);
        EXPECT_EQ(seen, c.Marked);
        EXPECT_EQ(m_Log, c.Log);
        EXPECT_FALSE(m_Form->StateHandler()->HasStates({stWarning}));
        EXPECT_EQ(m_Form->ColourWarningCode(), 0);
        OnWarning = nullptr;
        TObject::Free(m_Form);
        m_Form = nullptr;
        m_Destroyed = false;
    }
}

TEST_F(VirtualMusicFormWarningTest, AFlagTheModelKeepsSetWarnsOncePerNotice) {
    Build({1, 1, 1});
    SetFlags({1, 3});
    // The model sets green again while blue is warned.
    OnWarning = [this](TTestBrowserForm& form) {
        if (form.ColourWarningName() == "Blue")
            m_Model->ColorChangeFlags[1] = 1;
    };
    m_Model->FireEvent(TFakeEvent::ColorListsChanged);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Warning Green 14", "Warning Blue 16"}));
    EXPECT_EQ(m_Model->ColorChangeFlags[1], 1);
}

TEST_F(VirtualMusicFormWarningTest, ANoticeDuringTheWarningIsTakenUpAfterIt) {
    Build({1, 1});
    SetFlags({0});
    bool fired = false;
    OnWarning = [this, &fired](TTestBrowserForm&) {
        if (fired)
            return;
        fired = true;
        m_Model->ColorChangeFlags[3] = 1;
        m_Model->FireEvent(TFakeEvent::ColorListsChanged);  // re-entered: held back
        m_Log.push_back("notice held");
    };
    m_Model->FireEvent(TFakeEvent::ColorListsChanged);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Warning Red 13", "notice held", "Warning Blue 16"}));
}

// The bus's "Close" reaches the form from inside the warning's modal loop.
struct TBusClose : TObject {
    TTestBrowserForm* Form = nullptr;
    bool* Destroyed = nullptr;
    bool ClosedInside = false;
    void Run() {
        Form->IpcSource()->TCustomNode::OnClose(Form->IpcSource());
        PumpMessages();
        ClosedInside = *Destroyed || !Form->KeysEnabled();
    }
};

TEST_F(VirtualMusicFormWarningTest, ACloseDuringTheWarningRunsAfterItsModalLoop) {
    Build({2});
    SetFlags({0});
    TBusClose busClose;
    busClose.Destroyed = &m_Destroyed;
    OnWarning = [&](TTestBrowserForm& form) {
        busClose.Form = &form;
        form.MainImage()->PostCallback(static_cast<const void*>(&busClose),
                                       TKivCallbackMethod::Bind(&busClose, &TBusClose::Run));
    };
    m_Model->FireEvent(TFakeEvent::ColorListsChanged);
    EXPECT_FALSE(busClose.ClosedInside);
    ASSERT_FALSE(m_Destroyed);
    EXPECT_EQ(m_Log, (std::vector<std::string>{"Warning Red 13", "UpdateChangeLog 1", "UpdateChangeLog -1"}));
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        PumpMessages();
        return m_Destroyed;
    }));
    m_Form = nullptr;
}

// Waits, inside the warning's modal loop, until the peer's "Close" has
// reached the node, then chooses the first button.
struct TAwaitPeerClose : TObject {
    TTestBrowserForm* Form = nullptr;
    bool* Destroyed = nullptr;
    bool ClosedInside = false;
    bool Arrived = false;
    uint64_t Deadline = 0;
    // On the main image's timer (real time), so that the loop also reads the bus.
    void Schedule() {
        Form->MainImage()->GetTimer()->Add(nullptr, static_cast<int64_t>(GetTickCount64()) + 5,
                                           TKivTimerEvent::Bind(this, &TAwaitPeerClose::Poll), 0);
    }
    void Poll(TObject*, int64_t, intptr_t) {
        Arrived = !Form->IpcSource()->GetOpened();
        if (Arrived || Platform::MonotonicTicks() > Deadline) {
            ClosedInside = *Destroyed || !Form->KeysEnabled();
            Form->ChooseWarningButton(1);
            return;
        }
        Schedule();
    }
};

TEST_F(VirtualMusicFormWarningTest, APeersCloseDuringTheWarningRunsAfterIt) {
    // The bus runs in real time here.
    Platform::SetClock(nullptr);
    Build({});
    const std::string status = Root() + "/peer0";
    auto peer = Platform::StartProcess(
        {KIV_BROWSER_NODES_PEER, "group=KivLinkPC", "status=" + status, "roles=control"});
    ASSERT_TRUE(peer);
    TKivIpc& ipc = *m_Form->Ipc();
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        PumpMessages();
        return ipc.IsClientAttached(ipc.NameToId("SourceControl"));
    }));
    ASSERT_TRUE(m_Form->IpcSource()->GetOpened());
    TAwaitPeerClose await;
    await.Form = m_Form;
    await.Destroyed = &m_Destroyed;
    await.Deadline = Platform::MonotonicTicks() + KivTestSupport::OutcomeBoundMs;
    OnWarning = [&](TTestBrowserForm& form) {
        TKivIpcClient& client = *form.IpcSource()->GetClient();
        const std::string node = ipc.IdToName(client.GetNameId());
        std::string text = std::string("notify") + '\0' + node + '\0' + "Close" + '\0' + std::string(8, '\0');
        client.Notify(ipc.NameToId("SourceControl"), ipc.NameToId("Do"), text.data(),
                      static_cast<uint32_t>(text.size()));
        await.Schedule();
    };
    m_Choices = {0};  // the poll chooses
    SetFlags({0});
    m_Model->FireEvent(TFakeEvent::ColorListsChanged);
    EXPECT_TRUE(await.Arrived);
    EXPECT_FALSE(await.ClosedInside);
    EXPECT_FALSE(m_Destroyed);
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        PumpMessages();
        return m_Destroyed;
    }));
    m_Form = nullptr;
    std::ofstream(status + ".quit").put('q');
    if (!peer->Wait(KivTestSupport::OutcomeBoundMs))
        peer->Signal(SIGKILL);
    peer->Wait(5000);
}

TEST_F(VirtualMusicFormWarningTest, ATextWithABadDirectiveShowsRaw) {
    Build({1});
    // A translation with a directive too many (the table is read again from
    // a folder of the test's own).
    const std::string folder = Root() + "/assets-bad";
    const char* current = std::getenv("KIV_ASSETS");
    const std::filesystem::path assets =
        current && *current ? std::filesystem::path(current)
                            : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "assets";
    std::filesystem::create_directories(folder + "/texts");
    for (const auto& entry : std::filesystem::directory_iterator(assets))
        if (entry.path().filename() != "texts")
            std::filesystem::create_symlink(entry.path(),
                                            std::filesystem::path(folder) / entry.path().filename());
    const std::string bad = "The %s list is full on the %s (%s)";
    std::ofstream(folder + "/texts/en.txt") << "1991=" << bad << "\n2053=Full\n1992=PC only\n";
    const char* old = std::getenv("KIV_ASSETS");
    const std::string saved = old ? old : "";
    setenv("KIV_ASSETS", folder.c_str(), 1);
    Stringconstants::ReloadStrings();
    SetFlags({0});
    m_Model->FireEvent(TFakeEvent::ColorListsChanged);
    if (old)
        setenv("KIV_ASSETS", saved.c_str(), 1);
    else
        unsetenv("KIV_ASSETS");
    Stringconstants::ReloadStrings();
    for (const std::string& call : m_Form->Calls)
        if (call.rfind("Text ", 0) == 0)
            m_Texts.push_back(call.substr(5));
    ASSERT_EQ(m_Texts.size(), 1u);
    EXPECT_EQ(m_Texts[0], bad);
}

}  // namespace
