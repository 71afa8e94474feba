#include "KivMediaCommunication/KivMessageWindow.h"

TKivMessageWindow::TKivMessageWindow(TComponent* owner) : TKivComponent(owner, nullptr) {}

TKivMessageWindow::~TKivMessageWindow() {
    Close();
}

bool TKivMessageWindow::Open() {
    if (m_Handle == 0)
        m_Handle = Platform::CreateMessageWindow(*this);
    return m_Handle != 0;
}

void TKivMessageWindow::Close() {
    if (m_Handle == 0)
        return;
    Platform::DestroyMessageWindow(m_Handle);
    m_Handle = 0;
}

bool TKivMessageWindow::ProcessMessages() {
    return Platform::ProcessMessages();
}

void TKivMessageWindow::HandleMessage(Platform::TMessage& message) {
    bool handled = false;
    message.Result = 0;
    if (OnMessage)
        OnMessage(this, message, handled);
    if (!handled)
        message.Result = 0;
}

Platform::LRESULT KivSendMessage(Platform::TWindowHandle Wnd, uint32_t Msg, Platform::WPARAM WParam,
                                 Platform::LPARAM LParam, TKivSendMode Mode, uint32_t TimeoutMs) {
    Platform::LRESULT result = 0;
    const uint32_t flags = Mode == TKivSendMode::Block ? Platform::SMTO_BLOCK : Platform::SMTO_NORMAL;
    if (!Platform::SendMessageTimeout(Wnd, Msg, WParam, LParam, flags, TimeoutMs, &result))
        return 0;
    return result;
}
