// Renaming a row where it stands, hosted on the headless window system: what
// the owner hears for Return, Escape, focus loss and a rename moved between
// rows, the keys the list keeps from the editor, the on-screen keyboard of
// the TV presentation, and the editor's place, colours and cursor.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ListView/DisplayListViewEdit.h"
#include "Graphics/ScreenKeyboard.h"
#include "Graphics/StateHandler.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MouseTestSupport.h"

using namespace Platform::Windowing;

namespace {

using namespace ListViewTest;

class RenameTest : public HostedListTest {
public:
    struct TReport {
        std::string Row, Text;
        bool operator==(const TReport&) const = default;
    };
    void GetEditText(TObject*, TMusicListViewItem* item, std::string& text) {
        text = EditTexts.count(item->GetCaption()) ? EditTexts[item->GetCaption()] : item->GetCaption();
    }
    void Renamed(TObject*, TMusicListViewItem* item, std::string& text) {
        Reports.push_back(TReport{item->DbId().Name(), text});
    }

protected:
    void SetUp() override {
        HostedListTest::SetUp();
        m_Font.reset(new TRecordingFont());
        m_List->SetFont(m_Font.get());
        m_List->BeginUpdate();
        for (int i = 0; i < 6; ++i) {
            TMusicListViewItem* row = m_List->AddItem();
            TDbId id(7, 1, i + 1);
            id.SetName("Row " + std::to_string(i));
            row->SetDbId(id);
            row->SetCaption(id.Name());
        }
        m_List->EndUpdate();
        m_List->Panel()->SetTop(-m_List->Header()->Height());
        m_List->OnGetEditText = TMusicListView::TItemTextEvent::Bind(this, &RenameTest::GetEditText);
        m_List->OnItemRenamed = TMusicListView::TItemTextEvent::Bind(this, &RenameTest::Renamed);
        Platform::Windowing::PumpMessages();
    }
    void TearDown() override {
        if (m_List) {
            m_List->EndRename();
            m_List->SetFont(nullptr);
        }
        m_Font.reset();
        HostedListTest::TearDown();
    }
    TMusicListViewItem* Row(int i) { return m_List->GetItem(i); }
    TDisplayListViewEdit* Editor() { return m_List->RenameEditor(); }
    void Key(uint16_t key, uint32_t modifiers = 0) {
        m_Backend.SetModifiers(modifiers);
        m_Backend.KeyDown(Window(), key);
        m_Backend.KeyUp(Window(), key);
        Platform::Windowing::PumpMessages();
        m_Backend.SetModifiers(0);
    }
    void Type(const std::string& text) {
        m_Backend.Type(Window(), text);
        Platform::Windowing::PumpMessages();
    }
    void StartTV() {
        m_List->SetPresent(true);
        m_List->SetRenameItem(Row(1));
        ASSERT_NE(m_List->RenameKeyboard(), nullptr);
    }

