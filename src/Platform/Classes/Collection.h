#pragma once
// The class library's collections: a TCollection owns its TCollectionItems and
// frees them when it is cleared or freed; an item freed on its own leaves its
// collection first. A TOwnedCollection also knows the persistent object that
// holds it (a client for its command table, for example).

#include <string>
#include <vector>

#include "Platform/Classes/Component.h"

class TCollection;

class TCollectionItem : public TPersistent {
public:
    // Joins collection (when not nullptr) at its end.
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    TCollection* GetCollection() const { return m_Collection; }
    // Moves the item to another collection (nullptr: to none).
    void SetCollection(TCollection* collection);
    // Position in the collection, -1 when in none.
    int GetIndex() const;
    // Moves the item within its collection.
    virtual void SetIndex(int index);
    // A number unique within the collection for the collection's life.
    int GetID() const { return m_ID; }
    virtual std::string GetDisplayName() const;
    TPersistent* GetOwner() const override;

protected:
    // Tells the collection that this item changed (all items when allItems).
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* m_Collection = nullptr;
    int m_ID = 0;
};

// Creates one item of a collection's item class in the given collection.
using TCollectionItemClass = TCollectionItem* (*)(TCollection* collection);

// The factory of item class T, for TCollection's constructor.
template <class T>
TCollectionItem* CollectionItemClassOf(TCollection* collection) {
    return new T(collection);
}

enum class TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
public:
    explicit TCollection(TCollectionItemClass itemClass);
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    // A new item of the item class at the end.
    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    // Frees the item at index; raises EListError for a bad index.
    void Delete(int index);
    // Frees all items, the last first.
    void Clear();
    int Count() const { return static_cast<int>(m_Items.size()); }
    // Raises EListError for a bad index.
    TCollectionItem* GetItem(int index) const;
    template <class T>
    T* ItemAs(int index) const {
        return static_cast<T*>(GetItem(index));
    }
    TCollectionItem* FindItemID(int id) const;
    TCollectionItemClass ItemClass() const { return m_ItemClass; }

    // Clears this collection and creates as many items of the item class,
    // each assigned from the source's item (source must be a TCollection).
    void Assign(TPersistent* source) override;

    void BeginUpdate();
    void EndUpdate();
    int GetUpdateCount() const { return m_UpdateCount; }

protected:
    // Called when item changed (nullptr: the collection as a whole), unless
    // updates are held; EndUpdate calls Update(nullptr).
    virtual void Update(TCollectionItem* item);
    virtual void Notify(TCollectionItem* item, TCollectionNotification action);
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);

    TCollectionItemClass m_ItemClass;
    std::vector<TCollectionItem*> m_Items;
    int m_NextID = 0;
    int m_UpdateCount = 0;
};

class TOwnedCollection : public TCollection {
public:
    // owner: not owned; the object that holds the collection.
    TOwnedCollection(TPersistent* owner, TCollectionItemClass itemClass)
        : TCollection(itemClass), m_Owner(owner) {}

    TPersistent* GetOwner() const override { return m_Owner; }

private:
    TPersistent* m_Owner;
};
