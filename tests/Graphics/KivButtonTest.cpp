// Labels (text layout, frame, re-layout triggers, frame colour set) and the
// six-state button (state images with their fallbacks, colours, fonts, mouse
// states and clicks), hosted in a real window on the headless backend.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivButton.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

template <class T>
struct TFree {
    void operator()(T* o) const { TObject::Free(o); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree<T>>;

constexpr uint32_t Key = 0x00FF00FF;
constexpr uint32_t Ink = 0x00203040;
constexpr int32_t GlyphHeight = 12;

// A solid image of w x h in colour c.
TOwned<TKivBitmap> Solid(int32_t w, int32_t h, uint32_t c) {
    TOwned<TKivBitmap> image(new TKivBitmap());
    image->SetImageSize(w, h);
    image->FillRect(TRect{0, 0, w, h}, c);
    return image;
}

// A glyph font and its collection: 'A' is 8 wide with ink over columns 1-6,
// the space 4, the dot 2, all on the key colour.
struct TGlyphFont {
    TOwned<TKivBitmaps> Glyphs;
    TOwned<TKivFont> Font;
};

TGlyphFont MakeGlyphFont(uint32_t ink) {
    TGlyphFont made{TOwned<TKivBitmaps>(new TKivBitmaps()), nullptr};
    for (auto [code, width] : std::map<uint8_t, int32_t>{{'A', 8}, {' ', 4}, {'.', 2}}) {
        TOwned<TKivBitmap> glyph = Solid(width, GlyphHeight, Key);
        if (width > 2)
            glyph->FillRect(TRect{1, 0, width - 1, GlyphHeight}, ink);
        made.Glyphs->Add(TKivFont::GlyphName(code), glyph.get());
    }
    made.Font.reset(new TKivFont());
    made.Font->SetBitmaps(made.Glyphs.get());
    return made;
}

// ------------------------------------------------------------------- labels

class KivLabelTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        TGlyphFont font = MakeGlyphFont(Ink);
        m_Glyphs = std::move(font.Glyphs);
        m_Font = std::move(font.Font);
        m_Label.reset(new TKivLabel());
        m_Label->SetFont(m_Font.get());
    }
    void TearDown() override {
        m_Label.reset();
        m_Font.reset();
        m_Glyphs.reset();
        KivTest::TearDown();
    }

    TOwned<TKivBitmaps> m_Glyphs;
    TOwned<TKivFont> m_Font;
    TOwned<TKivLabel> m_Label;
};

TEST_F(KivLabelTest, ImageIsTheTextWithFrameAndMargin) {
    TKivTextRect measured;
    m_Font->LayoutText("AAAAA", 0, 2, "...", TKivLabel::TextUnbounded, TKivLabel::TextUnbounded, measured);
    ASSERT_EQ(measured.Width, 40);
    ASSERT_EQ(measured.Height, 12);

    m_Label->SetFrameWidth(2);
    m_Label->SetFrameHeight(1);
    m_Label->SetTextMargin(3);
    m_Label->SetFrameColor(0x000000FF);
    m_Label->SetCaption("AAAAA");
    m_Label->SetBounds(0, 0, 50, 20);
    EXPECT_TRUE(m_Label->TextDirty());
    m_Label->UpdateBuffer();
    EXPECT_FALSE(m_Label->TextDirty());
    ASSERT_EQ(m_Label->ImageWidth(), 50);
    ASSERT_EQ(m_Label->ImageHeight(), 20);
    struct TCase {
        int32_t X, Y;
        uint32_t Color;
    };
    const TCase cases[] = {
        {0, 0, 0xFF},  {1, 10, 0xFF},  {48, 10, 0xFF}, {49, 19, 0xFF},  // side lines, 2 wide
        {10, 0, 0xFF}, {10, 19, 0xFF},                                  // bands, 1 high
        {5, 4, Key},   {6, 4, Ink},    {11, 15, Ink},  {13, 15, Key},   // the text at (5, 4)
    };
    for (const auto& c : cases) EXPECT_EQ(m_Label->GetPixel(c.X, c.Y), c.Color) << c.X << "," << c.Y;
}

