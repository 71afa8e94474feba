#pragma once
// A power service without buses for tests of the suite's own units: the test
// sets the status, fires status changes and the session's end, and reads what
// the unit asked for (locks, hibernation, screen-saver hold).

#include <optional>

#include "Platform/Power/Power.h"

namespace Platform {

class TFakePowerService : public TPowerService {
public:
    bool GetSystemPowerStatus(TSystemPowerStatus& status) override;
    void SetNotifyWindow(TWindowHandle wnd) override { m_NotifyWindow = wnd; }
    bool SetSuspendBlock(TSuspendBlock block) override;
    bool Hibernate() override;
    bool SetScreenSaverHold(TScreenSaverHold hold) override;

    // The status GetSystemPowerStatus answers; nullopt: it cannot be read.
    void SetStatus(std::optional<TSystemPowerStatus> status) { m_Status = status; }
    // Posts WM_POWERBROADCAST (PBT_APMPOWERSTATUSCHANGE) to the notify window.
    bool FireStatusChange();
    // Posts WM_QUERYENDSESSION to the notify window.
    bool FireSessionEnd();
    // Hibernate answers false from now on, as a refusing machine does.
    void RefuseHibernate() { m_RefuseHibernate = true; }

    TWindowHandle NotifyWindow() const { return m_NotifyWindow; }
    bool SuspendBlocked() const { return m_SuspendBlocked; }
    int HibernateRequests() const { return m_HibernateRequests; }
    bool ScreenSaverHeld() const { return m_ScreenSaverHeld; }

private:
    std::optional<TSystemPowerStatus> m_Status;
    TWindowHandle m_NotifyWindow = 0;
    bool m_SuspendBlocked = false;
    bool m_RefuseHibernate = false;
    int m_HibernateRequests = 0;
    bool m_ScreenSaverHeld = false;
};

}  // namespace Platform
