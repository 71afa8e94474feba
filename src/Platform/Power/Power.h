#pragma once
// Power, session and screen-saver services of the machine: the power status
// record, notices of status changes and of the session's end, the locks that
// keep the machine awake and the screen on, and hibernation.
//
// On Linux these come from systemd-logind and UPower on the system bus and
// from the screen saver on the session bus (sd-bus), with the folder of power
// supplies in /sys as the fallback for the status. Without a bus every
// operation answers unknown or false at once, and the suite goes on.
//
// Thread: a service belongs to the thread that made it, which must run a
// message loop (Platform/Messaging): its bus connections and the SIGTERM
// signalfd are watched by that loop, and its notices are posted from there. No
// thread of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Messaging/Messaging.h"

namespace Platform {

constexpr uint32_t WM_QUERYENDSESSION = 0x0011;
constexpr uint32_t WM_ENDSESSION = 0x0016;
constexpr uint32_t WM_POWERBROADCAST = 0x0218;

// WParam of WM_POWERBROADCAST.
constexpr WPARAM PBT_APMQUERYSUSPEND = 0;
constexpr WPARAM PBT_APMQUERYSTANDBY = 1;
constexpr WPARAM PBT_APMSUSPEND = 4;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;
constexpr WPARAM PBT_APMRESUMESTANDBY = 8;
constexpr WPARAM PBT_APMPOWERSTATUSCHANGE = 10;
// Result of a suspend query that refuses it.
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;

// Values of TSystemPowerStatus.
constexpr uint8_t AC_LINE_OFFLINE = 0;
constexpr uint8_t AC_LINE_ONLINE = 1;
constexpr uint8_t AC_LINE_UNKNOWN = 255;
constexpr uint8_t BATTERY_FLAG_HIGH = 1;      // more than 66 %
constexpr uint8_t BATTERY_FLAG_LOW = 2;       // less than 33 %
constexpr uint8_t BATTERY_FLAG_CRITICAL = 4;  // less than 5 %
constexpr uint8_t BATTERY_FLAG_CHARGING = 8;
constexpr uint8_t BATTERY_FLAG_NO_BATTERY = 128;
constexpr uint8_t BATTERY_FLAG_UNKNOWN = 255;
constexpr uint8_t BATTERY_PERCENTAGE_UNKNOWN = 255;
constexpr uint32_t BATTERY_LIFE_UNKNOWN = 0xFFFFFFFFu;

// The 12-byte power status record.
struct TSystemPowerStatus {
    uint8_t ACLineStatus = AC_LINE_UNKNOWN;
    uint8_t BatteryFlag = BATTERY_FLAG_UNKNOWN;
    uint8_t BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    uint8_t SystemStatusFlag = 0;
    uint32_t BatteryLifeTime = BATTERY_LIFE_UNKNOWN;  // seconds
    uint32_t BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;

    bool operator==(const TSystemPowerStatus&) const = default;
};
static_assert(sizeof(TSystemPowerStatus) == 12);

// The browser's power class of a status: 0 no battery or nothing known, 1
// mains without battery, 2 on battery, 3 mains with a battery present.
int PowerClass(const TSystemPowerStatus& status);

enum class TSuspendBlock { Allow, Block };
enum class TScreenSaverHold { Allow, HoldOff };

// The one interface of the area; the bus backend and the fake implement it.
class TPowerService {
public:
    virtual ~TPowerService() = default;

    // The current status. False, with status untouched, when it cannot be read.
    virtual bool GetSystemPowerStatus(TSystemPowerStatus& status) = 0;

    // The window (of the service's thread) that receives WM_POWERBROADCAST with
    // PBT_APMPOWERSTATUSCHANGE whenever the readable status changes, and
    // WM_QUERYENDSESSION when the session ends (logind's PrepareForShutdown or
    // SIGTERM). 0: nobody. Both are posted; the shut-down delay lock is let go
    // only once the loop has dispatched WM_QUERYENDSESSION, so the handler's
    // saves finish first. Sleep comes the same way: logind's PrepareForSleep
    // (true) posts PBT_APMQUERYSUSPEND, then PBT_APMSUSPEND, and the sleep
    // delay lock is let go once the loop has dispatched both; the wake-up
    // (false) posts PBT_APMRESUMESUSPEND and takes the delay lock again.
    virtual void SetNotifyWindow(TWindowHandle wnd) = 0;

    // Block: holds a lock that refuses every suspend of the machine (the user's
    // own too) until Allow. True when the requested state holds.
    virtual bool SetSuspendBlock(TSuspendBlock block) = 0;

    // Asks the machine to hibernate, not forced. False, with a log line, when
    // it was refused or nobody answered.
    virtual bool Hibernate() = 0;

    // HoldOff: keeps the screen saver and the monitor's power-down away (the
    // desktop's screen saver on the session bus where one answers, and the X
    // server's own) until Allow or the service ends. True when at least one of
    // them holds (HoldOff) or both were let go (Allow).
    virtual bool SetScreenSaverHold(TScreenSaverHold hold) = 0;
};

struct TPowerOptions {
    // Bus addresses in D-Bus form. Empty: DBUS_SYSTEM_BUS_ADDRESS or the
    // standard system socket; DBUS_SESSION_BUS_ADDRESS or the user's bus in
    // XDG_RUNTIME_DIR.
    std::string SystemBusAddress;
    std::string SessionBusAddress;
    // Where the kernel lists power supplies; tests point it at a tree of their own.
    std::string PowerSupplyFolder = "/sys/class/power_supply";
    // Who holds the locks, as the desktop shows it.
    std::string Who = "Kiv";
    // Failures worth a line (a refused hibernation). Default: stderr.
    std::function<void(const std::string& line)> Log;
};

// The bus backend. Never fails: without buses it answers unknown and false.
// It blocks SIGTERM on the calling thread for its lifetime (make it before
// other threads start, so they inherit the mask) and turns it into the
// session's end; while no notify window exists, SIGTERM ends the program as
// it always would.
std::unique_ptr<TPowerService> CreatePowerService(const TPowerOptions& options = {});

// The process's service: the one installed, else a bus backend with default
// options made on first use by the calling thread.
TPowerService& PowerService();
// Installs a service (a fake in tests); nullptr drops the current one.
void SetPowerService(std::unique_ptr<TPowerService> service);

// Reads the power supplies the kernel lists in folder (type, online, present,
// capacity, status of each entry). False when it lists no mains and no
// system battery.
bool ReadPowerSupplyFolder(const std::string& folder, TSystemPowerStatus& status);

// Raises the process's and the calling thread's scheduling priority for its
// lifetime and restores both afterwards. Refusals (no right to raise them)
// are ignored: the work runs at the normal priority.
class TRaisedPriority {
public:
    TRaisedPriority();
    ~TRaisedPriority();
    TRaisedPriority(const TRaisedPriority&) = delete;
    TRaisedPriority& operator=(const TRaisedPriority&) = delete;

private:
    int m_ProcessNice = 0;
    int m_ThreadNice = 0;
    int m_ThreadId = 0;
    bool m_ProcessRaised = false;
    bool m_ThreadRaised = false;
};

}  // namespace Platform
