#pragma once
// Unit KivTextEdit: TKivTextEdit, a text editor drawn as a node of the tree:
// one line that scrolls sideways, or (ETextWrap::Word) lines broken at
// spaces (anywhere inside a word wider than the box) that scroll up and
// down with the caret. It edits UTF-8 text taken from the window's character input (the
// code points themselves, so that text outside the glyph fonts' code page
// survives), shows a caret and a selection, and knows Left, Right, Home, End
// (Shift extends the selection), Ctrl+A, Backspace and Delete. Key-down
// reaches OnKeyDown first: a handler that sets the key to 0 keeps it from
// the editor. Losing the focus is its exit event (OnExit), as for any node.
//
// MaxLength (0: none) caps the text in characters: typing keeps what fits
// and drops the rest of the typed text.
//
// Text is drawn by the GDI text engine with EditFont (a face name the engine
// maps through fontconfig), on the node's Color, in a 1-pixel-inset box.
// Positions (caret, selection) count characters, not bytes.
//
// The editor listens to the character input of the window that hosts it
// through a key hook while it has the focus; a node hosted elsewhere (a test
// host) takes characters through TypeText.
//
// Ownership: the editor owns its font and its hook. Thread: main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/KivBitmap.h"
#include "Platform/Gdi/TextEngine.h"

class TKivKeyHook;

enum class ETextWrap : uint8_t { SingleLine, Word };

class TKivTextEdit : public TKivBitmap {
public:
    explicit TKivTextEdit(TKivObjects* objects = nullptr);
    ~TKivTextEdit() override;
    void BeforeDestruction() override;

    // The text as UTF-8. SetText puts the caret at the end with nothing
    // selected; bytes that are not UTF-8 become U+FFFD.
    std::string Text() const;
    void SetText(const std::string& value);
    int32_t Length() const { return static_cast<int32_t>(m_Text.size()); }
    void SelectAll();
    // The caret and the other end of the selection (equal: nothing selected).
    int32_t CaretPos() const { return m_Caret; }
    int32_t SelStart() const { return std::min(m_Caret, m_Anchor); }
    int32_t SelLength() const { return std::abs(m_Caret - m_Anchor); }
    // Replaces the selection with text (control characters are dropped);
    // with MaxLength set only the characters that fit are taken.
    void TypeText(const std::string& text);
    int32_t MaxLength() const { return m_MaxLength; }
    void SetMaxLength(int32_t value);
    ETextWrap Wrap() const { return m_Wrap; }
    void SetWrap(ETextWrap value);
    // The lines as laid out for the box (one without wrapping): the line of
    // a character index (an index at a break belongs to the next line).
    int32_t LineCount();
    int32_t LineOf(int32_t index);

    Platform::Gdi::TFont& EditFont() { return *m_Font; }
    // The left edge of character index (0 .. Length) in the node (on its
    // line) and the top of its line.
    int32_t CharacterX(int32_t index);
    int32_t CharacterY(int32_t index);

    void DoKeyDown(uint16_t& key, TShiftState shift) override;
    void DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void DoEnter(TKivBitmap* previous) override;
    void DoExit(TKivBitmap* next) override;
    void DoBoundsChanged(bool moved, bool resized) override;
    void SetControl(TKivBitmapHost* value) override;
    // The editor paints its background into its own picture.
    void ApplyColor(uint32_t value) override;

    // After every change of the text.
    TKivNotifyEvent OnChange;

    static constexpr int32_t TextInset = 1;

private:
    struct TLine {
        int32_t Start = 0, End = 0;  // character indices, End excluded
    };
    void Layout();
    int32_t LineIndexOf(int32_t index) const;
    int32_t TextWidth(int32_t start, int32_t end);
    int32_t LineHeight();
    int32_t TextTop(int32_t lineHeight) const;
    void MoveCaret(int32_t index, bool extend);
    void DeleteSelection();
    void Changed();
    void Paint();
    void FollowInput();
    void CharacterTyped(TObject* sender, TKivBitmap* node, char32_t character, bool& handled);
    void FontChanged(TObject* sender);

    std::u32string m_Text;
    int32_t m_Caret = 0;
    int32_t m_Anchor = 0;
    // The first pixel shown: a text wider (taller) than the box scrolls to
    // the caret.
    int32_t m_Scroll = 0;
    int32_t m_ScrollY = 0;
    int32_t m_MaxLength = 0;
    ETextWrap m_Wrap = ETextWrap::SingleLine;
    std::vector<TLine> m_Lines;
    bool m_LayoutDirty = true;
    std::unique_ptr<Platform::Gdi::TFont> m_Font;
    TKivKeyHook* m_Hook = nullptr;  // owned
};