TEST_F(KivLabelTest, NoFrameWithoutFrameWidthAndNothingWithoutFont) {
    m_Label->SetFrameHeight(2);
    m_Label->SetFrameColor(0x000000FF);
    m_Label->SetCaption("A");
    m_Label->UpdateBuffer();
    EXPECT_EQ(m_Label->ImageWidth(), 8);
    EXPECT_EQ(m_Label->ImageHeight(), 12 + 4);
    EXPECT_NE(m_Label->GetPixel(3, 0), 0xFFu);

    TOwned<TKivLabel> bare(new TKivLabel());
    bare->SetCaption("AAA");
    bare->UpdateBuffer();
    EXPECT_FALSE(bare->TextDirty());
    EXPECT_EQ(bare->ImageWidth(), 0);
}

TEST_F(KivLabelTest, NodeSizedRoomFollowsResizes) {
    // "AA AA" is 36 wide: in 20 it wraps at the space into two lines.
    for (bool followNode : {true, false}) {
        TOwned<TKivLabel> label(new TKivLabel());
        label->SetFont(m_Font.get());
        label->SetCaption("AA AA");
        label->SetBounds(0, 0, 20, 30);
        if (followNode)
            label->SetTextWidth(-1);
        label->UpdateBuffer();
        EXPECT_EQ(label->ImageHeight(), followNode ? 24 : 12);
        label->SetBounds(0, 0, 100, 30);
        EXPECT_EQ(label->TextDirty(), followNode);
        label->UpdateBuffer();
        EXPECT_EQ(label->ImageHeight(), 12);
        EXPECT_EQ(label->ImageWidth(), 36);
        label->SetBounds(5, 5, 100, 30);  // a move alone changes nothing
        EXPECT_FALSE(label->TextDirty());
    }
    // Padding narrows the room.
    m_Label->SetCaption("AA AA");
    m_Label->SetTextWidth(40);
    m_Label->UpdateBuffer();
    EXPECT_EQ(m_Label->ImageHeight(), 12);
    m_Label->SetPadding(3, 0, 3, 0);
    m_Label->SetTextWidth(41);
    m_Label->UpdateBuffer();
    EXPECT_EQ(m_Label->ImageHeight(), 24);
}

