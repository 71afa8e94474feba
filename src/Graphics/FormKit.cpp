#include "Graphics/FormKit.h"

#include <algorithm>

#include "Platform/Gdi/GdiText.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;
namespace G = Platform::Gdi;

namespace {

const G::COLORREF FaceColour = G::RGB(240, 240, 240);
const G::COLORREF TextColour = G::RGB(0, 0, 0);
const G::COLORREF FrameColour = G::RGB(105, 105, 105);
const G::COLORREF FieldColour = G::RGB(255, 255, 255);
const G::COLORREF ThumbColour = G::RGB(192, 192, 192);
constexpr int32_t ScrollBarWidth = 16;
constexpr int32_t MessageMargin = 12;
constexpr int32_t MessageTextWidth = 360;
constexpr int32_t MessageButtonWidth = 75;
constexpr int32_t MessageButtonHeight = 23;

void Fill(G::HDC dc, const G::RECT& r, G::COLORREF colour) {
    G::TUniqueBrush brush(G::CreateSolidBrush(colour));
    G::FillRect(dc, &r, brush.get());
}

void Frame(G::HDC dc, const G::RECT& r, G::COLORREF colour) {
    G::TUniqueBrush brush(G::CreateSolidBrush(colour));
    G::FrameRect(dc, &r, brush.get());
}

G::RECT Inset(const G::RECT& r, int32_t by) {
    return G::RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

int32_t DrawText(G::HDC dc, std::string text, G::RECT rect, uint32_t format) {
    return G::DrawTextEx(dc, text, rect, format);
}

// Characters of UTF-8 text (lead bytes).
size_t CharacterCount(const std::string& text) {
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void RemoveLastCharacter(std::string& text) {
    while (!text.empty()) {
        const bool lead = (static_cast<uint8_t>(text.back()) & 0xC0) != 0x80;
        text.pop_back();
        if (lead)
            return;
    }
}

}  // namespace

// ---- controls ----

void TDialogLabel::Paint(G::HDC dc, bool) {
    std::string text = Caption;
    std::erase(text, '\r');
    DrawText(dc, text, Bounds, G::DT_LEFT | G::DT_WORDBREAK | G::DT_NOPREFIX);
}

void TDialogButton::Paint(G::HDC dc, bool focused) {
    G::RECT r = Bounds;
    Fill(dc, r, FaceColour);
    if (Default) {
        Frame(dc, r, TextColour);
        r = Inset(r, 1);
    }
    Frame(dc, r, FrameColour);
    if (focused)
        Frame(dc, Inset(r, 3), ThumbColour);
    const int32_t lineHeight = Form ? Form->LineHeight() : 13;
    G::RECT text{Bounds.left, Bounds.top + (Bounds.bottom - Bounds.top - lineHeight) / 2, Bounds.right,
                 Bounds.bottom};
    DrawText(dc, Caption, text, G::DT_CENTER | G::DT_SINGLELINE);
}

void TDialogButton::Click() {
    if (OnClick)
        OnClick(nullptr);
    if (ModalResult != mrNone && Form)
        Form->EndDialog(ModalResult);
}

void TDialogButton::KeyDown(uint16_t& key) {
    if (key == W::VK_SPACE) {
        key = 0;
        Click();
    }
}

void TDialogMemo::SetText(const std::string& text) {
    m_Lines.clear();
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n') {
            m_Lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    if (!text.empty())
        m_Lines.push_back(line);
    ScrollTo(m_TopLine);
    SetSelection(m_SelStart, m_SelLength);
}

std::string TDialogMemo::Text() const {
    std::string text;
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += m_Lines[i];
    }
    return text;
}

void TDialogMemo::DeleteLine(size_t index) {
    if (index < m_Lines.size())
        m_Lines.erase(m_Lines.begin() + static_cast<std::ptrdiff_t>(index));
    ScrollTo(m_TopLine);
    SetSelection(m_SelStart, m_SelLength);
}

void TDialogMemo::SetSelection(int32_t start, int32_t length) {
    const auto size = static_cast<int32_t>(Text().size());
    m_SelStart = std::clamp(start, 0, size);
    m_SelLength = std::clamp(length, 0, size - m_SelStart);
}

void TDialogMemo::SelectEnd() {
    // A selection of one character at the very end is empty: the caret sits there.
    SetSelection(static_cast<int32_t>(Text().size()), 1);
    ScrollTo(static_cast<int32_t>(m_Lines.size()) - VisibleLines());
}

int32_t TDialogMemo::VisibleLines() const {
    const int32_t lineHeight = Form ? Form->LineHeight() : 13;
    return std::max(1, (Bounds.bottom - Bounds.top - 4) / std::max(1, lineHeight));
}

void TDialogMemo::ScrollTo(int32_t topLine) {
    const int32_t last = std::max(0, static_cast<int32_t>(m_Lines.size()) - VisibleLines());
    m_TopLine = std::clamp(topLine, 0, last);
}

void TDialogMemo::KeyDown(uint16_t& key) {
    switch (key) {
        case W::VK_UP:
            ScrollTo(m_TopLine - 1);
            break;
        case W::VK_DOWN:
            ScrollTo(m_TopLine + 1);
            break;
        case W::VK_PRIOR:
            ScrollTo(m_TopLine - VisibleLines());
            break;
        case W::VK_NEXT:
            ScrollTo(m_TopLine + VisibleLines());
            break;
        case W::VK_HOME:
            ScrollTo(0);
            break;
        case W::VK_END:
            ScrollTo(static_cast<int32_t>(m_Lines.size()));
            break;
        default:
            return;
    }
    key = 0;
}

void TDialogMemo::Wheel(int32_t delta) {
    ScrollTo(m_TopLine - 3 * delta / W::WHEEL_DELTA);
}

void TDialogMemo::Paint(G::HDC dc, bool) {
    Fill(dc, Bounds, Background ? Background : FaceColour);
    Frame(dc, Bounds, FrameColour);
    const int32_t lineHeight = Form ? Form->LineHeight() : 13;
    const G::RECT bar{Bounds.right - 1 - ScrollBarWidth, Bounds.top + 1, Bounds.right - 1, Bounds.bottom - 1};
    const int32_t visible = VisibleLines();
    int32_t y = Bounds.top + 2;
    for (int32_t i = m_TopLine; i < static_cast<int32_t>(m_Lines.size()) && i < m_TopLine + visible; ++i) {
        G::RECT line{Bounds.left + 3, y, bar.left - 1, y + lineHeight};
        DrawText(dc, m_Lines[static_cast<size_t>(i)], line, G::DT_LEFT | G::DT_SINGLELINE | G::DT_NOPREFIX);
        y += lineHeight;
    }
    Fill(dc, bar, FaceColour);
    Frame(dc, bar, FrameColour);
    const auto total = static_cast<int32_t>(m_Lines.size());
    if (total > visible) {
        const int32_t track = bar.bottom - bar.top;
        const int32_t thumb = std::max(8, track * visible / total);
        const int32_t top = bar.top + (track - thumb) * m_TopLine / std::max(1, total - visible);
        Fill(dc, G::RECT{bar.left + 2, top, bar.right - 2, top + thumb}, ThumbColour);
    }
}

std::string TDialogEdit::ShownText() const {
    if (Mask == TEditMask::Plain)
        return Text;
    std::string shown;
    for (size_t i = CharacterCount(Text); i > 0; --i) shown += MaskCharacter;
    return shown;
}

void TDialogEdit::Paint(G::HDC dc, bool focused) {
    Fill(dc, Bounds, FieldColour);
    Frame(dc, Bounds, FrameColour);
    const std::string shown = ShownText();
    G::RECT text{Bounds.left + 3, Bounds.top + 2, Bounds.right - 3, Bounds.bottom - 2};
    DrawText(dc, shown, text, G::DT_LEFT | G::DT_SINGLELINE | G::DT_NOPREFIX);
    if (focused) {
        G::SIZE extent{};
        if (shown.empty() || !G::GetTextExtentPoint32(dc, shown, extent))
            extent.cx = 0;
        const int32_t x = std::min<int32_t>(text.left + extent.cx, text.right - 1);
        Fill(dc, G::RECT{x, text.top, x + 1, text.bottom}, TextColour);
    }
}

void TDialogEdit::KeyDown(uint16_t& key) {
    if (key == W::VK_BACK) {
        RemoveLastCharacter(Text);
        key = 0;
    }
}

void TDialogEdit::Char(char32_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return;
    if (CharacterCount(Text) >= MaxLength)
        return;
    AppendUtf8(Text, c);
}

// ---- TModalForm ----

TModalForm::TModalForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetColor(FaceColour);
    SetPosition(TFormPosition::MainFormCenter);
    Host()->OnPaint = TNotifyEvent::Bind(this, &TModalForm::Paint);
}