    TOwned<TRecordingFont> m_Font;
    std::map<std::string, std::string> EditTexts;
    std::vector<TReport> Reports;
};

TEST_F(RenameTest, ReturnEscapeAndFocusLossReportToTheOwner) {
    struct TCase {
        const char* Name;
        uint16_t EndKey;  // 0: the focus goes elsewhere
        std::string Expected;
    };
    const TCase cases[] = {
        {"Return takes the typed text", VK_RETURN, "Row 1 new"},
        {"Escape cancels", VK_ESCAPE, ""},
        {"focus loss in PC presentation ends with nothing accepted", 0, ""},
    };
    for (const TCase& c : cases) {
        Reports.clear();
        Row(1)->BeginRename();
        ASSERT_NE(Editor(), nullptr) << c.Name;
        EXPECT_EQ(m_List->RenameItem(), Row(1));
        EXPECT_EQ(Row(1)->GetCaption(), "") << "the editor alone shows the text";
        EXPECT_EQ(Editor()->Text(), "Row 1");
        EXPECT_TRUE(Editor()->IsFocused());
        EXPECT_TRUE(m_List->HasFocusOrEditing());
        Type(" new");
        if (c.EndKey) {
            Key(c.EndKey);
        } else {
            m_Pane->SetFocus();
            Platform::Windowing::PumpMessages();
        }
        EXPECT_EQ(Reports, (std::vector<TReport>{{"Row 1", c.Expected}})) << c.Name;
        EXPECT_EQ(m_List->RenameItem(), nullptr) << c.Name;
        EXPECT_EQ(Editor(), nullptr) << c.Name;
        EXPECT_EQ(Row(1)->GetCaption(), "Row 1") << "the row shows its id's name again";
    }
}

TEST_F(RenameTest, MovingBetweenRowsReportsOncePerRow) {
    Row(1)->BeginRename();
    Type("Y");
    // Return inside the editor's event: accepted, the end posted. A direct
    // move to another row before the end runs drops the posted end.
    uint16_t key = VK_RETURN;
    m_List->EditorKeyDown(Editor(), key, 0);
    EXPECT_EQ(key, 0);
    m_List->SetRenameItem(Row(3));
    EXPECT_EQ(Reports, (std::vector<TReport>{{"Row 1", "Row 1Y"}}));
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(m_List->RenameItem(), Row(3)) << "no earlier end reached the new row";
    EXPECT_EQ(Editor()->AcceptedText, "") << "the new row starts without the old row's text";
    EXPECT_EQ(Editor()->Text(), "Row 3");
    // Renaming the row already under rename changes nothing.
    Type("Z");
    Row(3)->BeginRename();
    EXPECT_EQ(Editor()->Text(), "Row 3Z");
    EXPECT_EQ(Reports.size(), 1u);
    // Moving on without accepting reports nothing taken for the row left.
    m_List->SetRenameItem(Row(4));
    Key(VK_ESCAPE);
    EXPECT_EQ(Reports, (std::vector<TReport>{{"Row 1", "Row 1Y"}, {"Row 3", ""}, {"Row 4", ""}}));
}

TEST_F(RenameTest, EditorPlaceLookAndCursor) {
    EditTexts["Row 2"] = "gReen";
    TMusicListView::SetScreenCursor(TMusicListView::CursorNoCanDo);
    Row(2)->BeginRename();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->Text(), GetString(TTextId::ColorListGreen)) << "a colour list's name as shown";
    EXPECT_EQ(Editor()->MaxLength(), 250);
    EXPECT_EQ(Editor()->Cursor(), TMusicListView::CursorBeam);
    EXPECT_EQ(Editor()->GetParent(), m_Root.get()) << "above the whole tree";
    // Over the caption: x = flap + number + margin - 1; the recording font lays
    // one line 10 px high, so the editor is 11 high, centred in the row.
    const int32_t x = SkinFlapWidth + SkinNumberWidth + m_List->TextMargin();
    int32_t rowX = 0, rowY = 0;
    Row(2)->GetOffsetTo(rowX, rowY, nullptr);
    EXPECT_EQ(Editor()->Left(), rowX + x - 1);
    EXPECT_EQ(Editor()->Top(), rowY + (m_List->RowHeight() - 10) / 2);
    EXPECT_EQ(Editor()->Height(), 11);
    EXPECT_EQ(Editor()->Width(), ListWidth - x - SkinThumbWidth);
    EXPECT_EQ(Editor()->EditFont().GetColor(), TMusicListView::RenameTextColour());
    EXPECT_EQ(Editor()->Color(), TMusicListView::RenameBackgroundColour());
    EXPECT_TRUE(m_List->Active()) << "the editor's focus keeps the list's look";
    // Darkness: 255 black, 0 the rename colour itself.
    m_List->SetDarken(255);
    EXPECT_EQ(Editor()->Color(), 0u);
    m_List->SetDarken(128);
    const uint32_t colour = TMusicListView::RenameBackgroundColour();
    EXPECT_EQ(Editor()->Color() & 0xFF, (colour & 0xFF) * 127 / 255);
    m_List->SetDarken(0);
    EXPECT_EQ(Editor()->Color(), colour);
    // The screen cursor of before the rename comes back.
    TMusicListView::SetScreenCursor(TMusicListView::CursorDefault);
    m_List->EndRename();
    EXPECT_EQ(TMusicListView::ScreenCursor(), TMusicListView::CursorNoCanDo);
    TMusicListView::SetScreenCursor(TMusicListView::CursorDefault);
}

TEST_F(RenameTest, NonLatinNameIsReportedByteForByte) {
    const std::string name =
        "\xE6\x97\xA5\xE6\x9C\xAC \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xF0\x9F\x8E\xB5";
    Row(0)->BeginRename();
    Key('A', ShiftCtrl);
    Type(name);
    Key(VK_RETURN);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].Text, name);
}

TEST_F(RenameTest, ControlKeysAreKeptFromTheEditor) {
    Row(0)->BeginRename();
    struct TCase {
        uint16_t Key;
        uint16_t Down, Up;  // what the editor gets
    };
    const TCase cases[] = {
        {VK_TAB, 0, 0}, {VK_BACK, VK_BACK, VK_BACK},    {VK_LEFT, VK_LEFT, VK_LEFT},      {'A', 'A', 'A'},
        {0x1E, 0, 0},   {VK_SPACE, VK_SPACE, VK_SPACE}, {VK_DELETE, VK_DELETE, VK_DELETE}};
    for (const TCase& c : cases) {
        uint16_t down = c.Key, up = c.Key;
        m_List->EditorKeyDown(Editor(), down, 0);
        m_List->EditorKeyUp(Editor(), up, 0);
        EXPECT_EQ(down, c.Down) << c.Key;
        EXPECT_EQ(up, c.Up) << c.Key;
    }
    EXPECT_EQ(m_List->RenameItem(), Row(0)) << "none of them ends the rename";
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(m_List->RenameItem(), Row(0));
}