TEST_F(KivLabelTest, SettersLayOutAgainOnlyOnAChange) {
    m_Label->SetCaption("A");
    m_Label->SetFrameWidth(1);
    m_Label->UpdateBuffer();
    ASSERT_FALSE(m_Label->TextDirty());
    m_Label->SetCaption("A");
    m_Label->SetFrameWidth(1);
    m_Label->SetAlignment(0);
    m_Label->SetTextMargin(0);
    m_Label->SetTextWidth(TKivLabel::TextUnbounded);
    EXPECT_FALSE(m_Label->TextDirty());
    const std::vector<void (*)(TKivLabel&)> changes = {
        [](TKivLabel& l) { l.SetCaption("AA"); }, [](TKivLabel& l) { l.SetAlignment(2); },
        [](TKivLabel& l) { l.SetFrameWidth(3); }, [](TKivLabel& l) { l.SetFrameHeight(3); },
        [](TKivLabel& l) { l.SetTextMargin(1); }, [](TKivLabel& l) { l.SetFrameColor(7); },
        [](TKivLabel& l) { l.SetTextWidth(-1); }, [](TKivLabel& l) { l.SetTextHeight(100); },
        [](TKivLabel& l) { l.SetFont(nullptr); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        m_Label->UpdateBuffer();
        changes[i](*m_Label);
        EXPECT_TRUE(m_Label->TextDirty()) << "change " << i;
    }
}

TEST_F(KivLabelTest, FollowsItsFrameColorSetUntilItGoes) {
    TOwned<TKivColors> colors(new TKivColors());
    m_Label->SetFrameColors(colors.get());
    m_Label->UpdateBuffer();
    colors->SetColor(0, 0x123456);
    EXPECT_TRUE(m_Label->TextDirty());
    colors.reset();
    EXPECT_EQ(m_Label->FrameColors(), nullptr);

    // A label freed first leaves the set's observers.
    TOwned<TKivColors> other(new TKivColors());
    {
        TOwned<TKivLabel> label(new TKivLabel());
        label->SetFrameColors(other.get());
    }
    other->SetColor(1, 2);
}

// A label shows its font as it is now: a new glyph or another text
// background lays the text out again, for the label that chose the font and
// for one inheriting it from its parent alike.
TEST_F(KivLabelTest, FollowsTheChangesOfItsFontAlsoWhenInherited) {
    TOwned<TKivBitmap> parent(new TKivBitmap());
    parent->SetFont(m_Font.get());
    TOwned<TKivLabel> inheriting(new TKivLabel());
    inheriting->SetParent(parent.get());
    ASSERT_EQ(inheriting->Font(), m_Font.get());
    std::vector<TKivLabel*> labels{m_Label.get(), inheriting.get()};
    auto settle = [&] {
        for (TKivLabel* label : labels) label->UpdateBuffer();
    };
    for (TKivLabel* label : labels) label->SetCaption("A");
    settle();
    for (TKivLabel* label : labels) ASSERT_EQ(label->GetPixel(3, 5), Ink);

    TOwned<TKivBitmap> glyph = Solid(8, GlyphHeight, Key);
    glyph->FillRect(TRect{1, 0, 7, GlyphHeight}, 0x00ABCDEF);
    m_Glyphs->Add(TKivFont::GlyphName('A'), glyph.get());
    for (TKivLabel* label : labels) EXPECT_TRUE(label->TextDirty()) << "new glyph";
    settle();
    for (TKivLabel* label : labels) EXPECT_EQ(label->GetPixel(3, 5), 0x00ABCDEFu);

    m_Font->SetGdiColor(0x00464646);
    for (TKivLabel* label : labels) EXPECT_TRUE(label->TextDirty()) << "text background";
    settle();
    m_Font->SetGdiColor(0x00464646);
    for (TKivLabel* label : labels) EXPECT_FALSE(label->TextDirty()) << "the same background is no change";

    // A label that took another font no longer hears the old one.
    TGlyphFont other = MakeGlyphFont(Ink);
    inheriting->SetParent(nullptr);
    inheriting->SetFont(other.Font.get());
    inheriting->UpdateBuffer();
    m_Font->SetGdiColor(0);
    EXPECT_FALSE(inheriting->TextDirty());
    EXPECT_TRUE(m_Label->TextDirty());
}

TEST_F(KivLabelTest, AssignCopiesTheTextSettingsButNotTheRoomOrFrameColor) {
    TOwned<TKivColors> colors(new TKivColors());
    m_Label->SetCaption("AA");
    m_Label->SetFrameWidth(2);
    m_Label->SetFrameHeight(3);
    m_Label->SetTextMargin(4);
    m_Label->SetAlignment(1);
    m_Label->SetFrameColor(99);
    m_Label->SetTextWidth(-1);
    m_Label->SetFrameColors(colors.get());
    TOwned<TKivLabel> copy(new TKivLabel());
    copy->AssignFromKivBitmap(m_Label.get());
    EXPECT_EQ(copy->Caption(), "AA");
    EXPECT_EQ(copy->FrameWidth(), 2);
    EXPECT_EQ(copy->FrameHeight(), 3);
    EXPECT_EQ(copy->TextMargin(), 4);
    EXPECT_EQ(copy->Alignment(), 1);
    EXPECT_EQ(copy->FrameColors(), colors.get());
    EXPECT_EQ(copy->FrameColor(), 0u);
    EXPECT_EQ(copy->TextWidth(), TKivLabel::TextUnbounded);
    m_Label->SetFrameColors(nullptr);
    copy.reset();
}

// ------------------------------------------------------------------ buttons

// State images: one colour per state.
const uint32_t StateColor[6] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x0000FFFF, 0x00FF00FF, 0x00FFFF00};
const char* const StateName[6] = {"N", "NA", "R", "RA", "RG", "D"};

