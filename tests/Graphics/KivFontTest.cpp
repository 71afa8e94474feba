#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "KivTest.h"

namespace {

constexpr uint32_t Key = 0x00FF00FF;
constexpr int32_t GlyphHeight = 12;

// The ink colour of a glyph: unique per code.
uint32_t InkOf(uint8_t code) {
    return 0x00010101u * (code % 200) + 0x10;
}

template <class T>
struct TFree {
    void operator()(T* o) const { TObject::Free(o); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree<T>>;

// A glyph collection made here: each glyph is Key with an ink bar over
// columns 1 .. width-2 (so its edges are transparent when keyed).
class KivFontTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Bitmaps.reset(new TKivBitmaps());
        const std::map<uint8_t, int32_t> widths = {{' ', 4}, {'A', 8}, {'B', 7}, {'V', 8}, {'a', 6},
                                                   {'-', 4}, {'.', 3}, {200, 5}, {130, 5}};
        for (auto [code, width] : widths) AddGlyph(code, width, GlyphHeight);
        AddGlyph('T', 6, GlyphHeight + 1);  // a glyph of the wrong height is skipped
        m_Font.reset(new TKivFont());
        m_Font->SetBitmaps(m_Bitmaps.get());
    }
    void TearDown() override {
        m_Font.reset();
        m_Bitmaps.reset();
        KivTest::TearDown();
    }
    void AddGlyph(uint8_t code, int32_t width, int32_t height) {
        std::string name = TKivFont::GlyphName(code);
        if (name.empty())
            name = "C" + std::to_string(code);  // a name no code looks up (130)
        TOwned<TKivBitmap> image(new TKivBitmap());
        image->SetImageSize(width, height);
        image->FillRect(TRect{0, 0, width, height}, Key);
        if (width > 2)
            image->FillRect(TRect{1, 0, width - 1, height}, InkOf(code));
        m_Bitmaps->Add(name, image.get());
    }
    // The text of each line, by the glyph codes of its runs.
    std::vector<std::string> Lines(const TKivTextRect& rect) {
        std::vector<std::string> out;
        for (const auto& line : rect.Lines) {
            std::string s;
            for (const auto& run : line.Runs)
                for (int code = 0; code < 256; ++code)
                    if (run.Glyph && run.Glyph == m_Font->Glyph(static_cast<uint8_t>(code))) {
                        s += static_cast<char>(code);
                        break;
                    }
            out.push_back(s);
        }
        return out;
    }

