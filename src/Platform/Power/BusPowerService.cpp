// The power service over sd-bus: logind and UPower on the system bus, the
// desktop's screen saver on the session bus, SIGTERM through a signalfd. All
// of it runs on the loop of the thread that made the service: the buses' and
// the signalfd's descriptors are watched by that loop, and work that must not
// run inside a watch (calls, notices) is posted to the service's own window.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Platform/Power/Power.h"
#include "Platform/Power/PowerStatus.h"
#include "Platform/Windowing/ScreenSaver.h"

namespace Platform {
namespace {

// A peer that answers nothing holds the loop at most this long per call.
constexpr uint64_t CallTimeoutUsec = 5'000'000;

constexpr const char* Login1 = "org.freedesktop.login1";
constexpr const char* Login1Path = "/org/freedesktop/login1";
constexpr const char* Login1Manager = "org.freedesktop.login1.Manager";
constexpr const char* UPower = "org.freedesktop.UPower";
constexpr const char* UPowerPath = "/org/freedesktop/UPower";
constexpr const char* UPowerDevice = "org.freedesktop.UPower.Device";
constexpr const char* ScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* ScreenSaverPath = "/org/freedesktop/ScreenSaver";

// UPower's device types and states that matter here.
constexpr uint32_t UPowerTypeBattery = 2;
constexpr uint32_t UPowerTypeUps = 3;
constexpr uint32_t UPowerStateCharging = 1;

// Messages of the service's own window.
constexpr uint32_t DrainMsg = WM_USER + 1;
constexpr uint32_t CheckStatusMsg = WM_USER + 2;
constexpr uint32_t ReleaseDelayMsg = WM_USER + 3;
constexpr uint32_t RetakeDelayMsg = WM_USER + 4;
constexpr uint32_t ReleaseSleepDelayMsg = WM_USER + 5;
constexpr uint32_t RetakeSleepDelayMsg = WM_USER + 6;

class TOwnedFd {
public:
    TOwnedFd() = default;
    explicit TOwnedFd(int fd) : m_Fd(fd) {}
    ~TOwnedFd() { Reset(); }
    TOwnedFd(TOwnedFd&& other) noexcept : m_Fd(other.m_Fd) { other.m_Fd = -1; }
    TOwnedFd& operator=(TOwnedFd&& other) noexcept {
        if (this != &other) {
            Reset();
            m_Fd = other.m_Fd;
            other.m_Fd = -1;
        }
        return *this;
    }
    void Reset() {
        if (m_Fd >= 0)
            close(m_Fd);
        m_Fd = -1;
    }
    int Get() const { return m_Fd; }
    bool Valid() const { return m_Fd >= 0; }

private:
    int m_Fd = -1;
};

struct TBusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using TBusPtr = std::unique_ptr<sd_bus, TBusUnref>;

struct TMessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using TBusMessagePtr = std::unique_ptr<sd_bus_message, TMessageUnref>;

// An sd_bus_error freed on every path.
struct TBusError {
    sd_bus_error Error = SD_BUS_ERROR_NULL;
    ~TBusError() { sd_bus_error_free(&Error); }
    sd_bus_error* operator&() { return &Error; }
};

std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string SystemAddress(const std::string& configured) {
    if (!configured.empty())
        return configured;
    std::string address = FromEnvironment("DBUS_SYSTEM_BUS_ADDRESS");
    return address.empty() ? "unix:path=/run/dbus/system_bus_socket" : address;
}

std::string SessionAddress(const std::string& configured) {
    if (!configured.empty())
        return configured;
    std::string address = FromEnvironment("DBUS_SESSION_BUS_ADDRESS");
    if (!address.empty())
        return address;
    std::string runtime = FromEnvironment("XDG_RUNTIME_DIR");
    return runtime.empty() ? "" : "unix:path=" + runtime + "/bus";
}

// Connects as a bus client. A missing socket fails at once; a bus that does
// not answer is bounded by the call time-out of the first call.
TBusPtr OpenBus(const std::string& address) {
    if (address.empty())
        return {};
    sd_bus* raw = nullptr;
    if (sd_bus_new(&raw) < 0)
        return {};
    TBusPtr bus(raw);
    if (sd_bus_set_address(raw, address.c_str()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 ||
        sd_bus_negotiate_fds(raw, 1) < 0 || sd_bus_set_method_call_timeout(raw, CallTimeoutUsec) < 0 ||
        sd_bus_start(raw) < 0)
        return {};
    return bus;
}

// Text from a peer put into a log line: printable ASCII, bounded.
std::string Printable(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p != '\0' && out.size() < 200; ++p)
        out += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
    return out;
}

std::string Describe(const sd_bus_error& error, int result) {
    if (error.name != nullptr)
        return Printable(error.name) + (error.message ? ": " + Printable(error.message) : "");
    return std::strerror(-result);
}

class TBusPowerService final : public TPowerService, private TMessageHandler {
public:
    explicit TBusPowerService(const TPowerOptions& options);
    ~TBusPowerService() override;

