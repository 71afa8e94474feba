// The StatusNotifierItem backend against a private bus with a fake watcher of
// the test's own: registration, the item's properties, Activate and
// ContextMenu as clicks, and a new registration when the watcher restarts.
//
// The fake watcher runs on a thread of its own with its own connection: the
// item answers only from the test thread's loop, so every call to the item
// is made by the watcher thread while the test thread pumps.

#include <systemd/sd-bus.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/TrayArea.h"
#include "PrivateBus.h"
#include "Wait.h"

using namespace Platform::Windowing;

namespace {

constexpr const char* WatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* ItemInterface = "org.kde.StatusNotifierItem";

bool PumpUntil(const std::function<bool()>& condition) {
    return KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return condition();
    });
}

class TFakeWatcher {
public:
    explicit TFakeWatcher(const std::string& address) {
        sd_bus* bus = nullptr;
        if (sd_bus_new(&bus) < 0)
            return;
        m_Bus = bus;
        if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
            sd_bus_start(bus) < 0 ||
            sd_bus_add_object_vtable(bus, nullptr, "/StatusNotifierWatcher", WatcherName, Vtable, this) < 0 ||
            sd_bus_request_name(bus, WatcherName, 0) < 0)
            return;
        m_Ready = true;
        m_Thread = std::thread([this] { Run(); });
    }
    ~TFakeWatcher() {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        sd_bus_flush_close_unref(m_Bus);
    }
    bool Ready() const { return m_Ready; }

    std::vector<std::string> Registered() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Registered;
    }
    // Runs job on the watcher's thread with its connection; the test thread
    // pumps its loop meanwhile, so the item can answer.
    template <class T>
    T Ask(std::function<T(sd_bus*)> job) {
        auto task = std::make_shared<std::packaged_task<T(sd_bus*)>>(std::move(job));
        std::future<T> result = task->get_future();
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Jobs.push_back([task](sd_bus* bus) { (*task)(bus); });
        }
        EXPECT_TRUE(
            PumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return result.get();
    }

private:
    void Run() {
        while (!m_Stop) {
            std::vector<std::function<void(sd_bus*)>> jobs;
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                jobs.swap(m_Jobs);
            }
            for (auto& job : jobs) job(m_Bus);
            while (sd_bus_process(m_Bus, nullptr) > 0) {
            }
            sd_bus_wait(m_Bus, 20'000);  // short: jobs arrive without waking the bus
        }
    }
    static int OnRegister(sd_bus_message* message, void* self, sd_bus_error*) {
        const char* service = nullptr;
        if (sd_bus_message_read(message, "s", &service) < 0)
            return -EINVAL;
        auto* watcher = static_cast<TFakeWatcher*>(self);
        {
            std::lock_guard<std::mutex> guard(watcher->m_Lock);
            watcher->m_Registered.push_back(service);
        }
        return sd_bus_reply_method_return(message, "");
    }
    static constexpr sd_bus_vtable Vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", OnRegister, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    sd_bus* m_Bus = nullptr;
    bool m_Ready = false;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    std::mutex m_Lock;
    std::vector<std::string> m_Registered;
    std::vector<std::function<void(sd_bus*)>> m_Jobs;
};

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

std::string GetString(sd_bus* bus, const std::string& service, const char* property) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* value = nullptr;
    int result = sd_bus_get_property_string(bus, service.c_str(), "/StatusNotifierItem", ItemInterface,
                                            property, &error, &value);
    sd_bus_error_free(&error);
    std::string out = result >= 0 && value ? value : "<error>";
    free(value);
    return out;
}

// The icon as width, height and the ARGB pixels of the first pixmap.
TTrayImage GetPixmap(sd_bus* bus, const std::string& service) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    TTrayImage image;
    if (sd_bus_get_property(bus, service.c_str(), "/StatusNotifierItem", ItemInterface, "IconPixmap", &error,
                            &reply, "a(iiay)") >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "(iiay)") > 0 &&
        sd_bus_message_enter_container(reply, 'r', "iiay") > 0 &&
        sd_bus_message_read(reply, "ii", &image.Width, &image.Height) >= 0) {
        const void* bytes = nullptr;
        size_t size = 0;
        if (sd_bus_message_read_array(reply, 'y', &bytes, &size) >= 0)
            for (size_t i = 0; i + 3 < size; i += 4) {
                const auto* p = static_cast<const uint8_t*>(bytes) + i;
                image.Pixels.push_back(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
                                       p[3]);
            }
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return image;
}

// The tip text of the ToolTip property.
std::string GetTip(sd_bus* bus, const std::string& service) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::string tip = "<error>";
    const char* icon = nullptr;
    const char* title = nullptr;
    const char* text = nullptr;
    if (sd_bus_get_property(bus, service.c_str(), "/StatusNotifierItem", ItemInterface, "ToolTip", &error,
                            &reply, "(sa(iiay)ss)") >= 0 &&
        sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss") > 0 &&
        sd_bus_message_read(reply, "s", &icon) >= 0 && sd_bus_message_skip(reply, "a(iiay)") >= 0 &&
        sd_bus_message_read(reply, "ss", &title, &text) >= 0)
        tip = title;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return tip;
}

int CallItem(sd_bus* bus, const std::string& service, const char* method, int32_t x, int32_t y) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int result = sd_bus_call_method(bus, service.c_str(), "/StatusNotifierItem", ItemInterface, method,
                                    &error, nullptr, "ii", x, y);
    sd_bus_error_free(&error);
    return result;
}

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
        return m_Watcher->Ask<std::string>([&](sd_bus* bus) { return GetString(bus, service, property); });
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
