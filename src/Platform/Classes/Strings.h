#pragma once
// The class library's string lists.
//
// TStrings is the abstract list of strings, each with an optional object (not
// owned unless a descendant says so), with the text forms the suite relies on:
//   Text           lines joined by LineBreak ("\n"); loading accepts "\r\n",
//                  "\n" and "\r".
//   DelimitedText  items joined by Delimiter (','). An item is quoted with
//                  QuoteChar ('"', inner quotes doubled) when it contains a
//                  character up to ' ', the QuoteChar or the Delimiter (with
//                  StrictDelimiter only the last two); a list of one empty item
//                  is written "", and so is every empty item when the delimiter
//                  is itself a blank and StrictDelimiter is off. Parsing skips blanks (characters 1..' ')
//                  around items unless StrictDelimiter, where blanks are part of
//                  items; a quoted item ends at its closing quote; a delimiter
//                  at the very end adds an empty item.
//   CommaText      DelimitedText with ',' and '"', StrictDelimiter off,
//                  whatever the list's own settings are.
//   Names/Values   "name=value" items (NameValueSeparator '=').
//
// TStringList stores the items; Sorted keeps them in CompareStrings order
// (AnsiCompareText when not CaseSensitive, the default; AnsiCompareStr when
// CaseSensitive), and Duplicates says what adding an equal string does.
// Items are UTF-8.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Method.h"

class TStream;

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent {
public:
    TStrings() = default;
    ~TStrings() override = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    // --- what a descendant stores ---
    virtual std::string Get(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int index) const;
    virtual void Put(int index, const std::string& s);
    virtual void PutObject(int index, TObject* object);
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void InsertObject(int index, const std::string& s, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    // --- built on the above ---
    virtual int Add(const std::string& s);
    virtual int AddObject(const std::string& s, TObject* object);
    void Append(const std::string& s) { Add(s); }
    virtual void AddStrings(TStrings& strings);
    // Copies strings and objects of another TStrings.
    void Assign(TPersistent* source) override;
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);
    // First index of s by CompareStrings, -1 when absent.
    virtual int IndexOf(const std::string& s) const;
    virtual int IndexOfName(const std::string& name) const;
    int IndexOfObject(const TObject* object) const;
    bool Equals(const TStrings& other) const;

    // Room for capacity items. Counts read from streams are outside data, so
    // a descendant reserves only a bounded amount up front and grows as items
    // really arrive.
    virtual void SetCapacity(int /*capacity*/) {}

    int Count() const { return GetCount(); }
    std::string operator[](int index) const { return Get(index); }
    std::string Strings(int index) const { return Get(index); }
    TObject* Objects(int index) const { return GetObject(index); }

    // "name=value": the text before the first separator ("" when none).
    std::string Names(int index) const;
    // The value of the first item whose name matches ("" when none).
    std::string GetValue(const std::string& name) const;
    // Replaces the value of name, adds "name=value" when absent; an empty
    // value removes the item.
    void SetValue(const std::string& name, const std::string& value);
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const std::string& value);

    virtual std::string GetText() const;
    virtual void SetText(std::string_view text);
    std::string GetDelimitedText() const;
    void SetDelimitedText(std::string_view text);
    std::string GetCommaText() const;
    void SetCommaText(std::string_view text);

    char GetDelimiter() const { return m_Delimiter; }
    void SetDelimiter(char c) { m_Delimiter = c; }
    char GetQuoteChar() const { return m_QuoteChar; }
    void SetQuoteChar(char c) { m_QuoteChar = c; }
    char GetNameValueSeparator() const { return m_NameValueSeparator; }
    void SetNameValueSeparator(char c) { m_NameValueSeparator = c; }
    bool GetStrictDelimiter() const { return m_StrictDelimiter; }
    void SetStrictDelimiter(bool v) { m_StrictDelimiter = v; }
    const std::string& GetLineBreak() const { return m_LineBreak; }
    void SetLineBreak(std::string lineBreak) { m_LineBreak = std::move(lineBreak); }

    // Text from the stream's position to its end / the Text at its position.
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream);
    // Native paths. Raise EFOpenError / EFCreateError when the file cannot be
    // opened or created. A save replaces the file whole through the safe-write
    // path (SafeFile.h), never in place.
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);

    // Nestable; a descendant hears SetUpdateState on the outermost pair.
    void BeginUpdate();
    void EndUpdate();
    int GetUpdateCount() const { return m_UpdateCount; }

    // The comparison of IndexOf, IndexOfName and Values: AnsiCompareText here.
    virtual int CompareStrings(const std::string& s1, const std::string& s2) const;

