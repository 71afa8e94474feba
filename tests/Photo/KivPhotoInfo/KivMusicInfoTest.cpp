// The info panel frame and its editable body, hosted in a window on the
// headless backend: the layout of the frame, body and rows, the hide button,
// and in-place editing driven by scripted clicks, keys and typing (what is
// stored, what closes, the Tab direction, the debug lines), with the bad
// inputs: a second editor, a font set without font 16, text outside the
// glyph fonts' code page, television. Also the editor's damage per keystroke.

#include <memory>
#include <string>
#include <vector>

#include "../../Graphics/KivBitmapTestHost.h"
#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivButton.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "Graphics/KivTextEdit.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "MusicInfoFixture.h"
#include "Photo/KivPhotoInfo/KivMusicInfo.h"
#include "Platform/Classes/Component.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;
using namespace KivMusicInfoFixture;

namespace {

constexpr int32_t PanelWidth = 400, PanelHeight = 460;
constexpr int32_t CaptionHeight = TKivMusicInfoBodyClass::CaptionHeight;
constexpr int32_t RowHeight = TKivMusicInfoItem::RowHeight;

class MusicInfoTest : public KivTest {
public:
    void Opened(TObject*) { ++m_Opened; }
    void Closed(TObject*) { ++m_Closed; }
    void Hidden(TObject*) { ++m_Hidden; }
    void Tabbed(TObject* sender, TKivTabDirection direction) { m_Tabs.push_back({sender, direction}); }

protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Look = std::make_unique<TLook>();
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, PanelWidth, PanelHeight);
        m_Root.reset(new TKivBitmap());
        m_Root->SetBounds(0, 0, PanelWidth, PanelHeight);
        m_Root->SetFonts(m_Look->Fonts);
        m_Root->SetBitmaps(m_Look->Bitmaps);
        m_Panel.reset(new TTestTemplate());
        m_Panel->SetAlign(4, 4);
        m_Panel->OnEditOpened = TKivNotifyEvent::Bind(this, &MusicInfoTest::Opened);
        m_Panel->OnEditClosed = TKivNotifyEvent::Bind(this, &MusicInfoTest::Closed);
        m_Panel->OnHide = TKivNotifyEvent::Bind(this, &MusicInfoTest::Hidden);
        m_Panel->SetParent(m_Root.get());
        for (int32_t i = 0; i < 3; ++i) Row(i)->OnTab = TKivInfoTabEvent::Bind(this, &MusicInfoTest::Tabbed);
        m_Panel->SetEditMode(true);
        m_Image->SetBitmap(m_Root.get());
        m_Image->SetVisible(true);
        m_Image->SetFocus();
        PumpMessages();
    }
    void TearDown() override {
        SetDebugSink({});
        m_Image->SetBitmap(nullptr);
        m_Panel.reset();
        m_Root.reset();
        TObject::Free(m_Image);
        m_Look.reset();
        SetBackend(nullptr);
        KivTest::TearDown();
    }

    TWindow& Win() { return *m_Image->Window(); }
    TTestBody* Body() { return static_cast<TTestBody*>(m_Panel->Body()); }
    TKivMusicInfoEditItem* Row(int32_t i) { return static_cast<TKivMusicInfoEditItem*>(Body()->Items(i)); }
    // The middle of row i's value, in the window.
    int32_t RowY(int32_t i) const { return CaptionHeight + RowHeight * i + RowHeight / 2; }
    void ClickRow(int32_t i, int button = 0) {
        m_Backend.Click(Win(), 250, RowY(i), button);
        PumpMessages();
    }
    void Key(uint16_t key, uint32_t modifiers = 0) {
        m_Backend.SetModifiers(modifiers);
        m_Backend.KeyDown(Win(), key);
        m_Backend.KeyUp(Win(), key);
        PumpMessages();
        m_Backend.SetModifiers(0);
    }
    void Type(const std::string& text) {
        m_Backend.Type(Win(), text);
        PumpMessages();
    }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    std::unique_ptr<TLook> m_Look;
    TKivImage* m_Image = nullptr;
    TOwned<TKivBitmap> m_Root;
    TOwned<TTestTemplate> m_Panel;
    int m_Opened = 0, m_Closed = 0, m_Hidden = 0;
    std::vector<std::pair<TObject*, TKivTabDirection>> m_Tabs;
};

