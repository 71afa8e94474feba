#include "Tray/App/TrayPopupMenu.h"

#include <algorithm>

#include "Platform/Classes/Exception.h"
#include "Platform/Gdi/GdiText.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Windowing/Windowing.h"

namespace G = Platform::Gdi;
namespace W = Platform::Windowing;

namespace {

const G::COLORREF FaceColour = G::RGB(240, 240, 240);
const G::COLORREF TextColour = G::RGB(0, 0, 0);
const G::COLORREF DisabledColour = G::RGB(160, 160, 160);
const G::COLORREF HotColour = G::RGB(0, 120, 215);
const G::COLORREF HotTextColour = G::RGB(255, 255, 255);
const G::COLORREF LineColour = G::RGB(200, 200, 200);
const G::COLORREF BorderColour = G::RGB(128, 128, 128);
constexpr int32_t TextIndent = 24;
constexpr int32_t ArrowRoom = 24;
constexpr int32_t MinWidth = 100;

void Fill(G::HDC dc, const G::RECT& r, G::COLORREF colour) {
    G::TUniqueBrush brush(G::CreateSolidBrush(colour));
    G::FillRect(dc, &r, brush.get());
}

}  // namespace

TTrayPopupMenu::TTrayPopupMenu(TComponent* owner) : TForm(owner) {
    SetBorderStyle(TFormBorderStyle::None);
    SetFormStyle(TFormStyle::StayOnTop);
    SetToolWindow(true);
    SetColor(FaceColour);
    Host()->OnPaint = TNotifyEvent::Bind(this, &TTrayPopupMenu::Paint);
}

void TTrayPopupMenu::BeforeDestruction() {
    if (Host())
        Host()->OnPaint = TNotifyEvent();
    if (m_Font)
        G::DeleteObject(m_Font);
    m_Font = nullptr;
    TForm::BeforeDestruction();
}

G::HFONT TTrayPopupMenu::Font() {
    if (!m_Font) {
        G::LOGFONT font;
        font.lfHeight = -12;
        font.lfFaceName = "Segoe UI";
        m_Font = G::CreateFontIndirect(font);
    }
    return m_Font;
}

int TTrayPopupMenu::Insert(int index, const std::string& caption, TNotifyEvent onClick) {
    index = std::clamp(index, 0, Count());
    TTrayMenuItem item;
    item.Caption = caption;
    item.OnClick = onClick;
    m_Items.insert(m_Items.begin() + index, item);
    return index;
}

TTrayPopupMenu* TTrayPopupMenu::AddSubMenu(const std::string& caption) {
    for (const TTrayMenuItem& item : m_Items)
        if (item.SubMenu)
            throw Exception("TTrayPopupMenu.AddSubMenu: the menu has a submenu already");
    auto* sub = new TTrayPopupMenu(this);
    sub->m_ParentMenu = this;
    m_Items[size_t(Add(caption))].SubMenu = sub;
    return sub;
}

void TTrayPopupMenu::Layout() {
    m_Tops.assign(m_Items.size(), -1);
    int32_t top = 2;
    int32_t width = MinWidth;
    W::TWindow* window = Window();
    for (size_t i = 0; i < m_Items.size(); ++i) {
        const TTrayMenuItem& item = m_Items[i];
        if (!item.Visible)
            continue;
        m_Tops[i] = top;
        top += item.IsSeparator() ? SeparatorHeight : ItemHeight;
        if (window && !item.IsSeparator()) {
            G::HGDIOBJ old = G::SelectObject(window->GetDC(), Font());
            G::SIZE size{};
            std::string caption = item.Caption;
            std::erase(caption, '&');
            if (G::GetTextExtentPoint32(window->GetDC(), caption, size))
                width = std::max(width, 2 + TextIndent + size.cx + ArrowRoom + 2 + 4);
            G::SelectObject(window->GetDC(), old);
        }
    }
    SetBounds(Left(), Top(), width, top + 2);
}

G::RECT TTrayPopupMenu::ItemRect(int index) const {
    if (index < 0 || size_t(index) >= m_Tops.size() || m_Tops[size_t(index)] < 0)
        return G::RECT{};
    const int32_t top = m_Tops[size_t(index)];
    const int32_t height = m_Items[size_t(index)].IsSeparator() ? SeparatorHeight : ItemHeight;
    return G::RECT{2, top, Width() - 2, top + height};
}

