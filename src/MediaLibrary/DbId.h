#pragma once
// Item identifiers: every position a browser can stand on in a media database
// (the root, a view, a group inside a view, a file inside a group) is a TDbId
// value, and TDbIdList carries sets of them.
//
// Shapes (an id is "set" when it is not -1; 0 is set and marks the position
// before the first child of its level):
//   root  ViewId -1, GroupId -1, FileId -1
//   view  ViewId set, GroupId -1, FileId -1
//   group ViewId and GroupId set, FileId -1
//   file  all three set
// Any other combination is ill-formed.
//
// TDbId is 32 bytes: the two texts live in one shared, reference-counted block
// (copy-on-write), because the databases and list views copy ids by the
// thousand. Copies are independent values; a TDbId belongs to one thread at a
// time, while copies of it may travel to other threads.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class TDbId {
public:
    TDbId() = default;
    TDbId(int32_t viewId, int32_t groupId, int32_t fileId, uint8_t kind = 0)
        : ViewId(viewId), GroupId(groupId), FileId(fileId), Kind(kind) {}
    TDbId(const TDbId& other) noexcept;
    TDbId(TDbId&& other) noexcept : TDbId() { Swap(other); }
    TDbId& operator=(const TDbId& other) noexcept;
    TDbId& operator=(TDbId&& other) noexcept;
    ~TDbId() { Release(); }

    int32_t ViewId = -1;   // view (browse kind); the database defines the numbers; 7 favourite lists
    int32_t GroupId = -1;  // folder, album, favourite list ... inside the view
    int32_t FileId = -1;   // file row inside the group (view 7: the favourite entry)
    int32_t Number = 0;    // for example the colour number of a colour list
    int32_t Flags = 0;     // display flags of a file entry, set by the collection model
    uint8_t Kind = 0;      // item type, set by the issuing database

    const std::string& Name() const;
    const std::string& SortKey() const;
    void SetName(std::string name);
    void SetSortKey(std::string sortKey);

    // ViewId, GroupId, FileId := -1, Name := '', Kind := 0, Flags := 0; the sort
    // key and Number keep their values.
    void Clear();
    // Sets the three ids and Kind, Flags := 0; the texts and Number stay.
    void Make(int32_t viewId, int32_t groupId, int32_t fileId, uint8_t kind);

    bool IsRoot() const { return ViewId == -1 && GroupId == -1 && FileId == -1; }
    bool IsView() const { return ViewId != -1 && GroupId == -1 && FileId == -1; }
    bool IsGroup() const { return ViewId != -1 && GroupId != -1 && FileId == -1; }
    bool IsFile() const { return ViewId != -1 && GroupId != -1 && FileId != -1; }
    bool IsValid() const { return IsView() || IsGroup() || IsFile(); }
    bool IsFileOfKind() const { return IsFile() && Kind >= 2 && Kind <= 4; }
    bool IsKind4() const { return Kind == 4; }

    // Raises Exception "IsBeforeFirst: ViewId = 0" for view 0 and
    // "IsBeforeFirst: Illegal DbId" for the root or an ill-formed id.
    bool IsBeforeFirst() const;
    // Dest := this with Number 0, positioned before the first child: a view gets
    // GroupId 0, a group FileId 0. Raises "BeforeFirst: Root not allowed" and
    // "BeforeFirst: File not allowed" (also for ill-formed ids).
    void BeforeFirst(TDbId& dest) const;

    // Comparisons look at ids (and Flags) only, never at texts, Number or Kind.
    static bool SameViewId(const TDbId& a, const TDbId& b) { return a.ViewId == b.ViewId; }
    static bool SameGroup(const TDbId& a, const TDbId& b) {
        return a.ViewId == b.ViewId && a.GroupId == b.GroupId;
    }
    static bool SameIds(const TDbId& a, const TDbId& b) { return SameGroup(a, b) && a.FileId == b.FileId; }
    static bool SameIdsAndFlags(const TDbId& a, const TDbId& b) {
        return SameIds(a, b) && a.Flags == b.Flags;
    }

private:
    struct TTexts {
        std::atomic<int> Refs{1};
        std::string Name;
        std::string SortKey;
    };
    void Swap(TDbId& other) noexcept;
    void Release() noexcept;
    TTexts& Own();

    TTexts* m_Texts = nullptr;  // nullptr: both texts empty
};

static_assert(sizeof(TDbId) == 32, "TDbId is copied by the thousand; keep it at 32 bytes");

using TDbIdArray = std::vector<TDbId>;

// Name by character class: names beginning with letters (and every character
// from U+00C0 on) first, then digits, then other characters in a fixed order;
// names of one class case-insensitively. An empty name sorts after every other,
// and two empty names are equal.
int CompareNames(const std::string& a, const std::string& b);
// Natural order: runs of digits compare by value (Track 2 before Track 10),
// other characters case-insensitively; equal walks end by length difference.
int CompareNatural(const std::string& a, const std::string& b);

// A growable list of ids: Items' length is the capacity, Count the items in use.
// The list owns copies of the records.
class TDbIdList {
public:
    TDbIdList() = default;

    // Growth: when full, the capacity becomes Count * 2 + 1 below 10000 items and
    // Count + 20000 from there on.
    void Add(const TDbId& id);
    void AddItem(int32_t viewId, int32_t groupId, int32_t fileId, const std::string& name,
                 const std::string& sortKey, int32_t number, uint8_t kind);
    void AddItem(int32_t viewId, int32_t groupId, int32_t fileId, const std::string& name,
                 const std::string& sortKey, int32_t number, int32_t flags, uint8_t kind);
    // Ignored unless 0 <= index < Count.
    void Delete(int index);
    void Clear() { SetCapacity(0); }
    void SetCapacity(int capacity);
    int Capacity() const { return static_cast<int>(m_Items.size()); }
    int Count() const { return m_Count; }
    // index must lie in 0..Count-1 (raises EListError otherwise).
    void GetItem(int index, TDbId& id) const;
    const TDbId& operator[](int index) const;
    TDbId& operator[](int index);
    const TDbIdArray& Items() const { return m_Items; }

    // First index whose ids (and, withFlags, Flags) equal id's; -1 when none.
    int IndexOf(const TDbId& id, bool withFlags) const;
    int IndexOfFileId(int32_t fileId) const;
    int IndexOfGroupId(int32_t groupId) const;
    int IndexOfViewId(int32_t viewId) const;
    // First index with id's ViewId and GroupId.
    int IndexOfGroup(const TDbId& id) const;

    // A non-empty source replaces the items; an empty one leaves them.
    void Assign(const TDbIdList& source);

    // Stable ascending sorts; each leaves the capacity at Count.
    void SortByName();
    void SortBySortKey();
    void SortBySortKeyNatural();
    void SortByNumber();
    void SortBySortKeyAndName();
    void SortBySortKeyNameAndFileId();
    void SortByNameSortKeyAndFileId();

private:
    template <class Compare>
    void SortWith(Compare compare);
    void Grow();

    TDbIdArray m_Items;
    int m_Count = 0;
};
