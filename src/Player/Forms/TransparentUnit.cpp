#include "Player/Forms/TransparentUnit.h"

#include <algorithm>

#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;

TTransparentForm::TTransparentForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(TFormBorderStyle::None);
    SetFormStyle(TFormStyle::StayOnTop);
    SetToolWindow(true);
    if (W::TWindow* window = Window()) {
        W::TWindowStyles styles = window->Styles();
        styles.InputTransparent = true;
        window->SetStyles(styles);
    }
    Host()->OnPaint = TNotifyEvent::Bind(this, &TTransparentForm::FormPaint);
    OnActivate = TNotifyEvent::Bind(this, &TTransparentForm::FormActivate);
}

void TTransparentForm::BeforeDestruction() {
    SetMainForm(nullptr);
    if (Host())
        Host()->OnPaint = TNotifyEvent();
    if (W::TWindow* window = Window())
        window->ClearRegion();
    TForm::BeforeDestruction();
}

void TTransparentForm::SetRegion(int32_t x, int32_t y, int32_t width, int32_t height) {
    m_RegionRect = Platform::Gdi::RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    W::TRegion region;
    if (width > 0 && height > 0)
        region.push_back(m_RegionRect);
    if (W::TWindow* window = Window())
        window->SetRegion(region);
}

void TTransparentForm::SetMainForm(TForm* form) {
    if (m_MainForm)
        m_MainForm->RemoveFreeNotification(this);
    m_MainForm = form;
    if (m_MainForm)
        m_MainForm->FreeNotification(this);
}

void TTransparentForm::Notification(TComponent* component, TOperation operation) {
    TForm::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_MainForm)
        m_MainForm = nullptr;
}

void TTransparentForm::BackgroundStale() {
    if (OnBackgroundStale)
        OnBackgroundStale(this);
}

void TTransparentForm::FormPaint(TObject*) {
    BackgroundStale();
}

void TTransparentForm::FormActivate(TObject*) {
    BackgroundStale();
    if (m_MainForm && m_MainForm->Visible())
        m_MainForm->SetFocus();
}

void TTransparentForm::WndProc(Platform::TMessage& message, bool& handled) {
    if (message.Msg == W::WM_ERASEBKGND)
        BackgroundStale();
    TForm::WndProc(message, handled);
}
