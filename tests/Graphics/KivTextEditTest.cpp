// The one-line text editor, hosted in a window on the headless backend:
// what scripted typing and editing keys make of the text, that characters
// outside the glyph fonts' code page survive, that the caret follows the
// pointer, that losing the focus is its exit and ends its typing, and its
// pixels.

#include <string>
#include <vector>

#include "Graphics/KivImage.h"
#include "Graphics/KivTextEdit.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

constexpr uint32_t Grey = 0x969696;

class TextEditTest : public KivTest {
public:
    void Exited(TObject*, TKivBitmap*) { ++m_Exits; }
    void KeyHandler(TObject*, uint16_t& key, TShiftState) {
        m_Keys.push_back(key);
        // The owner keeps keys from the editor, as the info rows keep Enter.
        if (m_KeepBackspace && key == VK_BACK)
            key = 0;
    }

protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 300, 60);
        m_Root = new TKivBitmap();
        m_Root->SetBounds(0, 0, 300, 60);
        m_Edit = new TKivTextEdit();
        m_Edit->SetBounds(10, 20, 200, 18);
        m_Edit->SetColor(Grey);
        m_Edit->EditFont().SetName("Verdana");
        m_Edit->EditFont().SetHeight(-13);
        m_Edit->OnExit = TKivNodeEvent::Bind(this, &TextEditTest::Exited);
        m_Edit->OnKeyDown = TKivKeyEvent::Bind(this, &TextEditTest::KeyHandler);
        m_Edit->SetParent(m_Root);
        m_Image->SetBitmap(m_Root);
        m_Image->SetVisible(true);
        m_Image->SetFocus();
        m_Edit->SetFocus();
        PumpMessages();
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        TObject::Free(m_Edit);
        TObject::Free(m_Root);
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    TWindow& Win() { return *m_Image->Window(); }
    void Key(uint16_t key, uint32_t modifiers = 0) {
        m_Backend.SetModifiers(modifiers);
        m_Backend.KeyDown(Win(), key);
        m_Backend.KeyUp(Win(), key);
        PumpMessages();
        m_Backend.SetModifiers(0);
    }
    // Pixels of the editor's rows in columns [x0, x1) darker than a quarter grey.
    int DarkPixels(int32_t x0, int32_t x1) {
        int dark = 0;
        for (int32_t x = x0; x < x1; ++x)
            for (int32_t y = 20; y < 38; ++y) {
                const uint32_t p = THeadlessBackend::Pixel(Win(), x, y);
                if ((p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && ((p >> 16) & 0xFF) < 0x40)
                    ++dark;
            }
        return dark;
    }
    void Type(const std::string& text) {
        m_Backend.Type(Win(), text);
        PumpMessages();
    }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
    TKivBitmap* m_Root = nullptr;
    TKivTextEdit* m_Edit = nullptr;
    int m_Exits = 0;
    std::vector<uint16_t> m_Keys;
    bool m_KeepBackspace = false;
};

