#include "Graphics/StateHandler.h"

#include <algorithm>

void TStateHandler::ClearCommandMasks() {
    std::fill(CommandMasks.begin(), CommandMasks.end(), 0u);
}

bool TStateHandler::IsCommandMasked(uint32_t command) const {
    // A state combination the descendant's table does not cover allows nothing
    // rather than reading past the table.
    if (m_States >= CommandMasks.size())
        return false;
    return (CommandMasks[m_States] & command) != 0;
}

bool TStateHandler::IsCommandAllowed(uint32_t command, int32_t phase) const {
    if (!IsCommandMasked(command))
        return false;
    if ((command & cmRepeatable) != 0)
        return phase == 0 || phase == 1 || phase == 3;
    return phase == 0;
}

bool TStateHandler::IsKeyAllowed(uint32_t command, int32_t phase, int32_t senderClass) const {
    if (!IsCommandAllowed(command, phase))
        return false;
    if (HasStates({stGuide}))
        return senderClass == 2;
    if (HasStates({stMenuOverlay}))
        return senderClass == 2 || senderClass == 9;
    return true;
}

bool TStateHandler::CanEnterState(uint32_t) const {
    return true;
}

bool TStateHandler::SetStates(TStateFlags flags, bool replace) {
    for (uint32_t flag : flags)
        if (!CanEnterState(flag))
            return false;
    uint32_t newStates = replace ? 0 : m_States;
    for (uint32_t flag : flags) newStates |= flag;
    Assign(newStates);
    return flags.size() != 0;
}

void TStateHandler::ClearStates(TStateFlags flags) {
    uint32_t newStates = m_States;
    for (uint32_t flag : flags) newStates &= ~flag;
    Assign(newStates);
}

bool TStateHandler::HasStates(TStateFlags flags) const {
    if (flags.size() == 0)
        return m_States == 0;
    for (uint32_t flag : flags) {
        if (m_States == 0) {
            if (flag != 0)
                return false;
        } else if ((m_States & flag) == 0) {
            return false;
        }
    }
    return true;
}

bool TStateHandler::IsAnyState(TStateFlags flags) const {
    for (uint32_t flag : flags)
        if (HasStates({flag}))
            return true;
    return false;
}

void TStateHandler::Assign(uint32_t newStates) {
    uint32_t oldStates = m_States;
    m_States = newStates;
    if (OnChange && oldStates != newStates)
        OnChange(this, oldStates, newStates);
}
