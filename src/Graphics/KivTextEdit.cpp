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
    m_Scroll = m_ScrollY = 0;
    Changed();
}

void TKivTextEdit::SelectAll() {
    m_Anchor = 0;
    m_Caret = Length();
    Paint();
}

void TKivTextEdit::SetMaxLength(int32_t value) {
    m_MaxLength = std::max(0, value);
}

void TKivTextEdit::SetWrap(ETextWrap value) {
    if (m_Wrap == value)
        return;
    m_Wrap = value;
    m_Scroll = m_ScrollY = 0;
    m_LayoutDirty = true;
    Paint();
}

void TKivTextEdit::TypeText(const std::string& text) {
    std::u32string typed;
    for (size_t pos = 0; pos < text.size();)
        if (char32_t c = NextCodePoint(text, pos); !IsControl(c))
            typed.push_back(c);
    if (m_MaxLength > 0) {
        const int32_t room = m_MaxLength - (Length() - SelLength());
        typed.resize(size_t(std::clamp<int32_t>(room, 0, static_cast<int32_t>(typed.size()))));
    }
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
    m_LayoutDirty = true;
    if (OnChange)
        OnChange(this);
    Paint();
}

void TKivTextEdit::FontChanged(TObject*) {
    m_LayoutDirty = true;
    Paint();
}

int32_t TKivTextEdit::TextWidth(int32_t start, int32_t end) {
    if (end <= start)
        return 0;
    TKivGdiLockGuard lock;
    G::HDC dc = MeasureBitmap()->GetDC();
    G::HFONT font = m_Font->GetHandle();
    if (!dc || !font)
        return 0;
    G::TSelectObject select(dc, font);
    G::SIZE size{};
    G::GetTextExtentPoint32(
        dc, ToUtf8(std::u32string_view(m_Text).substr(size_t(start), size_t(end - start))), size);
    return size.cx;
}

int32_t TKivTextEdit::LineHeight() {
    TKivGdiLockGuard lock;
    G::HDC dc = MeasureBitmap()->GetDC();
    G::HFONT font = m_Font->GetHandle();
    if (!dc || !font)
        return 0;
    G::TSelectObject select(dc, font);
    G::TEXTMETRIC metrics{};
    G::GetTextMetrics(dc, metrics);
    return metrics.tmHeight;
}

void TKivTextEdit::Layout() {
    if (!m_LayoutDirty)
        return;
    m_LayoutDirty = false;
    m_Lines.clear();
    const int32_t length = Length();
    const int32_t room = ImageWidth() - 2 * TextInset;
    if (m_Wrap == ETextWrap::SingleLine || room <= 0) {
        m_Lines.push_back(TLine{0, length});
        return;
    }
    int32_t start = 0;
    while (start < length) {
        // The longest run that fits, at least one character; then back to
        // just after its last space, unless the run is one unbroken word.
        int32_t end = start + 1;
        while (end < length && TextWidth(start, end + 1) <= room) ++end;
        if (end < length) {
            int32_t space = end;
            while (space > start && m_Text[size_t(space - 1)] != U' ') --space;
            if (space > start)
                end = space;
        }
        m_Lines.push_back(TLine{start, end});
        start = end;
    }
    if (m_Lines.empty())
        m_Lines.push_back(TLine{0, 0});
}

int32_t TKivTextEdit::LineIndexOf(int32_t index) const {
    for (size_t i = 0; i + 1 < m_Lines.size(); ++i)
        if (index < m_Lines[i].End)
            return static_cast<int32_t>(i);
    return static_cast<int32_t>(m_Lines.size()) - 1;
}

int32_t TKivTextEdit::LineCount() {
    Layout();
    return static_cast<int32_t>(m_Lines.size());
}

int32_t TKivTextEdit::LineOf(int32_t index) {
    Layout();
    return LineIndexOf(std::clamp(index, 0, Length()));
}

int32_t TKivTextEdit::TextTop(int32_t lineHeight) const {
    // Lines that fit are centred in the box; more scroll with the caret.
    const int32_t total = lineHeight * static_cast<int32_t>(m_Lines.size());
    const int32_t h = ImageHeight();
    return total <= h ? (h - total) / 2 : -m_ScrollY;
}

int32_t TKivTextEdit::CharacterX(int32_t index) {
    Layout();
    index = std::clamp(index, 0, Length());
    const TLine& line = m_Lines[size_t(LineIndexOf(index))];
    return TextInset - m_Scroll + TextWidth(line.Start, index);
}

