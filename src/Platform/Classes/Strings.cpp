#include "Platform/Classes/Strings.h"

#include <algorithm>

#include "Platform/Classes/FileStream.h"
#include "Platform/Classes/Format.h"
#include "Platform/Classes/List.h"
#include "Platform/Classes/Stream.h"
#include "Platform/Text/TextUtils.h"

namespace {

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

// ---------------------------------------------------------------- TStrings

void TStrings::IndexError(int index) {
    throw EStringListError(Format("List index out of bounds (%d)", {index}));
}

TObject* TStrings::GetObject(int) const {
    return nullptr;
}

void TStrings::Put(int index, const std::string& s) {
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
    Insert(index, s);
    PutObject(index, object);
}

int TStrings::Add(const std::string& s) {
    int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const std::string& s, TObject* object) {
    int index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::AddStrings(TStrings& strings) {
    BeginUpdate();
    try {
        for (int i = 0; i < strings.GetCount(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TStrings*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    if (other == this)
        return;
    BeginUpdate();
    try {
        Clear();
        m_Delimiter = other->m_Delimiter;
        m_QuoteChar = other->m_QuoteChar;
        m_NameValueSeparator = other->m_NameValueSeparator;
        m_StrictDelimiter = other->m_StrictDelimiter;
        m_LineBreak = other->m_LineBreak;
        AddStrings(*other);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Exchange(int index1, int index2) {
    BeginUpdate();
    try {
        std::string s1 = Get(index1);
        TObject* o1 = GetObject(index1);
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, s1);
        PutObject(index2, o1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    BeginUpdate();
    try {
        std::string s = Get(curIndex);
        TObject* object = GetObject(curIndex);
        Delete(curIndex);
        InsertObject(newIndex, s, object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::IndexOf(const std::string& s) const {
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(const std::string& name) const {
    for (int i = 0; i < GetCount(); ++i) {
        std::string s = Get(i);
        size_t p = s.find(m_NameValueSeparator);
        if (p != std::string::npos && CompareStrings(s.substr(0, p), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

bool TStrings::Equals(const TStrings& other) const {
    if (GetCount() != other.GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) != other.Get(i))
            return false;
    return true;
}

std::string TStrings::Names(int index) const {
    std::string s = Get(index);
    size_t p = s.find(m_NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::GetValue(const std::string& name) const {
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
    int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    std::string item = name + m_NameValueSeparator + value;
    if (i < 0)
        Add(item);
    else
        Put(i, item);
}

std::string TStrings::ValueFromIndex(int index) const {
    std::string s = Get(index);
    size_t p = s.find(m_NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    if (index < 0) {
        Add(std::string(1, m_NameValueSeparator) + value);
        return;
    }
    Put(index, Names(index) + m_NameValueSeparator + value);
}

std::string TStrings::GetText() const {
    std::string out;
    for (int i = 0; i < GetCount(); ++i) {
        out += Get(i);
        out += m_LineBreak;
    }
    return out;
}

void TStrings::SetText(std::string_view text) {
    BeginUpdate();
    try {
        Clear();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = start;
            while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
            Add(std::string(text.substr(start, end - start)));
            if (end < text.size()) {
                if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
                    ++end;
                ++end;
            }
            start = end;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::DelimitedText(char delimiter, char quote, bool strict) const {
    int count = GetCount();
    if (count == 1 && Get(0).empty())
        return std::string(2, quote);
    std::string out;
    for (int i = 0; i < count; ++i) {
        std::string s = Get(i);
        // An empty item between blank delimiters would vanish when read back
        // (blanks around items are skipped), so there it is written "".
        bool needsQuote = s.empty() && !strict && IsBlank(delimiter);
        for (char c : s) {
            if (c == quote || c == delimiter || (!strict && IsBlank(c))) {
                needsQuote = true;
                break;
            }
        }
        if (i > 0)
            out += delimiter;
        if (!needsQuote) {
            out += s;
            continue;
        }
        out += quote;
        for (char c : s) {
            out += c;
            if (c == quote)
                out += quote;
        }
        out += quote;
    }
    return out;
}

void TStrings::ParseDelimited(std::string_view text, char delimiter, char quote, bool strict) {
    BeginUpdate();
    try {
        Clear();
        size_t p = 0;
        const size_t n = text.size();
        auto skipBlanks = [&] {
            if (!strict)
                while (p < n && IsBlank(text[p])) ++p;
        };
        skipBlanks();
        while (p < n) {
            std::string item;
            if (text[p] == quote) {
                // A quoted item: doubled quotes stand for one; it ends at the
                // closing quote or at the end of the text.
                ++p;
                while (p < n) {
                    if (text[p] == quote) {
                        if (p + 1 < n && text[p + 1] == quote) {
                            item += quote;
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    item += text[p++];
                }
            } else {
                size_t start = p;
                while (p < n && text[p] != delimiter && (strict || !IsBlank(text[p]))) ++p;
                item.assign(text.substr(start, p - start));
            }
            Add(item);
            skipBlanks();
            if (p < n && text[p] == delimiter) {
                if (p + 1 == n)
                    Add(std::string());
                ++p;
                skipBlanks();
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::GetDelimitedText() const {
    return DelimitedText(m_Delimiter, m_QuoteChar, m_StrictDelimiter);
}

void TStrings::SetDelimitedText(std::string_view text) {
    ParseDelimited(text, m_Delimiter, m_QuoteChar, m_StrictDelimiter);
}

std::string TStrings::GetCommaText() const {
    return DelimitedText(',', '"', false);
}

void TStrings::SetCommaText(std::string_view text) {
    ParseDelimited(text, ',', '"', false);
}

void TStrings::LoadFromStream(TStream& stream) {
    int64_t size = stream.GetSize() - stream.GetPosition();
    std::string bytes;
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        int64_t got = stream.Read(bytes.data(), size);
        bytes.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    }
    SetText(bytes);
}

void TStrings::SaveToStream(TStream& stream) {
    std::string text = GetText();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
    stream.Commit();
}

void TStrings::BeginUpdate() {
    if (m_UpdateCount == 0)
        SetUpdateState(true);
    ++m_UpdateCount;
}

void TStrings::EndUpdate() {
    if (m_UpdateCount <= 0)
        return;
    if (--m_UpdateCount == 0)
        SetUpdateState(false);
}

int TStrings::CompareStrings(const std::string& s1, const std::string& s2) const {
    return AnsiCompareText(s1, s2);
}

// ------------------------------------------------------------- TStringList

TStringList::~TStringList() {
    OnChange.Clear();
    OnChanging.Clear();
    if (m_OwnsObjects) {
        std::vector<TItem> items;
        items.swap(m_Items);
        for (auto it = items.rbegin(); it != items.rend(); ++it) TObject::Free(it->Object);
    }
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount())
        IndexError(index);
}

void TStringList::FreeObject(TObject* object) {
    if (m_OwnsObjects && object)
        TObject::Free(object);
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return m_Items[static_cast<size_t>(index)].String;
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return m_Items[static_cast<size_t>(index)].Object;
}

void TStringList::Put(int index, const std::string& s) {
    if (m_Sorted)
        throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index);
    Changing();
    m_Items[static_cast<size_t>(index)].String = s;
    Changed();
}

void TStringList::PutObject(int index, TObject* object) {
    CheckIndex(index);
    TObject* old = m_Items[static_cast<size_t>(index)].Object;
    if (old == object)
        return;
    Changing();
    m_Items[static_cast<size_t>(index)].Object = object;
    FreeObject(old);
    Changed();
}

void TStringList::Insert(int index, const std::string& s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
    if (m_Sorted)
        throw EStringListError("Operation not allowed on sorted list");
    if (index < 0 || index > GetCount())
        IndexError(index);
    InsertItem(index, s, object);
}

void TStringList::InsertItem(int index, const std::string& s, TObject* object) {
    Changing();
    m_Items.insert(m_Items.begin() + index, TItem{s, object});
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    TObject* object = m_Items[static_cast<size_t>(index)].Object;
    m_Items.erase(m_Items.begin() + index);
    FreeObject(object);
    Changed();
}

void TStringList::Clear() {
    if (m_Items.empty())
        return;
    Changing();
    std::vector<TItem> items;
    items.swap(m_Items);
    if (m_OwnsObjects)
        for (auto it = items.rbegin(); it != items.rend(); ++it) TObject::Free(it->Object);
    Changed();
}

int TStringList::Add(const std::string& s) {
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const std::string& s, TObject* object) {
    int index;
    if (!m_Sorted) {
        index = GetCount();
    } else if (Find(s, index)) {
        switch (m_Duplicates) {
            case TDuplicates::dupIgnore:
                return index;
            case TDuplicates::dupError:
                throw EStringListError("String list does not allow duplicates");
            case TDuplicates::dupAccept:
                break;
        }
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(m_Items[static_cast<size_t>(index1)], m_Items[static_cast<size_t>(index2)]);
    Changed();
}

int TStringList::IndexOf(const std::string& s) const {
    if (!m_Sorted)
        return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

void TStringList::SetCapacity(int capacity) {
    const int MaxReserve = 65536;
    if (capacity > GetCount())
        m_Items.reserve(static_cast<size_t>(std::min(capacity, MaxReserve)));
}

bool TStringList::Find(const std::string& s, int& index) const {
    int lo = 0, hi = GetCount() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareStrings(m_Items[static_cast<size_t>(mid)].String, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0)
                found = true;  // go on to the first equal item
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort() {
    CustomSort([](TStringList& list, int a, int b) {
        return list.CompareStrings(list.m_Items[static_cast<size_t>(a)].String,
                                   list.m_Items[static_cast<size_t>(b)].String);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    if (GetCount() < 2)
        return;
    Changing();
    // Sort indexes, so that compare sees the list as it stands, then reorder.
    std::vector<int> order(m_Items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    MergeSortPointers(order, [&](int a, int b) { return compare(*this, a, b); });
    std::vector<TItem> sorted;
    sorted.reserve(m_Items.size());
    for (int i : order) sorted.push_back(std::move(m_Items[static_cast<size_t>(i)]));
    m_Items.swap(sorted);
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    if (sorted == m_Sorted)
        return;
    if (sorted)
        Sort();
    m_Sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == m_CaseSensitive)
        return;
    m_CaseSensitive = caseSensitive;
    if (m_Sorted)
        Sort();
}

int TStringList::CompareStrings(const std::string& s1, const std::string& s2) const {
    return m_CaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

void TStringList::Changed() {
    if (GetUpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing() {
    if (GetUpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}