class KivButtonTest : public KivTest {
public:
    void Clicked(TObject*, TShiftState, int32_t, int32_t) { ++m_Clicks; }

protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 100, 40);
        m_Root.reset(new TKivBitmap());
        m_Root->SetBounds(0, 0, 100, 40);
        m_Root->SetColor(0x00101010);
        m_Bitmaps.reset(new TKivBitmaps());
        m_Root->SetBitmaps(m_Bitmaps.get());
        m_Button.reset(new TKivButton());
        m_Button->SetBounds(20, 10, 10, 10);
        m_Button->SetParent(m_Root.get());
        m_Image->SetBitmap(m_Root.get());
        m_Image->SetVisible(true);
        Pump();
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        m_Button.reset();
        m_Root.reset();
        m_Bitmaps.reset();
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    void Pump() { PumpMessages(); }
    TWindow& Win() { return *m_Image->Window(); }
    void AddImages(const std::string& name, std::initializer_list<int> states) {
        for (int s : states) m_Bitmaps->Add(name + StateName[s], Solid(10, 10, StateColor[s]).get());
    }
    // Brings the button into state s the way a user does (RG only by ShowState).
    void Drive(int s) {
        m_Backend.MouseMove(Win(), 80, 30);
        Pump();
        m_Button->SetDisabled(false);
        m_Button->SetActive(s == 1 || s == 3);
        if (s == 2 || s == 3 || s == 5)
            m_Backend.MouseMove(Win(), 25, 15);
        Pump();
        if (s == 5)
            m_Button->SetDisabled(true);
        if (s == 4)
            m_Button->ShowState(4);
        Pump();
    }
    // The window pixel in the middle of the button.
    uint32_t Shown() { return THeadlessBackend::Pixel(Win(), 25, 15); }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
    TOwned<TKivBitmap> m_Root;
    TOwned<TKivBitmaps> m_Bitmaps;
    TOwned<TKivButton> m_Button;
    int m_Clicks = 0;
};