int32_t TKivTextEdit::CharacterY(int32_t index) {
    Layout();
    const int32_t lineHeight = LineHeight();
    return TextTop(lineHeight) + LineIndexOf(std::clamp(index, 0, Length())) * lineHeight;
}

void TKivTextEdit::Paint() {
    if (IsDestroying())
        return;
    const int32_t w = ImageWidth(), h = ImageHeight();
    if (w <= 0 || h <= 0)
        return;
    Layout();
    const int32_t lineHeight = LineHeight();
    // Keep the caret inside the box: scroll by what it stands outside.
    if (m_Wrap == ETextWrap::SingleLine) {
        const int32_t caretX = CharacterX(m_Caret);
        if (caretX > w - 1 - TextInset)
            m_Scroll += caretX - (w - 1 - TextInset);
        else if (caretX < TextInset)
            m_Scroll = std::max(0, m_Scroll - (TextInset - caretX));
    } else {
        m_Scroll = 0;
        const int32_t caretTop = LineIndexOf(m_Caret) * lineHeight;
        if (lineHeight * static_cast<int32_t>(m_Lines.size()) <= h)
            m_ScrollY = 0;
        else if (caretTop + lineHeight > m_ScrollY + h)
            m_ScrollY = caretTop + lineHeight - h;
        else if (caretTop < m_ScrollY)
            m_ScrollY = caretTop;
    }
    FillRect(TRect{0, 0, w, h}, Color());
    G::HDC dc = GetDC();
    G::HFONT font = m_Font->GetHandle();
    if (dc && font) {
        G::TSelectObject select(dc, font);
        G::SetBkMode(dc, G::TRANSPARENT);
        const std::u32string_view text(m_Text);
        const int32_t selStart = SelStart(), selEnd = SelStart() + SelLength();
        const int32_t firstTop = TextTop(lineHeight);
        for (size_t i = 0; i < m_Lines.size(); ++i) {
            const TLine line = m_Lines[i];
            const int32_t top = firstTop + static_cast<int32_t>(i) * lineHeight;
            if (top + lineHeight <= 0 || top >= h)
                continue;
            const int32_t a = std::clamp(selStart, line.Start, line.End);
            const int32_t b = std::clamp(selEnd, line.Start, line.End);
            const int32_t x0 = CharacterX(line.Start), xa = x0 + TextWidth(line.Start, a),
                          xb = x0 + TextWidth(line.Start, b);
            if (b > a)
                FillRect(TRect{xa, top, xb, top + lineHeight}, SelectionColor);
            G::SetTextColor(dc, m_Font->GetColor());
            G::TextOut(dc, x0, top, ToUtf8(text.substr(size_t(line.Start), size_t(a - line.Start))));
            G::TextOut(dc, xb, top, ToUtf8(text.substr(size_t(b), size_t(line.End - b))));
            if (b > a) {
                G::SetTextColor(dc, Color() & 0xFFFFFF);
                G::TextOut(dc, xa, top, ToUtf8(text.substr(size_t(a), size_t(b - a))));
            }
        }
        if (selEnd == selStart && IsFocused()) {
            const int32_t x = CharacterX(m_Caret), y = CharacterY(m_Caret);
            FillRect(TRect{x, y, x + 1, y + lineHeight}, m_Font->GetColor());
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
    // The boundary nearest to the pointer on the line under it.
    Layout();
    const int32_t lineHeight = std::max(1, LineHeight());
    const int32_t lineIndex =
        std::clamp((y - TextTop(lineHeight)) / lineHeight, 0, static_cast<int32_t>(m_Lines.size()) - 1);
    const TLine line = m_Lines[size_t(lineIndex)];
    // A wrapped line's end is the next line's start.
    const int32_t last = lineIndex + 1 < static_cast<int32_t>(m_Lines.size()) ? line.End - 1 : line.End;
    int32_t best = line.Start, bestDistance = INT32_MAX;
    for (int32_t i = line.Start; i <= std::max(line.Start, last); ++i) {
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
    if (resized) {
        m_LayoutDirty = true;
        Paint();
    }
}

void TKivTextEdit::SetControl(TKivBitmapHost* value) {
    TKivBitmap::SetControl(value);
    FollowInput();
}

void TKivTextEdit::ApplyColor(uint32_t value) {
    TKivBitmap::ApplyColor(value);
    Paint();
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
