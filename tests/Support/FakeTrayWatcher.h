#pragma once
// The desktop's side of a StatusNotifierItem for tests: a watcher on a
// private bus, on a thread of its own with its own connection, and readers
// of an item's properties. The item answers only from the test thread's loop,
// so every call to the item is made on the watcher's thread (Ask) while the
// test thread pumps.

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Messaging/Messaging.h"
#include "Platform/Windowing/TrayArea.h"
#include "Wait.h"

namespace KivTestSupport {

using Platform::Windowing::TTrayImage;

constexpr const char* WatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* ItemInterface = "org.kde.StatusNotifierItem";

// Runs the calling thread's loop until condition holds (bounded).
inline bool PumpTrayUntil(const std::function<bool()>& condition) {
    return WaitUntil([&] {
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
        EXPECT_TRUE(PumpTrayUntil(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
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

inline std::string GetItemString(sd_bus* bus, const std::string& service, const char* property) {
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
inline TTrayImage GetPixmap(sd_bus* bus, const std::string& service) {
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
inline std::string GetTip(sd_bus* bus, const std::string& service) {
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

inline int CallItem(sd_bus* bus, const std::string& service, const char* method, int32_t x, int32_t y) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int result = sd_bus_call_method(bus, service.c_str(), "/StatusNotifierItem", ItemInterface, method,
                                    &error, nullptr, "ii", x, y);
    sd_bus_error_free(&error);
    return result;
}

}  // namespace KivTestSupport
