#include "Platform/Classes/List.h"

#include <algorithm>

#include "Platform/Classes/Format.h"

TList::~TList() {
    Clear();
}

void TList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
}

int TList::Add(void* item) {
    m_Items.push_back(item);
    if (item)
        Notify(item, TListNotification::lnAdded);
    return Count() - 1;
}

void TList::Insert(int index, void* item) {
    if (index < 0 || index > Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    m_Items.insert(m_Items.begin() + index, item);
    if (item)
        Notify(item, TListNotification::lnAdded);
}

void TList::Delete(int index) {
    CheckIndex(index);
    void* item = m_Items[static_cast<size_t>(index)];
    m_Items.erase(m_Items.begin() + index);
    if (item)
        Notify(item, TListNotification::lnDeleted);
}

int TList::Remove(void* item) {
    int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void* TList::Extract(void* item) {
    int index = IndexOf(item);
    if (index < 0)
        return nullptr;
    m_Items.erase(m_Items.begin() + index);
    if (item)
        Notify(item, TListNotification::lnExtracted);
    return item;
}

void TList::Clear() {
    // Notify may free the item, so each leaves the list before it is told.
    while (!m_Items.empty()) {
        void* item = m_Items.back();
        m_Items.pop_back();
        if (item)
            Notify(item, TListNotification::lnDeleted);
    }
    m_Items.shrink_to_fit();
}

int TList::IndexOf(const void* item) const {
    auto it = std::find(m_Items.begin(), m_Items.end(), item);
    return it == m_Items.end() ? -1 : static_cast<int>(it - m_Items.begin());
}

void TList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(m_Items[static_cast<size_t>(index1)], m_Items[static_cast<size_t>(index2)]);
}

void TList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    void* item = m_Items[static_cast<size_t>(curIndex)];
    m_Items.erase(m_Items.begin() + curIndex);
    m_Items.insert(m_Items.begin() + newIndex, item);
}

void TList::Pack() {
    m_Items.erase(std::remove(m_Items.begin(), m_Items.end(), nullptr), m_Items.end());
}

void TList::Sort(const TListSortCompare& compare) {
    MergeSortPointers(m_Items, compare);
}

void* TList::Get(int index) const {
    CheckIndex(index);
    return m_Items[static_cast<size_t>(index)];
}

void TList::Put(int index, void* item) {
    CheckIndex(index);
    void* old = m_Items[static_cast<size_t>(index)];
    if (old == item)
        return;
    m_Items[static_cast<size_t>(index)] = item;
    if (old)
        Notify(old, TListNotification::lnDeleted);
    if (item)
        Notify(item, TListNotification::lnAdded);
}

void TList::SetCapacity(int capacity) {
    if (capacity < Count())
        throw EListError(Format("List capacity out of bounds (%d)", {capacity}));
    // Capacities may come from outside data; reserve a bounded amount and let
    // the list grow as items really arrive.
    m_Items.reserve(static_cast<size_t>(std::min(capacity, 65536)));
}

void TList::SetCount(int count) {
    if (count < 0)
        throw EListError(Format("List count out of bounds (%d)", {count}));
    while (Count() > count) Delete(Count() - 1);
    m_Items.resize(static_cast<size_t>(count), nullptr);
}