TModalForm::~TModalForm() {
    if (m_Font)
        G::DeleteObject(m_Font);
}

void TModalForm::BeforeDestruction() {
    if (Host())
        Host()->OnPaint = TNotifyEvent();
    TForm::BeforeDestruction();
}

void TModalForm::SetClientSize(int32_t width, int32_t height) {
    SetBounds(Left(), Top(), width, height);
}

G::HFONT TModalForm::Font() {
    if (!m_Font) {
        G::LOGFONT font;
        font.lfHeight = -11;
        font.lfFaceName = "MS Sans Serif";
        m_Font = G::CreateFontIndirect(font);
    }
    return m_Font;
}

int32_t TModalForm::LineHeight() {
    if (m_LineHeight == 0) {
        G::TEXTMETRIC metrics;
        G::HDC dc = Window() ? Window()->GetDC() : nullptr;
        G::HGDIOBJ old = dc && Font() ? G::SelectObject(dc, Font()) : nullptr;
        m_LineHeight = dc && G::GetTextMetrics(dc, metrics) && metrics.tmHeight > 0 ? metrics.tmHeight : 13;
        if (old)
            G::SelectObject(dc, old);
    }
    return m_LineHeight;
}

TDialogLabel* TModalForm::AddLabel(const G::RECT& bounds, const std::string& caption) {
    auto label = std::make_unique<TDialogLabel>();
    label->Bounds = bounds;
    label->Caption = caption;
    label->Form = this;
    m_Controls.push_back(std::move(label));
    return static_cast<TDialogLabel*>(m_Controls.back().get());
}

