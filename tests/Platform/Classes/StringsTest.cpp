#include "Platform/Classes/List.h"
#include "Platform/Classes/Stream.h"
#include "Platform/Classes/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(const TStrings& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

class TCountedObject : public TObject {
public:
    explicit TCountedObject(int& live) : m_Live(live) { ++m_Live; }
    ~TCountedObject() override { --m_Live; }

private:
    int& m_Live;
};

}  // namespace

TEST(StringList, SortedIsCaseInsensitiveByLanguageRules) {
    TStringList list;
    list.SetSorted(true);
    for (const char* s : {"birne", "Äpfel", "zebra", "Apfel", "éclair", "Banane"}) list.Add(s);
    EXPECT_EQ(Items(list),
              (std::vector<std::string>{"Apfel", "Äpfel", "Banane", "birne", "éclair", "zebra"}));

    int index = -1;
    EXPECT_TRUE(list.Find("BIRNE", index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(list.Find("Kiwi", index));
    EXPECT_EQ(index, 5);  // where it would go
    EXPECT_EQ(list.IndexOf("ÉCLAIR"), 4);
    EXPECT_EQ(list.IndexOf("eclair"), -1);  // accents count

    // dupIgnore (the default) answers the existing index.
    EXPECT_EQ(list.Add("ZEBRA"), 5);
    EXPECT_EQ(list.Count(), 6);
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);
}

TEST(StringList, DuplicatesAndCaseSensitivity) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(TDuplicates::dupError);
    list.Add("Photo");
    try {
        list.Add("PHOTO");
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
    list.SetCaseSensitive(true);
    list.Add("PHOTO");  // different now
    list.Add("photo");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"photo", "Photo", "PHOTO"}));

    TStringList accept;
    accept.SetSorted(true);
    accept.SetDuplicates(TDuplicates::dupAccept);
    for (const char* s : {"b", "A", "a", "B", "a"}) accept.Add(s);
    int index = -1;
    ASSERT_TRUE(accept.Find("a", index));
    EXPECT_EQ(index, 0);  // the first of the equal items
    EXPECT_EQ(accept.Count(), 5);
}

TEST(StringList, CommaTextQuotingTable) {
    struct Case {
        std::vector<std::string> items;
        const char* text;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, "a,b,c"},
        {{"two words", "x"}, "\"two words\",x"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a,b"}, "\"a,b\""},
        {{""}, "\"\""},
        {{"", "a", ""}, ",a,"},
        {{" lead", "trail "}, "\" lead\",\"trail \""},
        {{"tab\there"}, "\"tab\there\""},
        {{"Äpfel", "é"}, "Äpfel,é"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        TStringList list;
        for (const auto& s : c.items) list.Add(s);
        EXPECT_EQ(list.GetCommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(Items(back), c.items) << c.text;
    }
}

TEST(StringList, ParsesLooseCommaText) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"  a , b ,c  ", {"a", "b", "c"}},
        {"a b", {"a", "b"}},  // a blank separates items too
        {"\"a\"b,c", {"a", "b", "c"}},
        {"\"unterminated", {"unterminated"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"\"\"", {""}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetCommaText(c.text);
        EXPECT_EQ(Items(list), c.items) << "[" << c.text << "]";
    }
}

TEST(StringList, DelimiterAndStrictDelimiter) {
    TStringList list;
    list.SetDelimiter(';');
    list.SetStrictDelimiter(true);
    list.SetDelimitedText(" a b ;c;;");
    EXPECT_EQ(Items(list), (std::vector<std::string>{" a b ", "c", "", ""}));
    EXPECT_EQ(list.GetDelimitedText(), " a b ;c;;");
    list.Clear();
    list.Add("x;y");
    list.Add("q\"");
    EXPECT_EQ(list.GetDelimitedText(), "\"x;y\";\"q\"\"\"");
    // CommaText keeps its own rules whatever the delimiter is.
    EXPECT_EQ(list.GetCommaText(), "x;y,\"q\"\"\"");

    // With a blank as delimiter empty items are quoted, or they would vanish.
    TStringList spaced;
    spaced.SetDelimiter(' ');
    for (const char* s : {"a", "", "b c", ""}) spaced.Add(s);
    EXPECT_EQ(spaced.GetDelimitedText(), "a \"\" \"b c\" \"\"");
    TStringList back;
    back.SetDelimiter(' ');
    back.SetDelimitedText(spaced.GetDelimitedText());
    EXPECT_TRUE(back.Equals(spaced));
}