TEST_F(TextEditTest, TypingAndEditingKeys) {
    struct TStep {
        const char* Typed;  // typed first, when not null
        uint16_t Key;       // then this key (0: none)
        uint32_t Modifiers;
        const char* Text;
        int32_t Caret, SelStart, SelLength;
    };
    const TStep steps[] = {
        {"h\xC3\xA9llo", 0, 0, "h\xC3\xA9llo", 5, 5, 0},
        {nullptr, VK_HOME, 0, "h\xC3\xA9llo", 0, 0, 0},
        {nullptr, VK_RIGHT, 0, "h\xC3\xA9llo", 1, 1, 0},
        {nullptr, VK_RIGHT, ShiftShift, "h\xC3\xA9llo", 2, 1, 1},
        {"X", 0, 0, "hXllo", 2, 2, 0},
        {nullptr, VK_BACK, 0, "hllo", 1, 1, 0},
        {nullptr, VK_DELETE, 0, "hlo", 1, 1, 0},
        {nullptr, VK_END, ShiftShift, "hlo", 3, 1, 2},
        {nullptr, VK_LEFT, 0, "hlo", 1, 1, 0},
        {nullptr, VK_END, 0, "hlo", 3, 3, 0},
        {nullptr, VK_DELETE, 0, "hlo", 3, 3, 0},
        {nullptr, 'A', ShiftCtrl, "hlo", 3, 0, 3},
        // Replaces the selection; beyond the code page, a four-byte character too.
        {"\xE6\x97\xA5\xE2\x82\xAC\xF0\x9F\x98\x80", 0, 0, "\xE6\x97\xA5\xE2\x82\xAC\xF0\x9F\x98\x80", 3, 3,
         0},
        {nullptr, VK_BACK, 0, "\xE6\x97\xA5\xE2\x82\xAC", 2, 2, 0},
        {nullptr, VK_HOME, 0, "\xE6\x97\xA5\xE2\x82\xAC", 0, 0, 0},
        {nullptr, VK_BACK, 0, "\xE6\x97\xA5\xE2\x82\xAC", 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const TStep& s = steps[i];
        if (s.Typed)
            Type(s.Typed);
        if (s.Key)
            Key(s.Key, s.Modifiers);
        EXPECT_EQ(m_Edit->Text(), s.Text) << "step " << i;
        EXPECT_EQ(m_Edit->CaretPos(), s.Caret) << "step " << i;
        EXPECT_EQ(m_Edit->SelStart(), s.SelStart) << "step " << i;
        EXPECT_EQ(m_Edit->SelLength(), s.SelLength) << "step " << i;
    }
    // Control characters (Enter and Tab arrive as characters as well) never
    // enter the text; a key the owner takes never reaches the editor.
    Type("\r\t\x1B");
    EXPECT_EQ(m_Edit->Text(), "\xE6\x97\xA5\xE2\x82\xAC");
    m_KeepBackspace = true;
    Key(VK_END);
    Key(VK_BACK);
    EXPECT_EQ(m_Edit->Text(), "\xE6\x97\xA5\xE2\x82\xAC");
    EXPECT_EQ(m_Keys.back(), VK_BACK) << "the owner's handler saw the key first";
}

TEST_F(TextEditTest, LosingTheFocusIsTheExitAndEndsTyping) {
    m_Edit->SetText("abc");
    EXPECT_EQ(m_Edit->CaretPos(), 3);
    static_cast<THeadlessWindow&>(Win()).LoseFocus();
    PumpMessages();
    EXPECT_EQ(m_Exits, 1);
    EXPECT_FALSE(m_Edit->IsFocused());
    Type("z");
    EXPECT_EQ(m_Edit->Text(), "abc");
    // Back in focus, typing goes on at the caret.
    m_Image->SetFocus();
    m_Edit->SetFocus();
    Type("d");
    EXPECT_EQ(m_Edit->Text(), "abcd");
    // A focus that moves to another node is an exit too.
    TKivBitmap other;
    other.SetParent(m_Root);
    other.SetFocus();
    EXPECT_EQ(m_Exits, 2);
    other.SetParent(nullptr);
}

TEST_F(TextEditTest, ClickPlacesTheCaretAndPixelsShowTextAndCaret) {
    m_Edit->SetText("MMMM");
    const int32_t end = m_Edit->CharacterX(4);
    EXPECT_GT(end, m_Edit->CharacterX(2));
    EXPECT_GT(m_Edit->CharacterX(2), m_Edit->CharacterX(0));
    m_Backend.Click(Win(), 10 + m_Edit->CharacterX(2) + 1, 28);
    PumpMessages();
    EXPECT_EQ(m_Edit->CaretPos(), 2);
    EXPECT_EQ(m_Edit->SelLength(), 0);
    m_Backend.Click(Win(), 10 + 190, 28);
    PumpMessages();
    EXPECT_EQ(m_Edit->CaretPos(), 4);
    PumpMessages();
    // Grey box, dark glyph pixels inside the text's extent, the caret at its end.
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 10 + 150, 22), Grey);
    EXPECT_GT(DarkPixels(10 + TKivTextEdit::TextInset, 10 + end), 40);
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 10 + end, 29), 0u);
    // Selected: a black box behind the text, and no caret after it.
    m_Edit->SelectAll();
    PumpMessages();
    EXPECT_GT(DarkPixels(10 + TKivTextEdit::TextInset, 10 + end), 100);
    EXPECT_EQ(THeadlessBackend::Pixel(Win(), 10 + end + 2, 29), Grey);
}

}  // namespace