TDialogButton* TModalForm::AddButton(const G::RECT& bounds, const std::string& caption, int32_t modalResult,
                                     TDefaultButton isDefault) {
    auto button = std::make_unique<TDialogButton>();
    button->Bounds = bounds;
    button->Caption = caption;
    button->ModalResult = modalResult;
    button->Default = isDefault == TDefaultButton::Yes;
    button->Form = this;
    m_Controls.push_back(std::move(button));
    return static_cast<TDialogButton*>(m_Controls.back().get());
}

TDialogMemo* TModalForm::AddMemo(const G::RECT& bounds) {
    auto memo = std::make_unique<TDialogMemo>();
    memo->Bounds = bounds;
    memo->Form = this;
    m_Controls.push_back(std::move(memo));
    return static_cast<TDialogMemo*>(m_Controls.back().get());
}

TDialogEdit* TModalForm::AddEdit(const G::RECT& bounds, TEditMask mask) {
    auto edit = std::make_unique<TDialogEdit>();
    edit->Bounds = bounds;
    edit->Mask = mask;
    edit->Form = this;
    m_Controls.push_back(std::move(edit));
    return static_cast<TDialogEdit*>(m_Controls.back().get());
}

void TModalForm::FocusControl(TDialogControl* control) {
    if (control && (!control->TabStop() || !control->Visible))
        return;
    m_Focused = control;
    Refresh();
}

TDialogButton* TModalForm::DefaultButton() const {
    for (const auto& control : m_Controls)
        if (auto* button = dynamic_cast<TDialogButton*>(control.get());
            button && button->Default && button->Visible)
            return button;
    return nullptr;
}

void TModalForm::Refresh() {
    if (W::TWindow* window = Window()) {
        window->Invalidate();
        window->Update();
    }
}

void TModalForm::EndDialog(int32_t result) {
    SetModalResult(result);
    if (!IsModal())
        Hide();
}

void TModalForm::DoShow() {
    if (!m_Focused || !m_Focused->Visible) {
        m_Focused = DefaultButton();
        if (!m_Focused)
            MoveFocus(1);
    }
    TForm::DoShow();
}

void TModalForm::MoveFocus(int direction) {
    std::vector<TDialogControl*> stops;
    for (const auto& control : m_Controls)
        if (control->TabStop() && control->Visible)
            stops.push_back(control.get());
    if (stops.empty())
        return;
    auto at = std::find(stops.begin(), stops.end(), m_Focused);
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    std::ptrdiff_t index = at == stops.end() ? (direction > 0 ? -1 : 0) : at - stops.begin();
    index = ((index + direction) % count + count) % count;
    FocusControl(stops[static_cast<size_t>(index)]);
}

