// A stand-in for logind, UPower and the desktop's screen saver on one bus,
// steered by tests through its standard input, one command a line, one answer
// line each:
//
//   on-battery 0|1|none        UPower's OnBattery (none: the property fails);
//                              announced with PropertiesChanged
//   device T P PCT S           the display device's Type, IsPresent, Percentage
//                              and State; announced with PropertiesChanged
//   inhibitors                 open locks as what:mode:who, or "none"
//   hibernations               Hibernate calls so far, as "N interactive=B"
//   refuse-hibernate           later Hibernate calls fail (access denied)
//   shutdown 0|1               emits PrepareForShutdown
//   sleep 0|1                  emits PrepareForSleep
//   screensaver                "active N" inhibits not yet released
//   quit
//
// Usage: KivPowerPeer <bus address>. Prints "ready" once it owns its names.

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TInhibitor {
    std::string What;
    std::string Who;
    std::string Mode;
    int ReadEnd = -1;
};

struct TDevice {
    uint32_t Type = 2;
    int IsPresent = 1;
    double Percentage = 80;
    uint32_t State = 2;
    int64_t TimeToEmpty = 3600;
};

struct TPeer {
    sd_bus* Bus = nullptr;
    int OnBattery = 0;
    bool OnBatteryKnown = true;
    TDevice Device;
    std::vector<TInhibitor> Inhibitors;
    int Hibernations = 0;
    int LastInteractive = -1;
    bool RefuseHibernate = false;
    std::set<uint32_t> Cookies;
    uint32_t NextCookie = 1;
};

constexpr const char* DevicePath = "/org/freedesktop/UPower/devices/DisplayDevice";

int Inhibit(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* peer = static_cast<TPeer*>(data);
    const char* what = nullptr;
    const char* who = nullptr;
    const char* why = nullptr;
    const char* mode = nullptr;
    int r = sd_bus_message_read(m, "ssss", &what, &who, &why, &mode);
    if (r < 0)
        return r;
    // As logind does: the caller gets one end of a pipe, and the lock ends
    // when every copy of it is closed (we see end-of-file on ours).
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -errno;
    r = sd_bus_reply_method_return(m, "h", fds[1]);
    close(fds[1]);
    if (r < 0) {
        close(fds[0]);
        return r;
    }
    peer->Inhibitors.push_back({what, who, mode, fds[0]});
    return 1;
}

int Hibernate(sd_bus_message* m, void* data, sd_bus_error* error) {
    auto* peer = static_cast<TPeer*>(data);
    int interactive = 0;
    int r = sd_bus_message_read(m, "b", &interactive);
    if (r < 0)
        return r;
    ++peer->Hibernations;
    peer->LastInteractive = interactive;
    if (peer->RefuseHibernate)
        return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "Not allowed to hibernate");
    return sd_bus_reply_method_return(m, "");
}

int GetDisplayDevice(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "o", DevicePath);
}

int GetOnBattery(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* data,
                 sd_bus_error* error) {
    auto* peer = static_cast<TPeer*>(data);
    if (!peer->OnBatteryKnown)
        return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, "OnBattery is not known");
    return sd_bus_message_append(reply, "b", peer->OnBattery);
}

int ScreenSaverInhibit(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* peer = static_cast<TPeer*>(data);
    const char* app = nullptr;
    const char* reason = nullptr;
    int r = sd_bus_message_read(m, "ss", &app, &reason);
    if (r < 0)
        return r;
    uint32_t cookie = peer->NextCookie++;
    peer->Cookies.insert(cookie);
    return sd_bus_reply_method_return(m, "u", cookie);
}

int ScreenSaverUnInhibit(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* peer = static_cast<TPeer*>(data);
    uint32_t cookie = 0;
    int r = sd_bus_message_read(m, "u", &cookie);
    if (r < 0)
        return r;
    peer->Cookies.erase(cookie);
    return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable LoginVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Hibernate", "b", "", Hibernate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("PrepareForShutdown", "b", 0),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END};

const sd_bus_vtable UPowerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetDisplayDevice", "", "o", GetDisplayDevice, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("OnBattery", "b", GetOnBattery, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END};

const sd_bus_vtable DeviceVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Type", "u", nullptr, offsetof(TDevice, Type), SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("IsPresent", "b", nullptr, offsetof(TDevice, IsPresent),
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Percentage", "d", nullptr, offsetof(TDevice, Percentage),
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("State", "u", nullptr, offsetof(TDevice, State), SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("TimeToEmpty", "x", nullptr, offsetof(TDevice, TimeToEmpty),
                    SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END};

const sd_bus_vtable ScreenSaverVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ss", "u", ScreenSaverInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("UnInhibit", "u", "", ScreenSaverUnInhibit, SD_BUS_VTABLE_UNPRIVILEGED), SD_BUS_VTABLE_END};

void Answer(const std::string& line) {
    std::string out = line + "\n";
    ssize_t r = write(STDOUT_FILENO, out.data(), out.size());
    (void)r;
}

// Locks whose every holder closed its end are gone, as logind forgets them.
void ReapInhibitors(TPeer& peer) {
    for (auto it = peer.Inhibitors.begin(); it != peer.Inhibitors.end();) {
        pollfd p{it->ReadEnd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLIN))) {
            close(it->ReadEnd);
            it = peer.Inhibitors.erase(it);
        } else {
            ++it;
        }
    }
}