int TTrayPopupMenu::ItemAt(int32_t x, int32_t y) const {
    for (int i = 0; i < Count(); ++i) {
        const G::RECT r = ItemRect(i);
        if (!m_Items[size_t(i)].IsSeparator() && r.bottom > r.top && x >= r.left && x < r.right &&
            y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

void TTrayPopupMenu::Popup(int32_t x, int32_t y) {
    m_Hot = -1;
    Layout();
    // Kept on the pointer's monitor: a menu that would run off it opens to the other side.
    const G::RECT monitor = W::MonitorNearest(W::Backend().GetMonitors(), G::RECT{x, y, x + 1, y + 1});
    int32_t left = x;
    int32_t top = y;
    if (left + Width() > monitor.right)
        left = std::max(monitor.left, x - Width());
    if (top + Height() > monitor.bottom)
        top = std::max(monitor.top, y - Height());
    SetBounds(left, top, Width(), Height());
    Show();
    SetFocus();
    if (Window())
        Window()->SetCapture();
    Host()->Invalidate();
}

void TTrayPopupMenu::CloseUp() {
    for (TTrayMenuItem& item : m_Items)
        if (item.SubMenu && item.SubMenu->Visible())
            item.SubMenu->CloseUp();
    if (W::TWindow::CaptureWindow() == Window())
        W::ReleaseCapture();
    m_Hot = -1;
    Hide();
    // The level that opened this one takes the pointer and the keys back.
    if (m_ParentMenu && m_ParentMenu->Visible()) {
        m_ParentMenu->SetFocus();
        if (m_ParentMenu->Window())
            m_ParentMenu->Window()->SetCapture();
    }
}

TTrayPopupMenu* TTrayPopupMenu::TopMenu() {
    TTrayPopupMenu* top = this;
    while (top->m_ParentMenu) top = top->m_ParentMenu;
    return top;
}

void TTrayPopupMenu::CloseAll() {
    TopMenu()->CloseUp();
}

TTrayPopupMenu* TTrayPopupMenu::LevelAt(int32_t screenX, int32_t screenY) {
    for (TTrayMenuItem& item : m_Items)
        if (item.SubMenu && item.SubMenu->Visible())
            if (TTrayPopupMenu* level = item.SubMenu->LevelAt(screenX, screenY))
                return level;
    if (Visible() && screenX >= Left() && screenX < Left() + Width() && screenY >= Top() &&
        screenY < Top() + Height())
        return this;
    return nullptr;
}

void TTrayPopupMenu::SetHot(int index) {
    if (index != m_Hot) {
        m_Hot = index;
        Host()->Invalidate();
        for (int i = 0; i < Count(); ++i) {
            TTrayPopupMenu* sub = m_Items[size_t(i)].SubMenu;
            if (sub && sub->Visible() && i != index)
                sub->CloseUp();
        }
    }
    // Pointing at the submenu's item again reopens a submenu closed by Escape.
    if (index >= 0 && m_Items[size_t(index)].SubMenu && m_Items[size_t(index)].Enabled)
        OpenSubMenu(index);
}

void TTrayPopupMenu::OpenSubMenu(int index) {
    TTrayPopupMenu* sub = m_Items[size_t(index)].SubMenu;
    if (sub->Visible())
        return;
    const G::RECT r = ItemRect(index);
    sub->Popup(Left() + Width() - 2, Top() + r.top);
}

void TTrayPopupMenu::Choose(int index) {
    if (index < 0 || !m_Items[size_t(index)].Enabled)
        return;
    if (m_Items[size_t(index)].SubMenu) {
        OpenSubMenu(index);
        return;
    }
    // The menu is gone before the item's work starts (which may open a dialog).
    TNotifyEvent onClick = m_Items[size_t(index)].OnClick;
    CloseAll();
    if (onClick)
        onClick(this);
}

void TTrayPopupMenu::WndProc(Platform::TMessage& message, bool& handled) {
    const int32_t x = W::LoWord16(message.LParam);
    const int32_t y = W::HiWord16(message.LParam);
    switch (message.Msg) {
        case W::WM_KEYDOWN:
            handled = true;
            if (message.WParam == W::VK_ESCAPE)
                CloseUp();
            else if (message.WParam == W::VK_RETURN && m_Hot >= 0)
                Choose(m_Hot);
            return;
        case W::WM_MOUSEMOVE: {
            handled = true;
            TTrayPopupMenu* level = LevelAt(Left() + x, Top() + y);
            if (level == this)
                SetHot(ItemAt(x, y));
            return;
        }
        case W::WM_LBUTTONDOWN:
        case W::WM_RBUTTONDOWN:
        case W::WM_LBUTTONDBLCLK:
        case W::WM_RBUTTONDBLCLK: {
            handled = true;
            // The capture brings presses anywhere on the screen: outside every open level closes the menu.
            if (!TopMenu()->LevelAt(Left() + x, Top() + y))
                CloseAll();
            return;
        }
        case W::WM_LBUTTONUP:
        case W::WM_RBUTTONUP: {
            handled = true;
            TTrayPopupMenu* level = TopMenu()->LevelAt(Left() + x, Top() + y);
            if (level)
                level->Choose(level->ItemAt(Left() + x - level->Left(), Top() + y - level->Top()));
            return;
        }
        default:
            TForm::WndProc(message, handled);
    }
}

void TTrayPopupMenu::Paint(TObject*) {
    W::TWindow* window = Window();
    if (!window)
        return;
    G::HDC dc = window->GetDC();
    const G::RECT all{0, 0, Width(), Height()};
    Fill(dc, all, BorderColour);
    Fill(dc, G::RECT{1, 1, Width() - 1, Height() - 1}, FaceColour);
    G::HGDIOBJ oldFont = G::SelectObject(dc, Font());
    G::SetBkMode(dc, G::TRANSPARENT);
    for (int i = 0; i < Count(); ++i) {
        const TTrayMenuItem& item = m_Items[size_t(i)];
        const G::RECT r = ItemRect(i);
        if (r.bottom <= r.top)
            continue;
        if (item.IsSeparator()) {
            const int32_t middle = (r.top + r.bottom) / 2;
            Fill(dc, G::RECT{r.left + 4, middle, r.right - 4, middle + 1}, LineColour);
            continue;
        }
        const bool hot = i == m_Hot && item.Enabled;
        if (hot)
            Fill(dc, r, HotColour);
        G::SetTextColor(dc, !item.Enabled ? DisabledColour : hot ? HotTextColour : TextColour);
        std::string caption = item.Caption;
        G::RECT text{r.left + TextIndent, r.top + 3, r.right - ArrowRoom, r.bottom};
        G::DrawTextEx(dc, caption, text, G::DT_LEFT | G::DT_SINGLELINE);
        if (item.SubMenu) {
            std::string arrow = ">";
            G::RECT arrowRect{r.right - ArrowRoom, r.top + 3, r.right - 6, r.bottom};
            G::DrawTextEx(dc, arrow, arrowRect, G::DT_RIGHT | G::DT_SINGLELINE);
        }
    }
    G::SelectObject(dc, oldFont);
}
