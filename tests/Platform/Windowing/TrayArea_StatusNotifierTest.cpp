// The StatusNotifierItem backend against a private bus with a fake watcher of
// the test's own (FakeTrayWatcher.h): registration, the item's properties,
// Activate and ContextMenu as clicks, and a new registration when the watcher
// restarts.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeTrayWatcher.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/TrayArea.h"
#include "PrivateBus.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

using namespace KivTestSupport;

const auto PumpUntil = PumpTrayUntil;

class TRecordingListener : public TTrayListener {
public:
    void TrayClick(uint32_t id, TTrayClick click, POINT screen) override {
        const char* names[] = {"left", "double", "right"};
        Events.push_back(std::string(names[int(click)]) + " " + std::to_string(id) + " " +
                         std::to_string(screen.x) + "," + std::to_string(screen.y));
    }
    void TrayRestarted() override {
        ++Restarts;
        if (OnRestart)
            OnRestart();
    }
    std::vector<std::string> Events;
    int Restarts = 0;
    std::function<void()> OnRestart;
};

class StatusNotifierTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Bus = std::make_unique<KivTestSupport::TPrivateBus>(Root());
        ASSERT_TRUE(m_Bus->Available()) << m_Bus->Why();
        m_Options.SessionBusAddress = m_Bus->Address();
        m_Options.Who = "KivTest";
    }
    void TearDown() override {
        m_Area.reset();
        m_Watcher.reset();
        m_Bus.reset();
        KivTest::TearDown();
    }
    static TTrayIconData Data(const std::string& tip) {
        TTrayIconData data;
        data.Id = 3;
        data.Icon = TTrayImage{2, 1, {0xFF102030, 0x80A0B0C0}};
        data.Tip = tip;
        data.Title = "KivTray";
        return data;
    }

    std::unique_ptr<KivTestSupport::TPrivateBus> m_Bus;
    std::unique_ptr<TFakeWatcher> m_Watcher;
    TTrayOptions m_Options;
    TRecordingListener m_Listener;
    std::unique_ptr<TTrayArea> m_Area;
};

TEST_F(StatusNotifierTest, WithoutAWatcherThereIsNoItem) {
    EXPECT_EQ(CreateStatusNotifierTrayArea(m_Listener, m_Options), nullptr);
    TTrayOptions nowhere;
    nowhere.SessionBusAddress = "unix:path=" + Root() + "/no-bus";
    EXPECT_EQ(CreateStatusNotifierTrayArea(m_Listener, nowhere), nullptr);
}

TEST_F(StatusNotifierTest, RegistersAndAnswersItsProperties) {
    m_Watcher = std::make_unique<TFakeWatcher>(m_Bus->Address());
    ASSERT_TRUE(m_Watcher->Ready());
    m_Area = CreateStatusNotifierTrayArea(m_Listener, m_Options);
    ASSERT_NE(m_Area, nullptr);
    EXPECT_STREQ(m_Area->Name(), "StatusNotifier");
    ASSERT_TRUE(m_Area->Add(Data("Connected")));
    ASSERT_EQ(m_Watcher->Registered().size(), 1u);
    const std::string service = m_Watcher->Registered()[0];
    EXPECT_EQ(service.rfind("org.kde.StatusNotifierItem-", 0), 0u) << service;

    auto read = [&](const char* property) {
        return m_Watcher->Ask<std::string>(
            [&](sd_bus* bus) { return GetItemString(bus, service, property); });
    };
    EXPECT_EQ(read("Status"), "Active");
    EXPECT_EQ(read("Category"), "ApplicationStatus");
    EXPECT_EQ(read("Id"), "KivTest");
    EXPECT_EQ(read("Title"), "KivTray");
    EXPECT_EQ(m_Watcher->Ask<TTrayImage>([&](sd_bus* bus) { return GetPixmap(bus, service); }),
              Data("").Icon);
    EXPECT_EQ(m_Watcher->Ask<std::string>([&](sd_bus* bus) { return GetTip(bus, service); }), "Connected");

    // A change in place shows at the next read.
    TTrayIconData changed = Data("Busy");
    changed.Icon = TTrayImage{1, 1, {0xFFFFFFFF}};
    ASSERT_TRUE(m_Area->Modify(changed));
    EXPECT_EQ(m_Watcher->Ask<std::string>([&](sd_bus* bus) { return GetTip(bus, service); }), "Busy");
    EXPECT_EQ(m_Watcher->Ask<TTrayImage>([&](sd_bus* bus) { return GetPixmap(bus, service); }), changed.Icon);

    // Deleting takes the item's name off the bus.
    ASSERT_TRUE(m_Area->Delete(3));
    EXPECT_EQ(read("Status"), "<error>");
}

TEST_F(StatusNotifierTest, ActivateIsALeftClickAndContextMenuARightClickWhereAsked) {
    m_Watcher = std::make_unique<TFakeWatcher>(m_Bus->Address());
    ASSERT_TRUE(m_Watcher->Ready());
    m_Area = CreateStatusNotifierTrayArea(m_Listener, m_Options);
    ASSERT_NE(m_Area, nullptr);
    ASSERT_TRUE(m_Area->Add(Data("tip")));
    const std::string service = m_Watcher->Registered().at(0);
    EXPECT_GE(m_Watcher->Ask<int>([&](sd_bus* bus) { return CallItem(bus, service, "Activate", 10, 20); }),
              0);
    EXPECT_GE(
        m_Watcher->Ask<int>([&](sd_bus* bus) { return CallItem(bus, service, "ContextMenu", 700, 580); }), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Listener.Events.size() == 2; }));
    EXPECT_EQ(m_Listener.Events, (std::vector<std::string>{"left 3 10,20", "right 3 700,580"}));
}

TEST_F(StatusNotifierTest, ARestartedWatcherGetsANewRegistration) {
    m_Watcher = std::make_unique<TFakeWatcher>(m_Bus->Address());
    ASSERT_TRUE(m_Watcher->Ready());
    m_Area = CreateStatusNotifierTrayArea(m_Listener, m_Options);
    ASSERT_NE(m_Area, nullptr);
    // The owner answers a restart by adding the icon again, as the tray icon does.
    bool readded = false;
    m_Listener.OnRestart = [&] {
        m_Area->Delete(3);
        readded = m_Area->Add(Data("again"));
    };
    ASSERT_TRUE(m_Area->Add(Data("tip")));

    m_Watcher.reset();
    m_Watcher = std::make_unique<TFakeWatcher>(m_Bus->Address());
    ASSERT_TRUE(m_Watcher->Ready());
    ASSERT_TRUE(PumpUntil([&] { return readded; }));
    EXPECT_EQ(m_Listener.Restarts, 1);
    ASSERT_EQ(m_Watcher->Registered().size(), 1u);
    const std::string service = m_Watcher->Registered()[0];
    EXPECT_EQ(m_Watcher->Ask<std::string>([&](sd_bus* bus) { return GetTip(bus, service); }), "again");
}

}  // namespace