    bool GetSystemPowerStatus(TSystemPowerStatus& status) override;
    void SetNotifyWindow(TWindowHandle wnd) override { m_NotifyWindow = wnd; }
    bool SetSuspendBlock(TSuspendBlock block) override;
    bool Hibernate() override;
    bool SetScreenSaverHold(TScreenSaverHold hold) override;

private:
    void HandleMessage(TMessage& message) override;

    void Log(const std::string& line) const;
    void Post(uint32_t msg, bool& pending);
    // Runs what the bus delivered; a bus that broke is let go.
    void ProcessBus(TBusPtr& bus, int& watch);
    void DropBus(TBusPtr& bus, int& watch);
    int Watch(sd_bus* bus, TBusPtr& owner, int& watch);
    bool AddSystemMatches();

    // A method call on bus; afterwards the loop is asked to run whatever the
    // call read past (signals that arrived before its reply).
    template <typename... TArgs>
    int Call(TBusPtr& bus, const char* destination, const char* path, const char* interface,
             const char* member, sd_bus_error* error, sd_bus_message** reply, const char* types,
             TArgs... args) {
        if (!bus)
            return -ENOTCONN;
        int result =
            sd_bus_call_method(bus.get(), destination, path, interface, member, error, reply, types, args...);
        Post(DrainMsg, m_DrainPending);
        return result;
    }

    TOwnedFd Inhibit(const char* what, const char* why, const char* mode);
    bool ReadUPower(TSystemPowerStatus& status);
    void ReadDisplayDevice(const std::string& path, TSystemPowerStatus& status);
    void BeginSessionEnd();
    void ReadSignals();

    static int OnUPowerChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnPrepareForShutdown(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error* error);