protected:
    virtual void SetUpdateState(bool /*updating*/) {}
    // Raises EStringListError "List index out of bounds (%d)".
    [[noreturn]] static void IndexError(int index);

private:
    std::string DelimitedText(char delimiter, char quote, bool strict) const;
    void ParseDelimited(std::string_view text, char delimiter, char quote, bool strict);

    char m_Delimiter = ',';
    char m_QuoteChar = '"';
    char m_NameValueSeparator = '=';
    bool m_StrictDelimiter = false;
    std::string m_LineBreak = "\n";
    int m_UpdateCount = 0;
};

class TStringList;
// Compares the items at index1 and index2 of list (< 0, 0, > 0).
using TStringListSortCompare = std::function<int(TStringList& list, int index1, int index2)>;

class TStringList : public TStrings {
public:
    TStringList() = default;
    // ownsObjects: the list frees an item's object when the item is deleted,
    // replaced or cleared, and when the list goes.
    explicit TStringList(bool ownsObjects) : m_OwnsObjects(ownsObjects) {}
    ~TStringList() override;

    std::string Get(int index) const override;
    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    TObject* GetObject(int index) const override;
    // Raise EStringListError "Operation not allowed on sorted list" when Sorted.
    void Put(int index, const std::string& s) override;
    void PutObject(int index, TObject* object) override;
    void Insert(int index, const std::string& s) override;
    void InsertObject(int index, const std::string& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    // Sorted: at the place Find gives; an equal string is ignored (the index
    // of the existing one is answered), accepted, or refused with
    // EStringListError "String list does not allow duplicates".
    int Add(const std::string& s) override;
    int AddObject(const std::string& s, TObject* object) override;
    void Exchange(int index1, int index2) override;
    int IndexOf(const std::string& s) const override;
    // Reserves at most 65536 items ahead.
    void SetCapacity(int capacity) override;
    int GetCapacity() const { return static_cast<int>(m_Items.capacity()); }

    // Bisection on a sorted list: true when found; index is the first equal
    // item, or where s would go.
    virtual bool Find(const std::string& s, int& index) const;
    // Stable sort by CompareStrings.
    virtual void Sort();
    // Stable sort by compare; the list's sorted flag is not changed.
    virtual void CustomSort(const TStringListSortCompare& compare);

    bool GetSorted() const { return m_Sorted; }
    void SetSorted(bool sorted);
    TDuplicates GetDuplicates() const { return m_Duplicates; }
    void SetDuplicates(TDuplicates d) { m_Duplicates = d; }
    bool GetCaseSensitive() const { return m_CaseSensitive; }
    // Re-sorts a sorted list.
    void SetCaseSensitive(bool caseSensitive);
    bool GetOwnsObjects() const { return m_OwnsObjects; }
    void SetOwnsObjects(bool owns) { m_OwnsObjects = owns; }

    int CompareStrings(const std::string& s1, const std::string& s2) const override;

    // Fired before and after every change (not while updates are held; the
    // outermost EndUpdate fires OnChange once).
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool updating) override;
    virtual void InsertItem(int index, const std::string& s, TObject* object);

private:
    struct TItem {
        std::string String;
        TObject* Object = nullptr;
    };
    void CheckIndex(int index) const;
    void FreeObject(TObject* object);

    std::vector<TItem> m_Items;
    bool m_Sorted = false;
    bool m_CaseSensitive = false;
    bool m_OwnsObjects = false;
    TDuplicates m_Duplicates = TDuplicates::dupIgnore;
};