bool Command(TPeer& peer, const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "on-battery") {
        std::string value;
        in >> value;
        peer.OnBatteryKnown = value != "none";
        peer.OnBattery = value == "1";
        if (peer.OnBatteryKnown)
            sd_bus_emit_properties_changed(peer.Bus, "/org/freedesktop/UPower", "org.freedesktop.UPower",
                                           "OnBattery", nullptr);
        sd_bus_flush(peer.Bus);
        Answer("ok");
    } else if (verb == "device") {
        in >> peer.Device.Type >> peer.Device.IsPresent >> peer.Device.Percentage >> peer.Device.State;
        sd_bus_emit_properties_changed(peer.Bus, DevicePath, "org.freedesktop.UPower.Device", "Type",
                                       "IsPresent", "Percentage", "State", nullptr);
        sd_bus_flush(peer.Bus);
        Answer("ok");
    } else if (verb == "inhibitors") {
        ReapInhibitors(peer);
        std::string out;
        for (auto& i : peer.Inhibitors) out += (out.empty() ? "" : " ") + i.What + ":" + i.Mode + ":" + i.Who;
        Answer(out.empty() ? "none" : out);
    } else if (verb == "hibernations") {
        Answer(std::to_string(peer.Hibernations) + " interactive=" + std::to_string(peer.LastInteractive));
    } else if (verb == "refuse-hibernate") {
        peer.RefuseHibernate = true;
        Answer("ok");
    } else if (verb == "shutdown" || verb == "sleep") {
        int starting = 0;
        in >> starting;
        sd_bus_emit_signal(peer.Bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           verb == "sleep" ? "PrepareForSleep" : "PrepareForShutdown", "b", starting);
        sd_bus_flush(peer.Bus);
        Answer("ok");
    } else if (verb == "screensaver") {
        Answer("active " + std::to_string(peer.Cookies.size()));
    } else if (verb == "quit") {
        return false;
    } else {
        Answer("unknown command");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    TPeer peer;
    if (sd_bus_new(&peer.Bus) < 0 || sd_bus_set_address(peer.Bus, argv[1]) < 0 ||
        sd_bus_set_bus_client(peer.Bus, 1) < 0 || sd_bus_start(peer.Bus) < 0)
        return 3;
    if (sd_bus_add_object_vtable(peer.Bus, nullptr, "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", LoginVtable, &peer) < 0 ||
        sd_bus_add_object_vtable(peer.Bus, nullptr, "/org/freedesktop/UPower", "org.freedesktop.UPower",
                                 UPowerVtable, &peer) < 0 ||
        sd_bus_add_object_vtable(peer.Bus, nullptr, DevicePath, "org.freedesktop.UPower.Device", DeviceVtable,
                                 &peer.Device) < 0 ||
        sd_bus_add_object_vtable(peer.Bus, nullptr, "/org/freedesktop/ScreenSaver",
                                 "org.freedesktop.ScreenSaver", ScreenSaverVtable, &peer) < 0)
        return 4;
    for (const char* name :
         {"org.freedesktop.login1", "org.freedesktop.UPower", "org.freedesktop.ScreenSaver"})
        if (sd_bus_request_name(peer.Bus, name, 0) < 0)
            return 5;
    Answer("ready");

    std::string buffer;
    for (;;) {
        int r;
        while ((r = sd_bus_process(peer.Bus, nullptr)) > 0) {
        }
        if (r < 0)
            return 6;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sd_bus_get_fd(peer.Bus), 0, 0}};
        fds[1].events = static_cast<short>(sd_bus_get_events(peer.Bus));
        uint64_t usec = UINT64_MAX;
        sd_bus_get_timeout(peer.Bus, &usec);
        int timeoutMs = usec == UINT64_MAX ? -1 : 50;
        if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR)
            return 7;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char chunk[512];
            ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buffer.append(chunk, static_cast<size_t>(n));
            size_t end;
            while ((end = buffer.find('\n')) != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                if (!Command(peer, line)) {
                    sd_bus_flush_close_unref(peer.Bus);
                    return 0;
                }
            }
        }
    }
    sd_bus_flush_close_unref(peer.Bus);
    return 0;
}
