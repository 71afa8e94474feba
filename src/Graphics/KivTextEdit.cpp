#include "Graphics/KivTextEdit.h"

#include <algorithm>

#include "Graphics/KivBitmapGlobals.h"
#include "Graphics/KivImage.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;
namespace G = Platform::Gdi;

namespace {

// Controls (C0, DEL, C1) never enter the text: Enter, Tab and Escape arrive
// as characters too.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

std::string ToUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

// The selection's colours: light text on black.
constexpr uint32_t SelectionColor = 0x000000;

}  // namespace

TKivTextEdit::TKivTextEdit(TKivObjects* objects) : TKivBitmap(objects), m_Font(new G::TFont()) {
    SetSizeMode(smImageFollowsBounds);
    SetCursor(W::crIBeam);
    // A keystroke repaints the editor alone, not the window around it.
    AsyncPaint = true;
    m_Font->OnChange = TNotifyEvent::Bind(this, &TKivTextEdit::FontChanged);
    m_Hook = new TKivKeyHook(nullptr);
    m_Hook->OnCharacter = TKivHookCharacterEvent::Bind(this, &TKivTextEdit::CharacterTyped);
}

TKivTextEdit::~TKivTextEdit() {
    FreeAndNil(m_Hook);
}

void TKivTextEdit::BeforeDestruction() {
    FreeAndNil(m_Hook);
    if (m_Font)
        m_Font->OnChange = {};
    TKivBitmap::BeforeDestruction();
}

std::string TKivTextEdit::Text() const {
    return ToUtf8(m_Text);
}

void TKivTextEdit::SetText(const std::string& value) {
    m_Text.clear();
    for (size_t pos = 0; pos < value.size();) m_Text.push_back(NextCodePoint(value, pos));
    m_Caret = m_Anchor = Length();
    m_Scroll = 0;
    Changed();
}

void TKivTextEdit::SelectAll() {
    m_Anchor = 0;
    m_Caret = Length();
    Paint();
}

void TKivTextEdit::TypeText(const std::string& text) {
    std::u32string typed;
    for (size_t pos = 0; pos < text.size();)
        if (char32_t c = NextCodePoint(text, pos); !IsControl(c))
            typed.push_back(c);
    if (typed.empty())
        return;
    DeleteSelection();
    m_Text.insert(size_t(m_Caret), typed);
    m_Caret = m_Anchor = m_Caret + static_cast<int32_t>(typed.size());
    Changed();
}

void TKivTextEdit::MoveCaret(int32_t index, bool extend) {
    m_Caret = std::clamp(index, 0, Length());
    if (!extend)
        m_Anchor = m_Caret;
    Paint();
}

void TKivTextEdit::DeleteSelection() {
    const int32_t start = SelStart(), length = SelLength();
    if (length > 0)
        m_Text.erase(size_t(start), size_t(length));
    m_Caret = m_Anchor = start;
}

void TKivTextEdit::Changed() {
    if (OnChange)
        OnChange(this);
    Paint();
}

void TKivTextEdit::FontChanged(TObject*) {
    Paint();
}

int32_t TKivTextEdit::CharacterX(int32_t index) {
    index = std::clamp(index, 0, Length());
    if (index == 0)
        return TextInset - m_Scroll;
    TKivGdiLockGuard lock;
    G::HDC dc = MeasureBitmap()->GetDC();
    G::HFONT font = m_Font->GetHandle();
    if (!dc || !font)
        return TextInset - m_Scroll;
    G::TSelectObject select(dc, font);
    G::SIZE size{};
    G::GetTextExtentPoint32(dc, ToUtf8(std::u32string_view(m_Text).substr(0, size_t(index))), size);
    return TextInset - m_Scroll + size.cx;
}

