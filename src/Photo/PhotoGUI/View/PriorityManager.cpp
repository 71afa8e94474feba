#include "Photo/PhotoGUI/View/PriorityManager.h"

#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/System/ThreadLevel.h"

TPriorityManager::TPriorityManager(int32_t priority) : m_NormalPriority(priority) {
    Apply(priority);
}

void TPriorityManager::Apply(int32_t level) {
    Platform::SetCurrentThreadLevel(level);
}

void TPriorityManager::Enter() {
    if (!m_Enabled)
        return;
    if (++m_Count != 1)
        return;
    // Lowered only when the thread may come back: see the unit's header.
    if (Platform::MayReturnToLevel(m_NormalPriority))
        Apply(ProductType() == 1 ? Lowest : Idle);
}

void TPriorityManager::Leave() {
    if (!m_Enabled)
        return;
    if (--m_Count == 0 && Platform::MayReturnToLevel(m_NormalPriority))
        Apply(m_NormalPriority);
}

void TPriorityManager::SetEnabled(bool value) {
    if (value == m_Enabled)
        return;
    m_Enabled = value;
    m_Count = 0;
    if (!value && Platform::MayReturnToLevel(m_NormalPriority))
        Apply(m_NormalPriority);
}

TPriorityManager& PriorityManager() {
    static TPriorityManager manager(TPriorityManager::AboveNormal);
    return manager;
}