TEST_F(RenameTest, TVKeyboardTakesAltKeysAndKeepsTheRenameWithoutFocus) {
    StartTV();
    TScreenKeyboard* keyboard = m_List->RenameKeyboard();
    EXPECT_EQ(keyboard->GetParent(), m_List.get());
    EXPECT_EQ(m_List->GetKeyboardHeight(), keyboard->Height());
    EXPECT_EQ(Editor()->Text(), "Row 1");
    // Alt+Up: command 1 opens the keyboard's strip; Alt+Left (command 8)
    // would have moved the caret had it reached the editor.
    Key(VK_UP, ShiftAlt);
    EXPECT_TRUE(keyboard->Input()->StripOpen());
    Key(VK_LEFT, ShiftAlt);
    EXPECT_EQ(Editor()->CaretPos(), 5);
    // Alt+5: command $2000 with 5 types the digit through the keyboard, once.
    Key('5', ShiftAlt);
    EXPECT_EQ(Editor()->Text(), "Row 15");
    // Leaving the editor does not end a rename driven by the remote.
    m_Pane->SetFocus();
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(m_List->RenameItem(), Row(1));
    EXPECT_TRUE(Reports.empty());
    // Scrolling does not end it either.
    m_List->UpdateScrollFlags();
    EXPECT_EQ(m_List->RenameItem(), Row(1));
    keyboard->OnSelect(keyboard);
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(Reports, (std::vector<TReport>{{"Row 1", "Row 15"}}));
    EXPECT_EQ(m_List->RenameKeyboard(), nullptr);
    EXPECT_EQ(m_List->GetKeyboardHeight(), GetScreenKeyboardHeight());
}

TEST_F(RenameTest, OnScreenKeysReachTheEditorPosted) {
    StartTV();
    TScreenKeyboard* keyboard = m_List->RenameKeyboard();
    auto special = [&](uint16_t key) {
        keyboard->OnKey(keyboard, key, TInputKeyKind::VirtualKey);
        Platform::Windowing::PumpMessages();
    };
    keyboard->OnKey(keyboard, 'x', TInputKeyKind::Character);
    EXPECT_EQ(Editor()->Text(), "Row 1") << "posted, not typed inside the keyboard's event";
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(Editor()->Text(), "Row 1x");
    special(VK_BACK);
    EXPECT_EQ(Editor()->Text(), "Row 1");
    special(VK_LEFT);
    special(VK_LEFT);
    special(VK_DELETE);
    EXPECT_EQ(Editor()->Text(), "Row1");
    special(VK_RIGHT);
    EXPECT_EQ(Editor()->CaretPos(), 4);
    // Backspace at the very start with nothing selected deletes forward.
    Key(VK_HOME);
    special(VK_BACK);
    EXPECT_EQ(Editor()->Text(), "ow1");
    EXPECT_EQ(Editor()->CaretPos(), 0);
    // Other special keys are ignored.
    special(VK_HOME);
    special(VK_RETURN);
    EXPECT_EQ(Editor()->Text(), "ow1");
    EXPECT_EQ(m_List->RenameItem(), Row(1));
}

TEST_F(RenameTest, ScrollRowDestructionAndListDestructionEndTheRename) {
    Row(1)->BeginRename();
    m_List->UpdateScrollFlags();
    EXPECT_EQ(m_List->RenameItem(), nullptr) << "a scroll ends a PC rename";
    EXPECT_EQ(Reports.size(), 1u);
    Row(2)->BeginRename();
    TObject::Free(Row(2));
    EXPECT_EQ(m_List->RenameItem(), nullptr);
    EXPECT_EQ(Editor(), nullptr);
    Platform::Windowing::PumpMessages();
    // The list goes with an accepted rename and its end still posted.
    Row(2)->BeginRename();
    Type("abc");
    uint16_t key = VK_RETURN;
    m_List->EditorKeyDown(Editor(), key, 0);
    m_List.reset();
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(Reports.back(), (TReport{"Row 3", "Row 3abc"}));
    EXPECT_EQ(m_Root->ChildCount(), 1) << "the editor went with the list";
}

}  // namespace