    TOwned<TKivBitmaps> m_Bitmaps;
    TOwned<TKivFont> m_Font;
};

TEST(KivFontNames, GlyphNamesFollowTheTable) {
    const std::pair<int, const char*> cases[] = {{'0', "0"},
                                                 {'9', "9"},
                                                 {'A', "UA"},
                                                 {'Z', "UZ"},
                                                 {'a', "LA"},
                                                 {'z', "LZ"},
                                                 {200, "C200"},
                                                 {160, "C160"},
                                                 {32, "_SPACE"},
                                                 {38, "_AND"},
                                                 {47, "_SLASH"},
                                                 {58, "_COLON"},
                                                 {64, "_AT"},
                                                 {91, "_SQUARE_BRACKET_OPEN"},
                                                 {96, "_FUNNY_QUOTE"},
                                                 {123, "_CURLY_BRACKET_OPEN"},
                                                 {126, "_TILDE"},
                                                 {10, ""},
                                                 {127, ""},
                                                 {130, ""},
                                                 {159, ""}};
    for (auto [code, name] : cases) EXPECT_EQ(TKivFont::GlyphName(static_cast<uint8_t>(code)), name) << code;
}

TEST_F(KivFontTest, KerningRulesTable) {
    m_Font->Kerning().SetText(
        " ua.uv = -2 \n; UA.UB=-5\nUA.UV=0\nUA.UV=x\nXX.UV=-1\n.UV=-1\nUA.=-1\nUB.*=3\nUB.LA=1\n");
    struct TCase {
        uint8_t Previous, Current;
        int32_t Expected;
    };
    const TCase before[] = {{'A', 'V', -2}, {'a', 'V', 0}, {'A', 'B', 0},
                            {'B', 'A', 3},  {'B', 'a', 4}, {'B', 200, 3}};
    for (const TCase& c : before)
        EXPECT_EQ(m_Font->GetKerning(c.Previous, c.Current), c.Expected) << c.Previous << c.Current;
    m_Font->Kerning().Add("*.*=-1");
    EXPECT_EQ(m_Font->GetKerning('A', 'V'), -3);
    EXPECT_EQ(m_Font->GetKerning('a', 'V'), -1);
    EXPECT_EQ(m_Font->GetKerning(0, 255), -1);
}

TEST_F(KivFontTest, LayoutTable) {
    struct TCase {
        const char* Name;
        std::string Text;
        uint8_t Wrap;
        int32_t MaxWidth;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"one line", "AB", 2, 100, {"AB"}},
        {"hyphen break, mode 2", "A-B", 2, 12, {"A-", "B"}},
        {"hyphen break, mode 1", "A-B", 1, 12, {"A-", "B"}},
        {"hyphen, mode 0 drops B", "A-B", 0, 12, {"A-"}},
        {"mode 0 goes on with a narrower glyph", "AVa.", 0, 17, {"AV"}},
        {"long word broken between characters", "AAAA", 2, 20, {"AA", "AA"}},
        {"spaces after a wrap are skipped", "AB   BA", 2, 15, {"AB", "BA"}},
        {"line feed", "A\nB", 2, 100, {"A", "B"}},
        {"empty line from two feeds", "A\n\nB", 2, 100, {"A", "", "B"}},
        {"code 200 drawn, 130 never, wrong height skipped", "\xC3\x88\xE2\x80\x9AT", 2, 100, {"\xC8"}},
    };
    for (const TCase& c : cases) {
        TKivTextRect rect;
        m_Font->LayoutText(c.Text, 0, c.Wrap, "", c.MaxWidth, INT_MAX, rect);
        EXPECT_EQ(Lines(rect), c.Expected) << c.Name;
        EXPECT_LE(rect.Width, c.MaxWidth) << c.Name;
    }
}

TEST_F(KivFontTest, PositionsKerningSpacingAndStartIndex) {
    m_Font->CharacterSpacing = 2;
    m_Font->Kerning().SetText("UA.UB=-1");
    TKivTextRect rect;
    m_Font->LayoutText("AB\nBA", 0, 2, "", 100, 100, rect);
    ASSERT_EQ(rect.LineCount, 2);
    const auto& first = rect.Lines[0];
    ASSERT_EQ(first.RunCount, 2);
    EXPECT_EQ(first.Runs[1].Gap, 1);
    EXPECT_EQ(first.Runs[1].X, 9);
    EXPECT_EQ(first.Width, 16);
    EXPECT_EQ(first.Runs[1].Index, 2);
    EXPECT_EQ(first.StartIndex, 0);
    EXPECT_EQ(rect.Lines[1].StartIndex, 4) << "after a line feed: the first character's own position";
    EXPECT_EQ(rect.Lines[1].Runs[0].Index, 4);
    EXPECT_EQ(rect.Lines[1].Y, 12);
    EXPECT_EQ(rect.KeyColor, Key);
    EXPECT_EQ(rect.FontHeight, 12);

    // A wrap: StartIndex names the character before the first one scanned.
    m_Font->CharacterSpacing = 0;
    m_Font->LayoutText("AB BA", 0, 2, "", 15, 100, rect);
    ASSERT_EQ(rect.LineCount, 2);
    EXPECT_EQ(rect.Lines[1].StartIndex, 2);

    // Alignment of the narrower line ("AB" is 14 wide with its kerning).
    m_Font->LayoutText("AB\nA", 1, 2, "", 100, 100, rect);
    EXPECT_EQ(rect.Width, 14);
    EXPECT_EQ(rect.Lines[1].X, 14 - 8);
    m_Font->LayoutText("AB\nA", 2, 2, "", 100, 100, rect);
    EXPECT_EQ(rect.Lines[1].X, (14 - 8) / 2);
}

