#include "Platform/Classes/Collection.h"

#include <algorithm>

#include "Platform/Classes/Format.h"

TCollectionItem::TCollectionItem(TCollection* collection) {
    SetCollection(collection);
}

TCollectionItem::~TCollectionItem() {
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    if (collection == m_Collection)
        return;
    if (m_Collection)
        m_Collection->RemoveItem(this);
    if (collection)
        collection->InsertItem(this);
}

int TCollectionItem::GetIndex() const {
    if (!m_Collection)
        return -1;
    const auto& items = m_Collection->m_Items;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
    int cur = GetIndex();
    if (cur < 0 || index == cur)
        return;
    auto& items = m_Collection->m_Items;
    index = std::clamp(index, 0, static_cast<int>(items.size()) - 1);
    items.erase(items.begin() + cur);
    items.insert(items.begin() + index, this);
    Changed(true);
}

std::string TCollectionItem::GetDisplayName() const {
    return ClassName();
}

TPersistent* TCollectionItem::GetOwner() const {
    return m_Collection;
}

void TCollectionItem::Changed(bool allItems) {
    if (m_Collection && m_Collection->m_UpdateCount == 0)
        m_Collection->Update(allItems ? nullptr : this);
}

TCollection::TCollection(TCollectionItemClass itemClass) : m_ItemClass(itemClass) {}

TCollection::~TCollection() {
    m_UpdateCount = 1;  // no Update calls into a collection that is going
    Clear();
}

TCollectionItem* TCollection::Add() {
    if (!m_ItemClass)
        throw EListError("Collection has no item class");
    TCollectionItem* item = m_ItemClass(this);
    if (item->m_Collection != this)
        item->SetCollection(this);
    Changed();
    return item;
}

TCollectionItem* TCollection::Insert(int index) {
    TCollectionItem* item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index) {
    TCollectionItem* item = GetItem(index);
    Notify(item, TCollectionNotification::cnDeleting);
    TObject::Free(item);
}

void TCollection::Clear() {
    if (m_Items.empty())
        return;
    BeginUpdate();
    while (!m_Items.empty()) {
        TCollectionItem* last = m_Items.back();
        Notify(last, TCollectionNotification::cnDeleting);
        TObject::Free(last);
    }
    EndUpdate();
}

TCollectionItem* TCollection::GetItem(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return m_Items[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(int id) const {
    for (TCollectionItem* item : m_Items)
        if (item->m_ID == id)
            return item;
    return nullptr;
}

void TCollection::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TCollection*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem* item : other->m_Items) Add()->Assign(item);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::BeginUpdate() {
    ++m_UpdateCount;
}

void TCollection::EndUpdate() {
    if (m_UpdateCount <= 0)
        return;
    if (--m_UpdateCount == 0)
        Changed();
}

void TCollection::Changed() {
    if (m_UpdateCount == 0)
        Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::InsertItem(TCollectionItem* item) {
    m_Items.push_back(item);
    item->m_Collection = this;
    item->m_ID = m_NextID++;
    Notify(item, TCollectionNotification::cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
    auto it = std::find(m_Items.begin(), m_Items.end(), item);
    if (it != m_Items.end())
        m_Items.erase(it);
    item->m_Collection = nullptr;
    Changed();
}
