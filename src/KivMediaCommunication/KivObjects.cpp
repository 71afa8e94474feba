#include "KivMediaCommunication/KivObjects.h"

#include <algorithm>
#include <exception>

#include "KivMediaCommunication/KivUtils.h"

// ------------------------------------------------------------- TKivObjects

TKivObjects::TKivObjects(TObject* owner) : m_Owner(owner) {}

TKivObjects::~TKivObjects() {
    try {
        Notify(true);
    } catch (const std::exception& e) {
        // A destructor cannot pass it on; the members are gone as far as they could go.
        DWriteLn(this, "Destroy: %s", {e.what()});
    }
    m_ChangeHandlers.clear();
    m_DestroyHandlers.clear();
}

void TKivObjects::Add(TObject* object) {
    if (!object || Contains(object))
        return;
    m_Objects.push_back(object);
}

void TKivObjects::Remove(TObject* object) {
    auto it = std::find(m_Objects.begin(), m_Objects.end(), object);
    if (it == m_Objects.end())
        return;
    m_Objects.erase(it);
    Fire(m_DestroyHandlers, object);
}

bool TKivObjects::Contains(const TObject* object) const {
    return std::find(m_Objects.begin(), m_Objects.end(), object) != m_Objects.end();
}

void TKivObjects::Add(const TNotifyEvent& onChange, const TNotifyEvent& onDestroy) {
    auto addTo = [](std::vector<TNotifyEvent>& list, const TNotifyEvent& e) {
        if (e && std::find(list.begin(), list.end(), e) == list.end())
            list.push_back(e);
    };
    addTo(m_ChangeHandlers, onChange);
    addTo(m_DestroyHandlers, onDestroy);
}

void TKivObjects::Remove(const TNotifyEvent& onChange, const TNotifyEvent& onDestroy) {
    auto removeFrom = [](std::vector<TNotifyEvent>& list, const TNotifyEvent& e) {
        if (!e)
            return;
        auto it = std::find(list.begin(), list.end(), e);
        if (it != list.end())
            list.erase(it);
    };
    removeFrom(m_ChangeHandlers, onChange);
    removeFrom(m_DestroyHandlers, onDestroy);
}

void TKivObjects::Fire(std::vector<TNotifyEvent>& handlers, TObject* sender) {
    // A handler may add or remove handlers: run over a snapshot, skipping
    // those removed meanwhile.
    std::vector<TNotifyEvent> snapshot = handlers;
    for (const TNotifyEvent& handler : snapshot) {
        if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
            continue;
        handler(sender);
    }
}

void TKivObjects::Changed(TObject* member) {
    Fire(m_ChangeHandlers, member);
}

void TKivObjects::Notify(bool destroying) {
    if (!destroying) {
        Fire(m_ChangeHandlers, m_Owner);
        return;
    }
    bool wasDestroying = m_Destroying;
    m_Destroying = true;
    std::exception_ptr first;
    while (!m_Objects.empty()) {
        TObject* last = m_Objects.back();
        // Leaves first (telling the destroy handlers while it is whole), so that
        // its own destructor finds nothing left to remove. One member that
        // refuses to go does not keep the others alive.
        try {
            Remove(last);
            TObject::Free(last);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    m_Destroying = wasDestroying;
    if (first)
        std::rethrow_exception(first);
}

void TKivObjects::OwnerDestroyed() {
    Fire(m_DestroyHandlers, m_Owner);
}

// ---------------------------------------------------------- TKivObjectCore

void TKivObjectCore::Join(TObject* self) {
    if (m_Objects)
        m_Objects->Add(self);
}

void TKivObjectCore::Leave(TObject* self) {
    m_Destroying = true;
    if (m_Objects)
        m_Objects->Remove(self);
}

void TKivObjectCore::CoreChange(TObject* self) {
    if (m_UpdateCount == 0 && m_Objects)
        m_Objects->Changed(self);
}

bool TKivObjectCore::CoreEndUpdate() {
    if (m_UpdateCount <= 0)
        return false;
    return --m_UpdateCount == 0;
}

// ---------------------------------------------------------- the four bases

TKivObject::TKivObject(TKivObjects* objects) : TKivObjectCore(objects) {
    Join(this);
}
TKivObject::~TKivObject() {
    Leave(this);
}
void TKivObject::BeforeDestruction() {
    Leave(this);
}
void TKivObject::Change() {
    CoreChange(this);
}
void TKivObject::BeginUpdate() {
    ++m_UpdateCount;
}
void TKivObject::EndUpdate() {
    if (CoreEndUpdate())
        Change();
}

TKivPersistent::TKivPersistent(TKivObjects* objects) : TKivObjectCore(objects) {
    Join(this);
}
TKivPersistent::~TKivPersistent() {
    Leave(this);
}
void TKivPersistent::BeforeDestruction() {
    Leave(this);
}
void TKivPersistent::Change() {
    CoreChange(this);
}
void TKivPersistent::BeginUpdate() {
    ++m_UpdateCount;
}
void TKivPersistent::EndUpdate() {
    if (CoreEndUpdate())
        Change();
}

TKivComponent::TKivComponent(TKivObjects* objects) : TKivComponent(nullptr, objects) {}
TKivComponent::TKivComponent(TComponent* owner, TKivObjects* objects)
    : TComponent(owner), TKivObjectCore(objects) {
    Join(this);
}
TKivComponent::~TKivComponent() {
    Leave(this);
}
void TKivComponent::BeforeDestruction() {
    Leave(this);
    TComponent::BeforeDestruction();
}
void TKivComponent::Change() {
    CoreChange(this);
}
void TKivComponent::BeginUpdate() {
    ++m_UpdateCount;
}
void TKivComponent::EndUpdate() {
    if (CoreEndUpdate())
        Change();
}

TKivCustomControl::TKivCustomControl(TKivObjects* objects) : TKivCustomControl(nullptr, objects) {}
TKivCustomControl::TKivCustomControl(TComponent* owner, TKivObjects* objects)
    : TComponent(owner), TKivObjectCore(objects) {
    Join(this);
}
TKivCustomControl::~TKivCustomControl() {
    Leave(this);
}
void TKivCustomControl::BeforeDestruction() {
    Leave(this);
    TComponent::BeforeDestruction();
}
void TKivCustomControl::Change() {
    CoreChange(this);
}
void TKivCustomControl::BeginUpdate() {
    ++m_UpdateCount;
}
void TKivCustomControl::EndUpdate() {
    if (CoreEndUpdate())
        Change();
}