TDialogControl* TModalForm::ControlAt(int32_t x, int32_t y) const {
    for (auto it = m_Controls.rbegin(); it != m_Controls.rend(); ++it) {
        const G::RECT& r = (*it)->Bounds;
        if ((*it)->Visible && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return it->get();
    }
    return nullptr;
}

void TModalForm::KeyDown(uint16_t key) {
    switch (key) {
        case W::VK_TAB:
            MoveFocus(W::GetKeyState(W::VK_SHIFT) < 0 ? -1 : 1);
            return;
        case W::VK_RETURN:
            if (auto* button = dynamic_cast<TDialogButton*>(m_Focused))
                button->Click();
            else if (TDialogButton* button = DefaultButton())
                button->Click();
            return;
        case W::VK_ESCAPE:
            for (const auto& control : m_Controls)
                if (auto* button = dynamic_cast<TDialogButton*>(control.get()); button && button->Cancel) {
                    button->Click();
                    return;
                }
            EndDialog(mrCancel);
            return;
        default:
            if (m_Focused) {
                m_Focused->KeyDown(key);
                Refresh();
            }
    }
}

void TModalForm::WndProc(Platform::TMessage& message, bool& handled) {
    auto x = [&] { return static_cast<int32_t>(W::LoWord16(message.LParam)); };
    auto y = [&] { return static_cast<int32_t>(W::HiWord16(message.LParam)); };
    switch (message.Msg) {
        case W::WM_KEYDOWN:
            handled = true;
            KeyDown(static_cast<uint16_t>(message.WParam));
            return;
        case W::WM_CHAR:
            handled = true;
            if (m_Focused) {
                m_Focused->Char(static_cast<char32_t>(message.WParam));
                Refresh();
            }
            return;
        case W::WM_LBUTTONDOWN:
        case W::WM_LBUTTONDBLCLK:
            m_Pressed = ControlAt(x(), y());
            if (m_Pressed && m_Pressed->TabStop())
                FocusControl(m_Pressed);
            return;
        case W::WM_LBUTTONUP: {
            TDialogControl* pressed = m_Pressed;
            m_Pressed = nullptr;
            if (pressed && ControlAt(x(), y()) == pressed)
                pressed->Click();
            return;
        }
        case W::WM_MOUSEWHEEL: {
            W::POINT client = Window()->ScreenToClient(W::POINT{x(), y()});
            if (TDialogControl* control = ControlAt(client.x, client.y)) {
                control->Wheel(W::HiWord16(static_cast<int64_t>(message.WParam)));
                Refresh();
            }
            return;
        }
        default:
            TForm::WndProc(message, handled);
    }
}

void TModalForm::Paint(TObject*) {
    W::TWindow* window = Window();
    if (!window)
        return;
    G::HDC dc = window->GetDC();
    G::HGDIOBJ oldFont = Font() ? G::SelectObject(dc, Font()) : nullptr;
    G::SetBkMode(dc, G::TRANSPARENT);
    G::SetTextColor(dc, TextColour);
    for (const auto& control : m_Controls)
        if (control->Visible)
            control->Paint(dc, control.get() == m_Focused && Active());
    if (oldFont)
        G::SelectObject(dc, oldFont);
}

// ---- message boxes ----

TModalForm* CreateMessageBox(TForm* parent, const std::string& caption, const std::string& text,
                             TMessageBoxKind kind) {
    auto* box = new TModalForm(parent);
    box->SetCaption(caption);
    if (kind == TMessageBoxKind::TaskModal)
        box->SetFormStyle(TFormStyle::StayOnTop);
    else
        box->SetPopupParent(parent);
    // The text's extent in the dialog font decides the box's size.
    G::RECT measured{0, 0, MessageTextWidth, 0};
    std::string measuredText = text;
    std::erase(measuredText, '\r');
    if (W::TWindow* window = box->Window()) {
        G::HDC dc = window->GetDC();
        G::HGDIOBJ old = box->Font() ? G::SelectObject(dc, box->Font()) : nullptr;
        G::DrawTextEx(dc, measuredText, measured, G::DT_CALCRECT | G::DT_WORDBREAK | G::DT_NOPREFIX);
        if (old)
            G::SelectObject(dc, old);
    }
    const int32_t textWidth = std::max<int32_t>(measured.right, 0);
    const int32_t textHeight = std::max<int32_t>(measured.bottom, box->LineHeight());
    const int32_t width = std::max(textWidth, MessageButtonWidth) + 2 * MessageMargin;
    const int32_t buttonTop = MessageMargin + textHeight + MessageMargin;
    box->SetClientSize(width, buttonTop + MessageButtonHeight + MessageMargin);
    box->AddLabel(
        G::RECT{MessageMargin, MessageMargin, MessageMargin + textWidth, MessageMargin + textHeight}, text);
    const int32_t buttonLeft = (width - MessageButtonWidth) / 2;
    TDialogButton* ok = box->AddButton(
        G::RECT{buttonLeft, buttonTop, buttonLeft + MessageButtonWidth, buttonTop + MessageButtonHeight},
        "OK", mrOk, TDefaultButton::Yes);
    ok->Cancel = true;
    return box;
}

int32_t ShowMessageBox(TForm* parent, const std::string& caption, const std::string& text,
                       TMessageBoxKind kind) {
    TModalForm* box = CreateMessageBox(parent, caption, text, kind);
    int32_t result = box->ShowModal();
    TObject::Free(box);
    return result;
}