TEST(StringList, NamesAndValues) {
    TStringList list;
    list.Add("Application=/usr/bin/KivPhoto");
    list.Add("Parameters=a=b");
    list.Add("novalue");
    EXPECT_EQ(list.Names(0), "Application");
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.GetValue("PARAMETERS"), "a=b");
    EXPECT_EQ(list.ValueFromIndex(1), "a=b");
    EXPECT_EQ(list.IndexOfName("application"), 0);
    list.SetValue("Parameters", "c");
    EXPECT_EQ(list[1], "Parameters=c");
    list.SetValue("New", "1");
    EXPECT_EQ(list[3], "New=1");
    list.SetValue("Application", "");
    EXPECT_EQ(list.IndexOfName("Application"), -1);
    EXPECT_EQ(list.Count(), 3);
}

TEST(StringList, ObjectsTravelWithTheirStringsAndOwnedOnesAreFreed) {
    int live = 0;
    {
        TStringList list(true);
        list.SetSorted(true);
        auto* b = new TCountedObject(live);
        list.AddObject("b", b);
        list.AddObject("a", new TCountedObject(live));
        list.AddObject("c", new TCountedObject(live));
        EXPECT_EQ(list.Objects(1), b);
        EXPECT_EQ(list.IndexOfObject(b), 1);
        list.Delete(0);
        EXPECT_EQ(live, 2);
        list.PutObject(0, new TCountedObject(live));  // replaces (frees) b
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);

    TStringList plain;  // does not own
    TCountedObject kept(live);
    plain.AddObject("x", &kept);
    plain.Clear();
    EXPECT_EQ(live, 1);
}

TEST(StringList, TextAndStreamRoundTrip) {
    TStringList list;
    list.SetText("one\r\ntwo\n\nthree\rfour\n");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"one", "two", "", "three", "four"}));
    EXPECT_EQ(list.GetText(), "one\ntwo\n\nthree\nfour\n");

    TMemoryStream stream;
    stream.WriteBuffer("head", 4);
    list.SaveToStream(stream);
    stream.SetPosition(4);
    TStringList back;
    back.LoadFromStream(stream);
    EXPECT_TRUE(back.Equals(list));
}

TEST(StringList, IndexErrorsAndChangeEvents) {
    TStringList list;
    list.Add("a");
    try {
        list.Get(3);
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
    EXPECT_THROW(list.Delete(-1), EListError);
    // A capacity read from a stream cannot make the list reserve gigabytes.
    list.SetCapacity(0x7FFFFFFF);
    EXPECT_LE(list.GetCapacity(), 65536);

    struct TCounter : TObject {
        int Count = 0;
        void Changed(TObject*) { ++Count; }
    } counter;
    list.OnChange = TNotifyEvent::Bind(&counter, &TCounter::Changed);
    list.Add("b");
    EXPECT_EQ(counter.Count, 1);
    list.BeginUpdate();
    list.Add("c");
    list.Add("d");
    list.EndUpdate();
    EXPECT_EQ(counter.Count, 2);  // once for the whole update
}

TEST(StringList, CustomSortAndAssign) {
    TStringList list;
    for (const char* s : {"10", "9", "100"}) list.Add(s);
    list.CustomSort([](TStringList& l, int a, int b) { return int(l[a].size()) - int(l[b].size()); });
    EXPECT_EQ(Items(list), (std::vector<std::string>{"9", "10", "100"}));
    TStringList copy;
    copy.Assign(&list);
    EXPECT_TRUE(copy.Equals(list));
    // An inconsistent comparison may give any order but stays in bounds.
    list.CustomSort([](TStringList&, int, int) { return -1; });
    EXPECT_EQ(list.Count(), 3);
}

TEST(List, PointerListBasicsAndErrors) {
    int a = 1, b = 2, c = 3;
    TList list;
    list.Add(&c);
    list.Add(&a);
    list.Insert(1, &b);
    EXPECT_EQ(list.IndexOf(&b), 1);
    list.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
    EXPECT_EQ(list.First(), &a);
    EXPECT_EQ(list.Last(), &c);
    EXPECT_EQ(list.Remove(&b), 1);
    EXPECT_EQ(list.Remove(&b), -1);
    list.Add(nullptr);
    list.Pack();
    EXPECT_EQ(list.Count(), 2);
    try {
        list.Get(2);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    list.Move(0, 1);
    EXPECT_EQ(list[0], &c);
    EXPECT_EQ(list.Extract(&c), &c);
    EXPECT_EQ(list.Count(), 1);
}