TEST_F(MusicInfoTest, FrameBodyAndRowLayout) {
    TKivMusicInfoFooter* footer = m_Panel->Footer();
    EXPECT_EQ(footer->Top(), PanelHeight - 40);
    EXPECT_EQ(footer->Height(), 40);
    EXPECT_EQ(Body()->Top(), 0);
    EXPECT_EQ(Body()->Height(), TKivMusicInfoTemplate::BodyHeight);
    EXPECT_EQ(m_Panel->IndexOfChild(Body()), 4);
    EXPECT_EQ(m_Panel->IndexOfChild(m_Panel->SecondRightStrip()), 5);
    // The column: the caption, then 55-high rows; as high as both together.
    EXPECT_EQ(Body()->CaptionLabel()->Height(), CaptionHeight);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Body()->Items(i)->Top(), CaptionHeight + RowHeight * i) << i;
        EXPECT_EQ(Body()->Items(i)->Height(), RowHeight) << i;
    }
    EXPECT_EQ(Body()->RowColumn()->Height(), CaptionHeight + 4 * RowHeight);
    // The parts of a row, left to right; captions upper-cased.
    struct TCase {
        bool Tv;
        int32_t IconLeft, ValueLeft;
        bool CaptionShown, MarkerShown;
    };
    for (const TCase& c : {TCase{false, 3, 114, true, true}, TCase{true, 0, 35, false, false}}) {
        m_Panel->SetPresent(c.Tv);
        TKivMusicInfoEditItem* row = Row(0);
        EXPECT_EQ(row->Icon()->Left(), c.IconLeft) << c.Tv;
        EXPECT_EQ(row->Icon()->Width(), 25);
        EXPECT_EQ(row->ValueLabel()->Left(), c.ValueLeft) << c.Tv;
        EXPECT_EQ(row->CaptionLabel()->Visible(), c.CaptionShown);
        EXPECT_EQ(row->EditMarkerNode()->Visible(), c.MarkerShown);
        EXPECT_EQ(row->ValueLabel()->TextWidth(), row->ValueLabel()->Width() - 5);
        // The hide button leaves the footer on television.
        EXPECT_EQ(footer->HideButton()->GetParent(), c.Tv ? nullptr : static_cast<TKivBitmap*>(footer));
        EXPECT_EQ(m_Panel->CanEdit(), !c.Tv);
    }
    m_Panel->SetPresent(false);
    EXPECT_EQ(Row(0)->CaptionLabel()->Caption(), "KIND 1");
    EXPECT_EQ(Body()->Items(3)->GetValue(), "fixed");
    // The hide button: 105 x 11, centred at the footer's top; its mouse-up hides.
    TKivButton* hide = footer->HideButton();
    EXPECT_EQ(hide->Width(), 105);
    EXPECT_EQ(hide->Height(), 11);
    EXPECT_EQ(hide->Left(), (PanelWidth - 105) / 2);
    EXPECT_EQ(hide->Caption(), "Hide info");
    m_Backend.Click(Win(), PanelWidth / 2, PanelHeight - 40 + 5);
    PumpMessages();
    EXPECT_EQ(m_Hidden, 1);
}

TEST_F(MusicInfoTest, EditMarkerShowsTheTriangleInEditMode) {
    TKivBitmap* triangle = m_Look->Bitmaps->Find("EditTriangle");
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->ImageWidth(), 5);
    TKivBitmap* marker = Row(0)->EditMarkerNode();
    EXPECT_EQ(marker->Width(), 5);
    auto lit = [](TKivBitmap* image) {
        int count = 0;
        for (int32_t y = 0; y < image->ImageHeight(); ++y)
            for (int32_t x = 0; x < image->ImageWidth(); ++x)
                count += (image->GetPixel(x, y) & 0xFFFFFF) != 0;
        return count;
    };
    EXPECT_TRUE(Row(0)->EditMarker());
    EXPECT_GT(lit(marker), 4);
    m_Panel->SetEditMode(false);
    EXPECT_FALSE(Row(0)->EditMarker());
    EXPECT_EQ(lit(marker), 0);
    EXPECT_GT(lit(triangle), 4) << "clearing the marker leaves the collection's image alone";
    // The read-only row has no marker at all.
    EXPECT_FALSE(Body()->Items(3)->EditMarkerNode()->Visible());
}

