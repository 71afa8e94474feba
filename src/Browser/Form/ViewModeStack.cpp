#include "Browser/Form/ViewModeStack.h"

uint8_t TMusicViewModeStack::PopMode() {
    if (m_Modes.empty())
        return 0;
    const uint8_t mode = m_Modes.back();
    m_Modes.pop_back();
    return mode;
}
