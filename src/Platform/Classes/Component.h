#pragma once
// The class library's persistent objects and components.
//
// Ownership: a component created with an owner belongs to it. The owner frees
// the components it owns when it goes, the last inserted first (the reverse of
// creation order), so later components, which may refer to earlier ones, go
// first. A component freed before its owner removes itself from the owner's
// list. Create components with new and free them with TObject::Free (or let
// their owner do it); a plain delete also works, but then BeforeDestruction has
// not run and the owned components are freed from the base destructor, after
// the descendant's own members are gone.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Object.h"

// An object that can copy its state from another (Assign).
class TPersistent : public TObject {
public:
    // Copies source's state into this object. The default asks source to
    // AssignTo this; when neither knows the other, raises EConvertError
    // "Cannot assign a <source class> to a <this class>".
    virtual void Assign(TPersistent* source);

    // The object that owns this one in the class library's naming sense.
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* dest);
};

enum class TOperation { opInsert, opRemove };

// Bits of TComponent::GetComponentState.
enum TComponentStateFlag : unsigned { csLoading = 1, csDestroying = 2, csDesigning = 4 };

class TComponent : public TPersistent {
public:
    // owner: the component that will free this one, or nullptr.
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* GetOwner() const override { return m_Owner; }
    TComponent* Owner() const { return m_Owner; }

    int ComponentCount() const { return static_cast<int>(m_Components.size()); }
    // Raises EListError for a bad index.
    TComponent* GetComponent(int index) const;
    const std::vector<TComponent*>& Components() const { return m_Components; }
    int GetComponentIndex() const;

    const std::string& GetName() const { return m_Name; }
    // Raises EComponentError when the owner already has a component of that
    // name (compared without regard to ASCII case) or the name is not an
    // identifier. An empty name is always allowed.
    virtual void SetName(const std::string& name);
    // The owned component of that name (ASCII case ignored), or nullptr.
    TComponent* FindComponent(const std::string& name) const;

    intptr_t GetTag() const { return m_Tag; }
    void SetTag(intptr_t tag) { m_Tag = tag; }

    unsigned GetComponentState() const { return m_State; }
    bool IsDestroying() const { return (m_State & csDestroying) != 0; }

    // Takes component over from its current owner (if any).
    void InsertComponent(TComponent* component);
    // Gives component up without freeing it; it has no owner afterwards.
    void RemoveComponent(TComponent* component);
    // Frees every owned component, the last inserted first. When freeing one
    // raises, the rest are still freed and the first exception is passed on.
    void DestroyComponents();

    // Asks component to be told (Notification(this, opRemove)) when this
    // component goes, though it does not own it. Mutual: this one is told too.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Sets csDestroying, calls Destroying and frees the owned components
    // while this object is still whole.
    void BeforeDestruction() override;

protected:
    // Called on the owner when a component is inserted or removed, and on
    // every component that asked FreeNotification when one goes. A component
    // being freed is passed while it is going: compare it, do not call it.
    virtual void Notification(TComponent* component, TOperation operation);
    // Called once when destruction starts.
    virtual void Destroying();
    // Descendants that keep state in the name check (e.g. forms) override it.
    virtual void ValidateRename(TComponent* component, const std::string& curName,
                                const std::string& newName);

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void RemoveNotification(TComponent* component);
    void StartDestroying();

    TComponent* m_Owner = nullptr;
    std::vector<TComponent*> m_Components;
    std::vector<TComponent*> m_FreeNotifies;
    std::string m_Name;
    intptr_t m_Tag = 0;
    unsigned m_State = 0;
};