    TPowerOptions m_Options;
    TMessageWindow m_Window;
    TWindowHandle m_NotifyWindow = 0;
    TBusPtr m_System;
    TBusPtr m_Session;
    int m_SystemWatch = 0;
    int m_SessionWatch = 0;
    bool m_SessionTried = false;
    TOwnedFd m_SignalFd;
    int m_SignalWatch = 0;
    bool m_UnblockTerm = false;
    TOwnedFd m_SleepBlock;
    TOwnedFd m_ShutdownDelay;
    TOwnedFd m_SleepDelay;
    bool m_HaveCookie = false;
    uint32_t m_Cookie = 0;
    Windowing::TScreenSaverSuspension m_XScreenSaver;
    TSystemPowerStatus m_LastStatus;
    bool m_HaveLast = false;
    bool m_DrainPending = false;
    bool m_CheckPending = false;
};

TBusPowerService::TBusPowerService(const TPowerOptions& options) : m_Options(options) {
    m_Window.Create(*this);
    m_System = OpenBus(SystemAddress(options.SystemBusAddress));
    if (m_System && !AddSystemMatches())
        m_System.reset();
    if (m_System) {
        Watch(m_System.get(), m_System, m_SystemWatch);
        m_ShutdownDelay = Inhibit("shutdown", "Saving its state", "delay");
        m_SleepDelay = Inhibit("sleep", "Letting its devices go", "delay");
    }

    // SIGTERM is how a session manager without logind ends us; it becomes the
    // same notice as a shut-down, read on the loop instead of in a handler.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t old;
    if (pthread_sigmask(SIG_BLOCK, &term, &old) == 0) {
        m_UnblockTerm = sigismember(&old, SIGTERM) == 0;
        m_SignalFd = TOwnedFd(signalfd(-1, &term, SFD_NONBLOCK | SFD_CLOEXEC));
        if (m_SignalFd.Valid())
            m_SignalWatch = AddFdWatch(m_SignalFd.Get(), [this] { ReadSignals(); });
    }

    TSystemPowerStatus status;
    if (GetSystemPowerStatus(status)) {
        m_LastStatus = status;
        m_HaveLast = true;
    }
}

TBusPowerService::~TBusPowerService() {
    SetScreenSaverHold(TScreenSaverHold::Allow);
    if (m_SignalWatch != 0)
        RemoveFdWatch(m_SignalWatch);
    m_SignalFd.Reset();
    if (m_UnblockTerm) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
    }
    DropBus(m_Session, m_SessionWatch);
    DropBus(m_System, m_SystemWatch);
}

void TBusPowerService::Log(const std::string& line) const {
    if (m_Options.Log)
        m_Options.Log(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void TBusPowerService::Post(uint32_t msg, bool& pending) {
    if (pending || m_Window.Handle() == 0)
        return;
    pending = PostMessage(m_Window.Handle(), msg, 0, 0);
}

int TBusPowerService::Watch(sd_bus* bus, TBusPtr& owner, int& watch) {
    int fd = sd_bus_get_fd(bus);
    watch = fd < 0 ? 0 : AddFdWatch(fd, [this, &owner, &watch] { ProcessBus(owner, watch); });
    return watch;
}

void TBusPowerService::ProcessBus(TBusPtr& bus, int& watch) {
    if (!bus)
        return;
    int result;
    do {
        result = sd_bus_process(bus.get(), nullptr);
    } while (result > 0);
    if (result < 0 || sd_bus_is_open(bus.get()) <= 0) {
        DropBus(bus, watch);
        // Whatever UPower said before is gone with the bus.
        Post(CheckStatusMsg, m_CheckPending);
    }
}

void TBusPowerService::DropBus(TBusPtr& bus, int& watch) {
    if (watch != 0)
        RemoveFdWatch(watch);
    watch = 0;
    bus.reset();
}

bool TBusPowerService::AddSystemMatches() {
    sd_bus* bus = m_System.get();
    // Floating matches: they live as long as the connection.
    return sd_bus_match_signal(bus, nullptr, UPower, nullptr, "org.freedesktop.DBus.Properties",
                               "PropertiesChanged", OnUPowerChanged, this) >= 0 &&
           sd_bus_add_match(bus, nullptr,
                            "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                            "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                            "arg0='org.freedesktop.UPower'",
                            OnUPowerChanged, this) >= 0 &&
           sd_bus_match_signal(bus, nullptr, Login1, Login1Path, Login1Manager, "PrepareForShutdown",
                               OnPrepareForShutdown, this) >= 0 &&
           sd_bus_match_signal(bus, nullptr, Login1, Login1Path, Login1Manager, "PrepareForSleep",
                               OnPrepareForSleep, this) >= 0;
}

int TBusPowerService::OnUPowerChanged(sd_bus_message*, void* self, sd_bus_error*) {
    auto* service = static_cast<TBusPowerService*>(self);
    service->Post(CheckStatusMsg, service->m_CheckPending);
    return 0;
}

int TBusPowerService::OnPrepareForShutdown(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* service = static_cast<TBusPowerService*>(self);
    int starting = 0;
    if (sd_bus_message_read(message, "b", &starting) < 0)
        return 0;
    if (starting)
        service->BeginSessionEnd();
    else if (service->m_Window.Handle() != 0)  // called off: be ready to delay the next one
        PostMessage(service->m_Window.Handle(), RetakeDelayMsg, 0, 0);
    return 0;
}

int TBusPowerService::OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* service = static_cast<TBusPowerService*>(self);
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0)
        return 0;
    const TWindowHandle own = service->m_Window.Handle();
    if (sleeping) {
        if (service->m_NotifyWindow != 0) {
            PostMessage(service->m_NotifyWindow, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0);
            PostMessage(service->m_NotifyWindow, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        }
        // Posted after both notices on the same thread: logind waits until
        // their handlers have let the devices go.
        if (own == 0 || !PostMessage(own, ReleaseSleepDelayMsg, 0, 0))
            service->m_SleepDelay.Reset();
    } else {
        if (service->m_NotifyWindow != 0)
            PostMessage(service->m_NotifyWindow, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
        if (own != 0)
            PostMessage(own, RetakeSleepDelayMsg, 0, 0);
    }
    return 0;
}

void TBusPowerService::ReadSignals() {
    signalfd_siginfo info;
    bool term = false;
    while (read(m_SignalFd.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        term = term || info.ssi_signo == SIGTERM;
    if (!term)
        return;
    if (m_NotifyWindow != 0 && IsWindow(m_NotifyWindow)) {
        BeginSessionEnd();
        return;
    }
    // Nobody would hear of it: end the way SIGTERM always ends a program,
    // rather than swallow the request.
    std::signal(SIGTERM, SIG_DFL);
    sigset_t termSet;
    sigemptyset(&termSet);
    sigaddset(&termSet, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &termSet, nullptr);
    raise(SIGTERM);
}

void TBusPowerService::BeginSessionEnd() {
    if (m_NotifyWindow != 0)
        PostMessage(m_NotifyWindow, WM_QUERYENDSESSION, 0, 0);
    // Posted after the notice on the same thread, so it is dispatched once the
    // notice's handler has returned: the saves run while logind still waits.
    if (m_Window.Handle() == 0 || !PostMessage(m_Window.Handle(), ReleaseDelayMsg, 0, 0))
        m_ShutdownDelay.Reset();
}

void TBusPowerService::HandleMessage(TMessage& message) {
    switch (message.Msg) {
        case DrainMsg:
            m_DrainPending = false;
            ProcessBus(m_System, m_SystemWatch);
            ProcessBus(m_Session, m_SessionWatch);
            break;
        case CheckStatusMsg: {
            m_CheckPending = false;
            TSystemPowerStatus status;
            if (!GetSystemPowerStatus(status) || (m_HaveLast && status == m_LastStatus))
                break;
            m_LastStatus = status;
            m_HaveLast = true;
            if (m_NotifyWindow != 0)
                PostMessage(m_NotifyWindow, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
            break;
        }
        case ReleaseDelayMsg:
            m_ShutdownDelay.Reset();
            break;
        case RetakeDelayMsg:
            if (!m_ShutdownDelay.Valid())
                m_ShutdownDelay = Inhibit("shutdown", "Saving its state", "delay");
            break;
        case ReleaseSleepDelayMsg:
            m_SleepDelay.Reset();
            break;
        case RetakeSleepDelayMsg:
            if (!m_SleepDelay.Valid())
                m_SleepDelay = Inhibit("sleep", "Letting its devices go", "delay");
            break;
    }
}

TOwnedFd TBusPowerService::Inhibit(const char* what, const char* why, const char* mode) {
    TBusError error;
    sd_bus_message* raw = nullptr;
    int result = Call(m_System, Login1, Login1Path, Login1Manager, "Inhibit", &error, &raw, "ssss", what,
                      m_Options.Who.c_str(), why, mode);
    TBusMessagePtr reply(raw);
    int fd = -1;
    if (result < 0 || sd_bus_message_read(raw, "h", &fd) < 0 || fd < 0)
        return {};
    // The message owns its descriptor; the lock is ours as long as the copy is open.
    return TOwnedFd(fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

bool TBusPowerService::SetSuspendBlock(TSuspendBlock block) {
    if (block == TSuspendBlock::Allow) {
        m_SleepBlock.Reset();
        return true;
    }
    if (!m_SleepBlock.Valid())
        m_SleepBlock = Inhibit("sleep", "Playing for the user", "block");
    return m_SleepBlock.Valid();
}

bool TBusPowerService::Hibernate() {
    if (!m_System) {
        Log("Hibernate refused: no system bus");
        return false;
    }
    TBusError error;
    sd_bus_message* raw = nullptr;
    // Not interactive: nobody is asked for a password on the way to sleep.
    int result = Call(m_System, Login1, Login1Path, Login1Manager, "Hibernate", &error, &raw, "b", 0);
    TBusMessagePtr reply(raw);
    if (result < 0) {
        Log("Hibernate refused: " + Describe(error.Error, result));
        return false;
    }
    return true;
}

bool TBusPowerService::SetScreenSaverHold(TScreenSaverHold hold) {
    if (hold == TScreenSaverHold::Allow) {
        bool released = true;
        if (m_HaveCookie) {
            TBusError error;
            sd_bus_message* raw = nullptr;
            released = Call(m_Session, ScreenSaver, ScreenSaverPath, ScreenSaver, "UnInhibit", &error, &raw,
                            "u", m_Cookie) >= 0;
            TBusMessagePtr reply(raw);
            m_HaveCookie = false;
        }
        return m_XScreenSaver.Resume() && released;
    }
    if (!m_SessionTried) {
        m_SessionTried = true;
        m_Session = OpenBus(SessionAddress(m_Options.SessionBusAddress));
        if (m_Session)
            Watch(m_Session.get(), m_Session, m_SessionWatch);
    }
    if (!m_HaveCookie && m_Session) {
        TBusError error;
        sd_bus_message* raw = nullptr;
        int result = Call(m_Session, ScreenSaver, ScreenSaverPath, ScreenSaver, "Inhibit", &error, &raw, "ss",
                          m_Options.Who.c_str(), "Showing pictures");
        TBusMessagePtr reply(raw);
        m_HaveCookie = result >= 0 && sd_bus_message_read(raw, "u", &m_Cookie) >= 0;
    }
    bool xHeld = m_XScreenSaver.Suspend();
    return m_HaveCookie || xHeld;
}

bool TBusPowerService::GetSystemPowerStatus(TSystemPowerStatus& status) {
    return ReadUPower(status) || ReadPowerSupplyFolder(m_Options.PowerSupplyFolder, status);
}

bool TBusPowerService::ReadUPower(TSystemPowerStatus& status) {
    TBusError error;
    sd_bus_message* raw = nullptr;
    int result = Call(m_System, UPower, UPowerPath, UPower, "GetDisplayDevice", &error, &raw, "");
    TBusMessagePtr reply(raw);
    if (result < 0)
        return false;  // nobody answers for UPower
    const char* path = nullptr;
    std::string device = sd_bus_message_read(raw, "o", &path) >= 0 && path ? path : "";

    TSystemPowerStatus read;
    TBusError propertyError;
    int onBattery = 0;
    if (sd_bus_get_property_trivial(m_System.get(), UPower, UPowerPath, UPower, "OnBattery", &propertyError,
                                    'b', &onBattery) >= 0)
        read.ACLineStatus = onBattery ? AC_LINE_OFFLINE : AC_LINE_ONLINE;
    Post(DrainMsg, m_DrainPending);
    if (!device.empty())
        ReadDisplayDevice(device, read);
    status = read;
    return true;
}

void TBusPowerService::ReadDisplayDevice(const std::string& path, TSystemPowerStatus& status) {
    TBusError error;
    sd_bus_message* raw = nullptr;
    int result = Call(m_System, UPower, path.c_str(), "org.freedesktop.DBus.Properties", "GetAll", &error,
                      &raw, "s", UPowerDevice);
    TBusMessagePtr reply(raw);
    if (result < 0 || sd_bus_message_enter_container(raw, 'a', "{sv}") < 0)
        return;
    uint32_t type = 0;
    int present = -1;
    double percentage = -1;
    uint32_t state = 0;
    int64_t timeToEmpty = 0;
    // A value of the wrong type from the peer ends the reading: what was read
    // so far may be partial, so the battery stays unknown.
    while ((result = sd_bus_message_enter_container(raw, 'e', "sv")) > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read(raw, "s", &name) < 0)
            return;
        std::string key = name;
        if (key == "Type")
            result = sd_bus_message_read(raw, "v", "u", &type);
        else if (key == "IsPresent")
            result = sd_bus_message_read(raw, "v", "b", &present);
        else if (key == "Percentage")
            result = sd_bus_message_read(raw, "v", "d", &percentage);
        else if (key == "State")
            result = sd_bus_message_read(raw, "v", "u", &state);
        else if (key == "TimeToEmpty")
            result = sd_bus_message_read(raw, "v", "x", &timeToEmpty);
        else
            result = sd_bus_message_skip(raw, "v");
        if (result < 0 || sd_bus_message_exit_container(raw) < 0)
            return;
    }
    if (result < 0 || present < 0)
        return;
    if (!present) {
        status.BatteryFlag = BATTERY_FLAG_NO_BATTERY;
        return;
    }
    if (type != UPowerTypeBattery && type != UPowerTypeUps)
        return;  // something is there, but not known to be a battery
    int percent = std::isfinite(percentage) && percentage >= 0 && percentage <= 100
                      ? static_cast<int>(std::lround(percentage))
                      : -1;
    status.BatteryFlag = BatteryLevelFlag(percent, state == UPowerStateCharging);
    if (percent >= 0)
        status.BatteryLifePercent = static_cast<uint8_t>(percent);
    if (timeToEmpty > 0 && timeToEmpty < BATTERY_LIFE_UNKNOWN)
        status.BatteryLifeTime = static_cast<uint32_t>(timeToEmpty);
}

std::unique_ptr<TPowerService>& InstalledService() {
    static std::unique_ptr<TPowerService> service;
    return service;
}

}  // namespace

std::unique_ptr<TPowerService> CreatePowerService(const TPowerOptions& options) {
    return std::make_unique<TBusPowerService>(options);
}

TPowerService& PowerService() {
    auto& service = InstalledService();
    if (!service)
        service = CreatePowerService();
    return *service;
}

void SetPowerService(std::unique_ptr<TPowerService> service) {
    InstalledService() = std::move(service);
}

}  // namespace Platform
