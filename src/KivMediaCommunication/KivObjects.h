#pragma once
// The runtime package's object bases and their owner list.
//
// TKivObjects is the list an object is created on: every object created with
// Create(Objects) joins it and is freed with it, and it carries two kinds of
// handler that observers register:
//   change handlers   fired with Sender = the member whose Change ran (outside
//                     BeginUpdate/EndUpdate), or the list's owner for Notify(false);
//   destroy handlers  fired with Sender = a member that leaves the list (freed,
//                     or removed), before it is gone.
// Handlers are compared by identity (object and member function); adding one
// twice keeps one entry, removing an absent one does nothing. A handler may
// add or remove handlers while it runs.
//
// Thread: the main thread, like everything the lists hold.

#include <cstdint>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"

class TKivObjects : public TObject {
public:
    // owner: not owned; the object this list belongs to (GetOwner).
    explicit TKivObjects(TObject* owner);
    // Frees the members that are still there (Notify(true)).
    ~TKivObjects() override;
    TKivObjects(const TKivObjects&) = delete;
    TKivObjects& operator=(const TKivObjects&) = delete;

    TObject* GetOwner() const { return m_Owner; }

    // Takes object into the list; the list frees it on Notify(true). An
    // object already in the list is not added twice.
    void Add(TObject* object);
    // Lets object go without freeing it; fires the destroy handlers for it.
    // An object not in the list is ignored. A package object let go this way
    // still names the list (GetObjects) and tells it again when it is freed,
    // so it must not outlive the list.
    void Remove(TObject* object);
    bool Contains(const TObject* object) const;
    int Count() const { return static_cast<int>(m_Objects.size()); }
    TObject* Get(int index) const { return m_Objects.at(static_cast<size_t>(index)); }

    // Registers a change and/or a destroy handler (an unassigned one is skipped).
    void Add(const TNotifyEvent& onChange, const TNotifyEvent& onDestroy);
    // Unregisters them; absent ones are ignored.
    void Remove(const TNotifyEvent& onChange, const TNotifyEvent& onDestroy);

    // A member changed: the change handlers run with Sender = member.
    void Changed(TObject* member);
    // Notify(false): the change handlers run with Sender = the owner.
    // Notify(true): frees every member, the last added first; each one fires
    // the destroy handlers as it leaves. Members added meanwhile go too. When
    // freeing a member raises, the others are still freed and the first
    // exception is passed on afterwards (the destructor writes it to the debug
    // log instead).
    void Notify(bool destroying);
    // For a list an object keeps of its own observers (fonts, sets and
    // collections that nodes follow): the owner goes, so the destroy handlers
    // run with Sender = the owner while it is still whole. Observers are
    // expected to unregister or forget the owner there.
    void OwnerDestroyed();
    bool IsDestroying() const { return m_Destroying; }

private:
    void Fire(std::vector<TNotifyEvent>& handlers, TObject* sender);

    TObject* m_Owner;
    std::vector<TObject*> m_Objects;
    std::vector<TNotifyEvent> m_ChangeHandlers;
    std::vector<TNotifyEvent> m_DestroyHandlers;
    bool m_Destroying = false;
};

// The part every runtime-package base shares: the list it was created on, a
// destroying flag, and nestable updates. Change() outside an update tells the
// list (its change handlers); the outermost EndUpdate calls Change() once.
class TKivObjectCore {
public:
    explicit TKivObjectCore(TKivObjects* objects) : m_Objects(objects) {}

    TKivObjects* GetObjects() const { return m_Objects; }
    // The owner of the list the object was created on (nullptr without one).
    TObject* GetObjectOwner() const { return m_Objects ? m_Objects->GetOwner() : nullptr; }
    bool IsDestroying() const { return m_Destroying; }
    int GetUpdateCount() const { return m_UpdateCount; }

protected:
    void Join(TObject* self);
    void Leave(TObject* self);
    void CoreChange(TObject* self);
    bool CoreEndUpdate();

    TKivObjects* m_Objects;
    int m_UpdateCount = 0;
    bool m_Destroying = false;
};

// Create(Objects): joins objects (when not nullptr) and is freed with it; a
// member freed on its own leaves the list first (its destroy handlers run).
// Free members with TObject::Free: BeforeDestruction leaves the list while the
// object is whole; after a plain delete the handlers see only what is left of
// it by then.
class TKivObject : public TObject, public TKivObjectCore {
public:
    explicit TKivObject(TKivObjects* objects);
    ~TKivObject() override;
    TKivObject(const TKivObject&) = delete;
    TKivObject& operator=(const TKivObject&) = delete;

    virtual void Change();
    virtual void BeginUpdate();
    virtual void EndUpdate();
    void BeforeDestruction() override;
};

class TKivPersistent : public TPersistent, public TKivObjectCore {
public:
    explicit TKivPersistent(TKivObjects* objects);
    ~TKivPersistent() override;
    TKivPersistent(const TKivPersistent&) = delete;
    TKivPersistent& operator=(const TKivPersistent&) = delete;

    virtual void Change();
    virtual void BeginUpdate();
    virtual void EndUpdate();
    void BeforeDestruction() override;
};

// A component of the package: owned by its owner component (the class
// library's model) and, when created on a TKivObjects list, a member of it.
class TKivComponent : public TComponent, public TKivObjectCore {
public:
    explicit TKivComponent(TKivObjects* objects);
    TKivComponent(TComponent* owner, TKivObjects* objects);
    ~TKivComponent() override;

    // Both the component's and the observer part's flag (either side may start).
    bool IsDestroying() const { return TComponent::IsDestroying() || TKivObjectCore::IsDestroying(); }

    virtual void Change();
    virtual void BeginUpdate();
    virtual void EndUpdate();
    void BeforeDestruction() override;
};

// The base of the package's windowed controls. The window itself comes from
// the windowing layer, which a descendant joins; this base carries the owner
// model and the observer list part.
class TKivCustomControl : public TComponent, public TKivObjectCore {
public:
    explicit TKivCustomControl(TKivObjects* objects);
    TKivCustomControl(TComponent* owner, TKivObjects* objects);
    ~TKivCustomControl() override;

    // Both the component's and the observer part's flag (either side may start).
    bool IsDestroying() const { return TComponent::IsDestroying() || TKivObjectCore::IsDestroying(); }

    virtual void Change();
    virtual void BeginUpdate();
    virtual void EndUpdate();
    void BeforeDestruction() override;
};
