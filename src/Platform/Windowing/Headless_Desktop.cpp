// The headless backend's recording window manager: one stack of the process's
// top-level windows and the tests' foreign windows, the foreground, the
// pointer and what was posted to foreign windows.

#include <algorithm>

#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Regions.h"

namespace Platform::Windowing {

void THeadlessBackend::AddToStack(TDesktopWindow window, bool topMost) {
    std::vector<TStackEntry>::iterator at = m_Stack.end();
    if (!topMost)
        at = std::find_if(m_Stack.begin(), m_Stack.end(), [](const TStackEntry& e) { return e.TopMost; });
    m_Stack.insert(at, TStackEntry{window, topMost});
}

void THeadlessBackend::RemoveFromStack(TDesktopWindow window) {
    std::erase_if(m_Stack, [window](const TStackEntry& e) { return e.Window == window; });
    if (m_Foreground == window)
        m_Foreground = 0;
}

THeadlessWindow* THeadlessBackend::OwnWindow(TDesktopWindow window) const {
    for (THeadlessWindow* own : m_Windows)
        if (window != 0 && own->DesktopWindow() == window)
            return own;
    return nullptr;
}

const THeadlessBackend::TForeignEntry* THeadlessBackend::Foreign(TDesktopWindow window) const {
    for (const TForeignEntry& entry : m_Foreign)
        if (window != 0 && entry.Id == window)
            return &entry;
    return nullptr;
}

RECT THeadlessBackend::ScreenBoundsOf(const TWindow& window) const {
    RECT r = window.GetBoundsRect();
    for (const TWindow* parent = window.Parent(); parent; parent = parent->Parent()) {
        RECT p = parent->GetBoundsRect();
        r = RECT{r.left + p.left, r.top + p.top, r.right + p.left, r.bottom + p.top};
    }
    return r;
}

TDesktopWindow THeadlessBackend::AddForeignWindow(const TForeignWindow& window) {
    TDesktopWindow id = m_NextId++;
    m_Foreign.push_back(TForeignEntry{id, window});
    AddToStack(id, window.TopMost);
    return id;
}

void THeadlessBackend::RemoveForeignWindow(TDesktopWindow window) {
    std::erase_if(m_Foreign, [window](const TForeignEntry& e) { return e.Id == window; });
    RemoveFromStack(window);
}

void THeadlessBackend::ChangeDisplay(const RECT& screen, const std::vector<RECT>& monitors,
                                     int bitsPerPixel) {
    SetScreen(screen, monitors);
    if (!Platform::Gdi::SetScreenBitsPerPixel(bitsPerPixel))
        bitsPerPixel = Platform::Gdi::GetScreenBitsPerPixel();
    PostToTopLevelWindows(WM_DISPLAYCHANGE, static_cast<WPARAM>(bitsPerPixel),
                          MakeLParam(screen.right - screen.left, screen.bottom - screen.top));
}

bool THeadlessBackend::SetCursorPos(POINT p) {
    m_Cursor = p;
    ++m_Warps;
    return true;
}

bool THeadlessBackend::IsMouseButtonDown(TPointerButton button) {
    return m_Buttons[static_cast<int>(button)];
}

std::vector<TDesktopWindow> THeadlessBackend::StackingOrder() {
    std::vector<TDesktopWindow> order;
    for (const TStackEntry& entry : m_Stack) order.push_back(entry.Window);
    return order;
}

bool THeadlessBackend::SetWindowPos(TDesktopWindow window, TDesktopWindow insertAfter) {
    return PlaceInStack(m_Stack, window, insertAfter);
}

bool THeadlessBackend::SetForegroundWindow(TDesktopWindow window) {
    if (THeadlessWindow* own = OwnWindow(window)) {
        own->SetFocus();
        return true;
    }
    if (!Foreign(window))
        return false;
    m_Foreground = window;
    // Another program has the focus now.
    if (auto* active = dynamic_cast<THeadlessWindow*>(TWindow::ActiveWindow()))
        active->LoseFocus();
    return true;
}

TDesktopWindowInfo THeadlessBackend::GetWindowInfo(TDesktopWindow window) {
    TDesktopWindowInfo info;
    auto entry = std::find_if(m_Stack.begin(), m_Stack.end(),
                              [window](const TStackEntry& e) { return e.Window == window; });
    if (const TForeignEntry* foreign = Foreign(window)) {
        info.Valid = true;
        info.Type = foreign->Window.Type;
        info.ClassName = info.Type == TWindowType::Dock ? TaskBarClassName : foreign->Window.ClassName;
        info.Title = foreign->Window.Title;
        info.Bounds = foreign->Window.Bounds;
    } else if (THeadlessWindow* own = OwnWindow(window)) {
        info.Valid = true;
        info.ClassName = own->ClassName();
        info.Title = own->Title();
        info.Bounds = ScreenBoundsOf(*own);
    }
    info.TopMost = entry != m_Stack.end() && entry->TopMost;
    return info;
}

TDesktopWindow THeadlessBackend::FindWindow(const std::string& className, const std::string& title) {
    for (auto it = m_Stack.rbegin(); it != m_Stack.rend(); ++it) {
        TDesktopWindowInfo info = GetWindowInfo(it->Window);
        if (info.Valid && (className.empty() || info.ClassName == className) &&
            (title.empty() || info.Title == title))
            return it->Window;
    }
    return 0;
}

bool THeadlessBackend::PostWindowMessage(TDesktopWindow window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    if (THeadlessWindow* own = OwnWindow(window))
        return PostMessage(own->Handle(), msg, wParam, lParam);
    if (!Foreign(window))
        return false;
    m_Posted.push_back(TPostedWindowMessage{window, msg, wParam, lParam});
    return true;
}

TDesktopWindow THeadlessBackend::WindowFromPointDesktop(POINT p) {
    auto contains = [&p](const RECT& r) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    TDesktopWindow hit = 0;
    for (auto it = m_Stack.rbegin(); it != m_Stack.rend() && !hit; ++it) {
        if (const TForeignEntry* foreign = Foreign(it->Window)) {
            if (contains(foreign->Window.Bounds))
                hit = it->Window;
        } else if (THeadlessWindow* own = OwnWindow(it->Window)) {
            RECT bounds = ScreenBoundsOf(*own);
            if (!own->IsMinimized() && contains(bounds) &&
                TakesPointerAt(*own, POINT{p.x - bounds.left, p.y - bounds.top}))
                hit = it->Window;
        }
    }
    // The deepest visible child of the process's window under the point.
    for (bool descended = hit != 0; descended;) {
        descended = false;
        for (THeadlessWindow* child : m_Windows) {
            if (!child->Parent() || child->Parent()->DesktopWindow() != hit)
                continue;
            RECT bounds = ScreenBoundsOf(*child);
            if (contains(bounds) && TakesPointerAt(*child, POINT{p.x - bounds.left, p.y - bounds.top})) {
                hit = child->DesktopWindow();
                descended = true;
                break;
            }
        }
    }
    return hit;
}

TDesktopWindow THeadlessBackend::GetParentWindow(TDesktopWindow window) {
    THeadlessWindow* own = OwnWindow(window);
    return own && own->Parent() ? own->Parent()->DesktopWindow() : 0;
}

void THeadlessWindow::SetParent(TWindow* parent) {
    bool wasChild = Parent() != nullptr;
    TWindow::SetParent(parent);
    if (Parent() && !wasChild)
        m_Backend.RemoveFromStack(m_Id);
    else if (!Parent() && wasChild)
        m_Backend.AddToStack(m_Id, false);
}

void THeadlessWindow::SetFocus() {
    TDesktopWindow top = m_Id;
    for (const TWindow* w = Parent(); w; w = w->Parent()) top = w->DesktopWindow();
    m_Backend.m_Foreground = top;
    TWindow::SetFocus();
}

void THeadlessWindow::Activate() {
    if (!Parent())
        m_Backend.SetWindowPos(m_Id, HWND_TOP);
    SetFocus();
}

}  // namespace Platform::Windowing