TEST_F(KivButtonTest, EachStateShowsItsImageOrItsFallback) {
    struct TCase {
        const char* Name;
        std::initializer_list<int> Present;
        int Shows[6];  // the state whose image each state shows
    };
    const TCase cases[] = {
        {"PlayOnly", {0}, {0, 0, 0, 0, 0, 0}},
        {"PlayNR", {0, 2}, {0, 0, 2, 2, 2, 0}},
        {"PlayAll", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
        {"PlayNoR", {0, 1, 3, 5}, {0, 1, 0, 3, 0, 5}},
    };
    for (const auto& c : cases) {
        AddImages(c.Name, c.Present);
        m_Button->SetBitmapName(c.Name);
        for (int s = 0; s < 6; ++s) {
            Drive(s);
            EXPECT_EQ(m_Button->ShownState(), s) << c.Name << " " << StateName[s];
            EXPECT_EQ(Shown(), StateColor[c.Shows[s]]) << c.Name << " " << StateName[s];
            for (int i = 0; i < 6; ++i) EXPECT_EQ(m_Button->GetStateBitmap(i)->Visible(), i == s);
        }
    }
}

TEST_F(KivButtonTest, DisabledButtonShowsDAndSwallowsClicks) {
    AddImages("Play", {0, 2, 5});
    m_Button->SetBitmapName("Play");
    m_Button->OnClick = TKivMouseEvent::Bind(this, &KivButtonTest::Clicked);
    m_Backend.Click(Win(), 25, 15);
    Pump();
    EXPECT_EQ(m_Clicks, 1);
    m_Button->SetDisabled(true);
    Pump();
    EXPECT_EQ(Shown(), StateColor[5]);
    m_Backend.AdvanceTime(2000);
    m_Backend.MouseDown(Win(), 0, 25, 15);
    Pump();
    EXPECT_FALSE(m_Button->Pressed());
    EXPECT_EQ(Shown(), StateColor[5]);
    m_Backend.MouseUp(Win(), 0, 25, 15);
    Pump();
    EXPECT_EQ(m_Clicks, 1);
    m_Button->SetDisabled(false);
    Pump();
    EXPECT_EQ(Shown(), StateColor[2]) << "the mouse is still over it";
}

TEST_F(KivButtonTest, PressingShowsRAUntilReleased) {
    AddImages("Play", {0, 2, 3});
    m_Button->SetBitmapName("Play");
    m_Backend.MouseMove(Win(), 25, 15);
    m_Backend.MouseDown(Win(), 0, 25, 15);
    Pump();
    EXPECT_TRUE(m_Button->Pressed());
    EXPECT_EQ(Shown(), StateColor[3]);
    m_Backend.MouseUp(Win(), 0, 25, 15);
    Pump();
    EXPECT_FALSE(m_Button->Pressed());
    EXPECT_EQ(Shown(), StateColor[2]);

    // A right press does not press; losing the capture releases the left one.
    m_Backend.MouseDown(Win(), 1, 25, 15);
    Pump();
    EXPECT_FALSE(m_Button->Pressed());
    m_Backend.MouseUp(Win(), 1, 25, 15);
    m_Backend.MouseDown(Win(), 0, 25, 15);
    Pump();
    ASSERT_EQ(m_Image->GetCaptured(), m_Button.get());
    m_Image->SetCaptured(nullptr);
    Pump();
    EXPECT_FALSE(m_Button->Pressed());
    EXPECT_EQ(Shown(), StateColor[2]);
    m_Backend.MouseUp(Win(), 0, 25, 15);
    m_Backend.MouseMove(Win(), 80, 30);
    Pump();
    EXPECT_EQ(Shown(), StateColor[0]);
}

TEST_F(KivButtonTest, StateColorsFontsAndFrameColorsFollowTheState) {
    AddImages("Play", {0});
    TOwned<TKivColors> colors(new TKivColors());
    TOwned<TKivColors> frameColors(new TKivColors());
    TOwned<TKivFonts> fonts(new TKivFonts());
    std::vector<TOwned<TKivFont>> stateFonts;
    for (int s = 0; s < 6; ++s) {
        colors->SetColor(s, 0x100 + uint32_t(s));
        frameColors->SetColor(s, 0x200 + uint32_t(s));
        stateFonts.emplace_back(new TKivFont());
        fonts->SetFont(s, stateFonts.back().get());
    }
    m_Button->SetBitmapName("Play");
    m_Button->SetColors(colors.get());
    m_Button->SetFonts(fonts.get());
    m_Button->SetFrameColors(frameColors.get());
    for (int s = 0; s < 6; ++s) {
        Drive(s);
        if (s == 4) {
            // A descendant choosing RG applies its look itself.
            m_Button->ApplyStateColor(4);
            m_Button->ApplyStateFont(4);
        } else {
            EXPECT_EQ(m_Button->FrameColor(), 0x200u + uint32_t(s)) << StateName[s];
        }
        EXPECT_EQ(m_Button->Color(), 0x100u + uint32_t(s)) << StateName[s];
        EXPECT_EQ(m_Button->Font(), stateFonts[size_t(s)].get()) << StateName[s];
    }
    // The rollover state may draw with another key's font.
    m_Button->SetStateFontKey(2, 5);
    EXPECT_EQ(m_Button->GetStateFontKey(2), 5);
    Drive(2);
    EXPECT_EQ(m_Button->Font(), stateFonts[5].get());
    // A change of the frame colour set shows at once.
    frameColors->SetColor(2, 0x777);
    EXPECT_EQ(m_Button->FrameColor(), 0x777u);
    m_Button->SetFrameColors(nullptr);
    m_Button->SetFonts(nullptr);
    m_Button->SetColors(nullptr);
}

TEST_F(KivButtonTest, WithoutSetsTheButtonKeepsInheritingColorAndFont) {
    AddImages("Play", {0, 2});
    TOwned<TKivFont> font(new TKivFont());
    m_Button->SetBitmapName("Play");
    for (int s : {0, 2, 0}) {
        Drive(s);
        m_Root->SetColor(0x00303030 + uint32_t(s));
        m_Root->SetFont(font.get());
        EXPECT_EQ(m_Button->Color(), 0x00303030u + uint32_t(s));
        EXPECT_EQ(m_Button->Font(), font.get());
        m_Root->SetFont(nullptr);
    }
    EXPECT_TRUE(m_Button->ParentColor());
    EXPECT_TRUE(m_Button->ParentFont());
}

TEST_F(KivButtonTest, StateTableAccessorsAndUpdateBracket) {
    AddImages("Play", {0, 2});
    m_Bitmaps->Add("PlayOff", Solid(10, 10, 0x00123456).get());
    m_Button->SetBitmapName("Play");
    Pump();
    EXPECT_EQ(m_Button->GetStateSuffix(-1), "");
    EXPECT_EQ(m_Button->GetStateSuffix(6), "");
    EXPECT_EQ(m_Button->GetStateBitmap(6), nullptr);
    EXPECT_EQ(m_Button->GetStateColorKey(3), 3);
    EXPECT_EQ(m_Button->GetStateColorKey(-1), 0);
    EXPECT_EQ(m_Button->GetStateFontKey(9), 0);
    m_Button->SetStateSuffix(7, "X");
    m_Button->SetStateFontKey(-1, 3);
    EXPECT_FALSE(m_Button->StateBitmapsStale());
    for (int s = 0; s < 6; ++s) EXPECT_EQ(m_Button->GetStateSuffix(s), StateName[s]);

    m_Button->BeginUpdate();
    m_Button->BeginUpdate();
    m_Button->SetStateSuffix(0, "Off");
    EXPECT_TRUE(m_Button->StateBitmapsStale());
    m_Button->EndUpdate();
    EXPECT_TRUE(m_Button->StateBitmapsStale()) << "the inner bracket closes without a refresh";
    m_Button->EndUpdate();
    EXPECT_FALSE(m_Button->StateBitmapsStale());
    Pump();
    EXPECT_EQ(Shown(), 0x00123456u);
}

TEST_F(KivButtonTest, HitThroughTheVisibleStateImage) {
    AddImages("Play", {0});
    m_Button->SetBitmapName("Play");
    m_Button->SetBounds(20, 10, 30, 10);  // wider than its image
    m_Button->SetTransparent(true);
    EXPECT_TRUE(m_Button->PointInImage(5, 5));
    EXPECT_FALSE(m_Button->PointInImage(15, 5));
    int32_t ox = 0, oy = 0;
    TKivBitmap* node = nullptr;
    ASSERT_TRUE(m_Root->FindMouseTargetAt(25, 15, ox, oy, node));
    EXPECT_EQ(node, m_Button.get()) << "the state image ignores the mouse";
    node = nullptr;
    m_Root->FindMouseTargetAt(35, 15, ox, oy, node);
    EXPECT_EQ(node, m_Root.get());
    m_Button->ShowState(-1);
    EXPECT_FALSE(m_Button->PointInImage(5, 5)) << "no visible image";
}

TEST_F(KivButtonTest, AssignCopiesTheBitmapNameAndTheButtonFreesItsStateImages) {
    AddImages("Play", {0});
    m_Button->SetBitmapName("Play");
    m_Button->SetCaption("x");
    TOwned<TKivButton> copy(new TKivButton());
    copy->AssignFromKivBitmap(m_Button.get());
    EXPECT_EQ(copy->BitmapName(), "Play");
    EXPECT_EQ(copy->Caption(), "x");
    EXPECT_EQ(copy->ChildCount(), 6);
    copy.reset();
    // A button freed with the mouse over it leaves the window clean.
    m_Backend.MouseMove(Win(), 25, 15);
    Pump();
    EXPECT_EQ(m_Image->GetMouseInside(), m_Button.get());
    m_Button.reset();
    EXPECT_EQ(m_Image->GetMouseInside(), nullptr);
    Pump();
}

// ------------------------------------------- look objects that change or go

// A tree of every way a node can hold a font, font set, colour set or bitmap
// collection: the window's root chooses them, the button and a label two
// levels down inherit them, and a detached node keeps what it inherited.
TEST_F(KivButtonTest, FreeingALookObjectInUseLeavesNoNodePointingAtIt) {
    enum TKind { kColors, kFonts, kFontOfTheSet, kFont, kBitmaps };
    const char* const names[] = {"colour set", "font set", "font of the set", "font", "bitmap collection"};
    for (TKind kind : {kColors, kFonts, kFontOfTheSet, kFont, kBitmaps}) {
        SCOPED_TRACE(names[kind]);
        TGlyphFont stateFont = MakeGlyphFont(0x00111111);
        TGlyphFont directFont = MakeGlyphFont(0x00222222);
        TOwned<TKivColors> colors(new TKivColors());
        TOwned<TKivFonts> fonts(new TKivFonts());
        TOwned<TKivBitmaps> art(new TKivBitmaps());
        for (int s = 0; s < 6; ++s) {
            colors->SetColor(s, 0x00300000 + uint32_t(s));
            fonts->SetFont(s, stateFont.Font.get());
        }
        for (int s : {0, 2}) art->Add(std::string("Play") + StateName[s], Solid(10, 10, StateColor[s]).get());
        art->Add("PlayOffN", Solid(10, 10, 0x00123456).get());

        m_Root->SetColors(colors.get());
        m_Root->SetFonts(fonts.get());
        m_Root->SetFont(directFont.Font.get());
        m_Root->SetBitmaps(art.get());
        TOwned<TKivBitmap> plain(new TKivBitmap());
        plain->SetBounds(50, 0, 50, 40);
        plain->SetParent(m_Root.get());
        TOwned<TKivLabel> deep(new TKivLabel());
        deep->SetCaption("A A");
        deep->SetParent(plain.get());
        TOwned<TKivBitmap> orphan(new TKivBitmap());
        orphan->SetParent(m_Root.get());
        orphan->SetParent(nullptr);
        m_Button->SetCaption("A");
        m_Button->SetBitmapName("Play");
        Drive(0);
        ASSERT_EQ(m_Button->Font(), stateFont.Font.get());
        ASSERT_EQ(deep->Font(), directFont.Font.get());
        ASSERT_EQ(orphan->Colors(), colors.get());

        const std::vector<TKivBitmap*> holders = {m_Root.get(), m_Button.get(), plain.get(), deep.get(),
                                                  orphan.get()};
        switch (kind) {
            case kColors:
                colors.reset();
                for (TKivBitmap* node : holders) EXPECT_EQ(node->Colors(), nullptr) << node->ClassName();
                break;
            case kFonts:
                fonts.reset();
                for (TKivBitmap* node : holders) EXPECT_EQ(node->Fonts(), nullptr) << node->ClassName();
                break;
            case kFontOfTheSet:
                stateFont.Font.reset();
                EXPECT_TRUE(fonts->Contains(0));
                EXPECT_EQ(fonts->Font(0), nullptr);
                // The set's key stays with a nil font, so the button draws
                // its caption with none rather than with another font.
                EXPECT_EQ(m_Button->Font(), nullptr);
                for (int s = 0; s < 6; ++s) EXPECT_EQ(m_Button->GetStateBitmap(s)->Font(), nullptr);
                break;
            case kFont:
                directFont.Font.reset();
                for (TKivBitmap* node :
                     std::vector<TKivBitmap*>{m_Root.get(), plain.get(), deep.get(), orphan.get()})
                    EXPECT_EQ(node->Font(), nullptr) << node->ClassName();
                break;
            case kBitmaps:
                art.reset();
                for (TKivBitmap* node : holders) EXPECT_EQ(node->Bitmaps(), nullptr) << node->ClassName();
                break;
        }
        // Whether the nodes inherit is left as it was.
        EXPECT_TRUE(m_Button->ParentColors());
        EXPECT_TRUE(deep->ParentFont());
        EXPECT_TRUE(orphan->ParentColors());

        // Paint and go through every state, with the state images fetched
        // anew, as a user and the program would.
        m_Button->SetBitmapName("PlayOff");
        m_Button->SetStateFontKey(2, 4);
        for (int s = 0; s < 6; ++s) Drive(s);
        deep->SetCaption("AA");
        orphan->SetBitmapName("Play");
        Pump();

        m_Root->SetColors(nullptr);
        m_Root->SetFonts(nullptr);
        m_Root->SetFont(nullptr);
        m_Root->SetBitmaps(m_Bitmaps.get());
        m_Button->SetBitmapName("");
        Pump();
    }
}

TEST_F(KivButtonTest, SetChangesRepaintTheButtonsThatUseThem) {
    TGlyphFont first = MakeGlyphFont(0x00111111);
    TGlyphFont second = MakeGlyphFont(0x00222222);
    TOwned<TKivColors> colors(new TKivColors());
    TOwned<TKivFonts> fonts(new TKivFonts());
    TOwned<TKivColors> frameColors(new TKivColors());
    for (int s = 0; s < 6; ++s) {
        colors->SetColor(s, 0x00404040);
        fonts->SetFont(s, first.Font.get());
        frameColors->SetColor(s, 0x00505050);
    }
    // Inherited from the root: the change reaches the button through the
    // node that follows the set.
    m_Root->SetColors(colors.get());
    m_Root->SetFonts(fonts.get());
    m_Button->SetBitmapName("Bare");  // no images: the caption and the background show
    m_Button->SetCaption("A");
    m_Button->SetFrameWidth(1);
    m_Button->SetFrameHeight(1);
    m_Button->SetFrameColors(frameColors.get());
    Drive(0);
    // The caption's image is 10 x 14 (frame and text); the button 10 x 10.
    m_Button->SetBounds(20, 10, 12, 10);
    Pump();
    auto at = [this](int x, int y) { return THeadlessBackend::Pixel(Win(), 20 + x, 10 + y); };
    ASSERT_EQ(at(4, 5), 0x00111111u) << "the glyph's ink";
    ASSERT_EQ(at(11, 5), 0x00404040u) << "the background";
    ASSERT_EQ(at(0, 5), 0x00505050u) << "the frame";

    colors->SetColor(0, 0x00414141);
    Pump();
    EXPECT_EQ(at(11, 5), 0x00414141u);
    fonts->SetFont(0, second.Font.get());
    Pump();
    EXPECT_EQ(at(4, 5), 0x00222222u);
    frameColors->SetColor(0, 0x00515151);
    Pump();
    EXPECT_EQ(at(0, 5), 0x00515151u);
    // A change of the set's parent is a change of the set.
    TOwned<TKivColors> parent(new TKivColors());
    parent->SetColor(7, 1);
    colors->SetParent(parent.get());
    colors->Clear();
    parent->SetColor(0, 0x00424242);
    Pump();
    EXPECT_EQ(at(11, 5), 0x00424242u);
}

}  // namespace
