#include "MediaLibrary/DbId.h"

#include <utility>

#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Format.h"
#include "Platform/Classes/List.h"
#include "Platform/Text/TextUtils.h"

namespace {

const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

// The first character of a UTF-8 text as a code point (a bad sequence gives
// its first byte).
uint32_t FirstCodePoint(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    uint32_t c = p[0];
    if (c < 0x80 || n < 2)
        return c;
    if ((c & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80)
        return ((c & 0x1F) << 6) | (p[1] & 0x3F);
    if ((c & 0xF0) == 0xE0 && n >= 3)
        return ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if ((c & 0xF8) == 0xF0 && n >= 4)
        return 0x10000;  // beyond the BMP: a letter of some script
    return c;
}

// The class of a name's first character: 0 letters (and everything from 192
// up), 1..10 digits, then the other characters in the order of their codes.
int CharClass(uint32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192)
        return 0;
    if (c >= '0' && c <= '9')
        return static_cast<int>(c) - '0' + 1;
    if (c < 48)
        return static_cast<int>(c) + 11;
    if (c <= 64)
        return static_cast<int>(c) + 1;
    if (c <= 96)
        return static_cast<int>(c) - 25;
    return static_cast<int>(c) - 51;
}

// Length in bytes of the character starting at s[i].
size_t CharLength(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    return i + len <= s.size() ? len : s.size() - i;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of digits as a 64-bit value; a run that does not fit counts as 0.
int64_t RunValue(const std::string& run) {
    int64_t v = 0;
    for (char c : run) {
        int d = c - '0';
        if (v > (INT64_MAX - d) / 10)
            return 0;
        v = v * 10 + d;
    }
    return v;
}

std::string NextRun(const std::string& s, size_t& i) {
    size_t start = i;
    if (IsDigit(s[i])) {
        while (i < s.size() && IsDigit(s[i])) ++i;
    } else {
        i += CharLength(s, i);
    }
    return s.substr(start, i - start);
}

int Sign(int64_t v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

}  // namespace

// --- TDbId ------------------------------------------------------------------

TDbId::TDbId(const TDbId& other) noexcept
    : ViewId(other.ViewId),
      GroupId(other.GroupId),
      FileId(other.FileId),
      Number(other.Number),
      Flags(other.Flags),
      Kind(other.Kind),
      m_Texts(other.m_Texts) {
    if (m_Texts)
        m_Texts->Refs.fetch_add(1, std::memory_order_relaxed);
}

TDbId& TDbId::operator=(const TDbId& other) noexcept {
    if (this != &other) {
        TDbId copy(other);
        Swap(copy);
    }
    return *this;
}

TDbId& TDbId::operator=(TDbId&& other) noexcept {
    if (this != &other) {
        TDbId moved(std::move(other));
        Swap(moved);
    }
    return *this;
}

void TDbId::Swap(TDbId& other) noexcept {
    std::swap(ViewId, other.ViewId);
    std::swap(GroupId, other.GroupId);
    std::swap(FileId, other.FileId);
    std::swap(Number, other.Number);
    std::swap(Flags, other.Flags);
    std::swap(Kind, other.Kind);
    std::swap(m_Texts, other.m_Texts);
}

void TDbId::Release() noexcept {
    if (m_Texts && m_Texts->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_Texts;
    m_Texts = nullptr;
}

TDbId::TTexts& TDbId::Own() {
    if (!m_Texts) {
        m_Texts = new TTexts;
    } else if (m_Texts->Refs.load(std::memory_order_acquire) != 1) {
        auto* copy = new TTexts;
        copy->Name = m_Texts->Name;
        copy->SortKey = m_Texts->SortKey;
        Release();
        m_Texts = copy;
    }
    return *m_Texts;
}

const std::string& TDbId::Name() const {
    return m_Texts ? m_Texts->Name : EmptyText();
}
const std::string& TDbId::SortKey() const {
    return m_Texts ? m_Texts->SortKey : EmptyText();
}

void TDbId::SetName(std::string name) {
    if (!m_Texts && name.empty())
        return;
    Own().Name = std::move(name);
}

void TDbId::SetSortKey(std::string sortKey) {
    if (!m_Texts && sortKey.empty())
        return;
    Own().SortKey = std::move(sortKey);
}

void TDbId::Clear() {
    ViewId = GroupId = FileId = -1;
    SetName(std::string());
    Kind = 0;
    Flags = 0;
}

void TDbId::Make(int32_t viewId, int32_t groupId, int32_t fileId, uint8_t kind) {
    ViewId = viewId;
    GroupId = groupId;
    FileId = fileId;
    Kind = kind;
    Flags = 0;
}

bool TDbId::IsBeforeFirst() const {
    if (IsView()) {
        if (ViewId == 0)
            throw Exception("IsBeforeFirst: ViewId = 0");
        return true;
    }
    if (IsGroup())
        return GroupId == 0 && Kind != 4;
    if (IsFile())
        return FileId == 0 && Kind != 4;
    throw Exception("IsBeforeFirst: Illegal DbId");
}

void TDbId::BeforeFirst(TDbId& dest) const {
    if (IsRoot())
        throw Exception("BeforeFirst: Root not allowed");
    if (!IsView() && !IsGroup())
        throw Exception("BeforeFirst: File not allowed");
    dest = *this;
    dest.Number = 0;
    if (dest.IsView()) {
        dest.GroupId = 0;
    } else {
        dest.FileId = 0;
    }
}

// --- comparisons ----------------------------------------------------------------

int CompareNames(const std::string& a, const std::string& b) {
    // Two empty names are equal: answering "greater" both ways is no order,
    // and sorting with it is undefined.
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    int ca = CharClass(FirstCodePoint(a));
    int cb = CharClass(FirstCodePoint(b));
    if (ca == cb)
        return AnsiCompareText(a, b);
    if (ca == 0)
        return -1;
    if (cb == 0)
        return 1;
    return ca < cb ? -1 : 1;
}

int CompareNatural(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    std::string prefixA, prefixB;
    while (i < a.size() && j < b.size()) {
        std::string runA = NextRun(a, i);
        std::string runB = NextRun(b, j);
        int result;
        if (IsDigit(runA[0]) && IsDigit(runB[0])) {
            int64_t va = RunValue(runA), vb = RunValue(runB);
            result = va < vb ? -1 : va > vb ? 1 : 0;
        } else {
            prefixA += runA;
            prefixB += runB;
            result = AnsiCompareText(prefixA, prefixB);
        }
        if (result != 0)
            return result;
    }
    return Sign(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

// --- TDbIdList --------------------------------------------------------------

void TDbIdList::Grow() {
    if (m_Count < static_cast<int>(m_Items.size()))
        return;
    int capacity = m_Count < 10000 ? m_Count * 2 + 1 : m_Count + 20000;
    m_Items.resize(static_cast<size_t>(capacity));
}

void TDbIdList::Add(const TDbId& id) {
    Grow();
    m_Items[static_cast<size_t>(m_Count)] = id;
    ++m_Count;
}

void TDbIdList::AddItem(int32_t viewId, int32_t groupId, int32_t fileId, const std::string& name,
                        const std::string& sortKey, int32_t number, uint8_t kind) {
    AddItem(viewId, groupId, fileId, name, sortKey, number, 0, kind);
}

void TDbIdList::AddItem(int32_t viewId, int32_t groupId, int32_t fileId, const std::string& name,
                        const std::string& sortKey, int32_t number, int32_t flags, uint8_t kind) {
    Grow();
    // Built in place: every field is set, so the slot's old contents do not matter.
    TDbId& id = m_Items[static_cast<size_t>(m_Count)];
    id.Make(viewId, groupId, fileId, kind);
    id.SetName(name);
    id.SetSortKey(sortKey);
    id.Number = number;
    id.Flags = flags;
    ++m_Count;
}

void TDbIdList::Delete(int index) {
    if (index < 0 || index >= m_Count)
        return;
    for (int i = index; i + 1 < m_Count; ++i)
        m_Items[static_cast<size_t>(i)] = std::move(m_Items[static_cast<size_t>(i) + 1]);
    --m_Count;
    // The freed slot must not keep the last item's texts alive.
    m_Items[static_cast<size_t>(m_Count)] = TDbId();
}

void TDbIdList::SetCapacity(int capacity) {
    if (capacity < 0)
        capacity = 0;
    m_Items.resize(static_cast<size_t>(capacity));
    if (m_Count > capacity)
        m_Count = capacity;
}

void TDbIdList::GetItem(int index, TDbId& id) const {
    id = (*this)[index];
}

const TDbId& TDbIdList::operator[](int index) const {
    if (index < 0 || index >= m_Count)
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return m_Items[static_cast<size_t>(index)];
}

TDbId& TDbIdList::operator[](int index) {
    if (index < 0 || index >= m_Count)
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return m_Items[static_cast<size_t>(index)];
}

int TDbIdList::IndexOf(const TDbId& id, bool withFlags) const {
    for (int i = 0; i < m_Count; ++i) {
        const TDbId& item = m_Items[static_cast<size_t>(i)];
        if (withFlags ? TDbId::SameIdsAndFlags(item, id) : TDbId::SameIds(item, id))
            return i;
    }
    return -1;
}

int TDbIdList::IndexOfFileId(int32_t fileId) const {
    for (int i = 0; i < m_Count; ++i)
        if (m_Items[static_cast<size_t>(i)].FileId == fileId)
            return i;
    return -1;
}

int TDbIdList::IndexOfGroupId(int32_t groupId) const {
    for (int i = 0; i < m_Count; ++i)
        if (m_Items[static_cast<size_t>(i)].GroupId == groupId)
            return i;
    return -1;
}

int TDbIdList::IndexOfViewId(int32_t viewId) const {
    for (int i = 0; i < m_Count; ++i)
        if (m_Items[static_cast<size_t>(i)].ViewId == viewId)
            return i;
    return -1;
}

int TDbIdList::IndexOfGroup(const TDbId& id) const {
    for (int i = 0; i < m_Count; ++i)
        if (TDbId::SameGroup(m_Items[static_cast<size_t>(i)], id))
            return i;
    return -1;
}

void TDbIdList::Assign(const TDbIdList& source) {
    if (source.m_Count == 0 || &source == this)
        return;
    TDbIdArray items(source.m_Items.begin(), source.m_Items.begin() + source.m_Count);
    m_Items = std::move(items);
    m_Count = source.m_Count;
}

template <class Compare>
void TDbIdList::SortWith(Compare compare) {
    if (m_Count < 2)
        return;
    std::vector<TDbId*> refs;
    refs.reserve(static_cast<size_t>(m_Count));
    for (int i = 0; i < m_Count; ++i) refs.push_back(&m_Items[static_cast<size_t>(i)]);
    MergeSortPointers(refs, [&](TDbId* a, TDbId* b) { return compare(*a, *b); });
    TDbIdArray sorted;
    sorted.reserve(refs.size());
    for (TDbId* p : refs) sorted.push_back(std::move(*p));
    m_Items = std::move(sorted);
}

void TDbIdList::SortByName() {
    SortWith([](const TDbId& a, const TDbId& b) { return CompareNames(a.Name(), b.Name()); });
}

void TDbIdList::SortBySortKey() {
    SortWith([](const TDbId& a, const TDbId& b) { return AnsiCompareText(a.SortKey(), b.SortKey()); });
}

void TDbIdList::SortBySortKeyNatural() {
    SortWith([](const TDbId& a, const TDbId& b) { return CompareNatural(a.SortKey(), b.SortKey()); });
}

void TDbIdList::SortByNumber() {
    SortWith([](const TDbId& a, const TDbId& b) {
        return a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
    });
}

void TDbIdList::SortBySortKeyAndName() {
    SortWith([](const TDbId& a, const TDbId& b) {
        int r = AnsiCompareText(a.SortKey(), b.SortKey());
        return r != 0 ? r : AnsiCompareText(a.Name(), b.Name());
    });
}

void TDbIdList::SortBySortKeyNameAndFileId() {
    SortWith([](const TDbId& a, const TDbId& b) {
        int r = AnsiCompareText(a.SortKey(), b.SortKey());
        if (r == 0)
            r = AnsiCompareText(a.Name(), b.Name());
        return r != 0 ? r : (a.FileId < b.FileId ? -1 : a.FileId > b.FileId ? 1 : 0);
    });
}

void TDbIdList::SortByNameSortKeyAndFileId() {
    SortWith([](const TDbId& a, const TDbId& b) {
        int r = CompareNames(a.Name(), b.Name());
        if (r == 0)
            r = AnsiCompareText(a.SortKey(), b.SortKey());
        return r != 0 ? r : (a.FileId < b.FileId ? -1 : a.FileId > b.FileId ? 1 : 0);
    });
}
