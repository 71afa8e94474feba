// The tray icon on the desktop's StatusNotifierItem side, against a private
// bus and the test's fake watcher: what the watcher reads, and its Activate
// and ContextMenu calls reaching OnClick and OnRightClick.

#include <memory>
#include <string>
#include <vector>

#include "FakeTrayWatcher.h"
#include "KivTest.h"
#include "PrivateBus.h"
#include "Tray/App/TaskIcon.h"

using namespace Platform::Windowing;
using namespace KivTestSupport;

namespace {

class TEvents : public TObject {
public:
    void Click(TObject*) { Events.push_back("click"); }
    void RightClick(TObject*, TTaskIconPoint p) {
        Events.push_back("right " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    std::vector<std::string> Events;
};

class TaskIconStatusNotifierTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Bus = std::make_unique<TPrivateBus>(Root());
        ASSERT_TRUE(m_Bus->Available()) << m_Bus->Why();
        m_Watcher = std::make_unique<TFakeWatcher>(m_Bus->Address());
        ASSERT_TRUE(m_Watcher->Ready());
        SetTrayAreaMaker([this](TTrayListener& listener) {
            TTrayOptions options;
            options.SessionBusAddress = m_Bus->Address();
            return CreateStatusNotifierTrayArea(listener, options);
        });
        m_Icon = new TTaskIcon(nullptr);
    }
    void TearDown() override {
        TObject::Free(m_Icon);
        SetTrayAreaMaker({});
        m_Watcher.reset();
        m_Bus.reset();
        KivTest::TearDown();
    }
    std::string Tip(const std::string& service) {
        return m_Watcher->Ask<std::string>([&](sd_bus* bus) { return GetTip(bus, service); });
    }

    std::unique_ptr<TPrivateBus> m_Bus;
    std::unique_ptr<TFakeWatcher> m_Watcher;
    TTaskIcon* m_Icon = nullptr;
};

TEST_F(TaskIconStatusNotifierTest, TheWatcherSeesTheIconAndItsCallsBecomeEvents) {
    TEvents events;
    m_Icon->OnClick = TNotifyEvent::Bind(&events, &TEvents::Click);
    m_Icon->OnRightClick = TRightClickEvent::Bind(&events, &TEvents::RightClick);
    m_Icon->SetTaskIconID(5);
    m_Icon->SetIcon(TIcon{1, 1, {0xFF00FF00}});
    m_Icon->SetHint(std::string(200, 'x'));
    m_Icon->SetActive(true);
    ASSERT_TRUE(m_Icon->Active());
    ASSERT_EQ(m_Watcher->Registered().size(), 1u);
    const std::string service = m_Watcher->Registered()[0];
    EXPECT_EQ(Tip(service), std::string(127, 'x'));
    EXPECT_EQ(m_Watcher->Ask<TTrayImage>([&](sd_bus* bus) { return GetPixmap(bus, service); }),
              (TIcon{1, 1, {0xFF00FF00}}));

    m_Icon->SetHint("Connected");
    EXPECT_EQ(Tip(service), "Connected");

    EXPECT_GE(m_Watcher->Ask<int>([&](sd_bus* bus) { return CallItem(bus, service, "Activate", 1, 2); }), 0);
    EXPECT_GE(
        m_Watcher->Ask<int>([&](sd_bus* bus) { return CallItem(bus, service, "ContextMenu", 640, 470); }), 0);
    ASSERT_TRUE(PumpTrayUntil([&] { return events.Events.size() == 2; }));
    EXPECT_EQ(events.Events, (std::vector<std::string>{"click", "right 640,470"}));

    m_Icon->SetActive(false);
    EXPECT_FALSE(m_Icon->Active());
    EXPECT_EQ(m_Watcher->Ask<std::string>([&](sd_bus* bus) { return GetItemString(bus, service, "Status"); }),
              "<error>");
}

}  // namespace