TEST_F(KivFontTest, VerticalFitAndEllipsis) {
    m_Font->LineSpacing = 2;
    struct TCase {
        int32_t MaxHeight;
        int32_t Lines;
        int32_t Height;
    };
    for (TCase c :
         {TCase{42, 3, 40}, TCase{100, 3, 40}, TCase{40, 2, 26}, TCase{30, 2, 26}, TCase{13, 0, 0}}) {
        TKivTextRect rect;
        m_Font->LayoutText("AAA\nAAA\nAAA", 0, 2, "...", 100, c.MaxHeight, rect);
        EXPECT_EQ(rect.LineCount, c.Lines) << c.MaxHeight;
        EXPECT_EQ(rect.Height, c.Height) << c.MaxHeight;
        if (c.Lines == 2) {
            EXPECT_EQ(Lines(rect)[1], "AAA...") << c.MaxHeight;
        }
        if (c.Lines == 3) {
            EXPECT_EQ(Lines(rect)[2], "AAA");
        }
    }
    // A narrow last line gives up runs for the ellipsis; a too-wide ellipsis empties it.
    TKivTextRect rect;
    m_Font->LayoutText("AAA\nAAA\nAAA", 0, 2, "...", 20, 30, rect);
    EXPECT_EQ(Lines(rect), (std::vector<std::string>{"AA", "A..."}));
    m_Font->LayoutText("A\nA", 0, 2, "AAA", 20, 14, rect);
    EXPECT_EQ(Lines(rect), (std::vector<std::string>{""}));
}

TEST_F(KivFontTest, PaintCopiesGlyphsAndKeysOverlaps) {
    TOwned<TKivBitmap> target(new TKivBitmap());
    target->SetImageSize(4, 4);
    TKivTextRect rect;
    m_Font->LayoutText("AB", 0, 2, "", 100, 100, rect);
    m_Font->PaintText(target.get(), rect, 2, 3);
    EXPECT_EQ(target->ImageWidth(), 2 + 15);
    EXPECT_EQ(target->ImageHeight(), 3 + 12);
    EXPECT_EQ(target->GetPixel(2, 3), Key);
    EXPECT_EQ(target->GetPixel(3, 3), InkOf('A'));
    EXPECT_EQ(target->GetPixel(2 + 8 + 1, 5), InkOf('B'));

    // Overlapping glyphs: B's transparent edge leaves A's ink visible.
    m_Font->CharacterSpacing = -2;
    m_Font->LayoutText("AB", 0, 2, "", 100, 100, rect);
    ASSERT_EQ(rect.Lines[0].Runs[1].X, 6);
    TOwned<TKivBitmap> overlap(new TKivBitmap());
    m_Font->PaintText(overlap.get(), rect, 0, 0);
    EXPECT_EQ(overlap->GetPixel(6, 0), InkOf('A'));
    EXPECT_EQ(overlap->GetPixel(7, 0), InkOf('B'));
}

