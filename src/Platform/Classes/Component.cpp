#include "Platform/Classes/Component.h"

#include <algorithm>
#include <exception>

#include "Platform/Classes/Format.h"
#include "Platform/Text/TextUtils.h"

void TPersistent::Assign(TPersistent* source) {
    if (source) {
        source->AssignTo(this);
        return;
    }
    AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) {
    std::string sourceName = dest == this ? std::string("nil") : ClassName();
    throw EConvertError("Cannot assign a " + sourceName + " to a " + dest->ClassName());
}

TComponent::TComponent(TComponent* owner) {
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Reached without Free (a plain delete): finish what BeforeDestruction does.
    try {
        StartDestroying();
        DestroyComponents();
    } catch (...) {
        // A destructor cannot pass it on; every owned component that could go is gone.
    }
    // Tell those that asked; each forgets us.
    while (!m_FreeNotifies.empty()) {
        TComponent* other = m_FreeNotifies.back();
        m_FreeNotifies.pop_back();
        auto& theirs = other->m_FreeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        // One that is going itself no longer cares (and may be half gone).
        if (!other->IsDestroying())
            other->Notification(this, TOperation::opRemove);
    }
    if (m_Owner)
        m_Owner->RemoveComponent(this);
}

void TComponent::StartDestroying() {
    if (IsDestroying())
        return;
    m_State |= csDestroying;
    Destroying();
}

void TComponent::BeforeDestruction() {
    StartDestroying();
    DestroyComponents();
}

void TComponent::Destroying() {}

TComponent* TComponent::GetComponent(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return m_Components[static_cast<size_t>(index)];
}

int TComponent::GetComponentIndex() const {
    if (!m_Owner)
        return -1;
    const auto& list = m_Owner->m_Components;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

namespace {
bool IsIdentifier(const std::string& name) {
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}
}  // namespace

void TComponent::SetName(const std::string& name) {
    if (name == m_Name)
        return;
    if (!name.empty() && !IsIdentifier(name))
        throw EComponentError(Format("'%s' is not a valid component name", {name}));
    if (m_Owner)
        m_Owner->ValidateRename(this, m_Name, name);
    else
        ValidateRename(nullptr, m_Name, name);
    m_Name = name;
}

void TComponent::ValidateRename(TComponent* component, const std::string& curName,
                                const std::string& newName) {
    if (!component || newName.empty() || SameText(curName, newName))
        return;
    TComponent* existing = FindComponent(newName);
    if (existing && existing != component)
        throw EComponentError(Format("A component named %s already exists", {newName}));
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty())
        return nullptr;
    for (TComponent* c : m_Components)
        if (SameText(c->m_Name, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->m_Owner == this)
        return;
    if (!component->m_Name.empty())
        ValidateRename(component, "", component->m_Name);
    if (component->m_Owner)
        component->m_Owner->RemoveComponent(component);
    Insert(component);
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->m_Owner != this)
        return;
    if (!IsDestroying())
        Notification(component, TOperation::opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component) {
    m_Components.push_back(component);
    component->m_Owner = this;
}

void TComponent::Remove(TComponent* component) {
    auto it = std::find(m_Components.begin(), m_Components.end(), component);
    if (it != m_Components.end())
        m_Components.erase(it);
    component->m_Owner = nullptr;
}

void TComponent::DestroyComponents() {
    std::exception_ptr first;
    while (!m_Components.empty()) {
        TComponent* last = m_Components.back();
        Remove(last);
        try {
            TObject::Free(last);
        } catch (...) {
            // One component that refuses to go does not keep the others alive.
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this)
        return;
    if (std::find(m_FreeNotifies.begin(), m_FreeNotifies.end(), component) == m_FreeNotifies.end())
        m_FreeNotifies.push_back(component);
    auto& theirs = component->m_FreeNotifies;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end())
        theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component)
        return;
    RemoveNotification(component);
    component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component) {
    m_FreeNotifies.erase(std::remove(m_FreeNotifies.begin(), m_FreeNotifies.end(), component),
                         m_FreeNotifies.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove && component)
        RemoveNotification(component);
}
