#include "Platform/Text/TextUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {
int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}
}  // namespace

TEST(TextCase, AnsiCaseMappingCoversNonAscii) {
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"éclair", "ÉCLAIR", "éclair"},
        {"Äpfel und Öl", "ÄPFEL UND ÖL", "äpfel und öl"},
        {"straße", "STRASSE", "straße"},
        {"Ωμέγα", "ΩΜΈΓΑ", "ωμέγα"},
        {"kivipc.group", "KIVIPC.GROUP", "kivipc.group"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiUpperCase(c.in), c.upper) << c.in;
        EXPECT_EQ(AnsiLowerCase(c.in), c.lower) << c.in;
    }
    // ASCII-only helpers leave other letters alone.
    EXPECT_EQ(UpperCase("éa"), "éA");
    EXPECT_EQ(LowerCase("ÉA"), "Éa");
    // Malformed bytes come out as U+FFFD, never as broken UTF-8.
    EXPECT_EQ(AnsiUpperCase("a\xFF"
                            "b"),
              "A\xEF\xBF\xBD"
              "B");
}

TEST(TextCompare, AnsiCompareTextOrdersAndMatchesLikeTheUserExpects) {
    struct Case {
        const char* a;
        const char* b;
        int text;  // AnsiCompareText sign
        int str;   // AnsiCompareStr sign
    };
    const Case cases[] = {
        {"Äpfel", "Birne", -1, -1},
        {"ÉCLAIR", "éclair", 0, 1},
        {"eclair", "éclair", -1, -1},
        {"apple", "APPLE", 0, -1},
        {"Zebra", "äpfel", 1, 1},
        {"Photo 2", "photo 10", 1, 1},
        {"", "a", -1, -1},
        {"same", "same", 0, 0},
        {"e\xCC\x81", "\xC3\xA9", 0, 0},  // decomposed and precomposed é
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(AnsiCompareText(c.a, c.b)), c.text) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(AnsiCompareText(c.b, c.a)), -c.text) << c.b << " / " << c.a;
        EXPECT_EQ(Sign(AnsiStrIComp(c.a, c.b)), c.text);
        int str = Sign(AnsiCompareStr(c.a, c.b));
        if (c.str == 0 && std::string(c.a) != c.b)
            EXPECT_NE(str, 0) << "AnsiCompareStr answers 0 only for equal bytes";
        else
            EXPECT_EQ(str, c.str) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(AnsiSameText("ÉCLAIR", "éclair"));
    EXPECT_FALSE(AnsiSameText("Eclair", "éclair"));

    std::vector<std::string> names = {"birne", "Zebra", "Äpfel", "apfel", "Ökonomie", "oliven"};
    std::sort(names.begin(), names.end(),
              [](const std::string& x, const std::string& y) { return AnsiCompareText(x, y) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"apfel", "Äpfel", "birne", "Ökonomie", "oliven", "Zebra"}));
}

TEST(TextCompare, PlainCompareTextIsAsciiOnly) {
    EXPECT_EQ(CompareText("{guid-ABC}", "{GUID-abc}"), 0);
    EXPECT_TRUE(SameText("KivWeb.exe", "KIVWEB.EXE"));
    EXPECT_FALSE(SameText("é", "É"));
    EXPECT_LT(CompareText("a", "B"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_GT(CompareStr("b", "a"), 0);
}

TEST(TextCompare, CollatorsAreUsableFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&bad, t] {
            for (int i = 0; i < 2000; ++i)
                if (AnsiCompareText("Äpfel", "Birne") >= 0 || AnsiUpperCase("é") != "É")
                    ++bad[t];
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0));
}

TEST(TextTrim, TrimsControlsAndBlanks) {
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim("é "), "é");
}

TEST(TextWin1252, CodesOfCharactersAndBack) {
    struct Case {
        const char* utf8;
        int code;
    };
    const Case cases[] = {
        {"A", 0x41}, {"é", 0xE9}, {"€", 0x80}, {"Œ", 0x8C}, {"™", 0x99}, {"ÿ", 0xFF}, {"\xC2\xA0", 0xA0},
    };
    for (const auto& c : cases) {
        size_t pos = 0;
        std::string_view s(c.utf8);
        char32_t cp = NextCodePoint(s, pos);
        EXPECT_EQ(pos, s.size());
        EXPECT_EQ(CodePointToWin1252(cp), c.code) << c.utf8;
        EXPECT_EQ(Win1252ToCodePoint(static_cast<uint8_t>(c.code)), cp);
    }
    EXPECT_EQ(CodePointToWin1252(U'Ω'), '?');
    EXPECT_EQ(CodePointToWin1252(U'😀', 0), 0);
    EXPECT_EQ(Utf8ToWin1252("Café € Ω"), "Caf\xE9 \x80 ?");
    EXPECT_EQ(Win1252ToUtf8("Caf\xE9 \x80"), "Café €");
}

TEST(TextUtf8, CutToBytesNeverSplitsACharacter) {
    struct Case {
        const char* in;
        size_t limit;
        const char* out;
    };
    const Case cases[] = {
        {"abc", 5, "abc"}, {"abc", 2, "ab"}, {"aé", 2, "a"}, {"aé", 3, "aé"}, {"a€b", 3, "a"},
        {"a€b", 4, "a€"},  {"😀x", 3, ""},    {"😀x", 4, "😀"}, {"", 0, ""},     {"é", 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CutToBytes(c.in, c.limit), c.out) << c.in << " " << c.limit;
}

TEST(TextUtf8, Utf16RoundTripAndMalformedInput) {
    const char* texts[] = {"", "plain", "Äpfel €", "😀 emoji", "日本語"};
    for (const char* t : texts) {
        WideString w = Utf8ToUtf16(t);
        EXPECT_EQ(Utf16ToUtf8(w), t);
    }
    EXPECT_EQ(Utf8ToUtf16("😀").size(), 2u);
    EXPECT_EQ(Utf8ToUtf16("a\xC3"), (WideString{u'a', 0xFFFD}));
    EXPECT_EQ(Utf16ToUtf8(WideString{0xD800, u'x'}), "\xEF\xBF\xBDx");
    EXPECT_TRUE(IsValidUtf8("Äpfel"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));      // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD"));   // a real U+FFFD
}