TEST_F(KivFontTest, GdiModeTextLandsInsideTheMeasuredRectangle) {
    TOwned<TKivFont> font(new TKivFont());
    font->GdiFont().SetName("Verdana");
    font->GdiFont().SetHeight(-13);
    font->GdiFont().SetColor(0x00000000);
    font->GdiColor = 0x00FFFFFF;
    EXPECT_EQ(font->GetGdiFontHeight(), -13);
    EXPECT_GT(font->TextMetric().tmHeight, 12);
    TKivTextRect rect;
    font->LayoutText("Hello glyphs and words that wrap", 0, 2, "...", 90, 200, rect);
    ASSERT_GT(rect.Width, 0);
    EXPECT_LE(rect.Width, 90);
    EXPECT_GE(rect.Height, 2 * font->TextMetric().tmHeight);
    EXPECT_EQ(rect.Height % font->TextMetric().tmHeight, 0);

    TOwned<TKivBitmap> target(new TKivBitmap());
    target->SetImageSize(160, 120);
    target->FillRect(TRect{0, 0, 160, 120}, 0x00808080);
    font->PaintText(target.get(), rect, 20, 10);
    EXPECT_TRUE(target->UsesMemoryStorage());
    int ink = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            uint32_t p = target->GetPixel(x, y) & 0xFFFFFF;
            bool inside = x >= 20 && x < 20 + rect.Width && y >= 10 && y < 10 + rect.Height;
            if (!inside) {
                ASSERT_EQ(p, 0x00808080u) << x << "," << y;
            }
            if (inside && p != 0x00FFFFFFu)
                ++ink;
        }
    EXPECT_GT(ink, 20);

    TKivTextRect single;
    font->LayoutSingleLine("A single line that is far too long", 0, 60, 40, single);
    EXPECT_EQ(single.Text.substr(single.Text.size() - 3), "...");
    EXPECT_LE(single.Width, 60);
    TKivTextRect untouched;
    untouched.Width = 77;
    m_Font->LayoutSingleLine("x", 0, 60, 40, untouched);
    EXPECT_EQ(untouched.Width, 77);
}

TEST_F(KivFontTest, CollectionChangesAndDestructionReachTheFont) {
    EXPECT_NE(m_Font->Glyph('A'), nullptr);
    m_Font->SetPrefix("x");
    EXPECT_EQ(m_Font->Glyph('A'), nullptr);
    m_Font->SetPrefix("");
    TOwned<TKivFont> copy(new TKivFont());
    copy->Kerning().SetText("UA.UV=-4");
    m_Font->CharacterSpacing = 3;
    copy->Assign(m_Font.get());
    EXPECT_EQ(copy->GetBitmaps(), m_Bitmaps.get());
    EXPECT_EQ(copy->CharacterSpacing, 3);
    EXPECT_EQ(copy->GetKerning('A', 'V'), 0) << "the kerning lines are copied too";
    m_Bitmaps.reset();
    EXPECT_EQ(m_Font->GetBitmaps(), nullptr);
    EXPECT_EQ(copy->GetBitmaps(), nullptr);
    EXPECT_EQ(m_Font->Glyph('A'), nullptr);
}

class TChangeCounter : public TObject {
public:
    void Changed(TObject*) { ++Changes; }
    int Changes = 0;
};

TEST_F(KivFontTest, ColourSetsFallBackToTheirParents) {
    TOwned<TKivColors> parent(new TKivColors()), child(new TKivColors());
    parent->SetNormal(0x11);
    parent->SetColor(7, 0x77);
    child->SetRollover(0x22);
    child->SetParent(parent.get());
    TChangeCounter counter;
    child->GetObservers().Add(TNotifyEvent::Bind(&counter, &TChangeCounter::Changed), TNotifyEvent());
    EXPECT_EQ(child->Normal(), 0x11u);
    EXPECT_EQ(child->Rollover(), 0x22u);
    EXPECT_EQ(child->Color(7), 0x77u);
    EXPECT_EQ(child->Color(9), 0u);
    child->SetRollover(0x22);
    EXPECT_EQ(counter.Changes, 0) << "unchanged";
    parent->SetNormal(0x12);
    EXPECT_EQ(counter.Changes, 1) << "the parent's change reaches the child's users";
    EXPECT_EQ(child->Normal(), 0x12u);
    try {
        parent->SetParent(child.get());
        FAIL() << "a cycle must be refused";
    } catch (const EKivFatal& e) {
        EXPECT_EQ(std::string(e.what()), "TKivColors.SetParent: Parent can not be a child or self");
    }
    EXPECT_THROW(child->SetParent(child.get()), EKivFatal);
    parent.reset();
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->Normal(), 0u);
    child->GetObservers().Remove(TNotifyEvent::Bind(&counter, &TChangeCounter::Changed), TNotifyEvent());
}

