#pragma once
// The class library's TList: an ordered list of untyped pointers. It owns
// nothing; descendants that own their items override Notify (called with
// lnDeleted for every item that leaves the list, including by Clear) and call
// Clear in their own destructor (the base destructor no longer reaches their
// Notify).

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Object.h"

enum class TListNotification { lnAdded, lnExtracted, lnDeleted };

// Answers < 0, 0 or > 0 like the class library's TListSortCompare.
using TListSortCompare = std::function<int(void* item1, void* item2)>;

class TList : public TObject {
public:
    TList() = default;
    ~TList() override;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Add(void* item);
    void Insert(int index, void* item);
    // Raises EListError "List index out of bounds (%d)" for a bad index.
    void Delete(int index);
    // Removes the first occurrence; answers its former index or -1.
    int Remove(void* item);
    // Removes the first occurrence without lnDeleted (lnExtracted instead).
    void* Extract(void* item);
    void Clear();
    int IndexOf(const void* item) const;
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    // Removes nullptr entries.
    void Pack();
    // Stable merge sort, safe against inconsistent comparisons.
    void Sort(const TListSortCompare& compare);

    int Count() const { return static_cast<int>(m_Items.size()); }
    // Raises EListError for a bad index.
    void* Get(int index) const;
    void Put(int index, void* item);
    void* operator[](int index) const { return Get(index); }
    void* First() const { return Get(0); }
    void* Last() const { return Get(Count() - 1); }
    int Capacity() const { return static_cast<int>(m_Items.capacity()); }
    // Reserves at most 65536 entries ahead; below Count raises EListError.
    void SetCapacity(int capacity);
    // Grows or shrinks to count entries; new entries are nullptr.
    void SetCount(int count);

    // The items in order, for loops and algorithms.
    const std::vector<void*>& List() const { return m_Items; }

protected:
    virtual void Notify(void* /*item*/, TListNotification /*action*/) {}

private:
    void CheckIndex(int index) const;
    std::vector<void*> m_Items;
};

// The pointer-list sort shared by TList, TStringList and SortPointerArray: a
// stable merge sort that stays within the array whatever compare answers.
template <class T, class Compare>
void MergeSortPointers(std::vector<T>& items, Compare compare) {
    size_t n = items.size();
    if (n < 2)
        return;
    std::vector<T> buffer(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = lo + width < n ? lo + width : n;
            size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buffer[k++] = compare(items[j], items[i]) < 0 ? items[j++] : items[i++];
            while (i < mid) buffer[k++] = items[i++];
            while (j < hi) buffer[k++] = items[j++];
        }
        items.swap(buffer);
    }
}
