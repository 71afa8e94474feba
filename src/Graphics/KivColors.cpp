#include "Graphics/KivColors.h"

#include <algorithm>

#include "Graphics/KivSetParent.h"
#include "KivMediaCommunication/KivException.h"

// ---- TKivColors ----

TKivColors::TKivColors(TComponent* owner, TKivObjects* objects) : TKivComponent(owner, objects) {}

TKivColors::~TKivColors() {
    if (!m_Destroyed)
        TKivColors::BeforeDestruction();
}

void TKivColors::BeforeDestruction() {
    if (m_Destroyed)
        return;
    m_Destroyed = true;
    SetParent(nullptr);
    m_Entries.clear();
    m_Observers.OwnerDestroyed();
    TKivComponent::BeforeDestruction();
}

void TKivColors::Change() {
    TKivComponent::Change();
    if (GetUpdateCount() == 0 && !m_Destroyed)
        m_Observers.Notify(false);
}

uint32_t TKivColors::Color(int32_t key) const {
    for (const auto& entry : m_Entries)
        if (entry.first == key)
            return entry.second;
    return m_Parent ? m_Parent->Color(key) : 0;
}

bool TKivColors::Contains(int32_t key) const {
    return std::any_of(m_Entries.begin(), m_Entries.end(), [key](const auto& e) { return e.first == key; });
}

void TKivColors::SetColor(int32_t key, uint32_t color) {
    for (auto& entry : m_Entries)
        if (entry.first == key) {
            if (entry.second == color)
                return;
            entry.second = color;
            Change();
            return;
        }
    m_Entries.emplace_back(key, color);
    Change();
}

void TKivColors::Clear() {
    if (m_Entries.empty())
        return;
    m_Entries.clear();
    Change();
}

void TKivColors::Assign(TPersistent* source) {
    if (auto* colors = dynamic_cast<TKivColors*>(source)) {
        if (colors == this)
            return;
        BeginUpdate();
        SetParent(colors->m_Parent);
        m_Entries = colors->m_Entries;
        Change();
        EndUpdate();
        return;
    }
    TKivComponent::Assign(source);
}

void TKivColors::SetParent(TKivColors* value) {
    LinkSetParent(this, m_Parent, value, TNotifyEvent::Bind(this, &TKivColors::ParentChanged),
                  TNotifyEvent::Bind(this, &TKivColors::ParentDestroyed));
}

void TKivColors::ParentChanged(TObject*) {
    Change();
}

void TKivColors::ParentDestroyed(TObject*) {
    m_Parent = nullptr;
    Change();
}
