#pragma once
// KivTray's main form in-process for the form's tests: on the headless desktop
// and a bus of the test's own root, a network product that does not connect
// by itself (the tests drive the states), clients of other programs joined on
// demand, and the seams that would end the program or show a box recorded.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Windowing/TrayArea.h"
#include "Tray/App/TrayApplication.h"
#include "Tray/App/TrayPopupMenu.h"
#include "TrayBusInbox.h"
#include "Wait.h"

// The ints as little-endian bytes, as a bus payload.
inline std::string Ints(std::initializer_list<int32_t> values) {
    std::string bytes;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

class TrayApplicationTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        using namespace Platform::Windowing;
        SetTrayAreaMaker(
            [](TTrayListener& listener) { return std::make_unique<THeadlessTrayArea>(listener); });
        // A network product that does not connect by itself: the tests drive
        // the states.
        SetProductType(2);
        std::filesystem::create_directories(DriveE() + "/zq-share");
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("software\\arvelon\\kivplayer\\tray", true));
        registry.WriteBool("AutoConnectXVM", false);
        m_Form = new TKivPlayerTrayApplication(nullptr, {"HIDDEN"}, "C:\\db\\");
        m_Form->Terminate = [this] { ++m_Terminations; };
        m_Form->MessageBox = [this](const std::string& text) { m_Boxes.push_back(text); };
        m_Form->Initialize();
        ASSERT_TRUE(m_Form->BusOpened());
    }
    void TearDown() override {
        m_Clients.clear();
        m_Inboxes.clear();
        if (m_Form)
            TObject::Free(m_Form);
        Platform::Windowing::SetTrayAreaMaker({});
        KivTest::TearDown();
    }
    // A client of another program on the form's bus.
    TKivIpcClient& Join(const std::string& name) {
        m_Inboxes.push_back(std::make_unique<TTrayBusInbox>(m_Form->Ipc()));
        m_Clients.push_back(std::make_unique<TKivIpcClient>(nullptr));
        TKivIpcClient& client = *m_Clients.back();
        client.SetClientName(name);
        client.OnDispatch = TKivIpcDispatchEvent::Bind(m_Inboxes.back().get(), &TTrayBusInbox::Dispatch);
        client.SetIpc(m_Form->Ipc());
        return client;
    }
    TTrayBusInbox& InboxOf(size_t index) { return *m_Inboxes.at(index); }
    uint32_t Id(const std::string& name) { return m_Form->Ipc()->NameToId(name); }
    bool Pump(const std::function<bool()>& done) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return done();
        });
    }
    // Sends a notice to "Tray"; notices of one sender arrive in order.
    void Tell(TKivIpcClient& from, const std::string& command, const std::string& payload) {
        ASSERT_TRUE(
            from.Notify(Id("Tray"), Id(command), payload.data(), static_cast<uint32_t>(payload.size())));
    }
    bool Enabled(int item) { return m_Form->PopupMenu()->Items(item).Enabled; }
    bool Visible(int item) { return m_Form->PopupMenu()->Items(item).Visible; }

    TKivPlayerTrayApplication* m_Form = nullptr;
    int m_Terminations = 0;
    std::vector<std::string> m_Boxes;
    std::vector<std::unique_ptr<TTrayBusInbox>> m_Inboxes;
    std::vector<std::unique_ptr<TKivIpcClient>> m_Clients;
};
