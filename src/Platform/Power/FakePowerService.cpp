// The headless power service of the tests.

#include "Platform/Power/FakePowerService.h"

namespace Platform {

bool TFakePowerService::GetSystemPowerStatus(TSystemPowerStatus& status) {
    if (!m_Status)
        return false;
    status = *m_Status;
    return true;
}

bool TFakePowerService::SetSuspendBlock(TSuspendBlock block) {
    m_SuspendBlocked = block == TSuspendBlock::Block;
    return true;
}

bool TFakePowerService::Hibernate() {
    ++m_HibernateRequests;
    return !m_RefuseHibernate;
}

bool TFakePowerService::SetScreenSaverHold(TScreenSaverHold hold) {
    m_ScreenSaverHeld = hold == TScreenSaverHold::HoldOff;
    return true;
}

bool TFakePowerService::FireStatusChange() {
    return m_NotifyWindow != 0 && PostMessage(m_NotifyWindow, WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0);
}

bool TFakePowerService::FireSessionEnd() {
    return m_NotifyWindow != 0 && PostMessage(m_NotifyWindow, WM_QUERYENDSESSION, 0, 0);
}

}  // namespace Platform
