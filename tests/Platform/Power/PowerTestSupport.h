#pragma once
// Shared pieces of the power tests: a window that records what it receives,
// pumping the loop until an outcome, and a private bus with the fake logind,
// UPower and screen saver on it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Power/Power.h"
#include "PrivateBus.h"
#include "Wait.h"

// Records the messages its window receives; OnMessage runs inside the handler.
class TRecordingWindow : public Platform::TMessageHandler {
public:
    TRecordingWindow() { m_Window.Create(*this); }
    void HandleMessage(Platform::TMessage& message) override {
        m_Received.push_back(message.Msg == Platform::WM_POWERBROADCAST ? message.Msg * 100 + message.WParam
                                                                        : message.Msg);
        if (OnMessage)
            OnMessage(message);
    }
    Platform::TWindowHandle Handle() const { return m_Window.Handle(); }
    // How often msg (for WM_POWERBROADCAST: with that WParam) arrived.
    int Count(uint32_t msg, Platform::WPARAM wParam = 0) const {
        uint64_t key = msg == Platform::WM_POWERBROADCAST ? msg * 100 + wParam : msg;
        int n = 0;
        for (uint64_t r : m_Received) n += r == key;
        return n;
    }
    std::function<void(Platform::TMessage&)> OnMessage;

private:
    Platform::TMessageWindow m_Window;
    std::vector<uint64_t> m_Received;
};

// Runs the calling thread's loop until condition holds (bounded).
inline bool PumpUntil(const std::function<bool()>& condition) {
    return KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return condition();
    });
}

class PowerBusTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        // The X server's screen saver is the smoke test's; here only the bus counts.
        unsetenv("DISPLAY");
        m_Bus = std::make_unique<KivTestSupport::TPrivateBus>(Root());
        ASSERT_TRUE(m_Bus->Available()) << m_Bus->Why();
        m_Fake = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{KIV_POWER_PEER, m_Bus->Address()});
        ASSERT_EQ(m_Fake->ReadLine(), "ready");
    }
    void TearDown() override {
        m_Service.reset();
        m_Fake.reset();
        m_Bus.reset();
        KivTest::TearDown();
    }

    Platform::TPowerOptions Options() {
        Platform::TPowerOptions options;
        options.SystemBusAddress = m_Bus->Address();
        options.SessionBusAddress = m_Bus->Address();
        // An empty folder: without UPower nothing is known.
        options.PowerSupplyFolder = Root() + "/c";
        options.Who = "KivTest";
        options.Log = [this](const std::string& line) { m_Log.push_back(line); };
        return options;
    }
    Platform::TPowerService& Start() {
        m_Service = Platform::CreatePowerService(Options());
        return *m_Service;
    }
    std::string Fake(const std::string& command) { return m_Fake->Ask(command); }
    bool FakeHolds(const std::string& lock) { return Fake("inhibitors").find(lock) != std::string::npos; }

    std::unique_ptr<KivTestSupport::TPrivateBus> m_Bus;
    std::unique_ptr<KivTestSupport::TChildProcess> m_Fake;
    std::unique_ptr<Platform::TPowerService> m_Service;
    std::vector<std::string> m_Log;
};
