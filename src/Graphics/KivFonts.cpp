#include "Graphics/KivFonts.h"

#include <algorithm>

#include "Graphics/KivSetParent.h"
#include "KivMediaCommunication/KivException.h"

TKivFonts::TKivFonts(TComponent* owner, TKivObjects* objects) : TKivComponent(owner, objects) {}

TKivFonts::~TKivFonts() {
    if (!m_Destroyed)
        TKivFonts::BeforeDestruction();
}

void TKivFonts::BeforeDestruction() {
    if (m_Destroyed)
        return;
    m_Destroyed = true;
    SetParent(nullptr);
    for (auto& entry : m_Entries)
        if (entry.second)
            entry.second->GetObservers().Remove(TNotifyEvent(), FontDestroyedHandler());
    m_Entries.clear();
    m_Observers.OwnerDestroyed();
    TKivComponent::BeforeDestruction();
}

void TKivFonts::Change() {
    TKivComponent::Change();
    if (GetUpdateCount() == 0 && !m_Destroyed)
        m_Observers.Notify(false);
}

void TKivFonts::Follow(TKivFont* font) {
    if (font)
        font->GetObservers().Add(TNotifyEvent(), FontDestroyedHandler());
}

void TKivFonts::Unfollow(TKivFont* font) {
    // Another entry may hold the same font; keep following it then.
    if (!font)
        return;
    int uses = 0;
    for (const auto& entry : m_Entries)
        if (entry.second == font)
            ++uses;
    if (uses <= 1)
        font->GetObservers().Remove(TNotifyEvent(), FontDestroyedHandler());
}

TKivFont* TKivFonts::Font(int32_t key) const {
    for (const auto& entry : m_Entries)
        if (entry.first == key)
            return entry.second;
    return m_Parent ? m_Parent->Font(key) : nullptr;
}

bool TKivFonts::Contains(int32_t key) const {
    return std::any_of(m_Entries.begin(), m_Entries.end(), [key](const auto& e) { return e.first == key; });
}

void TKivFonts::SetFont(int32_t key, TKivFont* font) {
    for (auto& entry : m_Entries)
        if (entry.first == key) {
            if (entry.second == font)
                return;
            Unfollow(entry.second);
            entry.second = font;
            Follow(font);
            Change();
            return;
        }
    m_Entries.emplace_back(key, font);
    Follow(font);
    Change();
}

void TKivFonts::Clear() {
    if (m_Entries.empty())
        return;
    auto entries = std::move(m_Entries);
    m_Entries.clear();
    for (auto& entry : entries)
        if (entry.second)
            entry.second->GetObservers().Remove(TNotifyEvent(), FontDestroyedHandler());
    Change();
}

void TKivFonts::FontDestroyed(TObject* sender) {
    bool changed = false;
    for (auto& entry : m_Entries)
        if (entry.second == sender) {
            entry.second = nullptr;
            changed = true;
        }
    if (changed)
        Change();
}

void TKivFonts::Assign(TPersistent* source) {
    if (auto* fonts = dynamic_cast<TKivFonts*>(source)) {
        if (fonts == this)
            return;
        BeginUpdate();
        SetParent(fonts->m_Parent);
        Clear();
        for (const auto& entry : fonts->m_Entries) {
            m_Entries.push_back(entry);
            Follow(entry.second);
        }
        Change();
        EndUpdate();
        return;
    }
    TKivComponent::Assign(source);
}

void TKivFonts::SetParent(TKivFonts* value) {
    LinkSetParent(this, m_Parent, value, TNotifyEvent::Bind(this, &TKivFonts::ParentChanged),
                  TNotifyEvent::Bind(this, &TKivFonts::ParentDestroyed));
}

void TKivFonts::ParentChanged(TObject*) {
    Change();
}

void TKivFonts::ParentDestroyed(TObject*) {
    m_Parent = nullptr;
    Change();
}