TEST_F(KivFontTest, GdiColourChangeKeepsTheHandleAndReachesTheText) {
    TOwned<TKivFont> font(new TKivFont());
    font->GdiFont().SetName("Verdana");
    font->GdiFont().SetHeight(-13);
    font->GdiColor = 0x00FFFFFF;
    TChangeCounter counter;
    font->GetObservers().Add(TNotifyEvent::Bind(&counter, &TChangeCounter::Changed), TNotifyEvent());
    auto paint = [&] {
        TKivTextRect rect;
        font->LayoutText("Colour", 0, 0, "", 200, 40, rect);
        TOwned<TKivBitmap> target(new TKivBitmap());
        target->SetImageSize(rect.Width, rect.Height);
        font->PaintText(target.get(), rect, 0, 0);
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < rect.Height; ++y)
            for (int32_t x = 0; x < rect.Width; ++x) pixels.push_back(target->GetPixel(x, y) & 0xFFFFFF);
        return pixels;
    };
    font->GdiFont().SetColor(0x000000);
    const auto handle = font->GdiFont().GetHandle();
    ASSERT_NE(handle, nullptr);
    const int before = counter.Changes;
    const std::vector<uint32_t> black = paint();
    font->GdiFont().SetColor(0x0000FF);
    EXPECT_EQ(counter.Changes, before + 1) << "a colour change is still a change";
    EXPECT_EQ(font->GdiFont().GetHandle(), handle) << "the face is not matched again for a colour";
    EXPECT_NE(paint(), black) << "the text takes the new colour";
    font->GdiFont().SetColor(0x0000FF);
    EXPECT_EQ(counter.Changes, before + 1) << "the same colour again changes nothing";
    font->GdiFont().SetColor(0x000000);
    EXPECT_EQ(paint(), black);
    font->GdiFont().SetHeight(-15);
    EXPECT_NE(font->GdiFont().GetHandle(), nullptr);
    EXPECT_EQ(font->GetGdiFontHeight(), -15) << "a size change still makes a new face";
    font->GetObservers().Remove(TNotifyEvent::Bind(&counter, &TChangeCounter::Changed), TNotifyEvent());
}

TEST_F(KivFontTest, FontSetsFallBackAndKeepTheKeyOfAFontThatWent) {
    TOwned<TKivFonts> parent(new TKivFonts()), child(new TKivFonts());
    TOwned<TKivFont> seven(new TKivFont()), normal(new TKivFont());
    TKivFont* other = new TKivFont();
    parent->SetFont(7, seven.get());
    parent->SetNormal(normal.get());
    child->SetParent(parent.get());
    child->SetNormal(other);
    EXPECT_EQ(child->Font(7), seven.get());
    EXPECT_EQ(child->Normal(), other);
    EXPECT_EQ(child->Rollover(), nullptr);
    TChangeCounter counter;
    child->GetObservers().Add(TNotifyEvent::Bind(&counter, &TChangeCounter::Changed), TNotifyEvent());
    TObject::Free(other);
    EXPECT_EQ(counter.Changes, 1);
    EXPECT_TRUE(child->Contains(0));
    EXPECT_EQ(child->Normal(), nullptr) << "the key stays, with a nil font";
    TOwned<TKivFonts> copy(new TKivFonts());
    copy->Assign(child.get());
    EXPECT_EQ(copy->GetParent(), parent.get());
    EXPECT_EQ(copy->Font(7), seven.get());
    seven.reset();
    EXPECT_EQ(copy->Font(7), nullptr);
    EXPECT_THROW(parent->SetParent(copy.get()), EKivFatal);
    child->GetObservers().Remove(TNotifyEvent::Bind(&counter, &TChangeCounter::Changed), TNotifyEvent());
}

}  // namespace