TEST_F(MusicInfoTest, EditKeysStoreCloseAndTab) {
    struct TCase {
        const char* Typed;  // over the selected value; nullptr: nothing typed
        uint16_t Key;
        uint32_t Modifiers;
        std::vector<std::string> Changes;
        const char* Value;
        int Tabs;
        TKivTabDirection Direction;
    };
    const TCase cases[] = {
        {nullptr, VK_RETURN, 0, {}, "abc", 0, TKivTabDirection::Forwards},
        {"ABC", VK_RETURN, 0, {}, "abc", 0, TKivTabDirection::Forwards},
        {"xyz", VK_RETURN, 0, {"xyz"}, "[xyz]", 0, TKivTabDirection::Forwards},
        {"xyz", VK_ESCAPE, 0, {}, "abc", 0, TKivTabDirection::Forwards},
        {"xyz", VK_TAB, 0, {"xyz"}, "[xyz]", 1, TKivTabDirection::Forwards},
        {nullptr, VK_TAB, ShiftShift, {}, "abc", 1, TKivTabDirection::Backwards},
        // Beyond Windows-1252: the UTF-8 text itself reaches ValueChanged.
        {"\xE6\x97\xA5\xE2\x82\xAC\xF0\x9F\x98\x80",
         VK_RETURN,
         0,
         {"\xE6\x97\xA5\xE2\x82\xAC\xF0\x9F\x98\x80"},
         "[\xE6\x97\xA5\xE2\x82\xAC\xF0\x9F\x98\x80]",
         0,
         TKivTabDirection::Forwards},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        Row(0)->SetValue("abc");
        Body()->Changes.clear();
        m_Tabs.clear();
        const int opened = m_Opened, closed = m_Closed;
        ClickRow(0);
        ASSERT_NE(Row(0)->Editor(), nullptr) << i;
        EXPECT_TRUE(m_Panel->IsEditing());
        EXPECT_EQ(m_Opened, opened + 1);
        EXPECT_EQ(Row(0)->Editor()->Text(), "abc");
        EXPECT_EQ(Row(0)->Editor()->SelLength(), 3) << "the value opens selected";
        if (c.Typed)
            Type(c.Typed);
        Key(c.Key, c.Modifiers);
        EXPECT_EQ(Row(0)->Editor(), nullptr) << i;
        EXPECT_EQ(Row(0)->MouseHook(), nullptr) << i;
        EXPECT_FALSE(m_Panel->IsEditing()) << i;
        EXPECT_EQ(m_Closed, closed + 1) << i;
        EXPECT_EQ(Body()->Changes, c.Changes) << i;
        EXPECT_EQ(Row(0)->GetValue(), c.Value) << i;
        ASSERT_EQ(int(m_Tabs.size()), c.Tabs) << i;
        if (c.Tabs) {
            EXPECT_EQ(m_Tabs[0].first, Row(0));
            EXPECT_EQ(m_Tabs[0].second, c.Direction) << i;
        }
    }
}

TEST_F(MusicInfoTest, ClosingPathsAndDebugLines) {
    std::vector<std::string> lines;
    SetDebugSink([&](const std::string& line) { lines.push_back(line); });
    // Enter: open, key, close.
    ClickRow(1);
    Key(VK_RETURN);
    EXPECT_EQ(lines, (std::vector<std::string>{"TKivMusicInfoEditItem: OpenEdit: 2",
                                               "TKivMusicInfoEditItem: EditKeyDown: 13",
                                               "TKivMusicInfoEditItem: CloseEdit: 2"}));
    // A press inside the editor places the caret and closes nothing.
    ClickRow(1);
    ASSERT_NE(Row(1)->Editor(), nullptr);
    const TPoint editor = Row(1)->Editor()->PointToControl(TPoint{0, 0});
    lines.clear();
    m_Backend.Click(Win(), editor.X + 2, editor.Y + 2);
    PumpMessages();
    EXPECT_TRUE(lines.empty());
    ASSERT_NE(Row(1)->Editor(), nullptr);
    EXPECT_EQ(Row(1)->Editor()->CaretPos(), 0);
    // A click elsewhere (on the body's caption) closes.
    lines.clear();
    m_Backend.Click(Win(), 200, 20);
    PumpMessages();
    EXPECT_EQ(Row(1)->Editor(), nullptr);
    EXPECT_FALSE(m_Panel->IsEditing());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "TKivMusicInfoEditItem: HookMouseDown: 2");
    // Losing the focus is the editor's exit.
    ClickRow(2);
    ASSERT_NE(Row(2)->Editor(), nullptr);
    lines.clear();
    static_cast<THeadlessWindow&>(Win()).LoseFocus();
    PumpMessages();
    EXPECT_EQ(Row(2)->Editor(), nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"TKivMusicInfoEditItem: EditExit: 3",
                                               "TKivMusicInfoEditItem: CloseEdit: 3"}));
    // A change of the rows' surroundings closes at once, without the loop.
    m_Image->SetFocus();
    ClickRow(0);
    ASSERT_NE(Row(0)->Editor(), nullptr);
    m_Panel->SetBounds(0, 0, PanelWidth - 10, PanelHeight);
    EXPECT_EQ(Row(0)->Editor(), nullptr);
    EXPECT_FALSE(m_Panel->IsEditing());
    // The editor, hidden at once, leaves the tree after the event.
    EXPECT_EQ(m_Root->ChildCount(), 2);
    PumpMessages();
    EXPECT_EQ(m_Root->ChildCount(), 1);
}