void TKivTextEdit::Paint() {
    if (IsDestroying())
        return;
    const int32_t w = ImageWidth(), h = ImageHeight();
    if (w <= 0 || h <= 0)
        return;
    // Keep the caret inside the box: scroll by what it stands outside.
    const int32_t caretX = CharacterX(m_Caret);
    if (caretX > w - 1 - TextInset)
        m_Scroll += caretX - (w - 1 - TextInset);
    else if (caretX < TextInset)
        m_Scroll = std::max(0, m_Scroll - (TextInset - caretX));
    FillRect(TRect{0, 0, w, h}, Color());
    G::HDC dc = GetDC();
    G::HFONT font = m_Font->GetHandle();
    if (dc && font) {
        G::TSelectObject select(dc, font);
        G::TEXTMETRIC metrics{};
        G::GetTextMetrics(dc, metrics);
        const int32_t top = (h - metrics.tmHeight) / 2;
        const int32_t selStart = SelStart(), selEnd = SelStart() + SelLength();
        const int32_t x0 = CharacterX(selStart), x1 = CharacterX(selEnd);
        if (selEnd > selStart)
            FillRect(TRect{x0, top, x1, top + metrics.tmHeight}, SelectionColor);
        G::SetBkMode(dc, G::TRANSPARENT);
        const std::u32string_view text(m_Text);
        G::SetTextColor(dc, m_Font->GetColor());
        G::TextOut(dc, TextInset - m_Scroll, top, ToUtf8(text.substr(0, size_t(selStart))));
        G::TextOut(dc, x1, top, ToUtf8(text.substr(size_t(selEnd))));
        if (selEnd > selStart) {
            G::SetTextColor(dc, Color() & 0xFFFFFF);
            G::TextOut(dc, x0, top, ToUtf8(text.substr(size_t(selStart), size_t(selEnd - selStart))));
        } else if (IsFocused()) {
            const int32_t x = CharacterX(m_Caret);
            FillRect(TRect{x, top, x + 1, top + metrics.tmHeight}, m_Font->GetColor());
        }
    }
    Invalidate();
}

void TKivTextEdit::DoKeyDown(uint16_t& key, TShiftState shift) {
    TKivBitmap::DoKeyDown(key, shift);
    const bool extend = (shift & ssShift) != 0;
    switch (key) {
        case 0:
            return;
        case W::VK_LEFT:
            MoveCaret(!extend && SelLength() > 0 ? SelStart() : m_Caret - 1, extend);
            break;
        case W::VK_RIGHT:
            MoveCaret(!extend && SelLength() > 0 ? SelStart() + SelLength() : m_Caret + 1, extend);
            break;
        case W::VK_HOME:
            MoveCaret(0, extend);
            break;
        case W::VK_END:
            MoveCaret(Length(), extend);
            break;
        case W::VK_BACK:
        case W::VK_DELETE:
            if (SelLength() == 0) {
                const int32_t at = key == W::VK_BACK ? m_Caret - 1 : m_Caret;
                if (at < 0 || at >= Length())
                    break;
                m_Text.erase(size_t(at), 1);
                m_Caret = m_Anchor = at;
            } else {
                DeleteSelection();
            }
            Changed();
            break;
        case 'A':
            if (!(shift & ssCtrl))
                return;
            SelectAll();
            break;
        default:
            return;
    }
    key = 0;
}

void TKivTextEdit::DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TKivBitmap::DoMouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    // Focusing the focused node again would be an exit and an entry.
    if (!IsFocused())
        SetFocus();
    // The boundary nearest to the pointer.
    int32_t best = 0, bestDistance = INT32_MAX;
    for (int32_t i = 0; i <= Length(); ++i) {
        const int32_t distance = std::abs(CharacterX(i) - x);
        if (distance < bestDistance)
            best = i, bestDistance = distance;
    }
    MoveCaret(best, (shift & ssShift) != 0);
}

void TKivTextEdit::DoEnter(TKivBitmap* previous) {
    TKivBitmap::DoEnter(previous);
    FollowInput();
    Paint();
}

void TKivTextEdit::DoExit(TKivBitmap* next) {
    if (m_Hook)
        m_Hook->SetImage(nullptr);
    Paint();
    TKivBitmap::DoExit(next);
}

void TKivTextEdit::DoBoundsChanged(bool moved, bool resized) {
    TKivBitmap::DoBoundsChanged(moved, resized);
    if (resized)
        Paint();
}

void TKivTextEdit::SetControl(TKivBitmapHost* value) {
    TKivBitmap::SetControl(value);
    FollowInput();
}

void TKivTextEdit::FollowInput() {
    if (m_Hook)
        m_Hook->SetImage(IsFocused() ? dynamic_cast<TKivImage*>(GetControl()) : nullptr);
}

void TKivTextEdit::CharacterTyped(TObject*, TKivBitmap* node, char32_t character, bool& handled) {
    if (node != this)
        return;
    handled = true;
    if (!IsControl(character)) {
        std::string text;
        AppendUtf8(text, character);
        TypeText(text);
    }
}