TEST_F(MusicInfoTest, BadInputOpensNoEditor) {
    // A second editor never opens: the click on another row closes the first.
    ClickRow(0);
    ASSERT_NE(Row(0)->Editor(), nullptr);
    Row(1)->OpenEdit();
    EXPECT_EQ(Row(1)->Editor(), nullptr);
    ClickRow(1);
    EXPECT_EQ(Row(1)->Editor(), nullptr);
    EXPECT_EQ(Row(0)->Editor(), nullptr);
    EXPECT_FALSE(m_Panel->IsEditing());
    // Without font 16 nothing opens and nothing is told.
    const int opened = m_Opened;
    m_Root->SetFonts(m_Look->NoValueFont);
    ClickRow(0);
    EXPECT_EQ(Row(0)->Editor(), nullptr);
    EXPECT_FALSE(m_Panel->IsEditing());
    EXPECT_EQ(m_Opened, opened);
    // Television: no editing, whatever the edit mode.
    m_Root->SetFonts(m_Look->Fonts);
    m_Panel->SetPresent(true);
    ClickRow(0);
    EXPECT_EQ(Row(0)->Editor(), nullptr);
    // The right button opens nothing either; it names the row's kind.
    m_Panel->SetPresent(false);
    std::vector<uint8_t> kinds;
    struct TRightClicks {
        std::vector<uint8_t>* Kinds;
        void Clicked(TObject*, uint8_t kind) { Kinds->push_back(kind); }
    } rightClicks{&kinds};
    Row(2)->OnRightClick = TKivInfoKindEvent::Bind(&rightClicks, &TRightClicks::Clicked);
    ClickRow(2, 1);
    EXPECT_EQ(Row(2)->Editor(), nullptr);
    EXPECT_EQ(kinds, std::vector<uint8_t>{3});
    // Edit mode off: nothing opens.
    m_Panel->SetEditMode(false);
    ClickRow(2);
    EXPECT_EQ(Row(2)->Editor(), nullptr);
}

// Damage: a typed character repaints the editor's area at most twice over,
// never the whole window.
TEST(MusicInfoDamage, ATypedCharacterRepaintsAtMostTwiceTheEditor) {
    TLook look;
    TFakeHost host(PanelWidth, PanelHeight);
    TOwned<TKivBitmap> root(new TKivBitmap());
    root->SetBounds(0, 0, PanelWidth, PanelHeight);
    root->SetFonts(look.Fonts);
    root->SetBitmaps(look.Bitmaps);
    TOwned<TTestTemplate> panel(new TTestTemplate());
    panel->SetAlign(4, 4);
    panel->SetParent(root.get());
    panel->SetEditMode(true);
    host.SetBitmap(root.get());
    host.ProcessMessages();
    auto* row = static_cast<TKivMusicInfoEditItem*>(panel->Body()->Items(0));
    row->OpenEdit();
    ASSERT_NE(row->Editor(), nullptr);
    host.ProcessMessages();
    TKivTextEdit* editor = row->Editor();
    const int64_t editorArea = int64_t(editor->Width()) * editor->Height();
    ASSERT_GT(editorArea, 0);
    for (const char* typed : {"a", "b", "\xE2\x82\xAC"}) {
        host.Painted.clear();
        const int fullPaints = host.FullPaintCount;
        editor->TypeText(typed);
        host.ProcessMessages();
        int64_t painted = 0;
        for (const TRect& r : host.Painted) painted += int64_t(r.Right - r.Left) * (r.Bottom - r.Top);
        EXPECT_EQ(host.FullPaintCount, fullPaints) << typed;
        EXPECT_GT(painted, 0) << typed;
        EXPECT_LE(painted, 2 * editorArea) << typed;
    }
    EXPECT_EQ(editor->Text(), "ab\xE2\x82\xAC");
    row->CloseEdit();
    host.SetBitmap(nullptr);
}

}  // namespace
